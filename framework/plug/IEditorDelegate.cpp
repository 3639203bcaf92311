/*
 * Builds the parameter list and routes a change made in the editor through storing, the host
 * notice and the hook, in that order.
 */
#include "plug/IEditorDelegate.h"

#include <algorithm>
#include <cmath>

namespace iplug {

IEditorDelegate::IEditorDelegate(int nParams)
{
  for (int i = 0; i < nParams; ++i)
    mParams.push_back(std::make_unique<IParam>());
}

IEditorDelegate::~IEditorDelegate() = default;

void IEditorDelegate::OnParamChange(int paramIdx, EParamSource source, int sampleOffset)
{
  (void)source;
  (void)sampleOffset;
  OnParamUpdate(paramIdx);
}

void IEditorDelegate::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  IParam* param = ParamAt(paramIdx);
  // An index outside the list or a NaN value is dropped, so neither the host nor the hook hears of
  // it.
  if (!param || std::isnan(normalizedValue))
    return;
  param->SetNormalized(std::clamp(normalizedValue, 0.0, 1.0));
  InformHostOfParamChange(paramIdx, param->GetNormalized());
  OnParamChange(paramIdx, kUI, -1);
}

} // namespace iplug
