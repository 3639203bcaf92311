/*
 * Registers the plug-in with an AAX host and creates its instances. DescribeAaxEffect passes the
 * module's name and layout string to DescribeAaxEffectFor. That function adds one name per line
 * and parses the layouts, then fills a setup record through FillAaxSetup and GetAaxStemFormat for
 * each usable layout before describing a component. It then adds the parameter and editor
 * procedures and the effect. CreateAaxInstance builds each Karvel under one module-wide lock.
 */
#include "KarvelAAX.h"

#include "Karvel.h"
#include "plug/CreateLock.h"

#include "AAX_Host.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

using namespace iplug;

int32_t GetAaxStemFormat(int direction, int busIdx, const IOConfig& config)
{
  // Any direction other than kInput is read as output.
  const ERoute dir = direction == kInput ? kInput : kOutput;
  // Compared unsigned: the negative count of "*" lands on the last row.
  switch (static_cast<uint32_t>(config.NChansOnBus(dir, busIdx)))
  {
    case 1: return AAX_StemFormat(0, 1);
    case 2: return AAX_StemFormat(1, 2);
    case 3: return AAX_StemFormat(2, 3);
    case 4: return AAX_StemFormat(14, 4);
    case 5: return AAX_StemFormat(5, 5);
    case 6: return AAX_StemFormat(6, 6);
    case 7: return AAX_StemFormat(11, 7);
    case 8: return AAX_StemFormat(12, 8);
    case 9: return AAX_StemFormat(18, 9);
    case 10: return AAX_StemFormat(13, 10);
    case 16: return AAX_StemFormat(19, 16);
    // Channel counts with no row, such as 0, 11 to 15 or above 16, get no stem format.
    default: return AAX_eStemFormat_None;
  }
}

void FillAaxSetup(const IOConfig& config, AAX_CTypeID nativeTypeCode, AAX_CTypeID audioSuiteTypeCode,
                  AaxSetupRecord& setup)
{
  setup.mMainInputStem = GetAaxStemFormat(kInput, 0, config);
  setup.mMainOutputStem = GetAaxStemFormat(kOutput, 0, config);

  // Every output bus after the first is an auxiliary stem, named from Output 2 on; three output
  // buses give two stems, Output 2 and Output 3. snprintf truncates a name to fit its array.
  setup.mNumAuxOutputStems = config.NBuses(kOutput) - 1;
  for (int k = 0; k < setup.mNumAuxOutputStems && k < kMaxAuxOutputStems; ++k)
  {
    setup.mAuxStemFormats[k] = GetAaxStemFormat(kOutput, k + 1, config);
    std::snprintf(setup.mAuxStemNames[k], sizeof setup.mAuxStemNames[k], "Output %i", k + 2);
  }

  setup.mMakerCode = kAaxMakerCode;
  setup.mProductCode = kAaxProductCode;
  setup.mNativeTypeCode = nativeTypeCode;
  setup.mOfflineTypeCode = audioSuiteTypeCode;

  setup.mProperty60Flag = 1;
  setup.mWantsInputMIDI = 0;
  setup.mInputMIDIName = kMidiNodeName;
  setup.mInputMIDIMask = 1;
  setup.mWantsOutputMIDI = 0;
  setup.mOutputMIDIName = kMidiNodeName;
  setup.mOutputMIDIMask = 1;
  setup.mWantsTransport = 1;
  setup.mProperty56Value = 0;
}

// Error codes are OR-ed into err, so the effect is added only when every step returned
// AAX_SUCCESS. The manufacturer name and package version are set either way.
AAX_Result DescribeAaxEffectFor(AAX_ICollection* collection, const char* pluginName, const char* ioLayouts)
{
  AAX_Result err = AAX_SUCCESS;
  AAX_IEffectDescriptor* desc = collection->NewDescriptor();
  if (!desc)
    return AAX_ERROR_NULL_OBJECT;

  // One effect name and one package name per line of the plug-in name; an empty
  // line ends the list.
  const std::string name = pluginName ? pluginName : "";
  // For example, A\nB gives the names A and B. A name that is empty or begins with a newline adds
  // none, and any text after an empty line is ignored.
  for (size_t start = 0;;)
  {
    const size_t end = name.find('\n', start);
    const std::string line = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line.empty())
      break;
    err |= desc->AddName(line.c_str());
    collection->AddPackageName(line.c_str());
    if (end == std::string::npos)
      break;
    start = end + 1;
  }

  err |= desc->AddCategory(kEffectCategory);

  const IoLayoutInfo layouts = ParseIoLayouts(ioLayouts);
  const int nCodes = static_cast<int>(sizeof kNativeTypeCodes / sizeof kNativeTypeCodes[0]);

  // With at most one input bus, config i gets type codes i, and configs beyond the number of codes
  // are left out.
  if (layouts.maxNInBuses <= 1)
  {
    const int n = std::min(static_cast<int>(layouts.configs.size()), nCodes);
    for (int i = 0; i < n; ++i)
    {
      AaxSetupRecord setup;
      FillAaxSetup(layouts.configs[static_cast<size_t>(i)], kNativeTypeCodes[i], kAudioSuiteTypeCodes[i], setup);
      err |= DescribeAaxComponent(desc, setup);
      AAX_ASSERT(err == AAX_SUCCESS);
    }
  }
  else
  {
    int described = 0;
    for (const IOConfig& config : layouts.configs)
    {
      // Here only configs with exactly one input bus are described. They are flagged as side chain
      // and take codes in turn: input bus counts 2, 1, 1 give codes 0 and 1 to the last two.
      if (config.NBuses(kInput) != 1)
        continue;
      if (described >= nCodes)
        break;
      AaxSetupRecord setup;
      FillAaxSetup(config, kNativeTypeCodes[described], kAudioSuiteTypeCodes[described], setup);
      setup.mSideChainFlag = 1;
      err |= DescribeAaxComponent(desc, setup);
      AAX_ASSERT(err == AAX_SUCCESS);
      ++described;
    }
  }

  err |= desc->AddProcPtr(reinterpret_cast<void*>(&AaxParamsCreateProc), AAX_eProcPtrKind_EffectParameters);
  err |= desc->AddProcPtr(reinterpret_cast<void*>(&AaxGuiCreateProc), AAX_eProcPtrKind_EffectGUI);

  if (err == AAX_SUCCESS)
    err = collection->AddEffect(kEffectIdentifier, desc);
  AAX_ASSERT(err == AAX_SUCCESS);

  collection->SetManufacturerName(kAaxMakerName);
  collection->SetPackageVersion(kPackageVersion);
  return err;
}

AAX_Result DescribeAaxEffect(AAX_ICollection* collection)
{
  return DescribeAaxEffectFor(collection, kAaxPluginName, kAaxIoLayouts);
}

// ---------------------------------------------------------------------------------
// Instance creation

IPlugAAX* iplug::CreateAaxInstance(const InstanceInfo* creationInfo)
{
  // The module's one create lock, made on first use. Held for the whole construction;
  // a constructor that throws has its storage freed by the new-expression before the
  // guard leaves the lock.
  static CreateLock createLock;
  // The lock is held until the constructor returns, so instances are built one at a time.
  std::lock_guard<CreateLock> guard(createLock);
  return new Karvel(creationInfo);
}
