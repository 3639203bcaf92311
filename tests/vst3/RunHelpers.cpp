/*
 * Drives runs of audio blocks through a hosted instance and through the plug-in class directly, so
 * tests can compare the two. RunModule can set up buses and processing, then passes to RunTyped
 * for float or double samples. RunTyped copies each block's input into reused buffers, queues that
 * block's parameter points, calls process and gathers the outputs. RunReference replays the same
 * plan on a headless instance, rounding through float for 32-bit plans, and SameSamples compares
 * the two results bit for bit.
 */
#include "BlockBuffers.h"
#include "Karvel.h"
#include "ModuleFixture.h"

#include <cstring>
#include <map>

namespace vst3test {

namespace {

template <typename T>
Channels RunTyped(HostPlugin& plug, const RunSpec& plan, const Channels& input)
{
  const int nCh = plan.channels;
  int total = 0;
  int widest = 0;
  for (int b : plan.blocks)
  {
    total += b;
    widest = std::max(widest, b);
  }
  Channels out(static_cast<size_t>(nCh), std::vector<double>(static_cast<size_t>(total)));
  // Buffers are sized once for the widest block, with at least one frame so an empty block list
  // still gets real buffers; each block uses only the first n frames.
  BlockBuffers<T> block(nCh, std::max(widest, 1), V3_REALTIME);
  std::vector<std::vector<T>>& inBuf = block.in;
  std::vector<std::vector<T>>& outBuf = block.out;
  ParameterChanges& changes = block.changes;
  v3_process_data& data = block.data;
  // With no input bus the processor gets zero input buses and a null inputs pointer, but it must
  // still fill its outputs.
  if (!plan.inputBus)
  {
    data.num_input_buses = 0;
    data.inputs = nullptr;
  }

  int start = 0;
  // Block b reads and writes at start, the sum of earlier block sizes: blocks {256, 100} put the
  // second block at frames 256 to 355 of a 356-frame result.
  for (size_t b = 0; b < plan.blocks.size(); ++b)
  {
    const int n = plan.blocks[b];
    // Cleared every block, so a block with no entry in plan.changes gets no points rather than the
    // previous block's.
    changes.Clear();
    if (b < plan.changes.size())
      for (const Point& p : plan.changes[b])
        changes.Queue(p.id).AddPoint(p.offset, p.value);
    for (int c = 0; c < nCh; ++c)
    {
      for (int i = 0; i < n; ++i)
      {
        inBuf[static_cast<size_t>(c)][static_cast<size_t>(i)] =
          static_cast<T>(input[static_cast<size_t>(c)][static_cast<size_t>(start + i)]);
        // Garbage in the outputs: the plug-in must write every sample.
        outBuf[static_cast<size_t>(c)][static_cast<size_t>(i)] = static_cast<T>(12345.0);
      }
    }
    // Taken before process, so the comparison afterwards catches any write into the host's input
    // buffers.
    const std::vector<std::vector<T>> inCopy = inBuf;
    data.nframes = n;
    EXPECT_EQ(plug.Proc()->process(plug.processor, &data), kOk);
    // Compared bit for bit: a not-a-number input equals nothing, not even itself.
    for (int c = 0; c < nCh; ++c)
      EXPECT_EQ(std::memcmp(inBuf[static_cast<size_t>(c)].data(), inCopy[static_cast<size_t>(c)].data(),
                            sizeof(T) * static_cast<size_t>(n)),
                0)
        << "the host's input buffers were written in block " << b;
    for (int c = 0; c < nCh; ++c)
      for (int i = 0; i < n; ++i)
        out[static_cast<size_t>(c)][static_cast<size_t>(start + i)] = outBuf[static_cast<size_t>(c)][static_cast<size_t>(i)];
    start += n;
  }
  return out;
}

} // namespace

Channels RunModule(HostPlugin& plug, const RunSpec& plan, const Channels& input)
{
  if (plan.setup)
  {
    // One channel means mono and any other count means left plus right; input and output get the
    // same arrangement.
    v3_speaker_arrangement arr = plan.channels == 1 ? v3_speaker_arrangement(V3_SPEAKER_M)
                                                    : v3_speaker_arrangement(V3_SPEAKER_L | V3_SPEAKER_R);
    v3_speaker_arrangement outArr = arr;
    EXPECT_EQ(plug.Proc()->set_bus_arrangements(plug.processor, &arr, 1, &outArr, 1), kOk);
    v3_process_setup setup{};
    setup.process_mode = V3_REALTIME;
    setup.symbolic_sample_size = plan.precision == 32 ? V3_SAMPLE_32 : V3_SAMPLE_64;
    setup.max_block_size = plan.maxBlock;
    setup.sample_rate = plan.rate;
    EXPECT_EQ(plug.Proc()->setup_processing(plug.processor, &setup), kOk);
    // Activation and processing follow the arrangement and set-up, the order a host uses. With
    // setup false, the instance keeps the state that earlier calls left, so a run can carry on
    // from a previous one.
    EXPECT_EQ(plug.Comp()->set_active(plug.component, 1), kOk);
    EXPECT_EQ(plug.Proc()->set_processing(plug.processor, 1), kOk);
  }
  // Only 32 selects float samples; any other precision runs in double.
  if (plan.precision == 32)
    return RunTyped<float>(plug, plan, input);
  return RunTyped<double>(plug, plan, input);
}

Channels RunReference(const RunSpec& plan, const Channels& input)
{
  // Built with a null argument and driven directly, with no module, buses or process data in
  // between.
  Karvel ref(nullptr);
  ref.SetupProcessing(plan.rate, plan.maxBlock);
  int total = 0;
  for (int b : plan.blocks)
    total += b;
  Channels out(static_cast<size_t>(plan.channels), std::vector<double>(static_cast<size_t>(total)));
  bool bypassed = false;
  int start = 0;
  for (size_t b = 0; b < plan.blocks.size(); ++b)
  {
    const int n = plan.blocks[b];
    if (b < plan.changes.size())
    {
      // The last point of each parameter, in the order the parameters first appear.
      std::vector<v3_param_id> order;
      // For points {A 0.2, B 0.5, A 0.9} the order is A, B, and A ends at 0.9. Each value is
      // applied once before the block, whatever its offset.
      std::map<v3_param_id, double> last;
      for (const Point& p : plan.changes[b])
      {
        if (!last.count(p.id))
          order.push_back(p.id);
        last[p.id] = p.value;
      }
      for (v3_param_id id : order)
      {
        // This id only switches the bypass flag on above 0.5, and the flag stays until a later
        // block sends that id again. Other ids go from normalised to plain values through their
        // parameter.
        if (id == 65536)
          bypassed = last[id] > 0.5;
        else
          ref.SetParameterValue(static_cast<int>(id), ref.ParamAt(static_cast<int>(id))->FromNormalized(last[id]));
      }
    }
    // Always two channels: with a mono plan channel 1 stays zero, and its result is not copied out
    // below.
    std::vector<double> in[2], res[2];
    for (int c = 0; c < 2; ++c)
    {
      in[c].assign(static_cast<size_t>(n), 0.0);
      res[c].assign(static_cast<size_t>(n), 0.0);
      if (c < plan.channels)
      {
        for (int i = 0; i < n; ++i)
        {
          const double v = input[static_cast<size_t>(c)][static_cast<size_t>(start + i)];
          // A 32-bit plan rounds the input through float, as the module receives it.
          in[c][static_cast<size_t>(i)] = plan.precision == 32 ? static_cast<double>(static_cast<float>(v)) : v;
        }
      }
    }
    if (bypassed)
    {
      res[0] = in[0];
      res[1] = in[1];
    }
    else
    {
      double* inPtr[2] = {in[0].data(), in[1].data()};
      double* outPtr[2] = {res[0].data(), res[1].data()};
      // The whole block is one call, even when n is larger than maxBlock.
      ref.ProcessAudio(inPtr, outPtr, n);
    }
    for (int c = 0; c < plan.channels; ++c)
    {
      for (int i = 0; i < n; ++i)
      {
        const double v = res[c][static_cast<size_t>(i)];
        // Rounding through float again matches a 32-bit module output once it is widened back to
        // double.
        out[static_cast<size_t>(c)][static_cast<size_t>(start + i)] =
          plan.precision == 32 ? static_cast<double>(static_cast<float>(v)) : v;
      }
    }
    start += n;
  }
  return out;
}

::testing::AssertionResult SameSamples(const Channels& a, const Channels& b)
{
  if (a.size() != b.size())
    return ::testing::AssertionFailure() << "channel counts differ: " << a.size() << " vs " << b.size();
  for (size_t c = 0; c < a.size(); ++c)
  {
    if (a[c].size() != b[c].size())
      return ::testing::AssertionFailure() << "lengths differ in channel " << c;
    for (size_t i = 0; i < a[c].size(); ++i)
    {
      // memcmp tells 0.0 from -0.0, and it counts two NaNs with the same bits as equal, which ==
      // would not.
      if (std::memcmp(&a[c][i], &b[c][i], sizeof(double)) != 0)
        return ::testing::AssertionFailure() << "channel " << c << " sample " << i << ": " << a[c][i] << " vs "
                                             << b[c][i];
    }
  }
  return ::testing::AssertionSuccess();
}

} // namespace vst3test
