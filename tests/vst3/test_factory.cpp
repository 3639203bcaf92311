// The module's factory, class information, instance creation and object identity, as
// a host meets them through the exported entry points.

#include "ModuleFixture.h"

#include "travesty/unit.h"
#include "travesty/view.h"

#include <cstring>
#include <set>
#include <vector>

using namespace vst3test;

namespace {

// Zero-fills the whole field, then copies the text without its terminator; the text must not be
// longer than width.
void Field(char* field, size_t width, const char* text)
{
  std::memset(field, 0, width);
  std::memcpy(field, text, std::strlen(text));
}

// Each byte becomes one 16-bit unit with the same value, zero-padded to width; the text must fit
// in width units.
void WideField(int16_t* field, size_t width, const char* text)
{
  for (size_t i = 0; i < width; ++i)
    field[i] = 0;
  for (size_t i = 0; text[i]; ++i)
    field[i] = static_cast<int16_t>(text[i]);
}

v3_factory_info ExpectedFactoryInfo()
{
  // Zeroed first so padding and every byte after a text's end compare as zero.
  v3_factory_info e;
  std::memset(&e, 0, sizeof e);
  Field(e.vendor, sizeof e.vendor, "Brindlewerk");
  Field(e.url, sizeof e.url, "https://www.brindlewerk.example/karvel");
  Field(e.email, sizeof e.email, "support@brindlewerk.example");
  e.flags = 16;
  return e;
}

v3_class_info_2 ExpectedClassInfo2()
{
  v3_class_info_2 e;
  std::memset(&e, 0, sizeof e);
  std::memcpy(e.class_id, kKarvelClassId, 16);
  e.cardinality = 0x7fffffff;
  Field(e.category, sizeof e.category, "Audio Module Class");
  Field(e.name, sizeof e.name, "Karvel");
  e.class_flags = 2;
  Field(e.sub_categories, sizeof e.sub_categories, "Fx|Dynamics");
  Field(e.version, sizeof e.version, "1.0.0");
  Field(e.sdk_version, sizeof e.sdk_version, "VST 3.7.6");
  return e;
}

// Fills a record with 0xAB before a call, so any byte the call leaves unwritten shows up as a
// mismatch instead of matching a zero.
template <class T>
void Scribble(T& record)
{
  std::memset(&record, 0xAB, sizeof record);
}

// Compares raw bytes, padding included, and reports the first offset that differs.
template <class T>
::testing::AssertionResult SameBytes(const T& a, const T& b)
{
  const auto* pa = reinterpret_cast<const uint8_t*>(&a);
  const auto* pb = reinterpret_cast<const uint8_t*>(&b);
  for (size_t i = 0; i < sizeof(T); ++i)
    if (pa[i] != pb[i])
      return ::testing::AssertionFailure() << "byte " << i << ": " << int(pa[i]) << " vs " << int(pb[i]);
  return ::testing::AssertionSuccess();
}

} // namespace

TEST(Vst3Factory, RecordsHaveNoPadding)
{
  // Sizes with no gaps between fields, so every byte SameBytes compares belongs to a field the
  // factory must write.
  EXPECT_EQ(sizeof(v3_factory_info), 452u);
  EXPECT_EQ(sizeof(v3_class_info), 116u);
  EXPECT_EQ(sizeof(v3_class_info_2), 440u);
  EXPECT_EQ(sizeof(v3_class_info_3), 696u);
}

TEST(Vst3Factory, FactoryInformationByteForByte)
{
  FactoryRef f;
  v3_factory_info info;
  Scribble(info);
  ASSERT_EQ(f.api()->get_factory_info(f.get(), &info), kOk);
  EXPECT_TRUE(SameBytes(info, ExpectedFactoryInfo()));
  EXPECT_EQ(f.api()->num_classes(f.get()), 1);
}

