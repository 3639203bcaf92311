// The plug-in object: configuration, parameters, construction, mapping and reset.

#include "Karvel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace iplug;

namespace {

// Raw bit pattern of a double, so that -0.0, +0.0 and NaN compare by bits rather than by value.
uint64_t Bits(double v)
{
  uint64_t u;
  std::memcpy(&u, &v, 8);
  return u;
}

// Walks the 13 consecutive double fields that start at coefA1 through one pointer, which relies on
// splitFilter keeping them adjacent in declaration order. Indices 6 and 7 must be exactly 1.0; all
// others must be +0.0, not -0.0.
void ExpectFilterCleared(const splitFilter& f)
{
  const double* fields = &f.coefA1;
  for (int i = 0; i < 13; ++i)
  {
    const bool isGain = (i == 6 || i == 7); // shelfGain, shelfGainRoot
    EXPECT_EQ(Bits(fields[i]), Bits(isGain ? 1.0 : 0.0)) << "field " << i;
  }
}

} // namespace

// The configuration handed to the base class. The minimum and maximum editor sizes are half and
// twice the default: 394 / 2 = 197, 394 x 2 = 788, 558 / 2 = 279 and 558 x 2 = 1116.
TEST(KarvelConfiguration, WhatTheBaseKeeps)
{
  Karvel k(nullptr);
  EXPECT_EQ(k.NParams(), 5);
  EXPECT_EQ(k.NPresets(), 1);
  EXPECT_STREQ(k.GetPluginName(), "Karvel");
  EXPECT_STREQ(k.GetProductName(), "Karvel");
  EXPECT_STREQ(k.GetMfrName(), "Brindlewerk");
  EXPECT_EQ(k.GetPluginVersion(), 0x00010000);
  EXPECT_EQ(k.GetPluginVersionText(), "1.0.0");
  EXPECT_EQ(k.GetUniqueID(), 0x4B525631);  // 'KRV1'
  EXPECT_EQ(k.GetMfrID(), 0x4B77656E);     // 'Kwen'
  EXPECT_STREQ(k.GetIoLayoutText(), "1-1 2-2");
  EXPECT_STREQ(k.GetIdentifierText(), "");
  EXPECT_EQ(k.GetLatency(), 0);
  EXPECT_FALSE(k.TakesMidi());
  EXPECT_FALSE(k.SendsMidi());
  EXPECT_FALSE(k.GetProcessorFlag3());
  EXPECT_EQ(k.GetPlugKind(), 0);
  EXPECT_TRUE(k.UsesStateChunks());
  EXPECT_TRUE(k.HasEditor());
  EXPECT_FALSE(k.HostCanResize());
  EXPECT_EQ(k.GetEditorWidth(), 394);
  EXPECT_EQ(k.GetEditorHeight(), 558);
  EXPECT_EQ(k.GetMinWidth(), 197);
  EXPECT_EQ(k.GetMaxWidth(), 788);
  EXPECT_EQ(k.GetMinHeight(), 279);
  EXPECT_EQ(k.GetMaxHeight(), 1116);
  // The layout text "1-1 2-2" is parsed into a mono configuration at index 0 and a stereo one at
  // index 1.
  const IoLayoutInfo& io = k.GetIoLayouts();
  ASSERT_EQ(io.configs.size(), 2u);
  EXPECT_EQ(io.configs[0].NChans(kInput), 1);
  EXPECT_EQ(io.configs[0].NChans(kOutput), 1);
  EXPECT_EQ(io.configs[1].NChans(kInput), 2);
  EXPECT_EQ(io.configs[1].NChans(kOutput), 2);
}

