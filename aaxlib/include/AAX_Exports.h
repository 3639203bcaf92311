#pragma once
// The module's entry points, as the host finds them by name, and the library routine
// that registration runs.

#include "AAX_Interfaces.h"

#if defined(_WIN32)
#define AAX_EXPORT extern "C" __declspec(dllexport)
#else
#define AAX_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Version of this module interface that ACFGetSDKVersion reports.
constexpr uint64_t AAX_INTERFACE_VERSION = 0x0001000000000000ull;

// Entry points. Results: AAX_SUCCESS or an error code; none of them throws.
//   ACFRegisterPlugin(collection)      describes the module's effects into the host's collection
//   ACFRegisterComponent(collection)   registers further components: this module has none
//   ACFGetClassFactory(classID, out)   class factories: this module has none (null, AAX_ERROR_NULL_OBJECT)
//   ACFCanUnloadNow()                  0 when no module object lives, else the number of live objects
//   ACFStartup(hostServices)           hands the module the host services (null takes them away)
//   ACFShutdown()                      takes the host services away
//   ACFGetSDKVersion(out)              the module interface version
typedef AAX_Result (*ACFRegisterPluginProc)(AAX_ICollection* collection);
typedef AAX_Result (*ACFRegisterComponentProc)(AAX_ICollection* collection);
typedef AAX_Result (*ACFGetClassFactoryProc)(AAX_CTypeID classID, void** factory);
typedef int32_t (*ACFCanUnloadNowProc)();
typedef AAX_Result (*ACFStartupProc)(AAX_IHostServices* hostServices);
typedef AAX_Result (*ACFShutdownProc)();
typedef AAX_Result (*ACFGetSDKVersionProc)(uint64_t* version);

#if defined(AAX_MODULE_ENTRY_POINTS)
AAX_EXPORT AAX_Result ACFRegisterPlugin(AAX_ICollection* collection);
AAX_EXPORT AAX_Result ACFRegisterComponent(AAX_ICollection* collection);
AAX_EXPORT AAX_Result ACFGetClassFactory(AAX_CTypeID classID, void** factory);
AAX_EXPORT int32_t ACFCanUnloadNow();
AAX_EXPORT AAX_Result ACFStartup(AAX_IHostServices* hostServices);
AAX_EXPORT AAX_Result ACFShutdown();
AAX_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* version);
#endif

// Runs the plug-in's description with the collection. A failure result of the
// description, or an exception out of it, is traced as
// "AAXRegisterPlugin exception caught: <text>" and answered with the description's
// result (AAX::Exception::ResultError) or AAX_ERROR_UNKNOWN_EXCEPTION (anything else).
AAX_Result AAXRegisterPlugin(AAX_ICollection* collection);

// Supplied by the plug-in: describes its effects.
AAX_Result DescribeAaxEffect(AAX_ICollection* collection);
