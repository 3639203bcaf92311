/*
 * Bridges a plug-in to the AAX host. The native processing procedure sends each context block to
 * its instance's RenderAudio. EffectInit reads the host's rate and stem formats, publishes the
 * parameters under identifiers "1".."N", sizes the double buffers and marks the instance
 * initialised, which RenderAudio waits for before it processes. Host parameter updates reach the
 * plug-in at once and set a per-parameter flag, which OnIdle (called from TimerWakeup) clears as
 * it forwards the value to the editor. The whole state travels as one chunk keyed by the unique
 * ID, and the editor object opens and closes the plug-in's window in the host's view container.
 */
#include "aax/IPlugAAX.h"

#include "graphics/IGraphics.h"

#include "AAX_Exception.h"
#include "AAX_Host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace iplug {

// ---------------------------------------------------------------------------------
// Processing procedure

void AAX_CIPlugParameters::StaticRenderAudio(void* const contextsBegin[], const void* contextsEnd)
{
  // contextsEnd points one past the last context pointer; a null context or a context without an
  // instance is skipped.
  for (void* const* ctx = contextsBegin; ctx != contextsEnd; ++ctx)
  {
    const auto* info = static_cast<const AaxRenderInfo*>(*ctx);
    if (info && info->mInstance)
      static_cast<AAX_CIPlugParameters*>(info->mInstance)->RenderAudio(*info);
  }
}

// ---------------------------------------------------------------------------------
// IPlugAAX

IPlugAAX::IPlugAAX(const InstanceInfo* info, const PlugConfiguration& config)
  : IPlugAPIBase(config)
  , IPlugProcessor(config)
{
  (void)info;
  AAX_Trace(AAX_eTracePriority_Low, "IPlugAAX - constructing %s (%s)", GetPluginName(), GetIoLayoutText());
  // A negative parameter count is treated as zero, so the sizes passed to reserve and to the flag
  // array cannot wrap.
  const size_t nParams = static_cast<size_t>(std::max(NParams(), 0));
  mAaxParamIDs.reserve(nParams);
  for (size_t i = 0; i < nParams; ++i)
    mAaxParamIDs.push_back(std::to_string(i + 1));
  // One pending flag per parameter: host updates set it and OnIdle clears it.
  mEditorPending = std::make_unique<std::atomic<bool>[]>(nParams);
  for (size_t i = 0; i < nParams; ++i)
    mEditorPending[i].store(false, std::memory_order_relaxed);
}

IPlugAAX::~IPlugAAX() = default;

const char* IPlugAAX::AaxParamID(int paramIdx) const
{
  // A negative or too-large index yields null, which the inform methods below use to skip the
  // call.
  if (paramIdx < 0 || paramIdx >= static_cast<int>(mAaxParamIDs.size()))
    return nullptr;
  return mAaxParamIDs[static_cast<size_t>(paramIdx)].c_str();
}

int IPlugAAX::ParamIndexFromAaxID(const char* parameterID) const
{
  if (!parameterID)
    return -1;
  // Linear search by string comparison, so "01" does not match the identifier "1".
  for (size_t i = 0; i < mAaxParamIDs.size(); ++i)
    if (std::strcmp(mAaxParamIDs[i].c_str(), parameterID) == 0)
      return static_cast<int>(i);
  return -1;
}