// Each of the five parameters is checked against its row, covering default, current value, range,
// step, label, group, shape and unit. Only Bypass is stepped, and no flag other than the stepped
// one is set on any parameter.
TEST(KarvelParameters, Table)
{
  Karvel k(nullptr);
  struct Row
  {
    const char* name;
    double def, min, max, step;
    const char* label;
    bool stepped;
  } rows[] = {
    {"Gate", 0, 0, 100, 1, "%", false},
    {"Hold", 100, 10, 1000, 1, "ms", false},
    {"Filter", 0, 0, 100, 1, "%", false},
    {"Mix", 100, 0, 100, 1, "%", false},
    {"Bypass", 1, 0, 1, 1, "", true},
  };
  for (int i = 0; i < 5; ++i)
  {
    const IParam* p = k.ParamAt(i);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), rows[i].name);
    EXPECT_EQ(p->GetDefault(), rows[i].def) << i;
    EXPECT_EQ(p->Value(), rows[i].def) << i;
    EXPECT_EQ(p->GetMin(), rows[i].min) << i;
    EXPECT_EQ(p->GetMax(), rows[i].max) << i;
    EXPECT_EQ(p->GetStep(), rows[i].step) << i;
    EXPECT_STREQ(p->GetLabel(), rows[i].label);
    EXPECT_STREQ(p->GetGroup(), "");
    EXPECT_EQ(p->IsStepped(), rows[i].stepped) << i;
    EXPECT_EQ(p->GetShape(), ShapeLinear);
    EXPECT_EQ(p->GetDisplayUnit(), IParam::kUnitCustom);
    EXPECT_EQ(p->GetFlags() & ~IParam::kFlagStepped, 0);
  }
  // Indexes outside 0..4 give null instead of reading past the table.
  EXPECT_EQ(k.ParamAt(5), nullptr);
  EXPECT_EQ(k.ParamAt(-1), nullptr);
}

// The working values right after construction come from the defaults. Gate 0 % gives
// negThresholdDb 100, Filter 0 % gives splitHz 1, Mix 100 % gives 1.0, and Bypass 1 gives switch
// 1.
TEST(KarvelConstruction, InitialValues)
{
  Karvel k(nullptr);
  EXPECT_EQ(k.negThresholdDb.load(), 100.0);
  EXPECT_EQ(k.releaseMs.load(), 100.0);
  EXPECT_EQ(k.splitHz.load(), 1.0);
  EXPECT_EQ(k.mixFraction.load(), 1.0);
  EXPECT_EQ(k.bypassSwitch.load(), 1);
  EXPECT_EQ(Bits(k.denormOffset), 0x3CD203AF9EE75616ull);
  ExpectFilterCleared(k.splitLeft);
  ExpectFilterCleared(k.splitRight);
  EXPECT_EQ(k.dcPrevOutLeft, 0.0);
  EXPECT_EQ(k.dcPrevOutRight, 0.0);
  EXPECT_EQ(k.dcPrevInLeft, 0.0);
  EXPECT_EQ(k.dcPrevInRight, 0.0);
  const compressor fresh;
  EXPECT_EQ(k.dynamicsUnit.attackCoef, fresh.attackCoef);
  EXPECT_EQ(k.dynamicsUnit.releaseCoef, fresh.releaseCoef);
  EXPECT_EQ(k.dynamicsUnit.ratio, 4.0);
  EXPECT_EQ(k.dynamicsUnit.slope, 0.75);
  EXPECT_EQ(k.dynamicsUnit.sampleRate, 44100.0);
  // Both editor callbacks are installed by the constructor, and no window size or scale is
  // remembered yet.
  EXPECT_TRUE(static_cast<bool>(k.editorGraphicsSlot));
  EXPECT_TRUE(static_cast<bool>(k.editorLayoutSlot));
  EXPECT_EQ(k.RememberedWidth(), 0);
  EXPECT_EQ(k.RememberedHeight(), 0);
  EXPECT_EQ(k.RememberedScale(), 0.0f);
}

// A null pointer and a real InstanceInfo give identical parameter and working values.
TEST(KarvelConstruction, CreationInfoIsNotRead)
{
  InstanceInfo info;
  Karvel a(nullptr);
  Karvel b(&info);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(a.ParamAt(i)->Value(), b.ParamAt(i)->Value());
  EXPECT_EQ(a.negThresholdDb.load(), b.negThresholdDb.load());
}

