#pragma once
// A host for AAX modules, for tests and the command-line tool: loads a module through
// its exported entry points, hands it recording host services and a recording
// collection, creates instances through the procedures the module registered, drives
// them through AAX_IEffectParameters and runs blocks through the native processing
// procedure with context blocks laid out as the module's component descriptors said.
// Chosen calls of the description side can be made to fail.

#include "AAX_Exports.h"
#include "AAX_Interfaces.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace aaxhost {

// A formatted line: printf rules.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "'IEF1'" for printable codes, else the hexadecimal number.
std::string FourCCText(uint32_t code);

// ---------------------------------------------------------------------------------
// Module

class Module
{
public:
  Module() = default;
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Loads the module and finds all seven entry points; false (with Error()) otherwise.
  bool Load(const std::string& path);
  void Unload();
  bool IsLoaded() const { return mHandle != nullptr; }
  const std::string& Error() const { return mError; }

  ACFRegisterPluginProc RegisterPlugin = nullptr;
  ACFRegisterComponentProc RegisterComponent = nullptr;
  ACFGetClassFactoryProc GetClassFactory = nullptr;
  ACFCanUnloadNowProc CanUnloadNow = nullptr;
  ACFStartupProc Startup = nullptr;
  ACFShutdownProc Shutdown = nullptr;
  ACFGetSDKVersionProc GetSDKVersion = nullptr;

private:
  void* mHandle = nullptr;
  std::string mError;
};

// The names of the symbols a module file exports (read from the file itself).
std::vector<std::string> ExportedSymbols(const std::string& path, std::string* error = nullptr);

// ---------------------------------------------------------------------------------
// Host services

struct AssertReport
{
  std::string file;
  int32_t line;
  std::string condition;
  int32_t flags;
};

class HostServices final : public AAX_IHostServices
{
public:
  AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* condition, int32_t flags) override;
  AAX_Result Trace(int32_t priority, const char* message) override;

  std::vector<AssertReport> Reports() const;
  std::vector<std::string> Traces() const;
  void Clear();
  // Runs (outside the host's lock) for every trace, on the calling thread.
  std::function<void(const char* message)> onTrace;

private:
  mutable std::mutex mMutex;
  std::vector<AssertReport> mReports;
  std::vector<std::string> mTraces;
};

// ---------------------------------------------------------------------------------
// Description side

// Makes chosen calls fail. call names the interface and operation as the log writes
// them, e.g. "effect.AddCategory" or "collection.NewDescriptor"; occurrence counts
// the calls of that name from 1 (0: every call). A failing call that returns an
// object returns null instead.
struct FailRule
{
  std::string call;
  int occurrence;
  AAX_Result result;
};

class Recorder
{
public:
  // Records one call and returns the result it is to give (0 unless a rule says so).
  AAX_Result Call(const std::string& call, const std::string& args);
  // Appends the result to the last line recorded.
  void Result(const std::string& text);
  // A new object name: the kind and its number ("component2").
  std::string NewName(const std::string& kind);

  std::vector<std::string> Log() const;
  std::vector<FailRule> rules;

private:
  mutable std::mutex mMutex;
  std::vector<std::string> mLog;
  std::vector<std::pair<std::string, int>> mCounts;
  std::vector<std::pair<std::string, int>> mObjects;
};

class PropertyMap final : public AAX_IPropertyMap
{
public:
  PropertyMap(Recorder& recorder, std::string name)
    : mRecorder(recorder)
    , mName(std::move(name))
  {
  }
  AAX_Result AddProperty(int32_t property, AAX_CPropertyValue value) override;

  const std::string& Name() const { return mName; }
  std::vector<std::pair<int32_t, uint32_t>> properties;

private:
  Recorder& mRecorder;
  std::string mName;
};

struct AuxStem
{
  AAX_CFieldIndex field;
  int32_t stemFormat;
  std::string name;
};

struct MIDINode
{
  AAX_CFieldIndex field;
  int32_t nodeType;
  std::string name;
  uint32_t mask;
};

class ComponentDescriptor final : public AAX_IComponentDescriptor
{
public:
  ComponentDescriptor(Recorder& recorder, std::string name)
    : mRecorder(recorder)
    , mName(std::move(name))
  {
  }
  AAX_Result AddAudioIn(AAX_CFieldIndex field) override;
  AAX_Result AddAudioOut(AAX_CFieldIndex field) override;
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override;
  AAX_Result AddInstancePointer(AAX_CFieldIndex field) override;
  AAX_Result AddSideChainIn(AAX_CFieldIndex field) override;
  AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, int32_t stemFormat, const char* name) override;
  AAX_Result AddMIDINode(AAX_CFieldIndex field, int32_t nodeType, const char* name, uint32_t channelMask) override;
  AAX_IPropertyMap* NewPropertyMap() override;
  AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties) override;

  const std::string& Name() const { return mName; }
  // The value of a property in the map given with the processing procedure, or -1.
  int64_t Property(int32_t property) const;

  AAX_CFieldIndex audioIn = -1;
  AAX_CFieldIndex audioOut = -1;
  AAX_CFieldIndex bufferLength = -1;
  AAX_CFieldIndex instance = -1;
  AAX_CFieldIndex sideChainIn = -1;
  std::vector<AuxStem> auxStems;
  std::vector<MIDINode> midiNodes;
  AAX_CProcessProc processProc = nullptr;
  PropertyMap* processProperties = nullptr;
  std::vector<std::unique_ptr<PropertyMap>> propertyMaps;

