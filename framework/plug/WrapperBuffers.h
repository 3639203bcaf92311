#pragma once
// A format wrapper's own channels: two inputs and two outputs of double samples,
// which the plug-in's block processing reads and writes.

#include "plug/IPlugProcessor.h"

#include <vector>

namespace iplug {

class WrapperBuffers
{
public:
  // Makes room for frames samples per channel, all zero. When memory runs out the
  // exception passes on and the buffers stay exactly as they were.
  void Resize(int frames)
  {
    std::vector<sample> fresh[4];
    for (auto& channel : fresh)
      channel.assign(static_cast<size_t>(frames > 0 ? frames : 0), 0.0);
    for (int c = 0; c < 4; ++c)
      mChannels[c].swap(fresh[c]);
    mInputs[0] = mChannels[0].data();
    mInputs[1] = mChannels[1].data();
    mOutputs[0] = mChannels[2].data();
    mOutputs[1] = mChannels[3].data();
    mFrames = frames > 0 ? frames : 0;
  }

  int Frames() const { return mFrames; }
  sample** Inputs() { return mInputs; }
  sample** Outputs() { return mOutputs; }

private:
  std::vector<sample> mChannels[4];
  sample* mInputs[2] = {nullptr, nullptr};
  sample* mOutputs[2] = {nullptr, nullptr};
  int mFrames = 0;
};

} // namespace iplug
