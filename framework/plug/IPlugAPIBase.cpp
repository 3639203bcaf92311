/*
 * Applies a host's normalised parameter value, then runs the change hook with the host as source.
 */
#include "plug/IPlugAPIBase.h"

#include <cmath>

namespace iplug {

IPlugAPIBase::IPlugAPIBase(const PlugConfiguration& config)
  : IPluginBase(config)
{
}

IPlugAPIBase::~IPlugAPIBase() = default;

void IPlugAPIBase::SetParameterValueFromHost(int paramIdx, double normalizedValue, int sampleOffset)
{
  IParam* param = ParamAt(paramIdx);
  // Unknown indices and NaN values return before anything is stored, so no hook runs.
  if (!param || std::isnan(normalizedValue))
    return;
  param->SetNormalized(normalizedValue);
  OnParamChange(paramIdx, kHost, sampleOffset);
}

} // namespace iplug
