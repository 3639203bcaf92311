#pragma once
// The parameter side shared by a plug-in and its editor: the parameter list, the
// change hook, and the road of a value changed in the editor.

#include "plug/IParam.h"

#include <memory>
#include <vector>

namespace iplug {

// Where a parameter change came from.
enum EParamSource
{
  kReset = 0,
  kHost,
  kPresetRecall,
  kUI,
  kDelegate,
  kUnknown
};

class IEditorDelegate
{
public:
  explicit IEditorDelegate(int nParams);
  virtual ~IEditorDelegate();

  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  int NParams() const { return static_cast<int>(mParams.size()); }
  // The parameter of an index, or null outside 0..NParams()-1.
  IParam* ParamAt(int paramIdx) const
  {
    return (paramIdx >= 0 && paramIdx < NParams()) ? mParams[static_cast<size_t>(paramIdx)].get() : nullptr;
  }

  // Runs once a parameter's new value has been stored; hands the index to OnParamUpdate.
  virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset = -1);
  // The plug-in's per-parameter hook.
  virtual void OnParamUpdate(int paramIdx) { (void)paramIdx; }

  // A control of the editor changed a parameter: the value is clamped to 0..1 and
  // stored, the host is informed, then the change hook runs.
  void SendParameterValueFromUI(int paramIdx, double normalizedValue);
  // Gesture bounds of an editor change (a drag), for hosts that record them.
  virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) { (void)paramIdx; }
  virtual void EndInformHostOfParamChangeFromUI(int paramIdx) { (void)paramIdx; }

protected:
  // Tells the format's host the new normalised value of a parameter changed in the editor.
  virtual void InformHostOfParamChange(int paramIdx, double normalizedValue)
  {
    (void)paramIdx;
    (void)normalizedValue;
  }

private:
  std::vector<std::unique_ptr<IParam>> mParams;
};

} // namespace iplug
