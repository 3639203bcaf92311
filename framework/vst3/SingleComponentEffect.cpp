#include "vst3/SingleComponentEffect.h"

#include <new>

namespace iplug {
namespace vst3 {

namespace {

using Effect = SingleComponentEffect;

inline Effect* Owner(void* self)
{
  return static_cast<Effect::Part*>(self)->owner;
}

// Runs one interface call; an exception becomes the given result.
template <typename R, typename F>
R Guard(R onError, F&& call) noexcept
{
  try
  {
    return call();
  }
  catch (...)
  {
    return onError;
  }
}

// FUnknown, common to every part.
v3_result V3_API QueryInterface(void* self, const v3_tuid iid, void** obj)
{
  return Owner(self)->queryInterface(iid, obj);
}
uint32_t V3_API AddRef(void* self)
{
  return Owner(self)->addRef();
}
uint32_t V3_API Release(void* self)
{
  return Owner(self)->release();
}

template <typename V>
void FillUnknown(V& v)
{
  v.query_interface = QueryInterface;
  v.ref = AddRef;
  v.unref = Release;
}

// IPluginBase
v3_result V3_API Initialize(void* self, v3_funknown** context)
{
  return Guard(kInternalError, [&] { return Owner(self)->initialize(context); });
}
v3_result V3_API Terminate(void* self)
{
  return Guard(kInternalError, [&] { return Owner(self)->terminate(); });
}

// IComponent
v3_result V3_API GetControllerClassId(void* self, v3_tuid classId)
{
  return Guard(kInternalError, [&] { return Owner(self)->getControllerClassId(classId); });
}
v3_result V3_API SetIoMode(void* self, int32_t mode)
{
  return Guard(kInternalError, [&] { return Owner(self)->setIoMode(mode); });
}
int32_t V3_API GetBusCount(void* self, int32_t type, int32_t dir)
{
  return Guard(int32_t(0), [&] { return Owner(self)->getBusCount(type, dir); });
}
v3_result V3_API GetBusInfo(void* self, int32_t type, int32_t dir, int32_t index, v3_bus_info* info)
{
  return Guard(kInternalError, [&] { return Owner(self)->getBusInfo(type, dir, index, info); });
}
v3_result V3_API GetRoutingInfo(void* self, v3_routing_info* inInfo, v3_routing_info* outInfo)
{
  return Guard(kInternalError, [&] { return Owner(self)->getRoutingInfo(inInfo, outInfo); });
}
v3_result V3_API ActivateBus(void* self, int32_t type, int32_t dir, int32_t index, v3_bool state)
{
  return Guard(kInternalError, [&] { return Owner(self)->activateBus(type, dir, index, state); });
}
v3_result V3_API SetActive(void* self, v3_bool state)
{
  return Guard(kInternalError, [&] { return Owner(self)->setActive(state); });
}
v3_result V3_API SetState(void* self, v3_bstream** stream)
{
  return Guard(kInternalError, [&] { return Owner(self)->setState(stream); });
}
v3_result V3_API GetState(void* self, v3_bstream** stream)
{
  return Guard(kInternalError, [&] { return Owner(self)->getState(stream); });
}

// IAudioProcessor
v3_result V3_API SetBusArrangements(void* self, v3_speaker_arrangement* inputs, int32_t numIns,
                                    v3_speaker_arrangement* outputs, int32_t numOuts)
{
  return Guard(kInternalError, [&] { return Owner(self)->setBusArrangements(inputs, numIns, outputs, numOuts); });
}
v3_result V3_API GetBusArrangement(void* self, int32_t dir, int32_t index, v3_speaker_arrangement* arr)
{
  return Guard(kInternalError, [&] { return Owner(self)->getBusArrangement(dir, index, arr); });
}
v3_result V3_API CanProcessSampleSize(void* self, int32_t size)
{
  return Guard(kInternalError, [&] { return Owner(self)->canProcessSampleSize(size); });
}
uint32_t V3_API GetLatencySamples(void* self)
{
  return Guard(uint32_t(0), [&] { return Owner(self)->getLatencySamples(); });
}
v3_result V3_API SetupProcessing(void* self, v3_process_setup* setup)
{
  return Guard(kInternalError, [&] { return Owner(self)->setupProcessing(setup); });
}
v3_result V3_API SetProcessing(void* self, v3_bool state)
{
  return Guard(kInternalError, [&] { return Owner(self)->setProcessing(state); });
}
v3_result V3_API Process(void* self, v3_process_data* data)
{
  return Guard(kInternalError, [&] { return Owner(self)->process(data); });
}
uint32_t V3_API GetTailSamples(void* self)
{
  return Guard(uint32_t(0), [&] { return Owner(self)->getTailSamples(); });
}

// IProcessContextRequirements
uint32_t V3_API GetProcessContextRequirements(void* self)
{
  return Guard(uint32_t(0), [&] { return Owner(self)->getProcessContextRequirements(); });
}

// IEditController
v3_result V3_API SetComponentState(void* self, v3_bstream** stream)
{
  return Guard(kInternalError, [&] { return Owner(self)->setComponentState(stream); });
}
v3_result V3_API SetControllerState(void* self, v3_bstream** stream)
{
  return Guard(kInternalError, [&] { return Owner(self)->setControllerState(stream); });
}
v3_result V3_API GetControllerState(void* self, v3_bstream** stream)
{
  return Guard(kInternalError, [&] { return Owner(self)->getControllerState(stream); });
}
int32_t V3_API GetParameterCount(void* self)
{
  return Guard(int32_t(0), [&] { return Owner(self)->getParameterCount(); });
}
v3_result V3_API GetParameterInfo(void* self, int32_t index, v3_param_info* info)
{
  return Guard(kInternalError, [&] { return Owner(self)->getParameterInfo(index, info); });
}
v3_result V3_API GetParamStringByValue(void* self, v3_param_id id, double value, v3_str_128 string)
{
  return Guard(kInternalError, [&] { return Owner(self)->getParamStringByValue(id, value, string); });
}
v3_result V3_API GetParamValueByString(void* self, v3_param_id id, int16_t* string, double* value)
{
  return Guard(kInternalError, [&] { return Owner(self)->getParamValueByString(id, string, value); });
}
double V3_API NormalizedParamToPlain(void* self, v3_param_id id, double value)
{
  return Guard(0.0, [&] { return Owner(self)->normalizedParamToPlain(id, value); });
}
double V3_API PlainParamToNormalized(void* self, v3_param_id id, double value)
{
  return Guard(0.0, [&] { return Owner(self)->plainParamToNormalized(id, value); });
}
double V3_API GetParamNormalized(void* self, v3_param_id id)
{
  return Guard(0.0, [&] { return Owner(self)->getParamNormalized(id); });
}
v3_result V3_API SetParamNormalized(void* self, v3_param_id id, double value)
{
  return Guard(kInternalError, [&] { return Owner(self)->setParamNormalized(id, value); });
}
v3_result V3_API SetComponentHandler(void* self, v3_component_handler** handler)
{
  return Guard(kInternalError, [&] { return Owner(self)->setComponentHandler(handler); });
}
v3_plugin_view** V3_API CreateView(void* self, const char* name)
{
  return Guard(static_cast<v3_plugin_view**>(nullptr), [&] { return Owner(self)->createView(name); });
}

template <typename V>
void FillPluginBase(V& v)
{
  v.base.initialize = Initialize;
  v.base.terminate = Terminate;
}

v3_component_cpp MakeComponentVtbl()
{
  v3_component_cpp v{};
  FillUnknown(v);
  FillPluginBase(v);
  v.comp.get_controller_class_id = GetControllerClassId;
  v.comp.set_io_mode = SetIoMode;
  v.comp.get_bus_count = GetBusCount;
  v.comp.get_bus_info = GetBusInfo;
  v.comp.get_routing_info = GetRoutingInfo;
  v.comp.activate_bus = ActivateBus;
  v.comp.set_active = SetActive;
  v.comp.set_state = SetState;
  v.comp.get_state = GetState;
  return v;
}

v3_audio_processor_cpp MakeAudioProcessorVtbl()
{
  v3_audio_processor_cpp v{};
  FillUnknown(v);
  v.proc.set_bus_arrangements = SetBusArrangements;
  v.proc.get_bus_arrangement = GetBusArrangement;
  v.proc.can_process_sample_size = CanProcessSampleSize;
  v.proc.get_latency_samples = GetLatencySamples;
  v.proc.setup_processing = SetupProcessing;
  v.proc.set_processing = SetProcessing;
  v.proc.process = Process;
  v.proc.get_tail_samples = GetTailSamples;
  return v;
}

v3_edit_controller_cpp MakeEditControllerVtbl()
{
  v3_edit_controller_cpp v{};
  FillUnknown(v);
  FillPluginBase(v);
  v.ctrl.set_component_state = SetComponentState;
  v.ctrl.set_state = SetControllerState;
  v.ctrl.get_state = GetControllerState;
  v.ctrl.get_parameter_count = GetParameterCount;
  v.ctrl.get_parameter_info = GetParameterInfo;
  v.ctrl.get_parameter_string_for_value = GetParamStringByValue;
  v.ctrl.get_parameter_value_for_string = GetParamValueByString;
  v.ctrl.normalised_parameter_to_plain = NormalizedParamToPlain;
  v.ctrl.plain_parameter_to_normalised = PlainParamToNormalized;
  v.ctrl.get_parameter_normalised = GetParamNormalized;
  v.ctrl.set_parameter_normalised = SetParamNormalized;
  v.ctrl.set_component_handler = SetComponentHandler;
  v.ctrl.create_view = CreateView;
  return v;
}

v3_process_context_requirements_cpp MakeContextRequirementsVtbl()
{
  v3_process_context_requirements_cpp v{};
  FillUnknown(v);
  v.req.get_process_context_requirements = GetProcessContextRequirements;
  return v;
}

const v3_component_cpp kComponentVtbl = MakeComponentVtbl();
const v3_audio_processor_cpp kAudioProcessorVtbl = MakeAudioProcessorVtbl();
const v3_edit_controller_cpp kEditControllerVtbl = MakeEditControllerVtbl();
const v3_process_context_requirements_cpp kContextRequirementsVtbl = MakeContextRequirementsVtbl();

} // namespace

SingleComponentEffect::SingleComponentEffect()
  : mComponent{&kComponentVtbl, this}
  , mAudioProcessor{&kAudioProcessorVtbl, this}
  , mEditController{&kEditControllerVtbl, this}
  , mContextRequirements{&kContextRequirementsVtbl, this}
{
}

SingleComponentEffect::~SingleComponentEffect() = default;

v3_result SingleComponentEffect::queryInterface(const uint8_t* iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  if (!iid)
    return kInvalidArgument;

  void* part = nullptr;
  // The object's identity is its audio-processor part, the one its creator hands out.
  if (SameId(iid, v3_funknown_iid) || SameId(iid, v3_audio_processor_iid))
    part = &mAudioProcessor;
  else if (SameId(iid, v3_plugin_base_iid) || SameId(iid, v3_component_iid))
    part = &mComponent;
  else if (SameId(iid, v3_edit_controller_iid))
    part = &mEditController;
  else if (SameId(iid, v3_process_context_requirements_iid))
    part = &mContextRequirements;

  if (!part)
    return kNoInterface;
  addRef();
  *obj = part;
  return kResultOk;
}

uint32_t SingleComponentEffect::addRef()
{
  return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t SingleComponentEffect::release()
{
  const uint32_t count = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0)
    delete this;
  return count;
}

} // namespace vst3
} // namespace iplug
