/*
 * Turns attack, release and hold times into per-sample coefficients, then, per sample, follows the
 * envelope, converts it to dB, computes the reduction and applies it as a linear gain. Call
 * updateDependents after any change to thresholdDb, kneeFactor, ratio or limitMode.
 */
#include "KarvelDynamics.h"

#include <cmath>

void envFollower::setup(int32_t mode, double attackMs, double releaseMs, double holdMs, double rate)
{
  detectMode = mode;
  sampleRate = rate;
  // The gap to the target shrinks to 1% over attackMs; 5 ms at 44100 Hz spans 220.5 samples,
  // giving 0.01^(1/220.5).
  attackCoef = std::pow(0.01, 1.0 / ((attackMs * rate) * 0.001));
  releaseCoef = std::pow(0.01, 1.0 / ((releaseMs * rate) * 0.001));
  envelope = 0.0;
  holdCount = 0;
  holdSamples = TruncateToInt32((holdMs / 1000.0) * rate);
}

double envFollower::process(double sample)
{
  updateEnvelope(std::fabs(sample));
  return envelope;
}

compressor::compressor()
{
  envFollower::setup(0, 5.0, 50.0, 0.0, 44100.0);
  limitMode = 0;
  gainReductionDb = 0.0;
  kneeFactor = 0.0;
  ratio = 4.0;
  thresholdDb = 0.0;
  updateDependents();
}

void compressor::updateDependents()
{
  kneeWidthDb = thresholdDb * kneeFactor * -1.0;
  kneeLowDb = thresholdDb - kneeWidthDb * 0.5;
  kneeHighDb = kneeWidthDb * 0.5 + thresholdDb;
  slope = limitMode == 0 ? 1.0 - 1.0 / ratio : 1.0;
}

double compressor::computeGainReduction(double levelDb)
{
  if (kneeWidthDb > 0.0 && kneeLowDb < levelDb && levelDb < kneeHighDb)
  {
    // Threshold -20, kneeFactor 0.5 and ratio 4 give width 10, a knee from -25 to -15 and slope
    // 0.75; level -20 yields -5 × 0.1875 = -0.9375 dB.
    const double kneeSlope = (levelDb - kneeLowDb) / kneeWidthDb * 0.5 * slope;
    gainReductionDb = (kneeLowDb - levelDb) * kneeSlope;
  }
  else
  {
    gainReductionDb = HardKneeReduction(thresholdDb, levelDb, slope);
  }
  return gainReductionDb;
}

double compressor::process(double sample)
{
  updateEnvelope(std::fabs(sample));
  computeGainReduction(std::log(std::fabs(envelope)) * kDbPerNeper);
  return sample * std::exp(gainReductionDb * kNeperPerDb);
}
