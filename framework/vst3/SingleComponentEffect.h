#pragma once
// One COM object that is both the audio processor and the edit controller of a VST3
// plug-in. It carries one reference count for the whole object and hands hosts one
// interface part per interface: IComponent (with IPluginBase), IAudioProcessor,
// IEditController and IProcessContextRequirements. Every part answers queries for every
// interface of the object, and a reference taken through any part counts for all.
//
// Each interface call from a host lands in the virtual operation of the same name below;
// no C++ exception leaves the object: a call that throws answers with an error result.

#include "vst3/ComPart.h"
#include "vst3/Vst3Api.h"

#include <atomic>
#include <cstdint>

namespace iplug {
namespace vst3 {

class SingleComponentEffect
{
public:
  SingleComponentEffect();
  virtual ~SingleComponentEffect();

  SingleComponentEffect(const SingleComponentEffect&) = delete;
  SingleComponentEffect& operator=(const SingleComponentEffect&) = delete;

  // FUnknown, shared by every part. The last release deletes the whole object.
  v3_result queryInterface(const uint8_t* iid, void** obj);
  uint32_t addRef();
  uint32_t release();

  // The pointers hosts hold for each interface.
  void* GetComponentPart() { return &mComponent; }
  void* GetAudioProcessorPart() { return &mAudioProcessor; }
  void* GetEditControllerPart() { return &mEditController; }
  void* GetContextRequirementsPart() { return &mContextRequirements; }

  // IPluginBase (reached through IComponent and IEditController alike)
  virtual v3_result initialize(v3_funknown** context) = 0;
  virtual v3_result terminate() = 0;

  // IComponent
  virtual v3_result getControllerClassId(uint8_t* classId) = 0;
  virtual v3_result setIoMode(int32_t mode) = 0;
  virtual int32_t getBusCount(int32_t type, int32_t dir) = 0;
  virtual v3_result getBusInfo(int32_t type, int32_t dir, int32_t index, v3_bus_info* info) = 0;
  virtual v3_result getRoutingInfo(v3_routing_info* inInfo, v3_routing_info* outInfo) = 0;
  virtual v3_result activateBus(int32_t type, int32_t dir, int32_t index, v3_bool state) = 0;
  virtual v3_result setActive(v3_bool state) = 0;
  virtual v3_result setState(v3_bstream** stream) = 0;
  virtual v3_result getState(v3_bstream** stream) = 0;

  // IAudioProcessor
  virtual v3_result setBusArrangements(v3_speaker_arrangement* inputs, int32_t numIns,
                                       v3_speaker_arrangement* outputs, int32_t numOuts) = 0;
  virtual v3_result getBusArrangement(int32_t dir, int32_t index, v3_speaker_arrangement* arr) = 0;
  virtual v3_result canProcessSampleSize(int32_t symbolicSampleSize) = 0;
  virtual uint32_t getLatencySamples() = 0;
  virtual v3_result setupProcessing(v3_process_setup* setup) = 0;
  virtual v3_result setProcessing(v3_bool state) = 0;
  virtual v3_result process(v3_process_data* data) = 0;
  virtual uint32_t getTailSamples() = 0;

  // IProcessContextRequirements
  virtual uint32_t getProcessContextRequirements() = 0;

  // IEditController
  virtual v3_result setComponentState(v3_bstream** stream) = 0;
  virtual v3_result setControllerState(v3_bstream** stream) = 0;
  virtual v3_result getControllerState(v3_bstream** stream) = 0;
  virtual int32_t getParameterCount() = 0;
  virtual v3_result getParameterInfo(int32_t paramIndex, v3_param_info* info) = 0;
  virtual v3_result getParamStringByValue(v3_param_id id, double valueNormalized, int16_t* string) = 0;
  virtual v3_result getParamValueByString(v3_param_id id, int16_t* string, double* valueNormalized) = 0;
  virtual double normalizedParamToPlain(v3_param_id id, double valueNormalized) = 0;
  virtual double plainParamToNormalized(v3_param_id id, double plainValue) = 0;
  virtual double getParamNormalized(v3_param_id id) = 0;
  virtual v3_result setParamNormalized(v3_param_id id, double value) = 0;
  virtual v3_result setComponentHandler(v3_component_handler** handler) = 0;
  virtual v3_plugin_view** createView(const char* name) = 0;

  // One interface part: the vtable pointer a host sees, then the way back to the object.
  using Part = ComPart<SingleComponentEffect>;

private:
  Part mComponent;
  Part mAudioProcessor;
  Part mEditController;
  Part mContextRequirements;
  std::atomic<uint32_t> mRefCount{1};
};

} // namespace vst3
} // namespace iplug
