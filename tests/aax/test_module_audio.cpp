// Audio through Karvel-aax: 32-bit blocks through the registered processing
// procedure, compared bit for bit with the plug-in class driven directly.

#include "AaxHost.h"
#include "Signals.h"
#include "Karvel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace aaxhost;

namespace {

// Deterministic test signal: noise bursts of changing level with silent gaps, so that
// the gate opens, holds and closes.
testsignals::NoiseBursts Bursts(uint32_t seed)
{
  return testsignals::NoiseBursts(seed, 1500, {0.9f, 0.0f, 0.02f, 0.3f, 0.0f, 0.001f});
}

struct Change
{
  int beforeBlock;
  const char* id; // AAX identifier: "1".."5" or the master bypass
  double value;   // normalised
};

struct AudioCase
{
  const char* title;
  bool stereo;
  float rate;
  std::vector<int> blocks;
  std::vector<Change> changes;
};

// The module loaded, started and registered with a recording collection.
class AaxModuleAudio : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(module.Load(KARVEL_AAX_MODULE)) << module.Error();
    ASSERT_EQ(module.Startup(&services), AAX_SUCCESS);
    ASSERT_EQ(module.RegisterPlugin(&collection), AAX_SUCCESS);
    ASSERT_NE(collection.Effect(), nullptr);
  }
  void TearDown() override
  {
    module.Shutdown();
    module.Unload();
  }

  Module module;
  HostServices services;
  Collection collection;
};

class AaxAudio : public AaxModuleAudio, public ::testing::WithParamInterface<AudioCase>
{
};

