// The module's entry points.
#define AAX_MODULE_ENTRY_POINTS 1
#include "AAX_Exports.h"

#include "AAX_Exception.h"
#include "AAX_Host.h"
#include "CACFUnknown.h"

AAX_Result AAXRegisterPlugin(AAX_ICollection* collection)
{
  // Assigning the description's result to AAX_CheckedResult throws on failure, and the guarded
  // call turns that into the description's own code; only a success reaches the return below.
  return AAX_GuardedCall("AAXRegisterPlugin", [&]() -> AAX_Result {
    AAX_CheckedResult result;
    result = DescribeAaxEffect(collection);
    return AAX_SUCCESS;
  });
}

AAX_EXPORT AAX_Result ACFRegisterPlugin(AAX_ICollection* collection)
{
  // A null collection is refused before the description runs.
  if (!collection)
    return AAX_ERROR_NULL_OBJECT;
  return AAXRegisterPlugin(collection);
}

AAX_EXPORT AAX_Result ACFRegisterComponent(AAX_ICollection* collection)
{
  (void)collection;
  return AAX_SUCCESS;
}

AAX_EXPORT AAX_Result ACFGetClassFactory(AAX_CTypeID classID, void** factory)
{
  (void)classID;
  if (factory)
    *factory = nullptr;
  return AAX_ERROR_NULL_OBJECT;
}

AAX_EXPORT int32_t ACFCanUnloadNow()
{
  // Zero live objects means the module may be unloaded; any positive count is returned as it is.
  return CACFUnknown::LiveObjectCount();
}

AAX_EXPORT AAX_Result ACFStartup(AAX_IHostServices* hostServices)
{
  AAX_SetHostServices(hostServices);
  return AAX_SUCCESS;
}

AAX_EXPORT AAX_Result ACFShutdown()
{
  // From here on, traces and assertion reports go nowhere until the next ACFStartup.
  AAX_SetHostServices(nullptr);
  return AAX_SUCCESS;
}

AAX_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* version)
{
  if (!version)
    return AAX_ERROR_NULL_OBJECT;
  *version = AAX_INTERFACE_VERSION;
  return AAX_SUCCESS;
}
