#include "Karvel.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

using namespace iplug;

namespace {

constexpr double kPi = 3.141592653589793;
// The pole of the DC blocker on the output.
constexpr double kDcPole = 0.999;

// The split filters' corner for a "Filter" value (per cent): 1 Hz at 0 %, 1001 Hz at 100 %.
constexpr double kFilterMax = 100.0;
constexpr double SplitHzFor(double filterPercent)
{
  return filterPercent * 10.0 + 1.0;
}

PlugConfiguration MakeConfiguration()
{
  PlugConfiguration c;
  c.paramCount = kNumParams;
  c.presetCount = 1;
  c.ioLayouts = "1-1 2-2";
  c.effectName = "Karvel";
  c.productTitle = "Karvel";
  c.makerName = "Brindlewerk";
  c.versionCode = 0x00010000;
  c.plugCode = FourCC("KRV1");
  c.makerCode = FourCC("Kwen");
  c.latencySamples = 0;
  c.takesMidi = 0;
  c.sendsMidi = 0;
  c.processorFlag3 = 0;
  c.usesStateChunks = 1;
  c.plugKind = 0;
  c.hasEditor = 1;
  c.editorWidth = 394;
  c.editorHeight = 558;
  c.editorMinWidth = 197;
  c.editorMaxWidth = 788;
  c.editorMinHeight = 279;
  c.editorMaxHeight = 1116;
  c.hostCanResize = 0;
  c.identifierText = "";
  // The split filters' highest corner must lie below half the rate.
  c.minSampleRate = 2.0 * SplitHzFor(kFilterMax);
  return c;
}

// The filter's integrators and node values: what it carries from sample to sample.
void ClearSplitState(splitFilter& f)
{
  f.integ1 = f.integ2 = 0.0;
  f.lastV1 = f.lastV2 = f.lastV3 = 0.0;
}

void ClearSplitFilter(splitFilter& f)
{
  f.coefA1 = f.coefA2 = f.coefA3 = 0.0;
  f.mixM0 = f.mixM1 = f.mixM2 = 0.0;
  f.shelfGain = 1.0;
  f.shelfGainRoot = 1.0;
  ClearSplitState(f);
}

bool AllFinite(std::initializer_list<double> values)
{
  bool finite = true;
  for (double v : values)
    finite = finite && std::isfinite(v);
  return finite;
}

// High-pass at hz for the given rate: state-variable filter with damping 2 (Q 0.5).
void SetSplitCoefficients(splitFilter& f, double hz, double rate)
{
  const double g = std::tan((hz / rate) * kPi);
  f.coefA1 = 1.0 / ((g + 2.0) * g + 1.0);
  f.coefA2 = f.coefA1 * g;
  f.coefA3 = f.coefA2 * g;
  f.mixM0 = 1.0;
  f.mixM1 = -2.0;
  f.mixM2 = -1.0;
  f.shelfGain = 1.0;
  f.shelfGainRoot = 1.0;
}

// Both channels' split filters in vector registers, lane 0 left, lane 1 right.
using v2d = StereoSample;

struct StereoSplit
{
  v2d coefA1, coefA2, coefA3;
  v2d integ1, integ2;
  v2d lastV1, lastV2, lastV3;
};

inline StereoSplit LoadStereoSplit(const splitFilter& l, const splitFilter& r)
{
  StereoSplit s;
  s.coefA1 = v2d{l.coefA1, r.coefA1};
  s.coefA2 = v2d{l.coefA2, r.coefA2};
  s.coefA3 = v2d{l.coefA3, r.coefA3};
  s.integ1 = v2d{l.integ1, r.integ1};
  s.integ2 = v2d{l.integ2, r.integ2};
  s.lastV1 = v2d{l.lastV1, r.lastV1};
  s.lastV2 = v2d{l.lastV2, r.lastV2};
  s.lastV3 = v2d{l.lastV3, r.lastV3};
  return s;
}

inline void StoreStereoSplit(const StereoSplit& s, splitFilter& l, splitFilter& r)
{
  l.integ1 = s.integ1[0];
  r.integ1 = s.integ1[1];
  l.integ2 = s.integ2[0];
  r.integ2 = s.integ2[1];
  l.lastV1 = s.lastV1[0];
  r.lastV1 = s.lastV1[1];
  l.lastV2 = s.lastV2[0];
  r.lastV2 = s.lastV2[1];
  l.lastV3 = s.lastV3[0];
  r.lastV3 = s.lastV3[1];
}

// RunHighPass on both channels at once.
inline v2d HighPass(StereoSplit& f, v2d s)
{
  const v2d node3 = s - f.integ2;
  const v2d node1 = f.coefA1 * f.integ1 + f.coefA2 * node3;
  const v2d node2 = (f.coefA2 * f.integ1 + f.integ2) + f.coefA3 * node3;
  f.lastV1 = node1;
  f.lastV2 = node2;
  f.lastV3 = node3;
  f.integ1 = 2.0 * node1 - f.integ1;
  f.integ2 = 2.0 * node2 - f.integ2;
  return (1.0 * s + -2.0 * node1) + -1.0 * node2;
}

// The detector and gain-computer settings the processing runs with.
struct DetectorSettings
{
  double attackCoef;
  double releaseCoef;
  int32_t holdSamples;
  double thresholdDb;
  double slope;
  // Envelopes whose magnitude is at or below this give a level provably at or below
  // the threshold, so no reduction and a gain of exactly 1 (steady settings only).
  double quietBound;
};

struct DetectorStep
{
  double envelope;
  int32_t holdCount;
};

// One envelope update: a rise follows at the attack rate and restarts the hold;
// otherwise the envelope stands still while the hold lasts, then follows at the
// release rate. Both candidates are computed so that no branch is needed.
inline DetectorStep Detect(double envelope, int32_t holdCount, double x, const DetectorSettings& s)
{
  const double rise = (envelope - x) * s.attackCoef + x;
  const double fall = (envelope - x) * s.releaseCoef + x;
  const bool up = x > envelope;
  const bool holding = holdCount < s.holdSamples;
  return {up ? rise : (holding ? envelope : fall), up ? 0 : (holding ? holdCount + 1 : holdCount)};
}

// The last result at the steady settings within a block: an envelope that holds still
// reuses it instead of computing the same logarithm and exponential again.
struct GainMemo
{
  double envelope;
  double reductionDb;
  double gain;
};

struct Buffers
{
  sample* inL;
  sample* inR;
  sample* outL;
  sample* outR;
};

// What the first pass carries from sample to sample.
struct InputState
{
  double offset; // the offset of the last sample taken in
  double envelope;
  int32_t holdCount;
  StereoSplit split;
};

// What the third pass carries from sample to sample.
struct OutputState
{
  double offset; // the offset of the last sample emitted
  v2d wet;
  v2d dcOut;
  v2d dcIn;
};

// Pass 1 for sample i (index n of its chunk): anti-denormal offset into the inputs,
// detector, high bands.
inline void TakeIn(InputState& st, const Buffers& io, int i, const DetectorSettings& s, Karvel::Scratch& c, int n)
{
  st.offset = -st.offset;
  const v2d lr = v2d{io.inL[i], io.inR[i]} + st.offset;
  io.inL[i] = lr[0];
  io.inR[i] = lr[1];
  const DetectorStep step = Detect(st.envelope, st.holdCount, std::fabs((lr[0] + lr[1]) * 0.5), s);
  st.envelope = step.envelope;
  st.holdCount = step.holdCount;
  c.envelope[n] = st.envelope;
  c.high[n] = HighPass(st.split, lr);
}

// Pass 2 for one chunk: the gain of every sample from its envelope. An envelope at or
// below the quiet bound needs no reduction, and one equal to the envelope of the
// sample before has that sample's result; the rest are gathered and computed in one
// run. Returns the reduction of the chunk's last sample.
inline double ComputeGains(Karvel::Scratch& c, int count, bool blockStart, const DetectorSettings& first,
                           const DetectorSettings& steady, GainMemo& memo)
{
  int begin = 0;
  double firstReduction = 0.0;
  if (blockStart && count > 0)
  {
    // The block's first sample, at the settings it found: no shortcut. The memo is
    // still empty, so the sample after it computes its own result.
    const double level = std::log(std::fabs(c.envelope[0])) * compressor::kDbPerNeper;
    firstReduction = HardKneeReduction(first.thresholdDb, level, first.slope);
    c.gain[0] = std::exp(firstReduction * compressor::kNeperPerDb);
    begin = 1;
  }
  if (begin >= count)
    return firstReduction;

  int needed = 0;
  double before = memo.envelope;
  for (int n = begin; n < count; ++n)
  {
    const double e = c.envelope[n];
    c.index[needed] = n;
    needed += (!(std::fabs(e) <= steady.quietBound) && !(e == before)) ? 1 : 0;
    before = e;
  }

  for (int k = 0; k < needed; ++k)
  {
    const int n = c.index[k];
    const double level = std::log(std::fabs(c.envelope[n])) * compressor::kDbPerNeper;
    const double reduction = HardKneeReduction(steady.thresholdDb, level, steady.slope);
    c.reduction[n] = reduction;
    c.gain[n] = std::exp(reduction * compressor::kNeperPerDb);
  }

  double gain = memo.gain;
  double reduction = memo.reductionDb;
  before = memo.envelope;
  for (int n = begin; n < count; ++n)
  {
    const double e = c.envelope[n];
    const bool quiet = std::fabs(e) <= steady.quietBound;
    const bool computed = !quiet && !(e == before);
    gain = quiet ? 1.0 : (computed ? c.gain[n] : gain);
    reduction = quiet ? 0.0 : (computed ? c.reduction[n] : reduction);
    c.gain[n] = gain;
    before = e;
  }
  memo = {before, reduction, gain};
  return reduction;
}

// Pass 3 for sample i (index n of its chunk): mix, on/off choice, DC blocker.
inline void Emit(OutputState& st, const Buffers& io, int i, const Karvel::Scratch& c, int n, v2d mix, v2d dry,
                 int32_t bypass)
{
  st.offset = -st.offset;
  const v2d lr = {io.inL[i], io.inR[i]};
  st.wet = (lr - c.high[n] * c.gain[n]) * mix + lr * dry;

  v2d o;
  if (bypass == 1)
    o = st.wet - st.offset;
  else if (bypass == 0)
    o = lr;
  else
    o = v2d{io.outL[i], io.outR[i]};

  const v2d y = (st.dcOut * kDcPole + o) - st.dcIn;
  st.dcOut = y;
  st.dcIn = o;
  io.outL[i] = y[0];
  io.outR[i] = y[1];
}

// The tail: after how many samples of silence the output stays below 1e-7, whatever
// the settings and whatever input within +-1 came before.
//
// Per channel the output is y = D o: D is the DC blocker, whose impulse response is
// d_0 = 1, d_k = -(1 - P) P^(k-1) with P = kDcPole; o = x - m g (H x) while the plug-in
// processes (x alone while its switch is off), with the mix m and the gate's gain g
// (it changes from sample to sample) within 0..1 and H the split high-pass with impulse
// response h. With silence from sample 0 on, |(H x)_n| is at most T(n) = sum_{j>n} |h_j|
// for n >= 0 and at most ||h||_1 before, so that
//   |y_t| <= P^t (1 + ||h||_1) + T(t) + (1 - P) sum_{j<t} P^(t-1-j) T(j).
// H is the bilinear transform of (s / (s + w))^2 (damping 2): h_0 = c^2 and
//   h_n = (n-1) q^2 p^(n-2) - 2 c q p^(n-1)   (n >= 1),
// with g = tan(pi f / rate), c = 1 / (1 + g), q = 2 g c^2, p = (1 - g) / (1 + g). With
// a = |p|, both q and c q are at most 1 - a, so that T(n) <= U_a(n) = a^(n-1) (n (1-a) + 3a),
// which is at most 4, and ||h||_1 <= 4. U_a(n) grows with a while n >= 1 / (1 - a).
// Take A the largest |p| over the corner frequencies (|p| falls with g up to g = 1 and
// rises after, so one of the two ends), but at least 0.9995 so that it exceeds P, and
// n_A = ceil(1 / (1 - A)). Splitting the sum at n_A, every setting gives for t >= n_A
//   |y_t| <= 5 P^t + 4 P^(t-n_A) + (1 + (1-P) / (A-P)) A^(t-1) (t (1-A) + 3),
// which falls with t. The tail is the first t >= n_A at which this bound is below 1e-7,
// less a margin for the anti-denormal offset (some 1e-14 at the output) and rounding.
int TailSamples(double rate, double lowestHz, double highestHz)
{
  constexpr double kSilence = 1e-7 - 1e-9;
  constexpr double kLimit = Karvel::kTailInfinite;
  // |p| of a corner frequency; 1 (no decay) at or above half the rate, where g would
  // no longer grow with the frequency.
  const auto poleMagnitude = [rate](double hz) {
    const double ratio = hz / rate;
    if (!(ratio > 0.0 && ratio < 0.5))
      return 1.0;
    const double g = std::tan(ratio * kPi);
    return std::fabs(1.0 - g) / (1.0 + g);
  };
  const double a = std::max({poleMagnitude(lowestHz), poleMagnitude(highestHz), 0.9995});
  if (!(a < 1.0))
    return Karvel::kTailInfinite;
  const double start = std::ceil(1.0 / (1.0 - a));
  const double gain = 1.0 + (1.0 - kDcPole) / (a - kDcPole);
  const auto bound = [&](double t) {
    return 5.0 * std::pow(kDcPole, t) + 4.0 * std::pow(kDcPole, t - start) +
           gain * std::pow(a, t - 1.0) * (t * (1.0 - a) + 3.0);
  };
  if (!(start < kLimit))
    return Karvel::kTailInfinite;
  if (bound(start) <= kSilence)
    return static_cast<int>(start);
  // The bound falls with t: find where it crosses, first by doubling, then by halving.
  double below = start;
  double above = start;
  while (bound(above) > kSilence)
  {
    below = above;
    above *= 2.0;
    if (!(above < kLimit))
      return Karvel::kTailInfinite;
  }
  while (above - below > 1.0)
  {
    const double mid = std::floor((below + above) * 0.5);
    (bound(mid) <= kSilence ? above : below) = mid;
  }
  return static_cast<int>(above);
}

} // namespace