// SetParameterValue applies the parameter's own rounding and clamping and then updates the working
// value. Filter 37.5 % gives 1 + 37.5 x 10 = 376 Hz, Hold 5 ms clamps to 10 ms, and NaN leaves
// Hold at 10.
TEST(KarvelConstruction, ConstrainedParameterSets)
{
  Karvel k(nullptr);
  k.SetParameterValue(kBypass, 0.6);
  EXPECT_EQ(k.ParamAt(kBypass)->Value(), 1.0);
  k.SetParameterValue(kFilter, 37.5);
  EXPECT_EQ(k.ParamAt(kFilter)->Value(), 37.5);
  EXPECT_EQ(k.splitHz.load(), 376.0);
  k.SetParameterValue(kHold, 5.0);
  EXPECT_EQ(k.ParamAt(kHold)->Value(), 10.0);
  EXPECT_EQ(k.releaseMs.load(), 10.0);
  k.SetParameterValue(kHold, std::nan(""));
  EXPECT_EQ(k.ParamAt(kHold)->Value(), 10.0);
}

// Each parameter feeds exactly one working value. The threshold is 100 - Gate (Gate 40 gives 60),
// release is Hold in ms, the split is 1 + 10 x Filter Hz (Filter 50 gives 501), mix is Mix / 100,
// and Bypass passes through as an integer.
TEST(KarvelMapping, WorkingValuesFollowTheParameters)
{
  struct Case
  {
    int idx;
    double value;
    double expected;
  } cases[] = {
    {kGate, 0, 100},   {kGate, 100, 0},     {kGate, 40, 60},      {kHold, 10, 10},
    {kHold, 1000, 1000}, {kFilter, 0, 1},   {kFilter, 50, 501},   {kFilter, 100, 1001},
    {kMix, 100, 1.0},  {kMix, 0, 0.0},      {kMix, 50, 0.5},      {kBypass, 1, 1},
    {kBypass, 0, 0},
  };
  for (const Case& c : cases)
  {
    // A fresh instance per case keeps earlier cases from disturbing the check that all other
    // working values remain at their defaults.
    Karvel k(nullptr);
    k.ParamAt(c.idx)->Set(c.value);
    k.OnParamUpdate(c.idx);
    const double got[] = {k.negThresholdDb.load(), k.releaseMs.load(), k.splitHz.load(), k.mixFraction.load(),
                          double(k.bypassSwitch.load())};
    EXPECT_EQ(got[c.idx], c.expected) << "param " << c.idx << " = " << c.value;
    // only that working value changed
    const double defaults[] = {100, 100, 1, 1.0, 1};
    for (int j = 0; j < 5; ++j)
    {
      if (j != c.idx)
      {
        EXPECT_EQ(got[j], defaults[j]);
      }
    }
  }
}

// OnParamUpdate ignores indexes outside the table, so the Gate value stored at 50 is never mapped
// and the threshold stays at 100.
TEST(KarvelMapping, IndexesOutsideTheTableChangeNothing)
{
  Karvel k(nullptr);
  k.ParamAt(kGate)->Set(50.0); // stored, but no hook yet
  k.OnParamUpdate(5);
  k.OnParamUpdate(-1);
  EXPECT_EQ(k.negThresholdDb.load(), 100.0);
}

