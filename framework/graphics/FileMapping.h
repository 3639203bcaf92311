#pragma once
// Reads a whole file through a read-only mapping of it.

#include <cstdint>
#include <string>
#include <vector>

namespace iplug {

// The bytes of the file at path (relative names: the current directory); false when
// it cannot be opened or is empty.
bool ReadFileMapped(const char* path, std::vector<uint8_t>& out);

// A text that tells the file at path (relative names: the current directory) from any
// other file and from itself after a change: its absolute path, size and time of last
// writing. Empty when there is no regular file of that name or it is empty.
std::string FileIdentity(const char* path);

} // namespace iplug