Karvel::Karvel(const InstanceInfo* creationInfo)
  : PluginBase(creationInfo, MakeConfiguration())
{
  ClearSplitFilter(splitLeft);
  ClearSplitFilter(splitRight);
  denormOffset = 1e-15;
  dcPrevOutLeft = 0.0;
  dcPrevOutRight = 0.0;
  dcPrevInLeft = 0.0;
  dcPrevInRight = 0.0;

  ParamAt(kGate)->DefineRealParam("Gate", 0.0, 0.0, 100.0, 1.0, "%", 0, "", ShapeLinear, IParam::kUnitCustom);
  ParamAt(kHold)->DefineRealParam("Hold", 100.0, 10.0, 1000.0, 1.0, "ms", 0, "", ShapeLinear, IParam::kUnitCustom);
  ParamAt(kFilter)->DefineRealParam("Filter", 0.0, 0.0, kFilterMax, 1.0, "%", 0, "", ShapeLinear, IParam::kUnitCustom);
  ParamAt(kMix)->DefineRealParam("Mix", 100.0, 0.0, 100.0, 1.0, "%", 0, "", ShapeLinear, IParam::kUnitCustom);
  ParamAt(kBypass)->DefineIntegerParam("Bypass", 1, 0, 1, "", 0, "");

  for (int i = 0; i < kNumParams; ++i)
    OnParamUpdate(i);

  editorGraphicsSlot = EditorGraphicsCallback{this};
  editorLayoutSlot = EditorLayoutCallback{};
}

