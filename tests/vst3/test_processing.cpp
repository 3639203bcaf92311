// Processing through the module compared sample for sample with the plug-in class on
// its headless base: sample sizes, channel configurations, block sizes, automation,
// parameter flushes, the wrapper's bypass and the processing resets.

#include "Karvel.h"
#include "ModuleFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

using namespace vst3test;

namespace {

// Gate, Hold, Filter and Mix away from their defaults, delivered with the first block.
std::vector<Point> Settings()
{
  // Each point is a parameter id, an offset within the block and a normalised value; all four of
  // these sit at offset 0.
  return {{0, 0, 0.6}, {1, 0, 0.2}, {2, 0, 0.3}, {3, 0, 0.8}};
}

std::vector<int> Blocks(int n, int size)
{
  // Makes n equal blocks: Blocks(3, 256) is three blocks of 256 frames.
  return std::vector<int>(static_cast<size_t>(n), size);
}

// Whether every sample of frames [from, to) is finite.
bool AllFinite(const Channels& samples, int from, int to)
{
  // Stops at the first sample that is not finite; from and to must lie within every channel.
  for (const std::vector<double>& ch : samples)
    for (int i = from; i < to; ++i)
      if (!std::isfinite(ch[static_cast<size_t>(i)]))
        return false;
  return true;
}

// A stereo run of blocks of 256 frames with Settings() delivered with the first.
RunSpec SettingsRun(int precision, int blocks)
{
  RunSpec plan;
  plan.precision = precision;
  plan.blocks = Blocks(blocks, 256);
  // changes holds one list per block, so only the first block gets points and later blocks run
  // without any.
  plan.changes = {Settings()};
  return plan;
}

// One run followed by another.
Channels Joined(Channels first, const Channels& second)
{
  // first is taken by value and extended channel by channel, so second needs at least as many
  // channels.
  for (size_t c = 0; c < first.size(); ++c)
    first[c].insert(first[c].end(), second[c].begin(), second[c].end());
  return first;
}

// Channels [from, to) of a run.
Channels Slice(const Channels& samples, int from, int to)
{
  // Keeps every channel, cut to the frames from `from` up to but not including `to`.
  Channels part;
  for (const std::vector<double>& ch : samples)
    part.emplace_back(ch.begin() + from, ch.begin() + to);
  return part;
}

} // namespace

// channels is 1 or 2, precision is the sample size in bits, maxBlock is the maximum given at
// set-up, and block is the number of frames per process call.
struct ProcessingCase
{
  int channels;
  int precision;
  int maxBlock;
  int block;
};

class Vst3Processing : public ::testing::TestWithParam<ProcessingCase>
{
};

TEST_P(Vst3Processing, MatchesThePlugInClassBitForBit)
{
  const ProcessingCase c = GetParam();
  Instance inst;
  RunSpec plan;
  plan.channels = c.channels;
  plan.precision = c.precision;
  plan.maxBlock = c.maxBlock;
  // The blocks cover about 12000 frames: 12000 / 37 gives 324 blocks of 37, or 11988 frames, and
  // 12000 / 3000 gives 4.
  plan.blocks = Blocks(12000 / c.block, c.block);
  plan.changes = {Settings()};
  int total = 0;
  for (int b : plan.blocks)
    total += b;
  // The input is exactly as long as all the blocks together.
  const Channels in = TestSignal(c.channels, total);
  const Channels got = RunModule(inst.plug, plan, in);
  const Channels want = RunReference(plan, in);
  EXPECT_TRUE(SameSamples(got, want));
  // The gate did something: the output is not the input.
  EXPECT_FALSE(SameSamples(got, in));
}