// SetupProcessing rebuilds only the detector for the new rate. The split filter, the offset, the
// DC blocker and the working values keep whatever they held before the reset.
TEST(KarvelReset, SetsTheDetectorForTheRateAndNothingElse)
{
  Karvel k(nullptr);
  k.SetParameterValue(kGate, 40);
  k.SetParameterValue(kFilter, 50);
  k.SetupProcessing(48000.0, 512);
  double l[64], r[64];
  for (int i = 0; i < 64; ++i)
    l[i] = r[i] = 0.3 * std::sin(i * 0.3);
  double* in[2] = {l, r};
  // Processing 64 samples in place first puts non-zero state into the filters and the DC blocker,
  // so the comparisons below show that the reset left it there.
  k.ProcessAudio(in, in, 64);

  const splitFilter left = k.splitLeft;
  const double offset = k.denormOffset;
  const double dcOut = k.dcPrevOutLeft;
  k.SetupProcessing(96000.0, 512);

  const compressor& d = k.dynamicsUnit;
  EXPECT_EQ(d.sampleRate, 96000.0);
  EXPECT_EQ(d.attackCoef, std::pow(0.01, 1.0 / ((10.0 * 96000.0) * 0.001)));
  EXPECT_EQ(d.releaseCoef, std::pow(0.01, 1.0 / ((100.0 * 96000.0) * 0.001)));
  EXPECT_EQ(d.holdSamples, 0);
  EXPECT_EQ(d.envelope, 0.0);
  EXPECT_EQ(d.holdCount, 0);
  // Reset values are attack 10 ms, release from Hold, no hold and a cleared envelope. Knee factor
  // and ratio are both 10, so the slope is 1 - 1/10 = 0.9, and the threshold is 0 dB rather than
  // the Gate-derived -60.
  EXPECT_EQ(d.kneeFactor, 10.0);
  EXPECT_EQ(d.ratio, 10.0);
  EXPECT_EQ(d.kneeWidthDb, 0.0);
  // The knee width must be -0.0, which EXPECT_EQ alone cannot tell apart from +0.0.
  EXPECT_TRUE(std::signbit(d.kneeWidthDb));
  EXPECT_EQ(d.limitMode, 0);
  EXPECT_EQ(d.gainReductionDb, 0.0);
  EXPECT_EQ(d.thresholdDb, 0.0);
  EXPECT_EQ(d.kneeLowDb, 0.0);
  EXPECT_EQ(d.kneeHighDb, 0.0);
  EXPECT_EQ(d.slope, 0.9);

  EXPECT_EQ(k.negThresholdDb.load(), 60.0);
  EXPECT_EQ(k.splitHz.load(), 501.0);
  EXPECT_EQ(std::memcmp(&left, &k.splitLeft, sizeof left), 0);
  EXPECT_EQ(Bits(k.denormOffset), Bits(offset));
  EXPECT_EQ(k.dcPrevOutLeft, dcOut);

  // A second reset at the same rate gives the same state.
  const compressor once = k.dynamicsUnit;
  // A second reset at the same rate repeats the same detector values. The memcmp covers the four
  // doubles starting at attackCoef, so it depends on them being adjacent.
  k.SetupProcessing(96000.0, 512);
  EXPECT_EQ(std::memcmp(static_cast<const void*>(&once.attackCoef), static_cast<const void*>(&k.dynamicsUnit.attackCoef),
                        sizeof(double) * 4),
            0);
  EXPECT_EQ(k.dynamicsUnit.slope, once.slope);
}

// Driving instance a through a parameter change, a reset and a block must leave every piece of b
// at its construction values.
TEST(KarvelInstances, ShareNothing)
{
  auto a = std::make_unique<Karvel>(nullptr);
  auto b = std::make_unique<Karvel>(nullptr);
  a->SetParameterValue(kGate, 70);
  a->SetupProcessing(48000.0, 256);
  double l[32] = {}, r[32] = {};
  l[0] = 0.9;
  double* io[2] = {l, r};
  a->ProcessAudio(io, io, 32);
  EXPECT_EQ(b->ParamAt(kGate)->Value(), 0.0);
  EXPECT_EQ(b->negThresholdDb.load(), 100.0);
  EXPECT_EQ(b->dynamicsUnit.envelope, 0.0);
  EXPECT_EQ(b->dynamicsUnit.sampleRate, 44100.0);
  EXPECT_EQ(b->splitLeft.integ1, 0.0);
  EXPECT_EQ(b->dcPrevOutLeft, 0.0);
  EXPECT_EQ(Bits(b->denormOffset), 0x3CD203AF9EE75616ull);
  // Each holds its own editor callback, bound to itself.
  a.reset();
  EXPECT_EQ(b->ParamAt(kMix)->Value(), 100.0);
}
