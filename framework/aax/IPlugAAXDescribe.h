#pragma once
// The framework's part of an AAX effect description: the record one processing
// component is built from, the context block the native processing procedure
// receives, and the builder of one component.

#include "AAX.h"
#include "AAX_Interfaces.h"

#include <cstddef>
#include <cstdint>

namespace iplug {

constexpr int kMaxAdditionalMIDINodes = 15;
constexpr int kMaxAuxOutputStems = 32;
// Longest aux stem name, without the terminating zero.
constexpr int kMaxAuxStemNameLength = 32;

// The context block of one instance for one processing call, as the component's
// descriptor announces its fields to the host. Every field is one pointer.
struct AaxRenderInfo
{
  float** mAudioInputs;
  float** mAudioOutputs;
  int32_t* mNumSamples;
  AAX_IEffectParameters* mInstance;
  float** mSideChainInputs;
  void* mTransportNode;
  void* mInputMIDINode;
  void* mOutputMIDINode;
  void* mGlobalMIDINode;
  void* mAdditionalInputMIDINodes[kMaxAdditionalMIDINodes];
  float** mAuxOutputs[kMaxAuxOutputStems];
};

// Field index of a context member (in pointer-sized slots).
#define IPLUG_AAX_FIELD(member) static_cast<AAX_CFieldIndex>(offsetof(::iplug::AaxRenderInfo, member) / sizeof(void*))

// What one processing component of the effect is made of. Constructing a record
// gives the framework's defaults.
struct AaxSetupRecord
{
  AaxSetupRecord();

  uint8_t mWantsInputMIDI;
  const char* mInputMIDIName;
  uint32_t mInputMIDIMask;
  int32_t mNumAdditionalInputMIDINodes;
  uint8_t mWantsOutputMIDI;
  const char* mOutputMIDIName;
  uint32_t mOutputMIDIMask;
  uint8_t mWantsGlobalMIDI;
  const char* mGlobalMIDIName;
  uint32_t mGlobalMIDIMask;
  uint8_t mWantsTransport;
  int32_t mNumAuxOutputStems;
  char mAuxStemNames[kMaxAuxOutputStems][kMaxAuxStemNameLength + 1];
  int32_t mAuxStemFormats[kMaxAuxOutputStems];
  int32_t mHybridInputStemFormat;
  int32_t mHybridOutputStemFormat;
  int32_t mMainInputStem;
  int32_t mMainOutputStem;
  uint8_t mProperty60Flag;
  uint8_t mSideChainFlag;
  // Option flags for the host options 151 (value 1) and 304 (value 0); off adds neither.
  uint8_t mAddProperty151;
  uint8_t mAddProperty304;
  uint32_t mMakerCode;
  uint32_t mProductCode;
  uint32_t mNativeTypeCode;
  uint32_t mOfflineTypeCode;
  int32_t mProperty56Value;
};

// Builds one component from the record and adds it to the effect: MIDI and transport
// nodes, the fixed fields (audio in and out, block length, instance), the side-chain
// input, the aux output stems, the property map, the native processing procedure.
// Returns AAX_SUCCESS; a failed call throws AAX::Exception::ResultError with its
// result (a missing component descriptor or property map as AAX_ERROR_NULL_OBJECT).
AAX_Result DescribeAaxComponent(AAX_IEffectDescriptor* effect, const AaxSetupRecord& setup);

} // namespace iplug
