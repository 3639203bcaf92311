// The VST3 binding of Karvel: the factory and class information that identify the
// plug-in to VST3 hosts, the exported factory entry and the creation of instances.

#include "Karvel.h"
#include "plug/CreateLock.h"
#include "vst3/CPluginFactory.h"
#include "vst3/Vst3ModuleEntry.h"

#include <cstring>
#include <mutex>
#include <new>

using iplug::vst3::ClassInfoRecord;
using iplug::vst3::CPluginFactory;
using iplug::vst3::FactoryInfoRecord;

namespace {

// The maker, as the factory reports it.
const FactoryInfoRecord vst3FactoryInfo = {
  "Brindlewerk",
  "https://www.brindlewerk.example/karvel",
  "support@brindlewerk.example",
  16, // class texts are Unicode
};

// The class identifier: the words F2AEE70D and 00DE4F4E, then the maker code and the
// plug-in code (each first character first). VST3 lays the 16 bytes out by the
// platform's rule, COM order on Windows (0D E7 AE F2 DE 00 4E 4F ...) and four
// big-endian words elsewhere (F2 AE E7 0D 00 DE 4F 4E ...), so that the text form that
// hosts and presets store, F2AEE70D00DE4F4E4B77656E4B525631, is the same everywhere.
constexpr uint32_t kMakerCode = uint32_t(iplug::FourCC("Kwen"));
constexpr uint32_t kPlugCode = uint32_t(iplug::FourCC("KRV1"));
const uint8_t classId[16] = V3_ID(0xF2AEE70Du, 0x00DE4F4Eu, kMakerCode, kPlugCode);

} // namespace

// Fills the class information of the one class from its identifier.
ClassInfoRecord InitVst3ClassInfo(const uint8_t (&cid)[16])
{
  ClassInfoRecord info;
  std::memset(&info, 0, sizeof info);
  std::memcpy(info.class_id, cid, sizeof info.class_id);
  info.cardinality = 0x7fffffff;
  iplug::vst3::CopyToField(info.category, sizeof info.category, "Audio Module Class");
  iplug::vst3::CopyToField(info.name, sizeof info.name, "Karvel");
  info.class_flags = 2; // simple mode supported; not distributable
  iplug::vst3::CopyToField(info.sub_categories, sizeof info.sub_categories, "Fx|Dynamics");
  iplug::vst3::CopyToField(info.vendor, sizeof info.vendor, "");
  iplug::vst3::CopyToField(info.version, sizeof info.version, "1.0.0");
  iplug::vst3::CopyToField(info.sdk_version, sizeof info.sdk_version, "VST 3.7.6");
  return info;
}

// Builds one Karvel under the module's create lock and hands out its audio-processor
// part with the object's one reference. Null when construction fails.
v3_funknown** CreateVst3Instance(void* context)
{
  (void)context;
  // The module's one create lock, made on first use.
  static iplug::CreateLock createLock;
  Karvel* plug = nullptr;
  try
  {
    std::lock_guard<iplug::CreateLock> guard(createLock);
    plug = new Karvel(nullptr);
  }
  catch (...)
  {
    return nullptr;
  }
  return static_cast<v3_funknown**>(plug->GetAudioProcessorPart());
}

IPLUG_VST3_EXPORT v3_plugin_factory** GetPluginFactory()
{
  using namespace iplug::vst3;
  try
  {
    // Serialises the first call against others and against the last release.
    std::lock_guard<std::mutex> guard(FactorySingletonLock());
    if (factorySingleton && factorySingleton->addRefIfLive())
      return factorySingleton->GetFactoryPart();

    auto* factory = new CPluginFactory(vst3FactoryInfo);
    factorySingleton = factory;
    static const ClassInfoRecord vst3ClassInfo = InitVst3ClassInfo(classId);
    factory->registerClass(vst3ClassInfo, CreateVst3Instance, nullptr);
    return factory->GetFactoryPart();
  }
  catch (...)
  {
    return nullptr;
  }
}
