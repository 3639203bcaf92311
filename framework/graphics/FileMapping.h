#pragma once
// Reads a whole file through a read-only mapping of it.

#include <cstdint>
#include <vector>

namespace iplug {

// The bytes of the file at path (relative names: the current directory); false when
// it cannot be opened or is empty.
bool ReadFileMapped(const char* path, std::vector<uint8_t>& out);

} // namespace iplug
