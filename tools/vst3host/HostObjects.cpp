/*
 * Builds the host-side objects a plugin calls through VST3 interfaces: the host application, a
 * component handler, a memory stream, parameter value queues and a parameter changes list. Each
 * kind has one static vtable, built once by a lambda, whose entries are free functions. These
 * functions treat self as the address of the C++ object and forward to its members. FillUnknown
 * supplies query, ref and unref, and query answers only FUnknown and that object's one interface.
 * ParameterChanges owns its queues and reuses unused ones, and the handler records edits under a
 * lock. Helpers at the end convert UTF-16 text, fixed-width fields and class ids to strings.
 */
#include "HostObjects.h"

#include <algorithm>
#include <cstring>

namespace vst3host {

namespace {

template <class Object>
Object* Self(void* self)
{
  return static_cast<Object*>(self);
}

template <class Object>
uint32_t V3_API RefThunk(void* self)
{
  return Self<Object>(self)->AddRef();
}
template <class Object>
uint32_t V3_API UnrefThunk(void* self)
{
  return Self<Object>(self)->Release();
}

// Answers for FUnknown and the one interface of the object.
template <class Object, const v3_tuid* Iid>
v3_result V3_API QueryThunk(void* self, const v3_tuid iid, void** obj)
{
  // A null out-pointer is refused before anything is touched.
  if (!obj)
    return kInvalidArgument;
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, *Iid))
  {
    // A successful query adds a reference that the caller must release through unref.
    Self<Object>(self)->AddRef();
    *obj = self;
    return kOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

template <class Object, const v3_tuid* Iid, class V>
void FillUnknown(V& v)
{
  v.query_interface = QueryThunk<Object, Iid>;
  v.ref = RefThunk<Object>;
  v.unref = UnrefThunk<Object>;
}

// ---- host application
v3_result V3_API AppGetName(void*, v3_str_128 name)
{
  // The name is copied one byte per code unit into the 128-unit buffer.
  ToUtf16("vst3host", name, 128);
  return kOk;
}
v3_result V3_API AppCreateInstance(void*, v3_tuid, v3_tuid, void** obj)
{
  // The host creates no objects for the plugin, so every request is refused with a null result.
  if (obj)
    *obj = nullptr;
  return kNoInterface;
}
const v3_host_application_cpp kAppVtbl = [] {
  v3_host_application_cpp v{};
  FillUnknown<HostApplication, &v3_host_application_iid>(v);
  v.app.get_name = AppGetName;
  v.app.create_instance = AppCreateInstance;
  return v;
}();

// ---- component handler
v3_result V3_API HandlerBegin(void* self, v3_param_id id)
{
  // Edits are kept in arrival order as kind, id and value; Begin and End record a value of 0.
  Self<ComponentHandler>(self)->Record({ComponentHandler::Kind::Begin, id, 0.0});
  return kOk;
}
v3_result V3_API HandlerPerform(void* self, v3_param_id id, double value)
{
  Self<ComponentHandler>(self)->Record({ComponentHandler::Kind::Perform, id, value});
  return kOk;
}
v3_result V3_API HandlerEnd(void* self, v3_param_id id)
{
  Self<ComponentHandler>(self)->Record({ComponentHandler::Kind::End, id, 0.0});
  return kOk;
}
v3_result V3_API HandlerRestart(void* self, int32_t flags)
{
  // Restart has no parameter, so it records id 0 and carries the flags in the value field.
  Self<ComponentHandler>(self)->Record({ComponentHandler::Kind::Restart, 0, double(flags)});
  return kOk;
}
const ComponentHandlerVtbl kHandlerVtbl = [] {
  ComponentHandlerVtbl v{};
  FillUnknown<ComponentHandler, &v3_component_handler_iid>(v);
  v.handler.begin_edit = HandlerBegin;
  v.handler.perform_edit = HandlerPerform;
  v.handler.end_edit = HandlerEnd;
  v.handler.restart_component = HandlerRestart;
  return v;
}();

// ---- stream
v3_result V3_API StreamRead(void* self, void* buffer, int32_t numBytes, int32_t* bytesRead)
{
  return Self<MemoryStream>(self)->Read(buffer, numBytes, bytesRead);
}
v3_result V3_API StreamWrite(void* self, void* buffer, int32_t numBytes, int32_t* bytesWritten)
{
  return Self<MemoryStream>(self)->Write(buffer, numBytes, bytesWritten);
}
v3_result V3_API StreamSeek(void* self, int64_t pos, int32_t mode, int64_t* result)
{
  return Self<MemoryStream>(self)->Seek(pos, mode, result);
}
v3_result V3_API StreamTell(void* self, int64_t* pos)
{
  if (!pos)
    return kInvalidArgument;
  *pos = Self<MemoryStream>(self)->Position();
  return kOk;
}
const StreamVtbl kStreamVtbl = [] {
  StreamVtbl v{};
  FillUnknown<MemoryStream, &v3_bstream_iid>(v);
  v.stream.read = StreamRead;
  v.stream.write = StreamWrite;
  v.stream.seek = StreamSeek;
  v.stream.tell = StreamTell;
  return v;
}();

// ---- parameter value queue
v3_param_id V3_API QueueGetId(void* self)
{
  return Self<ParamValueQueue>(self)->id;
}
int32_t V3_API QueueGetPointCount(void* self)
{
  return static_cast<int32_t>(Self<ParamValueQueue>(self)->points.size());
}
v3_result V3_API QueueGetPoint(void* self, int32_t idx, int32_t* offset, double* value)
{
  auto& points = Self<ParamValueQueue>(self)->points;
  // An index outside 0..size-1, or a null output, returns kInvalidArgument and writes nothing.
  if (idx < 0 || idx >= static_cast<int32_t>(points.size()) || !offset || !value)
    return kInvalidArgument;
  *offset = points[static_cast<size_t>(idx)].first;
  *value = points[static_cast<size_t>(idx)].second;
  return kOk;
}
v3_result V3_API QueueAddPoint(void* self, int32_t offset, double value, int32_t* idx)
{
  // The point goes in sorted by offset, and idx receives its position after insertion.
  const int32_t i = Self<ParamValueQueue>(self)->AddPoint(offset, value);
  if (idx)
    *idx = i;
  return kOk;
}
const v3_param_value_queue_cpp kQueueVtbl = [] {
  v3_param_value_queue_cpp v{};
  FillUnknown<ParamValueQueue, &v3_param_value_queue_iid>(v);
  v.queue.get_param_id = QueueGetId;
  v.queue.get_point_count = QueueGetPointCount;
  v.queue.get_point = QueueGetPoint;
  v.queue.add_point = QueueAddPoint;
  return v;
}();

// ---- parameter changes
int32_t V3_API ChangesGetCount(void* self)
{
  return Self<ParameterChanges>(self)->Count();
}
v3_param_value_queue** V3_API ChangesGetData(void* self, int32_t idx)
{
  ParamValueQueue* q = Self<ParameterChanges>(self)->At(idx);
  return q ? q->AsQueue() : nullptr;
}
v3_param_value_queue** V3_API ChangesAddData(void* self, v3_param_id* id, int32_t* index)
{
  if (!id)
    return nullptr;
  // Returns the existing queue for this id if there is one, otherwise a fresh or reused one; index
  // receives its slot.
  return Self<ParameterChanges>(self)->Queue(*id, index).AsQueue();
}
const v3_param_changes_cpp kChangesVtbl = [] {
  v3_param_changes_cpp v{};
  FillUnknown<ParameterChanges, &v3_param_changes_iid>(v);
  v.changes.get_param_count = ChangesGetCount;
  v.changes.get_param_data = ChangesGetData;
  v.changes.add_param_data = ChangesAddData;
  return v;
}();

} // namespace

HostApplication::HostApplication()
  : ComObject(&kAppVtbl)
{
}

ComponentHandler::ComponentHandler()
  : ComObject(&kHandlerVtbl)
{
}

void ComponentHandler::Record(const Edit& edit)
{
  // Record and Edits share one mutex, so edits can arrive from any thread while Edits hands back a
  // copy.
  std::lock_guard<std::mutex> guard(mLock);
  mEdits.push_back(edit);
}

std::vector<ComponentHandler::Edit> ComponentHandler::Edits() const
{
  std::lock_guard<std::mutex> guard(mLock);
  return mEdits;
}

MemoryStream::MemoryStream()
  : ComObject(&kStreamVtbl)
{
}

MemoryStream::MemoryStream(std::vector<uint8_t> data)
  : ComObject(&kStreamVtbl)
  , mData(std::move(data))
{
}

v3_result MemoryStream::Read(void* buffer, int32_t numBytes, int32_t* bytesRead)
{
  // Every call is counted, including refused ones.
  ++readCalls;
  if (bytesRead)
    *bytesRead = 0;
  if (!buffer || numBytes < 0)
    return kInvalidArgument;
  const int64_t start = mPos;
  // n is the number of bytes left after the position, capped at numBytes, and is 0 at or past the
  // end. For 10 bytes of data, position 8 and a request of 4, n is 2.
  int64_t n = std::min<int64_t>(numBytes, std::max<int64_t>(0, int64_t(mData.size()) - mPos));
  // A positive maxReadPiece caps each read; with 3, a request for 4 bytes gets 3, so the caller
  // must loop.
  if (maxReadPiece > 0)
    n = std::min<int64_t>(n, maxReadPiece);
  if (n > 0)
    std::memcpy(buffer, mData.data() + mPos, static_cast<size_t>(n));
  mPos += n;
  if (bytesRead)
    *bytesRead = static_cast<int32_t>(n);
  // Reads that start at or after failReadsFrom still copy data and advance the position, but
  // return kFalse; with 0, every read fails.
  if (failReadsFrom >= 0 && start >= failReadsFrom)
    return kFalse;
  return kOk;
}

v3_result MemoryStream::Write(const void* buffer, int32_t numBytes, int32_t* bytesWritten)
{
  ++writeCalls;
  if (bytesWritten)
    *bytesWritten = 0;
  if (!buffer || numBytes < 0)
    return kInvalidArgument;
  // Writing past the end grows the buffer with zeros in any gap. Writing 4 bytes at position 12
  // into 10 bytes of data gives 16 bytes, with bytes 10 and 11 zero.
  const size_t end = static_cast<size_t>(mPos) + static_cast<size_t>(numBytes);
  if (end > mData.size())
    mData.resize(end);
  std::memcpy(mData.data() + mPos, buffer, static_cast<size_t>(numBytes));
  mPos = static_cast<int64_t>(end);
  if (bytesWritten)
    *bytesWritten = numBytes;
  return kOk;
}

v3_result MemoryStream::Seek(int64_t pos, int32_t mode, int64_t* result)
{
  int64_t target = pos;
  if (mode == V3_SEEK_CUR)
    target = mPos + pos;
  else if (mode == V3_SEEK_END)
    target = int64_t(mData.size()) + pos;
  else if (mode != V3_SEEK_SET)
    return kInvalidArgument;
  // Every target from a valid mode is logged, refused negative ones included; a target past the
  // end is accepted, and reads there return 0 bytes.
  seekRequests.push_back(target);
  // A position before the start is refused; the stream stays where it is.
  if (target < 0)
  {
    if (result)
      *result = mPos;
    return kInvalidArgument;
  }
  mPos = target;
  if (result)
    *result = mPos;
  return kOk;
}

ParamValueQueue::ParamValueQueue(v3_param_id paramId)
  : ComObject(&kQueueVtbl)
  , id(paramId)
{
}

int32_t ParamValueQueue::AddPoint(int32_t offset, double value)
{
  // Points stay sorted by offset. An existing offset has its value replaced and keeps its index.
  // With points at 0 and 64, adding 32 returns index 1.
  auto it = std::lower_bound(points.begin(), points.end(), offset,
                             [](const std::pair<int32_t, double>& p, int32_t o) { return p.first < o; });
  if (it != points.end() && it->first == offset)
  {
    it->second = value;
    return static_cast<int32_t>(it - points.begin());
  }
  it = points.insert(it, {offset, value});
  return static_cast<int32_t>(it - points.begin());
}

ParameterChanges::ParameterChanges()
  : ComObject(&kChangesVtbl)
{
}

ParameterChanges::~ParameterChanges()
{
  // The list owns every queue it ever allocated, including those past mUsed that are kept for
  // reuse.
  for (ParamValueQueue* q : mQueues)
    delete q;
}

ParamValueQueue& ParameterChanges::Queue(v3_param_id id, int32_t* index)
{
  // Only the first mUsed queues are live; they are searched by id in order.
  for (size_t i = 0; i < mUsed; ++i)
  {
    if (mQueues[i]->id == id)
    {
      if (index)
        *index = static_cast<int32_t>(i);
      return *mQueues[i];
    }
  }
  // A new queue is allocated only when every slot is in use; otherwise the slot at mUsed is reused
  // after its id and points are reset.
  if (mUsed == mQueues.size())
    mQueues.push_back(new ParamValueQueue(id));
  ParamValueQueue& q = *mQueues[mUsed];
  q.id = id;
  q.points.clear();
  if (index)
    *index = static_cast<int32_t>(mUsed);
  ++mUsed;
  return q;
}

ParamValueQueue* ParameterChanges::At(int32_t index)
{
  // Only live queues are handed out; any other index gives null.
  if (index < 0 || static_cast<size_t>(index) >= mUsed)
    return nullptr;
  return mQueues[static_cast<size_t>(index)];
}

std::string FromUtf16(const int16_t* text, size_t capacity)
{
  std::string out;
  // Reading stops at a NUL or at capacity, so a full field without a terminator is read to its
  // end.
  for (size_t i = 0; i < capacity && text[i] != 0; ++i)
  {
    // Each code unit is encoded on its own into 1 to 3 UTF-8 bytes; 0xE9 becomes C3 A9.
    const uint32_t c = static_cast<uint16_t>(text[i]);
    if (c < 0x80)
      out += static_cast<char>(c);
    else if (c < 0x800)
    {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void ToUtf16(const std::string& text, int16_t* out, size_t capacity)
{
  size_t n = 0;
  // n + 1 < capacity keeps room for a terminator; each byte becomes one code unit of the same
  // value. With capacity 4, "abcdef" gives "abc" and a 0.
  for (; n + 1 < capacity && n < text.size(); ++n)
    out[n] = static_cast<int16_t>(static_cast<unsigned char>(text[n]));
  // The rest of the buffer is zero-filled, so the output is always terminated when capacity is
  // nonzero.
  for (; n < capacity; ++n)
    out[n] = 0;
}

std::string FieldText(const char* field, size_t width)
{
  size_t n = 0;
  // Counts up to width characters or the first NUL, whichever comes first.
  while (n < width && field[n] != 0)
    ++n;
  return std::string(field, n);
}

std::string ClassIdText(const uint8_t* id)
{
#if V3_COM_COMPAT
  // A GUID: Data1, Data2 and Data3 little-endian, then Data4's eight bytes.
  static const int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
#else
  // Four big-endian words: the bytes in order.
  static const int kOrder[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
#endif
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // kOrder fixes the byte order, and each byte becomes two uppercase hex digits, giving 32
  // characters; byte 0x4A gives "4A".
  for (int i : kOrder)
  {
    text += kDigits[id[i] >> 4];
    text += kDigits[id[i] & 15];
  }
  return text;
}

} // namespace vst3host
