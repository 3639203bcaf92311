/*
 * Supplies the pixel and state helpers shared by the editor tests. Pictures come from the test
 * program's PNG resources. Pixels can be read from a decoded picture, from raw RGBA rows or from
 * the renderer's packed buffer, and Over and MeanDifference compare a rendered region with an
 * expected crop blended over a background crop. TestDelegate writes each update and host
 * notification as a line in rec.log, so tests can check the order of calls, and HeadlessEditor
 * opens a context bound to such a delegate.
 */
#include "EditorTestSupport.h"

#include "SavedStateRecord.h"

#include "resources/ModuleResources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace iplug;

namespace edtest {

std::shared_ptr<RasterImage> EmbeddedPicture(const char* name)
{
  ResourceData data;
  EXPECT_TRUE(FindModuleResource(GetThisModuleHandle(), "PNG", name, data)) << name;
  auto img = RasterImage::Decode(data.data, data.size);
  EXPECT_NE(img, nullptr) << name;
  return img;
}

RGBA PixelOf(const RasterImage& img, int x, int y)
{
  // Pixels are row-major at four bytes each, so (x, y) starts at (y * width + x) * 4; the size_t
  // cast keeps the product out of int range.
  const uint8_t* p = img.rgba.data() + (static_cast<size_t>(y) * img.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

RGBA PixelOf(const PixelBuffer& buf, int x, int y)
{
  const uint32_t p = buf.At(x, y);
  // Red sits in bits 16..23, green in 8..15 and blue in 0..7; the top byte is ignored and alpha is
  // always reported as 255.
  return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF), 255};
}

RGBA PixelOf(const std::vector<uint8_t>& rgba, int width, int x, int y)
{
  const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

RGBA Over(const RGBA& s, const RGBA& d)
{
  // An integer blend with rounding: d = 0, s = 255 and a = 128 give (0 + 32640 + 127) / 255 = 128.
  auto mix = [](int dst, int src, int a) { return (dst * 255 + (src - dst) * a + 127) / 255; };
  if (s.a == 255)
    return {s.r, s.g, s.b, 255};
  if (s.a == 0)
    return {d.r, d.g, d.b, 255};
  return {mix(d.r, s.r, s.a), mix(d.g, s.g, s.a), mix(d.b, s.b, s.a), 255};
}

double MeanDifference(const PixelBuffer& buf, int x, int y, int w, int h, const std::vector<uint8_t>& expected,
                      const std::vector<uint8_t>& background)
{
  double sum = 0;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
    {
      const RGBA got = PixelOf(buf, x + i, y + j);
      // Both vectors are indexed with row width w, so they must be w x h crops of the same region.
      const RGBA want = Over(PixelOf(expected, w, i, j), PixelOf(background, w, i, j));
      sum += std::abs(got.r - want.r) + std::abs(got.g - want.g) + std::abs(got.b - want.b);
    }
  return sum / (3.0 * w * h);
}

std::vector<uint8_t> Crop(const RasterImage& img, int x, int y, int w, int h)
{
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  for (int j = 0; j < h; ++j)
    std::copy_n(img.rgba.data() + (static_cast<size_t>(y + j) * img.width + x) * 4, static_cast<size_t>(w) * 4,
                out.data() + static_cast<size_t>(j) * w * 4);
  return out;
}

TestDelegate::TestDelegate(int nParams)
  : IGEditorDelegate(nParams)
{
  for (int i = 0; i < nParams; ++i)
  {
    char name[16];
    std::snprintf(name, sizeof name, "P%d", i);
    ParamAt(i)->DefineRealParam(name, 0.0, 0.0, 100.0, 1.0, "%");
  }
  SetEditorSizeLimits(197, 788, 279, 1116);
}

void TestDelegate::OnParamUpdate(int paramIdx)
{
  char buf[64];
  std::snprintf(buf, sizeof buf, "update %d %g", paramIdx, ParamAt(paramIdx)->Value());
  rec.log.push_back(buf);
}

void TestDelegate::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
  rec.log.push_back("begin " + std::to_string(paramIdx));
}

void TestDelegate::EndInformHostOfParamChangeFromUI(int paramIdx)
{
  rec.log.push_back("end " + std::to_string(paramIdx));
}

void TestDelegate::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  char buf[64];
  std::snprintf(buf, sizeof buf, "inform %d %g", paramIdx, normalizedValue);
  rec.log.push_back(buf);
}

HeadlessEditor::HeadlessEditor(int nParams)
  : delegate(nParams)
  , g(std::make_unique<IGraphics>(delegate, 394, 558, 60, 1.0f))
{
  g->OpenWindow(nullptr);
}

IByteChunk SavedState(int32_t w, int32_t h, float scale, std::initializer_list<double> params)
{
  return testsupport::SavedStateRecord(w, h, scale, params);
}

EditorRecord EditorRecordOf(const IByteChunk& state)
{
  EditorRecord r;
  state.GetInt32(r.w, 0);
  state.GetInt32(r.h, 4);
  state.GetFloat32(r.s, 8);
  return r;
}

} // namespace edtest
