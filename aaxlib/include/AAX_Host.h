#pragma once
// The module's access to the host services it received at ACFStartup. Without host
// services (before ACFStartup, after ACFShutdown) reports and traces go nowhere.

#include "AAX_Interfaces.h"

AAX_IHostServices* AAX_GetHostServices();
void AAX_SetHostServices(AAX_IHostServices* services);

// Formats a trace line (printf rules, at most 1023 characters) and hands it to the host.
void AAX_Trace(int32_t priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Reports a failed check to the host; changes nothing else.
void AAX_HandleAssertFailure(const char* file, int32_t line, const char* condition, int32_t flags);

// Reports cond to the host with this file and line when it is false; goes on either way.
#define AAX_ASSERT(cond)                                                            \
  do                                                                                \
  {                                                                                 \
    if (!(cond))                                                                    \
      AAX_HandleAssertFailure(__FILE__, __LINE__, #cond, AAX_eAssertFlags_Log);      \
  } while (0)
