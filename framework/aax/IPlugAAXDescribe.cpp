/*
 * Fills an AAX component descriptor from a setup record. It adds the MIDI and transport nodes, the
 * fixed audio, buffer-length and instance fields, and an optional side-chain input and aux output
 * stems. It then builds the property map, registers StaticRenderAudio with it as the native
 * processing procedure, and adds the component to the effect. Host calls report failure through
 * the checked result, and a null descriptor or map throws through NonNull.
 */
#include "aax/IPlugAAXDescribe.h"

#include "aax/IPlugAAX.h"

#include "AAX_Exception.h"

#include <algorithm>

namespace iplug {

// Defaults: MIDI, transport, side chain and aux stems off, masks 0xffff, main stems 1, and every
// four-character code "none".
AaxSetupRecord::AaxSetupRecord()
  : mWantsInputMIDI(0)
  , mInputMIDIName("InputMIDI")
  , mInputMIDIMask(0xffff)
  , mNumAdditionalInputMIDINodes(0)
  , mWantsOutputMIDI(0)
  , mOutputMIDIName("OutputMIDI")
  , mOutputMIDIMask(0xffff)
  , mWantsGlobalMIDI(0)
  , mGlobalMIDIName("GlobalMIDI")
  , mGlobalMIDIMask(0xffff)
  , mWantsTransport(0)
  , mNumAuxOutputStems(0)
  , mAuxStemNames{}
  , mHybridInputStemFormat(AAX_eStemFormat_None)
  , mHybridOutputStemFormat(AAX_eStemFormat_None)
  , mMainInputStem(1)
  , mMainOutputStem(1)
  , mProperty60Flag(1)
  , mSideChainFlag(0)
  , mAddProperty151(0)
  , mAddProperty304(0)
  , mMakerCode(AAX_FourCC("none"))
  , mProductCode(AAX_FourCC("none"))
  , mNativeTypeCode(AAX_FourCC("none"))
  , mOfflineTypeCode(AAX_FourCC("none"))
  , mProperty56Value(0)
{
  // Each aux stem format defaults to 1, the same value as the main stems.
  std::fill(std::begin(mAuxStemFormats), std::end(mAuxStemFormats), 1);
}

namespace {

// Returns the pointer unchanged, or throws a null-object result error when it is null.
template <typename T>
T* NonNull(T* object)
{
  if (!object)
    throw AAX::Exception::ResultError(AAX_ERROR_NULL_OBJECT);
  return object;
}

} // namespace

AAX_Result DescribeAaxComponent(AAX_IEffectDescriptor* effect, const AaxSetupRecord& setup)
{
  AAX_CheckedResult err;
  // The effect is checked before it is called, then the descriptor it returns.
  AAX_IComponentDescriptor* comp = NonNull(NonNull(effect)->NewComponentDescriptor());

  // MIDI and transport nodes.
  if (setup.mWantsInputMIDI)
  {
    err = comp->AddMIDINode(IPLUG_AAX_FIELD(mInputMIDINode), AAX_eMIDINodeType_LocalInput, setup.mInputMIDIName,
                            setup.mInputMIDIMask);
    // The extra node count is clamped to 0..kMaxAdditionalMIDINodes; for example, -2 becomes 0.
    // The nodes take consecutive fields starting at mAdditionalInputMIDINodes.
    const int extra = std::clamp(setup.mNumAdditionalInputMIDINodes, 0, kMaxAdditionalMIDINodes);
    for (int i = 0; i < extra; ++i)
      err = comp->AddMIDINode(IPLUG_AAX_FIELD(mAdditionalInputMIDINodes) + i, AAX_eMIDINodeType_LocalInput,
                              setup.mInputMIDIName, setup.mInputMIDIMask);
  }
  if (setup.mWantsOutputMIDI)
    err = comp->AddMIDINode(IPLUG_AAX_FIELD(mOutputMIDINode), AAX_eMIDINodeType_LocalOutput, setup.mOutputMIDIName,
                            setup.mOutputMIDIMask);
  if (setup.mWantsGlobalMIDI)
    err = comp->AddMIDINode(IPLUG_AAX_FIELD(mGlobalMIDINode), AAX_eMIDINodeType_Global, setup.mGlobalMIDIName,
                            setup.mGlobalMIDIMask);
  if (setup.mWantsTransport)
    err = comp->AddMIDINode(IPLUG_AAX_FIELD(mTransportNode), AAX_eMIDINodeType_Transport, "Transport", 0xffff);

  // Fixed fields.
  err = comp->AddAudioIn(IPLUG_AAX_FIELD(mAudioInputs));
  err = comp->AddAudioOut(IPLUG_AAX_FIELD(mAudioOutputs));
  err = comp->AddAudioBufferLength(IPLUG_AAX_FIELD(mNumSamples));
  err = comp->AddInstancePointer(IPLUG_AAX_FIELD(mInstance));

  if (setup.mSideChainFlag)
    err = comp->AddSideChainIn(IPLUG_AAX_FIELD(mSideChainInputs));

  // The clamp keeps k inside the aux format and name arrays.
  const int auxStems = std::clamp(setup.mNumAuxOutputStems, 0, kMaxAuxOutputStems);
  for (int k = 0; k < auxStems; ++k)
    err = comp->AddAuxOutputStem(IPLUG_AAX_FIELD(mAuxOutputs) + k, setup.mAuxStemFormats[k], setup.mAuxStemNames[k]);

  AAX_IPropertyMap* props = NonNull(comp->NewPropertyMap());
  if (setup.mAddProperty151)
    err = props->AddProperty(AAX_eProperty_Option151, 1);
  // Hybrid stem properties are added only when both formats are set.
  if (setup.mHybridInputStemFormat != AAX_eStemFormat_None && setup.mHybridOutputStemFormat != AAX_eStemFormat_None)
  {
    err = props->AddProperty(AAX_eProperty_HybridOutputStemFormat, static_cast<AAX_CPropertyValue>(setup.mHybridOutputStemFormat));
    err = props->AddProperty(AAX_eProperty_HybridInputStemFormat, static_cast<AAX_CPropertyValue>(setup.mHybridInputStemFormat));
  }
  if (setup.mSideChainFlag)
    err = props->AddProperty(AAX_eProperty_SideChainInput, 1);
  err = props->AddProperty(AAX_eProperty_Option56, static_cast<AAX_CPropertyValue>(setup.mProperty56Value));
  err = props->AddProperty(AAX_eProperty_InputStemFormat, static_cast<AAX_CPropertyValue>(setup.mMainInputStem));
  err = props->AddProperty(AAX_eProperty_OutputStemFormat, static_cast<AAX_CPropertyValue>(setup.mMainOutputStem));
  err = props->AddProperty(AAX_eProperty_Option60, setup.mProperty60Flag);
  err = props->AddProperty(AAX_eProperty_Option300, 1);
  if (setup.mWantsTransport)
    err = props->AddProperty(AAX_eProperty_UsesTransport, 1);
  err = props->AddProperty(AAX_eProperty_ManufacturerCode, setup.mMakerCode);
  err = props->AddProperty(AAX_eProperty_ProductCode, setup.mProductCode);
  err = props->AddProperty(AAX_eProperty_NativeTypeCode, setup.mNativeTypeCode);
  // The offline type code is added only when it differs from "none".
  if (setup.mOfflineTypeCode != AAX_FourCC("none"))
    err = props->AddProperty(AAX_eProperty_AudioSuiteTypeCode, setup.mOfflineTypeCode);
  if (setup.mAddProperty304)
    err = props->AddProperty(AAX_eProperty_Option304, 0);

  // Every property goes into the map before the procedure is registered with it.
  err = comp->AddProcessProc_Native(&AAX_CIPlugParameters::StaticRenderAudio, props);
  err = effect->AddComponent(comp);
  // Success is returned unconditionally; failures surface through err instead.
  return AAX_SUCCESS;
}

} // namespace iplug
