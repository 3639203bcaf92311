/*
 * Holds the processing facts taken from the configuration and supplies a block processor that
 * passes input through unchanged.
 */
#include "plug/IPlugProcessor.h"

#include <algorithm>
#include <cmath>

namespace iplug {

// The layout text is parsed once here; each byte flag becomes true for any nonzero value.
IPlugProcessor::IPlugProcessor(const PlugConfiguration& config)
  : mIoLayouts(ParseIoLayouts(config.ioLayouts))
  , mLatency(config.latencySamples)
  , mTakesMidi(config.takesMidi != 0)
  , mSendsMidi(config.sendsMidi != 0)
  , mProcessorFlag3(config.processorFlag3 != 0)
  , mPlugKind(config.plugKind)
  , mMinSampleRate(config.minSampleRate)
{
}

IPlugProcessor::~IPlugProcessor() = default;

bool IPlugProcessor::IsSupportedSampleRate(double rate) const
{
  // NaN and infinities fail isfinite; with a minimum of 22050, a rate of 11025 is refused and
  // 44100 accepted.
  return std::isfinite(rate) && rate > 0.0 && rate >= mMinSampleRate;
}

void IPlugProcessor::ProcessAudio(sample** inputs, sample** outputs, int nFrames)
{
  if (nFrames <= 0)
    return;
  // A channel is copied only when its input and output pointers differ; in-place buffers already
  // hold the input.
  for (int c = 0; c < 2; ++c)
    if (inputs[c] != outputs[c])
      std::copy(inputs[c], inputs[c] + nFrames, outputs[c]);
}

} // namespace iplug
