// Nanoseconds per stereo frame of the gate's block processing at 48 kHz in 512-frame
// blocks ("Gate" 40, "Hold" 100, "Filter" 50, "Mix" 100) on a speech-like signal with
// pauses, beside (a) the same gate evaluated the long way, every per-sample formula as
// written, and (b) a loop that runs only the two split filters and the DC blocker.

#include "Karvel.h"
#include "LiteralGate.h"
#include "Signals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kBlocks = 188; // about 2 s
constexpr int kFrames = kBlock * kBlocks;

const std::vector<double>& SignalL()
{
  static const std::vector<double> s = testsignals::SpeechLike(kFrames, kRate, 11, 0.0005);
  return s;
}
const std::vector<double>& SignalR()
{
  static const std::vector<double> s = testsignals::SpeechLike(kFrames, kRate, 12, 0.0005);
  return s;
}

// Runs fn(in, out, frames) over the signal block by block; the inputs are copied into
// the block buffers first, since the gate writes its inputs.
template <typename Fn>
void RunSignal(Fn&& fn, std::vector<double>& l, std::vector<double>& r, std::vector<double>& ol, std::vector<double>& orr)
{
  const double* srcL = SignalL().data();
  const double* srcR = SignalR().data();
  for (int b = 0; b < kBlocks; ++b)
  {
    std::copy(srcL + b * kBlock, srcL + (b + 1) * kBlock, l.begin());
    std::copy(srcR + b * kBlock, srcR + (b + 1) * kBlock, r.begin());
    double* in[2] = {l.data(), r.data()};
    double* out[2] = {ol.data(), orr.data()};
    fn(in, out, kBlock);
  }
}

void SetFrames(benchmark::State& state)
{
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
  state.counters["frames"] = kFrames;
}

void BM_ProcessAudio(benchmark::State& state)
{
  Karvel k(nullptr);
  k.SetParameterValue(kGate, 40);
  k.SetParameterValue(kHold, 100);
  k.SetParameterValue(kFilter, 50);
  k.SetParameterValue(kMix, 100);
  k.SetupProcessing(kRate, kBlock);
  std::vector<double> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
  for (auto _ : state)
  {
    RunSignal([&](double** in, double** out, int n) { k.ProcessAudio(in, out, n); }, l, r, ol, orr);
    benchmark::DoNotOptimize(ol.data());
    benchmark::ClobberMemory();
  }
  SetFrames(state);
}

void BM_LiteralPath(benchmark::State& state)
{
  LiteralGate g;
  g.SetParam(0, 40);
  g.SetParam(1, 100);
  g.SetParam(2, 50);
  g.SetParam(3, 100);
  g.Reset(kRate);
  std::vector<double> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
  for (auto _ : state)
  {
    RunSignal([&](double** in, double** out, int n) { g.Process(in, out, n); }, l, r, ol, orr);
    benchmark::DoNotOptimize(ol.data());
    benchmark::ClobberMemory();
  }
  SetFrames(state);
}

// The two split filters at 501 Hz and the DC blocker, nothing else.
void BM_FiltersOnly(benchmark::State& state)
{
  const double g = std::tan((501.0 / kRate) * 3.141592653589793);
  const double a1 = 1.0 / ((g + 2.0) * g + 1.0), a2 = a1 * g, a3 = a2 * g;
  struct State
  {
    double i1 = 0, i2 = 0, dcOut = 0, dcIn = 0;
  } left, right;
  auto filter = [&](State& s, double x) {
    const double v3 = x - s.i2;
    const double v1 = a1 * s.i1 + a2 * v3;
    const double v2 = (a2 * s.i1 + s.i2) + a3 * v3;
    s.i1 = 2.0 * v1 - s.i1;
    s.i2 = 2.0 * v2 - s.i2;
    const double high = (x + -2.0 * v1) + -1.0 * v2;
    const double o = x - high;
    const double y = (s.dcOut * 0.999 + o) - s.dcIn;
    s.dcOut = y;
    s.dcIn = o;
    return y;
  };
  std::vector<double> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
  for (auto _ : state)
  {
    RunSignal(
      [&](double** in, double** out, int n) {
        State sl = left, sr = right;
        for (int i = 0; i < n; ++i)
        {
          out[0][i] = filter(sl, in[0][i]);
          out[1][i] = filter(sr, in[1][i]);
        }
        left = sl;
        right = sr;
      },
      l, r, ol, orr);
    benchmark::DoNotOptimize(ol.data());
    benchmark::ClobberMemory();
  }
  SetFrames(state);
}

BENCHMARK(BM_ProcessAudio);
BENCHMARK(BM_LiteralPath);
BENCHMARK(BM_FiltersOnly);

// Keeps each benchmark's best time per frame over its repetitions for the summary:
// the least disturbed run of each is what the ratios compare.
class FrameReporter : public benchmark::ConsoleReporter
{
public:
  std::map<std::string, double> nsPerFrame;

  void ReportRuns(const std::vector<Run>& runs) override
  {
    for (const Run& run : runs)
    {
      if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration)
        continue;
      const double ns = run.real_accumulated_time / double(run.iterations) * 1e9 / kFrames;
      auto [it, added] = nsPerFrame.emplace(run.run_name.function_name, ns);
      if (!added && ns < it->second)
        it->second = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

} // namespace

int main(int argc, char** argv)
{
  // Five repetitions of each unless the command line says otherwise.
  std::vector<char*> args(argv, argv + argc);
  static char repetitions[] = "--benchmark_repetitions=5";
  bool given = false;
  for (char* a : args)
    given = given || std::string(a).rfind("--benchmark_repetitions", 0) == 0;
  if (!given)
    args.push_back(repetitions);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  FrameReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto at = [&](const char* name) {
    auto it = reporter.nsPerFrame.find(name);
    return it == reporter.nsPerFrame.end() ? 0.0 : it->second;
  };
  const double gate = at("BM_ProcessAudio"), literal = at("BM_LiteralPath"), filters = at("BM_FiltersOnly");
  std::printf("\nns per stereo frame, best of the repetitions (48 kHz, 512-frame blocks, speech-like signal)\n");
  std::printf("  ProcessAudio        %8.2f\n", gate);
  std::printf("  literal path        %8.2f\n", literal);
  std::printf("  filters only        %8.2f\n", filters);
  if (gate > 0 && literal > 0 && filters > 0)
  {
    std::printf("  ProcessAudio / filters only  %5.2f  (goal <= 2.00)\n", gate / filters);
    std::printf("  ProcessAudio / literal path  %5.2f  (goal <= 0.55)\n", gate / literal);
  }
  return 0;
}