AAX_Result IPlugAAX::EffectInit()
{
  AAX_IController* controller = Controller();
  if (!controller)
    return AAX_ERROR_NULL_OBJECT;

  // Each host result assigned to err is checked, and a failing one raises an exception that ends
  // EffectInit at that step.
  AAX_CheckedResult err;
  float rate = 0.0f;
  int32_t inputFormat = AAX_eStemFormat_None;
  int32_t outputFormat = AAX_eStemFormat_None;
  err = controller->GetSampleRate(&rate);
  err = controller->GetInputStemFormat(&inputFormat);
  err = controller->GetOutputStemFormat(&outputFormat);

  // Published once; a publication cut short by an exception goes on where it stopped.
  for (int i = 0; i < NParams(); ++i)
  {
    const char* existing = nullptr;
    // A parameter the base class already knows is skipped, so a repeated or resumed initialisation
    // adds no duplicates.
    if (AAX_CEffectParameters::GetParameterName(AaxParamID(i), &existing) == AAX_SUCCESS)
      continue;
    const IParam* p = ParamAt(i);
    AddParameter(AaxParamID(i), p->GetName(), p->GetDefaultNormalized());
    // The host-side value is set to the plug-in's current value, which can differ from the default
    // registered just above.
    AAX_CEffectParameters::UpdateParameterNormalizedValue(AaxParamID(i), p->GetNormalized());
  }

  // The buffers never shrink: a larger size kept from an earlier long block stays.
  mBuffers.Resize(std::max(kPreallocFrames, mBuffers.Frames()));
  // A stem format of None gives 0 channels, and RenderAudio then treats that side as absent.
  mNInputChans.store(inputFormat == AAX_eStemFormat_None ? 0 : AAX_StemFormatChannelCount(inputFormat),
                     std::memory_order_relaxed);
  mNOutputChans.store(outputFormat == AAX_eStemFormat_None ? 0 : AAX_StemFormatChannelCount(outputFormat),
                      std::memory_order_relaxed);
  // A rate the processing cannot work at (not a finite number above 0, or below the
  // plug-in's minimum) leaves the current one in place.
  if (IsSupportedSampleRate(static_cast<double>(rate)))
    SetSampleRate(static_cast<double>(rate));
  // A block size of 0 means the first block of any length exceeds it, so RenderAudio resets the
  // processing on that block.
  SetBlockSize(0);
  OnResetProcessing();
  // Stored last with release, pairing with the acquire in RenderAudio, so the audio thread sees
  // the channel counts and buffers before it processes.
  mInitialized.store(true, std::memory_order_release);
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::UpdateParameterNormalizedValue(const char* parameterID, double value)
{
  return AAX_GuardedCall("IPlugAAX::UpdateParameterNormalizedValue", [&]() -> AAX_Result {
    // The base class stores the value first; if it fails, the result is returned and the plug-in
    // is left untouched.
    const AAX_Result result = AAX_CEffectParameters::UpdateParameterNormalizedValue(parameterID, value);
    if (result != AAX_SUCCESS)
      return result;
    // An identifier outside this list (-1) is accepted by the base class but not forwarded to the
    // plug-in.
    const int paramIdx = ParamIndexFromAaxID(parameterID);
    if (paramIdx >= 0)
    {
      SetParameterValueFromHost(paramIdx, value);
      // The release store follows the value update, so OnIdle's acquire sees the new value.
      mEditorPending[static_cast<size_t>(paramIdx)].store(true, std::memory_order_release);
    }
    return AAX_SUCCESS;
  });
}

void IPlugAAX::OnIdle()
{
  for (int i = 0; i < NParams(); ++i)
  {
    // The exchange reads and clears the flag in one step. Several updates between calls lead to
    // one send of the latest value, and an update that lands during the send sets the flag again
    // for the next call.
    if (mEditorPending[static_cast<size_t>(i)].exchange(false, std::memory_order_acq_rel))
      SendParameterValueFromDelegate(i, ParamAt(i)->GetNormalized());
  }
}

AAX_Result IPlugAAX::TimerWakeup()
{
  return AAX_GuardedCall("IPlugAAX::TimerWakeup", [&]() -> AAX_Result {
    OnIdle();
    return AAX_SUCCESS;
  });
}

// ---------------------------------------------------------------------------------
// State chunk: one chunk, identified by the plug-in code, holding WriteState's bytes.

AAX_CTypeID IPlugAAX::StateChunkID() const
{
  // The plug-in's unique ID is the one chunk identifier.
  return static_cast<AAX_CTypeID>(GetUniqueID());
}

AAX_Result IPlugAAX::GetNumberOfChunks(int32_t* count) const
{
  if (!count)
    return AAX_ERROR_NULL_OBJECT;
  *count = 1;
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const
{
  if (!chunkID)
    return AAX_ERROR_NULL_OBJECT;
  // Only index 0 exists; any other index zeroes the output and reports an invalid index.
  if (index != 0)
  {
    *chunkID = 0;
    return AAX_ERROR_INVALID_CHUNK_INDEX;
  }
  *chunkID = StateChunkID();
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const
{
  return AAX_GuardedCall("IPlugAAX::GetChunkSize", [&]() -> AAX_Result {
    if (!size)
      return AAX_ERROR_NULL_OBJECT;
    if (chunkID != StateChunkID())
    {
      *size = 0;
      return AAX_ERROR_INVALID_CHUNK_ID;
    }
    // The size comes from serialising the whole state; GetChunk serialises it again in the same
    // way.
    IByteChunk state;
    WriteState(state);
    *size = static_cast<uint32_t>(state.Size());
    return AAX_SUCCESS;
  });
}

AAX_Result IPlugAAX::GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const
{
  return AAX_GuardedCall("IPlugAAX::GetChunk", [&]() -> AAX_Result {
    if (chunkID != StateChunkID())
      return AAX_ERROR_INVALID_CHUNK_ID;
    if (!chunk)
      return AAX_ERROR_NULL_OBJECT;
    IByteChunk state;
    WriteState(state);
    chunk->fSize = state.Size();
    // The copy is skipped for an empty state, though fSize is still set to 0.
    if (state.Size() > 0)
      std::memcpy(AAX_ChunkData(chunk), state.GetData(), static_cast<size_t>(state.Size()));
    return AAX_SUCCESS;
  });
}

AAX_Result IPlugAAX::SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk)
{
  return AAX_GuardedCall("IPlugAAX::SetChunk", [&]() -> AAX_Result {
    if (chunkID != StateChunkID())
      return AAX_ERROR_INVALID_CHUNK_ID;
    if (!chunk)
      return AAX_ERROR_NULL_OBJECT;
    // A negative size field is read as an empty chunk.
    IByteChunk state;
    state.PutBytes(AAX_ChunkData(chunk), std::max<int32_t>(chunk->fSize, 0));
    // The state is read from offset 0 of the rebuilt chunk.
    ReadState(state, 0);
    // Each loaded value is pushed to the host-side parameter, so the host matches the restored
    // state before the controls update and the change counter moves.
    for (int i = 0; i < NParams(); ++i)
      SetParameterNormalizedValue(AaxParamID(i), ParamAt(i)->GetNormalized());
    UpdateControlsFromParams();
    IncrementChangeCounter();
    return AAX_SUCCESS;
  });
}

// ---------------------------------------------------------------------------------
// Editor changes reach the host.

void IPlugAAX::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  // Indexes outside the range give a null identifier and are ignored, as in the two methods below.
  if (const char* id = AaxParamID(paramIdx))
    SetParameterNormalizedValue(id, normalizedValue);
}

void IPlugAAX::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
  if (const char* id = AaxParamID(paramIdx))
    TouchParameter(id);
}

