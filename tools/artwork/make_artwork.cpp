// Draws the editor's pictures at double resolution and writes them as 8-bit RGBA PNG files:
//   BG@2X.PNG      788 x 1116   the backdrop (title, knob labels, scales)
//   KNOB@2X.PNG    257 x 15677  61 knob frames of 257 x 257, top frame = minimum
//   BUTTON@2X.PNG  184 x 368    2 switch frames of 184 x 184: off (pass-through), on (lit)
//
// Usage: karvel_artwork <output directory> <TrueType font>
//
// The output depends only on the font: no randomness, no clock, no environment.
// Shapes are described by signed distance functions and anti-aliased from the distance,
// so every edge is smooth without supersampling.

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979323846f;

float Deg(float degrees) { return degrees * kPi / 180.0f; }
float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
float Mix(float a, float b, float t) { return a + (b - a) * t; }
float SmoothStep(float e0, float e1, float x)
{
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}

// Straight (not premultiplied) colour, components 0..1.
struct Colour
{
  float r = 0, g = 0, b = 0, a = 1;
};

Colour Hex(uint32_t rgb, float alpha = 1.0f)
{
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}

Colour Lerp(const Colour& a, const Colour& b, float t)
{
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}

Colour WithAlpha(Colour c, float alpha)
{
  c.a = alpha;
  return c;
}

// Pixel buffer in premultiplied floating point; converted to 8-bit straight RGBA on output.
class Canvas
{
public:
  Canvas(int width, int height) : mWidth(width), mHeight(height), mPixels(size_t(width) * height, Colour{0, 0, 0, 0}) {}

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }

  // Composites colour c with the given coverage over the pixel (source-over).
  void Blend(int x, int y, const Colour& c, float coverage)
  {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
      return;
    const float a = Clamp01(c.a * coverage);
    if (a <= 0.0f)
      return;
    Colour& p = mPixels[size_t(y) * mWidth + x];
    p.r = c.r * a + p.r * (1.0f - a);
    p.g = c.g * a + p.g * (1.0f - a);
    p.b = c.b * a + p.b * (1.0f - a);
    p.a = a + p.a * (1.0f - a);
  }

  std::vector<uint8_t> ToRgba8() const
  {
    std::vector<uint8_t> out(mPixels.size() * 4);
    for (size_t i = 0; i < mPixels.size(); ++i)
    {
      const Colour& p = mPixels[i];
      const int a = int(std::lround(Clamp01(p.a) * 255.0f));
      if (a == 0)
        continue; // fully transparent pixels stay 0,0,0,0
      const float inv = 1.0f / p.a;
      out[i * 4 + 0] = uint8_t(std::lround(Clamp01(p.r * inv) * 255.0f));
      out[i * 4 + 1] = uint8_t(std::lround(Clamp01(p.g * inv) * 255.0f));
      out[i * 4 + 2] = uint8_t(std::lround(Clamp01(p.b * inv) * 255.0f));
      out[i * 4 + 3] = uint8_t(a);
    }
    return out;
  }

private:
  int mWidth;
  int mHeight;
  std::vector<Colour> mPixels;
};

// Pixel-space rectangle that limits drawing (one film-strip frame, or the whole picture).
struct Clip
{
  int x0, y0, x1, y1;
};

