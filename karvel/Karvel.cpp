#include "Karvel.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace iplug;

namespace {

constexpr double kPi = 3.141592653589793;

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
  return c;
}

void ClearSplitFilter(splitFilter& f)
{
  f.coefA1 = f.coefA2 = f.coefA3 = 0.0;
  f.mixM0 = f.mixM1 = f.mixM2 = 0.0;
  f.shelfGain = 1.0;
  f.shelfGainRoot = 1.0;
  f.integ1 = f.integ2 = 0.0;
  f.lastV1 = f.lastV2 = f.lastV3 = 0.0;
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

// One sample through the filter; returns the high band. The output weights are those
// SetSplitCoefficients installs (1, -2, -1).
inline double RunHighPass(splitFilter& f, double s)
{
  const double node3 = s - f.integ2;
  const double node1 = f.coefA1 * f.integ1 + f.coefA2 * node3;
  const double node2 = (f.coefA2 * f.integ1 + f.integ2) + f.coefA3 * node3;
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
  // Envelopes at or below this give a level provably at or below the threshold, so
  // no reduction and a gain of exactly 1; -1 turns the shortcut off.
  double quietBound;
};

// Gain reductions already computed for one envelope at the steady settings.
struct GainMemo
{
  double envelope = std::numeric_limits<double>::quiet_NaN();
  double thresholdDb = 0.0;
  double reductionDb = 0.0;
  double gain = 1.0;
};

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
  ParamAt(kFilter)->DefineRealParam("Filter", 0.0, 0.0, 100.0, 1.0, "%", 0, "", ShapeLinear, IParam::kUnitCustom);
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
    case kFilter: splitHz.store(v * 10.0 + 1.0, relaxed); break;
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
  first.quietBound = -1.0;

  GainMemo memo;
  memo.envelope = mGainMemoEnvelope;
  memo.thresholdDb = mGainMemoThreshold;
  memo.reductionDb = mGainMemoReduction;
  memo.gain = mGainMemoGain;
  if (!(memo.thresholdDb == threshold))
    memo.envelope = std::numeric_limits<double>::quiet_NaN();

  // Locals keep the state in registers: the sample buffers could alias members.
  sample* const inL = inputs[0];
  sample* const inR = inputs[1];
  sample* const outL = outputs[0];
  sample* const outR = outputs[1];
  splitFilter fl = splitLeft;
  splitFilter fr = splitRight;
  double offset = denormOffset;
  double envelope = d.envelope;
  int32_t holdCount = d.holdCount;
  double reduction = 0.0;
  double wetL = wetLeft;
  double wetR = wetRight;
  double dcOutL = dcPrevOutLeft, dcInL = dcPrevInLeft;
  double dcOutR = dcPrevOutRight, dcInR = dcPrevInRight;

  double* const envelopes = mScratch.envelope;
  double* const gains = mScratch.gain;
  double* const highL = mScratch.highLeft;
  double* const highR = mScratch.highRight;

  // The samples are taken in chunks, each in three passes: the detector and the split
  // filters (no dependence on the gain), then the gains (logarithm and exponential,
  // independent from sample to sample), then mix, on/off choice and DC blocker. Every
  // sample sees exactly the arithmetic of the per-sample order; only independent work
  // moves between samples.
  for (int start = 0; start < nFrames; start += kScratchFrames)
  {
    const int count = std::min(kScratchFrames, nFrames - start);
    sample* const cl = inL + start;
    sample* const cr = inR + start;
    const double chunkOffset = offset;

    // Pass 1: offset into the inputs, envelope with hold, high bands.
    for (int n = 0; n < count; ++n)
    {
      const DetectorSettings& s = (start == 0 && n == 0) ? first : steady;
      offset = -offset;
      const double L = cl[n] + offset;
      const double R = cr[n] + offset;
      cl[n] = L;
      cr[n] = R;

      const double x = std::fabs((L + R) * 0.5);
      const double rise = (envelope - x) * s.attackCoef + x;
      const double fall = (envelope - x) * s.releaseCoef + x;
      const bool up = x > envelope;
      const bool holding = holdCount < s.holdSamples;
      envelope = up ? rise : (holding ? envelope : fall);
      holdCount = up ? 0 : (holding ? holdCount + 1 : holdCount);
      envelopes[n] = envelope;

      highL[n] = RunHighPass(fl, L);
      highR[n] = RunHighPass(fr, R);
    }

    // Pass 2: gains. An envelope at or below the quiet bound needs no reduction; one
    // equal to the last computed envelope reuses its gain.
    for (int n = 0; n < count; ++n)
    {
      const bool isFirst = start == 0 && n == 0;
      const DetectorSettings& s = isFirst ? first : steady;
      const double e = envelopes[n];
      if (e <= s.quietBound)
      {
        reduction = 0.0;
        gains[n] = 1.0;
      }
      else if (!isFirst && e == memo.envelope)
      {
        reduction = memo.reductionDb;
        gains[n] = memo.gain;
      }
      else
      {
        const double level = std::log(std::fabs(e)) * compressor::kDbPerNeper;
        reduction = HardKneeReduction(s.thresholdDb, level, s.slope);
        gains[n] = std::exp(reduction * compressor::kNeperPerDb);
        if (!isFirst)
        {
          memo.envelope = e;
          memo.reductionDb = reduction;
          memo.gain = gains[n];
        }
      }
    }

    // Pass 3: wet samples, on/off choice, DC blocker.
    sample* const ol = outL + start;
    sample* const orr = outR + start;
    double o = chunkOffset;
    for (int n = 0; n < count; ++n)
    {
      o = -o;
      const double L = cl[n];
      const double R = cr[n];
      wetL = (L - highL[n] * gains[n]) * mix + L * dry;
      wetR = (R - highR[n] * gains[n]) * mix + R * dry;

      double oL, oR;
      if (bypass == 1)
      {
        oL = wetL - o;
        oR = wetR - o;
      }
      else if (bypass == 0)
      {
        oL = L;
        oR = R;
      }
      else
      {
        oL = ol[n];
        oR = orr[n];
      }

      const double yL = (dcOutL * 0.999 + oL) - dcInL;
      dcOutL = yL;
      dcInL = oL;
      ol[n] = yL;
      const double yR = (dcOutR * 0.999 + oR) - dcInR;
      dcOutR = yR;
      dcInR = oR;
      orr[n] = yR;
    }
  }

  d.envelope = envelope;
  d.holdCount = holdCount;
  d.gainReductionDb = reduction;
  lastGainReductionDb = reduction;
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

  splitLeft = fl;
  splitRight = fr;
  wetLeft = wetL;
  wetRight = wetR;
  denormOffset = offset;
  dcPrevOutLeft = dcOutL;
  dcPrevInLeft = dcInL;
  dcPrevOutRight = dcOutR;
  dcPrevInRight = dcInR;

  mGainMemoEnvelope = memo.envelope;
  mGainMemoThreshold = threshold;
  mGainMemoReduction = memo.reductionDb;
  mGainMemoGain = memo.gain;
}
