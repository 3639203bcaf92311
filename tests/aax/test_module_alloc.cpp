// Karvel-aax when memory runs out on the audio thread: a block longer than the
// instance's buffers whose growth fails. The test host holds the module's allocations
// (AllocationHook) and refuses a chosen one.

#include "AaxHost.h"
#include "Signals.h"
#include "AllocationHook.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

using namespace aaxhost;

namespace {

using Block = std::vector<std::vector<float>>; // per channel

// Bursts of noise at changing levels with gaps, so that the gate opens, holds and closes.
testsignals::NoiseBursts Bursts(uint32_t seed)
{
  return testsignals::NoiseBursts(seed, 1700, {0.8f, 0.0f, 0.05f, 0.002f, 0.4f});
}

struct GrowthCase
{
  const char* title;
  bool stereo;
  float rate;
  std::vector<int> before; // blocks before the one that cannot grow the buffers
  int longBlock;           // longer than the buffers the instance has
  std::vector<int> after;  // blocks after it
};

void PrintTo(const GrowthCase& c, std::ostream* os)
{
  *os << c.title;
}

class AaxGrowthFailure : public ::testing::TestWithParam<GrowthCase>
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(module.Load(KARVEL_AAX_MODULE)) << module.Error();
    hook = std::make_unique<allochook::ModuleHook>(reinterpret_cast<const void*>(module.RegisterPlugin));
    ASSERT_TRUE(hook->Ok()) << hook->Error();
    ASSERT_EQ(module.Startup(&services), AAX_SUCCESS);
    ASSERT_EQ(module.RegisterPlugin(&collection), AAX_SUCCESS);
    ASSERT_NE(collection.Effect(), nullptr);
  }
  void TearDown() override
  {
    if (!module.IsLoaded())
      return;
    module.Shutdown();
    hook.reset(); // before the module goes
    module.Unload();
  }

  const ComponentDescriptor& Component() const
  {
    return *collection.Effect()->components[GetParam().stereo ? 1 : 0];
  }
  int Channels() const { return GetParam().stereo ? 2 : 1; }

  // A new instance, initialised and with the gate set to act on the signal.
  AAX_IEffectParameters* NewInstance()
  {
    AAX_IEffectParameters* instance = collection.Effect()->ParamsProc()();
    if (!instance)
      return nullptr;
    instance->AddRef();
    const int32_t stem = GetParam().stereo ? AAX_eStemFormat_Stereo : AAX_eStemFormat_Mono;
    Controller controller(GetParam().rate, stem, stem);
    EXPECT_EQ(instance->Initialize(&controller), AAX_SUCCESS);
    const std::pair<const char*, double> settings[] = {{"1", 0.6}, {"2", 0.2}, {"3", 0.3}, {"4", 0.75}};
    for (const auto& s : settings)
      EXPECT_EQ(instance->UpdateParameterNormalizedValue(s.first, s.second), AAX_SUCCESS);
    return instance;
  }

  // One block through the processing procedure; failAt > 0 refuses that allocation of
  // the module during the call, and *failed tells whether it came.
  Block Render(AAX_IEffectParameters* instance, const Block& in, long failAt = 0, bool* failed = nullptr)
  {
    const int n = static_cast<int>(in[0].size());
    Block out(in.size(), std::vector<float>(static_cast<size_t>(n), -7.0f));
    Block inCopy = in;
    float* inPtrs[2] = {};
    float* outPtrs[2] = {};
    for (size_t c = 0; c < in.size(); ++c)
    {
      inPtrs[c] = inCopy[c].data();
      outPtrs[c] = out[c].data();
    }
    {
      allochook::FailAfter fail(failAt);
      RenderBlock(Component(), instance, inPtrs, outPtrs, n);
      if (failed)
        *failed = fail.Failed();
    }
    EXPECT_EQ(inCopy, in) << "the host's input was changed";
    return out;
  }

  // The input of each block of a list, the channels of one continuous signal.
  std::vector<Block> Inputs(const std::vector<int>& blocks, uint32_t seed) const
  {
    testsignals::NoiseBursts signals[2] = {Bursts(seed), Bursts(seed * 7u + 3u)};
    std::vector<Block> inputs;
    for (int n : blocks)
    {
      Block b(static_cast<size_t>(Channels()), std::vector<float>(static_cast<size_t>(n)));
      for (int i = 0; i < n; ++i)
        for (size_t c = 0; c < b.size(); ++c)
          b[c][static_cast<size_t>(i)] = signals[c].Next();
      inputs.push_back(std::move(b));
    }
    return inputs;
  }

  Module module;
  std::unique_ptr<allochook::ModuleHook> hook;
  HostServices services;
  Collection collection;
};

