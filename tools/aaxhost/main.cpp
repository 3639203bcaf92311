// aaxhost: loads an AAX module through its entry points and prints what it registers.
//   aaxhost MODULE   the description calls in order, then the instance's parameters
//                    and the size of its state chunk
#include "AaxHost.h"

#include <cstdio>

// Returns 2 on bad usage, and 1 when loading fails, when ACFRegisterPlugin gives a non-zero result
// or when the parameters procedure returns null; otherwise 0.
int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: aaxhost MODULE\n");
    return 2;
  }
  aaxhost::Module module;
  if (!module.Load(argv[1]))
  {
    std::fprintf(stderr, "aaxhost: %s\n", module.Error().c_str());
    return 1;
  }
  aaxhost::HostServices services;
  // Startup gets the recording host services before registration, so traces the module makes from
  // then on are collected and printed at the end.
  module.Startup(&services);
  aaxhost::Collection collection;
  const AAX_Result result = module.RegisterPlugin(&collection);
  for (const std::string& line : collection.recorder.Log())
    std::printf("%s\n", line.c_str());
  std::printf("ACFRegisterPlugin -> %d\n", result);

  int status = result == AAX_SUCCESS ? 0 : 1;
  // An instance is made only when exactly one effect was added, because Effect() is null for none
  // or several.
  if (aaxhost::EffectDescriptor* effect = collection.Effect())
  {
    if (AAX_CreateEffectParametersProc create = effect->ParamsProc())
    {
      if (AAX_IEffectParameters* instance = create())
      {
        // This reference is given back by the Release after Uninitialize.
        instance->AddRef();
        aaxhost::Controller controller(44100.0f, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
        instance->Initialize(&controller);
        int32_t count = 0;
        instance->GetNumberOfParameters(&count);
        for (int32_t i = 0; i < count; ++i)
        {
          const char* id = nullptr;
          const char* name = nullptr;
          double value = 0.0;
          instance->GetParameterIDFromIndex(i, &id);
          instance->GetParameterName(id, &name);
          instance->GetParameterNormalizedValue(id, &value);
          std::printf("parameter %s \"%s\" %g\n", id, name ? name : "", value);
        }
        uint32_t size = 0;
        AAX_CTypeID chunkID = 0;
        // Only the first chunk is queried; when the call fails, chunkID stays 0 and FourCCText
        // prints it as a number.
        instance->GetChunkIDFromIndex(0, &chunkID);
        instance->GetChunkSize(chunkID, &size);
        std::printf("chunk %s: %u bytes\n", aaxhost::FourCCText(chunkID).c_str(), size);
        instance->Uninitialize();
        instance->Release();
      }
      else
      {
        std::printf("instance creation failed\n");
        status = 1;
      }
    }
  }
  for (const std::string& trace : services.Traces())
    std::printf("trace: %s\n", trace.c_str());
  module.Shutdown();
  // Queried after Shutdown, so what it reports is printed as the objects still alive.
  std::printf("live objects: %d\n", module.CanUnloadNow());
  return status;
}
