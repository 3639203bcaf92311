/*
 * Keeps one process-wide pointer to the host services and sends trace messages and assertion
 * failures to it. The pointer is stored with release and read with acquire, and both calls do
 * nothing while no host is set.
 */
#include "AAX_Host.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
std::atomic<AAX_IHostServices*> gHostServices{nullptr};
}

AAX_IHostServices* AAX_GetHostServices()
{
  return gHostServices.load(std::memory_order_acquire);
}

void AAX_SetHostServices(AAX_IHostServices* services)
{
  gHostServices.store(services, std::memory_order_release);
}

void AAX_Trace(int32_t priority, const char* format, ...)
{
  AAX_IHostServices* host = AAX_GetHostServices();
  if (!host)
    return;
  char text[1024];
  va_list args;
  va_start(args, format);
  // Text longer than 1023 characters is cut off, and vsnprintf still ends the buffer with a
  // terminator.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  host->Trace(priority, text);
}

void AAX_HandleAssertFailure(const char* file, int32_t line, const char* condition, int32_t flags)
{
  if (AAX_IHostServices* host = AAX_GetHostServices())
    host->HandleAssertFailure(file, line, condition, flags);
}
