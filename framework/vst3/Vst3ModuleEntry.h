#pragma once
// The module entry points every VST3 module exports beside GetPluginFactory:
// InitDll/ExitDll on Windows, ModuleEntry/ModuleExit on Linux.

#if defined(_WIN32)
#define IPLUG_VST3_EXPORT extern "C" __declspec(dllexport)
#else
#define IPLUG_VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif
