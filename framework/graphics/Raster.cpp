/*
 * Decodes PNG images, loads fonts and rasterises into a CPU pixel buffer using the stb single-file
 * libraries. A RasterImage holds RGBA pixels and caches resampled copies of its regions, keyed by
 * source rectangle and destination size. The cache keeps only weak references, so a copy lives
 * while some caller holds it. PixelBuffer stores opaque packed pixels and a clip rectangle that
 * all drawing except Clear respects. Shapes are antialiased through coverage values fed to
 * BlendPixel, images are composited with straight alpha, and text is drawn byte by byte with
 * subpixel glyph placement.
 */
#include "graphics/Raster.h"

// The stb implementations live in this file only and stay private to it.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

namespace iplug {

// ---------------------------------------------------------------------------------
// Pictures

namespace {
// Process-wide counts of successful decodes and of resamples made; relaxed ordering is enough
// because they only count.
std::atomic<uint64_t> gDecodeCount{0};
std::atomic<uint64_t> gResampleCount{0};
} // namespace

std::shared_ptr<RasterImage> RasterImage::Decode(const void* data, size_t size)
{
  // stb takes the length as an int, so larger inputs are refused rather than truncated.
  if (!data || size == 0 || size > static_cast<size_t>(INT_MAX))
    return nullptr;
  int w = 0, h = 0, n = 0;
  // The last argument, 4, makes the output RGBA whatever channel count n the file has.
  unsigned char* pixels =
    stbi_load_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &w, &h, &n, 4);
  if (!pixels)
    return nullptr;
  auto image = std::make_shared<RasterImage>();
  image->width = w;
  image->height = h;
  // The pixels are copied into the vector so the stb buffer can be freed at once.
  image->rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  stbi_image_free(pixels);
  gDecodeCount.fetch_add(1, std::memory_order_relaxed);
  return image;
}

uint64_t RasterImage::DecodeCount()
{
  return gDecodeCount.load(std::memory_order_relaxed);
}

uint64_t RasterImage::ResampleCount()
{
  return gResampleCount.load(std::memory_order_relaxed);
}

std::vector<uint8_t> RasterImage::Resampled(int sx, int sy, int sw, int sh, int dw, int dh) const
{
  // The region must lie inside the image. Rows step by the full image width; for example, region
  // origin (10, 20) in a 100-wide image starts at byte (20*100+10)*4 = 8040.
  std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * 4);
  const uint8_t* src = rgba.data() + (static_cast<size_t>(sy) * width + sx) * 4;
  // Alpha-weighted filtering (stb premultiplies internally), Mitchell when shrinking,
  // Catmull-Rom when enlarging, edges clamped so that neighbouring frames never bleed in.
  stbir_resize_uint8_generic(src, sw, sh, width * 4, out.data(), dw, dh, dw * 4, 4, 3, 0, STBIR_EDGE_CLAMP,
                             STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr);
  return out;
}

// The caller holds mCopiesMutex. A key whose copy has been freed yields null, the same as a
// missing key.
RasterImage::Copy RasterImage::FindLocked(const RegionKey& key) const
{
  auto it = mCopies.find(key);
  return it == mCopies.end() ? nullptr : it->second.lock();
}

RasterImage::Copy RasterImage::FindResampledCopy(int sx, int sy, int sw, int sh, int dw, int dh) const
{
  std::lock_guard<std::mutex> lock(mCopiesMutex);
  return FindLocked(std::make_tuple(sx, sy, sw, sh, dw, dh));
}

RasterImage::Copy RasterImage::ResampledCopy(int sx, int sy, int sw, int sh, int dw, int dh) const
{
  const RegionKey key = std::make_tuple(sx, sy, sw, sh, dw, dh);
  // Two threads asking for the same copy at once may both resample. Only the first to store its
  // copy keeps it, and the other thread returns that stored copy and drops its own.
  if (Copy found = FindResampledCopy(sx, sy, sw, sh, dw, dh))
    return found;
  // Resampled without the lock: other editors keep drawing from their copies meanwhile.
  Copy made = std::make_shared<const std::vector<uint8_t>>(Resampled(sx, sy, sw, sh, dw, dh));
  gResampleCount.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(mCopiesMutex);
  // Another thread may have made the same copy meanwhile: everyone shares the one kept.
  if (Copy found = FindLocked(key))
    return found;
  // Each insertion first drops entries whose copies no caller holds any more, so dead keys do not
  // pile up.
  for (auto it = mCopies.begin(); it != mCopies.end();)
    it = it->second.expired() ? mCopies.erase(it) : std::next(it);
  // Stored as a weak reference, so the cache never keeps a copy alive by itself.
  mCopies[key] = made;
  return made;
}