// Fills the shape sdf (< 0 inside, distance in pixels) inside box, anti-aliased over one pixel;
// paint gives the colour at each pixel centre.
template <class Sdf, class Paint>
void Fill(Canvas& c, const Clip& clip, float bx0, float by0, float bx1, float by1, Sdf sdf, Paint paint)
{
  const int x0 = std::max(clip.x0, int(std::floor(bx0)) - 1);
  const int y0 = std::max(clip.y0, int(std::floor(by0)) - 1);
  const int x1 = std::min(clip.x1, int(std::ceil(bx1)) + 1);
  const int y1 = std::min(clip.y1, int(std::ceil(by1)) + 1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
    {
      const float px = x + 0.5f, py = y + 0.5f;
      const float coverage = Clamp01(0.5f - sdf(px, py));
      if (coverage > 0.0f)
        c.Blend(x, y, paint(px, py), coverage);
    }
}

// Paints a soft effect (shadow, glow): shade returns the colour with its alpha at each pixel.
template <class Shade>
void Soft(Canvas& c, const Clip& clip, float bx0, float by0, float bx1, float by1, Shade shade)
{
  const int x0 = std::max(clip.x0, int(std::floor(bx0)));
  const int y0 = std::max(clip.y0, int(std::floor(by0)));
  const int x1 = std::min(clip.x1, int(std::ceil(bx1)));
  const int y1 = std::min(clip.y1, int(std::ceil(by1)));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      c.Blend(x, y, shade(x + 0.5f, y + 0.5f), 1.0f);
}

// ---- shapes -------------------------------------------------------------------------------

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

// Angle of (dx, dy) measured clockwise from straight up (y grows downwards), in -pi..pi.
float AngleFromUp(float dx, float dy) { return std::atan2(dx, -dy); }

struct Circle
{
  float cx, cy, r;
  float operator()(float x, float y) const { return Length(x - cx, y - cy) - r; }
};

struct Ring
{
  float cx, cy, r, halfWidth;
  float operator()(float x, float y) const { return std::fabs(Length(x - cx, y - cy) - r) - halfWidth; }
};

// A stroke of the given half width along the circle of radius r from angle a0 to a1
// (clockwise from up, a0 < a1, both within -pi..pi + 2pi), with round ends.
struct Arc
{
  float cx, cy, r, halfWidth, a0, a1;
  float operator()(float x, float y) const
  {
    const float dx = x - cx, dy = y - cy;
    float a = AngleFromUp(dx, dy);
    if (a < a0)
      a += 2.0f * kPi;
    if (a >= a0 && a <= a1)
      return std::fabs(Length(dx, dy) - r) - halfWidth;
    const float e0x = cx + r * std::sin(a0), e0y = cy - r * std::cos(a0);
    const float e1x = cx + r * std::sin(a1), e1y = cy - r * std::cos(a1);
    return std::min(Length(x - e0x, y - e0y), Length(x - e1x, y - e1y)) - halfWidth;
  }
};

// Line segment with round ends.
struct Capsule
{
  float ax, ay, bx, by, halfWidth;
  float operator()(float x, float y) const
  {
    const float px = x - ax, py = y - ay, vx = bx - ax, vy = by - ay;
    const float t = Clamp01((px * vx + py * vy) / (vx * vx + vy * vy));
    return Length(px - vx * t, py - vy * t) - halfWidth;
  }
};

struct RoundRect
{
  float x0, y0, x1, y1, radius;
  float operator()(float x, float y) const
  {
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
    const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
  }
};

// Solid colour.
struct Flat
{
  Colour c;
  Colour operator()(float, float) const { return c; }
};

// Vertical gradient from top colour at y0 to bottom colour at y1.
struct VGradient
{
  float y0, y1;
  Colour top, bottom;
  Colour operator()(float, float y) const { return Lerp(top, bottom, Clamp01((y - y0) / (y1 - y0))); }
};

// ---- text ---------------------------------------------------------------------------------

class Font
{
public:
  explicit Font(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    mData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (mData.empty() || !stbtt_InitFont(&mInfo, mData.data(), stbtt_GetFontOffsetForIndex(mData.data(), 0)))
      throw std::runtime_error("cannot read font " + path);
  }

  enum class Align { Left, Centre, Right };

  // Width in pixels of text set at size px (em size) with extra tracking px between letters.
  float Width(const std::string& text, float px, float tracking) const
  {
    const float scale = stbtt_ScaleForMappingEmToPixels(&mInfo, px);
    float w = 0.0f;
    for (size_t i = 0; i < text.size(); ++i)
    {
      int advance = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(&mInfo, text[i], &advance, &lsb);
      w += advance * scale;
      if (i + 1 < text.size())
        w += stbtt_GetCodepointKernAdvance(&mInfo, text[i], text[i + 1]) * scale + tracking;
    }
    return w;
  }

  // Draws ASCII text with its baseline at y; x is the left edge, centre or right edge.
  void Draw(Canvas& c, const std::string& text, float x, float baseline, float px, const Colour& colour,
            Align align = Align::Left, float tracking = 0.0f) const
  {
    const float scale = stbtt_ScaleForMappingEmToPixels(&mInfo, px);
    const float w = Width(text, px, tracking);
    float pen = align == Align::Left ? x : align == Align::Centre ? x - w * 0.5f : x - w;
    const int base = int(std::lround(baseline));
    std::vector<unsigned char> glyph;
    for (size_t i = 0; i < text.size(); ++i)
    {
      const int cp = text[i];
      int advance = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(&mInfo, cp, &advance, &lsb);
      const float left = std::floor(pen);
      const float shift = pen - left;
      int gx0 = 0, gy0 = 0, gx1 = 0, gy1 = 0;
      stbtt_GetCodepointBitmapBoxSubpixel(&mInfo, cp, scale, scale, shift, 0.0f, &gx0, &gy0, &gx1, &gy1);
      const int gw = gx1 - gx0, gh = gy1 - gy0;
      if (gw > 0 && gh > 0)
      {
        glyph.assign(size_t(gw) * gh, 0);
        stbtt_MakeCodepointBitmapSubpixel(&mInfo, glyph.data(), gw, gh, gw, scale, scale, shift, 0.0f, cp);
        for (int gy = 0; gy < gh; ++gy)
          for (int gx = 0; gx < gw; ++gx)
          {
            const unsigned char v = glyph[size_t(gy) * gw + gx];
            if (v)
              // A slight lift of partial coverage keeps light text on a dark ground from looking thin.
              c.Blend(int(left) + gx0 + gx, base + gy0 + gy, colour, std::pow(v / 255.0f, 0.8f));
          }
      }
      pen += advance * scale;
      if (i + 1 < text.size())
        pen += stbtt_GetCodepointKernAdvance(&mInfo, cp, text[i + 1]) * scale + tracking;
    }
  }

private:
  std::vector<unsigned char> mData;
  stbtt_fontinfo mInfo{};
};

// ---- palette ------------------------------------------------------------------------------

const Colour kAccent = Hex(0xF5A524);      // amber: value arcs, lit switch
const Colour kAccentLight = Hex(0xFFC862);
const Colour kTextMain = Hex(0xE6E9EC);
const Colour kTextDim = Hex(0x8E959D);
const Colour kTextFaint = Hex(0x646B73);
const Colour kGroove = Hex(0x111316);

// ---- knob ---------------------------------------------------------------------------------

constexpr int kKnobFrame = 257;
constexpr int kKnobFrames = 61;
constexpr float kKnobMinAngle = -135.0f;
constexpr float kKnobMaxAngle = 135.0f;

// Knob geometry in pixels of the double-resolution picture, from the frame centre.
constexpr float kKnobArcRadius = 110.0f;
constexpr float kKnobArcHalfWidth = 5.0f;
constexpr float kKnobSkirtRadius = 96.0f;
constexpr float kKnobBodyRadius = 88.0f;
constexpr float kKnobFaceRadius = 75.0f;

void DrawKnobFrame(Canvas& c, int frame)
{
  const Clip clip{0, frame * kKnobFrame, kKnobFrame, (frame + 1) * kKnobFrame};
  const float cx = kKnobFrame * 0.5f, cy = clip.y0 + kKnobFrame * 0.5f;
  const float value = float(frame) / float(kKnobFrames - 1);
  const float a0 = Deg(kKnobMinAngle), a1 = Deg(kKnobMaxAngle);
  const float angle = Mix(a0, a1, value);
  const float R = kKnobArcRadius + kKnobArcHalfWidth + 2.0f;
  const float bx0 = cx - R, by0 = cy - R, bx1 = cx + R, by1 = cy + R;

  // Value track: a dark groove over the whole range, amber up to the value.
  Fill(c, clip, bx0, by0, bx1, by1, Arc{cx, cy, kKnobArcRadius, kKnobArcHalfWidth, a0, a1}, Flat{kGroove});
  if (frame > 0)
    Fill(c, clip, bx0, by0, bx1, by1, Arc{cx, cy, kKnobArcRadius, kKnobArcHalfWidth - 0.5f, a0, angle},
         Flat{kAccent});

  // Drop shadow below the knob.
  Soft(c, clip, bx0, by0, bx1, by1, [&](float x, float y) {
    const float d = Length(x - cx, y - (cy + 6.0f));
    return Colour{0, 0, 0, 0.55f * (1.0f - SmoothStep(kKnobSkirtRadius - 10.0f, kKnobSkirtRadius + 9.0f, d))};
  });

  // Skirt, body (lit from above) and a concave face.
  Fill(c, clip, bx0, by0, bx1, by1, Circle{cx, cy, kKnobSkirtRadius},
       VGradient{cy - kKnobSkirtRadius, cy + kKnobSkirtRadius, Hex(0x3A3F46), Hex(0x16181B)});
  Fill(c, clip, bx0, by0, bx1, by1, Circle{cx, cy, kKnobBodyRadius},
       VGradient{cy - kKnobBodyRadius, cy + kKnobBodyRadius, Hex(0x6A717B), Hex(0x2A2E33)});
  // Rim light: strongest at the top, gone by the sides.
  Fill(c, clip, bx0, by0, bx1, by1, Ring{cx, cy, kKnobBodyRadius - 1.5f, 1.0f}, [&](float x, float y) {
    const float up = std::cos(AngleFromUp(x - cx, y - cy));
    return Colour{1, 1, 1, 0.35f * Clamp01(up)};
  });
  Fill(c, clip, bx0, by0, bx1, by1, Circle{cx, cy, kKnobFaceRadius + 2.0f}, Flat{Hex(0x24272B, 0.8f)});
  Fill(c, clip, bx0, by0, bx1, by1, Circle{cx, cy, kKnobFaceRadius},
       VGradient{cy - kKnobFaceRadius, cy + kKnobFaceRadius, Hex(0x393E45), Hex(0x4C525A)});

  // Pointer: a light bar from near the centre towards the rim, on a soft dark bed.
  const float sx = std::sin(angle), sy = -std::cos(angle);
  const float rIn = 30.0f, rOut = kKnobFaceRadius - 8.0f;
  const Capsule bed{cx + sx * rIn, cy + sy * rIn, cx + sx * rOut, cy + sy * rOut, 8.0f};
  const Capsule bar{cx + sx * rIn, cy + sy * rIn, cx + sx * rOut, cy + sy * rOut, 5.0f};
  Fill(c, clip, bx0, by0, bx1, by1, bed, Flat{Hex(0x000000, 0.30f)});
  Fill(c, clip, bx0, by0, bx1, by1, bar, Flat{Hex(0xF4F5F6)});
}

// ---- switch -------------------------------------------------------------------------------

constexpr int kButtonFrame = 184;

void DrawButtonFrame(Canvas& c, int frame)
{
  const bool lit = frame == 1;
  const Clip clip{0, frame * kButtonFrame, kButtonFrame, (frame + 1) * kButtonFrame};
  const float cx = kButtonFrame * 0.5f, cy = clip.y0 + kButtonFrame * 0.5f;
  const float bx0 = float(clip.x0), by0 = float(clip.y0), bx1 = float(clip.x1), by1 = float(clip.y1);

  const float bezelR = 78.0f, ledR = 72.5f, capR = 64.0f;

  if (lit)
    Soft(c, clip, bx0, by0, bx1, by1, [&](float x, float y) {
      const float d = Length(x - cx, y - cy);
      return WithAlpha(kAccent, 0.40f * (1.0f - SmoothStep(bezelR - 6.0f, 91.0f, d)));
    });
  Soft(c, clip, bx0, by0, bx1, by1, [&](float x, float y) {
    const float d = Length(x - cx, y - (cy + 5.0f));
    return Colour{0, 0, 0, 0.5f * (1.0f - SmoothStep(bezelR - 8.0f, bezelR + 9.0f, d))};
  });

  // Bezel with the light ring.
  Fill(c, clip, bx0, by0, bx1, by1, Circle{cx, cy, bezelR},
       VGradient{cy - bezelR, cy + bezelR, Hex(0x2E3238), Hex(0x121417)});
  Fill(c, clip, bx0, by0, bx1, by1, Ring{cx, cy, ledR, 3.0f}, Flat{lit ? kAccentLight : Hex(0x3A3226)});
  if (lit)
    Soft(c, clip, bx0, by0, bx1, by1, [&](float x, float y) {
      const float d = std::fabs(Length(x - cx, y - cy) - ledR);
      return WithAlpha(kAccent, 0.55f * (1.0f - SmoothStep(2.0f, 9.0f, d)));
    });

  // Cap.
  Soft(c, clip, bx0, by0, bx1, by1, [&](float x, float y) {
    const float d = Length(x - cx, y - (cy + 3.0f));
    return Colour{0, 0, 0, 0.6f * (1.0f - SmoothStep(capR - 3.0f, capR + 4.0f, d))};
  });
  Fill(c, clip, bx0, by0, bx1, by1, Circle{cx, cy, capR},
       VGradient{cy - capR, cy + capR, Hex(0x626972), Hex(0x2C3035)});
  Fill(c, clip, bx0, by0, bx1, by1, Ring{cx, cy, capR - 1.5f, 1.0f}, [&](float x, float y) {
    const float up = std::cos(AngleFromUp(x - cx, y - cy));
    return Colour{1, 1, 1, 0.30f * Clamp01(up)};
  });
  Fill(c, clip, bx0, by0, bx1, by1, Circle{cx, cy, capR - 8.0f},
       VGradient{cy - capR, cy + capR, Hex(0x3B4047), Hex(0x4B5158)});

  // Power symbol: an open ring with a bar through its gap.
  const Colour symbol = lit ? kAccentLight : Hex(0x7F868F);
  const Arc ring{cx, cy - 2.0f, 22.0f, 4.0f, Deg(38.0f), Deg(322.0f)};
  const Capsule bar{cx, cy - 32.0f, cx, cy - 8.0f, 4.0f};
  if (lit)
    Soft(c, clip, bx0, by0, bx1, by1, [&](float x, float y) {
      const float d = std::min(ring(x, y), bar(x, y));
      return WithAlpha(kAccent, 0.45f * (1.0f - SmoothStep(0.0f, 10.0f, d)));
    });
  Fill(c, clip, bx0, by0, bx1, by1, ring, Flat{symbol});
  Fill(c, clip, bx0, by0, bx1, by1, bar, Flat{symbol});
}

// ---- backdrop -----------------------------------------------------------------------------

constexpr int kWidth = 394;  // logical editor size; the backdrop is drawn at twice this
constexpr int kHeight = 558;
constexpr float S = 2.0f;    // pixels per logical unit

struct KnobPlace
{
  const char* label;
  const char* hint;
  float x, y; // top-left of the 128 x 128 knob rectangle, logical units
};

const KnobPlace kKnobs[] = {
  {"Gate", "threshold", 36, 79},
  {"Hold", "release", 229, 79},
  {"Filter", "split frequency", 36, 350},
  {"Mix", "dry / wet", 229, 350},
};
constexpr float kKnobSize = 128.0f;
constexpr float kSwitchX = 151.0f, kSwitchY = 233.0f, kSwitchSize = 92.0f;

void DrawBackdrop(Canvas& c, const Font& font)
{
  const Clip all{0, 0, c.Width(), c.Height()};
  const float W = float(c.Width()), H = float(c.Height());

  // Ground: a dark slate, a little lighter at the top.
  Fill(c, all, 0, 0, W, H, RoundRect{-4, -4, W + 4, H + 4, 0}, VGradient{0, H, Hex(0x2B3037), Hex(0x1C1F23)});

  // Header band with a fine amber rule.
  const float headerBottom = 62.0f * S;
  Fill(c, all, 0, 0, W, headerBottom, RoundRect{-4, -4, W + 4, headerBottom, 0},
       VGradient{0, headerBottom, Hex(0x1A1C20), Hex(0x15171A)});
  Fill(c, all, 0, headerBottom, W, headerBottom + S, RoundRect{-4, headerBottom, W + 4, headerBottom + 1.0f * S, 0},
       Flat{WithAlpha(kAccent, 0.65f)});
  font.Draw(c, "Karvel", 22.0f * S, 42.0f * S, 30.0f * S, kTextMain, Font::Align::Left, 0.5f * S);
  font.Draw(c, "Brindlewerk", 372.0f * S, 41.0f * S, 13.0f * S, kTextDim, Font::Align::Right, 0.6f * S);

  // Recessed plate that holds the controls.
  const RoundRect plate{12.0f * S, 70.0f * S, 382.0f * S, 526.0f * S, 10.0f * S};
  Fill(c, all, plate.x0 - 4, plate.y0 - 4, plate.x1 + 4, plate.y1 + 4,
       RoundRect{plate.x0 - 1.0f, plate.y0 - 1.0f, plate.x1 + 1.0f, plate.y1 + 1.0f, plate.radius + 1.0f},
       VGradient{plate.y0, plate.y1, Hex(0x000000, 0.45f), Hex(0xFFFFFF, 0.06f)});
  Fill(c, all, plate.x0, plate.y0, plate.x1, plate.y1, plate,
       VGradient{plate.y0, plate.y1, Hex(0x24282D), Hex(0x202327)});

  // Scale ticks around each knob, outside the knob picture's own value arc.
  for (const KnobPlace& k : kKnobs)
  {
    const float cx = (k.x + kKnobSize * 0.5f) * S, cy = (k.y + kKnobSize * 0.5f) * S;
    for (int i = 0; i <= 10; ++i)
    {
      const float a = Deg(Mix(kKnobMinAngle, kKnobMaxAngle, i / 10.0f));
      const bool end = i == 0 || i == 10;
      const float r0 = 120.0f, r1 = end ? 128.0f : 125.0f;
      const float sx = std::sin(a), sy = -std::cos(a);
      Fill(c, all, cx - 130, cy - 130, cx + 130, cy + 130,
           Capsule{cx + sx * r0, cy + sy * r0, cx + sx * r1, cy + sy * r1, end ? 1.6f : 1.2f},
           Flat{end ? Hex(0x7A818A) : Hex(0x555B63)});
    }
    // Label and a hint of what the knob does, below the knob rectangle.
    const float bottom = (k.y + kKnobSize) * S;
    font.Draw(c, k.label, cx, bottom + 20.0f * S, 16.0f * S, kTextMain, Font::Align::Centre, 0.3f * S);
    font.Draw(c, k.hint, cx, bottom + 34.0f * S, 10.5f * S, kTextFaint, Font::Align::Centre, 0.4f * S);
  }

  // The switch sits in a shallow round well; its label goes below it.
  const float scx = (kSwitchX + kSwitchSize * 0.5f) * S, scy = (kSwitchY + kSwitchSize * 0.5f) * S;
  Fill(c, all, scx - 100, scy - 100, scx + 100, scy + 100, Ring{scx, scy, 42.0f * S, 0.5f * S},
       Flat{Hex(0x000000, 0.25f)});
  font.Draw(c, "Gate on", scx, (kSwitchY + kSwitchSize) * S + 14.0f * S, 11.5f * S, kTextDim, Font::Align::Centre,
            0.4f * S);

  // Footer: what the plug-in is. The bottom-right corner stays plain for the resize handle.
  font.Draw(c, "FREQUENCY-SPLIT NOISE GATE", W * 0.5f, 545.0f * S, 9.0f * S, kTextFaint, Font::Align::Centre,
            2.0f * S);
}

// ---- output -------------------------------------------------------------------------------

void WritePng(const std::string& path, const Canvas& c)
{
  const std::vector<uint8_t> rgba = c.ToRgba8();
  if (!stbi_write_png(path.c_str(), c.Width(), c.Height(), 4, rgba.data(), c.Width() * 4))
    throw std::runtime_error("cannot write " + path);
  std::printf("wrote %s (%d x %d)\n", path.c_str(), c.Width(), c.Height());
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: %s <output directory> <TrueType font>\n", argv[0]);
    return 2;
  }
  try
  {
    const std::string dir = argv[1];
    const Font font(argv[2]);
    stbi_write_png_compression_level = 9;

    Canvas bg(kWidth * int(S), kHeight * int(S));
    DrawBackdrop(bg, font);
    WritePng(dir + "/BG@2X.PNG", bg);

    Canvas knob(kKnobFrame, kKnobFrame * kKnobFrames);
    for (int f = 0; f < kKnobFrames; ++f)
      DrawKnobFrame(knob, f);
    WritePng(dir + "/KNOB@2X.PNG", knob);

    Canvas button(kButtonFrame, kButtonFrame * 2);
    for (int f = 0; f < 2; ++f)
      DrawButtonFrame(button, f);
    WritePng(dir + "/BUTTON@2X.PNG", button);
  }
  catch (const std::exception& e)
  {
    std::fprintf(stderr, "karvel_artwork: %s\n", e.what());
    return 1;
  }
  return 0;
}