// Each case is named from its fields, such as "stereo64_max512_block512", so a failing
// configuration can be read off the test name.
INSTANTIATE_TEST_SUITE_P(SampleSizesChannelsBlocks, Vst3Processing,
                         ::testing::Values(ProcessingCase{2, 64, 512, 512}, ProcessingCase{2, 32, 512, 512},
                                           ProcessingCase{1, 64, 512, 512}, ProcessingCase{1, 32, 512, 512},
                                           ProcessingCase{2, 64, 480, 100}, ProcessingCase{1, 32, 64, 37},
                                           // Blocks longer than the prepared maximum run in pieces.
                                           ProcessingCase{2, 64, 256, 1000}, ProcessingCase{2, 32, 100, 3000},
                                           ProcessingCase{1, 64, 7, 1500}),
                         [](const ::testing::TestParamInfo<ProcessingCase>& info) {
                           const ProcessingCase& c = info.param;
                           return std::string(c.channels == 1 ? "mono" : "stereo") + std::to_string(c.precision) +
                                  "_max" + std::to_string(c.maxBlock) + "_block" + std::to_string(c.block);
                         });

// Going by the test's name, each queue's last point applies to the whole block. Gate in block 5
// would then take 0.75 rather than 0.1 or 0.9, and in block 9 Filter takes 0.0 even though its
// point sits at offset 255.
TEST(Vst3ProcessingChanges, AutomationTakesTheLastPointOfEachQueueBeforeTheBlock)
{
  for (int precision : {32, 64})
  {
    SCOPED_TRACE(precision);
    Instance inst;
    RunSpec plan;
    plan.precision = precision;
    plan.blocks = Blocks(30, 256);
    // There is one change list per block, and an empty list means no changes in that block.
    plan.changes.resize(30);
    plan.changes[0] = Settings();
    plan.changes[5] = {{0, 0, 0.1}, {0, 100, 0.9}, {0, 200, 0.75}};
    plan.changes[9] = {{2, 255, 0.0}, {3, 3, 0.5}, {1, 0, 1.0}};
    plan.changes[14] = {{4, 0, 0.0}};  // the plug-in's own switch: processing off
    // The plug-in's own switch turns back on at offset 10, together with a new Gate value.
    plan.changes[18] = {{4, 10, 1.0}, {0, 0, 0.25}};
    plan.changes[22] = {{1, 0, 0.0}, {1, 128, 0.3}, {2, 64, 1.0}};
    const Channels in = TestSignal(2, 30 * 256, 7);
    const Channels got = RunModule(inst.plug, plan, in);
    EXPECT_TRUE(SameSamples(got, RunReference(plan, in)));

    // Without the automation the output differs.
    RunSpec plain = plan;
    plain.changes = {Settings()};
    EXPECT_FALSE(SameSamples(got, RunReference(plain, in)));
  }
}

TEST(Vst3ProcessingChanges, ParameterFlushWithoutAudioIsAnsweredAndApplied)
{
  Instance inst;
  RunSpec plan;
  plan.blocks = Blocks(4, 256);
  plan.changes = {Settings()};
  // The input covers all eight blocks: the first run takes the first four, and the last four
  // follow the flushes.
  const Channels in = TestSignal(2, 8 * 256, 3);
  const Channels first = RunModule(inst.plug, plan, in);

  ParameterChanges changes;
  // Queue 2 has two points, so the flush must apply its last value of 1.0, which is what the
  // reference expects at block 4.
  changes.Queue(0).AddPoint(0, 0.95);
  changes.Queue(2).AddPoint(0, 0.0);
  changes.Queue(2).AddPoint(17, 1.0);
  // A flush here means zero frames with parameter changes and no buses.
  v3_process_data flush{};
  flush.symbolic_sample_size = V3_SAMPLE_64;
  flush.nframes = 0;
  flush.input_params = changes.AsChanges();
  EXPECT_EQ(inst.plug.Proc()->process(inst.plug.processor, &flush), kOk);
  // A flush may also name buses whose buffers are absent.
  v3_audio_bus_buffers empty{};
  flush.num_input_buses = 1;
  flush.num_output_buses = 1;
  flush.inputs = &empty;
  flush.outputs = &empty;
  // This flush carries no changes, so it must not alter the values the first one set.
  flush.input_params = nullptr;
  EXPECT_EQ(inst.plug.Proc()->process(inst.plug.processor, &flush), kOk);

  RunSpec rest = plan;
  // No new set-up is given, so the state carries on from the first run; a set-up would reset it,
  // as the reset test shows.
  rest.setup = false;
  rest.changes.clear();
  const Channels second = RunModule(inst.plug, rest, Slice(in, 4 * 256, 8 * 256));

  RunSpec whole;
  whole.blocks = Blocks(8, 256);
  whole.changes.resize(5);
  whole.changes[0] = Settings();
  // The reference applies the flushed values as block 4's changes, at offset 0, using the last
  // value of each queue.
  whole.changes[4] = {{0, 0, 0.95}, {2, 0, 1.0}};
  const Channels want = RunReference(whole, in);
  // The two module runs joined together must match one uninterrupted reference run.
  EXPECT_TRUE(SameSamples(Joined(first, second), want));
}