Karvel::~Karvel() = default;

void Karvel::OnParamUpdate(int paramIdx)
{
  if (paramIdx < 0 || paramIdx >= kNumParams)
    return;
  const double v = ParamAt(paramIdx)->Value();
  constexpr auto relaxed = std::memory_order_relaxed;
  switch (paramIdx)
  {
    case kGate: negThresholdDb.store(100.0 - v, relaxed); break;
    case kHold: releaseMs.store(v, relaxed); break;
    case kFilter: splitHz.store(SplitHzFor(v), relaxed); break;
    case kMix: mixFraction.store(v / 100.0, relaxed); break;
    case kBypass: bypassSwitch.store(TruncateToInt32(v), relaxed); break;
    default: break;
  }
}

void Karvel::OnResetProcessing()
{
  compressor& d = dynamicsUnit;
  d.setup(0, 10.0, 100.0, 0.0, CurrentSampleRate());
  d.kneeFactor = 10.0;
  d.ratio = 10.0;
  d.limitMode = 0;
  d.gainReductionDb = 0.0;
  d.thresholdDb = 0.0;
  d.updateDependents(); // knee width -0.0, knee ends 0, slope 0.9
}

int Karvel::GetTailSize() const
{
  const IParam* filter = ParamAt(kFilter);
  return TailSamples(CurrentSampleRate(), SplitHzFor(filter->GetMin()), SplitHzFor(filter->GetMax()));
}