// Only copies still alive are counted; expired entries add nothing.
size_t RasterImage::ResampledBytes() const
{
  std::lock_guard<std::mutex> lock(mCopiesMutex);
  size_t n = 0;
  for (const auto& entry : mCopies)
    if (Copy copy = entry.second.lock())
      n += copy->size();
  return n;
}

// ---------------------------------------------------------------------------------
// Fonts

struct RasterFont::Impl
{
  // The font file's bytes. info refers into them, so they must outlive info and stay where they
  // are.
  std::vector<uint8_t> bytes;
  stbtt_fontinfo info{};
};

RasterFont::RasterFont(std::unique_ptr<Impl> impl)
  : mImpl(std::move(impl))
{
}

RasterFont::~RasterFont() = default;

std::shared_ptr<RasterFont> RasterFont::Load(std::vector<uint8_t> bytes)
{
  if (bytes.empty())
    return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(bytes);
  // Offset of the first font in the file (index 0); it is negative when none is found.
  const int offset = stbtt_GetFontOffsetForIndex(impl->bytes.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&impl->info, impl->bytes.data(), offset))
    return nullptr;
  return std::shared_ptr<RasterFont>(new RasterFont(std::move(impl)));
}

// The width is the sum of advances plus kerning between neighbours, in pixels at pixelHeight. Each
// byte is taken as one code point (0..255), the same way DrawTextLine reads text.
float RasterFont::MeasureWidth(const std::string& text, float pixelHeight) const
{
  // This scale maps font units to pixels so that ascent minus descent spans pixelHeight.
  const float scale = stbtt_ScaleForPixelHeight(&mImpl->info, pixelHeight);
  float width = 0.f;
  for (size_t i = 0; i < text.size(); ++i)
  {
    const int cp = static_cast<unsigned char>(text[i]);
    int advance = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&mImpl->info, cp, &advance, &lsb);
    width += advance * scale;
    if (i + 1 < text.size())
      width += scale * stbtt_GetCodepointKernAdvance(&mImpl->info, cp, static_cast<unsigned char>(text[i + 1]));
  }
  return width;
}

void RasterFont::VerticalMetrics(float pixelHeight, float& ascent, float& descent) const
{
  const float scale = stbtt_ScaleForPixelHeight(&mImpl->info, pixelHeight);
  int a = 0, d = 0, gap = 0;
  stbtt_GetFontVMetrics(&mImpl->info, &a, &d, &gap);
  // Descent stays negative (below the baseline) as in the font; the line gap is read but not
  // returned.
  ascent = a * scale;
  descent = d * scale;
}

// ---------------------------------------------------------------------------------
// Pixel buffer