TEST(Vst3Factory, ClassInformationInEveryFormByteForByte)
{
  FactoryRef f;
  const v3_class_info_2 e2 = ExpectedClassInfo2();

  // The first form is built from the shared fields of the second, so both forms must agree on id,
  // cardinality, category and name.
  v3_class_info e1;
  std::memset(&e1, 0, sizeof e1);
  std::memcpy(e1.class_id, e2.class_id, 16);
  e1.cardinality = e2.cardinality;
  std::memcpy(e1.category, e2.category, sizeof e1.category);
  std::memcpy(e1.name, e2.name, sizeof e1.name);
  v3_class_info info1;
  Scribble(info1);
  ASSERT_EQ(f.api()->get_class_info(f.get(), 0, &info1), kOk);
  EXPECT_TRUE(SameBytes(info1, e1));

  void* obj = nullptr;
  ASSERT_EQ(Query(f.get(), v3_plugin_factory_2_iid, &obj), kOk);
  auto** f2 = static_cast<v3_plugin_factory_2**>(obj);
  v3_class_info_2 info2;
  Scribble(info2);
  ASSERT_EQ(v3_cpp_obj(f2)->get_class_info_2(f2, 0, &info2), kOk);
  EXPECT_TRUE(SameBytes(info2, e2));
  // There is one class, so index 1 is out of range.
  EXPECT_EQ(v3_cpp_obj(f2)->get_class_info_2(f2, 1, &info2), kInvalidArgument);
  Release(f2);

  ASSERT_EQ(Query(f.get(), v3_plugin_factory_3_iid, &obj), kOk);
  auto** f3 = static_cast<v3_plugin_factory_3**>(obj);
  v3_class_info_3 e3;
  std::memset(&e3, 0, sizeof e3);
  std::memcpy(e3.class_id, e2.class_id, 16);
  e3.cardinality = e2.cardinality;
  std::memcpy(e3.category, e2.category, sizeof e3.category);
  // The third form carries name, version and SDK version as 16-bit text; the other fields are
  // copied byte for byte.
  WideField(e3.name, 64, "Karvel");
  e3.class_flags = 2;
  std::memcpy(e3.sub_categories, e2.sub_categories, sizeof e3.sub_categories);
  WideField(e3.version, 64, "1.0.0");
  WideField(e3.sdk_version, 64, "VST 3.7.6");
  v3_class_info_3 info3;
  Scribble(info3);
  ASSERT_EQ(v3_cpp_obj(f3)->get_class_info_utf16(f3, 0, &info3), kOk);
  EXPECT_TRUE(SameBytes(info3, e3));
  Release(f3);

  // Both an index past the end and a negative one are refused.
  EXPECT_EQ(f.api()->get_class_info(f.get(), 1, &info1), kInvalidArgument);
  EXPECT_EQ(f.api()->get_class_info(f.get(), -1, &info1), kInvalidArgument);
}

TEST(Vst3Factory, ClassIdentifierHasOneTextFormOnEveryPlatform)
{
  FactoryRef f;
  v3_class_info info;
  Scribble(info);
  ASSERT_EQ(f.api()->get_class_info(f.get(), 0, &info), kOk);
  // The first eight bytes are laid out as GUID fields on Windows and as big-endian words
  // elsewhere. The last eight bytes and the whole id still match the constant the tests create
  // instances with.
  const uint8_t* id = info.class_id;
#if defined(_WIN32)
  // A GUID: Data1 0xF2AEE70D, Data2 0x00DE, Data3 0x4F4E, little-endian; then "KwenKRV1".
  EXPECT_EQ(uint32_t(id[0]) | uint32_t(id[1]) << 8 | uint32_t(id[2]) << 16 | uint32_t(id[3]) << 24, 0xF2AEE70Du);
  EXPECT_EQ(uint32_t(id[4]) | uint32_t(id[5]) << 8, 0x00DEu);
  EXPECT_EQ(uint32_t(id[6]) | uint32_t(id[7]) << 8, 0x4F4Eu);
#else
  // Big-endian words: 0xF2AEE70D, 0x00DE4F4E; then "KwenKRV1".
  EXPECT_EQ(uint32_t(id[0]) << 24 | uint32_t(id[1]) << 16 | uint32_t(id[2]) << 8 | uint32_t(id[3]), 0xF2AEE70Du);
  EXPECT_EQ(uint32_t(id[4]) << 24 | uint32_t(id[5]) << 16 | uint32_t(id[6]) << 8 | uint32_t(id[7]), 0x00DE4F4Eu);
#endif
  EXPECT_EQ(std::memcmp(id + 8, "KwenKRV1", 8), 0);
  EXPECT_EQ(std::memcmp(id, kKarvelClassId, 16), 0);
  // The text form hosts and presets store is the same on every platform.
  EXPECT_EQ(ClassIdText(id), kKarvelClassIdText);
}

