// Karvel.vst3 when memory runs out, and its create lock seen from outside: the test host
// holds the module's allocations (AllocationHook), refuses a chosen one, counts what is
// allocated and released, and watches when constructions allocate.

#include "AllocationHook.h"
#include "ModuleFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

using namespace vst3test;

namespace {

// The module with the hook on its allocations, for the whole program.
const allochook::ModuleHook& Hook()
{
  static allochook::ModuleHook hook(Module().Symbol("GetPluginFactory"));
  return hook;
}

// Runs body on a thread of its own. A body still running after two minutes is blocked
// for good (a create lock that was never left blocks every later creation): the program
// ends with a message rather than hanging.
template <class F>
void WithinDeadline(const char* what, F body)
{
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread worker([&] {
    body();
    done.set_value();
  });
  if (finished.wait_for(std::chrono::minutes(2)) != std::future_status::ready)
  {
    std::fprintf(stderr, "%s: still blocked after two minutes; was the create lock left held?\n", what);
    std::fflush(stderr);
    std::_Exit(1);
  }
  worker.join();
}

v3_result Create(const FactoryRef& f, void** obj)
{
  return f.api()->create_instance(f.get(), kKarvelClassId, v3_audio_processor_iid, obj);
}

// A creation that succeeds and gives a whole instance, which is then destroyed again.
::testing::AssertionResult CreatesACompleteInstance(const FactoryRef& f)
{
  void* obj = nullptr;
  const v3_result r = Create(f, &obj);
  if (r != kOk || !obj)
    return ::testing::AssertionFailure() << "creation answered " << r;
  void* ctrlObj = nullptr;
  if (Query(static_cast<v3_funknown**>(obj), v3_edit_controller_iid, &ctrlObj) != kOk)
    return ::testing::AssertionFailure() << "no edit controller";
  auto** ctrl = static_cast<v3_edit_controller**>(ctrlObj);
  HostApplication app;
  const bool initialised = Api<v3_plugin_base>(ctrl)->initialize(ctrl, app.AsUnknown()) == kOk;
  const int32_t params = v3_cpp_obj(ctrl)->get_parameter_count(ctrl);
  Api<v3_plugin_base>(ctrl)->terminate(ctrl);
  Release(ctrl);
  const uint32_t left = Release(static_cast<v3_funknown**>(obj));
  if (!initialised || params != 6 || left != 0)
    return ::testing::AssertionFailure() << "initialised " << initialised << ", " << params << " parameters, "
                                         << left << " references left";
  return ::testing::AssertionSuccess();
}

} // namespace

// -----------------------------------------------------------------------------------
// Constructions on several threads

