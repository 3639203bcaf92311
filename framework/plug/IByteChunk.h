#pragma once
// A growable byte buffer holding saved state. Values are stored little-endian.

#include <cstdint>
#include <cstring>
#include <vector>

namespace iplug {

class IByteChunk
{
public:
  int Size() const { return static_cast<int>(mBytes.size()); }
  const uint8_t* GetData() const { return mBytes.data(); }
  uint8_t* GetData() { return mBytes.data(); }
  void Clear() { mBytes.clear(); }
  void Resize(int size) { mBytes.resize(size > 0 ? static_cast<size_t>(size) : 0u); }

  // Appends bytes; returns the new size.
  int PutBytes(const void* data, int size)
  {
    if (size > 0)
    {
      const auto* p = static_cast<const uint8_t*>(data);
      mBytes.insert(mBytes.end(), p, p + size);
    }
    return Size();
  }

  int PutInt32(int32_t v) { return PutLE(static_cast<uint32_t>(v)); }
  int PutFloat32(float v)
  {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return PutLE(u);
  }
  int PutFloat64(double v)
  {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    return PutLE(u);
  }

  // Each Get reads at pos and returns the position after the value. When pos is
  // negative or the value would pass the end, the value is 0 and the result is -1.
  int GetInt32(int32_t& v, int pos) const
  {
    uint32_t u = 0;
    pos = GetLE(u, pos);
    v = static_cast<int32_t>(u);
    return pos;
  }
  int GetFloat32(float& v, int pos) const
  {
    uint32_t u = 0;
    pos = GetLE(u, pos);
    std::memcpy(&v, &u, 4);
    return pos;
  }
  int GetFloat64(double& v, int pos) const
  {
    uint64_t u = 0;
    pos = GetLE(u, pos);
    std::memcpy(&v, &u, 8);
    return pos;
  }

private:
  template <typename U>
  int PutLE(U u)
  {
    uint8_t b[sizeof(U)];
    for (size_t i = 0; i < sizeof(U); ++i)
      b[i] = static_cast<uint8_t>(u >> (8 * i));
    return PutBytes(b, sizeof(U));
  }

  template <typename U>
  int GetLE(U& u, int pos) const
  {
    u = 0;
    if (pos < 0 || static_cast<int64_t>(pos) + int64_t(sizeof(U)) > static_cast<int64_t>(mBytes.size()))
      return -1;
    for (size_t i = 0; i < sizeof(U); ++i)
      u |= static_cast<U>(mBytes[static_cast<size_t>(pos) + i]) << (8 * i);
    return pos + static_cast<int>(sizeof(U));
  }

  std::vector<uint8_t> mBytes;
};

} // namespace iplug
