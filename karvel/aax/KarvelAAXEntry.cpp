// The module's entry routine: keeps the module's instance handle for the editors'
// resource lookup.
#include "plug/ModuleHandle.h"

#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
  (void)reason;
  (void)reserved;
  iplug::SetModuleInstanceHandle(instance);
  return TRUE;
}
#endif
