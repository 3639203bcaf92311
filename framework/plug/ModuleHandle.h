#pragma once
// The instance handle of the module the framework is linked into: set by the
// module's entry code (HINSTANCE on Windows), read by every editor's graphics context
// to find the module's embedded pictures and font. Null until the entry code sets it.

namespace iplug {

void* GetModuleInstanceHandle();
void SetModuleInstanceHandle(void* handle);

} // namespace iplug
