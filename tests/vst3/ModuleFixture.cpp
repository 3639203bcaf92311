/*
 * Gives tests shared access to the loaded Karvel module and to instances of its plug-in class,
 * plus a deterministic multichannel burst signal. The module is loaded once per process on first
 * use and never unloaded. A failed load aborts the whole run, while factory and instance failures
 * only fail the current test.
 */
#include "ModuleFixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vst3test {

HostModule& Module()
{
  // Initialised once on first call and never deleted, so the module stays loaded until the process
  // exits.
  static HostModule* module = [] {
    auto* m = new HostModule;
    if (!m->Load(KARVEL_VST3_BINARY))
    {
      std::fprintf(stderr, "cannot load %s: %s\n", KARVEL_VST3_BINARY, m->Error().c_str());
      std::abort();
    }
    return m;
  }();
  return *module;
}

FactoryRef::FactoryRef()
  : mFactory(Module().GetFactory())
{
  if (!mFactory)
    ADD_FAILURE() << "GetPluginFactory returned null";
}

FactoryRef::~FactoryRef()
{
  if (mFactory)
    Release(mFactory);
}

Instance::Instance()
{
  std::string error;
  // Short-circuits, so Create is never called with a null factory.
  if (!factory.get() || !plug.Create(factory.get(), kKarvelClassId, error))
    ADD_FAILURE() << "cannot create an instance: " << error;
}

std::vector<std::vector<double>> TestSignal(int channels, int frames, uint32_t seed)
{
  std::vector<std::vector<double>> out(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
  // Mixes the seed before the generator runs, so neighbouring seeds start from different states.
  uint32_t state = seed * 2654435761u + 12345u;
  auto noise = [&] {
    state = state * 1664525u + 1013904223u;
    return (static_cast<double>(state >> 8) / 8388608.0) - 1.0;
  };
  for (int i = 0; i < frames; ++i)
  {
    // Bursts of 40 ms every 100 ms, at growing levels, over noise at -50 dB.
    const int phase = i % 4800;
    // The level cycles over five bursts: 0.05, 0.15, 0.25, 0.35, 0.45.
    const double level = phase < 1920 ? 0.05 + 0.4 * ((i / 4800) % 5) / 4.0 : 0.0;
    const double env = phase < 1920 ? std::sin(3.141592653589793 * phase / 1920.0) : 0.0;
    for (int c = 0; c < channels; ++c)
    {
      // Channel c gets a tone at 220 + 110c Hz plus a fixed 3300 Hz component.
      const double tone = std::sin(2.0 * 3.141592653589793 * (220.0 + 110.0 * c) * i / 48000.0) +
                          0.3 * std::sin(2.0 * 3.141592653589793 * 3300.0 * i / 48000.0);
      out[static_cast<size_t>(c)][static_cast<size_t>(i)] = level * env * tone + 0.003 * noise();
    }
  }
  return out;
}

} // namespace vst3test
