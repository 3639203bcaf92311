/*
 * Loads a VST3 module binary the way a host does and keeps its OS handle. A path to a bundle
 * directory is first turned into the path of the platform binary inside it. The binary is opened
 * with LoadLibrary or dlopen, and its entry point is run when asked. mEntered records whether the
 * entry point ran, so Unload calls the matching exit function only in that case. Symbol lookups,
 * including the factory, go through the open handle and give null once unloaded. Load unloads any
 * earlier module first, and the destructor unloads too.
 */
#include "HostModule.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <sys/stat.h>

namespace vst3host {

namespace {

bool IsDirectory(const std::string& path)
{
  struct stat st;
  // A path that stat cannot read counts as not a directory, so BinaryPathForBundle returns it
  // unchanged.
  return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == S_IFDIR;
}

std::string BaseName(std::string path)
{
  // Trailing separators are stripped first, so "x/Gain.vst3/" yields "Gain.vst3" rather than an
  // empty name.
  while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
    path.pop_back();
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

HostModule::~HostModule()
{
  Unload();
}

std::string HostModule::BinaryPathForBundle(const std::string& bundle)
{
  if (!IsDirectory(bundle))
    return bundle;
  std::string name = BaseName(bundle);
  const std::string ext = ".vst3";
  // The size check keeps a name that is exactly ".vst3" as it is; for "/p/Gain.vst3/" on Linux the
  // result is "/p/Gain.vst3/Contents/x86_64-linux/Gain.so".
  if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
    name.resize(name.size() - ext.size());
  std::string root = bundle;
  while (!root.empty() && (root.back() == '/' || root.back() == '\\'))
    root.pop_back();
#if defined(_WIN32)
  return root + "/Contents/x86_64-win/" + name + ".vst3";
#else
  return root + "/Contents/x86_64-linux/" + name + ".so";
#endif
}

std::string HostModule::ModuleName(const std::string& bundleOrBinary)
{
  std::string name = BaseName(bundleOrBinary);
  const size_t dot = name.find_last_of('.');
  // Only the last extension is removed ("a.b.vst3" gives "a.b"), and dot > 0 keeps a leading-dot
  // name like ".hidden" whole.
  if (dot != std::string::npos && dot > 0)
    name.resize(dot);
  return name;
}

bool HostModule::Load(const std::string& bundleOrBinary, bool callEntry)
{
  // Unloading first means a second Load releases the earlier module and runs its exit function.
  Unload();
  mBinary = BinaryPathForBundle(bundleOrBinary);
#if defined(_WIN32)
  mHandle = reinterpret_cast<void*>(LoadLibraryA(mBinary.c_str()));
  if (!mHandle)
  {
    mError = "cannot load " + mBinary + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  if (callEntry)
  {
    auto init = reinterpret_cast<bool (*)()>(Symbol("InitDll"));
    // A module that does not export the entry function still loads; mEntered stays false, so no
    // exit function will be called.
    if (init && !init())
    {
      mError = "InitDll failed";
      Unload();
      return false;
    }
    mEntered = init != nullptr;
  }
#else
  // RTLD_NOW resolves every symbol at load time, so missing dependencies fail here rather than at
  // a later call. RTLD_LOCAL keeps the module's symbols out of the global namespace.
  mHandle = dlopen(mBinary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mHandle)
  {
    const char* err = dlerror();
    mError = err ? err : ("cannot load " + mBinary);
    return false;
  }
  if (callEntry)
  {
    auto entry = reinterpret_cast<bool (*)(void*)>(Symbol("ModuleEntry"));
    if (entry && !entry(mHandle))
    {
      mError = "ModuleEntry failed";
      Unload();
      return false;
    }
    mEntered = entry != nullptr;
  }
#endif
  return true;
}

void HostModule::Unload()
{
  if (!mHandle)
    return;
#if defined(_WIN32)
  if (mEntered)
  {
    if (auto exitDll = reinterpret_cast<bool (*)()>(Symbol("ExitDll")))
      exitDll();
  }
  // The exit function is looked up and run before the library is freed, because Symbol needs the
  // live handle.
  FreeLibrary(reinterpret_cast<HMODULE>(mHandle));
#else
  if (mEntered)
  {
    if (auto exitModule = reinterpret_cast<bool (*)()>(Symbol("ModuleExit")))
      exitModule();
  }
  dlclose(mHandle);
#endif
  // Clearing the handle makes a later Unload, or the destructor, do nothing.
  mHandle = nullptr;
  mEntered = false;
}

void* HostModule::Symbol(const char* name) const
{
  if (!mHandle)
    return nullptr;
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(mHandle), name));
#else
  return dlsym(mHandle, name);
#endif
}

v3_plugin_factory** HostModule::GetFactory() const
{
  using GetFactoryProc = v3_plugin_factory** (*)();
  auto proc = reinterpret_cast<GetFactoryProc>(Symbol("GetPluginFactory"));
  // Null when no module is loaded or the module does not export GetPluginFactory.
  return proc ? proc() : nullptr;
}

} // namespace vst3host
