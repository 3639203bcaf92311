// The editor drawn headless at scales 1 and 2: the backdrop, the frame each control
// shows for the default values, the corner handle, and the value bubble.

#include "EditorTestSupport.h"
#include "Karvel.h"

#include <gtest/gtest.h>

using namespace iplug;
using namespace edtest;

namespace {

struct Drawn
{
  const char* what;
  int left, top;      // logical position
  int size;           // logical size of one frame
  const char* strip;  // the picture
  int cellPixels;     // pixels of one frame cell in the picture
  int frame;          // frame expected for the default values
  int frames;
};

// The defaults show Gate and Filter at frame 1, Hold at 6, Mix at 61, Bypass at 2.
const Drawn kDefaults[] = {
  {"Gate", 36, 79, 128, "KNOB@2X.PNG", 257, 1, 61},
  {"Hold", 229, 79, 128, "KNOB@2X.PNG", 257, 6, 61},
  {"Filter", 36, 350, 128, "KNOB@2X.PNG", 257, 1, 61},
  {"Mix", 229, 350, 128, "KNOB@2X.PNG", 257, 61, 61},
  {"Bypass", 151, 233, 92, "BUTTON@2X.PNG", 184, 2, 2},
};

// The frame of a strip as the renderer must show it at a total scale: the frame's
// logical size times 2 from the cell's top-left corner, resampled to size x scale.
std::vector<uint8_t> ExpectedFrame(const RasterImage& strip, const Drawn& d, int frame, int scale)
{
  const int src = d.size * 2;
  if (scale == 2)
    return Crop(strip, 0, (frame - 1) * d.cellPixels, src, src);
  return strip.Resampled(0, (frame - 1) * d.cellPixels, src, src, d.size * scale, d.size * scale);
}

std::vector<uint8_t> ExpectedBackground(const RasterImage& bg, const Drawn& d, int scale)
{
  const int n = d.size * scale;
  if (scale == 2)
    return Crop(bg, d.left * 2, d.top * 2, n, n);
  const std::vector<uint8_t>& whole = bg.Resampled(0, 0, bg.width, bg.height, 394, 558);
  std::vector<uint8_t> out(static_cast<size_t>(n) * n * 4);
  for (int j = 0; j < n; ++j)
    std::copy_n(whole.data() + (static_cast<size_t>(d.top + j) * 394 + d.left) * 4, static_cast<size_t>(n) * 4,
                out.data() + static_cast<size_t>(j) * n * 4);
  return out;
}

class RenderAtScale : public ::testing::TestWithParam<int>
{
};

} // namespace

TEST_P(RenderAtScale, DefaultsShowTheirFramesOverTheBackdrop)
{
  const int scale = GetParam();
  Karvel k(nullptr);
  k.OpenWindow(nullptr);
  IGraphics* g = k.GetUI();
  ASSERT_NE(g, nullptr);
  g->Resize(394, 558, float(scale));
  g->Draw();
  const PixelBuffer& px = g->GetPixels();
  ASSERT_EQ(px.Width(), 394 * scale);
  ASSERT_EQ(px.Height(), 558 * scale);

  const std::string file = "karvel-editor-scale" + std::to_string(scale) + ".png";
  const std::vector<uint8_t> rgba = px.ToRGBA();
  EXPECT_TRUE(WritePNG(file.c_str(), px.Width(), px.Height(), rgba.data()));

  auto bg = EmbeddedPicture("BG@2X.PNG");
  ASSERT_TRUE(bg);
  for (const Drawn& d : kDefaults)
  {
    SCOPED_TRACE(d.what);
    auto strip = EmbeddedPicture(d.strip);
    ASSERT_TRUE(strip);
    const int n = d.size * scale;
    const auto background = ExpectedBackground(*bg, d, scale);
    const double right =
      MeanDifference(px, d.left * scale, d.top * scale, n, n, ExpectedFrame(*strip, d, d.frame, scale), background);
    // At scale 2 the frame is copied pixel for pixel; at scale 1 it is filtered down.
    EXPECT_LT(right, scale == 2 ? 0.01 : 1.0);
    // Every other frame tried is further away (neighbours included, where there are).
    for (int other : {1, 2, d.frame - 1, d.frame + 1, d.frames})
    {
      if (other < 1 || other > d.frames || other == d.frame)
        continue;
      const double wrong =
        MeanDifference(px, d.left * scale, d.top * scale, n, n, ExpectedFrame(*strip, d, other, scale), background);
      EXPECT_GT(wrong, right) << "frame " << other;
    }
  }

  // Away from the controls the backdrop shows as it is (scale 2: its own pixels).
  for (auto [x, y] : {std::pair{10, 10}, std::pair{200, 20}, std::pair{20, 540}, std::pair{390, 300}})
  {
    const RGBA got = PixelOf(px, x * scale, y * scale);
    if (scale == 2)
    {
      const RGBA want = PixelOf(*bg, x * 2, y * 2);
      EXPECT_EQ(got.r, want.r);
      EXPECT_EQ(got.g, want.g);
      EXPECT_EQ(got.b, want.b);
    }
  }

  // The idle corner handle darkens the corner's triangle slightly (alpha 10 black);
  // the pixel above the triangle stays the backdrop's.
  const std::vector<uint8_t>& bg1 = bg->Resampled(0, 0, bg->width, bg->height, 394 * scale, 558 * scale);
  const RGBA inTriangle = PixelOf(px, 391 * scale, 555 * scale);
  const RGBA under = Over(PixelOf(bg1, 394 * scale, 391 * scale, 555 * scale), {0, 0, 0, 0});
  const RGBA darkened = Over({0, 0, 0, 10}, under);
  EXPECT_NEAR(inTriangle.r, darkened.r, 2);
  EXPECT_NEAR(inTriangle.g, darkened.g, 2);
  EXPECT_NEAR(inTriangle.b, darkened.b, 2);
  EXPECT_LT(inTriangle.r + inTriangle.g + inTriangle.b, under.r + under.g + under.b);
  k.CloseWindow();
}