TEST(Vst3ProcessingBypass, WrapperBypassCopiesInputsAndHoldsThePlugInStill)
{
  for (int channels : {1, 2})
  {
    for (int precision : {32, 64})
    {
      SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(precision) + " bit");
      Instance inst;
      RunSpec plan;
      plan.channels = channels;
      plan.precision = precision;
      plan.blocks = Blocks(12, 256);
      plan.changes.resize(12);
      plan.changes[0] = Settings();
      // Block 3's queue ends at 1.0, so the bypass starts there, and block 7's 0.2 lies below 0.5
      // and turns it off again; blocks 3 to 6 are bypassed.
      plan.changes[3] = {{65536, 0, 0.0}, {65536, 40, 1.0}};
      plan.changes[7] = {{65536, 0, 0.2}};
      const Channels in = TestSignal(channels, 12 * 256, 11);
      const Channels got = RunModule(inst.plug, plan, in);
      EXPECT_TRUE(SameSamples(got, RunReference(plan, in)));
      // Bypassed blocks carry the input exactly.
      for (int c = 0; c < channels; ++c)
      {
        // Frames 768 up to 1792 are the four bypassed blocks.
        for (int i = 3 * 256; i < 7 * 256; ++i)
        {
          const double v = in[static_cast<size_t>(c)][static_cast<size_t>(i)];
          // At 32 bits the module sees the input rounded to float, so that rounded value is what
          // it must copy; the bytes of the two doubles are compared.
          const double want = precision == 32 ? double(float(v)) : v;
          ASSERT_EQ(std::memcmp(&got[static_cast<size_t>(c)][static_cast<size_t>(i)], &want, 8), 0) << i;
        }
      }
    }
  }
}

TEST(Vst3ProcessingBypass, WrapperBypassIsSavedAsTheFlag)
{
  Instance inst;
  RunSpec plan;
  plan.blocks = {64, 64};
  // The first block has no changes, and the second turns the wrapper's bypass on.
  plan.changes = {{}, {{65536, 0, 1.0}}};
  RunModule(inst.plug, plan, TestSignal(2, 128));
  MemoryStream stream;
  ASSERT_EQ(inst.plug.Comp()->get_state(inst.plug.component, stream.AsStream()), kOk);
  // The saved state is 56 bytes long, and byte 52 holds the wrapper's bypass flag.
  ASSERT_EQ(stream.Data().size(), 56u);
  EXPECT_EQ(stream.Data()[52], 1);
  // The plug-in's own "Bypass" is untouched by the wrapper's.
  double bypass = 0.0;
  // Bytes 44 to 51 hold a double that must read 1.0, the plug-in's Bypass at its default.
  std::memcpy(&bypass, stream.Data().data() + 44, 8);
  EXPECT_EQ(bypass, 1.0);
}