TEST(Vst3Factory, AnswersItsFourInterfacesWithOnePointer)
{
  FactoryRef f;
  // Each query returns the factory pointer itself and adds one reference: 2 while the FactoryRef
  // holds its own, then back to 1 after the Release.
  for (const auto* iid : {&v3_funknown_iid, &v3_plugin_factory_iid, &v3_plugin_factory_2_iid, &v3_plugin_factory_3_iid})
  {
    void* obj = nullptr;
    ASSERT_EQ(Query(f.get(), *iid, &obj), kOk);
    EXPECT_EQ(obj, static_cast<void*>(f.get()));
    EXPECT_EQ(RefCountOf(f.get()), 2u);
    Release(f.get());
  }
  // Starts non-null, so the check sees that a refused query writes null into it.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(Query(f.get(), v3_component_iid, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(RefCountOf(f.get()), 1u);
}

// GetFactory returns one shared object while any reference lives. Counts go 1, 2 and 3 with the
// second-form query, then fall to 0, which destroys it; the next GetFactory builds a new object.
TEST(Vst3Factory, LivesWhileReferencedAndIsRebuiltAfterTheLastRelease)
{
  v3_factory_info infoBefore;
  v3_class_info_2 classBefore;
  {
    v3_plugin_factory** a = Module().GetFactory();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(RefCountOf(a), 1u);
    v3_plugin_factory** b = Module().GetFactory();
    EXPECT_EQ(a, b);
    EXPECT_EQ(RefCountOf(a), 2u);
    EXPECT_EQ(Api<v3_plugin_factory>(a)->num_classes(a), 1);
    Api<v3_plugin_factory>(a)->get_factory_info(a, &infoBefore);
    void* obj = nullptr;
    ASSERT_EQ(Query(a, v3_plugin_factory_2_iid, &obj), kOk);
    v3_cpp_obj(static_cast<v3_plugin_factory_2**>(obj))->get_class_info_2(obj, 0, &classBefore);
    // The second-form pointer shares the factory's count, so releasing it leaves 2, one each for a
    // and b.
    EXPECT_EQ(Release(static_cast<v3_plugin_factory_2**>(obj)), 2u);
    EXPECT_EQ(Release(b), 1u);
    EXPECT_EQ(Release(a), 0u);
  }
  // A new factory, alone, with the same records.
  v3_plugin_factory** c = Module().GetFactory();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(RefCountOf(c), 1u);
  EXPECT_EQ(Api<v3_plugin_factory>(c)->num_classes(c), 1);
  v3_factory_info infoAfter;
  Scribble(infoAfter);
  Api<v3_plugin_factory>(c)->get_factory_info(c, &infoAfter);
  EXPECT_TRUE(SameBytes(infoAfter, infoBefore));
  void* obj = nullptr;
  ASSERT_EQ(Query(c, v3_plugin_factory_2_iid, &obj), kOk);
  v3_class_info_2 classAfter;
  Scribble(classAfter);
  v3_cpp_obj(static_cast<v3_plugin_factory_2**>(obj))->get_class_info_2(obj, 0, &classAfter);
  EXPECT_TRUE(SameBytes(classAfter, classBefore));
  EXPECT_TRUE(SameBytes(classAfter, ExpectedClassInfo2()));
  Release(static_cast<v3_plugin_factory_2**>(obj));
  EXPECT_EQ(Release(c), 0u);
}

TEST(Vst3Factory, ConcurrentFirstCallsShareOneFactory)
{
  constexpr int kThreads = 8;
  std::vector<v3_plugin_factory**> got(kThreads, nullptr);
  // Eight first calls released at once must produce one factory holding eight references; each
  // thread's reference is released afterwards.
  RunTogether(kThreads, [&](int t) { got[static_cast<size_t>(t)] = Module().GetFactory(); });
  for (auto* f : got)
    EXPECT_EQ(f, got[0]);
  ASSERT_NE(got[0], nullptr);
  EXPECT_EQ(RefCountOf(got[0]), uint32_t(kThreads));
  EXPECT_EQ(Api<v3_plugin_factory>(got[0])->num_classes(got[0]), 1);
  for (auto* f : got)
    Release(f);
}