uint32_t Bits(float f)
{
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

::testing::AssertionResult SameBlock(const Block& got, const Block& expected)
{
  for (size_t c = 0; c < expected.size(); ++c)
    for (size_t i = 0; i < expected[c].size(); ++i)
      if (Bits(got[c][i]) != Bits(expected[c][i]))
        return ::testing::AssertionFailure()
               << "channel " << c << " frame " << i << ": " << got[c][i] << " instead of " << expected[c][i];
  return ::testing::AssertionSuccess();
}

} // namespace

TEST_P(AaxGrowthFailure, BlockIsSilentAndTheNextBlocksProcessAsIfItHadNotCome)
{
  const GrowthCase& gc = GetParam();
  // The blocks before and after, in one signal; the long block gets its own.
  std::vector<int> around = gc.before;
  around.insert(around.end(), gc.after.begin(), gc.after.end());
  const std::vector<Block> inputs = Inputs(around, 99u);
  const Block longInput = Inputs({gc.longBlock}, 5u)[0];

  // The instance that never meets the failure: the blocks around it, without it.
  std::vector<Block> expected;
  {
    AAX_IEffectParameters* reference = NewInstance();
    ASSERT_NE(reference, nullptr);
    for (const Block& in : inputs)
      expected.push_back(Render(reference, in));
    EXPECT_EQ(reference->Release(), 0u);
  }

  int failures = 0;
  for (long n = 1;; ++n)
  {
    AAX_IEffectParameters* instance = NewInstance();
    ASSERT_NE(instance, nullptr);
    size_t k = 0;
    for (; k < gc.before.size(); ++k)
      ASSERT_TRUE(SameBlock(Render(instance, inputs[k]), expected[k])) << "block " << k;

    bool failed = false;
    const Block longOut = Render(instance, longInput, n, &failed);
    if (!failed)
    {
      // Every allocation of the block has had its turn to fail; this time it went through.
      EXPECT_EQ(instance->Release(), 0u);
      break;
    }
    ++failures;
    for (size_t c = 0; c < longOut.size(); ++c)
      for (size_t i = 0; i < longOut[c].size(); ++i)
        ASSERT_EQ(Bits(longOut[c][i]), 0u) << "allocation " << n << ": channel " << c << " frame " << i;

    for (; k < inputs.size(); ++k)
      ASSERT_TRUE(SameBlock(Render(instance, inputs[k]), expected[k]))
        << "allocation " << n << " failed; block " << k << " (" << inputs[k][0].size() << " frames)";
    EXPECT_EQ(instance->Release(), 0u);
  }
  EXPECT_GT(failures, 0) << "no allocation was refused: the hook does not reach the module";
  EXPECT_EQ(module.CanUnloadNow(), 0);
}

INSTANTIATE_TEST_SUITE_P(
  Cases, AaxGrowthFailure,
  ::testing::Values(
    // The buffers made at initialisation hold 8192 frames. After the failure come
    // shorter blocks, one longer than any before (a reset), and one that grows the
    // buffers after all.
    GrowthCase{"Stereo", true, 44100.0f, {512, 512, 128}, 10000, {512, 300, 1024, 4000, 9000, 512}},
    GrowthCase{"Mono", false, 48000.0f, {1024, 2048}, 8193, {2048, 64, 2048, 12000, 100}},
    GrowthCase{"StereoFirstBlock", true, 96000.0f, {}, 20000, {256, 256, 8192, 8200}}),
  [](const ::testing::TestParamInfo<GrowthCase>& info) { return info.param.title; });