TEST(Vst3CreateLock, ConstructionsOnSeveralThreadsDoNotOverlap)
{
  ASSERT_TRUE(Hook().Ok()) << Hook().Error();
  constexpr int kThreads = 4;
  constexpr int kEach = 4;
  FactoryRef f;

  // Every allocation a creation makes takes the next number of one sequence; the first
  // one of each creation then waits until another thread allocates (or 25 ms pass).
  // Constructions that do not overlap own disjoint ranges of the sequence; one that
  // begins while another waits inside its own lands in the middle of that range.
  struct Span
  {
    long first = -1;
    long last = -1;
  };
  std::vector<Span> spans(kThreads * kEach);
  std::vector<void*> made(kThreads * kEach, nullptr);
  std::vector<v3_result> results(kThreads * kEach, kOk);
  std::atomic<long> sequence{0};
  RunTogether(kThreads, [&](int t) {
    for (int k = 0; k < kEach; ++k)
    {
      const size_t i = static_cast<size_t>(t * kEach + k);
      Span& span = spans[i];
      const std::function<void()> observe = [&] {
        const long seq = sequence.fetch_add(1);
        if (span.first < 0)
        {
          span.first = seq;
          const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(25);
          while (sequence.load() == seq + 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        span.last = seq;
      };
      allochook::Observe watch(observe);
      results[i] = Create(f, &made[i]);
    }
  });

  for (size_t i = 0; i < spans.size(); ++i)
  {
    EXPECT_EQ(results[i], kOk) << "creation " << i;
    ASSERT_GE(spans[i].first, 0) << "creation " << i << " allocated nothing the hook saw";
  }
  std::vector<size_t> order(spans.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return spans[a].first < spans[b].first; });
  for (size_t k = 1; k < order.size(); ++k)
  {
    const Span& before = spans[order[k - 1]];
    const Span& after = spans[order[k]];
    EXPECT_GT(after.first, before.last) << "creation " << order[k] << " (thread " << order[k] / kEach
                                        << ") allocated at " << after.first << " while creation " << order[k - 1]
                                        << " (thread " << order[k - 1] / kEach << ") was constructing, "
                                        << before.first << " to " << before.last;
  }

  std::set<void*> distinct(made.begin(), made.end());
  EXPECT_EQ(distinct.size(), made.size());
  EXPECT_EQ(distinct.count(nullptr), 0u);
  HostApplication app;
  for (void* obj : made)
  {
    if (!obj)
      continue;
    auto** proc = static_cast<v3_audio_processor**>(obj);
    EXPECT_EQ(RefCountOf(proc), 1u);
    void* ctrlObj = nullptr;
    ASSERT_EQ(Query(proc, v3_edit_controller_iid, &ctrlObj), kOk);
    auto** ctrl = static_cast<v3_edit_controller**>(ctrlObj);
    EXPECT_EQ(Api<v3_plugin_base>(ctrl)->initialize(ctrl, app.AsUnknown()), kOk);
    EXPECT_EQ(v3_cpp_obj(ctrl)->get_parameter_count(ctrl), 6);
    EXPECT_EQ(Api<v3_plugin_base>(ctrl)->terminate(ctrl), kOk);
    Release(ctrl);
    EXPECT_EQ(Release(proc), 0u);
  }
}

// -----------------------------------------------------------------------------------
// Failed constructions

TEST(Vst3CreateFailure, EachRefusedAllocationAnswersNullLeavesNothingAndFreesTheLock)
{
  ASSERT_TRUE(Hook().Ok()) << Hook().Error();
  FactoryRef f;
  WithinDeadline("creation after a failed construction", [&] {
    // First a creation, and one that fails, outside the counted ones: what lives as
    // long as the module, and the runtime's per-thread state for exceptions (the Windows
    // build keeps it on the heap from the thread's first exception on), are made now.
    ASSERT_TRUE(CreatesACompleteInstance(f));
    {
      void* obj = nullptr;
      allochook::FailAfter fail(1);
      EXPECT_EQ(Create(f, &obj), kNoInterface);
    }
    int failures = 0;
    for (long n = 1;; ++n)
    {
      void* obj = reinterpret_cast<void*>(1);
      v3_result r;
      bool failed;
      allochook::Counts before;
      allochook::Counts after;
      {
        allochook::FailAfter fail(n);
        before = allochook::ThreadCounts();
        r = Create(f, &obj);
        after = allochook::ThreadCounts();
        failed = fail.Failed();
      }
      if (!failed)
      {
        // Every allocation of a creation has had its turn to fail.
        EXPECT_EQ(r, kOk);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(Release(static_cast<v3_funknown**>(obj)), 0u);
        break;
      }
      ++failures;
      EXPECT_EQ(r, kNoInterface) << "allocation " << n;
      EXPECT_EQ(obj, nullptr) << "allocation " << n;
      EXPECT_EQ(after.allocations - before.allocations, after.releases - before.releases)
        << "blocks left allocated by the creation whose allocation " << n << " failed";
      // The lock was left: the next creation on this thread goes through.
      ASSERT_TRUE(CreatesACompleteInstance(f)) << "after allocation " << n << " failed";
    }
    EXPECT_GT(failures, 0) << "no allocation was refused: the hook does not reach the module";
  });
}

TEST(Vst3CreateFailure, FailedConstructionsOnOneThreadDoNotHoldUpCreationsOnAnother)
{
  ASSERT_TRUE(Hook().Ok()) << Hook().Error();
  FactoryRef f;
  WithinDeadline("creations beside failing ones", [&] {
    ASSERT_TRUE(CreatesACompleteInstance(f));
    std::atomic<bool> failing{true};
    int made = 0;
    v3_result otherResult = kOk;
    // The other thread creates instances until this one has run out of allocations to
    // refuse; it waits for the lock while this thread's constructions fail.
    std::thread other([&] {
      while (failing.load() || made < 3)
      {
        void* obj = nullptr;
        otherResult = Create(f, &obj);
        if (otherResult != kOk || !obj)
          return;
        Release(static_cast<v3_funknown**>(obj));
        ++made;
      }
    });
    // Rounds of creations here, each allocation of a creation refused in turn.
    int failures = 0;
    for (int round = 0; round < 20; ++round)
    {
      for (long n = 1;; ++n)
      {
        void* obj = reinterpret_cast<void*>(1);
        v3_result r;
        bool failed;
        {
          allochook::FailAfter fail(n);
          r = Create(f, &obj);
          failed = fail.Failed();
        }
        if (!failed)
        {
          EXPECT_EQ(r, kOk);
          if (obj)
            Release(static_cast<v3_funknown**>(obj));
          break;
        }
        ++failures;
        EXPECT_EQ(r, kNoInterface) << "allocation " << n;
        EXPECT_EQ(obj, nullptr) << "allocation " << n;
      }
    }
    failing = false;
    other.join();
    EXPECT_GT(failures, 0);
    EXPECT_EQ(otherResult, kOk);
    EXPECT_GE(made, 3);
    // And a thread that comes later.
    std::thread([&] { EXPECT_TRUE(CreatesACompleteInstance(f)); }).join();
  });
}

// -----------------------------------------------------------------------------------
// A set-up whose buffers cannot grow

namespace {

struct SetupFailureCase
{
  const char* title;
  int precision;
  bool deactivate;     // the host stops processing and deactivates around each set-up
  int failedMaxBlock;  // the set-up that fails (and later succeeds)
  double failedRate;
};

void PrintTo(const SetupFailureCase& c, std::ostream* os)
{
  *os << c.title;
}

constexpr int kOldMaxBlock = 256;
constexpr double kOldRate = 48000.0;
const std::vector<int> kBlocksBefore = {256, 100, 256, 256};
// Blocks at the old set-up; 600 is longer than its maximum and runs in pieces.
const std::vector<int> kBlocksBetween = {256, 37, 600, 256, 256};

// Sets the instance up again, the way the case's host does; failAt > 0 refuses that
// allocation of the set-up call, and failAt < 0 leaves the set-up call out (the rest of
// the host's sequence stays). Returns the set-up's result.
v3_result SetUpAgain(HostPlugin& plug, const SetupFailureCase& c, int maxBlock, double rate, long failAt,
                     bool* failed)
{
  if (c.deactivate)
  {
    EXPECT_EQ(plug.Proc()->set_processing(plug.processor, 0), kOk);
    EXPECT_EQ(plug.Comp()->set_active(plug.component, 0), kOk);
  }
  v3_process_setup setup{};
  setup.process_mode = V3_REALTIME;
  setup.symbolic_sample_size = c.precision == 32 ? V3_SAMPLE_32 : V3_SAMPLE_64;
  setup.max_block_size = maxBlock;
  setup.sample_rate = rate;
  v3_result r = kOk;
  *failed = false;
  if (failAt >= 0)
  {
    allochook::FailAfter fail(failAt);
    r = plug.Proc()->setup_processing(plug.processor, &setup);
    *failed = fail.Failed();
  }
  if (c.deactivate)
  {
    EXPECT_EQ(plug.Comp()->set_active(plug.component, 1), kOk);
    EXPECT_EQ(plug.Proc()->set_processing(plug.processor, 1), kOk);
  }
  return r;
}

Channels Slice(const Channels& input, int start, int frames)
{
  Channels out;
  for (const auto& ch : input)
    out.emplace_back(ch.begin() + start, ch.begin() + start + frames);
  return out;
}

int Total(const std::vector<int>& blocks)
{
  int n = 0;
  for (int b : blocks)
    n += b;
  return n;
}

// Output of one instance: blocks before, the set-up (failing at failAt, or left out when
// failAt is -1), blocks between, the set-up again without failure, blocks after.
Channels RunAroundSetUp(const SetupFailureCase& c, long failAt, v3_result* failedResult, bool* failed)
{
  const std::vector<int> blocksAfter = {c.failedMaxBlock, 1000};
  const int nBefore = Total(kBlocksBefore);
  const int nBetween = Total(kBlocksBetween);
  const int nAfter = Total(blocksAfter);
  const Channels input = TestSignal(2, nBefore + nBetween + nAfter, 7);

  Instance inst;
  RunSpec plan;
  plan.precision = c.precision;
  plan.maxBlock = kOldMaxBlock;
  plan.rate = kOldRate;
  plan.blocks = kBlocksBefore;
  Channels out = RunModule(inst.plug, plan, Slice(input, 0, nBefore));

  *failedResult = SetUpAgain(inst.plug, c, c.failedMaxBlock, c.failedRate, failAt, failed);

  plan.setup = false;
  plan.blocks = kBlocksBetween;
  Channels between = RunModule(inst.plug, plan, Slice(input, nBefore, nBetween));

  bool ignored = false;
  EXPECT_EQ(SetUpAgain(inst.plug, c, c.failedMaxBlock, c.failedRate, 0, &ignored), kOk);
  plan.blocks = blocksAfter;
  Channels after = RunModule(inst.plug, plan, Slice(input, nBefore + nBetween, nAfter));

  for (size_t ch = 0; ch < out.size(); ++ch)
  {
    out[ch].insert(out[ch].end(), between[ch].begin(), between[ch].end());
    out[ch].insert(out[ch].end(), after[ch].begin(), after[ch].end());
  }
  return out;
}

class Vst3SetupFailure : public ::testing::TestWithParam<SetupFailureCase>
{
};

} // namespace

TEST_P(Vst3SetupFailure, LeavesTheInstanceWorkingAtItsPreviousSetUp)
{
  ASSERT_TRUE(Hook().Ok()) << Hook().Error();
  const SetupFailureCase& c = GetParam();
  v3_result unused = kOk;
  bool failed = false;
  const Channels expected = RunAroundSetUp(c, -1, &unused, &failed);

  int failures = 0;
  for (long n = 1;; ++n)
  {
    v3_result r = kOk;
    const Channels got = RunAroundSetUp(c, n, &r, &failed);
    if (!failed)
    {
      // Every allocation of the set-up has had its turn to fail; this one went through.
      EXPECT_EQ(r, kOk);
      break;
    }
    ++failures;
    EXPECT_NE(r, kOk) << "allocation " << n;
    EXPECT_TRUE(SameSamples(got, expected)) << "set-up failed at allocation " << n;
  }
  EXPECT_GT(failures, 0) << "no allocation was refused: the hook does not reach the module";
}

INSTANTIATE_TEST_SUITE_P(Cases, Vst3SetupFailure,
                         ::testing::Values(SetupFailureCase{"WhileProcessing64", 64, false, 4096, 96000.0},
                                           SetupFailureCase{"Deactivated64", 64, true, 4096, 96000.0},
                                           SetupFailureCase{"Deactivated32", 32, true, 1024, 44100.0},
                                           SetupFailureCase{"WhileProcessing32SameRate", 32, false, 8192, 48000.0}),
                         [](const ::testing::TestParamInfo<SetupFailureCase>& info) { return info.param.title; });
