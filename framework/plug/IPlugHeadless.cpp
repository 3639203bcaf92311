/*
 * Drives processing setup and parameter changes straight from the owning program, with no host
 * format in between.
 */
#include "plug/IPlugHeadless.h"

namespace iplug {

IPlugHeadless::IPlugHeadless(const InstanceInfo* info, const PlugConfiguration& config)
  : IPlugAPIBase(config)
  , IPlugProcessor(config)
{
  (void)info;
}

IPlugHeadless::~IPlugHeadless() = default;

void IPlugHeadless::SetupProcessing(double sampleRate, int maxBlockSize)
{
  SetSampleRate(sampleRate);
  SetBlockSize(maxBlockSize);
  // Rate and block size are stored first so the reset hook reads the new values.
  OnResetProcessing();
}

void IPlugHeadless::SetParameterValue(int paramIdx, double value)
{
  if (IParam* param = ParamAt(paramIdx))
  {
    // The hook runs only when Set reports true.
    if (param->Set(value))
      OnParamChange(paramIdx, kHost, -1);
  }
}

} // namespace iplug
