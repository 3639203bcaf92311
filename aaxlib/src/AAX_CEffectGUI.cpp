/*
 * Implements the editor base: Initialize holds a reference on the instance and builds the view
 * contents, SetViewContainer opens and closes the view through the derived hooks, and
 * Uninitialize, also run by the destructor, closes any open view before letting the instance go.
 */
#include "AAX_CEffectGUI.h"

#include "AAX_Exception.h"
#include "AAX_Host.h"

AAX_CEffectGUI::AAX_CEffectGUI() = default;

AAX_CEffectGUI::~AAX_CEffectGUI()
{
  Uninitialize();
}

AAX_Result AAX_CEffectGUI::Initialize(AAX_IEffectParameters* effectParameters)
{
  if (!effectParameters)
    return AAX_ERROR_NULL_OBJECT;
  if (mEffectParameters)
    Uninitialize();
  mEffectParameters = effectParameters;
  // The reference is taken before CreateViewContents so the hook can use the instance, and a
  // failure below gives it back through Uninitialize.
  mEffectParameters->AddRef();
  const AAX_Result result = AAX_GuardedCall("AAX_CEffectGUI::Initialize", [this]() -> AAX_Result {
    CreateViewContents();
    return AAX_SUCCESS;
  });
  if (result != AAX_SUCCESS)
    Uninitialize();
  return result;
}

AAX_Result AAX_CEffectGUI::Uninitialize()
{
  if (mViewContainer)
    SetViewContainer(nullptr);
  if (AAX_IEffectParameters* params = mEffectParameters)
  {
    mEffectParameters = nullptr;
    params->Release();
  }
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container)
{
  return AAX_GuardedCall("AAX_CEffectGUI::SetViewContainer", [this, container]() -> AAX_Result {
    // Passing the container already held closes the view and opens it again.
    if (mViewContainer)
    {
      DeleteViewContainer();
      mViewContainer = nullptr;
    }
    if (container)
    {
      mViewContainer = container;
      CreateViewContainer();
    }
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectGUI::GetViewSize(int32_t* width, int32_t* height) const
{
  if (!width || !height)
    return AAX_ERROR_NULL_OBJECT;
  ViewSize(*width, *height);
  return AAX_SUCCESS;
}
