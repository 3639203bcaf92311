// The audio path: exact values of the per-sample steps and equality with the gate
// evaluated the long way.

#include "Karvel.h"
#include "LiteralGate.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace iplug;

namespace {

// Decibels per unit of natural logarithm: std::log(envelope) * K is the envelope level in dB, as
// the detector computes it.
constexpr double K = 8.685889638065037;
// The inverse factor: exp(dB * kNeper) turns a gain reduction in dB into a linear gain.
constexpr double kNeper = 0.1151292546497;

// Two channels of n samples, each filled with one value. Ptrs stores pointers into l and r in io,
// so the Block must stay alive and unresized while those pointers are in use.
struct Block
{
  std::vector<double> l, r;
  Block(int n, double lv, double rv) : l(static_cast<size_t>(n), lv), r(static_cast<size_t>(n), rv) {}
  double* io[2];
  double** Ptrs()
  {
    io[0] = l.data();
    io[1] = r.data();
    return io;
  }
};

// With previous output and input both 0, the blocker step y = prevOut x 0.999 + x - prevIn reduces
// to o. It is written in that form so the result matches the processed sample bit for bit.
double DcOnce(double o) // first output of a fresh DC blocker
{
  return (0.0 * 0.999 + o) - 0.0;
}

// Bitwise equality tells -0.0 from +0.0 and treats a NaN as equal to itself, which == cannot do.
bool SameBits(double a, double b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// With no SetupProcessing call, the first sample runs with the constructor's detector: a 5 ms
// attack at 44100 Hz, a 0 dB threshold and ratio 4. The steady settings replace it during that
// sample.
TEST(KarvelProcessing, FirstSampleAfterConstructionUsesTheConstructionSettings)
{
  Karvel k(nullptr);
  Block b(1, 100.0, 100.0);
  Block out(1, 0.0, 0.0);
  k.ProcessAudio(b.Ptrs(), out.Ptrs(), 1);

  const compressor fresh;
  // The sign of the offset is flipped before use, so the first sample gets 100 - 1e-15.
  const double L = 100.0 + -1e-15;
  // The detector input is the absolute mean of both channels, |(L + L) x 0.5|, which is L here.
  const double x = std::fabs((L + L) * 0.5);
  // One attack step from an envelope of 0: env = (0 - x) x attack + x.
  const double env = (0.0 - x) * fresh.attackCoef + x;
  const double level = std::log(env) * K;
  const compressor& d = k.dynamicsUnit;
  EXPECT_EQ(d.envelope, env);
  // The constructor's threshold is 0 dB and its slope is 1 - 1/4 = 0.75, so any level above 0 dB
  // gives (0 - level) x 0.75 < 0.
  EXPECT_EQ(d.gainReductionDb, (0.0 - level) * 0.75); // threshold 0 dB, ratio 4
  EXPECT_EQ(k.lastGainReductionDb, d.gainReductionDb);
  EXPECT_LT(d.gainReductionDb, 0.0);
  // step 6 installed the steady settings at the follower's rate (44100 before any reset)
  EXPECT_EQ(d.attackCoef, std::pow(0.01, 1.0 / (44100.0 * 0.001)));
  EXPECT_EQ(d.releaseCoef, std::pow(0.01, 1.0 / ((100.0 * 44100.0) * 0.001)));
  // The steady hold is 10 ms at the follower's rate, 0.01 x 44100 = 441 samples. The threshold is
  // Gate - 100 = -100 dB with the default Gate of 0, and the ratio is 20.
  EXPECT_EQ(d.holdSamples, 441);
  EXPECT_EQ(d.ratio, 20.0);
  EXPECT_EQ(d.thresholdDb, -100.0);
  EXPECT_EQ(d.kneeWidthDb, 0.0);
  EXPECT_EQ(d.kneeLowDb, -100.0);
  EXPECT_EQ(d.kneeHighDb, -100.0);
  EXPECT_EQ(d.slope, 1.0 - 1.0 / 20.0);
  // the input carries the offset, which started at +1e-15 and flipped before use
  EXPECT_EQ(b.l[0], L);
  EXPECT_EQ(k.denormOffset, -1e-15);
}

// After a reset, the first sample still uses the reset detector: a 10 ms attack at 48000 Hz, a 0
// dB threshold and slope 0.9. The steady settings take effect from the second sample on.
TEST(KarvelProcessing, FirstSampleAfterResetComparesWithZeroDecibelsAtRatioTen)
{
  Karvel k(nullptr);
  k.SetParameterValue(kGate, 40);
  k.SetupProcessing(48000.0, 64);
  Block b(1, 1000.0, 1000.0);
  Block out(1, 0.0, 0.0);
  k.ProcessAudio(b.Ptrs(), out.Ptrs(), 1);

  const double L = 1000.0 + -1e-15;
  const double attack10 = std::pow(0.01, 1.0 / ((10.0 * 48000.0) * 0.001));
  // With equal channels the detector input |(L + L) x 0.5| is L itself.
  const double env = (0.0 - L) * attack10 + L;
  const double level = std::log(env) * K;
  EXPECT_EQ(k.dynamicsUnit.envelope, env);
  EXPECT_EQ(k.lastGainReductionDb, (0.0 - level) * 0.9);
  EXPECT_LT(k.lastGainReductionDb, 0.0);
  // 480 samples is 10 ms at 48000 Hz, and the threshold is Gate 40 - 100 = -60 dB.
  EXPECT_EQ(k.dynamicsUnit.holdSamples, 480);
  EXPECT_EQ(k.dynamicsUnit.thresholdDb, -60.0);

  // The second sample already uses Gate - 100 dB at ratio 20 and the 1 ms attack.
  const double attack1 = std::pow(0.01, 1.0 / (48000.0 * 0.001));
  // The offset flips back to +1e-15 for the second sample.
  const double L2 = 1000.0 + 1e-15;
  const double env2 = (env - L2) * attack1 + L2;
  Block b2(1, 1000.0, 1000.0);
  k.ProcessAudio(b2.Ptrs(), out.Ptrs(), 1);
  EXPECT_EQ(k.dynamicsUnit.envelope, env2);
  EXPECT_EQ(k.lastGainReductionDb, (-60.0 - std::log(env2) * K) * (1.0 - 1.0 / 20.0));
}

// The hold length is the rate / 100, truncated toward zero. For 11025 Hz that is 110.25, stored as
// 110.
TEST(KarvelProcessing, HoldLengthFollowsTheRate)
{
  struct { double rate; int32_t hold; } cases[] = {{44100, 441}, {48000, 480}, {11025, 110}, {96000, 960}};
  for (auto c : cases)
  {
    Karvel k(nullptr);
    k.SetupProcessing(c.rate, 16);
    Block b(1, 0.0, 0.0);
    // A one-sample block is needed because the steady settings, including the hold, are installed
    // while processing, not by the reset.
    k.ProcessAudio(b.Ptrs(), b.Ptrs(), 1);
    EXPECT_EQ(k.dynamicsUnit.holdSamples, c.hold) << c.rate;
  }
}

TEST(KarvelProcessing, TenDecibelsOverTheThresholdAtTheSteadySettings)
{
  Karvel k(nullptr);
  k.SetParameterValue(kGate, 40); // threshold -60 dB
  k.SetupProcessing(48000.0, 64);
  Block warm(1, 0.0, 0.0);
  k.ProcessAudio(warm.Ptrs(), warm.Ptrs(), 1); // installs the steady settings

  // An envelope at -50 dB that holds still for the next sample.
  const double env = std::exp(-50.0 / K);
  k.dynamicsUnit.envelope = env;
  k.dynamicsUnit.holdCount = 0;
  Block b(1, 0.0, 0.0);
  k.ProcessAudio(b.Ptrs(), b.Ptrs(), 1);
  const double level = std::log(env) * K;
  // The envelope sits 10 dB over the -60 dB threshold, so at slope 0.95 the reduction is -9.5 dB,
  // a linear gain of about 0.335.
  const double expected = (-60.0 - level) * 0.95;
  EXPECT_EQ(k.lastGainReductionDb, expected);
  EXPECT_NEAR(k.lastGainReductionDb, -9.5, 1e-9);
  EXPECT_NEAR(std::exp(k.lastGainReductionDb * kNeper), 0.33497, 5e-6);

  // at or below the threshold: no reduction
  k.dynamicsUnit.envelope = std::exp(-70.0 / K);
  k.dynamicsUnit.holdCount = 0;
  k.ProcessAudio(b.Ptrs(), b.Ptrs(), 1);
  EXPECT_EQ(k.lastGainReductionDb, 0.0);
  EXPECT_FALSE(std::signbit(k.lastGainReductionDb));
}

// Filter 100 % gives a split at 1 + 100 x 10 = 1001 Hz.
TEST(KarvelProcessing, SplitFilterCoefficientsAt48kHzAnd1001Hz)
{
  Karvel k(nullptr);
  k.SetParameterValue(kFilter, 100);
  k.SetupProcessing(48000.0, 64);
  Block b(1, 0.0, 0.0);
  // A block of zero frames is enough to compute the coefficients without touching any sample.
  k.ProcessAudio(b.Ptrs(), b.Ptrs(), 0);
  // g is the tangent-prewarped corner frequency. The denominator (g + 2) x g + 1 equals (1 + g)^2,
  // so g ≈ 0.0656 gives a1 ≈ 0.8807, with a2 = a1 x g and a3 = a2 x g.
  const double g = std::tan((1001.0 / 48000.0) * 3.141592653589793);
  EXPECT_NEAR(g, 0.0656092, 5e-8);
  for (const splitFilter* f : {&k.splitLeft, &k.splitRight})
  {
    EXPECT_EQ(f->coefA1, 1.0 / ((g + 2.0) * g + 1.0));
    EXPECT_NEAR(f->coefA1, 0.880652, 5e-7);
    EXPECT_EQ(f->coefA2, f->coefA1 * g);
    EXPECT_EQ(f->coefA3, f->coefA2 * g);
    EXPECT_EQ(f->mixM0, 1.0);
    EXPECT_EQ(f->mixM1, -2.0);
    EXPECT_EQ(f->mixM2, -1.0);
    EXPECT_EQ(f->shelfGain, 1.0);
    EXPECT_EQ(f->shelfGainRoot, 1.0);
  }
}

// Zero and negative frame counts only recompute the filter coefficients, here for 501 Hz at the
// default 44100 Hz. The offset, the samples, the filter state and the detector stay as they were.
TEST(KarvelProcessing, FrameCountZeroOnlyRecomputesTheCoefficients)
{
  Karvel k(nullptr);
  k.SetParameterValue(kFilter, 50);
  Block b(4, 0.25, -0.25);
  const compressor before = k.dynamicsUnit;
  k.ProcessAudio(b.Ptrs(), b.Ptrs(), 0);
  EXPECT_EQ(k.splitLeft.coefA1, 1.0 / ((std::tan((501.0 / 44100.0) * 3.141592653589793) + 2.0) *
                                           std::tan((501.0 / 44100.0) * 3.141592653589793) + 1.0));
  EXPECT_EQ(k.denormOffset, 1e-15);
  EXPECT_EQ(b.l[0], 0.25);
  EXPECT_EQ(k.splitLeft.integ1, 0.0);
  EXPECT_EQ(k.dynamicsUnit.ratio, before.ratio);
  EXPECT_EQ(k.dynamicsUnit.attackCoef, before.attackCoef);
  k.ProcessAudio(b.Ptrs(), b.Ptrs(), -5);
  EXPECT_EQ(k.denormOffset, 1e-15);
}

// With Bypass 0, each input sample gets the alternating offset added in place in the input buffer
// and is then sent through the DC blocker y = prevOut x 0.999 + x - prevIn.
TEST(KarvelProcessing, BypassZeroPassesTheInputWithItsOffsetThroughTheDcBlocker)
{
  Karvel k(nullptr);
  k.SetParameterValue(kBypass, 0);
  Block in(3, 0.5, -0.25);
  Block out(3, 0.0, 0.0);
  k.ProcessAudio(in.Ptrs(), out.Ptrs(), 3);
  double prevOut = 0, prevIn = 0, offset = 1e-15;
  for (int n = 0; n < 3; ++n)
  {
    offset = -offset;
    const double o = 0.5 + offset;
    const double y = (prevOut * 0.999 + o) - prevIn;
    prevOut = y;
    prevIn = o;
    EXPECT_EQ(out.l[n], y) << n;
    EXPECT_EQ(in.l[n], o) << n;
  }
  // a constant input decays at the output
  Block more(2000, 0.5, 0.5);
  Block mout(2000, 0, 0);
  k.ProcessAudio(more.Ptrs(), mout.Ptrs(), 2000);
  EXPECT_LT(std::fabs(mout.l[1999]), 0.5 * 0.15);
}

TEST(KarvelProcessing, MixZeroTakesTheOffsetOffAgain)
{
  Karvel k(nullptr);
  // Mix 0 keeps only the dry sample, which still carries the offset. The offset is subtracted
  // before the DC blocker, and (0.3 - 1e-15) + 1e-15 need not be exactly 0.3.
  k.SetParameterValue(kMix, 0);
  Block in(1, 0.3, 0.7);
  Block out(1, 0, 0);
  k.ProcessAudio(in.Ptrs(), out.Ptrs(), 1);
  // wet = (s - high x gain) x 0 + s x 1 = s; the output takes the offset off again
  const double s = 0.3 + -1e-15;
  EXPECT_EQ(out.l[0], DcOnce(s - -1e-15));
  EXPECT_EQ(out.r[0], DcOnce((0.7 + -1e-15) - -1e-15));
}

// 512 silent samples carry only ±1e-15, whose level is about -300 dB, far below the -100 dB
// threshold, so the reduction stays at 0.
TEST(KarvelProcessing, SilenceKeepsTheGainAtOne)
{
  Karvel k(nullptr);
  k.SetupProcessing(48000.0, 512);
  Block b(512, 0.0, 0.0);
  Block out(512, 0.0, 0.0);
  k.ProcessAudio(b.Ptrs(), out.Ptrs(), 512);
  EXPECT_EQ(k.lastGainReductionDb, 0.0);
  EXPECT_LT(std::log(k.dynamicsUnit.envelope) * K, -290.0);
  // the inputs carry only the alternating offset
  EXPECT_EQ(b.l[6], -1e-15);
  EXPECT_EQ(b.l[7], 1e-15);
}

TEST(KarvelProcessing, UnknownSwitchValueKeepsTheOutputSamples)
{
  Karvel k(nullptr);
  k.bypassSwitch.store(2);
  Block in(2, 0.5, 0.5);
  Block out(2, 0.125, -0.125);
  k.ProcessAudio(in.Ptrs(), out.Ptrs(), 2);
  EXPECT_EQ(out.l[0], 0.125);
  EXPECT_EQ(out.r[0], -0.125);
  EXPECT_EQ(out.l[1], (0.125 * 0.999 + 0.125) - 0.125);
}

// In mono the spare right channel is silent, so the detector sees (0.8 + 0) / 2, half the level.
// Both channels still carry the -1e-15 offset on the first sample.
TEST(KarvelProcessing, MonoConfigurationSeesHalfTheLevel)
{
  Karvel k(nullptr);
  k.SetupProcessing(48000.0, 8);
  Block b(1, 0.8, 0.0); // the spare right channel is silent
  k.ProcessAudio(b.Ptrs(), b.Ptrs(), 1);
  const double x = std::fabs(((0.8 - 1e-15) + (0.0 - 1e-15)) * 0.5);
  const double attack10 = std::pow(0.01, 1.0 / ((10.0 * 48000.0) * 0.001));
  EXPECT_EQ(k.dynamicsUnit.envelope, (0.0 - x) * attack10 + x);
}

// In-place and separate buffers must give the same bits, so each input sample has to be read
// before the output at the same index is written.
TEST(KarvelProcessing, InPlaceAndSeparateBuffersAgree)
{
  const std::vector<double> sig = testsignals::SpeechLike(4096, 48000.0, 7);
  Karvel a(nullptr), b(nullptr);
  for (Karvel* k : {&a, &b})
  {
    k->SetParameterValue(kGate, 40);
    k->SetParameterValue(kFilter, 30);
    k->SetupProcessing(48000.0, 4096);
  }
  std::vector<double> l1 = sig, r1 = sig, l2 = sig, r2 = sig, ol(4096), orr(4096);
  double* io[2] = {l1.data(), r1.data()};
  a.ProcessAudio(io, io, 4096);
  double* in[2] = {l2.data(), r2.data()};
  double* out[2] = {ol.data(), orr.data()};
  b.ProcessAudio(in, out, 4096);
  EXPECT_EQ(std::memcmp(l1.data(), ol.data(), 4096 * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(r1.data(), orr.data(), 4096 * sizeof(double)), 0);
}

// The plug-in against the long way, over signals, block sizes, rates and parameter
// changes between blocks: outputs, modified inputs and the carried state bit for bit.
TEST(KarvelProcessing, EqualsTheLiteralEvaluationBitForBit)
{
  // Values for all five parameters, applied before the block with the given index.
  struct Schedule
  {
    int block;
    double gate, hold, filter, mix, bypass;
  };
  // reset false runs with the constructor's detector at 44100 Hz. The block lists include blocks
  // of 0 and 1 frames, and seed and noise are passed on to SpeechLike.
  struct Case
  {
    double rate;
    bool reset;
    std::vector<int> blocks;
    std::vector<Schedule> changes;
    uint32_t seed;
    double noise;
  } cases[] = {
    {48000, true, {512}, {{0, 40, 100, 50, 100, 1}}, 1, 0.001},
    {44100, false, {64, 1, 333, 0, 1024}, {{0, 0, 100, 0, 100, 1}, {3, 70, 10, 100, 50, 1}}, 2, 0.0},
    {96000, true, {480, 17, 4096}, {{0, 100, 1000, 20, 100, 1}, {1, 55, 300, 80, 25, 0}, {2, 30, 50, 10, 100, 1}}, 3, 0.01},
    {11025, true, {1, 2, 3, 5, 8, 13, 21, 34, 55, 89}, {{0, 60, 37.5, 37.5, 75, 1}, {6, 99.5, 10, 0, 0, 1}}, 4, 0.0001},
    {48000, true, {256, 256, 256, 256}, {{0, 40, 100, 50, 100, 1}, {1, 40, 100, 50, 100, 0}, {2, 40, 100, 50, 100, 1}}, 5, 0.001},
  };

  for (size_t ci = 0; ci < sizeof cases / sizeof cases[0]; ++ci)
  {
    const Case& c = cases[ci];
    int total = 0;
    for (int n : c.blocks)
      total += n;
    std::vector<double> srcL = testsignals::SpeechLike(total, c.rate, c.seed, c.noise);
    // Different seeds make the two channels differ, which exercises the mean the detector takes
    // over both channels.
    std::vector<double> srcR = testsignals::SpeechLike(total, c.rate, c.seed + 100, c.noise);

    Karvel k(nullptr);
    LiteralGate ref;
    if (c.reset)
    {
      // Both sides are reset at the same rate, and 8192 covers the largest block used, 4096.
      k.SetupProcessing(c.rate, 8192);
      ref.Reset(c.rate);
    }
    std::vector<double> kl = srcL, kr = srcR, rl = srcL, rr = srcR;
    std::vector<double> kol(static_cast<size_t>(total)), kor(static_cast<size_t>(total));
    std::vector<double> rol(static_cast<size_t>(total)), ror(static_cast<size_t>(total));
    int pos = 0;
    for (size_t bi = 0; bi < c.blocks.size(); ++bi)
    {
      for (const Schedule& s : c.changes)
      {
        if (s.block != int(bi))
          continue;
        const double values[] = {s.gate, s.hold, s.filter, s.mix, s.bypass};
        for (int p = 0; p < 5; ++p)
        {
          k.SetParameterValue(p, values[p]);
          // The reference gets the value the plug-in actually stored after its rounding and
          // clamping, so both evaluate the same number.
          ref.SetParam(p, k.ParamAt(p)->Value());
        }
      }
      const int n = c.blocks[bi];
      // Each block is a window at pos into full-length vectors, so together the blocks cover the
      // whole signal; a block of 0 frames leaves pos where it was.
      double* kin[2] = {kl.data() + pos, kr.data() + pos};
      double* kout[2] = {kol.data() + pos, kor.data() + pos};
      double* rin[2] = {rl.data() + pos, rr.data() + pos};
      double* rout[2] = {rol.data() + pos, ror.data() + pos};
      k.ProcessAudio(kin, kout, n);
      ref.Process(rin, rout, n);
      pos += n;
    }
    const size_t bytes = static_cast<size_t>(total) * sizeof(double);
    EXPECT_EQ(std::memcmp(kol.data(), rol.data(), bytes), 0) << "case " << ci;
    EXPECT_EQ(std::memcmp(kor.data(), ror.data(), bytes), 0) << "case " << ci;
    // The inputs are compared as well, because processing writes the offset into them.
    EXPECT_EQ(std::memcmp(kl.data(), rl.data(), bytes), 0) << "case " << ci;
    EXPECT_EQ(std::memcmp(kr.data(), rr.data(), bytes), 0) << "case " << ci;

    const compressor& a = k.dynamicsUnit;
    const compressor& b = ref.dynamicsUnit;
    EXPECT_TRUE(SameBits(a.envelope, b.envelope)) << ci;
    EXPECT_EQ(a.holdCount, b.holdCount) << ci;
    EXPECT_TRUE(SameBits(a.gainReductionDb, b.gainReductionDb)) << ci;
    EXPECT_TRUE(SameBits(k.lastGainReductionDb, ref.lastGainReductionDb)) << ci;
    for (auto pair : {std::make_pair(a.attackCoef, b.attackCoef), std::make_pair(a.releaseCoef, b.releaseCoef),
                      std::make_pair(a.thresholdDb, b.thresholdDb), std::make_pair(a.slope, b.slope),
                      std::make_pair(a.kneeLowDb, b.kneeLowDb), std::make_pair(a.kneeWidthDb, b.kneeWidthDb),
                      std::make_pair(a.ratio, b.ratio)})
      EXPECT_TRUE(SameBits(pair.first, pair.second)) << ci;
    EXPECT_EQ(a.holdSamples, b.holdSamples);
    // Whole filters are compared byte for byte, covering both the coefficients and the carried
    // state.
    EXPECT_EQ(std::memcmp(&k.splitLeft, &ref.splitLeft, sizeof k.splitLeft), 0) << ci;
    EXPECT_EQ(std::memcmp(&k.splitRight, &ref.splitRight, sizeof k.splitRight), 0) << ci;
    EXPECT_TRUE(SameBits(k.wetLeft, ref.wetLeft) && SameBits(k.wetRight, ref.wetRight)) << ci;
    EXPECT_TRUE(SameBits(k.denormOffset, ref.denormOffset)) << ci;
    EXPECT_TRUE(SameBits(k.dcPrevOutLeft, ref.dcPrevOutLeft) && SameBits(k.dcPrevInRight, ref.dcPrevInRight)) << ci;
  }
}

// The gate does its job: a quiet high band is taken out, a loud one passes.
TEST(KarvelProcessing, GatesTheHighBandByLevel)
{
  const double rate = 48000.0;
  // Returns the RMS of the second half of the processed 3 kHz tone divided by the input's RMS,
  // amplitude / sqrt 2. The first 2400 samples are left out of the sum.
  auto rmsOfHighTone = [&](double amplitude) {
    Karvel k(nullptr);
    k.SetParameterValue(kGate, 40);    // -60 dB
    k.SetParameterValue(kFilter, 10);  // 101 Hz
    k.SetupProcessing(rate, 4800);
    std::vector<double> l(4800), r(4800);
    for (int n = 0; n < 4800; ++n)
      l[static_cast<size_t>(n)] = r[static_cast<size_t>(n)] = amplitude * std::sin(2 * 3.141592653589793 * 3000.0 * n / rate);
    double* io[2] = {l.data(), r.data()};
    k.ProcessAudio(io, io, 4800);
    double sum = 0;
    for (int n = 2400; n < 4800; ++n)
      sum += l[static_cast<size_t>(n)] * l[static_cast<size_t>(n)];
    return std::sqrt(sum / 2400) / (amplitude / std::sqrt(2.0));
  };
  // -80 dB: below the threshold, the high band is removed; what remains of a 3 kHz
  // tone over a 101 Hz split is the filter's band-pass share (about 2 x 101/3000).
  EXPECT_LT(rmsOfHighTone(0.0001), 0.08);
  EXPECT_GT(rmsOfHighTone(0.5), 0.95);    // far above: passes
}

// The same comparison at the edges: extreme and non-finite samples, levels a hair
// either side of every threshold, and rates no host should send.
TEST(KarvelProcessing, EqualsTheLiteralEvaluationAtTheEdges)
{
  // Runs a plug-in and the literal gate side by side after the same Gate setting and reset, in
  // blocks of 300 with the last one shorter. It then compares both output channels and the final
  // envelope by bits.
  auto compare = [](double rate, double gate, const std::vector<double>& l, const std::vector<double>& r,
                    const char* what) {
    Karvel k(nullptr);
    LiteralGate ref;
    k.SetParameterValue(kGate, gate);
    ref.SetParam(kGate, k.ParamAt(kGate)->Value());
    k.SetupProcessing(rate, 1024);
    ref.Reset(rate);
    std::vector<double> kl = l, kr = r, rl = l, rr = r;
    const int n = static_cast<int>(l.size());
    std::vector<double> kol(l.size()), kor(l.size()), rol(l.size()), ror(l.size());
    for (int start = 0; start < n; start += 300)
    {
      // 3000 samples give ten full blocks; 700 give blocks of 300, 300 and 100.
      const int count = std::min(300, n - start);
      double* kin[2] = {kl.data() + start, kr.data() + start};
      double* kout[2] = {kol.data() + start, kor.data() + start};
      double* rin[2] = {rl.data() + start, rr.data() + start};
      double* rout[2] = {rol.data() + start, ror.data() + start};
      k.ProcessAudio(kin, kout, count);
      ref.Process(rin, rout, count);
    }
    const size_t bytes = l.size() * sizeof(double);
    EXPECT_EQ(std::memcmp(kol.data(), rol.data(), bytes), 0) << what << " rate " << rate << " gate " << gate;
    EXPECT_EQ(std::memcmp(kor.data(), ror.data(), bytes), 0) << what << " rate " << rate << " gate " << gate;
    EXPECT_TRUE(SameBits(k.dynamicsUnit.envelope, ref.dynamicsUnit.envelope)) << what;
  };

  // extreme and non-finite samples scattered through a signal
  std::vector<double> l = testsignals::SpeechLike(3000, 48000.0, 21);
  std::vector<double> r = testsignals::SpeechLike(3000, 48000.0, 22);
  // The seven special values go to the left channel only, at positions 500, 870, and so on up to
  // 500 + 370 x 6 = 2720.
  const double specials[] = {1e300, -1e300, 1e-310, -1e-310, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  for (size_t i = 0; i < sizeof specials / sizeof specials[0]; ++i)
    l[500 + 370 * i] = specials[i];
  compare(48000.0, 40, l, r, "specials");

  // a constant level just below, at and just above each threshold
  for (double gate = 0.0; gate <= 100.0; gate += 0.5)
  {
    // The linear amplitude of Gate - 100 dB for each Gate in 0.5 % steps. The factors place the
    // constant level one part in 1e9 or 1e12 on either side of it, or exactly on it.
    const double threshold = std::exp((gate - 100.0) / K);
    for (double factor : {1.0 - 1e-9, 1.0 - 1e-12, 1.0, 1.0 + 1e-12, 1.0 + 1e-9})
    {
      const std::vector<double> c(700, threshold * factor);
      compare(44100.0, gate, c, c, "level at the threshold");
    }
  }

  // rates no host should send still give the same bits
  const std::vector<double> sig = testsignals::SpeechLike(2048, 48000.0, 23);
  // Negative, zero, negative zero, tiny and infinite rates; the plug-in and the literal gate must
  // produce the same bits whatever each does with them.
  for (double rate : {-48000.0, 0.0, -0.0, 1e-300, std::numeric_limits<double>::infinity()})
    compare(rate, 40, sig, sig, "odd rate");
}

// One infinite or not-a-number sample reaches every recurrence it passes through; what
// it spoiled goes back to its construction values at the end of its block, so the
// blocks after it are finite again.
TEST(KarvelProcessing, NonFiniteCarriedStateIsClearedAtTheEndOfItsBlock)
{
  constexpr int kBlock = 256;
  struct Case
  {
    double value;
    bool left, right;
  } cases[] = {
    {std::numeric_limits<double>::quiet_NaN(), true, false},
    {std::numeric_limits<double>::infinity(), false, true},
    {-std::numeric_limits<double>::infinity(), true, true},
  };
  // Each case puts one non-finite value at frame 100 of block 3, on the left channel, the right or
  // both.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.value << (c.left ? " left" : "") << (c.right ? " right" : ""));
    Karvel k(nullptr);
    k.SetParameterValue(kGate, 40);
    k.SetParameterValue(kFilter, 50);
    k.SetupProcessing(48000.0, kBlock);
    const std::vector<double> l = testsignals::SpeechLike(8 * kBlock, 48000.0, 31);
    const std::vector<double> r = testsignals::SpeechLike(8 * kBlock, 48000.0, 32);
    for (int b = 0; b < 8; ++b)
    {
      std::vector<double> il(l.begin() + b * kBlock, l.begin() + (b + 1) * kBlock);
      std::vector<double> ir(r.begin() + b * kBlock, r.begin() + (b + 1) * kBlock);
      if (b == 3)
      {
        il[100] = c.left ? c.value : il[100];
        ir[100] = c.right ? c.value : ir[100];
      }
      std::vector<double> ol(kBlock), orr(kBlock);
      double* in[2] = {il.data(), ir.data()};
      double* out[2] = {ol.data(), orr.data()};
      k.ProcessAudio(in, out, kBlock);

      bool finite = true;
      for (int i = 0; i < kBlock; ++i)
        finite = finite && std::isfinite(ol[static_cast<size_t>(i)]) && std::isfinite(orr[static_cast<size_t>(i)]);
      // Only block 3 may have non-finite output. The blocks after it must be finite again, which
      // requires the spoiled state to have been cleared at the end of block 3.
      EXPECT_EQ(finite, b != 3) << "block " << b;
      if (b != 3)
        continue;

      // The spoiled pieces are back at their construction values; the others carry on.
      // An infinite level spoils the envelope; a not-a-number one may fall into the hold.
      if (std::isinf(c.value))
        EXPECT_TRUE(SameBits(k.dynamicsUnit.envelope, 0.0)) << k.dynamicsUnit.envelope;
      else
        EXPECT_TRUE(std::isfinite(k.dynamicsUnit.envelope)) << k.dynamicsUnit.envelope;
      const splitFilter* filters[2] = {&k.splitLeft, &k.splitRight};
      const bool spoiled[2] = {c.left, c.right};
      const double dc[2][2] = {{k.dcPrevOutLeft, k.dcPrevInLeft}, {k.dcPrevOutRight, k.dcPrevInRight}};
      const double wet[2] = {k.wetLeft, k.wetRight};
      for (int ch = 0; ch < 2; ++ch)
      {
        const splitFilter& f = *filters[ch];
        // The per-channel state carried between blocks: filter integrators and last values, DC
        // blocker memory and the wet sample. A spoiled channel's state must be +0.0 bit for bit,
        // while an untouched channel's stays finite and non-zero after the speech-like input.
        const double carried[] = {f.integ1, f.integ2, f.lastV1, f.lastV2, f.lastV3, dc[ch][0], dc[ch][1], wet[ch]};
        for (double v : carried)
        {
          if (spoiled[ch])
            EXPECT_TRUE(SameBits(v, 0.0)) << "channel " << ch << ": " << v;
          else
            EXPECT_TRUE(std::isfinite(v) && v != 0.0) << "channel " << ch << ": " << v;
        }
      }
      // Coefficients belong to the block step, not to the carried state.
      EXPECT_GT(k.splitLeft.coefA1, 0.0);
      EXPECT_GT(k.splitRight.coefA1, 0.0);
    }
  }
}
