#pragma once
// Loading a VST3 module the way hosts do: find the binary inside the bundle, load it,
// call its entry point, get its factory; on unload the exit entry point runs.

#include "travesty/factory.h"

#include <string>

namespace vst3host {

class HostModule
{
public:
  HostModule() = default;
  ~HostModule();
  HostModule(const HostModule&) = delete;
  HostModule& operator=(const HostModule&) = delete;

  // The module binary for a bundle path (a path to the binary itself is kept as it is).
  static std::string BinaryPathForBundle(const std::string& bundle);
  // The module's name: the bundle's (or the binary's) file name without its extension.
  static std::string ModuleName(const std::string& bundleOrBinary);

  // Loads the binary and runs its entry point (ModuleEntry on Linux, InitDll on Windows)
  // unless callEntry is false. False with a message in Error() on failure.
  bool Load(const std::string& bundleOrBinary, bool callEntry = true);
  // Runs the exit entry point (when the entry point ran) and unloads the binary.
  void Unload();

  // An exported symbol, or null.
  void* Symbol(const char* name) const;
  // Calls GetPluginFactory; the caller owns the reference it returns.
  v3_plugin_factory** GetFactory() const;

  bool IsLoaded() const { return mHandle != nullptr; }
  const std::string& Error() const { return mError; }
  const std::string& BinaryPath() const { return mBinary; }

private:
  void* mHandle = nullptr;
  bool mEntered = false;
  std::string mBinary;
  std::string mError;
};

} // namespace vst3host