namespace {

inline uint32_t Pack(int r, int g, int b)
{
  // An opaque pixel: alpha byte 255, then red, green and blue from high to low. The channels are
  // taken to be 0..255.
  return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

inline int Mix(int dst, int src, int alpha255)
{
  // dst + (src - dst) * alpha / 255, rounded.
  const int v = dst * 255 + (src - dst) * alpha255;
  // Adding 127 before dividing rounds to the nearest value; for example, dst 0, src 255 and alpha
  // 128 give v = 32640 and (32640+127)/255 = 128. v is never negative, since it equals
  // dst*(255-alpha) + src*alpha.
  return (v + 127) / 255;
}

// Signed distance from (px, py) to a rounded rectangle (negative inside).
float RoundRectDistance(float px, float py, float l, float t, float r, float b, float radius)
{
  const float cx = 0.5f * (l + r);
  const float cy = 0.5f * (t + b);
  const float hx = 0.5f * (r - l);
  const float hy = 0.5f * (b - t);
  // The radius is clamped to half the shorter side; for example, radius 20 on a 10x30 rectangle
  // becomes 5.
  radius = std::clamp(radius, 0.f, std::min(hx, hy));
  // The point is folded into one quadrant; qx and qy measure how far it lies past the edges of the
  // inner rectangle shrunk by the radius (negative inside).
  const float qx = std::fabs(px - cx) - (hx - radius);
  const float qy = std::fabs(py - cy) - (hy - radius);
  const float ox = std::max(qx, 0.f);
  const float oy = std::max(qy, 0.f);
  // Example: a 0..10 square with radius 2 at point (5, 0.5) gives qx = -3, qy = 1.5, and a result
  // of 1.5 - 2 = -0.5, i.e. half a pixel inside.
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - radius;
}

} // namespace

void PixelBuffer::Allocate(int width, int height)
{
  // Negative sizes become 0; the buffer starts opaque black with the clip covering all of it.
  mWidth = std::max(width, 0);
  mHeight = std::max(height, 0);
  mPixels.assign(static_cast<size_t>(mWidth) * mHeight, Pack(0, 0, 0));
  ResetClip();
}

void PixelBuffer::SetClip(int l, int t, int r, int b)
{
  // Values are clamped into the buffer, and right and bottom never fall below left and top, so an
  // inverted rectangle gives an empty clip.
  mClipL = std::clamp(l, 0, mWidth);
  mClipT = std::clamp(t, 0, mHeight);
  mClipR = std::clamp(r, mClipL, mWidth);
  mClipB = std::clamp(b, mClipT, mHeight);
}

void PixelBuffer::ResetClip()
{
  mClipL = 0;
  mClipT = 0;
  mClipR = mWidth;
  mClipB = mHeight;
}

void PixelBuffer::Clear(const IColor& colour)
{
  // Fills the whole buffer, ignoring the clip; the colour's alpha is dropped.
  std::fill(mPixels.begin(), mPixels.end(), Pack(colour.R, colour.G, colour.B));
}

void PixelBuffer::BlendPixel(int x, int y, const IColor& colour, float coverage)
{
  if (x < mClipL || x >= mClipR || y < mClipT || y >= mClipB || coverage <= 0.f)
    return;
  // Coverage scales the colour's alpha; for example, coverage 0.5 of alpha 200 blends at 100.
  const int alpha = static_cast<int>(std::lround(std::min(coverage, 1.f) * colour.A));
  if (alpha <= 0)
    return;
  uint32_t& p = mPixels[static_cast<size_t>(y) * mWidth + x];
  const int dr = (p >> 16) & 0xFF, dg = (p >> 8) & 0xFF, db = p & 0xFF;
  p = Pack(Mix(dr, colour.R, alpha), Mix(dg, colour.G, alpha), Mix(db, colour.B, alpha));
}

namespace {

// src (RGBA, not premultiplied) over the opaque pixel d.
inline void BlendOver(uint32_t& d, const uint8_t* s)
{
  const int a = s[3];
  // A fully opaque source replaces the pixel, a fully transparent one leaves it, and anything else
  // mixes per channel.
  if (a == 255)
    d = Pack(s[0], s[1], s[2]);
  else if (a != 0)
    d = Pack(Mix((d >> 16) & 0xFF, s[0], a), Mix((d >> 8) & 0xFF, s[1], a), Mix(d & 0xFF, s[2], a));
}

} // namespace

void PixelBuffer::DrawPixels(const uint8_t* rgba, size_t stride, int dx, int dy, int dw, int dh)
{
  // The destination is cut to the clip. Source offsets follow from how far the clipped start lies
  // from dx and dy; stride is the source's bytes per row.
  const int x0 = std::max(dx, mClipL), x1 = std::min(dx + dw, mClipR);
  const int y0 = std::max(dy, mClipT), y1 = std::min(dy + dh, mClipB);
  for (int y = y0; y < y1; ++y)
  {
    const uint8_t* s = rgba + static_cast<size_t>(y - dy) * stride + static_cast<size_t>(x0 - dx) * 4;
    uint32_t* d = mPixels.data() + static_cast<size_t>(y) * mWidth + x0;
    for (int x = x0; x < x1; ++x, s += 4, ++d)
      BlendOver(*d, s);
  }
}

void PixelBuffer::DrawNearest(const RasterImage& image, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                              int dh)
{
  // Empty sizes and source regions not inside the image draw nothing.
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || sx < 0 || sy < 0 || sx + sw > image.width ||
      sy + sh > image.height)
    return;
  const int x0 = std::max(dx, mClipL), x1 = std::min(dx + dw, mClipR);
  const int y0 = std::max(dy, mClipT), y1 = std::min(dy + dh, mClipB);
  if (x0 >= x1)
    return;
  // Destination pixel i (from the rectangle's left) has its centre at source column
  // (i + 0.5) * sw / dw; the same for rows.
  auto nearest = [](int i, int srcSize, int dstSize) {
    // This is (2i+1)*srcSize/(2*dstSize) in 64-bit integers. For example, 4 source columns into 8
    // give 0,0,1,1,2,2,3,3.
    return static_cast<int>((2 * int64_t(i) + 1) * srcSize / (2 * int64_t(dstSize)));
  };
  // Source byte offsets of the visible columns are computed once and reused for every row;
  // mColumns keeps its storage between calls.
  mColumns.resize(static_cast<size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x)
    mColumns[static_cast<size_t>(x - x0)] = static_cast<size_t>(sx + nearest(x - dx, sw, dw)) * 4;
  const size_t stride = static_cast<size_t>(image.width) * 4;
  for (int y = y0; y < y1; ++y)
  {
    const uint8_t* row = image.rgba.data() + static_cast<size_t>(sy + nearest(y - dy, sh, dh)) * stride;
    uint32_t* d = mPixels.data() + static_cast<size_t>(y) * mWidth + x0;
    for (size_t column : mColumns)
      BlendOver(*d++, row + column);
  }
}

void PixelBuffer::FillRoundRect(const IColor& colour, float l, float t, float r, float b, float radius)
{
  if (!(r > l && b > t))
    return;
  const int x0 = static_cast<int>(std::floor(l)), x1 = static_cast<int>(std::ceil(r));
  const int y0 = static_cast<int>(std::floor(t)), y1 = static_cast<int>(std::ceil(b));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
    {
      // Coverage is 0.5 - d from the pixel centre's distance, so a centre on the edge gets half
      // and one half a pixel inside gets all.
      const float d = RoundRectDistance(x + 0.5f, y + 0.5f, l, t, r, b, radius);
      BlendPixel(x, y, colour, std::clamp(0.5f - d, 0.f, 1.f));
    }
}

void PixelBuffer::StrokeRoundRect(const IColor& colour, float l, float t, float r, float b, float radius,
                                  float thickness)
{
  if (!(r > l && b > t) || !(thickness > 0.f))
    return;
  const float half = 0.5f * thickness;
  // The bounds are widened by half the thickness plus a pixel so that the antialiased outer fringe
  // is included.
  const int x0 = static_cast<int>(std::floor(l - half - 1)), x1 = static_cast<int>(std::ceil(r + half + 1));
  const int y0 = static_cast<int>(std::floor(t - half - 1)), y1 = static_cast<int>(std::ceil(b + half + 1));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
    {
      const float d = RoundRectDistance(x + 0.5f, y + 0.5f, l, t, r, b, radius);
      // Coverage falls off with the distance from the outline. For example, with thickness 2, |d|
      // = 0.5 gives 1 and |d| = 1.5 gives 0.
      BlendPixel(x, y, colour, std::clamp(half + 0.5f - std::fabs(d), 0.f, 1.f));
    }
}

