#pragma once
// A saved state of Karvel as hosts hold it: the editor record (width, height, scale)
// followed by as many parameter values as given.

#include "plug/IByteChunk.h"

#include <cstdint>
#include <vector>

namespace testsupport {

inline iplug::IByteChunk SavedStateRecord(int32_t w, int32_t h, float scale, const std::vector<double>& params)
{
  iplug::IByteChunk c;
  c.PutInt32(w);
  c.PutInt32(h);
  c.PutFloat32(scale);
  for (double v : params)
    c.PutFloat64(v);
  return c;
}

} // namespace testsupport
