// The component state through host streams: the 52-byte record and the wrapper's
// bypass flag, round trips, short and failing streams; the controller's state calls.

#include "ModuleFixture.h"

#include <cstring>
#include <limits>

using namespace vst3test;

namespace {

struct Record
{
  int32_t width = 0;
  int32_t height = 0;
  float scale = 0.0f;
  double params[5] = {0.0, 100.0, 0.0, 100.0, 1.0};
  int32_t flag = 0;
};

// A record with the editor record zero and the five parameter values given.
Record WithParams(double gate, double hold, double filter, double mix, double bypass)
{
  Record r;
  r.params[0] = gate;
  r.params[1] = hold;
  r.params[2] = filter;
  r.params[3] = mix;
  r.params[4] = bypass;
  return r;
}

std::vector<uint8_t> Bytes(const Record& r, size_t length = 56)
{
  std::vector<uint8_t> out;
  auto put = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n); // the test machines are little-endian
  };
  put(&r.width, 4);
  put(&r.height, 4);
  put(&r.scale, 4);
  for (double v : r.params)
    put(&v, 8);
  put(&r.flag, 4);
  out.resize(length);
  return out;
}

std::vector<uint8_t> SaveState(HostPlugin& plug)
{
  MemoryStream stream;
  EXPECT_EQ(plug.Comp()->get_state(plug.component, stream.AsStream()), kOk);
  return stream.Data();
}

v3_result LoadState(HostPlugin& plug, MemoryStream& stream)
{
  return plug.Comp()->set_state(plug.component, stream.AsStream());
}

// Gate 37.5, Hold 505, Filter 25, Mix 50 through automation; the switch stays on.
void SetValues(HostPlugin& plug)
{
  RunSpec plan;
  plan.blocks = {32};
  plan.changes = {{{0, 0, 0.375}, {1, 0, 0.5}, {2, 0, 0.25}, {3, 0, 0.5}}};
  RunModule(plug, plan, TestSignal(2, 32));
}

// The record of an instance after SetValues.
Record ValuesSet()
{
  return WithParams(37.5, 505.0, 25.0, 50.0, 1.0);
}

} // namespace

TEST(Vst3State, NewInstanceSavesTheEmptyEditorRecordTheDefaultsAndFlagOff)
{
  Instance inst;
  MemoryStream stream;
  ASSERT_EQ(inst.plug.Comp()->get_state(inst.plug.component, stream.AsStream()), kOk);
  EXPECT_EQ(stream.Data(), Bytes(Record{}));
}

TEST(Vst3State, SavesTheValuesThatReachedTheProcessing)
{
  Instance inst;
  SetValues(inst.plug);
  EXPECT_EQ(SaveState(inst.plug), Bytes(ValuesSet()));
}

TEST(Vst3State, RoundTripIntoAnotherInstance)
{
  Instance a;
  SetValues(a.plug);
  const std::vector<uint8_t> saved = SaveState(a.plug);

  Instance b;
  MemoryStream stream(saved);
  ASSERT_EQ(LoadState(b.plug, stream), kOk);
  EXPECT_EQ(SaveState(b.plug), saved);
  // The controller side follows: normalised values of the restored parameters.
  const double want[5] = {0.375, 0.5, 0.25, 0.5, 1.0};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(b.plug.Ctrl()->get_parameter_normalised(b.plug.controller, v3_param_id(i)), want[i]) << i;
  EXPECT_EQ(b.plug.Ctrl()->get_parameter_normalised(b.plug.controller, 65536), 0.0);
  // The edit controller's own state calls do nothing and succeed.
  stream.Rewind();
  const int readsBefore = stream.readCalls;
  EXPECT_EQ(b.plug.Ctrl()->set_component_state(b.plug.controller, stream.AsStream()), kOk);
  EXPECT_EQ(b.plug.Ctrl()->set_state(b.plug.controller, stream.AsStream()), kOk);
  EXPECT_EQ(stream.readCalls, readsBefore);
  MemoryStream own;
  EXPECT_EQ(b.plug.Ctrl()->get_state(b.plug.controller, own.AsStream()), kOk);
  EXPECT_TRUE(own.Data().empty());
  EXPECT_EQ(own.writeCalls, 0);

  // The restored instance processes with the restored values.
  RunSpec plan;
  plan.blocks = {256, 256};
  const Channels in = TestSignal(2, 512, 9);
  const Channels got = RunModule(b.plug, plan, in);
  plan.changes = {{{0, 0, 0.375}, {1, 0, 0.5}, {2, 0, 0.25}, {3, 0, 0.5}}};
  EXPECT_TRUE(SameSamples(got, RunReference(plan, in)));
}