TEST(Vst3ProcessingBypass, WithoutAnInputBusEveryOutputChannelGetsTheBlockOfSilence)
{
  for (bool wrapperBypass : {false, true})
  {
    for (int channels : {1, 2})
    {
      for (int precision : {32, 64})
      {
        SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(precision) + " bit" +
                     (wrapperBypass ? ", wrapper bypass" : ""));
        Instance inst;
        // Audio first, then blocks without an input bus: the outputs (filled with garbage
        // before each block) carry what the same blocks of silence give.
        RunSpec withInput;
        withInput.channels = channels;
        withInput.precision = precision;
        withInput.blocks = Blocks(3, 256);
        withInput.changes = {Settings()};
        if (wrapperBypass)
          withInput.changes[0].push_back({65536, 0, 1.0});
        const Channels in = TestSignal(channels, 3 * 256, 2);
        Channels got = RunModule(inst.plug, withInput, in);

        // The same instance continues for three more blocks, with no input bus and no new set-up,
        // so its state carries over.
        RunSpec noInput = withInput;
        noInput.setup = false;
        noInput.inputBus = false;
        noInput.changes.clear();
        // RunModule is still given three blocks of zeros per channel, even though no input bus is
        // offered.
        const Channels silence(static_cast<size_t>(channels), std::vector<double>(3 * 256, 0.0));
        const Channels rest = RunModule(inst.plug, noInput, silence);

        RunSpec whole = withInput;
        // The reference runs all six blocks in one go, with the input padded by zeros for the last
        // three.
        whole.blocks = Blocks(6, 256);
        Channels wholeIn = in;
        for (int c = 0; c < channels; ++c)
        {
          auto& ch = got[static_cast<size_t>(c)];
          ch.insert(ch.end(), rest[static_cast<size_t>(c)].begin(), rest[static_cast<size_t>(c)].end());
          wholeIn[static_cast<size_t>(c)].resize(6 * 256, 0.0);
        }
        EXPECT_TRUE(SameSamples(got, RunReference(whole, wholeIn)));
      }
    }
  }
}

TEST(Vst3ProcessingSetup, ResetsOnEverySetupAndWhenProcessingStops)
{
  for (int precision : {32, 64})
  {
    SCOPED_TRACE(precision);
    Instance inst;
    // Each of the three parts is six blocks of 256, so the input is 18 blocks long.
    const RunSpec plan = SettingsRun(precision, 6);
    const Channels in = TestSignal(2, 18 * 256, 5);
    Channels part[3];
    Channels slice[3];
    for (int k = 0; k < 3; ++k)
      slice[k] = Slice(in, k * 6 * 256, (k + 1) * 6 * 256);
    // Only the first part runs with the plan's set-up; the next two continue on the same instance.
    part[0] = RunModule(inst.plug, plan, slice[0]);
    // Processing off and on again: one reset.
    ASSERT_EQ(inst.plug.Proc()->set_processing(inst.plug.processor, 0), kOk);
    ASSERT_EQ(inst.plug.Proc()->set_processing(inst.plug.processor, 1), kOk);
    RunSpec cont = plan;
    cont.setup = false;
    cont.changes.clear();
    part[1] = RunModule(inst.plug, cont, slice[1]);
    // A new set-up at another rate: the rate is stored, then a reset.
    RunSpec other = cont;
    other.setup = true;
    other.rate = 44100.0;
    part[2] = RunModule(inst.plug, other, slice[2]);

    // The same on the plug-in class.
    Karvel ref(nullptr);
    // 48000 Hz with blocks of 256 mirrors the module's first set-up. The settings are applied as
    // plain values converted from their normalised ones.
    ref.SetupProcessing(48000.0, 256);
    for (const Point& p : Settings())
      ref.SetParameterValue(static_cast<int>(p.id), ref.ParamAt(static_cast<int>(p.id))->FromNormalized(p.value));
    Channels want[3];
    for (int k = 0; k < 3; ++k)
    {
      // The reset before part 1 matches the module's off-and-on, and the new set-up before part 2
      // matches its second set-up.
      if (k == 1)
        ref.OnResetProcessing();
      if (k == 2)
        ref.SetupProcessing(44100.0, 256);
      want[k].assign(2, std::vector<double>(6 * 256));
      for (int b = 0; b < 6; ++b)
      {
        std::vector<double> i0(256), i1(256), o0(256), o1(256);
        for (int i = 0; i < 256; ++i)
        {
          const double v0 = slice[k][0][static_cast<size_t>(b * 256 + i)];
          const double v1 = slice[k][1][static_cast<size_t>(b * 256 + i)];
          // At 32 bits, the input and output are rounded to float, because the module's 32-bit
          // buffers hold only floats.
          i0[static_cast<size_t>(i)] = precision == 32 ? double(float(v0)) : v0;
          i1[static_cast<size_t>(i)] = precision == 32 ? double(float(v1)) : v1;
        }
        double* ins[2] = {i0.data(), i1.data()};
        double* outs[2] = {o0.data(), o1.data()};
        // Two channels are processed one block of 256 at a time, like the module's blocks.
        ref.ProcessAudio(ins, outs, 256);
        for (int i = 0; i < 256; ++i)
        {
          want[k][0][static_cast<size_t>(b * 256 + i)] = precision == 32 ? double(float(o0[static_cast<size_t>(i)])) : o0[static_cast<size_t>(i)];
          want[k][1][static_cast<size_t>(b * 256 + i)] = precision == 32 ? double(float(o1[static_cast<size_t>(i)])) : o1[static_cast<size_t>(i)];
        }
      }
      // Each part is compared on its own, so the message names the one that diverged.
      EXPECT_TRUE(SameSamples(part[k], want[k])) << "part " << k;
    }
  }
}

