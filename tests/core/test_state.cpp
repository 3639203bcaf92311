// The saved state: the 52-byte record, restores of short, damaged and out-of-range
// records, and the editor record with the editor closed and open.

#include "Karvel.h"
#include "SavedStateRecord.h"
#include "graphics/IGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace iplug;

namespace {

// An empty list gives the 12-byte editor record (width, height, float scale), and five values add
// one double each from byte 12, for 52 bytes.
IByteChunk Record(int32_t w, int32_t h, float scale, const std::vector<double>& params)
{
  return testsupport::SavedStateRecord(w, h, scale, params);
}

// Keeps only the first size bytes, so 44 keeps Gate through Mix and drops Bypass; size must not
// exceed c.Size().
IByteChunk Truncated(const IByteChunk& c, int size)
{
  IByteChunk t;
  t.PutBytes(c.GetData(), size);
  return t;
}

// Sets Gate, Hold, Filter, Mix and Bypass, in that order.
void SetValues(Karvel& k, const std::vector<double>& values)
{
  const int params[5] = {kGate, kHold, kFilter, kMix, kBypass};
  for (size_t i = 0; i < values.size(); ++i)
    k.SetParameterValue(params[i], values[i]);
}

std::vector<double> Values(const Karvel& k)
{
  std::vector<double> v;
  for (int i = 0; i < 5; ++i)
    v.push_back(k.ParamAt(i)->Value());
  return v;
}

} // namespace

TEST(KarvelState, NewInstanceWritesTheZeroEditorRecordAndTheDefaults)
{
  Karvel k(nullptr);
  IByteChunk c;
  EXPECT_TRUE(k.WriteState(c));
  ASSERT_EQ(c.Size(), 52);
  const uint8_t expected[52] = {
    0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,                 // 0, 0, 0.0f
    0, 0, 0, 0, 0, 0, 0, 0,                               // Gate 0.0
    0, 0, 0, 0, 0, 0, 0x59, 0x40,                         // Hold 100.0
    0, 0, 0, 0, 0, 0, 0, 0,                               // Filter 0.0
    0, 0, 0, 0, 0, 0, 0x59, 0x40,                         // Mix 100.0
    0, 0, 0, 0, 0, 0, 0xf0, 0x3f,                         // Bypass 1.0
  };
  EXPECT_EQ(std::memcmp(c.GetData(), expected, 52), 0);
}

TEST(KarvelState, LayoutByteForByte)
{
  Karvel k(nullptr);
  SetValues(k, {37.25, 250, 12.5, 75, 0});
  // With the editor closed, this read only remembers width, height and scale, which WriteState
  // then puts ahead of the parameters.
  ASSERT_EQ(k.ReadEditorState(Record(394, 558, 1.5f, {}), 0), 12);
  IByteChunk c;
  k.WriteState(c);
  ASSERT_EQ(c.Size(), 52);
  IByteChunk expected = Record(394, 558, 1.5f, {37.25, 250, 12.5, 75, 0});
  EXPECT_EQ(std::memcmp(c.GetData(), expected.GetData(), 52), 0);
  EXPECT_EQ(c.GetData()[0], 0x8a); // 394 little-endian
  EXPECT_EQ(c.GetData()[1], 0x01);
  EXPECT_EQ(c.GetData()[11], 0x3f); // 1.5f = 0x3fc00000
  // 1.5f is 0x3fc00000, so bytes 8..11 are 00 00 c0 3f.
  EXPECT_EQ(c.GetData()[10], 0xc0);
}

TEST(KarvelState, RoundTripRestoresEveryValueAndTheWorkingValues)
{
  Karvel a(nullptr);
  SetValues(a, {62.5, 333, 37.5, 12, 0});
  IByteChunk c;
  a.WriteState(c);

  Karvel b(nullptr);
  EXPECT_EQ(b.ReadState(c, 0), 52);
  EXPECT_EQ(Values(b), Values(a));
  // Gate 62.5 gives a threshold of 100 - 62.5 = 37.5, and Mix 12 becomes the fraction 0.12.
  EXPECT_EQ(b.negThresholdDb.load(), 37.5);
  EXPECT_EQ(b.releaseMs.load(), 333.0);
  EXPECT_EQ(b.splitHz.load(), 376.0);
  EXPECT_EQ(b.mixFraction.load(), 0.12);
  EXPECT_EQ(b.bypassSwitch.load(), 0);

  // from a start position inside a larger chunk
  IByteChunk prefixed;
  prefixed.PutInt32(0x12345678);
  prefixed.PutBytes(c.GetData(), c.Size());
  Karvel d(nullptr);
  // The position counts from the chunk start: the 4-byte prefix plus 52 gives 56.
  EXPECT_EQ(d.ReadState(prefixed, 4), 56);
  EXPECT_EQ(Values(d), Values(a));
}

