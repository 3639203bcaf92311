#pragma once
// Level detector and gain computer of the gate.

#include <cstdint>

// Peak envelope follower with attack, hold and release.
class envFollower
{
public:
  envFollower() { envFollower::setup(0, 5.0, 50.0, 0.0, 44100.0); }

  // Sets the coefficients for the given times (ms) and rate (Hz); clears the envelope.
  virtual void setup(int32_t mode, double attackMs, double releaseMs, double holdMs, double rate);
  // One envelope update; returns the new envelope.
  virtual double process(double sample);

  double attackCoef;
  double releaseCoef;
  double envelope;
  double sampleRate;
  int32_t holdCount;
  int32_t holdSamples;
  int32_t detectMode;

  ~envFollower() = default;

protected:
  // A rise follows at the attack rate and restarts the hold; otherwise the envelope
  // stands still while the hold lasts and then follows at the release rate.
  void updateEnvelope(double magnitude)
  {
    if (magnitude > envelope)
    {
      envelope = (envelope - magnitude) * attackCoef + magnitude;
      holdCount = 0;
    }
    else if (holdCount < holdSamples)
    {
      ++holdCount;
    }
    else
    {
      envelope = (envelope - magnitude) * releaseCoef + magnitude;
    }
  }
};

// Gain computer in decibels on top of the envelope follower.
class compressor : public envFollower
{
public:
  // dB per natural-log unit and back; used exactly as written.
  static constexpr double kDbPerNeper = 8.685889638065037;
  static constexpr double kNeperPerDb = 0.1151292546497;

  compressor();
  ~compressor() = default;

  // Envelope update, gain computation; returns the sample times the linear gain.
  double process(double sample) override;

  // Sets kneeWidthDb, kneeLowDb, kneeHighDb and slope from thresholdDb, kneeFactor,
  // ratio and limitMode.
  void updateDependents();
  // Gain reduction in dB (0 or below) for a level in dB; stores it in gainReductionDb.
  double computeGainReduction(double levelDb);

  double gainReductionDb;
  double kneeFactor;
  double ratio;
  double thresholdDb;
  double kneeWidthDb;
  double kneeLowDb;
  double kneeHighDb;
  double slope;
  int32_t limitMode;
};

// Hard-knee reduction: the negative part of (threshold - level) x slope; 0 otherwise,
// including when the product is not a number.
inline double HardKneeReduction(double thresholdDb, double levelDb, double slope)
{
  const double r = (thresholdDb - levelDb) * slope;
  return r < 0.0 ? r : 0.0;
}

// Truncates toward zero into int32, saturating outside its range (NaN gives 0).
inline int32_t TruncateToInt32(double v)
{
  if (!(v > -2147483649.0))
    return v != v ? 0 : INT32_MIN;
  if (!(v < 2147483648.0))
    return INT32_MAX;
  return static_cast<int32_t>(v);
}