TEST(Vst3Factory, CreatesInstancesOfItsClassForEveryInterfaceTheObjectHas)
{
  FactoryRef f;
  // Each interface gets two creations: two distinct objects, each with a single reference, and
  // each destroyed when that reference is released.
  for (const auto* iid : {&v3_audio_processor_iid, &v3_component_iid, &v3_edit_controller_iid, &v3_funknown_iid,
                          &v3_plugin_base_iid, &v3_process_context_requirements_iid})
  {
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(f.api()->create_instance(f.get(), kKarvelClassId, *iid, &a), kOk);
    ASSERT_EQ(f.api()->create_instance(f.get(), kKarvelClassId, *iid, &b), kOk);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(RefCountOf(static_cast<v3_funknown**>(a)), 1u);
    EXPECT_EQ(Release(static_cast<v3_funknown**>(a)), 0u);
    EXPECT_EQ(Release(static_cast<v3_funknown**>(b)), 0u);
  }
}

TEST(Vst3Factory, RefusesOtherClassesAndMissingInterfaces)
{
  FactoryRef f;
  uint8_t other[16];
  std::memcpy(other, kKarvelClassId, 16);
  // Only the last bit differs from the plug-in's class id.
  other[15] ^= 1;
  struct Case
  {
    const uint8_t* cid;
    const uint8_t* iid;
  } cases[] = {
    {other, v3_audio_processor_iid},
    {v3_funknown_iid, v3_audio_processor_iid},
    {kKarvelClassId, v3_plugin_view_iid},
    {kKarvelClassId, v3_unit_information_iid},
    {kKarvelClassId, v3_plugin_factory_iid},
    {kKarvelClassId, v3_bstream_iid},
  };
  for (const Case& c : cases)
  {
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(f.api()->create_instance(f.get(), c.cid, c.iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
  }
  // A null out pointer is refused with an argument error, and the count still at 1 shows that no
  // reference was left behind.
  EXPECT_EQ(f.api()->create_instance(f.get(), kKarvelClassId, v3_audio_processor_iid, nullptr), kInvalidArgument);
  EXPECT_EQ(RefCountOf(f.get()), 1u);
}

TEST(Vst3Factory, InstancesOutliveTheirFactory)
{
  void* obj = nullptr;
  {
    FactoryRef f;
    // Created inside the scope, so the factory's reference is released before the instance is
    // used.
    ASSERT_EQ(f.api()->create_instance(f.get(), kKarvelClassId, v3_component_iid, &obj), kOk);
  }
  auto** comp = static_cast<v3_component**>(obj);
  HostApplication app;
  EXPECT_EQ(Api<v3_plugin_base>(comp)->initialize(comp, app.AsUnknown()), kOk);
  EXPECT_EQ(v3_cpp_obj(comp)->get_bus_count(comp, V3_AUDIO, V3_INPUT), 1);
  EXPECT_EQ(Api<v3_plugin_base>(comp)->terminate(comp), kOk);
  EXPECT_EQ(Release(comp), 0u);
  // The host context's count falls back to the single reference the test holds.
  EXPECT_EQ(app.RefCount(), 1u) << "the host context is released at terminate";
}

TEST(Vst3Factory, ManyThreadsCreateCompleteDistinctInstances)
{
  constexpr int kThreads = 8;
  constexpr int kEach = 12;
  FactoryRef f;
  std::vector<std::vector<void*>> made(kThreads);
  RunTogether(kThreads, [&](int t) {
    for (int k = 0; k < kEach; ++k)
    {
      void* obj = nullptr;
      // 8 threads making 12 each must give 96 distinct, working controllers; a failed creation
      // shows as a list shorter than kEach.
      if (f.api()->create_instance(f.get(), kKarvelClassId, v3_edit_controller_iid, &obj) == kOk)
        made[static_cast<size_t>(t)].push_back(obj);
    }
  });
  std::set<void*> distinct;
  HostApplication app;
  for (auto& list : made)
  {
    EXPECT_EQ(list.size(), size_t(kEach));
    for (void* obj : list)
    {
      distinct.insert(obj);
      auto** ctrl = static_cast<v3_edit_controller**>(obj);
      EXPECT_EQ(Api<v3_plugin_base>(ctrl)->initialize(ctrl, app.AsUnknown()), kOk);
      EXPECT_EQ(v3_cpp_obj(ctrl)->get_parameter_count(ctrl), 6);
      // A new instance reports a normalised value of 1.0 for parameter 3.
      EXPECT_EQ(v3_cpp_obj(ctrl)->get_parameter_normalised(ctrl, 3), 1.0);
      EXPECT_EQ(Api<v3_plugin_base>(ctrl)->terminate(ctrl), kOk);
      EXPECT_EQ(Release(ctrl), 0u);
    }
  }
  EXPECT_EQ(distinct.size(), size_t(kThreads * kEach));
}

TEST(Vst3Object, EveryPartAnswersForEveryInterfaceWithOneIdentityAndOneCount)
{
  Instance inst;
  HostPlugin& p = inst.plug;
  void* ctxReq = nullptr;
  ASSERT_EQ(Query(p.component, v3_process_context_requirements_iid, &ctxReq), kOk);
  void* unknown = nullptr;
  ASSERT_EQ(Query(p.component, v3_funknown_iid, &unknown), kOk);
  void* base = nullptr;
  ASSERT_EQ(Query(p.controller, v3_plugin_base_iid, &base), kOk);

  // Every pointer of the instance is asked for every interface; each interface must come back as
  // the same pointer whichever part is asked.
  std::vector<void*> parts = {p.component, p.processor, p.controller, ctxReq, unknown, base};
  struct Expect
  {
    const uint8_t* iid;
    void* part;
  } expects[] = {
    {v3_funknown_iid, unknown},
    {v3_component_iid, p.component},
    {v3_plugin_base_iid, base},
    {v3_audio_processor_iid, p.processor},
    {v3_edit_controller_iid, p.controller},
    {v3_process_context_requirements_iid, ctxReq},
  };
  // Read after the three extra queries above, so it already includes their references.
  const uint32_t count = RefCountOf(p.component);
  for (void* part : parts)
  {
    auto** obj = static_cast<v3_funknown**>(part);
    for (const Expect& e : expects)
    {
      void* got = nullptr;
      ASSERT_EQ(Query(obj, e.iid, &got), kOk);
      EXPECT_EQ(got, e.part);
      // Each query raises one shared count, seen through whichever part was returned.
      EXPECT_EQ(RefCountOf(static_cast<v3_funknown**>(e.part)), count + 1);
      Release(static_cast<v3_funknown**>(got));
    }
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(Query(obj, v3_connection_point_iid, &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(Query(obj, v3_plugin_view_iid, &none), kNoInterface);
  }
  // A reference taken through one part is given back through another.
  EXPECT_EQ(AddRef(static_cast<v3_funknown**>(ctxReq)), count + 1);
  EXPECT_EQ(Release(p.controller), count);
  auto** req = static_cast<v3_process_context_requirements**>(ctxReq);
  // The instance asks the host for no process-context fields.
  EXPECT_EQ(Api<v3_process_context_requirements>(req)->get_process_context_requirements(req), 0u);
  Release(static_cast<v3_funknown**>(ctxReq));
  Release(static_cast<v3_funknown**>(unknown));
  Release(static_cast<v3_funknown**>(base));
  // Releasing the three references taken at the start leaves the count three lower than before.
  EXPECT_EQ(RefCountOf(p.component), count - 3);
}

TEST(Vst3Object, CreatedThroughTheProcessorPartWithOneReference)
{
  FactoryRef f;
  void* proc = nullptr;
  ASSERT_EQ(f.api()->create_instance(f.get(), kKarvelClassId, v3_audio_processor_iid, &proc), kOk);
  void* unknown = nullptr;
  // An instance created through the processor interface answers the base interface with that same
  // pointer, and it holds one reference.
  ASSERT_EQ(Query(static_cast<v3_funknown**>(proc), v3_funknown_iid, &unknown), kOk);
  EXPECT_EQ(unknown, proc);
  Release(static_cast<v3_funknown**>(unknown));
  EXPECT_EQ(Release(static_cast<v3_funknown**>(proc)), 0u);
}

TEST(Vst3Object, InitialisesOnceUntilTerminated)
{
  FactoryRef f;
  void* obj = nullptr;
  ASSERT_EQ(f.api()->create_instance(f.get(), kKarvelClassId, v3_component_iid, &obj), kOk);
  auto** comp = static_cast<v3_component**>(obj);
  HostApplication app;
  // initialize takes a reference to the host context (count 2). A second initialize is refused
  // with kFalse and takes no reference; terminate releases it.
  EXPECT_EQ(Api<v3_plugin_base>(comp)->initialize(comp, app.AsUnknown()), kOk);
  EXPECT_EQ(app.RefCount(), 2u);
  EXPECT_EQ(Api<v3_plugin_base>(comp)->initialize(comp, app.AsUnknown()), kFalse);
  EXPECT_EQ(Api<v3_plugin_base>(comp)->terminate(comp), kOk);
  EXPECT_EQ(app.RefCount(), 1u);
  // After terminate the object can be initialised again, and releasing it while still initialised
  // also gives up the host context.
  EXPECT_EQ(Api<v3_plugin_base>(comp)->initialize(comp, app.AsUnknown()), kOk);
  EXPECT_EQ(Release(comp), 0u);
  EXPECT_EQ(app.RefCount(), 1u) << "a host context still held is released with the object";
}

TEST(Vst3Module, ExportsItsEntryPoints)
{
  // Each platform exports only its own entry and exit pair; the last two names must not be
  // exported anywhere.
  EXPECT_NE(Module().Symbol("GetPluginFactory"), nullptr);
#if defined(_WIN32)
  EXPECT_NE(Module().Symbol("InitDll"), nullptr);
  EXPECT_NE(Module().Symbol("ExitDll"), nullptr);
  EXPECT_EQ(Module().Symbol("ModuleEntry"), nullptr);
#else
  EXPECT_NE(Module().Symbol("ModuleEntry"), nullptr);
  EXPECT_NE(Module().Symbol("ModuleExit"), nullptr);
  EXPECT_EQ(Module().Symbol("InitDll"), nullptr);
#endif
  EXPECT_EQ(Module().Symbol("CreateVst3Instance"), nullptr);
  EXPECT_EQ(Module().Symbol("InitVst3ClassInfo"), nullptr);
}

#if defined(_WIN32)
TEST(Vst3Module, InitDllAndExitDllCountTheirCalls)
{
  auto initDll = reinterpret_cast<bool (*)()>(Module().Symbol("InitDll"));
  auto exitDll = reinterpret_cast<bool (*)()>(Module().Symbol("ExitDll"));
  ASSERT_TRUE(initDll && exitDll);
  // The loader's InitDll is outstanding: count 1.
  EXPECT_TRUE(initDll());  // 2
  EXPECT_TRUE(initDll());  // 3
  EXPECT_TRUE(exitDll());  // 2
  EXPECT_TRUE(exitDll());  // 1
  EXPECT_TRUE(exitDll());  // 0
  EXPECT_FALSE(exitDll()); // -1: more exits than inits
  EXPECT_TRUE(initDll());  // 0
  // Ending at 1 leaves the module as the loader left it, and the factory still works afterwards.
  EXPECT_TRUE(initDll());  // 1, as the loader left it
  FactoryRef f;
  EXPECT_EQ(f.api()->num_classes(f.get()), 1);
}
#else
TEST(Vst3Module, ModuleEntryAndExitSucceed)
{
  auto entry = reinterpret_cast<bool (*)(void*)>(Module().Symbol("ModuleEntry"));
  auto exitModule = reinterpret_cast<bool (*)()>(Module().Symbol("ModuleExit"));
  ASSERT_TRUE(entry && exitModule);
  // Called with a null argument, entry and exit both report success.
  EXPECT_TRUE(entry(nullptr));
  EXPECT_TRUE(exitModule());
}
#endif
