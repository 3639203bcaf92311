// The envelope follower and the gain computer.

#include "KarvelDynamics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(envFollower, SetupComputesCoefficientsAndHold)
{
  compressor f;
  f.setup(0, 10.0, 100.0, 0.5, 44100.0);
  EXPECT_EQ(f.attackCoef, std::pow(0.01, 1.0 / ((10.0 * 44100.0) * 0.001)));
  EXPECT_EQ(f.releaseCoef, std::pow(0.01, 1.0 / ((100.0 * 44100.0) * 0.001)));
  EXPECT_EQ(f.holdSamples, 22); // 22.05 truncated
  EXPECT_EQ(f.envelope, 0.0);
  EXPECT_EQ(f.holdCount, 0);
  EXPECT_EQ(f.sampleRate, 44100.0);
  // The attack coefficient covers 99 % of the way in 441 samples.
  EXPECT_NEAR(std::pow(f.attackCoef, 441.0), 0.01, 1e-12);
}

TEST(envFollower, ZeroTimesFollowTheMagnitudeAtOnce)
{
  compressor f;
  f.setup(0, 0.0, 0.0, 0.0, 48000.0);
  EXPECT_EQ(f.attackCoef, 0.0);
  EXPECT_EQ(f.releaseCoef, 0.0);
  for (double s : {0.5, -0.25, 0.75, 0.0, -1.0})
    EXPECT_EQ(f.envFollower::process(s), std::fabs(s));
}

TEST(envFollower, HoldsForHoldSamplesThenReleases)
{
  compressor f;
  f.setup(0, 0.0, 100.0, 0.0, 48000.0);
  f.holdSamples = 3;
  EXPECT_EQ(f.envFollower::process(1.0), 1.0); // rise
  for (int i = 1; i <= 3; ++i)
  {
    EXPECT_EQ(f.envFollower::process(0.0), 1.0);
    EXPECT_EQ(f.holdCount, i);
  }
  // the fourth sample not above the envelope releases
  EXPECT_EQ(f.envFollower::process(0.0), f.releaseCoef);
  EXPECT_EQ(f.holdCount, 3);
  // a rise during the hold restarts the count
  f.envFollower::process(2.0);
  f.envFollower::process(0.0);
  EXPECT_EQ(f.holdCount, 1);
  f.envFollower::process(3.0);
  EXPECT_EQ(f.holdCount, 0);
}

TEST(envFollower, EqualMagnitudeIsNoRise)
{
  compressor f;
  f.setup(0, 0.0, 50.0, 0.0, 48000.0);
  f.holdSamples = 1;
  f.envFollower::process(0.5);
  f.envFollower::process(-0.5); // equal: counts a hold sample
  EXPECT_EQ(f.holdCount, 1);
  EXPECT_EQ(f.envelope, 0.5);
  f.envFollower::process(0.5); // equal during the release: difference 0
  EXPECT_EQ(f.envelope, 0.5);
  EXPECT_EQ(f.holdCount, 1);
}

TEST(compressor, ConstructionState)
{
  compressor c;
  EXPECT_EQ(c.attackCoef, std::pow(0.01, 1.0 / ((5.0 * 44100.0) * 0.001)));
  EXPECT_EQ(c.releaseCoef, std::pow(0.01, 1.0 / ((50.0 * 44100.0) * 0.001)));
  EXPECT_EQ(c.holdSamples, 0);
  EXPECT_EQ(c.sampleRate, 44100.0);
  EXPECT_EQ(c.detectMode, 0);
  EXPECT_EQ(c.limitMode, 0);
  EXPECT_EQ(c.gainReductionDb, 0.0);
  EXPECT_EQ(c.kneeFactor, 0.0);
  EXPECT_EQ(c.ratio, 4.0);
  EXPECT_EQ(c.thresholdDb, 0.0);
  EXPECT_EQ(c.kneeWidthDb, 0.0);
  EXPECT_TRUE(std::signbit(c.kneeWidthDb));
  EXPECT_EQ(c.kneeLowDb, 0.0);
  EXPECT_EQ(c.kneeHighDb, 0.0);
  EXPECT_EQ(c.slope, 0.75);
}

