// A shared module with the framework linked in and one embedded resource of its own, built
// with hidden visibility like the plug-in modules. The test program loads it and checks that
// each module finds its own resources and only those.

#include "resources/ModuleResources.h"

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define TEST_MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define TEST_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

TEST_MODULE_EXPORT int TestModuleFindResource(const char* type, const char* name, const uint8_t** data, size_t* size)
{
  iplug::ResourceData found;
  const bool ok = iplug::FindModuleResource(iplug::GetThisModuleHandle(), type, name, found);
  *data = found.data;
  *size = found.size;
  return ok ? 1 : 0;
}

TEST_MODULE_EXPORT void* TestModuleHandle() { return iplug::GetThisModuleHandle(); }
