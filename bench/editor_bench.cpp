// Karvel's editor, headless: milliseconds to open it and draw its first frame (the first
// opening of the module, and later openings while an instance lives), and milliseconds
// per frame while the corner handle is dragged from scale 0.5 to 2.0 (the drag event,
// the frame and the drawing), with the frame after the release.

#include "Karvel.h"
#include "graphics/IGraphics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace iplug;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Opens the editor and draws its first frame, as a host's opening shows it.
double OpenAndDraw(Karvel& k)
{
  const auto start = Clock::now();
  k.OpenWindow(nullptr);
  k.GetUI()->Draw();
  return MsSince(start);
}

// With no other instance alive: the opening pays for finding and decoding the pictures.
void BM_EditorFirstOpen(benchmark::State& state)
{
  for (auto _ : state)
  {
    Karvel k(nullptr);
    state.SetIterationTime(OpenAndDraw(k) / 1000.0);
    k.CloseWindow();
  }
}

// Another instance of the module lives (its editor opened once and closed): later
// openings, of a new instance and of that one again.
void BM_EditorLaterOpen(benchmark::State& state)
{
  Karvel first(nullptr);
  OpenAndDraw(first);
  first.CloseWindow();
  const bool sameInstance = state.range(0) != 0;
  for (auto _ : state)
  {
    Karvel other(nullptr);
    Karvel& k = sameInstance ? first : other;
    state.SetIterationTime(OpenAndDraw(k) / 1000.0);
    k.CloseWindow();
  }
}

// Frame times of one corner drag from scale 0.5 to 2.0 in steps of 0.01 at a screen
// scale (range(0) per cent): a press on the handle at scale 1, a drag to 0.5, then one
// drag event and one frame per step up to 2.0, then the release and its frame.
struct DragFigures
{
  double minMs = 1e30, maxMs = 0.0, sumMs = 0.0;
  int frames = 0;
  std::map<int, std::pair<double, double>> perBand; // band of 0.25 in scale: min, max
  double releaseMs = 0.0;
};

void Frame(IGraphics& g)
{
  g.OnFrame();
  if (g.IsDirty())
    g.Draw();
}

DragFigures OneDrag(Karvel& k, float screenScale)
{
  DragFigures f;
  k.OpenWindow(nullptr);
  IGraphics& g = *k.GetUI();
  g.SetScreenScale(screenScale);
  Frame(g);
  float x = 384.f, y = 548.f;
  g.OnMouseDown(x, y, IMouseMod(true));
  auto dragTo = [&](float target) {
    const float now = g.GetDrawScale();
    const float nx = 384.f * target / now, ny = 548.f * target / now;
    g.OnMouseDrag(nx, ny, nx - x, ny - y, IMouseMod(true));
    x = nx;
    y = ny;
  };
  dragTo(0.5f);
  Frame(g);
  for (int step = 1; step <= 150; ++step)
  {
    const float target = 0.5f + 0.01f * step;
    const auto start = Clock::now();
    dragTo(target);
    Frame(g);
    const double ms = MsSince(start);
    f.minMs = std::min(f.minMs, ms);
    f.maxMs = std::max(f.maxMs, ms);
    f.sumMs += ms;
    ++f.frames;
    const int band = std::min(static_cast<int>((target - 0.5f) / 0.25f + 1e-4f), 5);
    auto [it, added] = f.perBand.emplace(band, std::make_pair(ms, ms));
    if (!added)
      it->second = {std::min(it->second.first, ms), std::max(it->second.second, ms)};
  }
  const auto start = Clock::now();
  g.OnMouseUp(x, y, IMouseMod(true));
  Frame(g);
  f.releaseMs = MsSince(start);
  k.CloseWindow();
  return f;
}

std::map<int, DragFigures> gDrags; // by screen scale per cent: the slowest drag's figures

void BM_CornerDrag(benchmark::State& state)
{
  const float screen = static_cast<float>(state.range(0)) / 100.f;
  Karvel k(nullptr);
  k.OpenWindow(nullptr);
  k.CloseWindow();
  DragFigures worst;
  for (auto _ : state)
  {
    const auto start = Clock::now();
    const DragFigures f = OneDrag(k, screen);
    state.SetIterationTime(MsSince(start) / 1000.0);
    if (f.maxMs >= worst.maxMs)
      worst = f;
  }
  state.counters["frame_min_ms"] = worst.minMs;
  state.counters["frame_max_ms"] = worst.maxMs;
  state.counters["frame_mean_ms"] = worst.sumMs / std::max(worst.frames, 1);
  state.counters["release_ms"] = worst.releaseMs;
  gDrags[static_cast<int>(state.range(0))] = worst;
}

BENCHMARK(BM_EditorFirstOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EditorLaterOpen)->ArgName("same")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerDrag)->ArgName("screen%")->Arg(100)->Arg(150)->UseManualTime()->Unit(benchmark::kMillisecond)
  ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [screen, f] : gDrags)
  {
    std::printf("\ncorner drag 0.5 -> 2.0 at screen scale %.2f, ms per frame (slowest of the runs; goal <= 16)\n",
                screen / 100.0);
    for (const auto& [band, mm] : f.perBand)
      std::printf("  scale %.2f..%.2f   min %6.2f   max %6.2f\n", 0.5 + 0.25 * band, 0.75 + 0.25 * band, mm.first,
                  mm.second);
    std::printf("  all frames         min %6.2f   max %6.2f   mean %6.2f\n", f.minMs, f.maxMs,
                f.sumMs / std::max(f.frames, 1));
    std::printf("  release (the filtered frame)  %6.2f\n", f.releaseMs);
  }
  return 0;
}
