#pragma once
// The software renderer: decoded pictures, TrueType fonts and a pixel buffer with the
// few drawing operations the controls need. Everything here works in device pixels;
// IGraphics maps logical units onto them.

#include "graphics/IGraphicsStructs.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace iplug {

// A decoded picture: 8-bit RGBA, not premultiplied, rows top to bottom. Its pixels do
// not change once decoded, so one picture may be drawn by several editors on several
// threads at once.
struct RasterImage
{
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  // Decodes PNG (or any format stb_image reads); null when the bytes are no picture.
  static std::shared_ptr<RasterImage> Decode(const void* data, size_t size);

  // Pixels of the region (sx, sy, sw, sh) resampled to dw x dh with the renderer's filter
  // (a new copy at each call).
  std::vector<uint8_t> Resampled(int sx, int sy, int sw, int sh, int dw, int dh) const;

  // The same resampling, shared: one copy per region and size, which lives as long as
  // someone holds it. ResampledCopy finds it or makes it; FindResampledCopy only finds it
  // (null when nobody holds one). Any thread.
  using Copy = std::shared_ptr<const std::vector<uint8_t>>;
  Copy ResampledCopy(int sx, int sy, int sw, int sh, int dw, int dh) const;
  Copy FindResampledCopy(int sx, int sy, int sw, int sh, int dw, int dh) const;
  // Bytes of the shared copies alive now.
  size_t ResampledBytes() const;

  // Pictures decoded, and shared copies made, in this module so far (all pictures).
  static uint64_t DecodeCount();
  static uint64_t ResampleCount();

private:
  using RegionKey = std::tuple<int, int, int, int, int, int>;
  Copy FindLocked(const RegionKey& key) const;

  mutable std::mutex mCopiesMutex;
  mutable std::map<RegionKey, std::weak_ptr<const std::vector<uint8_t>>> mCopies;
};

// A TrueType font held in memory.
class RasterFont
{
public:
  // Null when the bytes hold no usable font.
  static std::shared_ptr<RasterFont> Load(std::vector<uint8_t> bytes);
  ~RasterFont();

  // Advance width of a text at a pixel height, and the ascent and descent (descent < 0).
  float MeasureWidth(const std::string& text, float pixelHeight) const;
  void VerticalMetrics(float pixelHeight, float& ascent, float& descent) const;

  struct Impl;
  const Impl& GetImpl() const { return *mImpl; }

private:
  explicit RasterFont(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> mImpl;
};

// Opaque pixels 0xAARRGGBB in native byte order (B, G, R, A in memory on little-endian
// machines: what GDI DIBs and 24-bit X11 visuals take as they are).
class PixelBuffer
{
public:
  void Allocate(int width, int height);
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  const uint32_t* Data() const { return mPixels.data(); }
  uint32_t* Data() { return mPixels.data(); }
  uint32_t At(int x, int y) const { return mPixels[static_cast<size_t>(y) * mWidth + x]; }

  // Limits every drawing operation to a rectangle of whole pixels (empty: everything).
  void SetClip(int l, int t, int r, int b);
  void ResetClip();

  void Clear(const IColor& colour);
  // Blends dw x dh RGBA pixels (rows stride bytes apart) over the pixel rectangle at
  // (dx, dy).
  void DrawPixels(const uint8_t* rgba, size_t stride, int dx, int dy, int dw, int dh);
  // Draws the region (sx, sy, sw, sh) of a picture into the pixel rectangle
  // (dx, dy, dw, dh), each pixel taking the picture's pixel nearest to its centre: a quick
  // scaled drawing, for frames that must not wait for a filtered copy.
  void DrawNearest(const RasterImage& image, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh);
  // Rounded rectangles in pixel coordinates, anti-aliased.
  void FillRoundRect(const IColor& colour, float l, float t, float r, float b, float radius);
  void StrokeRoundRect(const IColor& colour, float l, float t, float r, float b, float radius, float thickness);
  void FillTriangle(const IColor& colour, float x1, float y1, float x2, float y2, float x3, float y3);
  // Draws a text with its baseline starting at (x, baseline).
  void DrawTextLine(const RasterFont& font, const std::string& text, float pixelHeight, const IColor& colour, float x,
                float baseline);

  // The buffer as 8-bit RGBA rows (for PNG files and comparisons).
  std::vector<uint8_t> ToRGBA() const;

private:
  void BlendPixel(int x, int y, const IColor& colour, float coverage);

  int mWidth = 0;
  int mHeight = 0;
  int mClipL = 0, mClipT = 0, mClipR = 0, mClipB = 0;
  std::vector<uint32_t> mPixels;
  std::vector<size_t> mColumns; // DrawNearest's source column offsets
};

// Writes 8-bit RGBA rows to a PNG file.
bool WritePNG(const char* path, int width, int height, const uint8_t* rgba);

} // namespace iplug