bool Karvel::WriteState(IByteChunk& chunk) const
{
  WriteEditorState(chunk);
  SerializeParams(chunk);
  return true;
}

int Karvel::ReadState(const IByteChunk& chunk, int startPos)
{
  const int pos = ReadEditorState(chunk, startPos);
  return UnserializeParams(chunk, pos);
}

void Karvel::ProcessAudio(sample** inputs, sample** outputs, int nFrames)
{
  constexpr auto relaxed = std::memory_order_relaxed;
  const double rate = CurrentSampleRate();
  SetSplitCoefficients(splitLeft, splitHz.load(relaxed), rate);
  SetSplitCoefficients(splitRight, splitHz.load(relaxed), rate);
  if (nFrames <= 0)
    return;

  // Working values are taken once per block.
  const double threshold = -negThresholdDb.load(relaxed);
  const double release = releaseMs.load(relaxed);
  const double mix = mixFraction.load(relaxed);
  const double dry = 1.0 - mix;
  const int32_t bypass = bypassSwitch.load(relaxed);

  compressor& d = dynamicsUnit;

  // After the first sample the detector runs with fixed settings: attack 1 ms, hold
  // 10 ms, release "Hold" ms at the follower's rate, ratio 20 at the "Gate" threshold.
  const double sr = d.sampleRate;
  DetectorSettings steady;
  steady.attackCoef = std::pow(0.01, 1.0 / (sr * 0.001));
  steady.releaseCoef = std::pow(0.01, 1.0 / ((release * sr) * 0.001));
  steady.holdSamples = TruncateToInt32(sr * 0.01);
  steady.thresholdDb = threshold;
  const double steadyRatio = 20.0;
  steady.slope = 1.0 - 1.0 / steadyRatio;
  steady.quietBound = std::exp(threshold / compressor::kDbPerNeper) * (1.0 - 1e-9);

  // The first sample runs with whatever settings construction, a reset or the last
  // block left.
  DetectorSettings first;
  first.attackCoef = d.attackCoef;
  first.releaseCoef = d.releaseCoef;
  first.holdSamples = d.holdSamples;
  first.thresholdDb = d.thresholdDb;
  first.slope = 1.0 - 1.0 / d.ratio;
  first.quietBound = -1.0; // no shortcut

  // The result of the last sample at the steady settings; the block's first sample
  // has settings of its own, so nothing carries over from the block before.
  GainMemo memo{std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0};

  // The samples are taken in chunks, each in three passes: (1) the offset, the
  // detector and the split filters, none of which depends on the gain; (2) the gains,
  // whose logarithms and exponentials are independent from sample to sample; (3) mix,
  // on/off choice and DC blocker. Pass 3 of one chunk runs interleaved with pass 1 of
  // the next, so that the filters' and the DC blockers' recurrences overlap, and both
  // channels share vector registers. Every sample sees exactly the arithmetic of the
  // per-sample order (the same IEEE operations in the same order); only independent
  // work moves between samples.
  const Buffers io{inputs[0], inputs[1], outputs[0], outputs[1]};
  InputState in{denormOffset, d.envelope, d.holdCount, LoadStereoSplit(splitLeft, splitRight)};
  OutputState out{denormOffset, v2d{wetLeft, wetRight}, v2d{dcPrevOutLeft, dcPrevOutRight},
                  v2d{dcPrevInLeft, dcPrevInRight}};
  const v2d mixV = {mix, mix};
  const v2d dryV = {dry, dry};
  double reduction = 0.0;

  Scratch* prev = &mScratch[1];
  int prevStart = 0;
  int prevCount = 0;
  for (int start = 0;; start += kScratchFrames)
  {
    const int count = start < nFrames ? std::min(kScratchFrames, nFrames - start) : 0;
    Scratch* const cur = prev == &mScratch[0] ? &mScratch[1] : &mScratch[0];
    const int both = std::min(count, prevCount);
    int n = 0;
    if (start == 0 && count > 0)
    {
      // the block's first sample runs with the settings it found
      TakeIn(in, io, 0, first, *cur, 0);
      n = 1;
    }
    for (; n < count; ++n)
    {
      TakeIn(in, io, start + n, steady, *cur, n);
      if (n < both)
        Emit(out, io, prevStart + n, *prev, n, mixV, dryV, bypass);
    }
    for (int m = both; m < prevCount; ++m)
      Emit(out, io, prevStart + m, *prev, m, mixV, dryV, bypass);
    if (count == 0)
      break;
    reduction = ComputeGains(*cur, count, start == 0, first, steady, memo);
    prev = cur;
    prevStart = start;
    prevCount = count;
  }

  StoreStereoSplit(in.split, splitLeft, splitRight);
  denormOffset = in.offset;
  wetLeft = out.wet[0];
  wetRight = out.wet[1];
  dcPrevOutLeft = out.dcOut[0];
  dcPrevOutRight = out.dcOut[1];
  dcPrevInLeft = out.dcIn[0];
  dcPrevInRight = out.dcIn[1];

  d.envelope = in.envelope;
  d.holdCount = in.holdCount;
  d.gainReductionDb = reduction;
  lastGainReductionDb = reduction;
  // the settings every sample after the first installs
  d.attackCoef = steady.attackCoef;
  d.releaseCoef = steady.releaseCoef;
  d.holdSamples = steady.holdSamples;
  d.ratio = steadyRatio;
  d.thresholdDb = threshold;
  d.kneeFactor = 0.0;
  d.kneeWidthDb = 0.0;
  d.kneeLowDb = threshold;
  d.kneeHighDb = threshold;
  d.limitMode = 0;
  d.slope = steady.slope;

  ClearNonFiniteState();
}

void Karvel::ClearNonFiniteState()
{
  for (splitFilter* f : {&splitLeft, &splitRight})
    if (!AllFinite({f->integ1, f->integ2, f->lastV1, f->lastV2, f->lastV3}))
      ClearSplitState(*f);
  if (!AllFinite({dcPrevOutLeft, dcPrevInLeft}))
    dcPrevOutLeft = dcPrevInLeft = 0.0;
  if (!AllFinite({dcPrevOutRight, dcPrevInRight}))
    dcPrevOutRight = dcPrevInRight = 0.0;
  if (!std::isfinite(dynamicsUnit.envelope))
    dynamicsUnit.envelope = 0.0;
  if (!std::isfinite(wetLeft))
    wetLeft = 0.0;
  if (!std::isfinite(wetRight))
    wetRight = 0.0;
}
