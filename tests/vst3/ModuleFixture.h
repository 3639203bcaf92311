#pragma once
// Shared by the module tests: the built Karvel.vst3 loaded once through its exports, and
// small helpers to drive an instance the way a host does.

#include "HostModule.h"
#include "HostObjects.h"
#include "HostPlugin.h"
#include "KarvelClassId.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace vst3test {

using namespace vst3host;

// The module, loaded (entry point called) for the whole test program.
HostModule& Module();


// GetPluginFactory, released at the end of the scope.
class FactoryRef
{
public:
  FactoryRef();
  ~FactoryRef();
  FactoryRef(const FactoryRef&) = delete;
  FactoryRef& operator=(const FactoryRef&) = delete;
  v3_plugin_factory** get() const { return mFactory; }
  v3_plugin_factory* api() const { return Api<v3_plugin_factory>(mFactory); }

private:
  v3_plugin_factory** mFactory;
};

// The reference count of an object, read by adding and removing one reference.
template <class T>
uint32_t RefCountOf(T** obj)
{
  AddRef(obj);
  return Release(obj);
}

// One instance created from the module's factory and initialised, as a host does.
struct Instance
{
  FactoryRef factory;
  HostPlugin plug;
  Instance();
};

// Runs body(t) on nThreads threads at once: each starts its body when all have started.
template <class F>
void RunTogether(int nThreads, F body)
{
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < nThreads; ++t)
  {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < nThreads)
      {
      }
      body(t);
    });
  }
  for (auto& th : threads)
    th.join();
}

// Audio for the tests: two different channels of speech-like bursts over low noise.
std::vector<std::vector<double>> TestSignal(int channels, int frames, uint32_t seed = 1);

} // namespace vst3test

namespace vst3test {

struct Point
{
  v3_param_id id;
  int32_t offset;
  double value;
};

// How a run drives the processor: channel count, sample size, prepared maximum, rate,
// the block sizes in order, and the parameter points delivered with each block.
struct RunSpec
{
  int channels = 2;
  int precision = 64;
  int maxBlock = 256;
  double rate = 48000.0;
  std::vector<int> blocks;
  std::vector<std::vector<Point>> changes; // per block (may be shorter than blocks)
  bool setup = true;                       // arrange buses and set processing up first
  bool inputBus = true;                    // false: the host hands no input bus
};

using Channels = std::vector<std::vector<double>>;

// Runs the blocks through an instance; returns its outputs (32-bit samples widened).
// The host's input buffers are checked to be left as they were.
Channels RunModule(HostPlugin& plug, const RunSpec& plan, const Channels& input);

// The same run on the plug-in class on its headless base: each block's parameter
// points (the last per parameter) are applied before the block, the wrapper's bypass
// copies the input, and everything else goes through ProcessAudio with two channels.
// A block longer than the maximum is one ProcessAudio call.
Channels RunReference(const RunSpec& plan, const Channels& input);

// Byte-for-byte comparison of two sample sets.
::testing::AssertionResult SameSamples(const Channels& a, const Channels& b);

} // namespace vst3test
