// The framework pieces the plug-in stands on: parameters, the state chunk, layouts.

#include "plug/IByteChunk.h"
#include "plug/IParam.h"
#include "plug/IoLayouts.h"

#include <gtest/gtest.h>

#include <limits>

using namespace iplug;

// Without the stepped flag a step of 1 does not round: 37.25 is stored as given. Set only clamps
// to [min, max], so 150 becomes 100 and -3 becomes 0.
TEST(IParam, RealParameterKeepsValuesBetweenStepsAndClamps)
{
  IParam p;
  p.DefineRealParam("Filter", 0.0, 0.0, 100.0, 1.0, "%");
  EXPECT_FALSE(p.IsStepped());
  EXPECT_EQ(p.GetStepCount(), 0);
  struct { double in, stored; } cases[] = {{37.5, 37.5}, {37.25, 37.25}, {150.0, 100.0}, {-3.0, 0.0}, {100.0, 100.0}};
  for (auto c : cases)
  {
    p.Set(c.in);
    EXPECT_EQ(p.Value(), c.stored) << c.in;
  }
}

TEST(IParam, SteppedParameterRoundsHalvesAwayFromZeroThenClamps)
{
  IParam p;
  p.DefineIntegerParam("Bypass", 1, 0, 1);
  EXPECT_TRUE(p.IsStepped());
  EXPECT_EQ(p.GetStepCount(), 1);
  EXPECT_EQ(p.Value(), 1.0);
  struct { double in, stored; } cases[] = {{0.6, 1.0}, {0.5, 1.0}, {0.49, 0.0}, {-0.5, 0.0}, {7.0, 1.0}, {0.0, 0.0}};
  for (auto c : cases)
  {
    p.Set(c.in);
    EXPECT_EQ(p.Value(), c.stored) << c.in;
  }
}

TEST(IParam, NotANumberLeavesTheValueAlone)
{
  IParam p;
  p.DefineRealParam("Hold", 100.0, 10.0, 1000.0, 1.0, "ms");
  p.Set(250.0);
  // Both setters report false on NaN and keep the 250 stored before.
  EXPECT_FALSE(p.Set(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(p.SetNormalized(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(p.Value(), 250.0);
}

// ToNormalized maps min..max linearly onto 0..1 and FromNormalized maps it back with clamping.
TEST(IParam, NormalisedConversionIsLinear)
{
  IParam p;
  p.DefineRealParam("Hold", 100.0, 10.0, 1000.0, 1.0, "ms");
  EXPECT_EQ(p.ToNormalized(10.0), 0.0);
  EXPECT_EQ(p.ToNormalized(1000.0), 1.0);
  // (100 - 10) / (1000 - 10) = 90 / 990; FromNormalized(0.5) = 10 + 0.5 x 990 = 505, and 2.0
  // clamps to the maximum.
  EXPECT_EQ(p.ToNormalized(100.0), 90.0 / 990.0);
  EXPECT_EQ(p.FromNormalized(0.5), 505.0);
  EXPECT_EQ(p.FromNormalized(2.0), 1000.0);
  p.SetNormalized(0.0);
  EXPECT_EQ(p.Value(), 10.0);
}

// The number of decimals shown follows the step: step 1 shows "40" and step 0.01 shows "0.25".
// StringToValue returns false for text that is not a number.
TEST(IParam, DisplayTextFollowsTheStep)
{
  IParam real;
  real.DefineRealParam("Gate", 0.0, 0.0, 100.0, 1.0, "%");
  EXPECT_EQ(real.GetDisplayText(40.0), "40");
  IParam fine;
  fine.DefineRealParam("Fine", 0.0, 0.0, 1.0, 0.01, "");
  EXPECT_EQ(fine.GetDisplayText(0.25), "0.25");
  IParam integer;
  integer.DefineIntegerParam("Bypass", 1, 0, 1);
  EXPECT_EQ(integer.GetDisplayText(), "1");
  double v = 0;
  EXPECT_TRUE(real.StringToValue("42.5", v));
  EXPECT_EQ(v, 42.5);
  EXPECT_FALSE(real.StringToValue("loud", v));
}

// Values are appended little-endian in call order, 4 + 4 + 8 bytes. Each Get takes a byte position
// and returns the position just after the value.
TEST(IByteChunk, LittleEndianValuesAndReadsPastTheEnd)
{
  IByteChunk c;
  c.PutInt32(394);
  c.PutFloat32(1.5f);
  c.PutFloat64(-2.0);
  ASSERT_EQ(c.Size(), 16);
  const uint8_t expected[16] = {0x8a, 0x01, 0, 0, 0, 0, 0xc0, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0xc0};
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(c.GetData()[i], expected[i]) << i;

  int32_t i32 = 0;
  float f32 = 0;
  double f64 = 0;
  EXPECT_EQ(c.GetInt32(i32, 0), 4);
  EXPECT_EQ(i32, 394);
  EXPECT_EQ(c.GetFloat32(f32, 4), 8);
  EXPECT_EQ(f32, 1.5f);
  EXPECT_EQ(c.GetFloat64(f64, 8), 16);
  EXPECT_EQ(f64, -2.0);
  // Reading 8 bytes from position 9 would run past byte 16, and a negative position also fails.
  // Both return -1 and set the output to 0 rather than leaving it alone.
  EXPECT_EQ(c.GetFloat64(f64, 9), -1);
  EXPECT_EQ(f64, 0.0);
  EXPECT_EQ(c.GetInt32(i32, -1), -1);
  EXPECT_EQ(i32, 0);
}

// Spaces separate configurations, '-' separates inputs from outputs, and '.' separates buses.
// maxNIn/OutBuses count buses per side, while maxNIn/OutChans hold the largest channel count on
// one bus.
TEST(ParseIoLayouts, ConfigurationsBusesAndLargestCounts)
{
  IoLayoutInfo info = ParseIoLayouts("1-1 2-2");
  ASSERT_EQ(info.configs.size(), 2u);
  EXPECT_EQ(info.configs[0].buses[kInput], std::vector<int>{1});
  EXPECT_EQ(info.configs[0].buses[kOutput], std::vector<int>{1});
  EXPECT_EQ(info.configs[1].buses[kInput], std::vector<int>{2});
  EXPECT_EQ(info.configs[1].buses[kOutput], std::vector<int>{2});
  EXPECT_EQ(info.maxNInBuses, 1);
  EXPECT_EQ(info.maxNOutBuses, 1);
  EXPECT_EQ(info.maxNInChans, 2);
  EXPECT_EQ(info.maxNOutChans, 2);

  info = ParseIoLayouts("2-2 2.2-2 *-2.2.2");
  ASSERT_EQ(info.configs.size(), 3u);
  EXPECT_EQ(info.configs[1].buses[kInput], (std::vector<int>{2, 2}));
  // '*' is stored as a channel count of -1, which NChansOnBus hands back as a negative count.
  EXPECT_EQ(info.configs[2].buses[kInput], std::vector<int>{-1});
  EXPECT_LT(info.configs[2].NChansOnBus(kInput, 0), 0);
  EXPECT_EQ(info.configs[2].buses[kOutput], (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(info.maxNInBuses, 2);
  EXPECT_EQ(info.maxNOutBuses, 3);

  EXPECT_TRUE(ParseIoLayouts("").configs.empty());
  EXPECT_TRUE(ParseIoLayouts(nullptr).configs.empty());
  // An unreadable configuration is dropped, and the valid one before it is kept.
  EXPECT_EQ(ParseIoLayouts("1-1 junk").configs.size(), 1u);
}
