#include "AAX_CEffectGUI.h"

#include "AAX_Exception.h"
#include "AAX_Host.h"

namespace {

// Runs one host call of the editor object; exceptions become results.
template <typename F>
AAX_Result Guarded(const char* where, F&& f)
{
  try
  {
    f();
    return AAX_SUCCESS;
  }
  catch (const AAX::Exception::ResultError& e)
  {
    AAX_Trace(AAX_eTracePriority_High, "%s exception caught: %s", where, e.what());
    return e.Result();
  }
  catch (const std::exception& e)
  {
    AAX_Trace(AAX_eTracePriority_High, "%s exception caught: %s", where, e.what());
  }
  catch (...)
  {
    AAX_Trace(AAX_eTracePriority_High, "%s exception caught: unknown", where);
  }
  return AAX_ERROR_UNKNOWN_EXCEPTION;
}

} // namespace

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
  mEffectParameters->AddRef();
  const AAX_Result result = Guarded("AAX_CEffectGUI::Initialize", [this] { CreateViewContents(); });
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
  return Guarded("AAX_CEffectGUI::SetViewContainer", [this, container] {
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
  });
}

AAX_Result AAX_CEffectGUI::GetViewSize(int32_t* width, int32_t* height) const
{
  if (!width || !height)
    return AAX_ERROR_NULL_OBJECT;
  ViewSize(*width, *height);
  return AAX_SUCCESS;
}
