/*
 * Implements the VST3 factory object. One static function table forwards host calls to member
 * functions. Registered classes are kept with both 8-bit and UTF-16 records, read by index and
 * instantiated by class id. A single reference count governs lifetime: the last release clears the
 * module's singleton and deletes the factory.
 */
#include "vst3/CPluginFactory.h"

#include <cstring>
#include <new>

namespace iplug {
namespace vst3 {

// Guarded by FactorySingletonLock; release clears it before deleting the factory it points to.
CPluginFactory* factorySingleton = nullptr;

std::mutex& FactorySingletonLock()
{
  // A function-local static is built on first use, so the lock exists whenever it is first asked
  // for.
  static std::mutex lock;
  return lock;
}

namespace {

v3_plugin_factory_cpp MakeFactoryVtbl()
{
  using Factory = CPluginFactory;
  v3_plugin_factory_cpp v{};
  FillUnknown<Factory>(v);
  v.v1.get_factory_info = Thunk<&Factory::getFactoryInfo>::OrError;
  v.v1.num_classes = Thunk<&Factory::countClasses>::OrZero;
  v.v1.get_class_info = Thunk<&Factory::getClassInfo>::OrError;
  v.v1.create_instance = Thunk<&Factory::createInstance>::OrError;
  v.v2.get_class_info_2 = Thunk<&Factory::getClassInfo2>::OrError;
  v.v3.get_class_info_utf16 = Thunk<&Factory::getClassInfoUnicode>::OrError;
  v.v3.set_host_context = Thunk<&Factory::setHostContext>::OrError;
  return v;
}

// Built once at static initialisation and shared by every factory; each factory's part points at
// it.
const v3_plugin_factory_cpp kFactoryVtbl = MakeFactoryVtbl();

// The UTF-16 copy of a class record: the 8-bit texts widened unit by unit.
void Widen(const char* in, int16_t* out, size_t width)
{
  size_t i = 0;
  // Each byte is widened as an unsigned value, so byte 0xE9 becomes unit 0x00E9 rather than a
  // negative number; the rest of the field is zero-filled.
  for (; i < width && in[i] != 0; ++i)
    out[i] = static_cast<int16_t>(static_cast<unsigned char>(in[i]));
  for (; i < width; ++i)
    out[i] = 0;
}

void MakeWideRecord(const ClassInfoRecord& in, ClassInfoRecordW& out)
{
  // Zeroing first leaves every field not copied below at 0.
  std::memset(&out, 0, sizeof out);
  std::memcpy(out.class_id, in.class_id, sizeof out.class_id);
  out.cardinality = in.cardinality;
  std::memcpy(out.category, in.category, sizeof out.category);
  Widen(in.name, out.name, 64);
  out.class_flags = in.class_flags;
  std::memcpy(out.sub_categories, in.sub_categories, sizeof out.sub_categories);
  Widen(in.vendor, out.vendor, 64);
  Widen(in.version, out.version, 64);
  Widen(in.sdk_version, out.sdk_version, 64);
}

} // namespace

CPluginFactory::CPluginFactory(const FactoryInfoRecord& info)
  : mPart{&kFactoryVtbl, this}
  , mFactoryInfo(info)
{
}

CPluginFactory::~CPluginFactory() = default;

bool CPluginFactory::registerClass(const ClassInfoRecord& info, CreateInstanceFunc createFunc, void* context)
{
  try
  {
    ClassEntry entry;
    entry.info = info;
    MakeWideRecord(info, entry.infoW);
    entry.createFunc = createFunc;
    entry.context = context;
    // A failed push_back throws std::bad_alloc, turned into a false return with the class list
    // unchanged.
    mClasses.push_back(entry);
    return true;
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
}

uint32_t CPluginFactory::addRef()
{
  return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool CPluginFactory::addRefIfLive()
{
  uint32_t count = mRefCount.load(std::memory_order_relaxed);
  while (count != 0)
  {
    // A failed exchange reloads the current count and retries; once it reads 0 the factory is
    // being destroyed and no reference is taken.
    if (mRefCount.compare_exchange_weak(count, count + 1, std::memory_order_relaxed))
      return true;
  }
  return false;
}

uint32_t CPluginFactory::release()
{
  // acq_rel makes every earlier use by other threads visible to the thread that reaches 0 and
  // deletes.
  const uint32_t count = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0)
  {
    {
      // Clearing under the lock keeps a reader holding the same lock from getting a deleted
      // factory; addRefIfLive refuses the dying one meanwhile.
      std::lock_guard<std::mutex> guard(FactorySingletonLock());
      if (factorySingleton == this)
        factorySingleton = nullptr;
    }
    delete this;
  }
  return count;
}

v3_result CPluginFactory::queryInterface(const uint8_t* iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  // Factory interfaces 1 to 3 share one part and table, so each query hands out the same pointer
  // with one added reference.
  if (SameId(iid, v3_funknown_iid) || SameId(iid, v3_plugin_factory_iid) || SameId(iid, v3_plugin_factory_2_iid) ||
      SameId(iid, v3_plugin_factory_3_iid))
  {
    addRef();
    *obj = &mPart;
    return kResultOk;
  }
  return kNoInterface;
}

v3_result CPluginFactory::getFactoryInfo(v3_factory_info* info) const
{
  if (!info)
    return kInvalidArgument;
  *info = mFactoryInfo;
  return kResultOk;
}

int32_t CPluginFactory::countClasses() const
{
  return static_cast<int32_t>(mClasses.size());
}

v3_result CPluginFactory::getClassInfo(int32_t index, v3_class_info* info) const
{
  if (!info || index < 0 || index >= countClasses())
    return kInvalidArgument;
  // Only the version-1 fields are copied from the stored version-2 record.
  const ClassInfoRecord& c = mClasses[static_cast<size_t>(index)].info;
  std::memcpy(info->class_id, c.class_id, sizeof info->class_id);
  info->cardinality = c.cardinality;
  std::memcpy(info->category, c.category, sizeof info->category);
  std::memcpy(info->name, c.name, sizeof info->name);
  return kResultOk;
}

v3_result CPluginFactory::getClassInfo2(int32_t index, v3_class_info_2* info) const
{
  if (!info || index < 0 || index >= countClasses())
    return kInvalidArgument;
  *info = mClasses[static_cast<size_t>(index)].info;
  return kResultOk;
}

v3_result CPluginFactory::getClassInfoUnicode(int32_t index, v3_class_info_3* info) const
{
  if (!info || index < 0 || index >= countClasses())
    return kInvalidArgument;
  *info = mClasses[static_cast<size_t>(index)].infoW;
  return kResultOk;
}

v3_result CPluginFactory::createInstance(const uint8_t* cid, const uint8_t* iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !iid)
    return kInvalidArgument;

  // The first entry with a matching class id is used; a later duplicate is never reached.
  for (const ClassEntry& entry : mClasses)
  {
    if (!SameId(entry.info.class_id, cid))
      continue;
    v3_funknown** instance = nullptr;
    try
    {
      // A missing create function or one that throws counts as failed creation, reported as
      // kNoInterface.
      instance = entry.createFunc ? entry.createFunc(entry.context) : nullptr;
    }
    catch (...)
    {
      instance = nullptr;
    }
    if (!instance)
      return kNoInterface;
    void* result = nullptr;
    // The creation reference is dropped right after the query, so the caller's pointer carries
    // only the reference a successful query adds.
    const v3_result r = (*instance)->query_interface(instance, iid, &result);
    (*instance)->unref(instance);
    if (r != kResultOk || !result)
      return kNoInterface;
    *obj = result;
    return kResultOk;
  }
  return kNoInterface;
}

v3_result CPluginFactory::setHostContext(v3_funknown** context)
{
  (void)context;
  // The host context is not kept; the call always succeeds.
  return kResultOk;
}

} // namespace vst3
} // namespace iplug
