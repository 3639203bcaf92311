#pragma once
// One plug-in instance as a host drives it: component, audio processor and edit
// controller of one class, with the host's context and component handler.

#include "HostModule.h"
#include "HostObjects.h"

#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"

#include <string>
#include <vector>

namespace vst3host {

struct ParamDesc
{
  v3_param_id id;
  std::string title;
  std::string units;
  int32_t stepCount;
  double defaultNormalized;
  int32_t flags;
};

class HostPlugin
{
public:
  HostPlugin() = default;
  ~HostPlugin();
  HostPlugin(const HostPlugin&) = delete;
  HostPlugin& operator=(const HostPlugin&) = delete;

  // Creates and initialises an instance of the class from the factory.
  bool Create(v3_plugin_factory** factory, const uint8_t* classId, std::string& error);
  void Destroy();

  v3_component** component = nullptr;
  v3_audio_processor** processor = nullptr;
  v3_edit_controller** controller = nullptr;
  // The controller is a separate object (another class of the factory).
  bool separateController = false;

  HostApplication hostApp;
  ComponentHandler handler;

  std::vector<ParamDesc> Parameters() const;
  // The parameter of a title (the first one) or of a decimal identifier.
  bool FindParameter(const std::string& nameOrId, ParamDesc& out) const;
  // A value given as text: the plug-in's own text conversion, else a plain number.
  bool ValueFromText(const ParamDesc& param, const std::string& text, double& normalized) const;
  std::string ValueText(v3_param_id id, double normalized) const;

  v3_component* Comp() const { return v3_cpp_obj(component); }
  v3_audio_processor* Proc() const;
  v3_edit_controller* Ctrl() const { return v3_cpp_obj(controller); }
};

// The interface part that follows FUnknown in an object's vtable.
template <class I, class T>
I* Api(T** obj)
{
  return static_cast<I*>(static_cast<void*>(static_cast<uint8_t*>(static_cast<void*>(*obj)) + sizeof(void*) * 3));
}

inline v3_audio_processor* HostPlugin::Proc() const
{
  return Api<v3_audio_processor>(processor);
}

} // namespace vst3host
