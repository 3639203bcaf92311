#pragma once
// The objects a VST3 host hands to plug-ins: the host application (initialisation
// context), the component handler, byte streams, and parameter changes with their
// value queues. Each is a plain COM object whose first member is its vtable pointer;
// the host owns them, so references are counted but never delete.

#include "travesty/audio_processor.h"
#include "travesty/base.h"
#include "travesty/bstream.h"
#include "travesty/edit_controller.h"
#include "travesty/host.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vst3host {

constexpr v3_result kOk = static_cast<v3_result>(V3_OK);
constexpr v3_result kFalse = static_cast<v3_result>(V3_FALSE);
constexpr v3_result kNoInterface = static_cast<v3_result>(V3_NO_INTERFACE);
constexpr v3_result kInvalidArgument = static_cast<v3_result>(V3_INVALID_ARG);
constexpr v3_result kNotImplemented = static_cast<v3_result>(V3_NOT_IMPLEMENTED);

struct ComponentHandlerVtbl : v3_funknown
{
  v3_component_handler handler;
};

struct StreamVtbl : v3_funknown
{
  v3_bstream stream;
};

// The head of every host object: the vtable pointer a plug-in sees, then the count.
template <class Vtbl>
class ComObject
{
public:
  explicit ComObject(const Vtbl* vtbl)
    : mVtbl(vtbl)
  {
  }
  uint32_t AddRef() { return mRefs.fetch_add(1) + 1; }
  uint32_t Release() { return mRefs.fetch_sub(1) - 1; }
  uint32_t RefCount() const { return mRefs.load(); }

private:
  const Vtbl* mVtbl;
  std::atomic<uint32_t> mRefs{1};
};

// IHostApplication: the context given to initialize().
class HostApplication : public ComObject<v3_host_application_cpp>
{
public:
  HostApplication();
  v3_funknown** AsUnknown() { return reinterpret_cast<v3_funknown**>(this); }

};

// IComponentHandler: records every edit the plug-in reports.
class ComponentHandler : public ComObject<ComponentHandlerVtbl>
{
public:
  enum class Kind
  {
    Begin,
    Perform,
    End,
    Restart
  };
  struct Edit
  {
    Kind kind;
    v3_param_id id;
    double value;
  };

  ComponentHandler();
  v3_component_handler** AsHandler() { return reinterpret_cast<v3_component_handler**>(this); }
  void Record(const Edit& edit);
  std::vector<Edit> Edits() const;

private:
  mutable std::mutex mLock;
  std::vector<Edit> mEdits;
};

// IBStream over a byte vector, with knobs to imitate less friendly host streams.
class MemoryStream : public ComObject<StreamVtbl>
{
public:
  MemoryStream();
  explicit MemoryStream(std::vector<uint8_t> data);
  v3_bstream** AsStream() { return reinterpret_cast<v3_bstream**>(this); }

  std::vector<uint8_t>& Data() { return mData; }
  int64_t Position() const { return mPos; }
  void Rewind() { mPos = 0; }

  // A read delivers at most this many bytes (0: no limit).
  int32_t maxReadPiece = 0;
  // A read that starts at or beyond this position delivers its bytes but reports
  // failure (-1: never).
  int64_t failReadsFrom = -1;
  // Positions asked of seek(), in order.
  std::vector<int64_t> seekRequests;
  int readCalls = 0;
  int writeCalls = 0;

  v3_result Read(void* buffer, int32_t numBytes, int32_t* bytesRead);
  v3_result Write(const void* buffer, int32_t numBytes, int32_t* bytesWritten);
  v3_result Seek(int64_t pos, int32_t mode, int64_t* result);

private:
  std::vector<uint8_t> mData;
  int64_t mPos = 0;
};

// IParamValueQueue: the points of one parameter in one block, in sample order.
class ParamValueQueue : public ComObject<v3_param_value_queue_cpp>
{
public:
  explicit ParamValueQueue(v3_param_id id = 0);
  v3_param_value_queue** AsQueue() { return reinterpret_cast<v3_param_value_queue**>(this); }

  v3_param_id id;
  std::vector<std::pair<int32_t, double>> points;

  // Adds or replaces the point at the offset; returns its index.
  int32_t AddPoint(int32_t offset, double value);
};

// IParameterChanges: the queues of one block.
class ParameterChanges : public ComObject<v3_param_changes_cpp>
{
public:
  ParameterChanges();
  v3_param_changes** AsChanges() { return reinterpret_cast<v3_param_changes**>(this); }

  // The queue of a parameter, created when missing.
  ParamValueQueue& Queue(v3_param_id id, int32_t* index = nullptr);
  void Clear() { mUsed = 0; }
  int32_t Count() const { return static_cast<int32_t>(mUsed); }
  ParamValueQueue* At(int32_t index);

private:
  // Queues are kept between blocks so that a host's block loop allocates nothing.
  std::vector<ParamValueQueue*> mQueues;
  size_t mUsed = 0;

public:
  ~ParameterChanges();
  ParameterChanges(const ParameterChanges&) = delete;
  ParameterChanges& operator=(const ParameterChanges&) = delete;
};

// Host-side helpers for interface calls.
template <class T>
inline v3_result Query(T** obj, const v3_tuid iid, void** out)
{
  return static_cast<v3_funknown*>(static_cast<void*>(*obj))->query_interface(obj, iid, out);
}
template <class T>
inline uint32_t Release(T** obj)
{
  return static_cast<v3_funknown*>(static_cast<void*>(*obj))->unref(obj);
}
template <class T>
inline uint32_t AddRef(T** obj)
{
  return static_cast<v3_funknown*>(static_cast<void*>(*obj))->ref(obj);
}

std::string FromUtf16(const int16_t* text, size_t capacity);
void ToUtf16(const std::string& text, int16_t* out, size_t capacity);
// Fixed 8-bit field as text (stops at the first zero or the width).
std::string FieldText(const char* field, size_t width);
// A class identifier in the text form hosts and presets store, by the platform's rule
// for its 16 bytes: a GUID on Windows, four big-endian words elsewhere.
std::string ClassIdText(const uint8_t* id);

} // namespace vst3host
