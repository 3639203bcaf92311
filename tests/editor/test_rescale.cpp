// Rescaling Karvel's editor with the corner handle: while the handle is dragged no
// resampled copy is made, the pictures are drawn quickly at each new scale; when the
// drag ends the editor draws exactly what an editor drawn at that scale alone draws,
// and keeps only the copies of that scale.

#include "EditorTestSupport.h"
#include "Karvel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using namespace iplug;
using namespace edtest;

namespace {

// The pictures that the editor's controls draw: backdrop, knob strip, switch strip.
std::set<const RasterImage*> Pictures(const IGraphics& g)
{
  std::set<const RasterImage*> pictures;
  for (int i = 0; i < g.NControls(); ++i)
    if (auto* c = dynamic_cast<const IBitmapControl*>(g.GetControl(i)))
      if (c->GetStrip().image)
        pictures.insert(c->GetStrip().image.get());
  EXPECT_EQ(pictures.size(), 3u);
  return pictures;
}

// Bytes of all resampled copies of the editor's pictures that are alive.
size_t LiveResampledBytes(const IGraphics& g)
{
  size_t bytes = 0;
  for (const RasterImage* p : Pictures(g))
    bytes += p->ResampledBytes();
  return bytes;
}

// A frame of the frame driver: drawn when something changed.
void Frame(IGraphics& g)
{
  g.OnFrame();
  if (g.IsDirty())
    g.Draw();
}

// Another instance's editor drawn once at a scale: the headless rendering at that scale.
struct DrawnOnce
{
  Karvel k{nullptr};
  size_t bytes = 0;
  std::vector<uint8_t> pixels;
  DrawnOnce(float drawScale, float screenScale)
  {
    k.OpenWindow(nullptr);
    IGraphics* g = k.GetUI();
    g->SetScreenScale(screenScale);
    g->Resize(394, 558, drawScale);
    g->Draw();
    bytes = g->ResampledBytesHeld();
    pixels = g->GetPixels().ToRGBA();
    k.CloseWindow();
  }
};

// Mean absolute difference per channel of two renderings of the same size.
double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
  EXPECT_EQ(a.size(), b.size());
  double sum = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    sum += std::abs(int(a[i]) - int(b[i]));
  return sum / double(a.size());
}

} // namespace