TEST(Vst3State, ValuesSetOnTheControllerAreStoredButReachTheProcessingOnlyThroughARestore)
{
  Instance inst;
  auto* ctrl = inst.plug.Ctrl();
  auto** obj = inst.plug.controller;
  const struct
  {
    v3_param_id id;
    double normalized;
    v3_result result;
  } sets[] = {
    {0, 0.8, kOk},                                      // "Gate" 80
    {1, 2.0, kOk},                                      // "Hold" clamped to 1000
    {2, 0.375, kOk},                                    // "Filter" 37.5
    {2, std::numeric_limits<double>::quiet_NaN(), kFalse}, // ignored
    {3, 0.25, kOk},                                     // "Mix" 25
    {4, 0.4, kOk},                                      // "Bypass" rounded to 0
    {65536, 1.0, kOk},                                  // the wrapper's bypass: controller only
  };
  for (const auto& c : sets)
    EXPECT_EQ(ctrl->set_parameter_normalised(obj, c.id, c.normalized), c.result) << c.id;
  const Record stored = WithParams(80.0, 1000.0, 37.5, 25.0, 0.0);
  const std::vector<uint8_t> saved = SaveState(inst.plug);
  EXPECT_EQ(saved, Bytes(stored));

  // The working values did not follow: the processing still runs with the defaults.
  RunSpec plan;
  plan.blocks = {256, 256};
  const Channels in = TestSignal(2, 512, 6);
  EXPECT_TRUE(SameSamples(RunModule(inst.plug, plan, in), RunReference(plan, in)));

  // Restored into another instance, the values reach its processing.
  Instance other;
  MemoryStream stream(saved);
  ASSERT_EQ(LoadState(other.plug, stream), kOk);
  RunSpec want = plan;
  want.changes = {{{0, 0, 0.8}, {1, 0, 1.0}, {2, 0, 0.375}, {3, 0, 0.25}, {4, 0, 0.0}}};
  EXPECT_TRUE(SameSamples(RunModule(other.plug, plan, in), RunReference(want, in)));
}

TEST(Vst3State, FlagSetsTheBypassParameterOfTheController)
{
  Instance inst;
  Record r;
  r.flag = 1;
  r.params[0] = 12.25;
  MemoryStream stream(Bytes(r));
  ASSERT_EQ(LoadState(inst.plug, stream), kOk);
  EXPECT_EQ(inst.plug.Ctrl()->get_parameter_normalised(inst.plug.controller, 65536), 1.0);
  EXPECT_EQ(inst.plug.Ctrl()->get_parameter_normalised(inst.plug.controller, 0), 0.1225);
  // The flag reaches the processing as well: a save gives back the same bytes.
  EXPECT_EQ(SaveState(inst.plug), Bytes(r));
}

TEST(Vst3State, TheFlagSwitchesTheWrapperBypassThatTheProcessingGoesBy)
{
  // Saved by an instance whose host switched the wrapper's bypass on.
  const std::vector<Point> settings = {{0, 0, 0.375}, {2, 0, 0.25}, {65536, 0, 1.0}};
  Instance a;
  RunSpec on;
  on.blocks = {64};
  on.changes = {settings};
  RunModule(a.plug, on, TestSignal(2, 64));
  const std::vector<uint8_t> saved = SaveState(a.plug);
  ASSERT_EQ(saved.size(), 56u);
  ASSERT_EQ(saved[52], 1);

  for (int precision : {32, 64})
  {
    SCOPED_TRACE(precision);
    Instance b;
    MemoryStream stream(saved);
    ASSERT_EQ(LoadState(b.plug, stream), kOk);
    EXPECT_EQ(SaveState(b.plug), saved);
    // The input passes through until the host sends 65536 = off in the third block;
    // nothing re-sends 65536 = on.
    RunSpec plan;
    plan.precision = precision;
    plan.blocks = {256, 256, 256, 256};
    plan.changes = {{}, {}, {{65536, 0, 0.0}}};
    const Channels in = TestSignal(2, 1024, 4);
    const Channels got = RunModule(b.plug, plan, in);
    RunSpec want = plan;
    want.changes[0] = settings;
    EXPECT_TRUE(SameSamples(got, RunReference(want, in)));
    EXPECT_EQ(SaveState(b.plug)[52], 0);
  }
}

