#pragma once
// The class identifier Karvel.vst3 publishes: its 16 bytes as the platform's module
// holds them, and the text form that hosts and presets store, the same everywhere.

#include <cstdint>

namespace vst3test {

#if defined(_WIN32)
// COM order: F2AEE70D, 00DE and 4F4E little-endian, then the maker and plug-in codes.
inline constexpr uint8_t kKarvelClassId[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                               'K',  'w',  'e',  'n',  'K',  'R',  'V',  '1'};
#else
// Four big-endian words.
inline constexpr uint8_t kKarvelClassId[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                               'K',  'w',  'e',  'n',  'K',  'R',  'V',  '1'};
#endif

inline constexpr char kKarvelClassIdText[] = "F2AEE70D00DE4F4E4B77656E4B525631";

} // namespace vst3test
