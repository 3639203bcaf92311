#pragma once
// The module's VST3 plug-in factory: the maker's information, a table of classes, and
// instance creation by class identifier. One reference count; the last release destroys
// it. The module keeps the live factory in factorySingleton.

#include "vst3/ComPart.h"
#include "vst3/Vst3Api.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace iplug {
namespace vst3 {

using FactoryInfoRecord = v3_factory_info;
using ClassInfoRecord = v3_class_info_2;
using ClassInfoRecordW = v3_class_info_3;

// Builds one instance; returns it as an FUnknown pointer carrying one reference, or null.
using CreateInstanceFunc = v3_funknown** (*)(void* context);

class CPluginFactory
{
public:
  // Reference count 1; a copy of the factory information; no classes.
  explicit CPluginFactory(const FactoryInfoRecord& info);
  ~CPluginFactory();

  CPluginFactory(const CPluginFactory&) = delete;
  CPluginFactory& operator=(const CPluginFactory&) = delete;

  // Appends a class: a copy of its record, its UTF-16 copy, its create function and the
  // context handed to that function. False when the entry cannot be stored.
  bool registerClass(const ClassInfoRecord& info, CreateInstanceFunc createFunc, void* context);

  // The interface pointer hosts hold (IPluginFactory, 2 and 3 alike).
  v3_plugin_factory** GetFactoryPart() { return reinterpret_cast<v3_plugin_factory**>(&mPart); }

  uint32_t addRef();
  // Adds a reference unless the count has already reached 0.
  bool addRefIfLive();
  uint32_t release();
  v3_result queryInterface(const uint8_t* iid, void** obj);

  v3_result getFactoryInfo(v3_factory_info* info) const;
  int32_t countClasses() const;
  v3_result getClassInfo(int32_t index, v3_class_info* info) const;
  v3_result getClassInfo2(int32_t index, v3_class_info_2* info) const;
  v3_result getClassInfoUnicode(int32_t index, v3_class_info_3* info) const;
  v3_result createInstance(const uint8_t* cid, const uint8_t* iid, void** obj);
  v3_result setHostContext(v3_funknown** context);

  // The interface part hosts hold.
  using Part = ComPart<CPluginFactory>;

private:
  struct ClassEntry
  {
    ClassInfoRecord info;
    ClassInfoRecordW infoW;
    CreateInstanceFunc createFunc;
    void* context;
  };

  Part mPart;
  std::atomic<uint32_t> mRefCount{1};
  FactoryInfoRecord mFactoryInfo;
  std::vector<ClassEntry> mClasses;
};

// The module's live factory, or null. Set when a factory is built, cleared when it is
// destroyed; read and written under FactorySingletonLock().
extern CPluginFactory* factorySingleton;
std::mutex& FactorySingletonLock();

} // namespace vst3
} // namespace iplug
