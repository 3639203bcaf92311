#pragma once
// A picture as the controls use it: a film strip of one or more frames stacked
// vertically (or side by side), with its size in logical units.

#include "graphics/Raster.h"

#include <memory>
#include <string>

namespace iplug {

struct StripImage
{
  // The decoded picture; null when no picture was found.
  std::shared_ptr<RasterImage> image;
  // Size of the whole picture at scale 1: pixels divided by the picture's scale,
  // truncated. 0 without a picture.
  int width = 0;
  int height = 0;
  // Number of frames; 0 without a picture.
  int frames = 0;
  bool framesHorizontal = false;
  // The name the picture was asked for.
  std::string name;
  // Pixels per logical unit of the picture that was found (the n of "@nx").
  int scale = 0;

  bool IsValid() const { return image != nullptr && frames > 0; }
  // One frame at scale 1, truncated.
  int FrameWidth() const { return frames > 0 ? (framesHorizontal ? width / frames : width) : 0; }
  int FrameHeight() const { return frames > 0 ? (framesHorizontal ? height : height / frames) : 0; }
};

} // namespace iplug
