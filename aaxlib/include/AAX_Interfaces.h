#pragma once
// The binary interface between an AAX host and a module: abstract classes with
// virtual operations only. The host implements the description side (collection,
// effect and component descriptors, property map), its services, the controller an
// instance talks to and the view container of an editor; the module implements the
// effect parameters and the editor object. Both sides are built by the same compiler,
// so the virtual tables agree. No operation throws across the interface.

#include "AAX.h"

class AAX_IEffectParameters;
class AAX_IEffectGUI;

// Native processing: the host calls it with an array of per-instance context blocks,
// each an array of pointer-sized fields laid out as the component's descriptor said.
typedef void (*AAX_CProcessProc)(void* const contextsBegin[], const void* contextsEnd);
// Creation procedures an effect descriptor carries (see AAX_EProcPtrKind).
typedef AAX_IEffectParameters* (*AAX_CreateEffectParametersProc)();
typedef AAX_IEffectGUI* (*AAX_CreateEffectGUIProc)();

// Host services handed to the module at ACFStartup.
class AAX_IHostServices
{
public:
  // An assertion failed in the module: where, what, and how the host should report it.
  virtual AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* condition, int32_t flags) = 0;
  // A finished line of trace text.
  virtual AAX_Result Trace(int32_t priority, const char* message) = 0;

protected:
  ~AAX_IHostServices() = default;
};

class AAX_IPropertyMap
{
public:
  virtual AAX_Result AddProperty(int32_t property, AAX_CPropertyValue value) = 0;

protected:
  ~AAX_IPropertyMap() = default;
};

// One processing component of an effect: the fields of its context block, its
// properties and its processing procedure.
class AAX_IComponentDescriptor
{
public:
  // float** : one pointer per input channel.
  virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
  // float** : one pointer per output channel.
  virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
  // int32_t* : the number of frames of the block.
  virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
  // AAX_IEffectParameters* : the instance the block belongs to.
  virtual AAX_Result AddInstancePointer(AAX_CFieldIndex field) = 0;
  // float** : the side-chain input channel.
  virtual AAX_Result AddSideChainIn(AAX_CFieldIndex field) = 0;
  // float** : the channels of one auxiliary output stem.
  virtual AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, int32_t stemFormat, const char* name) = 0;
  // void* : a MIDI node or the transport node.
  virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, int32_t nodeType, const char* name, uint32_t channelMask) = 0;
  // A new property map owned by the component descriptor, or null.
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties) = 0;

protected:
  ~AAX_IComponentDescriptor() = default;
};

class AAX_IEffectDescriptor
{
public:
  // A new component descriptor owned by the effect descriptor, or null.
  virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
  virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
  virtual AAX_Result AddName(const char* name) = 0;
  virtual AAX_Result AddCategory(uint32_t category) = 0;
  virtual AAX_Result AddResourceInfo(int32_t resourceType, const char* info) = 0;
  // proc is an AAX_CreateEffectParametersProc or an AAX_CreateEffectGUIProc, as kind says.
  virtual AAX_Result AddProcPtr(void* proc, int32_t kind) = 0;

protected:
  ~AAX_IEffectDescriptor() = default;
};

// What the module registers with the host.
class AAX_ICollection
{
public:
  // A new effect descriptor owned by the collection, or null.
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) = 0;
  virtual AAX_Result SetManufacturerName(const char* name) = 0;
  virtual AAX_Result AddPackageName(const char* name) = 0;
  virtual AAX_Result SetPackageVersion(uint32_t version) = 0;

protected:
  ~AAX_ICollection() = default;
};

// The host's side of one instance: what it was set up with, and the requests an
// instance makes about its parameters (editor gestures and values).
class AAX_IController
{
public:
  virtual AAX_Result GetSampleRate(float* rate) const = 0;
  virtual AAX_Result GetInputStemFormat(int32_t* stemFormat) const = 0;
  virtual AAX_Result GetOutputStemFormat(int32_t* stemFormat) const = 0;
  virtual AAX_Result PostTouchRequest(const char* parameterID) = 0;
  virtual AAX_Result PostSetValueRequest(const char* parameterID, double normalizedValue) = 0;
  virtual AAX_Result PostReleaseRequest(const char* parameterID) = 0;

protected:
  ~AAX_IController() = default;
};

// The host's window that holds an editor.
class AAX_IViewContainer
{
public:
  // The native parent window (HWND on Windows), or null when the host has none.
  virtual void* GetPlatformParent() const = 0;
  // The editor's new size in pixels.
  virtual AAX_Result SetViewSize(int32_t width, int32_t height) = 0;

protected:
  ~AAX_IViewContainer() = default;
};

// Reference counting of module objects. A new object has the count 0; the host adds
// the first reference. The last Release destroys the object.
class IACFUnknown
{
public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

protected:
  ~IACFUnknown() = default;
};

// One effect instance as the host drives it. Parameters are addressed by identifier
// text; values are normalised to 0..1.
class AAX_IEffectParameters : public IACFUnknown
{
public:
  virtual AAX_Result Initialize(AAX_IController* controller) = 0;
  virtual AAX_Result Uninitialize() = 0;

  virtual AAX_Result GetNumberOfParameters(int32_t* count) const = 0;
  // The identifier stays valid while the instance lives.
  virtual AAX_Result GetParameterIDFromIndex(int32_t index, const char** parameterID) const = 0;
  virtual AAX_Result GetParameterName(const char* parameterID, const char** name) const = 0;
  virtual AAX_Result GetParameterNormalizedValue(const char* parameterID, double* value) const = 0;
  // The host sets a parameter (automation, a control surface, its own editor).
  virtual AAX_Result UpdateParameterNormalizedValue(const char* parameterID, double value) = 0;

  virtual AAX_Result GetNumberOfChunks(int32_t* count) const = 0;
  virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const = 0;
  virtual AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const = 0;
  virtual AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const = 0;
  virtual AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) = 0;
  // Grows whenever the instance changed its state by itself; hosts compare it.
  virtual AAX_Result GetNumberOfChanges(int32_t* changes) const = 0;

  // Periodic idle call on the host's user-interface thread.
  virtual AAX_Result TimerWakeup() = 0;

protected:
  ~AAX_IEffectParameters() = default;
};

// The editor object of one instance, created by the effect's GUI procedure.
class AAX_IEffectGUI : public IACFUnknown
{
public:
  // Attaches the editor object to the instance whose editor it shows.
  virtual AAX_Result Initialize(AAX_IEffectParameters* effectParameters) = 0;
  virtual AAX_Result Uninitialize() = 0;
  // A container opens the editor in it; null closes the editor.
  virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
  virtual AAX_Result GetViewSize(int32_t* width, int32_t* height) const = 0;
  virtual AAX_Result TimerWakeup() = 0;

protected:
  ~AAX_IEffectGUI() = default;
};
