#include "resources/ModuleResources.h"
#include "resources/EmbeddedResources.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace iplug {

namespace {

// The part of s inside one pair of enclosing double quotes, or all of s.
void Unquote(const char* s, const char*& begin, size_t& length)
{
  begin = s;
  length = std::strlen(s);
  if (length >= 2 && s[0] == '"' && s[length - 1] == '"')
  {
    ++begin;
    length -= 2;
  }
}

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

} // namespace

bool ResourceNamesMatch(const char* a, const char* b)
{
  if (!a || !b)
    return false;
  const char* pa = nullptr;
  const char* pb = nullptr;
  size_t na = 0, nb = 0;
  Unquote(a, pa, na);
  Unquote(b, pb, nb);
  if (na != nb)
    return false;
  for (size_t i = 0; i < na; ++i)
    if (FoldAscii(pa[i]) != FoldAscii(pb[i]))
      return false;
  return true;
}

#if defined(_WIN32)

namespace {

struct ResourceSearch
{
  const char* type;
  const char* name;
  ResourceData found;
  bool done = false;
};

// Names and types given by number (IS_INTRESOURCE) never match a textual query.
bool IsTextual(const char* s) { return !IS_INTRESOURCE(s); }

BOOL CALLBACK VisitName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param)
{
  auto& search = *reinterpret_cast<ResourceSearch*>(param);
  if (!IsTextual(name) || !ResourceNamesMatch(name, search.name))
    return TRUE;
  HRSRC info = FindResourceA(module, name, type);
  HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes)
    return TRUE;
  search.found.data = static_cast<const uint8_t*>(bytes);
  search.found.size = SizeofResource(module, info);
  search.done = true;
  return FALSE; // stop enumerating
}

BOOL CALLBACK VisitType(HMODULE module, LPSTR type, LONG_PTR param)
{
  auto& search = *reinterpret_cast<ResourceSearch*>(param);
  if (!IsTextual(type) || !ResourceNamesMatch(type, search.type))
    return TRUE;
  EnumResourceNamesA(module, type, VisitName, param);
  return search.done ? FALSE : TRUE;
}

} // namespace

bool FindModuleResource(void* moduleHandle, const char* type, const char* name, ResourceData& out)
{
  out = ResourceData{};
  if (!type || !name)
    return false;
  HMODULE module = moduleHandle ? static_cast<HMODULE>(moduleHandle) : GetModuleHandleW(nullptr);
  ResourceSearch search{type, name, {}};
  // The resource compiler may store a quoted name with or without its quotes and upper-cases
  // it, so the stored names are enumerated and compared rather than asked for directly.
  EnumResourceTypesA(module, VisitType, reinterpret_cast<LONG_PTR>(&search));
  if (!search.done)
    return false;
  out = search.found;
  return true;
}

void* GetThisModuleHandle()
{
  static const char anchor = 0;
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&anchor), &module))
    return nullptr;
  return module;
}

#else // embedded table

// The module's generated table replaces this empty one (see EmbeddedResources.h).
__attribute__((weak, visibility("hidden"))) const EmbeddedResourceTable& GetModuleResourceTable()
{
  static const EmbeddedResourceTable empty{nullptr, 0};
  return empty;
}

bool FindModuleResource(void* moduleHandle, const char* type, const char* name, ResourceData& out)
{
  (void)moduleHandle; // the table of the module holding this code is the one searched
  out = ResourceData{};
  if (!type || !name)
    return false;
  const EmbeddedResourceTable& table = GetModuleResourceTable();
  for (size_t i = 0; i < table.count; ++i)
  {
    const EmbeddedResource& r = table.entries[i];
    if (ResourceNamesMatch(r.type, type) && ResourceNamesMatch(r.name, name))
    {
      out.data = r.begin;
      out.size = size_t(reinterpret_cast<uintptr_t>(r.end) - reinterpret_cast<uintptr_t>(r.begin));
      return true;
    }
  }
  return false;
}

void* GetThisModuleHandle()
{
  // A file-local object: its address always lies in the module holding this copy of the code.
  static const char anchor = 0;
  Dl_info info{};
  if (!dladdr(&anchor, &info))
    return nullptr;
  return info.dli_fbase;
}

#endif

} // namespace iplug
