/*
 * Serves the edit-controller side of parameters. Plug-in parameters are identified by their index
 * and come first, and the wrapper's bypass follows under a fixed large identifier. Each call is
 * routed either to the IParam with that index or to the bypass object. Controller values are kept
 * apart from the parameters' own values, in an array of atomics accessed with relaxed order, and
 * SyncControllerValues copies the parameters into it.
 */
#include "vst3/IPlugVST3Controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace iplug {

namespace {

constexpr size_t kStr128 = 128;

// Zeroing gives every field not set afterwards a value of zero.
void ClearInfo(v3_param_info& info)
{
  std::memset(&info, 0, sizeof info);
}

} // namespace

void IPlugVST3BypassParameter::GetInfo(v3_param_info& info) const
{
  ClearInfo(info);
  info.param_id = kId;
  vst3::Utf8ToUtf16("Bypass", info.title, kStr128);
  vst3::Utf8ToUtf16("Bypass", info.short_title, kStr128);
  vst3::Utf8ToUtf16("", info.units, kStr128);
  info.step_count = kStepCount;
  info.default_normalised_value = 0.0;
  info.unit_id = 0;
  // The bypass is announced as automatable, as a list and as the host's bypass; a step count of 1
  // gives the two values 0 and 1.
  info.flags = V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_LIST | V3_PARAM_IS_BYPASS;
}

double IPlugVST3BypassParameter::ToPlain(double normalized)
{
  if (std::isnan(normalized))
    return 0.0;
  // Splits 0..1 into two halves after clamping: 0.49 gives floor(0.98)=0, 0.5 gives floor(1.0)=1,
  // and 1.0 gives floor(2.0)=2, which is capped to 1.
  return std::min<double>(kStepCount, std::floor(std::clamp(normalized, 0.0, 1.0) * (kStepCount + 1)));
}

double IPlugVST3BypassParameter::ToNormalized(double plain)
{
  if (std::isnan(plain))
    return 0.0;
  // Rounds to the nearest step and divides by the step count, so 0.6 gives 1.0 and -3 gives 0.0.
  return std::clamp(std::round(plain), 0.0, double(kStepCount)) / kStepCount;
}

const char* IPlugVST3BypassParameter::ToString(double normalized)
{
  // Any value from 0.5 up reads "on"; NaN reads "off" because ToPlain gives 0.
  return ToPlain(normalized) >= 1.0 ? "on" : "off";
}

bool IPlugVST3BypassParameter::FromString(const char* text, double& normalized)
{
  // Matching is exact and case-sensitive.
  if (std::strcmp(text, "off") == 0)
  {
    normalized = 0.0;
    return true;
  }
  if (std::strcmp(text, "on") == 0)
  {
    normalized = 1.0;
    return true;
  }
  return false;
}

void IPlugVST3BypassParameter::SetNormalized(double value)
{
  // NaN leaves the value unchanged; anything else is clamped, so 1.7 is stored as 1.0.
  if (std::isnan(value))
    return;
  mValue.store(std::clamp(value, 0.0, 1.0), std::memory_order_relaxed);
}

// A negative count is treated as zero, the array always has at least one element, and every value
// starts at 0.
IPlugVST3ControllerBase::IPlugVST3ControllerBase(int nParams)
  : mNParams(nParams > 0 ? nParams : 0)
  , mValues(new std::atomic<double>[static_cast<size_t>(mNParams > 0 ? mNParams : 1)])
{
  for (int i = 0; i < mNParams; ++i)
    mValues[static_cast<size_t>(i)].store(0.0, std::memory_order_relaxed);
}

IPlugVST3ControllerBase::~IPlugVST3ControllerBase() = default;

bool IPlugVST3ControllerBase::HasParam(const IEditorDelegate& delegate, v3_param_id id) const
{
  // A plug-in id counts only if it is below both the controller's count and the delegate's current
  // count. With 10 controller slots and 8 parameters, ids 0..7 and the bypass id are valid.
  return id == IPlugVST3BypassParameter::kId ||
         (id < static_cast<v3_param_id>(std::min(mNParams, delegate.NParams())));
}

const IParam* IPlugVST3ControllerBase::PluginParam(const IEditorDelegate& delegate, v3_param_id id) const
{
  return HasParam(delegate, id) ? delegate.ParamAt(static_cast<int>(id)) : nullptr;
}

