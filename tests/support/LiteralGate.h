/*
 * A reference model of the Karvel gate that tests compare bit for bit. SetParam stores each
 * parameter in an internal form, Reset prepares the dynamics unit for a sample rate, and Process
 * runs the per-sample chain of detector, gain computer, split filters, on/off switch and DC
 * blocker. Inside the loop the detector settings are rewritten after the gain computer has run.
 * Each sample's gain therefore uses settings written one sample earlier, or by Reset for the first
 * sample after it. Reset must come before Process.
 */
#pragma once
// The gate evaluated the long way: every per-sample formula as written, the detector
// settings (two powers included) recomputed at every sample, the working values read
// at every sample, and at the end of each block the carried state that is not finite
// cleared. The plug-in class must produce exactly the same bits.

#include "KarvelDynamics.h"

#include <cmath>
#include <cstdint>

class LiteralGate
{
public:
  // Per-channel split filter. The coefA values follow from splitHz, the mixM values weight the
  // input and the two nodes into the high part, and integ1 and integ2 carry the filter between
  // samples.
  struct Filter
  {
    double coefA1 = 0, coefA2 = 0, coefA3 = 0, mixM0 = 0, mixM1 = 0, mixM2 = 0;
    double shelfGain = 1, shelfGainRoot = 1;
    double integ1 = 0, integ2 = 0, lastV1 = 0, lastV2 = 0, lastV3 = 0;
  };

  // Holds 100 minus parameter 0, and the detector threshold is its negation: a parameter of 60
  // gives 40 here and a threshold of -40.
  double negThresholdDb = 100.0;
  double releaseMs = 100.0;
  double splitHz = 1.0;
  double mixFraction = 1.0;
  int32_t bypassSwitch = 1;
  compressor dynamicsUnit;
  double lastGainReductionDb = 0.0;
  Filter splitLeft, splitRight;
  double wetLeft = 0.0, wetRight = 0.0;
  // Flips sign every sample. It is added to the input and taken off the wet output again.
  double denormOffset = 1e-15;
  double dcPrevOutLeft = 0.0, dcPrevOutRight = 0.0, dcPrevInLeft = 0.0, dcPrevInRight = 0.0;
  double currentSampleRate = 44100.0;

  // Parameter value in its own unit, already constrained.
  void SetParam(int idx, double v)
  {
    switch (idx)
    {
      case 0: negThresholdDb = 100.0 - v; break;
      case 1: releaseMs = v; break;
      // Maps the parameter linearly: 0 gives 1 Hz and 100 gives 1001 Hz.
      case 2: splitHz = v * 10.0 + 1.0; break;
      case 3: mixFraction = v / 100.0; break;
      case 4: bypassSwitch = static_cast<int32_t>(v); break;
      default: break;
    }
  }

  void Reset(double rate)
  {
    currentSampleRate = rate;
    // The fields written after setup overwrite what setup chose. Step 5 recomputes slope from
    // ratio before using it, so 0.9 only mirrors ratio 10.
    dynamicsUnit.setup(0, 10.0, 100.0, 0.0, rate);
    dynamicsUnit.kneeFactor = 10.0;
    dynamicsUnit.ratio = 10.0;
    dynamicsUnit.kneeWidthDb = -0.0;
    dynamicsUnit.limitMode = 0;
    dynamicsUnit.gainReductionDb = 0.0;
    dynamicsUnit.thresholdDb = 0.0;
    dynamicsUnit.kneeLowDb = 0.0;
    dynamicsUnit.kneeHighDb = 0.0;
    dynamicsUnit.slope = 0.9;
  }

