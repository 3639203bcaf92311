/*
 * Defines the platform's VST3 module entry and exit functions around one counter, so that only the
 * first entry passes the module's handle to SetModuleInstanceHandle. On Windows that handle is the
 * instance DllMain receives at process attach.
 */
#include "vst3/Vst3ModuleEntry.h"

#include "plug/ModuleHandle.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace iplug {
namespace vst3 {

namespace {
// A plain count: hosts do not call the entry points from several threads at once.
int gModuleCounter = 0;
#if defined(_WIN32)
HINSTANCE gModuleInstance = nullptr;
#endif
} // namespace

} // namespace vst3
} // namespace iplug

#if defined(_WIN32)

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH)
    iplug::vst3::gModuleInstance = instance;
  return TRUE;
}

IPLUG_VST3_EXPORT bool InitDll()
{
  if (++iplug::vst3::gModuleCounter == 1)
    iplug::SetModuleInstanceHandle(iplug::vst3::gModuleInstance);
  return true;
}

IPLUG_VST3_EXPORT bool ExitDll()
{
  // Reports failure once the exits outnumber the entries.
  return --iplug::vst3::gModuleCounter >= 0;
}

#else

IPLUG_VST3_EXPORT bool ModuleEntry(void* sharedLibraryHandle)
{
  if (++iplug::vst3::gModuleCounter == 1)
    iplug::SetModuleInstanceHandle(sharedLibraryHandle);
  return true;
}

IPLUG_VST3_EXPORT bool ModuleExit()
{
  --iplug::vst3::gModuleCounter;
  return true;
}

#endif