// One infinite or not-a-number input sample spoils its own block only: from the next
// block on the output is finite again, in both sample sizes.
TEST(Vst3ProcessingRecovery, OneNonFiniteSampleSpoilsOnlyItsOwnBlock)
{
  // The values are NaN and both infinities; k % 2 puts the first and last into channel 0 and
  // positive infinity into channel 1.
  const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (int precision : {32, 64})
  {
    for (int k = 0; k < 3; ++k)
    {
      SCOPED_TRACE(::testing::Message() << precision << " bit, " << values[k]);
      Instance inst;
      const RunSpec plan = SettingsRun(precision, 8);
      Channels in = TestSignal(2, 8 * 256, 13);
      // This is frame 868, sample 100 of block 3.
      in[static_cast<size_t>(k % 2)][3 * 256 + 100] = values[k];
      const Channels got = RunModule(inst.plug, plan, in);
      EXPECT_TRUE(AllFinite(got, 0, 3 * 256));
      // The spoiled block must show at least one sample that is not finite.
      EXPECT_FALSE(AllFinite(got, 3 * 256, 4 * 256));
      EXPECT_TRUE(AllFinite(got, 4 * 256, 8 * 256));
      // Only the blocks after the spoiled one are compared with the reference.
      EXPECT_TRUE(SameSamples(Slice(got, 4 * 256, 8 * 256), Slice(RunReference(plan, in), 4 * 256, 8 * 256)));
    }
  }
}