void IPlugAAX::EndInformHostOfParamChangeFromUI(int paramIdx)
{
  if (const char* id = AaxParamID(paramIdx))
    ReleaseParameter(id);
}

void IPlugAAX::EditorResized(int windowWidth, int windowHeight)
{
  // The size reaches the host only while the editor is open, that is, while CreateViewContainer's
  // container is stored.
  if (AAX_IViewContainer* container = mViewContainer.load(std::memory_order_acquire))
    container->SetViewSize(windowWidth, windowHeight);
}

// ---------------------------------------------------------------------------------
// Audio

void IPlugAAX::RenderAudio(const AaxRenderInfo& info)
{
  // A null sample-count pointer or a count of 0 or less writes nothing.
  if (!info.mNumSamples)
    return;
  const int nFrames = *info.mNumSamples;
  if (nFrames <= 0)
    return;
  // Channel counts from EffectInit apply only when the host passed that buffer array; otherwise
  // the side counts as 0 channels.
  const int nIn = info.mAudioInputs ? mNInputChans.load(std::memory_order_relaxed) : 0;
  const int nOut = info.mAudioOutputs ? mNOutputChans.load(std::memory_order_relaxed) : 0;
  float* const* in = info.mAudioInputs;
  float* const* out = info.mAudioOutputs;

  // Zeroes output channels fromChannel to nOut-1; a start at or beyond nOut does nothing.
  auto silence = [&](int fromChannel) {
    for (int c = fromChannel; c < nOut; ++c)
      std::fill(out[c], out[c] + nFrames, 0.0f);
  };

  // Until EffectInit has finished, every connected output is silent.
  if (!mInitialized.load(std::memory_order_acquire))
  {
    silence(0);
    return;
  }

  if (IsMasterBypassed())
  {
    // Bypass copies the first min(nIn, nOut) channels pairwise and skips in-place buffers. For
    // example, with mono in and stereo out, channel 0 is copied and channel 1 is zeroed.
    const int n = std::min(nIn, nOut);
    for (int c = 0; c < n; ++c)
      if (in[c] != out[c])
        std::copy(in[c], in[c] + nFrames, out[c]);
    silence(n);
    return;
  }

  // Only a block longer than the current block size resets the processing. After a 512-frame
  // block, a 256-frame block runs without a reset and a 1024-frame block resets.
  if (nFrames > CurrentBlockSize())
  {
    // Resizing happens only beyond the buffer capacity: with 8192 frames preallocated, a
    // 1024-frame block does not allocate.
    if (nFrames > mBuffers.Frames())
    {
      // The one allocation on the audio thread: a block longer than the buffers.
      try
      {
        mBuffers.Resize(nFrames);
      }
      catch (...)
      {
        // On allocation failure the block is silenced and the block size stays as it was, so the
        // next long block tries again.
        silence(0);
        return;
      }
    }
    SetBlockSize(nFrames);
    OnResetProcessing();
  }

  // ProcessAudio always gets two channels. Connected inputs are converted, and for each channel
  // with no connected input both the input buffer and the output scratch buffer are zeroed.
  for (int c = 0; c < 2; ++c)
  {
    sample* d = mBuffers.Inputs()[c];
    if (c < nIn)
    {
      const float* s = in[c];
      for (int i = 0; i < nFrames; ++i)
        d[i] = static_cast<sample>(s[i]);
    }
    else
    {
      std::fill(d, d + nFrames, 0.0);
      std::fill(mBuffers.Outputs()[c], mBuffers.Outputs()[c] + nFrames, 0.0);
    }
  }

  ProcessAudio(mBuffers.Inputs(), mBuffers.Outputs(), nFrames);

  // At most two processed channels are written back; any further outputs are zeroed.
  const int nConverted = std::min(nOut, 2);
  for (int c = 0; c < nConverted; ++c)
  {
    const sample* s = mBuffers.Outputs()[c];
    float* d = out[c];
    for (int i = 0; i < nFrames; ++i)
      d[i] = static_cast<float>(s[i]);
  }
  silence(nConverted);
}