TEST(compressor, HardKneeTenDecibelsOver)
{
  compressor c;
  c.thresholdDb = -20.0;
  c.updateDependents();
  EXPECT_EQ(c.computeGainReduction(-10.0), -7.5);
  EXPECT_NEAR(std::exp(-7.5 * compressor::kNeperPerDb), 0.4217, 5e-5);
  EXPECT_EQ(c.computeGainReduction(-20.0), 0.0);
  EXPECT_EQ(c.computeGainReduction(-35.0), 0.0);
  EXPECT_EQ(c.computeGainReduction(std::numeric_limits<double>::quiet_NaN()), 0.0);
  EXPECT_EQ(c.computeGainReduction(-std::numeric_limits<double>::infinity()), 0.0);
}

TEST(compressor, SoftKneeMeetsTheHardCurveAndKeepsSlope)
{
  compressor c;
  c.thresholdDb = -20.0;
  c.kneeFactor = 0.5; // width 10 dB: knee from -25 to -15
  c.updateDependents();
  ASSERT_EQ(c.kneeWidthDb, 10.0);
  ASSERT_EQ(c.kneeLowDb, -25.0);
  ASSERT_EQ(c.kneeHighDb, -15.0);
  // inside: -slope x (level - low)^2 / (2 x width)
  EXPECT_DOUBLE_EQ(c.computeGainReduction(-20.0), -0.75 * 25.0 / 20.0);
  EXPECT_EQ(c.slope, 0.75);
  // at the ends the hard knee applies
  EXPECT_EQ(c.computeGainReduction(-25.0), 0.0);
  EXPECT_EQ(c.computeGainReduction(-15.0), (-20.0 - -15.0) * 0.75);
  // above the knee the full slope
  EXPECT_EQ(c.computeGainReduction(-10.0), -7.5);
}

TEST(compressor, KneeWidthZeroOrNegativeZeroIsHard)
{
  compressor c;
  c.thresholdDb = -20.0;
  c.updateDependents(); // kneeFactor 0: width -0.0... or 0
  for (double width : {0.0, -0.0})
  {
    c.kneeWidthDb = width;
    c.kneeLowDb = c.kneeHighDb = -20.0;
    EXPECT_EQ(c.computeGainReduction(-19.0), -0.75);
  }
}

TEST(compressor, ProcessOfSilenceLeavesTheSampleUnchanged)
{
  compressor c;
  // envelope 0: level -inf, no reduction, gain 1
  EXPECT_EQ(c.process(0.0), 0.0);
  EXPECT_EQ(c.gainReductionDb, 0.0);
  compressor d;
  d.setup(0, 0.0, 0.0, 0.0, 44100.0);
  d.thresholdDb = -20.0;
  d.updateDependents();
  // envelope 0.1 = -20 dB exactly at the threshold (within rounding): gain 1 or a hair below
  const double y = d.process(-0.5);
  EXPECT_EQ(d.envelope, 0.5);
  const double level = std::log(0.5) * compressor::kDbPerNeper;
  EXPECT_EQ(y, -0.5 * std::exp(((-20.0 - level) * 0.75) * compressor::kNeperPerDb));
}

TEST(TruncateToInt32, TruncatesTowardZeroAndSaturates)
{
  EXPECT_EQ(TruncateToInt32(110.25), 110);
  EXPECT_EQ(TruncateToInt32(-2.9), -2);
  EXPECT_EQ(TruncateToInt32(1e12), INT32_MAX);
  EXPECT_EQ(TruncateToInt32(-1e12), INT32_MIN);
  EXPECT_EQ(TruncateToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
}