uint32_t Bits(float f)
{
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

TEST_P(AaxAudio, EqualsThePlugInClassBitForBit)
{
  const AudioCase& ac = GetParam();
  EffectDescriptor* effect = collection.Effect();
  const ComponentDescriptor& component = *effect->components[ac.stereo ? 1 : 0];
  const int32_t stem = ac.stereo ? AAX_eStemFormat_Stereo : AAX_eStemFormat_Mono;
  ASSERT_EQ(component.Property(AAX_eProperty_InputStemFormat), stem);
  const int nChans = ac.stereo ? 2 : 1;

  AAX_IEffectParameters* instance = effect->ParamsProc()();
  ASSERT_NE(instance, nullptr);
  instance->AddRef();
  Controller controller(ac.rate, stem, stem);
  ASSERT_EQ(instance->Initialize(&controller), AAX_SUCCESS);

  // The reference: reset at set-up (the rate as the host delivers it), and again
  // before every block longer than any before it.
  Karvel reference(nullptr);
  reference.SetupProcessing(static_cast<double>(ac.rate), 0);
  int referenceMax = 0;
  bool bypassed = false;

  testsignals::NoiseBursts signals[2] = {Bursts(12345u), Bursts(777u)};
  for (size_t k = 0; k < ac.blocks.size(); ++k)
  {
    for (const Change& c : ac.changes)
    {
      if (c.beforeBlock != static_cast<int>(k))
        continue;
      ASSERT_EQ(instance->UpdateParameterNormalizedValue(c.id, c.value), AAX_SUCCESS);
      if (std::strcmp(c.id, AAX_MASTER_BYPASS_ID) == 0)
        bypassed = c.value >= 0.5;
      else
        reference.SetParameterValueFromHost(std::atoi(c.id) - 1, c.value);
    }

    const int n = ac.blocks[k];
    std::vector<float> in[2], out[2];
    float* inPtrs[2];
    float* outPtrs[2];
    for (int c = 0; c < nChans; ++c)
    {
      in[c].resize(static_cast<size_t>(n));
      for (float& s : in[c])
        s = signals[c].Next();
      out[c].assign(static_cast<size_t>(n), -7.0f);
      inPtrs[c] = in[c].data();
      outPtrs[c] = out[c].data();
    }
    const std::vector<float> inCopy[2] = {in[0], in[1]};
    RenderBlock(component, instance, inPtrs, outPtrs, n);
    for (int c = 0; c < nChans; ++c)
      ASSERT_EQ(in[c], inCopy[c]) << "the host's input was changed";

    if (bypassed)
    {
      for (int c = 0; c < nChans; ++c)
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(Bits(out[c][static_cast<size_t>(i)]), Bits(in[c][static_cast<size_t>(i)]))
            << "bypassed block " << k << " channel " << c << " frame " << i;
      continue;
    }

    if (n > referenceMax)
    {
      referenceMax = n;
      reference.SetupProcessing(static_cast<double>(ac.rate), n);
    }
    std::vector<double> rin[2], rout[2];
    for (int c = 0; c < 2; ++c)
    {
      rin[c].assign(static_cast<size_t>(n), 0.0);
      rout[c].assign(static_cast<size_t>(n), 0.0);
      if (c < nChans)
        for (int i = 0; i < n; ++i)
          rin[c][static_cast<size_t>(i)] = static_cast<double>(in[c][static_cast<size_t>(i)]);
    }
    double* rinPtrs[2] = {rin[0].data(), rin[1].data()};
    double* routPtrs[2] = {rout[0].data(), rout[1].data()};
    reference.ProcessAudio(rinPtrs, routPtrs, n);
    for (int c = 0; c < nChans; ++c)
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(Bits(out[c][static_cast<size_t>(i)]), Bits(static_cast<float>(rout[c][static_cast<size_t>(i)])))
          << "block " << k << " channel " << c << " frame " << i;
  }
  EXPECT_EQ(instance->Release(), 0u);
}

const Change kSettings[] = {{0, "1", 0.6}, {0, "2", 0.2}, {0, "3", 0.3}, {0, "4", 0.75}};

INSTANTIATE_TEST_SUITE_P(
  Cases, AaxAudio,
  ::testing::Values(
    // Construction values: the first block before any parameter change.
    AudioCase{"stereo defaults", true, 44100.0f, {512, 512, 512, 512, 512, 512}, {}},
    AudioCase{"mono defaults", false, 48000.0f, {256, 256, 256, 256, 256, 256, 256, 256}, {}},
    AudioCase{"stereo gate settings, growing blocks", true, 44100.0f, {64, 512, 100, 1024, 1024, 33, 2048, 2048, 2048},
              {kSettings[0], kSettings[1], kSettings[2], kSettings[3], {4, "1", 0.9}, {6, "3", 1.0}}},
    AudioCase{"mono gate settings", false, 96000.0f, {128, 1000, 1000, 1000, 999, 4000},
              {kSettings[0], kSettings[1], kSettings[2], {3, "5", 0.0}, {4, "5", 1.0}}},
    // Longer than the buffers made at initialisation: enlarged on the audio thread.
    AudioCase{"stereo block beyond the first buffers", true, 44100.0f, {512, 9000, 100, 9000, 12000},
              {kSettings[0], kSettings[3]}},
    AudioCase{"stereo master bypass", true, 44100.0f, {500, 500, 500, 500, 700, 500, 500, 500},
              {kSettings[0], kSettings[1], {2, AAX_MASTER_BYPASS_ID, 1.0}, {5, AAX_MASTER_BYPASS_ID, 0.0}}},
    AudioCase{"mono master bypass from the start", false, 44100.0f, {300, 300, 300, 300},
              {{0, AAX_MASTER_BYPASS_ID, 1.0}, {2, AAX_MASTER_BYPASS_ID, 0.0}, {2, "1", 0.7}}}),
  [](const ::testing::TestParamInfo<AudioCase>& info) { return "case" + std::to_string(info.index); });

// A stereo instance initialised at a rate, with the given parameter changes, run
// over blocks of noise bursts; spoil(block, frame, channel, sample) gives the input
// sample in place of each one. Returns both channels of each block in turn.
template <typename Spoil>
std::vector<float> RunStereo(const EffectDescriptor& effect, float rate, const std::vector<Change>& changes,
                             int blocks, int frames, Spoil spoil, std::vector<float>* inputs = nullptr)
{
  const ComponentDescriptor& component = *effect.components[1];
  AAX_IEffectParameters* instance = effect.ParamsProc()();
  EXPECT_NE(instance, nullptr);
  if (!instance)
    return {};
  instance->AddRef();
  Controller controller(rate, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  EXPECT_EQ(instance->Initialize(&controller), AAX_SUCCESS);
  for (const Change& c : changes)
    EXPECT_EQ(instance->UpdateParameterNormalizedValue(c.id, c.value), AAX_SUCCESS);
  testsignals::NoiseBursts signals[2] = {Bursts(4242u), Bursts(99u)};
  std::vector<float> all;
  for (int b = 0; b < blocks; ++b)
  {
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c)
    {
      in[c].resize(static_cast<size_t>(frames));
      for (int i = 0; i < frames; ++i)
        in[c][static_cast<size_t>(i)] = spoil(b, i, c, signals[c].Next());
      out[c].assign(static_cast<size_t>(frames), -7.0f);
      if (inputs)
        inputs->insert(inputs->end(), in[c].begin(), in[c].end());
    }
    float* inPtrs[2] = {in[0].data(), in[1].data()};
    float* outPtrs[2] = {out[0].data(), out[1].data()};
    RenderBlock(component, instance, inPtrs, outPtrs, frames);
    all.insert(all.end(), out[0].begin(), out[0].end());
    all.insert(all.end(), out[1].begin(), out[1].end());
  }
  EXPECT_EQ(instance->Release(), 0u);
  return all;
}

float Clean(int, int, int, float v)
{
  return v;
}

bool AllFinite(const std::vector<float>& v, size_t from, size_t to)
{
  for (size_t i = from; i < to; ++i)
    if (!std::isfinite(v[i]))
      return false;
  return true;
}

// One infinite or not-a-number input sample spoils its own block only.
TEST_F(AaxModuleAudio, OneNonFiniteSampleSpoilsOnlyItsOwnBlock)
{
  const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
  constexpr int kFrames = 256;
  constexpr size_t kBlockSamples = 2 * kFrames; // both channels of a block
  for (int k = 0; k < 3; ++k)
  {
    SCOPED_TRACE(values[k]);
    const std::vector<float> out =
      RunStereo(*collection.Effect(), 48000.0f, {kSettings[0], kSettings[2]}, 8, kFrames,
                [&](int b, int i, int c, float v) { return b == 3 && i == 100 && c == k % 2 ? values[k] : v; });
    ASSERT_EQ(out.size(), 8 * kBlockSamples);
    EXPECT_TRUE(AllFinite(out, 0, 3 * kBlockSamples));
    EXPECT_FALSE(AllFinite(out, 3 * kBlockSamples, 4 * kBlockSamples));
    EXPECT_TRUE(AllFinite(out, 4 * kBlockSamples, 8 * kBlockSamples));
  }
}

// A rate at which the split filter's highest corner (1001 Hz) reaches half the rate is
// ignored like one that is not a finite number above 0: the instance keeps its rate
// (44100 Hz before any other). From 2 x 1001 Hz on the rate is taken.
TEST_F(AaxModuleAudio, RatesBelowTwiceTheHighestSplitFrequencyAreIgnored)
{
  const std::vector<Change> highest = {{0, "3", 1.0}};
  const std::vector<float> at44100 = RunStereo(*collection.Effect(), 44100.0f, highest, 4, 256, Clean);
  const float ignored[] = {100.0f, 1000.0f, 1500.0f, 2001.0f, 0.0f, -48000.0f,
                           std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (float rate : ignored)
    EXPECT_EQ(RunStereo(*collection.Effect(), rate, highest, 4, 256, Clean), at44100) << rate;

  // At the lowest rate taken the output is the plug-in class's at that rate.
  std::vector<float> in;
  const std::vector<float> atLowest = RunStereo(*collection.Effect(), 2002.0f, highest, 4, 256, Clean, &in);
  ASSERT_EQ(atLowest.size(), 4u * 2 * 256);
  EXPECT_TRUE(AllFinite(atLowest, 0, atLowest.size()));
  Karvel reference(nullptr);
  reference.SetParameterValueFromHost(2, 1.0);
  reference.SetupProcessing(2002.0, 256);
  for (size_t b = 0; b < 4; ++b)
  {
    std::vector<double> rin[2], rout[2];
    for (size_t c = 0; c < 2; ++c)
    {
      const size_t at = (2 * b + c) * 256;
      rin[c].assign(in.begin() + static_cast<long>(at), in.begin() + static_cast<long>(at + 256));
      rout[c].assign(256, 0.0);
    }
    double* rinPtrs[2] = {rin[0].data(), rin[1].data()};
    double* routPtrs[2] = {rout[0].data(), rout[1].data()};
    reference.ProcessAudio(rinPtrs, routPtrs, 256);
    for (size_t c = 0; c < 2; ++c)
      for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ(Bits(atLowest[(2 * b + c) * 256 + i]), Bits(static_cast<float>(rout[c][i])))
          << "block " << b << " channel " << c << " frame " << i;
  }
}

} // namespace
