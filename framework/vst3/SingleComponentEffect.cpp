/*
 * Builds the four static vtables of SingleComponentEffect, whose entries are thunks into the
 * virtual operations, and gives each part of a new object one table together with the object's
 * pointer. queryInterface maps interface ids to parts, with FUnknown and IAudioProcessor sharing
 * one part. Every part handed out counts against the single reference count, which release uses to
 * delete the whole object.
 */
#include "vst3/SingleComponentEffect.h"

namespace iplug {
namespace vst3 {

namespace {

using Effect = SingleComponentEffect;

// IComponent and IEditController both carry IPluginBase, so both tables get the same initialize
// and terminate, and a host initialising through either reaches the one object.
template <typename V>
void FillPluginBase(V& v)
{
  v.base.initialize = Thunk<&Effect::initialize>::OrError;
  v.base.terminate = Thunk<&Effect::terminate>::OrError;
}

v3_component_cpp MakeComponentVtbl()
{
  v3_component_cpp v{};
  FillUnknown<Effect>(v);
  FillPluginBase(v);
  v.comp.get_controller_class_id = Thunk<&Effect::getControllerClassId>::OrError;
  v.comp.set_io_mode = Thunk<&Effect::setIoMode>::OrError;
  // Entries that return a count, a value or a pointer use OrZero; those that return v3_result use
  // OrError.
  v.comp.get_bus_count = Thunk<&Effect::getBusCount>::OrZero;
  v.comp.get_bus_info = Thunk<&Effect::getBusInfo>::OrError;
  v.comp.get_routing_info = Thunk<&Effect::getRoutingInfo>::OrError;
  v.comp.activate_bus = Thunk<&Effect::activateBus>::OrError;
  v.comp.set_active = Thunk<&Effect::setActive>::OrError;
  v.comp.set_state = Thunk<&Effect::setState>::OrError;
  v.comp.get_state = Thunk<&Effect::getState>::OrError;
  return v;
}

v3_audio_processor_cpp MakeAudioProcessorVtbl()
{
  v3_audio_processor_cpp v{};
  FillUnknown<Effect>(v);
  v.proc.set_bus_arrangements = Thunk<&Effect::setBusArrangements>::OrError;
  v.proc.get_bus_arrangement = Thunk<&Effect::getBusArrangement>::OrError;
  v.proc.can_process_sample_size = Thunk<&Effect::canProcessSampleSize>::OrError;
  v.proc.get_latency_samples = Thunk<&Effect::getLatencySamples>::OrZero;
  v.proc.setup_processing = Thunk<&Effect::setupProcessing>::OrError;
  v.proc.set_processing = Thunk<&Effect::setProcessing>::OrError;
  v.proc.process = Thunk<&Effect::process>::OrError;
  v.proc.get_tail_samples = Thunk<&Effect::getTailSamples>::OrZero;
  return v;
}

v3_edit_controller_cpp MakeEditControllerVtbl()
{
  v3_edit_controller_cpp v{};
  FillUnknown<Effect>(v);
  FillPluginBase(v);
  v.ctrl.set_component_state = Thunk<&Effect::setComponentState>::OrError;
  // The controller's state calls map to differently named operations, so they stay apart from
  // IComponent's setState and getState.
  v.ctrl.set_state = Thunk<&Effect::setControllerState>::OrError;
  v.ctrl.get_state = Thunk<&Effect::getControllerState>::OrError;
  v.ctrl.get_parameter_count = Thunk<&Effect::getParameterCount>::OrZero;
  v.ctrl.get_parameter_info = Thunk<&Effect::getParameterInfo>::OrError;
  v.ctrl.get_parameter_string_for_value = Thunk<&Effect::getParamStringByValue>::OrError;
  v.ctrl.get_parameter_value_for_string = Thunk<&Effect::getParamValueByString>::OrError;
  v.ctrl.normalised_parameter_to_plain = Thunk<&Effect::normalizedParamToPlain>::OrZero;
  v.ctrl.plain_parameter_to_normalised = Thunk<&Effect::plainParamToNormalized>::OrZero;
  v.ctrl.get_parameter_normalised = Thunk<&Effect::getParamNormalized>::OrZero;
  v.ctrl.set_parameter_normalised = Thunk<&Effect::setParamNormalized>::OrError;
  v.ctrl.set_component_handler = Thunk<&Effect::setComponentHandler>::OrError;
  v.ctrl.create_view = Thunk<&Effect::createView>::OrZero;
  return v;
}

v3_process_context_requirements_cpp MakeContextRequirementsVtbl()
{
  v3_process_context_requirements_cpp v{};
  FillUnknown<Effect>(v);
  v.req.get_process_context_requirements = Thunk<&Effect::getProcessContextRequirements>::OrZero;
  return v;
}

// Built during static initialisation and shared by every object; the parts keep pointers to them.
const v3_component_cpp kComponentVtbl = MakeComponentVtbl();
const v3_audio_processor_cpp kAudioProcessorVtbl = MakeAudioProcessorVtbl();
const v3_edit_controller_cpp kEditControllerVtbl = MakeEditControllerVtbl();
const v3_process_context_requirements_cpp kContextRequirementsVtbl = MakeContextRequirementsVtbl();

} // namespace

// Each part pairs one vtable with this, the way back the thunks use.
SingleComponentEffect::SingleComponentEffect()
  : mComponent{&kComponentVtbl, this}
  , mAudioProcessor{&kAudioProcessorVtbl, this}
  , mEditController{&kEditControllerVtbl, this}
  , mContextRequirements{&kContextRequirementsVtbl, this}
{
}

// Virtual, so the delete in release destroys the whole derived plug-in.
SingleComponentEffect::~SingleComponentEffect() = default;

v3_result SingleComponentEffect::queryInterface(const uint8_t* iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  // *obj is cleared before the iid check, so every failure leaves it null.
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
  // Each successful query adds one reference to the whole object, whichever part it returns.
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
  // The acq_rel decrement makes other threads' earlier uses visible before the thread that reaches
  // 0 deletes the object.
  const uint32_t count = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0)
    delete this;
  return count;
}

} // namespace vst3
} // namespace iplug