// ---------------------------------------------------------------------------------
// Editor object

AAX_CEffectGUI_IPLUG::~AAX_CEffectGUI_IPLUG()
{
  // Runs the same teardown as an explicit Uninitialize, so the plug-in pointer is dropped either
  // way.
  Uninitialize();
}

AAX_Result AAX_CEffectGUI_IPLUG::Uninitialize()
{
  const AAX_Result result = AAX_CEffectGUI::Uninitialize();
  // Cleared after the base teardown, so a later DeleteViewContainer or ViewSize does nothing.
  mPlug = nullptr;
  return result;
}

void AAX_CEffectGUI_IPLUG::CreateViewContents()
{
  // The dynamic_cast rejects an effect-parameters object that is not an IPlugAAX by throwing.
  mPlug = dynamic_cast<IPlugAAX*>(GetEffectParameters());
  if (!mPlug)
    throw AAX::Exception::ResultError(AAX_ERROR_NULL_OBJECT);
}

void AAX_CEffectGUI_IPLUG::CreateViewContainer()
{
  if (!mPlug)
    throw AAX::Exception::ResultError(AAX_ERROR_NULL_OBJECT);
  AAX_IViewContainer* container = GetViewContainer();
  // The container is stored before the window opens, so an EditorResized during opening reaches
  // the host.
  mPlug->SetViewContainer(container);
  mPlug->OpenWindow(container->GetPlatformParent());
}

void AAX_CEffectGUI_IPLUG::DeleteViewContainer()
{
  if (!mPlug)
    return;
  // The window closes before the container is cleared, so resizes during closing still reach the
  // host.
  mPlug->CloseWindow();
  mPlug->SetViewContainer(nullptr);
}

void AAX_CEffectGUI_IPLUG::ViewSize(int32_t& width, int32_t& height) const
{
  width = 0;
  height = 0;
  if (!mPlug)
    return;
  // The open UI's window size is preferred; before the UI exists, the editor's configured size is
  // used.
  if (const IGraphics* ui = mPlug->GetUI())
  {
    width = ui->WindowWidth();
    height = ui->WindowHeight();
  }
  else
  {
    width = mPlug->GetEditorWidth();
    height = mPlug->GetEditorHeight();
  }
}

// ---------------------------------------------------------------------------------
// Creation procedures

AAX_IEffectParameters* AaxParamsCreateProc()
{
  try
  {
    InstanceInfo info;
    IPlugAAX* plug = CreateAaxInstance(&info);
    // The static_cast selects the AAX_CIPlugParameters base of the multiply derived IPlugAAX.
    return static_cast<AAX_CIPlugParameters*>(plug);
  }
  catch (...)
  {
    // Any exception is traced and null is returned, so nothing escapes to the host.
    AAX_TraceCaughtException("AaxParamsCreateProc");
  }
  return nullptr;
}

AAX_IEffectGUI* AaxGuiCreateProc()
{
  try
  {
    return new AAX_CEffectGUI_IPLUG;
  }
  catch (...)
  {
    AAX_TraceCaughtException("AaxGuiCreateProc");
  }
  return nullptr;
}

} // namespace iplug