TEST(KarvelState, OutOfRangeValuesAreConstrained)
{
  // Values are clamped to each range (Hold 5 to 10, infinity to 100), and Bypass rounds at one
  // half.
  struct Case { int idx; double stored, restored; } cases[] = {
    {kHold, 5, 10}, {kGate, 150, 100}, {kBypass, 0.5, 1}, {kBypass, 0.49, 0}, {kBypass, -0.5, 0},
    {kGate, 37.25, 37.25}, {kMix, -1e300, 0}, {kFilter, std::numeric_limits<double>::infinity(), 100},
  };
  for (const Case& c : cases)
  {
    std::vector<double> params = {0, 100, 0, 100, 1};
    params[static_cast<size_t>(c.idx)] = c.stored;
    Karvel k(nullptr);
    EXPECT_EQ(k.ReadState(Record(0, 0, 0, params), 0), 52);
    EXPECT_EQ(k.ParamAt(c.idx)->Value(), c.restored) << c.idx << " " << c.stored;
  }
}

TEST(KarvelState, NotANumberKeepsTheParameterAndNeverReachesTheProcessing)
{
  Karvel k(nullptr);
  k.SetParameterValue(kHold, 400);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN field is skipped, not clamped: Gate and Bypass keep their defaults, Hold keeps 400,
  // Filter still takes 20 and the scale stays unremembered, yet all 52 bytes count as read.
  EXPECT_EQ(k.ReadState(Record(0, 0, nan, {nan, nan, 20, nan, nan}), 0), 52);
  EXPECT_EQ(k.ParamAt(kGate)->Value(), 0.0);
  EXPECT_EQ(k.ParamAt(kHold)->Value(), 400.0);
  EXPECT_EQ(k.ParamAt(kFilter)->Value(), 20.0);
  EXPECT_EQ(k.ParamAt(kBypass)->Value(), 1.0);
  EXPECT_EQ(k.releaseMs.load(), 400.0);
  EXPECT_EQ(k.RememberedScale(), 0.0f);

  std::vector<double> l(64, 0.1), r(64, 0.1);
  double* io[2] = {l.data(), r.data()};
  k.ProcessAudio(io, io, 64);
  for (double v : l)
    EXPECT_TRUE(std::isfinite(v));
}

TEST(KarvelState, ShortRecordsKeepWhatIsNotInTheData)
{
  const IByteChunk full = Record(400, 600, 1.25f, {40, 200, 60, 80, 0});
  // Cuts fall on field boundaries: 20 keeps only Gate, 8 keeps width and height without scale, and
  // any short record returns -1 but still applies every field read before the cut.
  struct Case
  {
    int size;
    std::vector<double> expected; // from a start of 10, 500, 30, 90, 1
    int32_t w, h;
    float scale;
  } cases[] = {
    {52, {40, 200, 60, 80, 0}, 400, 600, 1.25f},
    {44, {40, 200, 60, 80, 1}, 400, 600, 1.25f}, // "Bypass" missing: stays on
    {20, {40, 500, 30, 90, 1}, 400, 600, 1.25f},
    {12, {10, 500, 30, 90, 1}, 400, 600, 1.25f}, // editor record only
    {8, {10, 500, 30, 90, 1}, 400, 600, 0.0f},   // scale missing
    {0, {10, 500, 30, 90, 1}, 0, 0, 0.0f},
  };
  for (const Case& c : cases)
  {
    Karvel k(nullptr);
    const double start[] = {10, 500, 30, 90, 1};
    for (int i = 0; i < 5; ++i)
      k.SetParameterValue(i, start[i]);
    const int pos = k.ReadState(Truncated(full, c.size), 0);
    EXPECT_EQ(pos, c.size == 52 ? 52 : -1) << c.size;
    EXPECT_EQ(Values(k), c.expected) << c.size;
    EXPECT_EQ(k.RememberedWidth(), c.w) << c.size;
    EXPECT_EQ(k.RememberedHeight(), c.h) << c.size;
    EXPECT_EQ(k.RememberedScale(), c.scale) << c.size;
    // the working values follow the parameters
    EXPECT_EQ(k.negThresholdDb.load(), 100.0 - c.expected[0]) << c.size;
    EXPECT_EQ(k.bypassSwitch.load(), int32_t(c.expected[4])) << c.size;
  }
}