TEST(Rescaling, ADragMakesNoCopiesAndItsEndDrawsTheFilteredRenderingOfTheScale)
{
  // Screen scale 1: the @2x pictures are filtered at every draw scale but 2. Screen
  // scale 1.5: filtered at every draw scale, enlarged above 4/3. The drag stops at some
  // steps: 0.5 is step 5, 0.8 step 8, 1.3 step 13 and 2.0 step 20.
  struct Case
  {
    float screen;
    std::set<int> stops;
  };
  for (const Case& c : {Case{1.0f, {5, 13, 20}}, Case{1.5f, {8, 20}}})
  {
    const float screen = c.screen;
    SCOPED_TRACE(screen);
    Karvel k(nullptr);
    k.OpenWindow(nullptr);
    IGraphics* g = k.GetUI();
    g->SetScreenScale(screen);
    Frame(*g);
    const size_t atOneBytes = g->ResampledBytesHeld();
    EXPECT_GT(atOneBytes, 0u);

    // The drag runs from scale 1 down to 0.5 and up to 2.0 in steps of 0.1, one frame
    // per step; at some scales the button is released, a frame drawn, and pressed again.
    float x = 384.f, y = 548.f;
    g->OnMouseDown(x, y, IMouseMod(true));
    // Pressing alone changes no scale: the copies drawn before serve.
    uint64_t made = RasterImage::ResampleCount();
    Frame(*g);
    EXPECT_EQ(RasterImage::ResampleCount(), made);
    EXPECT_EQ(g->ResampledBytesHeld(), atOneBytes);

    std::vector<float> targets;
    for (int i = 1; i <= 5; ++i)
      targets.push_back(1.0f - 0.1f * i);
    for (int i = 1; i <= 15; ++i)
      targets.push_back(0.5f + 0.1f * i);
    for (size_t step = 1; step <= targets.size(); ++step)
    {
      const float target = targets[step - 1];
      const float now = g->GetDrawScale();
      const float nx = 384.f * target / now, ny = 548.f * target / now;
      made = RasterImage::ResampleCount();
      g->OnMouseDrag(nx, ny, nx - x, ny - y, IMouseMod(true));
      x = nx;
      y = ny;
      Frame(*g);
      const float s = g->GetDrawScale();
      ASSERT_NEAR(s, target, 1e-4f);
      SCOPED_TRACE(s);
      // Drawn at the new size, without making or keeping a copy.
      EXPECT_EQ(RasterImage::ResampleCount(), made);
      EXPECT_EQ(g->ResampledBytesHeld(), 0u);
      EXPECT_EQ(g->GetPixels().Width(), g->WindowWidth());
      EXPECT_EQ(g->GetPixels().Height(), g->WindowHeight());
      if (c.stops.count(static_cast<int>(step)) == 0)
        continue;

      // The drag ends here: the next frame is the filtered rendering at this scale,
      // pixel for pixel, with the copies of this scale only.
      const std::vector<uint8_t> quick = g->GetPixels().ToRGBA();
      g->OnMouseUp(x, y, IMouseMod(true));
      Frame(*g);
      const std::vector<uint8_t> ended = g->GetPixels().ToRGBA();
      {
        const DrawnOnce fresh(s, screen);
        EXPECT_TRUE(ended == fresh.pixels);
        EXPECT_EQ(g->ResampledBytesHeld(), fresh.bytes);
      }
      if (screen * s != 2.0f)
      {
        EXPECT_GT(g->ResampledBytesHeld(), 0u);
      }
      EXPECT_EQ(LiveResampledBytes(*g), g->ResampledBytesHeld());
      // What the drag showed was the same editor, drawn without filtering (the handle
      // in its drag colour).
      EXPECT_LT(MeanDifference(quick, ended), 3.0);
      // Pressed again where the pointer is: the handle's corner at the new scale.
      x = 384.f;
      y = 548.f;
      g->OnMouseDown(x, y, IMouseMod(true));
    }
    g->OnMouseUp(x, y, IMouseMod(true));
    ASSERT_EQ(g->GetDrawScale(), 2.0f);

    // Back to a scale drawn before with a double-click: the copies are made again, with
    // the same result.
    g->OnMouseDblClick(384.f, 548.f, IMouseMod(true));
    g->OnMouseUp(0.f, 0.f, IMouseMod(true));
    ASSERT_EQ(g->GetDrawScale(), 1.0f);
    Frame(*g);
    EXPECT_EQ(g->ResampledBytesHeld(), atOneBytes);
    const DrawnOnce atOne(1.0f, screen);
    EXPECT_TRUE(g->GetPixels().ToRGBA() == atOne.pixels);
    k.CloseWindow();
  }
}

TEST(Rescaling, EditorsAtTheSameScaleShareTheirCopies)
{
  Karvel a(nullptr), b(nullptr), c(nullptr);
  a.OpenWindow(nullptr);
  Frame(*a.GetUI());
  const size_t bytes = a.GetUI()->ResampledBytesHeld();
  ASSERT_GT(bytes, 0u);
  // A second editor at scale 1 draws from the same copies: none is made.
  const uint64_t made = RasterImage::ResampleCount();
  b.OpenWindow(nullptr);
  Frame(*b.GetUI());
  EXPECT_EQ(RasterImage::ResampleCount(), made);
  EXPECT_EQ(b.GetUI()->ResampledBytesHeld(), bytes);
  EXPECT_EQ(LiveResampledBytes(*b.GetUI()), bytes);
  EXPECT_TRUE(b.GetUI()->GetPixels().ToRGBA() == a.GetUI()->GetPixels().ToRGBA());
  // One at another scale makes its own.
  c.OpenWindow(nullptr);
  c.GetUI()->Resize(394, 558, 1.5f);
  Frame(*c.GetUI());
  EXPECT_GT(RasterImage::ResampleCount(), made);
  const size_t cBytes = c.GetUI()->ResampledBytesHeld();
  EXPECT_EQ(LiveResampledBytes(*c.GetUI()), bytes + cBytes);
  // The copies of a scale go with the last editor drawing at it.
  a.CloseWindow();
  EXPECT_EQ(LiveResampledBytes(*c.GetUI()), bytes + cBytes);
  b.CloseWindow();
  EXPECT_EQ(LiveResampledBytes(*c.GetUI()), cBytes);
  c.CloseWindow();
}
