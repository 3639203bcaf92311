// Rescaling Karvel's editor step by step with the corner handle: the pictures keep only
// the resampled copies that the scale drawn now needs, and what is drawn at a scale
// does not depend on the scales drawn before.

#include "EditorTestSupport.h"
#include "Karvel.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace iplug;
using namespace edtest;

namespace {

// Bytes of resampled copies held by the pictures that the editor's controls draw.
size_t ResampledBytes(const IGraphics& g)
{
  std::set<const RasterImage*> pictures;
  for (int i = 0; i < g.NControls(); ++i)
    if (auto* c = dynamic_cast<const IBitmapControl*>(g.GetControl(i)))
      if (c->GetStrip().image)
        pictures.insert(c->GetStrip().image.get());
  EXPECT_EQ(pictures.size(), 3u); // backdrop, knob strip, switch strip
  size_t bytes = 0;
  for (const RasterImage* p : pictures)
    bytes += p->ResampledBytes();
  return bytes;
}

// A new instance's editor drawn once at a scale: what that scale alone needs. With
// handlePressed, the corner handle is drawn in its drag colour.
struct DrawnOnce
{
  Karvel k{nullptr};
  size_t bytes = 0;
  std::vector<uint8_t> pixels;
  DrawnOnce(float drawScale, float screenScale, bool handlePressed)
  {
    k.OpenWindow(nullptr);
    IGraphics* g = k.GetUI();
    g->SetScreenScale(screenScale);
    g->Resize(394, 558, drawScale);
    if (handlePressed)
      g->OnMouseDown(384.f, 548.f, IMouseMod(true));
    g->Draw();
    bytes = ResampledBytes(*g);
    pixels = g->GetPixels().ToRGBA();
    k.CloseWindow();
  }
};

} // namespace

TEST(Rescaling, CornerDragKeepsOnlyTheCopiesOfTheScaleDrawnNow)
{
  // Screen scale 1: the @2x pictures are filtered at every draw scale but 2. Screen
  // scale 1.5: filtered at every draw scale, enlarged above 4/3.
  for (float screen : {1.0f, 1.5f})
  {
    SCOPED_TRACE(screen);
    Karvel k(nullptr);
    k.OpenWindow(nullptr);
    IGraphics* g = k.GetUI();
    g->SetScreenScale(screen);
    g->Draw();

    // Press on the handle at scale 1, then drag from scale 0.5 to 2.0, one frame per step.
    float x = 384.f, y = 548.f;
    g->OnMouseDown(x, y, IMouseMod(true));
    for (int step = 0; step <= 15; ++step)
    {
      const float target = 0.5f + 0.1f * step;
      const float now = g->GetDrawScale();
      const float nx = 384.f * target / now, ny = 548.f * target / now;
      g->OnMouseDrag(nx, ny, nx - x, ny - y, IMouseMod(true));
      x = nx;
      y = ny;
      g->Draw();
      const float s = g->GetDrawScale();
      ASSERT_NEAR(s, target, 1e-4f);
      if (step % 5 != 0)
        continue;
      // Every fifth step: the same copies and the same pixels as an editor that was
      // drawn at this scale only.
      SCOPED_TRACE(s);
      const DrawnOnce fresh(s, screen, true);
      EXPECT_EQ(ResampledBytes(*g), fresh.bytes);
      EXPECT_TRUE(g->GetPixels().ToRGBA() == fresh.pixels);
    }
    g->OnMouseUp(0.f, 0.f, IMouseMod(true));
    ASSERT_EQ(g->GetDrawScale(), 2.0f);
    // At total scale 2 every @2x picture is drawn pixel for pixel: no copy at all.
    if (screen == 1.0f)
    {
      EXPECT_EQ(ResampledBytes(*g), 0u);
    }

    // Back to a scale drawn before: the copies are made again, with the same result.
    g->OnMouseDblClick(384.f, 548.f, IMouseMod(true));
    g->OnMouseUp(0.f, 0.f, IMouseMod(true));
    ASSERT_EQ(g->GetDrawScale(), 1.0f);
    g->Draw();
    const DrawnOnce atOne(1.0f, screen, false);
    EXPECT_EQ(ResampledBytes(*g), atOne.bytes);
    EXPECT_GT(atOne.bytes, 0u);
    EXPECT_TRUE(g->GetPixels().ToRGBA() == atOne.pixels);
    k.CloseWindow();
  }
}
