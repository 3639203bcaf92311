#pragma once
// Helpers of the editor tests: the plug-in's pictures as decoded from the test
// program's own resources, a small delegate with recorded callbacks, and pixel
// comparisons.

#include "graphics/IGraphics.h"
#include "graphics/Raster.h"
#include "plug/IGEditorDelegate.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace edtest {

// A picture embedded in the test program (type "PNG"), decoded; fails the test when absent.
std::shared_ptr<iplug::RasterImage> EmbeddedPicture(const char* name);

// RGBA of one pixel of a picture.
struct RGBA
{
  int r, g, b, a;
};
RGBA PixelOf(const iplug::RasterImage& img, int x, int y);
RGBA PixelOf(const iplug::PixelBuffer& buf, int x, int y);
RGBA PixelOf(const std::vector<uint8_t>& rgba, int width, int x, int y);

// What the renderer gives for src blended over an opaque dst.
RGBA Over(const RGBA& src, const RGBA& dst);

// Mean absolute difference per channel between the buffer's region at (x, y) and the
// expected picture (w x h RGBA rows) blended over the background rows (same size).
double MeanDifference(const iplug::PixelBuffer& buf, int x, int y, int w, int h, const std::vector<uint8_t>& expected,
                      const std::vector<uint8_t>& background);

// Copies a w x h region (x, y) of an RGBA picture.
std::vector<uint8_t> Crop(const iplug::RasterImage& img, int x, int y, int w, int h);

// Calls and their order, as seen by the delegate and the controls' actions.
struct Recorder
{
  std::vector<std::string> log;
};

// A delegate with nParams parameters 0..100 (label "%"), editor limits 197..788 x 279..1116.
class TestDelegate : public iplug::IGEditorDelegate
{
public:
  explicit TestDelegate(int nParams = 2);
  void OnParamUpdate(int paramIdx) override;
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
  void EndInformHostOfParamChangeFromUI(int paramIdx) override;
  Recorder rec;

protected:
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
};

// A saved state of Karvel as hosts hold it: the editor record (w x h at scale) and
// the parameters (by default 0, 100, 0, 100 and 1).
iplug::IByteChunk SavedState(int32_t w, int32_t h, float scale,
                             std::initializer_list<double> params = {0.0, 100.0, 0.0, 100.0, 1.0});

// The editor record at the start of a saved state: width, height and scale.
struct EditorRecord
{
  int32_t w = 0, h = 0;
  float s = 0.f;
};
EditorRecord EditorRecordOf(const iplug::IByteChunk& state);

// A headless graphics context with a test delegate: open, 394 x 558 at scale 1.
struct HeadlessEditor
{
  explicit HeadlessEditor(int nParams = 2);
  TestDelegate delegate;
  std::unique_ptr<iplug::IGraphics> g;
};

} // namespace edtest