INSTANTIATE_TEST_SUITE_P(Scales, RenderAtScale, ::testing::Values(1, 2));

TEST(Render, ValueBubbleIsDrawnAboveTheKnobWithItsText)
{
  Karvel k(nullptr);
  k.OpenWindow(nullptr);
  IGraphics* g = k.GetUI();
  ASSERT_NE(g, nullptr);
  g->Draw();
  const std::vector<uint8_t> before = g->GetPixels().ToRGBA();

  // One wheel notch over Hold shows "110 ms" above the knob.
  g->OnMouseWheel(293.f, 143.f, IMouseMod(), 120);
  IBubbleControl* bubble = g->GetValueBubble();
  ASSERT_NE(bubble, nullptr);
  ASSERT_FALSE(bubble->IsHidden());
  g->Draw();
  const PixelBuffer& px = g->GetPixels();
  const std::vector<uint8_t> rgba = px.ToRGBA();
  EXPECT_TRUE(WritePNG("karvel-editor-bubble.png", px.Width(), px.Height(), rgba.data()));

  const IRECT r = bubble->GetRECT();
  // Inside the bubble: the white fill; at its edge: the black outline; the text darkens
  // some pixels of the middle row.
  const RGBA fill = PixelOf(px, int(r.L) + 3, int(r.T) + 3);
  EXPECT_EQ(fill.r + fill.g + fill.b, 3 * 255);
  const RGBA edge = PixelOf(px, int(r.MW()), int(r.T));
  EXPECT_LT(edge.r + edge.g + edge.b, 3 * 128);
  int dark = 0;
  for (int x = int(r.L) + 2; x < int(r.R) - 2; ++x)
    for (int y = int(r.T) + 3; y < int(r.B) - 3; ++y)
    {
      const RGBA p = PixelOf(px, x, y);
      dark += (p.r + p.g + p.b < 3 * 128) ? 1 : 0;
    }
  EXPECT_GT(dark, 20);

  // Outside the bubble nothing changed but the knob's frame.
  int changedOutside = 0;
  for (int y = 0; y < 558; ++y)
    for (int x = 0; x < 394; ++x)
    {
      const bool inBubble = x >= r.L - 1 && x <= r.R + 1 && y >= r.T - 1 && y <= r.B + 1;
      const bool inHold = x >= 229 && x < 357 && y >= 79 && y < 207;
      if (inBubble || inHold)
        continue;
      changedOutside += PixelOf(rgba, 394, x, y).r != PixelOf(before, 394, x, y).r ? 1 : 0;
    }
  EXPECT_EQ(changedOutside, 0);
}

TEST(Render, QuickScalingTakesThePixelNearestToEachCentre)
{
  // A 5 x 6 picture whose pixel (x, y) holds red x * 40, green y * 40, opaque; the region
  // drawn is the 4 x 4 square at (1, 2).
  RasterImage img;
  img.width = 5;
  img.height = 6;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 5; ++x)
      img.rgba.insert(img.rgba.end(), {uint8_t(x * 40), uint8_t(y * 40), 0, 255});
  struct Case
  {
    int size;                 // destination is size x size at (2, 1)
    std::vector<int> sources; // the region's column (and row) each destination pixel takes
  };
  const Case cases[] = {
    {4, {0, 1, 2, 3}},
    {2, {1, 3}},
    {3, {0, 2, 3}},
    {8, {0, 0, 1, 1, 2, 2, 3, 3}},
    {6, {0, 1, 1, 2, 3, 3}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.size);
    PixelBuffer buf;
    buf.Allocate(12, 12);
    buf.Clear(IColor(255, 0, 0, 255));
    buf.DrawNearest(img, 1, 2, 4, 4, 2, 1, c.size, c.size);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x)
      {
        const RGBA p = PixelOf(buf, x, y);
        const bool inside = x >= 2 && x < 2 + c.size && y >= 1 && y < 1 + c.size;
        if (!inside)
        {
          EXPECT_EQ(p.b, 255) << x << "," << y;
          continue;
        }
        EXPECT_EQ(p.r, (1 + c.sources[x - 2]) * 40) << x << "," << y;
        EXPECT_EQ(p.g, (2 + c.sources[y - 1]) * 40) << x << "," << y;
        EXPECT_EQ(p.b, 0);
      }
  }

  // Blended like any picture: transparent pixels leave what is there, partly transparent
  // ones mix; the clip limits what is drawn.
  img.rgba[(2 * 5 + 1) * 4 + 3] = 0;   // (1, 2)
  img.rgba[(2 * 5 + 2) * 4 + 3] = 128; // (2, 2)
  PixelBuffer buf;
  buf.Allocate(4, 4);
  buf.Clear(IColor(255, 0, 0, 255));
  buf.SetClip(0, 0, 3, 4);
  buf.DrawNearest(img, 1, 2, 4, 4, 0, 0, 4, 4);
  EXPECT_EQ(PixelOf(buf, 0, 0).b, 255);
  EXPECT_EQ(PixelOf(buf, 0, 0).r, 0);
  const RGBA mixed = PixelOf(buf, 1, 0);
  const RGBA want = Over({80, 80, 0, 128}, {0, 0, 255, 255});
  EXPECT_EQ(mixed.r, want.r);
  EXPECT_EQ(mixed.b, want.b);
  EXPECT_EQ(PixelOf(buf, 2, 1).r, 120);
  EXPECT_EQ(PixelOf(buf, 3, 1).b, 255); // outside the clip
}
