#pragma once
// The processing half of the VST3 wrapper: bus arrangements, processing set-up, the
// wrapper's own buffers, the host's parameter changes and the per-block road from the
// host's buffers to ProcessAudio and back.

#include "plug/IEditorDelegate.h"
#include "plug/IPlugProcessor.h"
#include "plug/WrapperBuffers.h"
#include "vst3/Vst3Api.h"

#include <atomic>

namespace iplug {

class IPlugVST3ProcessorBase : public IPlugProcessor
{
public:
  // The identifier of the wrapper's own bypass parameter.
  static constexpr v3_param_id kBypassParamId = 65536;

  explicit IPlugVST3ProcessorBase(const PlugConfiguration& config);
  ~IPlugVST3ProcessorBase() override;

  // Channels of the single input or output bus as currently arranged.
  int NBusChannels(ERoute dir) const { return dir == kInput ? mNInChans : mNOutChans; }
  // The speaker arrangement of the bus, for the channel count of one direction.
  v3_speaker_arrangement BusArrangement(ERoute dir) const;

  // Accepts one input and one output bus whose channel counts form one of the plug-in's
  // channel configurations; anything else is refused and changes nothing.
  v3_result SetBusArrangementsFromHost(const v3_speaker_arrangement* inputs, int32_t numIns,
                                       const v3_speaker_arrangement* outputs, int32_t numOuts);

  static bool IsSupportedSampleSize(int32_t symbolicSampleSize)
  {
    return symbolicSampleSize == V3_SAMPLE_32 || symbolicSampleSize == V3_SAMPLE_64;
  }

  // Stores the rate and the largest block, prepares the buffers, then resets the processing.
  v3_result SetupProcessingFromHost(const v3_process_setup& setup);
  // Switching processing off resets it.
  v3_result SetProcessingFromHost(bool state);

  // The last point of each changed parameter's queue becomes its value: plug-in
  // parameters are stored and reach OnParamChange; the bypass parameter sets the
  // wrapper's bypass.
  void ProcessParameterChanges(v3_param_changes** changes, IEditorDelegate& delegate);
  // Runs the audio of one block (parameters already applied).
  v3_result ProcessBuffers(v3_process_data& data);

  // Whether the wrapper's bypass is on: its parameter last reached the processing with a
  // value above 0.5.
  bool IsWrapperBypassed() const { return mBypassed.load(std::memory_order_relaxed); }
  // Sets the wrapper's bypass from a value of its parameter (or a restored flag).
  void SetWrapperBypass(double value) { mBypassed.store(value > 0.5, std::memory_order_relaxed); }

private:
  template <typename T>
  void ProcessBlock(v3_process_data& data);
  template <typename T>
  void CopyThrough(v3_process_data& data);

  int mNInChans;
  int mNOutChans;
  std::atomic<bool> mBypassed{false};
  // The wrapper's buffers: as many frames as the host's largest block.
  WrapperBuffers mBuffers;
};

} // namespace iplug