void PixelBuffer::FillTriangle(const IColor& colour, float x1, float y1, float x2, float y2, float x3, float y3)
{
  // Twice the signed area: zero means a degenerate triangle, which is not drawn. sign makes the
  // edge tests hold for either winding.
  const float area = (x2 - x1) * (y3 - y1) - (y2 - y1) * (x3 - x1);
  if (area == 0.f)
    return;
  const float sign = area > 0.f ? 1.f : -1.f;
  auto inside = [&](float px, float py) {
    const float e1 = ((x2 - x1) * (py - y1) - (y2 - y1) * (px - x1)) * sign;
    const float e2 = ((x3 - x2) * (py - y2) - (y3 - y2) * (px - x2)) * sign;
    const float e3 = ((x1 - x3) * (py - y3) - (y1 - y3) * (px - x3)) * sign;
    return e1 >= 0.f && e2 >= 0.f && e3 >= 0.f;
  };
  const int bx0 = static_cast<int>(std::floor(std::min({x1, x2, x3})));
  const int bx1 = static_cast<int>(std::ceil(std::max({x1, x2, x3})));
  const int by0 = static_cast<int>(std::floor(std::min({y1, y2, y3})));
  const int by1 = static_cast<int>(std::ceil(std::max({y1, y2, y3})));
  constexpr int kSub = 4; // 4 x 4 samples per pixel
  for (int y = by0; y < by1; ++y)
    for (int x = bx0; x < bx1; ++x)
    {
      int hits = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx)
          hits += inside(x + (sx + 0.5f) / kSub, y + (sy + 0.5f) / kSub) ? 1 : 0;
      // Coverage is the share of the 16 samples inside; for example, 8 hits give 0.5.
      BlendPixel(x, y, colour, hits / float(kSub * kSub));
    }
}

void PixelBuffer::DrawTextLine(const RasterFont& font, const std::string& text, float pixelHeight, const IColor& colour,
                           float x, float baseline)
{
  const stbtt_fontinfo& info = font.GetImpl().info;
  const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
  float penX = x;
  std::vector<unsigned char> glyph;
  for (size_t i = 0; i < text.size(); ++i)
  {
    const int cp = static_cast<unsigned char>(text[i]);
    // The pen's fractional parts go to stb so each glyph is rendered at its exact subpixel offset;
    // the integer parts place the bitmap.
    const float shiftX = penX - std::floor(penX);
    const float shiftY = baseline - std::floor(baseline);
    int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    stbtt_GetCodepointBitmapBoxSubpixel(&info, cp, scale, scale, shiftX, shiftY, &ix0, &iy0, &ix1, &iy1);
    const int gw = ix1 - ix0, gh = iy1 - iy0;
    if (gw > 0 && gh > 0)
    {
      glyph.assign(static_cast<size_t>(gw) * gh, 0);
      // One coverage byte per pixel, with a row stride of gw.
      stbtt_MakeCodepointBitmapSubpixel(&info, glyph.data(), gw, gh, gw, scale, scale, shiftX, shiftY, cp);
      const int ox = static_cast<int>(std::floor(penX)) + ix0;
      const int oy = static_cast<int>(std::floor(baseline)) + iy0;
      for (int gy = 0; gy < gh; ++gy)
        for (int gx = 0; gx < gw; ++gx)
          BlendPixel(ox + gx, oy + gy, colour, glyph[static_cast<size_t>(gy) * gw + gx] / 255.f);
    }
    int advance = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&info, cp, &advance, &lsb);
    // Advance and kerning are the same as in MeasureWidth, so drawn text is as wide as measured.
    penX += advance * scale;
    if (i + 1 < text.size())
      penX += scale * stbtt_GetCodepointKernAdvance(&info, cp, static_cast<unsigned char>(text[i + 1]));
  }
}

std::vector<uint8_t> PixelBuffer::ToRGBA() const
{
  // Every pixel is unpacked to RGBA bytes with alpha 255.
  std::vector<uint8_t> out(mPixels.size() * 4);
  for (size_t i = 0; i < mPixels.size(); ++i)
  {
    const uint32_t p = mPixels[i];
    out[i * 4 + 0] = static_cast<uint8_t>((p >> 16) & 0xFF);
    out[i * 4 + 1] = static_cast<uint8_t>((p >> 8) & 0xFF);
    out[i * 4 + 2] = static_cast<uint8_t>(p & 0xFF);
    out[i * 4 + 3] = 255;
  }
  return out;
}

bool WritePNG(const char* path, int width, int height, const uint8_t* rgba)
{
  // Row stride is width*4 bytes; the result is false when stb fails to write the file.
  return stbi_write_png(path, width, height, 4, rgba, width * 4) != 0;
}

} // namespace iplug
