#pragma once
// Base of a module's editor object: reference counting, the instance it is attached
// to (held with a reference while attached) and the view container it is open in.
// A derived class opens and closes its view in the two hooks.

#include "AAX_Interfaces.h"
#include "CACFUnknown.h"

class AAX_CEffectGUI : public AAX_IEffectGUI, public CACFUnknown
{
public:
  AAX_CEffectGUI();
  ~AAX_CEffectGUI() override;

  uint32_t AddRef() override { return InternalAddRef(); }
  uint32_t Release() override { return InternalRelease(); }

  // Attaches to the instance and runs CreateViewContents; exceptions become results.
  AAX_Result Initialize(AAX_IEffectParameters* effectParameters) override;
  // Closes an open view and lets the instance go.
  AAX_Result Uninitialize() override;
  // Non-null: CreateViewContainer with the new container (an open view is closed
  // first); null: DeleteViewContainer. Exceptions become results.
  AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
  AAX_Result GetViewSize(int32_t* width, int32_t* height) const override;
  AAX_Result TimerWakeup() override { return AAX_SUCCESS; }

protected:
  virtual void CreateViewContents() {}
  virtual void CreateViewContainer() {}
  virtual void DeleteViewContainer() {}
  // The view's size in pixels.
  virtual void ViewSize(int32_t& width, int32_t& height) const
  {
    width = 0;
    height = 0;
  }

  AAX_IEffectParameters* GetEffectParameters() const { return mEffectParameters; }
  AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }

private:
  AAX_IEffectParameters* mEffectParameters = nullptr;
  AAX_IViewContainer* mViewContainer = nullptr;
};