TEST(Vst3State, StreamsAreReadInPiecesOfAtMost128Bytes)
{
  struct Case
  {
    int32_t maxPiece;
    size_t length;
  } cases[] = {{0, 56}, {7, 56}, {1, 56}, {128, 56}, {0, 300}, {5, 300}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.maxPiece) + " / " + std::to_string(c.length));
    Instance inst;
    Record r;
    r.width = 394;
    r.height = 558;
    r.scale = 1.5f;
    r.params[1] = 777.0;
    r.flag = 1;
    std::vector<uint8_t> bytes = Bytes(r);
    for (size_t k = bytes.size(); k < c.length; ++k)
      bytes.push_back(static_cast<uint8_t>(k));
    MemoryStream stream(bytes);
    stream.maxReadPiece = c.maxPiece;
    ASSERT_EQ(LoadState(inst.plug, stream), kOk);
    // The whole stream was read, then the flag at 52.
    ASSERT_FALSE(stream.seekRequests.empty());
    EXPECT_EQ(stream.seekRequests.back(), 52);
    const int pieces = c.maxPiece > 0 ? c.maxPiece : 128;
    EXPECT_GE(stream.readCalls, int((c.length + pieces - 1) / pieces) + 1);
    EXPECT_EQ(SaveState(inst.plug), Bytes(r));
    EXPECT_EQ(inst.plug.Ctrl()->get_parameter_normalised(inst.plug.controller, 65536), 1.0);
  }
}

TEST(Vst3State, A52ByteStateSetsTheParametersButFailsForTheMissingFlag)
{
  Instance inst;
  Record r;
  r.params[0] = 40.0;
  r.params[3] = 25.0;
  MemoryStream stream(Bytes(r, 52));
  EXPECT_EQ(LoadState(inst.plug, stream), kFalse);
  EXPECT_EQ(stream.seekRequests.back(), 52);
  // The parameters hold what the record gave them.
  EXPECT_EQ(SaveState(inst.plug), Bytes(r));
  // The controller side was not updated.
  EXPECT_EQ(inst.plug.Ctrl()->get_parameter_normalised(inst.plug.controller, 0), 0.0);
  EXPECT_EQ(inst.plug.Ctrl()->get_parameter_normalised(inst.plug.controller, 3), 1.0);
}

TEST(Vst3State, ShortStatesReadWhatTheyHoldAndFail)
{
  struct Case
  {
    size_t length;
    Record expect;
  };
  Record full = WithParams(33.0, 444.0, 55.0, 66.0, 0.0);
  full.width = 500;
  full.height = 600;
  full.scale = 1.25f;

  // The instance holds 37.5, 505, 25, 50, 1 before the load; a parameter whose value
  // the record does not hold keeps its value.
  const Record e0 = ValuesSet(); // empty: editor record zero, no parameter changes
  Record e8 = e0;          // width and height read, the scale counts as 0
  e8.width = 500;
  e8.height = 600;
  Record e12 = e8;         // the editor record alone
  e12.scale = 1.25f;
  Record e20 = e12;        // "Gate" read
  e20.params[0] = 33.0;
  Record e44 = full;       // four parameters; "Bypass" stays on
  e44.params[4] = 1.0;

  const Case cases[] = {{0, e0}, {8, e8}, {12, e12}, {20, e20}, {27, e20}, {44, e44}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.length);
    Instance inst;
    SetValues(inst.plug);
    MemoryStream stream(Bytes(full, c.length));
    EXPECT_EQ(LoadState(inst.plug, stream), kFalse);
    // The stream was asked to move to -1 before the flag was read.
    ASSERT_FALSE(stream.seekRequests.empty());
    EXPECT_EQ(stream.seekRequests.back(), -1);
    EXPECT_EQ(SaveState(inst.plug), Bytes(c.expect));
    // The controller side keeps the values from before the load.
    EXPECT_EQ(inst.plug.Ctrl()->get_parameter_normalised(inst.plug.controller, 0), 0.0);
  }
}

TEST(Vst3State, AReadThatReportsFailureEndsTheStateWithoutItsBytes)
{
  Instance inst;
  SetValues(inst.plug);
  MemoryStream stream(Bytes(WithParams(10.0, 20.0, 30.0, 100.0, 1.0)));
  stream.maxReadPiece = 8;
  stream.failReadsFrom = 32; // bytes 32.. come with a failure: "Filter" is cut short
  EXPECT_EQ(LoadState(inst.plug, stream), kFalse);
  // The bytes after 32 are not used: Filter, Mix and Bypass keep their values.
  EXPECT_EQ(SaveState(inst.plug), Bytes(WithParams(10.0, 20.0, 25.0, 50.0, 1.0)));
}

TEST(Vst3State, ValuesOutOfRangeAreConstrained)
{
  Instance inst;
  MemoryStream stream(Bytes(WithParams(150.0, 5.0, 37.25, -1.0, 0.49)));
  ASSERT_EQ(LoadState(inst.plug, stream), kOk);
  EXPECT_EQ(SaveState(inst.plug), Bytes(WithParams(100.0, 10.0, 37.25, 0.0, 0.0)));
}

TEST(Vst3State, NullStreamsAreRefused)
{
  Instance inst;
  EXPECT_EQ(inst.plug.Comp()->set_state(inst.plug.component, nullptr), kInvalidArgument);
  EXPECT_EQ(inst.plug.Comp()->get_state(inst.plug.component, nullptr), kInvalidArgument);
}
