/*
 * Keeps one process-wide handle; the release store pairs with the acquire load, so readers see
 * what the setter wrote before storing it.
 */
#include "plug/ModuleHandle.h"

#include <atomic>

namespace iplug {

namespace {
std::atomic<void*> gModuleInstanceHandle{nullptr};
}

void* GetModuleInstanceHandle()
{
  return gModuleInstanceHandle.load(std::memory_order_acquire);
}

void SetModuleInstanceHandle(void* handle)
{
  gModuleInstanceHandle.store(handle, std::memory_order_release);
}

} // namespace iplug
