#pragma once
// The processing side of a plug-in: sample rate, block size, channel configurations
// and the per-block hook.

#include "plug/IoLayouts.h"
#include "plug/PlugConfiguration.h"

#include <atomic>
#include <limits>

namespace iplug {

using sample = double;

class IPlugProcessor
{
public:
  static constexpr double kDefaultSampleRate = 44100.0;

  explicit IPlugProcessor(const PlugConfiguration& config);
  virtual ~IPlugProcessor();

  // One block: two arrays of channel pointers and the frame count. The default copies
  // each input channel to its output.
  virtual void ProcessAudio(sample** inputs, sample** outputs, int nFrames);
  // Runs whenever processing is (re)configured, after the sample rate is stored.
  virtual void OnResetProcessing() {}
  // How many samples of output may follow the end of the input at the current rate
  // before the output of silence stays silent; kTailInfinite when it may never. The
  // default: none.
  virtual int GetTailSize() const { return 0; }
  static constexpr int kTailInfinite = std::numeric_limits<int>::max();

  double CurrentSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
  int CurrentBlockSize() const { return mBlockSize.load(std::memory_order_relaxed); }
  int GetLatency() const { return mLatency; }
  bool TakesMidi() const { return mTakesMidi; }
  bool SendsMidi() const { return mSendsMidi; }
  // The third flag kept beside the two MIDI flags, and the kind code.
  bool GetProcessorFlag3() const { return mProcessorFlag3; }
  int GetPlugKind() const { return mPlugKind; }
  const IoLayoutInfo& GetIoLayouts() const { return mIoLayouts; }
  // Whether the processing can run at a host's rate: a finite number above 0, and not
  // below the configuration's minimum.
  bool IsSupportedSampleRate(double rate) const;

protected:
  void SetSampleRate(double rate) { mSampleRate.store(rate, std::memory_order_relaxed); }
  void SetBlockSize(int frames) { mBlockSize.store(frames, std::memory_order_relaxed); }

private:
  IoLayoutInfo mIoLayouts;
  int mLatency;
  bool mTakesMidi;
  bool mSendsMidi;
  bool mProcessorFlag3;
  int mPlugKind;
  double mMinSampleRate;
  std::atomic<double> mSampleRate{kDefaultSampleRate};
  std::atomic<int> mBlockSize{0};
};

} // namespace iplug
