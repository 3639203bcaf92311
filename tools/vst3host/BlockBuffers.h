#pragma once
// The buffers a host hands to process() for a processor with one input and one output
// bus of the same channel count: per-channel sample buffers of float (32-bit) or double
// (64-bit) samples, the two buses, the parameter changes and the process data that
// points at them. The host fills `in`, sets data.nframes (and the changes), calls
// process(&data) and reads `out`.

#include "HostObjects.h"

#include "travesty/audio_processor.h"

#include <cstddef>
#include <type_traits>
#include <vector>

namespace vst3host {

template <typename T>
class BlockBuffers
{
  static_assert(std::is_same<T, float>::value || std::is_same<T, double>::value, "float or double samples");

public:
  // channels buffers of frames samples each way; processMode: V3_REALTIME, V3_OFFLINE...
  BlockBuffers(int channels, int frames, int32_t processMode)
    : in(static_cast<size_t>(channels), std::vector<T>(static_cast<size_t>(frames)))
    , out(in)
  {
    for (int c = 0; c < channels; ++c)
    {
      mInPtr.push_back(in[static_cast<size_t>(c)].data());
      mOutPtr.push_back(out[static_cast<size_t>(c)].data());
    }
    mInBus.num_channels = channels;
    mOutBus.num_channels = channels;
    if constexpr (sizeof(T) == 4)
    {
      mInBus.channel_buffers_32 = mInPtr.data();
      mOutBus.channel_buffers_32 = mOutPtr.data();
    }
    else
    {
      mInBus.channel_buffers_64 = mInPtr.data();
      mOutBus.channel_buffers_64 = mOutPtr.data();
    }
    data.process_mode = processMode;
    data.symbolic_sample_size = sizeof(T) == 4 ? V3_SAMPLE_32 : V3_SAMPLE_64;
    data.num_input_buses = 1;
    data.num_output_buses = 1;
    data.inputs = &mInBus;
    data.outputs = &mOutBus;
    data.input_params = changes.AsChanges();
  }

  BlockBuffers(const BlockBuffers&) = delete;
  BlockBuffers& operator=(const BlockBuffers&) = delete;

  std::vector<std::vector<T>> in;
  std::vector<std::vector<T>> out;
  ParameterChanges changes;
  v3_process_data data{};

private:
  std::vector<T*> mInPtr;
  std::vector<T*> mOutPtr;
  v3_audio_bus_buffers mInBus{};
  v3_audio_bus_buffers mOutBus{};
};

} // namespace vst3host
