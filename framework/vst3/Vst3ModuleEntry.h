#pragma once
// The module entry points every VST3 module exports beside GetPluginFactory:
// InitDll/ExitDll on Windows, ModuleEntry/ModuleExit on Linux.

#if defined(_WIN32)
#define IPLUG_VST3_EXPORT extern "C" __declspec(dllexport)
#else
#define IPLUG_VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace iplug {
namespace vst3 {

// The number of InitDll calls not yet matched by ExitDll.
int ModuleEntryCount();

} // namespace vst3
} // namespace iplug
