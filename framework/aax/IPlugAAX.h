#pragma once
// The AAX format base: a plug-in class compiled with IPLUG_AAX derives from IPlugAAX,
// whose AAX_CIPlugParameters part is the effect-parameters object the host drives.
//
// Host side, per instance: Initialize (reads the host's rate and channel formats,
// publishes the plug-in's parameters as AAX parameters "1".."N" and resets the
// processing), parameter updates, the state chunk, idle calls, and blocks through the
// native processing procedure. The editor object AAX_CEffectGUI_IPLUG opens and closes
// the plug-in's editor.
//
// Audio: blocks arrive as 32-bit float and are converted to double for ProcessAudio
// and back. The double buffers are allocated at initialisation for kPreallocFrames
// frames; a longer block enlarges them on the audio thread (the only allocation there)
// before the processing is reset for it. A block longer than any before it resets the
// processing after the buffers are ready, so the first block always does. Channels
// the host does not connect (the second channel of a mono instance) are scratch
// buffers zeroed before every block. While the host's "Master Bypass" is on, inputs are
// copied to outputs and the plug-in is not called.

#include "aax/IPlugAAXDescribe.h"
#include "plug/IPlugAPIBase.h"
#include "plug/IPlugProcessor.h"
#include "plug/WrapperBuffers.h"

#include "AAX_CEffectGUI.h"
#include "AAX_CEffectParameters.h"

#include <atomic>
#include <memory>
#include <vector>

namespace iplug {

// The effect-parameters part of an AAX plug-in, with the entry of the native
// processing procedure.
class AAX_CIPlugParameters : public AAX_CEffectParameters
{
public:
  // The native processing procedure every component registers: renders each context
  // block through its instance.
  static void StaticRenderAudio(void* const contextsBegin[], const void* contextsEnd);

  virtual void RenderAudio(const AaxRenderInfo& info) = 0;
};

class IPlugAAX : public IPlugAPIBase, public IPlugProcessor, public AAX_CIPlugParameters
{
public:
  static constexpr int kPreallocFrames = 8192;

  IPlugAAX(const InstanceInfo* info, const PlugConfiguration& config);
  ~IPlugAAX() override;

  // The AAX identifier of a parameter index ("1" for index 0); null outside the range.
  const char* AaxParamID(int paramIdx) const;
  // The index an AAX identifier stands for, or -1.
  int ParamIndexFromAaxID(const char* parameterID) const;

  AAX_Result UpdateParameterNormalizedValue(const char* parameterID, double value) override;
  AAX_Result GetNumberOfChunks(int32_t* count) const override;
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const override;
  AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const override;
  AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const override;
  AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
  AAX_Result TimerWakeup() override;

  void RenderAudio(const AaxRenderInfo& info) override;

  // Idle work: host values that arrived since the last call reach the open editor.
  void OnIdle() override;

  void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
  void EndInformHostOfParamChangeFromUI(int paramIdx) override;
  void EditorResized(int windowWidth, int windowHeight) override;

  // The host's container the editor is open in (null while closed).
  void SetViewContainer(AAX_IViewContainer* container) { mViewContainer.store(container, std::memory_order_release); }

protected:
  AAX_Result EffectInit() override;
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;

private:
  // The identifier of the one state chunk: the plug-in code.
  AAX_CTypeID StateChunkID() const;

  std::vector<std::string> mAaxParamIDs;
  std::unique_ptr<std::atomic<bool>[]> mEditorPending;
  std::atomic<AAX_IViewContainer*> mViewContainer{nullptr};

  std::atomic<bool> mInitialized{false};
  std::atomic<int> mNInputChans{0};
  std::atomic<int> mNOutputChans{0};
  WrapperBuffers mBuffers;
};

// The editor object of an AAX plug-in: shows the editor of the IPlugAAX instance it
// is attached to.
class AAX_CEffectGUI_IPLUG : public AAX_CEffectGUI
{
public:
  ~AAX_CEffectGUI_IPLUG() override;
  AAX_Result Uninitialize() override;

protected:
  void CreateViewContents() override;
  void CreateViewContainer() override;
  void DeleteViewContainer() override;
  void ViewSize(int32_t& width, int32_t& height) const override;

private:
  IPlugAAX* mPlug = nullptr;
};

// Supplied by the plug-in: constructs one instance (the whole object).
IPlugAAX* CreateAaxInstance(const InstanceInfo* creationInfo);

// The effect's creation procedures. A failed creation answers null; nothing throws.
AAX_IEffectParameters* AaxParamsCreateProc();
AAX_IEffectGUI* AaxGuiCreateProc();

} // namespace iplug
