#pragma once
// Karvel's AAX binding: the effect description and the creation of instances.

#include "aax/IPlugAAX.h"
#include "plug/IoLayouts.h"

#include "AAX_Interfaces.h"

#include <cstdint>

// The description's constants.
constexpr const char* kAaxPluginName = "Karvel";
constexpr const char* kAaxIoLayouts = "1-1 2-2";
constexpr uint32_t kEffectCategory = 2;
constexpr AAX_CTypeID kNativeTypeCodes[2] = {AAX_FourCC("IEF1"), AAX_FourCC("IEF2")};
constexpr AAX_CTypeID kAudioSuiteTypeCodes[2] = {AAX_FourCC("IEA1"), AAX_FourCC("IEA2")};
constexpr const char* kEffectIdentifier = "com.Brindlewerk.aax.Karvel";
constexpr const char* kAaxMakerName = "Brindlewerk";
constexpr uint32_t kPackageVersion = 0x00010000;
constexpr const char* kMidiNodeName = "Karvel Midi";
constexpr AAX_CTypeID kAaxMakerCode = AAX_FourCC("Kwen");
constexpr AAX_CTypeID kAaxProductCode = AAX_FourCC("KRV1");

// Describes the effect into the collection (the AAX library's registration calls it).
AAX_Result DescribeAaxEffect(AAX_ICollection* collection);

// The description for a plug-in name (lines separated by "\n") and a layout text;
// DescribeAaxEffect runs it with kAaxPluginName and kAaxIoLayouts. Configurations
// beyond the two entries of the type-code tables are not described.
AAX_Result DescribeAaxEffectFor(AAX_ICollection* collection, const char* pluginName, const char* ioLayouts);

// Fills one component record (holding the framework's defaults) for a configuration.
void FillAaxSetup(const iplug::IOConfig& config, AAX_CTypeID nativeTypeCode, AAX_CTypeID audioSuiteTypeCode,
                  iplug::AaxSetupRecord& setup);

// The stem format of one bus of a configuration (direction: iplug::kInput or kOutput).
int32_t GetAaxStemFormat(int direction, int busIdx, const iplug::IOConfig& config);
