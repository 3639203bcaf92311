#pragma once
// The edit-controller half of the VST3 wrapper: the parameters as hosts see them
// (identifier = parameter index, plus the wrapper's bypass parameter), their
// controller-side values, and the conversions between plain, normalised and text.

#include "plug/IEditorDelegate.h"
#include "vst3/Vst3Api.h"

#include <atomic>
#include <memory>

namespace iplug {

// The wrapper's own bypass: a list parameter "off"/"on" marked as the host's bypass.
// Unlike a plug-in's own switch, its value 1 means bypassed.
class IPlugVST3BypassParameter
{
public:
  static constexpr v3_param_id kId = 65536;
  static constexpr int kStepCount = 1;

  void GetInfo(v3_param_info& info) const;
  static double ToPlain(double normalized);
  static double ToNormalized(double plain);
  static const char* ToString(double normalized);
  // "off" or "on"; false for any other text.
  static bool FromString(const char* text, double& normalized);

  double GetNormalized() const { return mValue.load(std::memory_order_relaxed); }
  void SetNormalized(double value);

private:
  std::atomic<double> mValue{0.0};
};

class IPlugVST3ControllerBase
{
public:
  explicit IPlugVST3ControllerBase(int nParams);
  virtual ~IPlugVST3ControllerBase();

  // Plug-in parameters first, then the bypass parameter.
  int32_t NControllerParams(const IEditorDelegate& delegate) const { return delegate.NParams() + 1; }
  v3_result GetParameterInfo(const IEditorDelegate& delegate, int32_t index, v3_param_info& info) const;
  v3_result GetParamString(const IEditorDelegate& delegate, v3_param_id id, double normalized, int16_t* out) const;
  v3_result GetParamValueFromString(const IEditorDelegate& delegate, v3_param_id id, const int16_t* text,
                                    double& normalized) const;
  double ToPlain(const IEditorDelegate& delegate, v3_param_id id, double normalized) const;
  double ToNormalized(const IEditorDelegate& delegate, v3_param_id id, double plain) const;

  // Controller-side values (normalised); false for an unknown identifier.
  bool HasParam(const IEditorDelegate& delegate, v3_param_id id) const;
  double GetControllerValue(v3_param_id id) const;
  bool SetControllerValue(const IEditorDelegate& delegate, v3_param_id id, double normalized);
  // Every plug-in parameter's controller value from its current value.
  void SyncControllerValues(const IEditorDelegate& delegate);

  IPlugVST3BypassParameter& BypassParameter() { return mBypass; }

private:
  // The plug-in parameter with this identifier; null for the bypass and unknown ones.
  const IParam* PluginParam(const IEditorDelegate& delegate, v3_param_id id) const;

  int mNParams;
  std::unique_ptr<std::atomic<double>[]> mValues;
  IPlugVST3BypassParameter mBypass;
};

} // namespace iplug
