#pragma once
// Deterministic test signals.

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace testsignals {

// A small linear congruential generator: the same numbers on every platform.
class Lcg
{
public:
  explicit Lcg(uint32_t seed) : mState(seed) {}
  // Uniform in [-1, 1).
  double Next()
  {
    mState = mState * 1664525u + 1013904223u;
    return static_cast<double>(mState >> 8) / 8388608.0 - 1.0;
  }

private:
  uint32_t mState;
};

// Noise bursts: phases of phaseFrames frames each, at the levels in turn and then
// again from the first, so that a gate opens, holds and closes. A level of zero is a
// silent gap.
class NoiseBursts
{
public:
  NoiseBursts(uint32_t seed, uint32_t phaseFrames, std::vector<float> levels)
    : mNoise(seed), mPhaseFrames(phaseFrames), mLevels(std::move(levels))
  {
  }
  float Next()
  {
    // The generator's values are multiples of 2^-23 in [-1, 1): exact as floats.
    const float noise = static_cast<float>(mNoise.Next());
    const float level = mLevels[(mCount++ / mPhaseFrames) % mLevels.size()];
    return noise * level;
  }

private:
  Lcg mNoise;
  uint32_t mPhaseFrames;
  std::vector<float> mLevels;
  uint32_t mCount = 0;
};

// A speech-like test signal: syllables of a few voiced harmonics with a fluttering
// pitch and an amplitude envelope, separated by pauses, over low noise.
inline std::vector<double> SpeechLike(int frames, double rate, uint32_t seed, double noiseLevel = 0.001)
{
  const double pi = 3.141592653589793;
  std::vector<double> out(static_cast<size_t>(frames));
  Lcg noise(seed);
  double phase = 0.0;
  for (int n = 0; n < frames; ++n)
  {
    const double t = n / rate;
    // 0.45 s syllables, 0.2 s pauses
    const double cycle = std::fmod(t, 0.65);
    double amp = 0.0;
    if (cycle < 0.45)
      amp = 0.4 * std::sin(pi * cycle / 0.45) * (0.6 + 0.4 * std::sin(2 * pi * 3.0 * t));
    const double f0 = 140.0 + 30.0 * std::sin(2 * pi * 1.3 * t);
    phase += 2 * pi * f0 / rate;
    double v = 0.0;
    for (int h = 1; h <= 6; ++h)
      v += std::sin(phase * h) / h;
    out[static_cast<size_t>(n)] = amp * v * 0.5 + noiseLevel * noise.Next();
  }
  return out;
}

} // namespace testsignals