TEST(KarvelState, TheHookRunsForAllFiveInOrderEvenWhenNothingWasRead)
{
  // Records each hook call, showing that UnserializeParams visits 0 to 4 in order even on an empty
  // chunk or a negative start.
  struct Probe : IPluginBase
  {
    explicit Probe(const PlugConfiguration& c) : IPluginBase(c) {}
    void OnParamUpdate(int idx) override { calls.push_back(idx); }
    std::vector<int> calls;
  };
  PlugConfiguration config;
  config.paramCount = 5;
  Probe p(config);
  for (int i = 0; i < 5; ++i)
    p.ParamAt(i)->DefineRealParam("p", 0, 0, 1, 0.001);
  IByteChunk empty;
  EXPECT_EQ(p.UnserializeParams(empty, 0), -1);
  EXPECT_EQ(p.calls, (std::vector<int>{0, 1, 2, 3, 4}));
  p.calls.clear();
  EXPECT_EQ(p.UnserializeParams(empty, -1), -1);
  EXPECT_EQ(p.calls, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(KarvelState, ClosedEditorRemembersWhatIsRestored)
{
  Karvel k(nullptr);
  k.ReadState(Record(500, 700, 1.5f, {0, 100, 0, 100, 1}), 0);
  EXPECT_EQ(k.RememberedWidth(), 500);
  EXPECT_EQ(k.RememberedHeight(), 700);
  EXPECT_EQ(k.RememberedScale(), 1.5f);
  IByteChunk c;
  k.WriteState(c);
  EXPECT_EQ(std::memcmp(c.GetData(), Record(500, 700, 1.5f, {}).GetData(), 12), 0);

  // zeros are remembered too
  k.ReadState(Record(0, 0, 0.0f, {0, 100, 0, 100, 1}), 0);
  EXPECT_EQ(k.RememberedWidth(), 0);
  EXPECT_EQ(k.RememberedScale(), 0.0f);
}

TEST(KarvelState, OpenEditorIsResizedOnlyByACompleteRecord)
{
  Karvel k(nullptr);
  k.OpenWindow(nullptr);
  IGraphics* ui = k.GetUI();
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->Width(), 394);
  EXPECT_EQ(ui->Height(), 558);
  EXPECT_EQ(ui->GetDrawScale(), 1.0f);

  // a zero field leaves the editor and the remembered values alone
  for (auto rec : {Record(0, 558, 1.5f, {}), Record(394, 0, 1.5f, {}), Record(394, 558, 0.0f, {})})
  {
    k.ReadEditorState(rec, 0);
    EXPECT_EQ(ui->Width(), 394);
    EXPECT_EQ(ui->GetDrawScale(), 1.0f);
    EXPECT_EQ(k.RememberedWidth(), 0);
  }

  // out-of-range values are clamped by the resize
  k.ReadEditorState(Record(2000, 100, 3.0f, {}), 0);
  EXPECT_EQ(ui->Width(), 788);
  EXPECT_EQ(ui->Height(), 279);
  EXPECT_EQ(ui->GetDrawScale(), 2.0f);
  EXPECT_EQ(k.RememberedWidth(), 0);

  // a save while open stores the editor's own values
  IByteChunk c;
  k.WriteState(c);
  EXPECT_EQ(std::memcmp(c.GetData(), Record(788, 279, 2.0f, {}).GetData(), 12), 0);

  // closing remembers them; a save while closed stores the same
  k.CloseWindow();
  EXPECT_EQ(k.GetUI(), nullptr);
  IByteChunk d;
  k.WriteState(d);
  EXPECT_EQ(std::memcmp(c.GetData(), d.GetData(), 12), 0);
}

TEST(KarvelState, OpeningUsesTheRememberedSizeOnlyWhenAllThreeAreKnown)
{
  // A zero scale or size opens at the default 394 x 558 at scale 1, and a scale above 2 is
  // clamped.
  struct Case { int32_t w, h; float s; int ew, eh; float es; } cases[] = {
    {394, 558, 1.5f, 394, 558, 1.5f},
    {394, 558, 3.0f, 394, 558, 2.0f},
    {394, 558, 0.0f, 394, 558, 1.0f},
    {0, 0, 0.0f, 394, 558, 1.0f},
  };
  for (const Case& c : cases)
  {
    Karvel k(nullptr);
    k.ReadState(Record(c.w, c.h, c.s, {0, 100, 0, 100, 1}), 0);
    k.OpenWindow(nullptr);
    ASSERT_NE(k.GetUI(), nullptr);
    EXPECT_EQ(k.GetUI()->Width(), c.ew);
    EXPECT_EQ(k.GetUI()->Height(), c.eh);
    EXPECT_EQ(k.GetUI()->GetDrawScale(), c.es) << c.s;
    k.CloseWindow();
  }
}