private:
  // Records a call that gives the component a context field; on success, slot holds it.
  AAX_Result AddField(const char* operation, AAX_CFieldIndex field, AAX_CFieldIndex& slot);

  Recorder& mRecorder;
  std::string mName;
};

class EffectDescriptor final : public AAX_IEffectDescriptor
{
public:
  EffectDescriptor(Recorder& recorder, std::string name)
    : mRecorder(recorder)
    , mName(std::move(name))
  {
  }
  AAX_IComponentDescriptor* NewComponentDescriptor() override;
  AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;
  AAX_Result AddName(const char* name) override;
  AAX_Result AddCategory(uint32_t category) override;
  AAX_Result AddResourceInfo(int32_t resourceType, const char* info) override;
  AAX_Result AddProcPtr(void* proc, int32_t kind) override;

  const std::string& Name() const { return mName; }
  // The creation procedures added (null when none was added).
  AAX_CreateEffectParametersProc ParamsProc() const;
  AAX_CreateEffectGUIProc GuiProc() const;

  std::vector<std::string> names;
  std::vector<uint32_t> categories;
  std::vector<std::pair<void*, int32_t>> procs;
  std::vector<ComponentDescriptor*> components; // added, in order
  std::vector<std::unique_ptr<ComponentDescriptor>> created;

private:
  Recorder& mRecorder;
  std::string mName;
};

class Collection final : public AAX_ICollection
{
public:
  AAX_IEffectDescriptor* NewDescriptor() override;
  AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) override;
  AAX_Result SetManufacturerName(const char* name) override;
  AAX_Result AddPackageName(const char* name) override;
  AAX_Result SetPackageVersion(uint32_t version) override;

  Recorder recorder;
  std::vector<std::unique_ptr<EffectDescriptor>> created;
  std::vector<std::pair<std::string, EffectDescriptor*>> effects; // added, in order
  std::vector<std::string> packageNames;
  std::string manufacturerName;
  uint32_t packageVersion = 0;
  // The one effect added, or null.
  EffectDescriptor* Effect() const { return effects.size() == 1 ? effects[0].second : nullptr; }
};

// ---------------------------------------------------------------------------------
// Instance side

class Controller final : public AAX_IController
{
public:
  Controller(float sampleRate, int32_t inputStemFormat, int32_t outputStemFormat)
    : sampleRate(sampleRate)
    , inputStemFormat(inputStemFormat)
    , outputStemFormat(outputStemFormat)
  {
  }
  AAX_Result GetSampleRate(float* rate) const override;
  AAX_Result GetInputStemFormat(int32_t* stemFormat) const override;
  AAX_Result GetOutputStemFormat(int32_t* stemFormat) const override;
  AAX_Result PostTouchRequest(const char* parameterID) override;
  AAX_Result PostSetValueRequest(const char* parameterID, double normalizedValue) override;
  AAX_Result PostReleaseRequest(const char* parameterID) override;

  std::vector<std::string> Posts() const;

  float sampleRate;
  int32_t inputStemFormat;
  int32_t outputStemFormat;
  // A result other than 0 makes GetSampleRate fail with it.
  AAX_Result sampleRateResult = AAX_SUCCESS;

private:
  mutable std::mutex mMutex;
  std::vector<std::string> mPosts;
};

class ViewContainer final : public AAX_IViewContainer
{
public:
  void* GetPlatformParent() const override { return nullptr; }
  AAX_Result SetViewSize(int32_t width, int32_t height) override;
  std::vector<std::pair<int32_t, int32_t>> sizes;
};

// One block through a component's processing procedure for one instance. inputs
// and outputs hold as many channel pointers as the instance's stem formats say.
void RenderBlock(const ComponentDescriptor& component, AAX_IEffectParameters* instance, float* const* inputs,
                 float* const* outputs, int32_t nFrames);

// A chunk buffer with room for size data bytes; fSize is set to size.
struct Chunk
{
  explicit Chunk(int32_t size);
  AAX_SPlugInChunk* get() { return reinterpret_cast<AAX_SPlugInChunk*>(bytes.data()); }
  const AAX_SPlugInChunk* get() const { return reinterpret_cast<const AAX_SPlugInChunk*>(bytes.data()); }
  char* data() { return AAX_ChunkData(get()); }
  std::vector<char> bytes;
};

} // namespace aaxhost
