/*
 * Carries the VST3 processing calls onto the plug-in's processor. It checks the single input and
 * output bus channel counts against the plug-in's I/O configurations, prepares the wrapper buffers
 * from the host's set-up, and applies the host's parameter changes. For each block, the host's 32-
 * or 64-bit samples are copied into the wrapper's buffers in pieces no longer than the prepared
 * size, run through ProcessAudio and copied back. While the wrapper bypass is on, they are instead
 * copied straight from input to output. SetupProcessingFromHost must run before audio is
 * processed; until then ProcessBuffers returns kNotInitialized.
 */
#include "vst3/IPlugVST3Processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace iplug {

namespace {

int ChannelCount(v3_speaker_arrangement arr)
{
  int n = 0;
  // Counts set bits: each step clears the lowest one, so 0b1011 gives 3.
  for (; arr != 0; arr &= arr - 1)
    ++n;
  return n;
}

v3_speaker_arrangement ArrangementFor(int channels)
{
  switch (channels)
  {
    case 0: return 0;
    case 1: return V3_SPEAKER_M;
    case 2: return V3_SPEAKER_L | V3_SPEAKER_R;
    // Other counts set that many low bits: 3 channels give 0b111.
    default: return (v3_speaker_arrangement(1) << channels) - 1;
  }
}

// The default: the widest configuration with one bus per side.
void DefaultChannels(const IoLayoutInfo& layouts, int& nIn, int& nOut)
{
  nIn = 0;
  nOut = 0;
  for (const IOConfig& c : layouts.configs)
  {
    if (c.NBuses(kInput) > 1 || c.NBuses(kOutput) > 1)
      continue;
    const int in = c.NChansOnBus(kInput, 0);
    const int out = c.NChansOnBus(kOutput, 0);
    // Configurations with more than one bus on a side are skipped. The strict comparison keeps the
    // first of equal widths, so among (1,1), (2,2) and (1,3) the (2,2) entry wins.
    if (in + out > nIn + nOut)
    {
      nIn = in;
      nOut = out;
    }
  }
}

} // namespace

IPlugVST3ProcessorBase::IPlugVST3ProcessorBase(const PlugConfiguration& config)
  : IPlugProcessor(config)
{
  DefaultChannels(GetIoLayouts(), mNInChans, mNOutChans);
}

IPlugVST3ProcessorBase::~IPlugVST3ProcessorBase() = default;

v3_speaker_arrangement IPlugVST3ProcessorBase::BusArrangement(ERoute dir) const
{
  return ArrangementFor(NBusChannels(dir));
}

v3_result IPlugVST3ProcessorBase::SetBusArrangementsFromHost(const v3_speaker_arrangement* inputs, int32_t numIns,
                                                             const v3_speaker_arrangement* outputs,
                                                             int32_t numOuts)
{
  // Exactly one bus per side is accepted. Channel counts come from the arrangement bits, so L|R in
  // and M out must match a 2-in, 1-out configuration.
  if (numIns != 1 || numOuts != 1 || !inputs || !outputs)
    return vst3::kResultFalse;
  const int in = ChannelCount(inputs[0]);
  const int out = ChannelCount(outputs[0]);
  for (const IOConfig& c : GetIoLayouts().configs)
  {
    if (c.NBuses(kInput) == 1 && c.NBuses(kOutput) == 1 && c.NChansOnBus(kInput, 0) == in &&
        c.NChansOnBus(kOutput, 0) == out)
    {
      mNInChans = in;
      mNOutChans = out;
      return vst3::kResultOk;
    }
  }
  return vst3::kResultFalse;
}

v3_result IPlugVST3ProcessorBase::SetupProcessingFromHost(const v3_process_setup& setup)
{
  // An unsupported sample size gives kResultFalse, and a block size of zero or less or an
  // unsupported rate gives kInvalidArgument; either way nothing is changed.
  if (!IsSupportedSampleSize(setup.symbolic_sample_size))
    return vst3::kResultFalse;
  if (setup.max_block_size <= 0 || !IsSupportedSampleRate(setup.sample_rate))
    return vst3::kInvalidArgument;

  // The buffers are sized first, then the rate and block size are stored, then the processing is
  // reset.
  mBuffers.Resize(setup.max_block_size);

  SetSampleRate(setup.sample_rate);
  SetBlockSize(setup.max_block_size);
  OnResetProcessing();
  return vst3::kResultOk;
}

v3_result IPlugVST3ProcessorBase::SetProcessingFromHost(bool state)
{
  // Switching processing on changes nothing.
  if (!state)
    OnResetProcessing();
  return vst3::kResultOk;
}

void IPlugVST3ProcessorBase::ProcessParameterChanges(v3_param_changes** changes, IEditorDelegate& delegate)
{
  if (!changes)
    return;
  const int32_t count = v3_cpp_obj(changes)->get_param_count(changes);
  for (int32_t i = 0; i < count; ++i)
  {
    v3_param_value_queue** queue = v3_cpp_obj(changes)->get_param_data(changes, i);
    if (!queue)
      continue;
    const int32_t points = v3_cpp_obj(queue)->get_point_count(queue);
    if (points <= 0)
      continue;
    int32_t offset = 0;
    double value = 0.0;
    // Only the last point of each queue is used: points at offsets 0, 64 and 200 with values 0.1,
    // 0.3 and 0.8 apply 0.8 with offset 200.
    if (v3_cpp_obj(queue)->get_point(queue, points - 1, &offset, &value) != vst3::kResultOk)
      continue;
    if (std::isnan(value))
      continue;
    const v3_param_id id = v3_cpp_obj(queue)->get_param_id(queue);
    // The bypass value sets the wrapper flag, with anything above 0.5 meaning on. Ids at or past
    // the plug-in's parameter count are ignored.
    if (id == kBypassParamId)
    {
      SetWrapperBypass(value);
    }
    else if (id < static_cast<v3_param_id>(delegate.NParams()))
    {
      const int idx = static_cast<int>(id);
      // OnParamChange is called only when SetNormalized returns true.
      if (delegate.ParamAt(idx)->SetNormalized(value))
        delegate.OnParamChange(idx, kHost, offset);
    }
  }
}