v3_result IPlugVST3ControllerBase::GetParameterInfo(const IEditorDelegate& delegate, int32_t index,
                                                   v3_param_info& info) const
{
  const int n = delegate.NParams();
  // The index just past the plug-in parameters is the bypass, matching NControllerParams.
  if (index == n)
  {
    mBypass.GetInfo(info);
    return vst3::kResultOk;
  }
  const IParam* param = delegate.ParamAt(index);
  if (!param)
    return vst3::kInvalidArgument;
  ClearInfo(info);
  // The id equals the index, which is why the other calls can use an id directly as a parameter
  // index.
  info.param_id = static_cast<v3_param_id>(index);
  vst3::Utf8ToUtf16(param->GetName(), info.title, kStr128);
  vst3::Utf8ToUtf16(param->GetName(), info.short_title, kStr128);
  vst3::Utf8ToUtf16(param->GetLabel(), info.units, kStr128);
  info.step_count = param->GetStepCount();
  info.default_normalised_value = param->GetDefaultNormalized();
  info.unit_id = 0;
  // Only the automatable flag comes from the parameter.
  info.flags = param->CanAutomate() ? V3_PARAM_CAN_AUTOMATE : 0;
  return vst3::kResultOk;
}

v3_result IPlugVST3ControllerBase::GetParamString(const IEditorDelegate& delegate, v3_param_id id,
                                                 double normalized, int16_t* out) const
{
  if (!out)
    return vst3::kInvalidArgument;
  if (id == IPlugVST3BypassParameter::kId)
  {
    vst3::Utf8ToUtf16(IPlugVST3BypassParameter::ToString(normalized), out, kStr128);
    return vst3::kResultOk;
  }
  const IParam* param = PluginParam(delegate, id);
  if (!param)
    return vst3::kInvalidArgument;
  // NaN is refused for plug-in parameters; the bypass branch above shows it as "off".
  if (std::isnan(normalized))
    return vst3::kInvalidArgument;
  const std::string text = param->GetDisplayText(param->FromNormalized(normalized));
  vst3::Utf8ToUtf16(text.c_str(), out, kStr128);
  return vst3::kResultOk;
}

v3_result IPlugVST3ControllerBase::GetParamValueFromString(const IEditorDelegate& delegate, v3_param_id id,
                                                          const int16_t* text, double& normalized) const
{
  if (!text)
    return vst3::kInvalidArgument;
  // At most 128 UTF-16 units of the host's text are converted.
  const std::string utf8 = vst3::Utf16ToUtf8(text, kStr128);
  if (id == IPlugVST3BypassParameter::kId)
    return IPlugVST3BypassParameter::FromString(utf8.c_str(), normalized) ? vst3::kResultOk : vst3::kResultFalse;
  const IParam* param = PluginParam(delegate, id);
  if (!param)
    return vst3::kInvalidArgument;
  double value = 0.0;
  if (!param->StringToValue(utf8.c_str(), value))
    return vst3::kResultFalse;
  normalized = param->ToNormalized(value);
  return vst3::kResultOk;
}

double IPlugVST3ControllerBase::ToPlain(const IEditorDelegate& delegate, v3_param_id id, double normalized) const
{
  if (id == IPlugVST3BypassParameter::kId)
    return IPlugVST3BypassParameter::ToPlain(normalized);
  const IParam* param = PluginParam(delegate, id);
  // Unknown ids pass the value through unchanged rather than failing.
  if (!param)
    return normalized;
  return param->FromNormalized(normalized);
}

double IPlugVST3ControllerBase::ToNormalized(const IEditorDelegate& delegate, v3_param_id id, double plain) const
{
  if (id == IPlugVST3BypassParameter::kId)
    return IPlugVST3BypassParameter::ToNormalized(plain);
  const IParam* param = PluginParam(delegate, id);
  if (!param)
    return plain;
  if (std::isnan(plain))
    return plain;
  // The plain value is constrained to the parameter's range before it is normalised.
  return param->ToNormalized(param->Constrain(plain));
}

double IPlugVST3ControllerBase::GetControllerValue(v3_param_id id) const
{
  if (id == IPlugVST3BypassParameter::kId)
    return mBypass.GetNormalized();
  // Unknown ids read 0.0.
  if (id < static_cast<v3_param_id>(mNParams))
    return mValues[id].load(std::memory_order_relaxed);
  return 0.0;
}

bool IPlugVST3ControllerBase::SetControllerValue(const IEditorDelegate& delegate, v3_param_id id, double normalized)
{
  if (!HasParam(delegate, id) || std::isnan(normalized))
    return false;
  // Values end up clamped to 0..1 on both paths; the bypass clamps in its own SetNormalized.
  if (id == IPlugVST3BypassParameter::kId)
    mBypass.SetNormalized(normalized);
  else
    mValues[id].store(std::clamp(normalized, 0.0, 1.0), std::memory_order_relaxed);
  return true;
}

void IPlugVST3ControllerBase::SyncControllerValues(const IEditorDelegate& delegate)
{
  // Only plug-in parameters are copied. The bypass keeps its controller value, and slots past the
  // delegate's count are left as they are.
  const int n = std::min(mNParams, delegate.NParams());
  for (int i = 0; i < n; ++i)
  {
    if (const IParam* param = delegate.ParamAt(i))
      mValues[static_cast<size_t>(i)].store(param->GetNormalized(), std::memory_order_relaxed);
  }
}

} // namespace iplug