// Rates at which the split filter's highest corner (1001 Hz) reaches half the rate are
// refused like rates that are not finite numbers above 0: the set-up changes nothing,
// not even a reset. From 2 x 1001 Hz on the set-up is accepted.
TEST(Vst3ProcessingSetup, RatesBelowTwiceTheHighestSplitFrequencyAreRefused)
{
  // 2002 is twice 1001, so 2001.999 is just too low; zero, a negative rate, NaN and infinity are
  // refused as well.
  const double refused[] = {100.0, 1000.0, 1500.0, 2001.0, 2001.999, 0.0, -48000.0,
                            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
  for (int precision : {32, 64})
  {
    SCOPED_TRACE(precision);
    Instance inst;
    const RunSpec plan = SettingsRun(precision, 8);
    const Channels in = TestSignal(2, 8 * 256, 17);
    // The run is four blocks, then the refused set-ups, then four more blocks without a set-up.
    const RunSpec first = SettingsRun(precision, 4);
    const Channels got = RunModule(inst.plug, first, Slice(in, 0, 4 * 256));
    for (double rate : refused)
    {
      v3_process_setup setup{};
      setup.process_mode = V3_REALTIME;
      setup.symbolic_sample_size = precision == 32 ? V3_SAMPLE_32 : V3_SAMPLE_64;
      setup.max_block_size = 1024;
      setup.sample_rate = rate;
      EXPECT_EQ(inst.plug.Proc()->setup_processing(inst.plug.processor, &setup), kInvalidArgument) << rate;
    }
    RunSpec rest = first;
    rest.setup = false;
    rest.changes.clear();
    const Channels second = RunModule(inst.plug, rest, Slice(in, 4 * 256, 8 * 256));
    // The joined output must match an uninterrupted run of eight blocks, so had any refused set-up
    // reset or changed the processing, the second half would differ.
    EXPECT_TRUE(SameSamples(Joined(got, second), RunReference(plan, in)));

    // The lowest rate accepted, with the split filter at its highest corner.
    Instance low;
    RunSpec lowest = plan;
    // 2002 Hz is the lowest rate accepted, and Filter is set to 1.0.
    lowest.rate = 2002.0;
    lowest.changes = {{{2, 0, 1.0}}};
    const Channels atLowest = RunModule(low.plug, lowest, in);
    EXPECT_TRUE(SameSamples(atLowest, RunReference(lowest, in)));
    // The output must stay finite over all eight blocks at this rate.
    EXPECT_TRUE(AllFinite(atLowest, 0, 8 * 256));
  }
}

TEST(Vst3ProcessingSetup, SampleSizesOtherThan32And64AreRefused)
{
  Instance inst;
  auto* proc = inst.plug.Proc();
  EXPECT_EQ(proc->can_process_sample_size(inst.plug.processor, V3_SAMPLE_32), kOk);
  EXPECT_EQ(proc->can_process_sample_size(inst.plug.processor, V3_SAMPLE_64), kOk);
  // Any symbolic size other than the two constants is refused with kFalse, including 2 and -1.
  EXPECT_EQ(proc->can_process_sample_size(inst.plug.processor, 2), kFalse);
  EXPECT_EQ(proc->can_process_sample_size(inst.plug.processor, -1), kFalse);
  v3_process_setup setup{};
  setup.symbolic_sample_size = 2;
  setup.max_block_size = 512;
  setup.sample_rate = 48000.0;
  // A set-up with such a size is refused with kFalse, unlike the kInvalidArgument given for bad
  // rates.
  EXPECT_EQ(proc->setup_processing(inst.plug.processor, &setup), kFalse);
  // The latency reads 0 after the refused set-up.
  EXPECT_EQ(proc->get_latency_samples(inst.plug.processor), 0u);
}

TEST(Vst3ProcessingSetup, AudioBeforeAnySetupIsRefusedWithoutTouchingBuffers)
{
  Instance inst;
  float in[2][8] = {{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}};
  float out[2][8] = {};
  float* ins[2] = {in[0], in[1]};
  float* outs[2] = {out[0], out[1]};
  v3_audio_bus_buffers inBus{}, outBus{};
  inBus.num_channels = outBus.num_channels = 2;
  inBus.channel_buffers_32 = ins;
  outBus.channel_buffers_32 = outs;
  v3_process_data data{};
  data.symbolic_sample_size = V3_SAMPLE_32;
  data.nframes = 8;
  data.num_input_buses = data.num_output_buses = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  // Without a set-up, process must not return kOk.
  EXPECT_NE(inst.plug.Proc()->process(inst.plug.processor, &data), kOk);
  // out started zeroed, so any write to it would show here.
  for (auto& ch : out)
    for (float v : ch)
      EXPECT_EQ(v, 0.0f);
}

TEST(Vst3Tail, AfterTheReportedTailTheOutputOfSilenceStaysBelow1e7)
{
  // The lowest split frequency ("Filter" 0, 1 Hz) decays slowest: with the high band
  // removed throughout ("Gate" 100: a level within full scale never passes 0 dB), and
  // with the gate letting everything through until it closes late ("Gate" 0, "Hold"
  // 1000 ms).
  struct Setting
  {
    const char* name;
    std::vector<Point> points;
  };
  const Setting settings[] = {
    {"low band", {{0, 0, 1.0}, {2, 0, 0.0}, {3, 0, 1.0}}},
    {"late gate", {{0, 0, 0.0}, {1, 0, 1.0}, {2, 0, 0.0}, {3, 0, 1.0}}},
  };
  for (double rate : {44100.0, 48000.0, 96000.0})
  {
    // tail is read anew from each instance, and the last reading at a rate is the one the bound
    // check below uses.
    uint32_t tail = 0;
    int64_t longest = 0;
    for (const Setting& setting : settings)
    {
      // Full scale: a step down from +1, and +1 for 1 / tan(pi / rate) samples after -1.
      const int second = static_cast<int>(rate);
      // rate / pi approximates 1 / tan(pi / rate) for rates far above pi; at 48000 Hz it truncates
      // to 15278 samples.
      const int push = static_cast<int>(rate / 3.141592653589793);
      for (int input : {0, 1})
      {
        SCOPED_TRACE(std::to_string(rate) + " Hz, " + setting.name + (input ? ", push" : ", step"));
        Instance inst;
        v3_process_setup setup{};
        setup.symbolic_sample_size = V3_SAMPLE_64;
        setup.max_block_size = 1024;
        setup.sample_rate = rate;
        ASSERT_EQ(inst.plug.Proc()->setup_processing(inst.plug.processor, &setup), kOk);
        tail = inst.plug.Proc()->get_tail_samples(inst.plug.processor);
        ASSERT_GT(tail, 0u);
        ASSERT_LT(tail, uint32_t(10 * rate));

        // The input is one second of +1 for the step, or one second of -1 for the push, which then
        // gets push samples of +1 appended.
        std::vector<double> x(static_cast<size_t>(second), input ? -1.0 : 1.0);
        if (input)
          x.resize(static_cast<size_t>(second + push), 1.0);
        // end marks where the silence begins, and all measurements count from there.
        const size_t end = x.size();
        // The tail plus 8192 more zeros are added, so any output past the reported tail is seen.
        x.resize(end + tail + 8192, 0.0);
        RunSpec plan;
        plan.rate = rate;
        plan.maxBlock = 1024;
        // Rounds up to whole blocks of 1024: a length of 2000 gives 2 blocks, and the input is
        // then padded to 2048.
        plan.blocks = Blocks(static_cast<int>((x.size() + 1023) / 1024), 1024);
        x.resize(plan.blocks.size() * 1024, 0.0);
        plan.changes = {setting.points};
        const Channels out = RunModule(inst.plug, plan, Channels{x, x});
        // last stays -1 when every sample of the silence is already below 1e-7.
        int64_t last = -1;
        for (const auto& ch : out)
          for (size_t i = end; i < ch.size(); ++i)
            if (!(std::fabs(ch[i]) < 1e-7))
              last = std::max<int64_t>(last, static_cast<int64_t>(i - end));
        // last counts from 0 at end, so it must be below tail.
        EXPECT_LT(last, int64_t(tail)) << "the output of silence reaches 1e-7 after the tail";
        // longest is the number of samples the worst case so far needed, and it is never below 0.
        longest = std::max(longest, last + 1);
      }
    }
    // The bound is sound, and not far above what these inputs need.
    EXPECT_LE(tail, uint32_t(1.3 * double(longest))) << rate << " Hz: longest " << longest;
    // Prints the numbers for each rate, whether the checks pass or fail.
    std::printf("tail at %.0f Hz: %u samples reported, %lld needed at most here\n", rate, tail,
                static_cast<long long>(longest));
  }
}

TEST(Vst3Buses, OneAudioBusEachWayInTheTwoConfigurations)
{
  Instance inst;
  auto* comp = inst.plug.Comp();
  auto* proc = inst.plug.Proc();
  // There is one audio bus each way and no event bus.
  EXPECT_EQ(comp->get_bus_count(inst.plug.component, V3_AUDIO, V3_INPUT), 1);
  EXPECT_EQ(comp->get_bus_count(inst.plug.component, V3_AUDIO, V3_OUTPUT), 1);
  EXPECT_EQ(comp->get_bus_count(inst.plug.component, V3_EVENT, V3_INPUT), 0);
  EXPECT_EQ(comp->get_bus_count(inst.plug.component, V3_EVENT, V3_OUTPUT), 0);

  // Checks bus 0's fixed properties in one direction and returns its channel count.
  auto channels = [&](int dir) {
    v3_bus_info info;
    std::memset(&info, 0, sizeof info);
    EXPECT_EQ(comp->get_bus_info(inst.plug.component, V3_AUDIO, dir, 0, &info), kOk);
    EXPECT_EQ(info.bus_type, V3_MAIN);
    EXPECT_EQ(info.flags, uint32_t(V3_DEFAULT_ACTIVE));
    EXPECT_EQ(info.media_type, V3_AUDIO);
    EXPECT_EQ(info.direction, dir);
    return info.channel_count;
  };
  // Returns bus 0's speaker arrangement in one direction.
  auto arrangement = [&](int dir) {
    v3_speaker_arrangement a = 0;
    EXPECT_EQ(proc->get_bus_arrangement(inst.plug.processor, dir, 0, &a), kOk);
    return a;
  };
  const v3_speaker_arrangement mono = V3_SPEAKER_M;
  const v3_speaker_arrangement stereo = V3_SPEAKER_L | V3_SPEAKER_R;
  // Stereo until the host asks for something else.
  EXPECT_EQ(channels(V3_INPUT), 2);
  EXPECT_EQ(channels(V3_OUTPUT), 2);
  EXPECT_EQ(arrangement(V3_INPUT), stereo);

  // Each case holds the arrangements offered for inputs and outputs, the expected result, and the
  // channel count both buses must show afterwards.
  struct Case
  {
    std::vector<v3_speaker_arrangement> ins, outs;
    v3_result result;
    int channelsAfter;
  } cases[] = {
    {{mono}, {mono}, kOk, 1},
    {{stereo}, {mono}, kFalse, 1},
    {{mono}, {stereo}, kFalse, 1},
    {{stereo}, {stereo}, kOk, 2},
    {{stereo | V3_SPEAKER_C}, {stereo | V3_SPEAKER_C}, kFalse, 2},
    {{stereo, stereo}, {stereo}, kFalse, 2},
    {{}, {stereo}, kFalse, 2},
    {{0}, {0}, kFalse, 2},
  };
  // Only matching mono or matching stereo, with one bus each way, is accepted. A refused request
  // keeps the previous configuration: stereo in with mono out, right after mono was accepted,
  // leaves 1 channel.
  for (auto& c : cases)
  {
    EXPECT_EQ(proc->set_bus_arrangements(inst.plug.processor, c.ins.data(), int32_t(c.ins.size()), c.outs.data(),
                                         int32_t(c.outs.size())),
              c.result);
    EXPECT_EQ(channels(V3_INPUT), c.channelsAfter);
    EXPECT_EQ(channels(V3_OUTPUT), c.channelsAfter);
    // The output arrangement follows the channel count.
    EXPECT_EQ(arrangement(V3_OUTPUT), c.channelsAfter == 1 ? mono : stereo);
  }
  v3_bus_info info;
  // Only bus index 0 exists, and there is no event bus.
  EXPECT_EQ(comp->get_bus_info(inst.plug.component, V3_AUDIO, V3_INPUT, 1, &info), kInvalidArgument);
  EXPECT_EQ(comp->get_bus_info(inst.plug.component, V3_EVENT, V3_INPUT, 0, &info), kInvalidArgument);
  // Activating the one audio input bus succeeds, while output bus 1 does not exist.
  EXPECT_EQ(comp->activate_bus(inst.plug.component, V3_AUDIO, V3_INPUT, 0, 1), kOk);
  EXPECT_EQ(comp->activate_bus(inst.plug.component, V3_AUDIO, V3_OUTPUT, 1, 1), kInvalidArgument);
  v3_speaker_arrangement a = 0;
  EXPECT_EQ(proc->get_bus_arrangement(inst.plug.processor, V3_INPUT, 1, &a), kInvalidArgument);
}
