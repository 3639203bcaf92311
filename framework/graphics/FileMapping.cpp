/*
 * Copies a whole file into a byte vector by mapping it read-only and copying the mapped view, with
 * one Win32 and one POSIX version chosen at compile time. It also builds a text from a file's
 * absolute path, size and last write time, so a change in either size or write time gives a
 * different text.
 */
#include "graphics/FileMapping.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>

namespace iplug {

#if defined(_WIN32)

bool ReadFileMapped(const char* path, std::vector<uint8_t>& out)
{
  // Cleared first, so every false return leaves out empty.
  out.clear();
  if (!path || !*path)
    return false;
  // With length -1 the call counts the terminating zero, so n wide characters hold the converted
  // path and its terminator.
  const int n = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
  if (n <= 0)
    return false;
  std::wstring wpath(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path, -1, &wpath[0], n);
  HANDLE file = CreateFileW(wpath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  LARGE_INTEGER size{};
  bool ok = false;
  // Only files of 1 byte up to just under 2^31 bytes are mapped; an empty file returns false.
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (1LL << 31))
  {
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping)
    {
      const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
      if (view)
      {
        const uint8_t* p = static_cast<const uint8_t*>(view);
        // The bytes are copied before the view is unmapped, so out owns them afterwards.
        out.assign(p, p + size.QuadPart);
        UnmapViewOfFile(view);
        ok = true;
      }
      CloseHandle(mapping);
    }
  }
  CloseHandle(file);
  return ok;
}

#else

bool ReadFileMapped(const char* path, std::vector<uint8_t>& out)
{
  out.clear();
  if (!path || !*path)
    return false;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat st{};
  bool ok = false;
  // Only regular files with a positive size are mapped; unlike the Win32 version, there is no
  // upper size limit.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
  {
    void* view = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (view != MAP_FAILED)
    {
      const uint8_t* p = static_cast<const uint8_t*>(view);
      out.assign(p, p + st.st_size);
      munmap(view, static_cast<size_t>(st.st_size));
      ok = true;
    }
  }
  close(fd);
  return ok;
}

#endif

std::string FileIdentity(const char* path)
{
  namespace fs = std::filesystem;
  if (!path || !*path)
    return {};
  std::error_code ec;
  // u8path reads the name as UTF-8; a relative name is resolved against the current directory.
  const fs::path file = fs::absolute(fs::u8path(path), ec);
  if (ec || !fs::is_regular_file(file, ec))
    return {};
  const auto size = fs::file_size(file, ec);
  if (ec || size == 0)
    return {};
  const auto written = fs::last_write_time(file, ec);
  if (ec)
    return {};
  // A 2048-byte file /tmp/x.png gives "/tmp/x.png|2048|" followed by the file clock's tick count.
  return file.u8string() + '|' + std::to_string(size) + '|' + std::to_string(written.time_since_epoch().count());
}

} // namespace iplug
