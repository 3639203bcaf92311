#pragma once
// What every format base shares above IPluginBase: host-driven parameter changes and
// the seam for the framework's idle work.

#include "plug/IPluginBase.h"

namespace iplug {

class IPlugAPIBase : public IPluginBase
{
public:
  explicit IPlugAPIBase(const PlugConfiguration& config);
  ~IPlugAPIBase() override;

  // The host set a parameter (normalised 0..1): store it and run the change hook.
  // A value that is not a number is ignored.
  void SetParameterValueFromHost(int paramIdx, double normalizedValue, int sampleOffset = -1);

  // Idle work on the thread that created the plug-in (every 20 ms where the format
  // drives a timer); hands queued host values to the open editor.
  virtual void OnIdle() {}
};

} // namespace iplug