v3_result IPlugVST3ProcessorBase::ProcessBuffers(v3_process_data& data)
{
  // A call without audio only delivers parameter changes. Without an input bus the
  // block reads silence: every output channel is written all the same.
  if (data.nframes <= 0 || data.num_output_buses <= 0 || !data.outputs)
    return vst3::kResultOk;
  if (!IsSupportedSampleSize(data.symbolic_sample_size))
    return vst3::kInvalidArgument;
  // SetupProcessingFromHost sizes the buffers; until it has, this returns kNotInitialized.
  if (mBuffers.Frames() <= 0)
    return vst3::kNotInitialized;

  // The output is marked as not silent before it is written.
  data.outputs[0].channel_silence_bitset = 0;
  if (data.symbolic_sample_size == V3_SAMPLE_32)
  {
    if (IsWrapperBypassed())
      CopyThrough<float>(data);
    else
      ProcessBlock<float>(data);
  }
  else
  {
    if (IsWrapperBypassed())
      CopyThrough<double>(data);
    else
      ProcessBlock<double>(data);
  }
  return vst3::kResultOk;
}

namespace {

template <typename T>
T** Channels(v3_audio_bus_buffers& bus);
// Selects a bus's 32-bit or 64-bit pointer set at compile time from the sample type.
template <>
float** Channels<float>(v3_audio_bus_buffers& bus)
{
  return bus.channel_buffers_32;
}
template <>
double** Channels<double>(v3_audio_bus_buffers& bus)
{
  return bus.channel_buffers_64;
}

// The host's main input bus; a bus without channels when the host gives none.
v3_audio_bus_buffers InputBus(const v3_process_data& data)
{
  if (data.num_input_buses > 0 && data.inputs)
    return data.inputs[0];
  // A value-initialised bus has zero channels and null pointers, so every HostChannel lookup on it
  // gives null.
  return v3_audio_bus_buffers{};
}

// The host's channel c of a bus, or null when the bus has no such channel.
template <typename T>
T* HostChannel(v3_audio_bus_buffers& bus, int c)
{
  T** channels = Channels<T>(bus);
  // A null pointer set, or an index at or past num_channels, gives null.
  if (!channels || c >= bus.num_channels)
    return nullptr;
  return channels[c];
}

} // namespace

template <typename T>
void IPlugVST3ProcessorBase::ProcessBlock(v3_process_data& data)
{
  v3_audio_bus_buffers inBus = InputBus(data);
  v3_audio_bus_buffers& outBus = data.outputs[0];
  const int nFrames = data.nframes;

  // Blocks longer than the prepared buffers run in pieces.
  const int maxBlock = mBuffers.Frames();
  sample** const inputs = mBuffers.Inputs();
  sample** const outputs = mBuffers.Outputs();
  for (int start = 0; start < nFrames; start += maxBlock)
  {
    // Each piece is at most the prepared size: 1000 frames with 256 prepared run as 256, 256, 256
    // and 232.
    const int n = std::min(maxBlock, nFrames - start);
    // Two wrapper channels are filled per piece, from the host input where it has that channel and
    // with zeros otherwise, and the wrapper outputs are cleared before ProcessAudio.
    for (int c = 0; c < 2; ++c)
    {
      sample* in = inputs[c];
      if (const T* host = HostChannel<T>(inBus, c))
      {
        for (int i = 0; i < n; ++i)
          in[i] = static_cast<sample>(host[start + i]);
      }
      else
      {
        std::fill(in, in + n, 0.0);
      }
      std::fill(outputs[c], outputs[c] + n, 0.0);
    }

    ProcessAudio(inputs, outputs, n);

    // The first two host output channels receive the wrapper outputs, and any further ones are
    // zeroed.
    for (int c = 0; c < outBus.num_channels; ++c)
    {
      T* host = HostChannel<T>(outBus, c);
      if (!host)
        continue;
      if (c < 2)
      {
        const sample* out = outputs[c];
        for (int i = 0; i < n; ++i)
          host[start + i] = static_cast<T>(out[i]);
      }
      else
      {
        std::fill(host + start, host + start + n, T(0));
      }
    }
  }
}

template <typename T>
void IPlugVST3ProcessorBase::CopyThrough(v3_process_data& data)
{
  v3_audio_bus_buffers inBus = InputBus(data);
  v3_audio_bus_buffers& outBus = data.outputs[0];
  const int nFrames = data.nframes;
  // Each host output channel takes the matching input channel, or zeros when the input has none.
  for (int c = 0; c < outBus.num_channels; ++c)
  {
    T* out = HostChannel<T>(outBus, c);
    if (!out)
      continue;
    const T* in = HostChannel<T>(inBus, c);
    // When the host passes the same buffer for input and output, the samples are already in place;
    // memmove also copes with overlapping buffers.
    if (!in)
      std::fill(out, out + nFrames, T(0));
    else if (in != out)
      std::memmove(out, in, sizeof(T) * static_cast<size_t>(nFrames));
  }
}

} // namespace iplug
