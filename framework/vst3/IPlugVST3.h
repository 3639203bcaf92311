/*
 * Declares the class that is at once the plug-in, its VST3 audio processor and its edit
 * controller. Its host-facing calls forward to the processor and controller halves. The host's
 * context and component handler are held as counted references, and an initialised flag keeps
 * initialize from running twice without terminate in between.
 */
#pragma once
// The VST3 format base: one object that is the plug-in, its VST3 audio processor and
// its edit controller.

#include "plug/IPlugAPIBase.h"
#include "vst3/IPlugVST3Controller.h"
#include "vst3/IPlugVST3Processor.h"
#include "vst3/SingleComponentEffect.h"

namespace iplug {

class IPlugVST3 : public IPlugAPIBase,
                  public IPlugVST3ProcessorBase,
                  public IPlugVST3ControllerBase,
                  public vst3::SingleComponentEffect
{
public:
  IPlugVST3(const InstanceInfo* info, const PlugConfiguration& config);
  ~IPlugVST3() override;

  // IPluginBase
  v3_result initialize(v3_funknown** context) override;
  // Releases the host references and clears the initialised flag.
  v3_result terminate() override;

  // IComponent
  v3_result getControllerClassId(uint8_t* classId) override;
  v3_result setIoMode(int32_t mode) override;
  int32_t getBusCount(int32_t type, int32_t dir) override;
  v3_result getBusInfo(int32_t type, int32_t dir, int32_t index, v3_bus_info* info) override;
  v3_result getRoutingInfo(v3_routing_info* inInfo, v3_routing_info* outInfo) override;
  v3_result activateBus(int32_t type, int32_t dir, int32_t index, v3_bool state) override;
  v3_result setActive(v3_bool state) override;
  // Both state calls use the plug-in's state followed by a 4-byte bypass flag.
  v3_result setState(v3_bstream** stream) override;
  v3_result getState(v3_bstream** stream) override;

  // IAudioProcessor
  v3_result setBusArrangements(v3_speaker_arrangement* inputs, int32_t numIns, v3_speaker_arrangement* outputs,
                               int32_t numOuts) override;
  v3_result getBusArrangement(int32_t dir, int32_t index, v3_speaker_arrangement* arr) override;
  v3_result canProcessSampleSize(int32_t symbolicSampleSize) override;
  uint32_t getLatencySamples() override;
  v3_result setupProcessing(v3_process_setup* setup) override;
  v3_result setProcessing(v3_bool state) override;
  // Applies the block's parameter changes, then runs its audio.
  v3_result process(v3_process_data* data) override;
  uint32_t getTailSamples() override;

  // IProcessContextRequirements
  uint32_t getProcessContextRequirements() override;

  // IEditController
  v3_result setComponentState(v3_bstream** stream) override;
  v3_result setControllerState(v3_bstream** stream) override;
  v3_result getControllerState(v3_bstream** stream) override;
  int32_t getParameterCount() override;
  v3_result getParameterInfo(int32_t paramIndex, v3_param_info* info) override;
  v3_result getParamStringByValue(v3_param_id id, double valueNormalized, int16_t* string) override;
  v3_result getParamValueByString(v3_param_id id, int16_t* string, double* valueNormalized) override;
  double normalizedParamToPlain(v3_param_id id, double valueNormalized) override;
  double plainParamToNormalized(v3_param_id id, double plainValue) override;
  double getParamNormalized(v3_param_id id) override;
  // Returns kResultFalse for an unknown identifier or a NaN value.
  v3_result setParamNormalized(v3_param_id id, double value) override;
  v3_result setComponentHandler(v3_component_handler** handler) override;
  v3_plugin_view** createView(const char* name) override;

  // Gesture bounds of an editor change, passed to the host's component handler.
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
  void EndInformHostOfParamChangeFromUI(int paramIdx) override;

protected:
  // Records the editor's value on the controller side, and sends it to the host as perform_edit
  // when a handler is set.
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;

private:
  // Counted references taken from the host. They stay null until initialize and
  // setComponentHandler supply them, and are released in terminate or the destructor.
  v3_funknown** mHostContext = nullptr;
  v3_component_handler** mComponentHandler = nullptr;
  // Set by initialize and cleared by terminate; while it is set, initialize returns kResultFalse.
  bool mInitialized = false;
};

} // namespace iplug
