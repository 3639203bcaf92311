// Audio through Karvel-aax: 32-bit blocks through the registered processing
// procedure, compared bit for bit with the plug-in class driven directly.

#include "AaxHost.h"
#include "Signals.h"
#include "Karvel.h"

#include <gtest/gtest.h>

#include <cstring>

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

class AaxAudio : public ::testing::TestWithParam<AudioCase>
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

} // namespace
