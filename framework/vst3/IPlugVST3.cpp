/*
 * Joins the plug-in to the VST3 component, audio-processor and edit-controller calls of one
 * object: each host call is checked, then handed to the processor half, the controller half or the
 * plug-in's own state and parameter code. initialize takes a reference to the host context and
 * fills the controller values from the parameters. terminate drops that reference and any
 * component handler, and lets initialize run again. Component state is the plug-in's state
 * followed by a 4-byte bypass flag, and setState reads it back in that order. Parameter edits come
 * in from the host through setParamNormalized or process, and editor edits go out through the
 * component handler.
 */
#include "vst3/IPlugVST3.h"

#include "plug/IByteChunk.h"
#include "vst3/IPlugVST3View.h"

#include <cstring>

namespace iplug {

namespace {

// The stream is read in pieces of this size when a component state is loaded.
constexpr int32_t kStateReadPiece = 128;

// VST3's tail for an output that never falls silent.
constexpr uint32_t kInfiniteTail = 0xFFFFFFFFu;

// Hands the whole block to the stream in a single write call.
void WriteToStream(v3_bstream** stream, const void* data, int32_t size)
{
  int32_t written = 0;
  v3_cpp_obj(stream)->write(stream, const_cast<void*>(data), size, &written);
}

} // namespace

IPlugVST3::IPlugVST3(const InstanceInfo* info, const PlugConfiguration& config)
  : IPlugAPIBase(config)
  , IPlugVST3ProcessorBase(config)
  , IPlugVST3ControllerBase(config.paramCount)
{
  (void)info;
}

// Releases any host references still held, which is the case when terminate was not called before
// destruction.
IPlugVST3::~IPlugVST3()
{
  if (mComponentHandler)
    v3_cpp_obj_unref(mComponentHandler);
  if (mHostContext)
    v3_cpp_obj_unref(mHostContext);
}

// ---- IPluginBase

v3_result IPlugVST3::initialize(v3_funknown** context)
{
  // A second initialize returns kResultFalse and leaves the held context as it was; terminate
  // clears the flag so initialize can run again.
  if (mInitialized)
    return vst3::kResultFalse;
  if (context)
  {
    // The reference taken here is given back in terminate or in the destructor.
    v3_cpp_obj_ref(context);
    mHostContext = context;
  }
  mInitialized = true;
  // Each parameter is announced once with kReset before the controller copies are filled, so both
  // sides start from the parameters' current values.
  for (int i = 0; i < NParams(); ++i)
    OnParamChange(i, kReset, -1);
  SyncControllerValues(*this);
  return vst3::kResultOk;
}

v3_result IPlugVST3::terminate()
{
  // Releasing and nulling both pointers leaves the destructor nothing to release and lets a later
  // initialize take a new context.
  if (mComponentHandler)
  {
    v3_cpp_obj_unref(mComponentHandler);
    mComponentHandler = nullptr;
  }
  if (mHostContext)
  {
    v3_cpp_obj_unref(mHostContext);
    mHostContext = nullptr;
  }
  mInitialized = false;
  return vst3::kResultOk;
}

// ---- IComponent

v3_result IPlugVST3::getControllerClassId(uint8_t* classId)
{
  // The object is its own edit controller: there is no separate controller class.
  (void)classId;
  return vst3::kNotImplemented;
}

v3_result IPlugVST3::setIoMode(int32_t mode)
{
  (void)mode;
  return vst3::kNotImplemented;
}

int32_t IPlugVST3::getBusCount(int32_t type, int32_t dir)
{
  // One main audio bus in each direction; event buses and unknown directions report none.
  if (type != V3_AUDIO || (dir != V3_INPUT && dir != V3_OUTPUT))
    return 0;
  return 1;
}

v3_result IPlugVST3::getBusInfo(int32_t type, int32_t dir, int32_t index, v3_bus_info* info)
{
  // Only bus 0 of an audio direction exists, matching getBusCount.
  if (!info || type != V3_AUDIO || (dir != V3_INPUT && dir != V3_OUTPUT) || index != 0)
    return vst3::kInvalidArgument;
  // Zeroing first leaves every field not set below at zero.
  std::memset(info, 0, sizeof *info);
  info->media_type = V3_AUDIO;
  info->direction = dir;
  // The count follows the last accepted setBusArrangements, or the default picked when the
  // processor half was built.
  info->channel_count = NBusChannels(dir == V3_INPUT ? kInput : kOutput);
  vst3::Utf8ToUtf16(dir == V3_INPUT ? "Input" : "Output", info->bus_name, 128);
  info->bus_type = V3_MAIN;
  info->flags = V3_DEFAULT_ACTIVE;
  return vst3::kResultOk;
}

v3_result IPlugVST3::getRoutingInfo(v3_routing_info* inInfo, v3_routing_info* outInfo)
{
  (void)inInfo;
  (void)outInfo;
  return vst3::kNotImplemented;
}

v3_result IPlugVST3::activateBus(int32_t type, int32_t dir, int32_t index, v3_bool state)
{
  (void)state;
  if (type != V3_AUDIO || (dir != V3_INPUT && dir != V3_OUTPUT) || index != 0)
    return vst3::kInvalidArgument;
  return vst3::kResultOk;
}

v3_result IPlugVST3::setActive(v3_bool state)
{
  (void)state;
  return vst3::kResultOk;
}

v3_result IPlugVST3::setState(v3_bstream** stream)
{
  if (!stream)
    return vst3::kInvalidArgument;

  // The whole stream is first copied into a chunk in 128-byte reads, and a failed or empty read
  // ends the copy. Each append is capped at the piece size even if the stream reports more than
  // was asked.
  IByteChunk chunk;
  uint8_t piece[kStateReadPiece];
  for (;;)
  {
    int32_t got = 0;
    if (v3_cpp_obj(stream)->read(stream, piece, kStateReadPiece, &got) != vst3::kResultOk || got <= 0)
      break;
    chunk.PutBytes(piece, got < kStateReadPiece ? got : kStateReadPiece);
  }

  // ReadState is given the whole chunk from offset 0. The stream is rewound to the position it
  // returns, which is where getState wrote the bypass flag after the plug-in's state, because the
  // copy loop has already read to the end.
  const int pos = ReadState(chunk, 0);
  int64_t where = 0;
  v3_cpp_obj(stream)->seek(stream, pos, V3_SEEK_SET, &where);

  // The flag: 4 bytes, which a stream may deliver in more than one read.
  uint8_t flagBytes[4] = {0, 0, 0, 0};
  // Partial reads are summed until four bytes have arrived; a failed or empty read returns
  // kResultFalse after ReadState has already run.
  int32_t have = 0;
  while (have < 4)
  {
    int32_t got = 0;
    if (v3_cpp_obj(stream)->read(stream, flagBytes + have, 4 - have, &got) != vst3::kResultOk || got <= 0)
      return vst3::kResultFalse;
    have += got < 4 - have ? got : 4 - have;
  }
  // The bytes are assembled least significant first, so 01 00 00 00 gives 1 and 00 00 00 00 gives
  // 0.
  const int32_t flag = static_cast<int32_t>(uint32_t(flagBytes[0]) | (uint32_t(flagBytes[1]) << 8) |
                                            (uint32_t(flagBytes[2]) << 16) | (uint32_t(flagBytes[3]) << 24));

  // The flag sets the processing's bypass, then the plug-in parameters' controller values are
  // refreshed from the restored state, then the bypass parameter's controller value is set, and
  // the editor's controls follow last.
  SetWrapperBypass(static_cast<double>(flag));
  SyncControllerValues(*this);
  BypassParameter().SetNormalized(static_cast<double>(flag));
  UpdateControlsFromParams();
  return vst3::kResultOk;
}

v3_result IPlugVST3::getState(v3_bstream** stream)
{
  if (!stream)
    return vst3::kInvalidArgument;
  IByteChunk chunk;
  // Writes the layout setState expects: the plug-in's state, then a 4-byte flag that is 1 when the
  // wrapper bypass is on.
  WriteState(chunk);
  WriteToStream(stream, chunk.GetData(), chunk.Size());
  IByteChunk flag;
  flag.PutInt32(IsWrapperBypassed() ? 1 : 0);
  WriteToStream(stream, flag.GetData(), flag.Size());
  return vst3::kResultOk;
}

// ---- IAudioProcessor

v3_result IPlugVST3::setBusArrangements(v3_speaker_arrangement* inputs, int32_t numIns,
                                        v3_speaker_arrangement* outputs, int32_t numOuts)
{
  return SetBusArrangementsFromHost(inputs, numIns, outputs, numOuts);
}

v3_result IPlugVST3::getBusArrangement(int32_t dir, int32_t index, v3_speaker_arrangement* arr)
{
  if (!arr || (dir != V3_INPUT && dir != V3_OUTPUT) || index != 0)
    return vst3::kInvalidArgument;
  *arr = BusArrangement(dir == V3_INPUT ? kInput : kOutput);
  return vst3::kResultOk;
}

v3_result IPlugVST3::canProcessSampleSize(int32_t symbolicSampleSize)
{
  return IsSupportedSampleSize(symbolicSampleSize) ? vst3::kResultOk : vst3::kResultFalse;
}

uint32_t IPlugVST3::getLatencySamples()
{
  return static_cast<uint32_t>(GetLatency());
}

v3_result IPlugVST3::setupProcessing(v3_process_setup* setup)
{
  if (!setup)
    return vst3::kInvalidArgument;
  return SetupProcessingFromHost(*setup);
}

v3_result IPlugVST3::setProcessing(v3_bool state)
{
  return SetProcessingFromHost(state != 0);
}

v3_result IPlugVST3::process(v3_process_data* data)
{
  if (!data)
    return vst3::kInvalidArgument;
  // Parameter changes are applied before the audio, so the block runs with each queue's last
  // value.
  ProcessParameterChanges(data->input_params, *this);
  return ProcessBuffers(*data);
}

uint32_t IPlugVST3::getTailSamples()
{
  const int tail = GetTailSize();
  // An endless tail maps to VST3's 0xFFFFFFFF, a size of zero or less gives 0, and 512 gives 512.
  if (tail == kTailInfinite)
    return kInfiniteTail;
  return tail > 0 ? static_cast<uint32_t>(tail) : 0;
}

uint32_t IPlugVST3::getProcessContextRequirements()
{
  return 0;
}

// ---- IEditController

v3_result IPlugVST3::setComponentState(v3_bstream** stream)
{
  // The component's own setState has already brought both sides up to date.
  (void)stream;
  return vst3::kResultOk;
}

v3_result IPlugVST3::setControllerState(v3_bstream** stream)
{
  (void)stream;
  // Nothing is read or written here; all saved data goes through getState and setState.
  return vst3::kResultOk;
}

v3_result IPlugVST3::getControllerState(v3_bstream** stream)
{
  (void)stream;
  return vst3::kResultOk;
}

int32_t IPlugVST3::getParameterCount()
{
  // The bypass counts as one more parameter after the plug-in's own.
  return NControllerParams(*this);
}

v3_result IPlugVST3::getParameterInfo(int32_t paramIndex, v3_param_info* info)
{
  if (!info)
    return vst3::kInvalidArgument;
  return GetParameterInfo(*this, paramIndex, *info);
}

v3_result IPlugVST3::getParamStringByValue(v3_param_id id, double valueNormalized, int16_t* string)
{
  return GetParamString(*this, id, valueNormalized, string);
}

v3_result IPlugVST3::getParamValueByString(v3_param_id id, int16_t* string, double* valueNormalized)
{
  if (!valueNormalized)
    return vst3::kInvalidArgument;
  return GetParamValueFromString(*this, id, string, *valueNormalized);
}

double IPlugVST3::normalizedParamToPlain(v3_param_id id, double valueNormalized)
{
  return ToPlain(*this, id, valueNormalized);
}

double IPlugVST3::plainParamToNormalized(v3_param_id id, double plainValue)
{
  return ToNormalized(*this, id, plainValue);
}

double IPlugVST3::getParamNormalized(v3_param_id id)
{
  return GetControllerValue(id);
}

v3_result IPlugVST3::setParamNormalized(v3_param_id id, double value)
{
  // The host keeps the controller side in step: a plug-in parameter stores the value
  // (constrained) and the editor shows it. The working values follow only when the value
  // reaches the processing, through process() or a restore.
  if (!SetControllerValue(*this, id, value))
    return vst3::kResultFalse;
  // Only a plug-in parameter with this index is set here; an unknown id or NaN has already
  // returned kResultFalse. The editor is sent the value the parameter stored, which may be
  // constrained and differ from the one the host passed.
  if (IParam* param = ParamAt(static_cast<int>(id)))
  {
    param->SetNormalized(value);
    SendParameterValueFromDelegate(static_cast<int>(id), param->GetNormalized());
  }
  return vst3::kResultOk;
}

v3_result IPlugVST3::setComponentHandler(v3_component_handler** handler)
{
  // Passing the same handler again is accepted without touching its count. The new handler is
  // referenced before the old one is released, and a null handler just drops the old one.
  if (handler == mComponentHandler)
    return vst3::kResultOk;
  if (handler)
    v3_cpp_obj_ref(handler);
  if (mComponentHandler)
    v3_cpp_obj_unref(mComponentHandler);
  mComponentHandler = handler;
  return vst3::kResultOk;
}

v3_plugin_view** IPlugVST3::createView(const char* name)
{
  // Only the view named "editor" is made, and only when the plug-in has an editor; any other name
  // gets null.
  if (!name || std::strcmp(name, "editor") != 0 || !HasEditor())
    return nullptr;
  return IPlugVST3View::Create(*this);
}

void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  // The controller copy is updated first, so getParamNormalized already returns the new value when
  // perform_edit reaches the host. With no handler set, only the copy changes.
  SetControllerValue(*this, static_cast<v3_param_id>(paramIdx), normalizedValue);
  if (mComponentHandler)
    v3_cpp_obj(mComponentHandler)->perform_edit(mComponentHandler, static_cast<v3_param_id>(paramIdx), normalizedValue);
}

void IPlugVST3::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
  // begin_edit and end_edit bracket the perform_edit calls of one editor gesture; without a
  // handler they do nothing.
  if (mComponentHandler)
    v3_cpp_obj(mComponentHandler)->begin_edit(mComponentHandler, static_cast<v3_param_id>(paramIdx));
}

void IPlugVST3::EndInformHostOfParamChangeFromUI(int paramIdx)
{
  if (mComponentHandler)
    v3_cpp_obj(mComponentHandler)->end_edit(mComponentHandler, static_cast<v3_param_id>(paramIdx));
}

} // namespace iplug