  void Process(double** inputs, double** outputs, int nFrames)
  {
    const double pi = 3.141592653589793;
    for (Filter* f : {&splitLeft, &splitRight})
    {
      // Coefficients are rebuilt at every block from splitHz and the rate. For 1 Hz at 44100 Hz, g
      // = tan(pi/44100), about 7.12e-5.
      const double g = std::tan((splitHz / currentSampleRate) * pi);
      // (g + 2) * g + 1 equals (1 + g)^2, so coefA1 is 1 / (1 + g)^2 and coefA2 and coefA3 scale
      // it by g and g^2.
      f->coefA1 = 1.0 / ((g + 2.0) * g + 1.0);
      f->coefA2 = f->coefA1 * g;
      f->coefA3 = f->coefA2 * g;
      f->mixM0 = 1.0;
      f->mixM1 = -2.0;
      f->mixM2 = -1.0;
      f->shelfGain = 1.0;
      f->shelfGainRoot = 1.0;
    }
    compressor& d = dynamicsUnit;
    for (int n = 0; n < nFrames; ++n)
    {
      // 1. offset
      denormOffset = -denormOffset;
      // The offset is written back into the caller's input buffers, not only into L and R.
      inputs[0][n] = inputs[0][n] + denormOffset;
      inputs[1][n] = inputs[1][n] + denormOffset;
      const double L = inputs[0][n];
      const double R = inputs[1][n];
      // 2. detector input
      const double x = std::fabs((L + R) * 0.5);
      // 3. envelope
      if (x > d.envelope)
      {
        // Attack moves the envelope toward x by the factor attackCoef and restarts the hold count.
        d.envelope = (d.envelope - x) * d.attackCoef + x;
        d.holdCount = 0;
      }
      else if (d.holdCount < d.holdSamples)
      {
        // While the hold count is below holdSamples, the envelope stays where it is even though
        // the input fell.
        d.holdCount = d.holdCount + 1;
      }
      else
      {
        d.envelope = (d.envelope - x) * d.releaseCoef + x;
      }
      // 4. level
      const double level = std::log(std::fabs(d.envelope)) * 8.685889638065037;
      // 5. gain computer
      d.slope = 1.0 - 1.0 / d.ratio;
      // Negative only when the level is above the threshold. With threshold -40, level -30 and
      // slope 0.95, r = -9.5.
      const double r = (d.thresholdDb - level) * d.slope;
      d.gainReductionDb = r < 0.0 ? r : 0.0;
      lastGainReductionDb = d.gainReductionDb;
      // 6. detector settings
      const double sr = d.sampleRate;
      // After sr * 0.001 samples the gap to the input shrinks to 0.01 of its size: 44.1 samples at
      // 44100 Hz.
      d.attackCoef = std::pow(0.01, 1.0 / (sr * 0.001));
      d.releaseCoef = std::pow(0.01, 1.0 / ((releaseMs * sr) * 0.001));
      // Truncates: 44100 Hz gives 441 samples.
      d.holdSamples = static_cast<int32_t>(sr * 0.01);
      d.ratio = 20.0;
      d.thresholdDb = -negThresholdDb;
      d.kneeFactor = 0.0;
      d.kneeWidthDb = 0.0;
      d.kneeLowDb = d.thresholdDb;
      d.kneeHighDb = d.thresholdDb;
      d.limitMode = 0;
      d.slope = 1.0 - 1.0 / d.ratio;
      // 7. gain
      const double gain = std::exp(lastGainReductionDb * 0.1151292546497);
      // 8., 9. split filters
      wetLeft = Wet(splitLeft, L, gain);
      wetRight = Wet(splitRight, R, gain);
      // 10. on/off
      if (bypassSwitch == 1)
      {
        outputs[0][n] = wetLeft - denormOffset;
        outputs[1][n] = wetRight - denormOffset;
      }
      else if (bypassSwitch == 0)
      {
        outputs[0][n] = L;
        outputs[1][n] = R;
      }
      // 11. DC blocker
      outputs[0][n] = DcBlock(outputs[0][n], dcPrevOutLeft, dcPrevInLeft);
      outputs[1][n] = DcBlock(outputs[1][n], dcPrevOutRight, dcPrevInRight);
    }
    // 12. end of the block: carried state that is not finite goes back to its
    // construction values, piece by piece.
    for (Filter* f : {&splitLeft, &splitRight})
    {
      // If any of the five values is not finite, all five go back to zero together, not only the
      // bad one.
      if (!(std::isfinite(f->integ1) && std::isfinite(f->integ2) && std::isfinite(f->lastV1) &&
            std::isfinite(f->lastV2) && std::isfinite(f->lastV3)))
        f->integ1 = f->integ2 = f->lastV1 = f->lastV2 = f->lastV3 = 0.0;
    }
    if (!(std::isfinite(dcPrevOutLeft) && std::isfinite(dcPrevInLeft)))
      dcPrevOutLeft = dcPrevInLeft = 0.0;
    if (!(std::isfinite(dcPrevOutRight) && std::isfinite(dcPrevInRight)))
      dcPrevOutRight = dcPrevInRight = 0.0;
    if (!std::isfinite(d.envelope))
      d.envelope = 0.0;
    if (!std::isfinite(wetLeft))
      wetLeft = 0.0;
    if (!std::isfinite(wetRight))
      wetRight = 0.0;
  }

private:
  // One filter step. node3 is the input minus integ2; node1 and node2 follow from the
  // coefficients; each integrator becomes twice its node minus its old value.
  double Wet(Filter& f, double s, double gain)
  {
    const double node3 = s - f.integ2;
    const double node1 = f.coefA1 * f.integ1 + f.coefA2 * node3;
    const double node2 = (f.coefA2 * f.integ1 + f.integ2) + f.coefA3 * node3;
    f.lastV1 = node1;
    f.lastV2 = node2;
    f.lastV3 = node3;
    f.integ1 = 2.0 * node1 - f.integ1;
    f.integ2 = 2.0 * node2 - f.integ2;
    const double high = (f.mixM0 * s + f.mixM1 * node1) + f.mixM2 * node2;
    // With mixFraction 0 the input passes unchanged; with 1 only the gated part (s - high * gain)
    // remains.
    return (s - high * gain) * mixFraction + s * (1.0 - mixFraction);
  }

  static double DcBlock(double o, double& prevOut, double& prevIn)
  {
    // y = 0.999 * prevOut + o - prevIn. A constant input therefore decays toward zero at the
    // output.
    const double y = (prevOut * 0.999 + o) - prevIn;
    prevOut = y;
    prevIn = o;
    return y;
  }
};
