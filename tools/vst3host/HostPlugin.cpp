/*
 * Creates and tears down one plug-in instance from a factory, and wraps the parameter queries a
 * host needs. Create runs its steps in a fixed order: the component, its initialisation with the
 * host context, the audio processor, then an edit controller, and last the component handler. The
 * controller is either the component itself or a second class that the component names. Destroy
 * undoes these steps in reverse and can be called at any point, because each step checks its own
 * pointer. The parameter helpers all go through the controller; only Parameters checks that one
 * exists.
 */
#include "HostPlugin.h"

#include <cstdlib>
#include <cstring>

namespace vst3host {

HostPlugin::~HostPlugin()
{
  Destroy();
}

bool HostPlugin::Create(v3_plugin_factory** factory, const uint8_t* classId, std::string& error)
{
  // Clearing first lets Create be called again on the same object without keeping an earlier
  // instance alive.
  Destroy();
  void* obj = nullptr;
  if (Api<v3_plugin_factory>(factory)->create_instance(factory, classId, v3_component_iid, &obj) != kOk || !obj)
  {
    error = "the factory creates no component of this class";
    return false;
  }
  component = static_cast<v3_component**>(obj);
  if (Api<v3_plugin_base>(component)->initialize(component, hostApp.AsUnknown()) != kOk)
  {
    error = "the component refuses to initialise";
    // The component is only released here, not terminated, because its initialisation did not
    // succeed.
    Release(component);
    component = nullptr;
    return false;
  }
  obj = nullptr;
  if (Query(component, v3_audio_processor_iid, &obj) != kOk || !obj)
  {
    error = "the component is no audio processor";
    Destroy();
    return false;
  }
  processor = static_cast<v3_audio_processor**>(obj);

  obj = nullptr;
  // A single-object plug-in answers the controller interface itself. Otherwise the component names
  // another class of the same factory, and the host creates and initialises that class itself and
  // marks it as separate so that Destroy terminates it.
  if (Query(component, v3_edit_controller_iid, &obj) == kOk && obj)
  {
    controller = static_cast<v3_edit_controller**>(obj);
  }
  else
  {
    v3_tuid cid;
    std::memset(cid, 0, sizeof cid);
    if (Comp()->get_controller_class_id(component, cid) == kOk &&
        Api<v3_plugin_factory>(factory)->create_instance(factory, cid, v3_edit_controller_iid, &obj) == kOk && obj)
    {
      controller = static_cast<v3_edit_controller**>(obj);
      separateController = true;
      Api<v3_plugin_base>(controller)->initialize(controller, hostApp.AsUnknown());
    }
  }
  if (controller)
    Ctrl()->set_component_handler(controller, handler.AsHandler());
  return true;
}

void HostPlugin::Destroy()
{
  if (controller)
  {
    // The handler is cleared before the controller is released, so the plug-in holds no pointer to
    // the host's handler afterwards.
    Ctrl()->set_component_handler(controller, nullptr);
    if (separateController)
      Api<v3_plugin_base>(controller)->terminate(controller);
    Release(controller);
    controller = nullptr;
  }
  if (processor)
  {
    Release(processor);
    processor = nullptr;
  }
  if (component)
  {
    // The component is terminated last, after the controller and processor references that belong
    // to it are gone.
    Api<v3_plugin_base>(component)->terminate(component);
    Release(component);
    component = nullptr;
  }
  separateController = false;
}

std::vector<ParamDesc> HostPlugin::Parameters() const
{
  std::vector<ParamDesc> params;
  if (!controller)
    return params;
  const int32_t n = Ctrl()->get_parameter_count(controller);
  for (int32_t i = 0; i < n; ++i)
  {
    v3_param_info info;
    std::memset(&info, 0, sizeof info);
    // A parameter whose info fails is skipped, so a position in the result need not match the
    // controller's parameter index.
    if (Ctrl()->get_parameter_info(controller, i, &info) != kOk)
      continue;
    params.push_back({info.param_id, FromUtf16(info.title, 128), FromUtf16(info.units, 128), info.step_count,
                      info.default_normalised_value, info.flags});
  }
  return params;
}

bool HostPlugin::FindParameter(const std::string& nameOrId, ParamDesc& out) const
{
  const std::vector<ParamDesc> params = Parameters();
  for (const ParamDesc& p : params)
  {
    if (p.title == nameOrId)
    {
      out = p;
      return true;
    }
  }
  // Identifiers are tried only when no title matches, so a title made of digits wins over an
  // identifier. The whole text must be decimal: "12" is read as 12, while "12a" and "" match
  // nothing.
  char* end = nullptr;
  const unsigned long id = std::strtoul(nameOrId.c_str(), &end, 10);
  if (!nameOrId.empty() && end && *end == 0)
  {
    for (const ParamDesc& p : params)
    {
      if (p.id == id)
      {
        out = p;
        return true;
      }
    }
  }
  return false;
}

bool HostPlugin::ValueFromText(const ParamDesc& param, const std::string& text, double& normalized) const
{
  int16_t wide[128];
  ToUtf16(text, wide, 128);
  double v = 0.0;
  if (Ctrl()->get_parameter_value_for_string(controller, param.id, wide, &v) == kOk)
  {
    normalized = v;
    return true;
  }
  // Fallback to a plain number, which the controller maps to a normalised value; text that does
  // not start with a number fails.
  char* end = nullptr;
  const double plain = std::strtod(text.c_str(), &end);
  if (end == text.c_str())
    return false;
  normalized = Ctrl()->plain_parameter_to_normalised(controller, param.id, plain);
  return true;
}

std::string HostPlugin::ValueText(v3_param_id id, double normalized) const
{
  int16_t wide[128] = {0};
  // "?" is returned when the controller gives no text for the value.
  if (Ctrl()->get_parameter_string_for_value(controller, id, normalized, wide) != kOk)
    return "?";
  return FromUtf16(wide, 128);
}

} // namespace vst3host
