// Karvel-aax as a host sees it: loaded through its entry points, described into a
// recording collection, instances created through the registered procedures.

#include "AaxHost.h"
#include "Karvel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <set>
#include <thread>

using namespace aaxhost;

namespace {

// Expected call log for the n-th component of the plain layout: objects are named by creation
// order, context fields 0 to 3 go to audio in, audio out, buffer length and instance pointer, and
// only the stem format and the two type codes differ between components.
const std::vector<std::string> kComponentLog(int n, const char* stem, const char* nativeCode, const char* suiteCode)
{
  const std::string c = "component" + std::to_string(n);
  const std::string p = "properties" + std::to_string(n);
  return {
    "effect1.NewComponentDescriptor() -> " + c,
    c + ".AddMIDINode(5, 3, \"Transport\", 0xffff) -> 0",
    c + ".AddAudioIn(0) -> 0",
    c + ".AddAudioOut(1) -> 0",
    c + ".AddAudioBufferLength(2) -> 0",
    c + ".AddInstancePointer(3) -> 0",
    c + ".NewPropertyMap() -> " + p,
    p + ".AddProperty(56, 0x00000000) -> 0",
    p + ".AddProperty(51, " + stem + ") -> 0",
    p + ".AddProperty(52, " + stem + ") -> 0",
    p + ".AddProperty(60, 0x00000001) -> 0",
    p + ".AddProperty(300, 0x00000001) -> 0",
    p + ".AddProperty(306, 0x00000001) -> 0",
    p + ".AddProperty(11, 0x4b77656e) -> 0",
    p + ".AddProperty(12, 0x4b525631) -> 0",
    p + ".AddProperty(13, " + nativeCode + ") -> 0",
    p + ".AddProperty(14, " + suiteCode + ") -> 0",
    c + ".AddProcessProc_Native(proc, " + p + ") -> 0",
    "effect1.AddComponent(" + c + ") -> 0",
  };
}

std::vector<std::string> FullDescriptionLog()
{
  // The whole registration in call order: name and package name, category, both components, the
  // two procedure pointers, then the effect itself, with maker name and version last.
  std::vector<std::string> log = {
    "collection.NewDescriptor() -> effect1",
    "effect1.AddName(\"Karvel\") -> 0",
    "collection.AddPackageName(\"Karvel\") -> 0",
    "effect1.AddCategory(2) -> 0",
  };
  for (const auto& line : kComponentLog(1, "0x00000001", "0x49454631", "0x49454131"))
    log.push_back(line);
  for (const auto& line : kComponentLog(2, "0x00010002", "0x49454632", "0x49454132"))
    log.push_back(line);
  // AddProcPtr with 0 and with 1 registers the two procedures; the failure cases below treat the
  // first as the parameters procedure and the second as the GUI procedure.
  for (const char* line : {"effect1.AddProcPtr(proc, 0) -> 0", "effect1.AddProcPtr(proc, 1) -> 0",
                           "collection.AddEffect(\"com.Brindlewerk.aax.Karvel\", effect1) -> 0",
                           "collection.SetManufacturerName(\"Brindlewerk\") -> 0",
                           "collection.SetPackageVersion(0x00010000) -> 0"})
    log.push_back(line);
  return log;
}

bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

bool AnyStartsWith(const std::vector<std::string>& lines, const std::string& prefix)
{
  // rfind from position 0 can only match at the start, so this is a prefix test.
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

bool EndsWith(const std::string& s, const std::string& suffix)
{
  // The size is checked first so that the offset passed to compare cannot wrap below zero.
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

class AaxModule : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Loads the built module named by KARVEL_AAX_MODULE and starts it with the recording host
    // services; both must succeed before any test body runs.
    ASSERT_TRUE(module.Load(KARVEL_AAX_MODULE)) << module.Error();
    ASSERT_EQ(module.Startup(&services), AAX_SUCCESS);
  }
  void TearDown() override
  {
    // A test may already have shut the module down, as the host-services test does; TearDown still
    // shuts down and unloads whenever the module is loaded.
    if (module.IsLoaded())
    {
      module.Shutdown();
      module.Unload();
    }
  }

  // Registers into `collection`; the effect's procedures are kept for later use.
  AAX_Result Register(Collection& collection) { return module.RegisterPlugin(&collection); }

  Module module;
  HostServices services;
};

// -----------------------------------------------------------------------------------
// Entry points

TEST_F(AaxModule, ExportsTheSevenEntryPointsAndNothingElse)
{
  std::string error;
  // Reads the module's export table from the file, so this check does not depend on the loaded
  // module.
  std::vector<std::string> names = ExportedSymbols(KARVEL_AAX_MODULE, &error);
  ASSERT_TRUE(error.empty()) << error;
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected = {"ACFCanUnloadNow",  "ACFGetClassFactory", "ACFGetSDKVersion",
                                             "ACFRegisterComponent", "ACFRegisterPlugin", "ACFShutdown",
                                             "ACFStartup"};
  EXPECT_EQ(names, expected);
}

TEST_F(AaxModule, AnswersTheSmallEntryPoints)
{
  uint64_t version = 0;
  EXPECT_EQ(module.GetSDKVersion(&version), AAX_SUCCESS);
  EXPECT_EQ(version, AAX_INTERFACE_VERSION);
  EXPECT_EQ(module.GetSDKVersion(nullptr), AAX_ERROR_NULL_OBJECT);

  // A non-null starting value shows that the call clears the out pointer.
  void* factory = reinterpret_cast<void*>(1);
  EXPECT_EQ(module.GetClassFactory(AAX_FourCC("KRV1"), &factory), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(factory, nullptr);

  Collection collection;
  // Component registration makes no calls on the collection at all.
  EXPECT_EQ(module.RegisterComponent(&collection), AAX_SUCCESS);
  EXPECT_TRUE(collection.recorder.Log().empty());
  EXPECT_EQ(module.RegisterPlugin(nullptr), AAX_ERROR_NULL_OBJECT);
  // CanUnloadNow answers 0 while no instance or editor object exists.
  EXPECT_EQ(module.CanUnloadNow(), 0);
}

// -----------------------------------------------------------------------------------
// Description

TEST_F(AaxModule, DescribesTheEffectCallByCall)
{
  Collection collection;
  EXPECT_EQ(Register(collection), AAX_SUCCESS);
  // The log must match call for call, and a full success leaves no reports or traces.
  EXPECT_EQ(collection.recorder.Log(), FullDescriptionLog());
  EXPECT_TRUE(services.Reports().empty());
  EXPECT_TRUE(services.Traces().empty());

  // What the host keeps of it.
  EffectDescriptor* effect = collection.Effect();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(collection.effects[0].first, "com.Brindlewerk.aax.Karvel");
  EXPECT_EQ(effect->names, std::vector<std::string>{"Karvel"});
  EXPECT_EQ(collection.packageNames, std::vector<std::string>{"Karvel"});
  EXPECT_EQ(effect->categories, std::vector<uint32_t>{2});
  EXPECT_EQ(collection.manufacturerName, "Brindlewerk");
  EXPECT_EQ(collection.packageVersion, 0x00010000u);
  ASSERT_EQ(effect->components.size(), 2u);
  EXPECT_EQ(effect->components[0]->Property(AAX_eProperty_NativeTypeCode), 0x49454631);
  EXPECT_EQ(effect->components[1]->Property(AAX_eProperty_AudioSuiteTypeCode), 0x49454132);
  // Both components share one process procedure.
  EXPECT_EQ(effect->components[0]->processProc, effect->components[1]->processProc);
  EXPECT_NE(effect->ParamsProc(), nullptr);
  EXPECT_NE(effect->GuiProc(), nullptr);
}

TEST_F(AaxModule, DescribesAgainFromScratchOnEveryRegistration)
{
  Collection first, second;
  EXPECT_EQ(Register(first), AAX_SUCCESS);
  // A second registration repeats exactly the same calls instead of reusing anything from the
  // first.
  EXPECT_EQ(Register(second), AAX_SUCCESS);
  EXPECT_EQ(first.recorder.Log(), second.recorder.Log());
}

struct FailureCase
{
  const char* title;
  std::vector<FailRule> rules;
  AAX_Result result;
  // Check sites that report, in order: 'c' after a configuration, 'e' at the end.
  const char* reports;
  // Whether the collection ends up holding the effect.
  bool effectAdded;
};

class AaxModuleFailures : public AaxModule, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(AaxModuleFailures, CombineResultsReportPerSiteAndStillNameTheMaker)
{
  const FailureCase& fc = GetParam();
  Collection collection;
  collection.recorder.rules = fc.rules;
  // Results of checked calls are OR-combined: 0x10 from AddCategory and 0x101 from the second
  // AddProcPtr give 0x111.
  EXPECT_EQ(Register(collection), fc.result);

  const std::vector<std::string> log = collection.recorder.Log();
  // AddEffect shows up in the log whenever it was reached: either the effect was added, or
  // AddEffect was itself the failing call.
  EXPECT_EQ(AnyStartsWith(log, "collection.AddEffect("), fc.effectAdded || fc.rules[0].call == "collection.AddEffect");
  EXPECT_EQ(collection.Effect() != nullptr, fc.effectAdded);
  // Maker name and version come last, whatever failed before.
  ASSERT_GE(log.size(), 2u);
  // Only the start of the line is matched, leaving its " -> result" ending open, because these
  // calls fail in the last case.
  EXPECT_EQ(log[log.size() - 2].rfind("collection.SetManufacturerName(\"Brindlewerk\")", 0), 0u);
  EXPECT_EQ(log[log.size() - 1].rfind("collection.SetPackageVersion(0x00010000)", 0), 0u);
  // Both components are described in any case.
  EXPECT_TRUE(AnyStartsWith(log, "effect1.AddComponent(component2)"));

  const std::vector<AssertReport> reports = services.Reports();
  // One report for each character of fc.reports.
  ASSERT_EQ(reports.size(), std::strlen(fc.reports));
  std::set<int32_t> configLines, endLines;
  for (size_t i = 0; i < reports.size(); ++i)
  {
    EXPECT_EQ(reports[i].condition, "err == AAX_SUCCESS");
    EXPECT_EQ(reports[i].flags, 1);
    // Every report comes from the binding's own check sites in KarvelAAX.cpp.
    EXPECT_TRUE(EndsWith(reports[i].file, "KarvelAAX.cpp")) << reports[i].file;
    (fc.reports[i] == 'c' ? configLines : endLines).insert(reports[i].line);
  }
  // All configuration reports come from one line and all end reports from another, and the two
  // lines differ.
  EXPECT_LE(configLines.size(), 1u);
  EXPECT_LE(endLines.size(), 1u);
  if (!configLines.empty() && !endLines.empty())
  {
    EXPECT_NE(*configLines.begin(), *endLines.begin());
  }

  const std::vector<std::string> traces = services.Traces();
  if (fc.result != AAX_SUCCESS)
  {
    // The traced text gives AAX_ERROR_NULL_OBJECT by name and any other code as a number.
    const std::string text = fc.result == AAX_ERROR_NULL_OBJECT ? "AAX_ERROR_NULL_OBJECT" : Format("AAX_Result(%d)", fc.result);
    // The failure is thrown once by AAX_CheckedResult and caught once by AAXRegisterPlugin.
    EXPECT_EQ(traces, (std::vector<std::string>{"AAX_CheckedResult - throwing " + text,
                                                 "AAXRegisterPlugin exception caught: " + text}));
  }
  else
  {
    EXPECT_TRUE(traces.empty());
  }
}

// A failing name or category is checked after each configuration and again at the end ("cce"); a
// failing procedure pointer or AddEffect is only seen at the end; the results of package name,
// maker name and version are ignored.
INSTANTIATE_TEST_SUITE_P(
  Cases, AaxModuleFailures,
  ::testing::Values(
    FailureCase{"name", {{"effect.AddName", 1, 7}}, 7, "cce", false},
    FailureCase{"category", {{"effect.AddCategory", 1, 0x10}}, 0x10, "cce", false},
    FailureCase{"category and GUI procedure OR-combined",
                {{"effect.AddCategory", 1, 0x10}, {"effect.AddProcPtr", 2, 0x101}}, 0x111, "cce", false},
    FailureCase{"two error codes OR-combined", {{"effect.AddName", 1, AAX_ERROR_INVALID_CHUNK_INDEX}, {"effect.AddCategory", 1, AAX_ERROR_INVALID_CHUNK_ID}},
                AAX_ERROR_INVALID_CHUNK_INDEX | AAX_ERROR_INVALID_CHUNK_ID, "cce", false},
    FailureCase{"parameters procedure", {{"effect.AddProcPtr", 1, 3}}, 3, "e", false},
    FailureCase{"adding the effect", {{"collection.AddEffect", 1, -5}}, -5, "e", false},
    FailureCase{"adding the effect with a null-object code", {{"collection.AddEffect", 1, AAX_ERROR_NULL_OBJECT}},
                AAX_ERROR_NULL_OBJECT, "e", false},
    FailureCase{"package name, maker name and version do not count",
                {{"collection.AddPackageName", 0, -1}, {"collection.SetManufacturerName", 0, -2}, {"collection.SetPackageVersion", 0, -3}},
                AAX_SUCCESS, "", true}),
  [](const ::testing::TestParamInfo<FailureCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(AaxModule, WithoutAnEffectDescriptorNothingIsDescribed)
{
  Collection collection;
  collection.recorder.rules = {{"collection.NewDescriptor", 0, -1}};
  EXPECT_EQ(Register(collection), AAX_ERROR_NULL_OBJECT);
  // Without a descriptor the registration stops after its first call.
  EXPECT_EQ(collection.recorder.Log(), std::vector<std::string>{"collection.NewDescriptor() -> null"});
  EXPECT_TRUE(services.Reports().empty());
  EXPECT_TRUE(Contains(services.Traces(), "AAXRegisterPlugin exception caught: AAX_ERROR_NULL_OBJECT"));
}

struct ComponentFailure
{
  FailRule rule;
  AAX_Result result;
  // The last line of the log: the failed call.
  const char* lastCall;
  // How many components reached the effect before the failure.
  size_t componentsAdded;
};

class AaxModuleComponentFailures : public AaxModule, public ::testing::WithParamInterface<ComponentFailure>
{
};

TEST_P(AaxModuleComponentFailures, LeaveTheDescriptionAtOnce)
{
  const ComponentFailure& fc = GetParam();
  Collection collection;
  collection.recorder.rules = {fc.rule};
  EXPECT_EQ(Register(collection), fc.result);
  const std::vector<std::string> log = collection.recorder.Log();
  ASSERT_FALSE(log.empty());
  // The failing call is the last call made, so nothing follows it.
  EXPECT_EQ(log.back(), fc.lastCall);
  ASSERT_EQ(collection.created.size(), 1u);
  EXPECT_EQ(collection.created[0]->components.size(), fc.componentsAdded);
  // After a component failure no procedure pointer, effect, maker name or version follows, unlike
  // the check-site failures above, where maker and version always come last.
  EXPECT_TRUE(collection.created[0]->procs.empty());
  EXPECT_TRUE(collection.effects.empty());
  EXPECT_TRUE(collection.manufacturerName.empty());
  EXPECT_EQ(collection.packageVersion, 0u);
  EXPECT_TRUE(services.Reports().empty());
  const std::string text = fc.result == AAX_ERROR_NULL_OBJECT ? "AAX_ERROR_NULL_OBJECT" : Format("AAX_Result(%d)", fc.result);
  EXPECT_TRUE(Contains(services.Traces(), "AAXRegisterPlugin exception caught: " + text));
}

// Occurrences count across all objects of one kind: with ten AddProperty calls per component,
// occurrence 17 is the seventh call on the second map, property 11. A creator answering null gives
// AAX_ERROR_NULL_OBJECT.
INSTANTIATE_TEST_SUITE_P(
  Cases, AaxModuleComponentFailures,
  ::testing::Values(
    ComponentFailure{{"component.AddMIDINode", 1, -7}, -7, "component1.AddMIDINode(5, 3, \"Transport\", 0xffff) -> -7", 0},
    ComponentFailure{{"component.AddAudioIn", 2, -8}, -8, "component2.AddAudioIn(0) -> -8", 1},
    ComponentFailure{{"properties.AddProperty", 17, -9}, -9, "properties2.AddProperty(11, 0x4b77656e) -> -9", 1},
    ComponentFailure{{"component.AddProcessProc_Native", 1, 12}, 12, "component1.AddProcessProc_Native(proc, properties1) -> 12", 0},
    ComponentFailure{{"effect.AddComponent", 2, -10}, -10, "effect1.AddComponent(component2) -> -10", 1},
    ComponentFailure{{"effect.NewComponentDescriptor", 1, -1}, AAX_ERROR_NULL_OBJECT, "effect1.NewComponentDescriptor() -> null", 0},
    ComponentFailure{{"component.NewPropertyMap", 2, -1}, AAX_ERROR_NULL_OBJECT, "component2.NewPropertyMap() -> null", 1}),
  [](const ::testing::TestParamInfo<ComponentFailure>& info) { return "case" + std::to_string(info.index); });

TEST_F(AaxModule, WithoutHostServicesFailuresReportNothingAndKeepTheResult)
{
  // Shutting down first leaves the still-loaded module without host services.
  ASSERT_EQ(module.Shutdown(), AAX_SUCCESS);
  Collection collection;
  collection.recorder.rules = {{"effect.AddCategory", 1, 0x40}};
  // Without host services a failure still gives its result and the description still goes on to
  // name the maker, but nothing is reported or traced.
  EXPECT_EQ(Register(collection), 0x40);
  EXPECT_TRUE(services.Reports().empty());
  EXPECT_TRUE(services.Traces().empty());
  EXPECT_EQ(collection.manufacturerName, "Brindlewerk");
}

// -----------------------------------------------------------------------------------
// Instances

class AaxInstance : public AaxModule
{
protected:
  void SetUp() override
  {
    AaxModule::SetUp();
    // Every instance test registers first, to get the effect's procedures.
    ASSERT_EQ(Register(collection), AAX_SUCCESS);
    effect = collection.Effect();
    ASSERT_NE(effect, nullptr);
  }

  AAX_IEffectParameters* Create()
  {
    // New instances start with no reference, so Create takes the one that the test later releases.
    AAX_IEffectParameters* instance = effect->ParamsProc()();
    if (instance)
      instance->AddRef();
    return instance;
  }

  // The state chunk's bytes through the chunk calls.
  std::vector<uint8_t> State(AAX_IEffectParameters* instance)
  {
    // Asks for the size first, then fetches into a chunk of exactly that size; the fSize written
    // back must agree with it.
    uint32_t size = 0;
    EXPECT_EQ(instance->GetChunkSize(AAX_FourCC("KRV1"), &size), AAX_SUCCESS);
    Chunk chunk(static_cast<int32_t>(size));
    EXPECT_EQ(instance->GetChunk(AAX_FourCC("KRV1"), chunk.get()), AAX_SUCCESS);
    EXPECT_EQ(chunk.get()->fSize, static_cast<int32_t>(size));
    return std::vector<uint8_t>(chunk.data(), chunk.data() + chunk.get()->fSize);
  }

  double Normalized(AAX_IEffectParameters* instance, const char* id)
  {
    // A value outside 0..1, so a call that leaves it unwritten fails the comparison.
    double v = -1.0;
    EXPECT_EQ(instance->GetParameterNormalizedValue(id, &v), AAX_SUCCESS);
    return v;
  }

  Collection collection;
  EffectDescriptor* effect = nullptr;
};

// A saved record: editor width, height, scale, then five float64 values.
std::vector<uint8_t> Record(int32_t w, int32_t h, float s, std::vector<double> values)
{
  // 12 bytes of editor record plus 8 per value, so five values give the 52-byte state.
  std::vector<uint8_t> bytes;
  auto put = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n); // little-endian hosts only, as both builds are
  };
  put(&w, 4);
  put(&h, 4);
  put(&s, 4);
  for (double v : values)
    put(&v, 8);
  return bytes;
}

TEST_F(AaxInstance, StartsUnreferencedAndCountsAsALiveObjectUntilReleased)
{
  // CanUnloadNow answers the number of live objects.
  EXPECT_EQ(module.CanUnloadNow(), 0);
  AAX_IEffectParameters* instance = effect->ParamsProc()();
  ASSERT_NE(instance, nullptr);
  // An instance counts as live even before its first AddRef.
  EXPECT_EQ(module.CanUnloadNow(), 1);
  EXPECT_EQ(instance->AddRef(), 1u);
  EXPECT_EQ(instance->AddRef(), 2u);
  EXPECT_EQ(instance->Release(), 1u);
  AAX_IEffectGUI* gui = effect->GuiProc()();
  ASSERT_NE(gui, nullptr);
  // The editor object also starts without a reference.
  EXPECT_EQ(gui->AddRef(), 1u);
  EXPECT_EQ(module.CanUnloadNow(), 2);
  EXPECT_EQ(gui->Release(), 0u);
  EXPECT_EQ(module.CanUnloadNow(), 1);
  // The last release frees the instance, and the live count returns to 0.
  EXPECT_EQ(instance->Release(), 0u);
  EXPECT_EQ(module.CanUnloadNow(), 0);
}

TEST_F(AaxInstance, PublishesItsParametersAfterInitialisation)
{
  AAX_IEffectParameters* instance = Create();
  ASSERT_NE(instance, nullptr);
  Controller controller(44100.0f, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  ASSERT_EQ(instance->Initialize(&controller), AAX_SUCCESS);
  int32_t count = 0;
  ASSERT_EQ(instance->GetNumberOfParameters(&count), AAX_SUCCESS);
  ASSERT_EQ(count, 6);
  const char* expectedIDs[] = {AAX_MASTER_BYPASS_ID, "1", "2", "3", "4", "5"};
  const char* expectedNames[] = {"Master Bypass", "Gate", "Hold", "Filter", "Mix", "Bypass"};
  // Hold's default of 100 in its range 10..1000 normalises to (100 - 10) / 990 = 90 / 990.
  const double expectedValues[] = {0.0, 0.0, 90.0 / 990.0, 0.0, 1.0, 1.0};
  for (int32_t i = 0; i < count; ++i)
  {
    const char* id = nullptr;
    const char* name = nullptr;
    ASSERT_EQ(instance->GetParameterIDFromIndex(i, &id), AAX_SUCCESS);
    EXPECT_STREQ(id, expectedIDs[i]);
    ASSERT_EQ(instance->GetParameterName(id, &name), AAX_SUCCESS);
    EXPECT_STREQ(name, expectedNames[i]);
    EXPECT_EQ(Normalized(instance, id), expectedValues[i]) << id;
  }
  // Initialisation posts nothing to the controller.
  EXPECT_EQ(controller.Posts(), std::vector<std::string>{});
  // IDs "0" and "6" name no parameter and answer AAX_ERROR_NULL_OBJECT.
  EXPECT_EQ(instance->UpdateParameterNormalizedValue("6", 0.5), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(instance->UpdateParameterNormalizedValue("0", 0.5), AAX_ERROR_NULL_OBJECT);
  instance->Release();
}

TEST_F(AaxInstance, HostUpdatesSetThePlugInsParameters)
{
  AAX_IEffectParameters* instance = Create();
  Controller controller(48000.0f, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  ASSERT_EQ(instance->Initialize(&controller), AAX_SUCCESS);
  // Normalised values in, values in the parameters' own units in the state.
  EXPECT_EQ(instance->UpdateParameterNormalizedValue("1", 0.4), AAX_SUCCESS);
  EXPECT_EQ(instance->UpdateParameterNormalizedValue("2", 1.0), AAX_SUCCESS);
  EXPECT_EQ(instance->UpdateParameterNormalizedValue("3", 0.375), AAX_SUCCESS);
  EXPECT_EQ(instance->UpdateParameterNormalizedValue("4", 0.0), AAX_SUCCESS);
  EXPECT_EQ(instance->UpdateParameterNormalizedValue("5", 0.3), AAX_SUCCESS);
  EXPECT_EQ(Normalized(instance, "1"), 0.4);
  // Through the ranges: 0.4 on 0..100 gives 40, 1.0 on 10..1000 gives 1000, 0.375 gives 37.5 and
  // 0.0 gives 0; 0.3 for the fifth parameter is stored as 0.0. The editor record is zero because
  // no editor was opened.
  EXPECT_EQ(State(instance), Record(0, 0, 0.0f, {40.0, 1000.0, 37.5, 0.0, 0.0}));
  // The editor sees nothing of it while closed, and the host is not told back.
  EXPECT_EQ(instance->TimerWakeup(), AAX_SUCCESS);
  EXPECT_TRUE(controller.Posts().empty());
  int32_t changes = -1;
  EXPECT_EQ(instance->GetNumberOfChanges(&changes), AAX_SUCCESS);
  // Host updates are not counted as changes to report back.
  EXPECT_EQ(changes, 0);
  instance->Release();
}

TEST_F(AaxInstance, AFailingControllerCallIsAnsweredNotThrown)
{
  AAX_IEffectParameters* instance = Create();
  Controller controller(44100.0f, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono);
  // The controller's sample-rate call answers -9; Initialize passes it on as its result and traces
  // the throw.
  controller.sampleRateResult = -9;
  EXPECT_EQ(instance->Initialize(&controller), -9);
  EXPECT_TRUE(Contains(services.Traces(), "AAX_CheckedResult - throwing AAX_Result(-9)"));
  // A null controller answers AAX_ERROR_NULL_OBJECT.
  EXPECT_EQ(instance->Initialize(nullptr), AAX_ERROR_NULL_OBJECT);
  controller.sampleRateResult = AAX_SUCCESS;
  // A retry with a working controller succeeds, so the failed attempts left the instance usable.
  EXPECT_EQ(instance->Initialize(&controller), AAX_SUCCESS);
  instance->Release();
}

// -----------------------------------------------------------------------------------
// Creation from several threads

TEST_F(AaxInstance, ConcurrentCreationsAreCompleteDistinctAndOneAfterTheOther)
{
  constexpr int kThreads = 6;
  constexpr int kPerThread = 3;

  // Every construction traces once from inside it. The host holds each such trace
  // for a while: a construction that begins meanwhile overlaps another.
  std::mutex m;
  std::condition_variable cv;
  int inside = 0;
  int constructions = 0;
  std::atomic<bool> overlap{false};
  // Each construction traces once from inside; the handler then waits up to 30 ms for a second
  // construction to arrive. Creations serialised by the create lock never raise inside above 1, so
  // overlap stays false.
  services.onTrace = [&](const char* message) {
    if (std::strncmp(message, "IPlugAAX - constructing", 23) != 0)
      return;
    std::unique_lock<std::mutex> lock(m);
    ++constructions;
    if (++inside > 1)
      overlap = true;
    cv.notify_all();
    // The predicate wakes a waiting holder as soon as a second construction enters, so an overlap
    // is recorded without waiting out the timeout.
    cv.wait_for(lock, std::chrono::milliseconds(30), [&] { return inside > 1; });
    --inside;
  };

  std::vector<AAX_IEffectParameters*> created(kThreads * kPerThread, nullptr);
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread announces itself and spins until all are ready, so the creations start as
      // close together as possible.
      ++ready;
      while (!go.load())
        std::this_thread::yield();
      for (int i = 0; i < kPerThread; ++i)
        created[static_cast<size_t>(t * kPerThread + i)] = effect->ParamsProc()();
    });
  while (ready.load() < kThreads)
    std::this_thread::yield();
  go = true;
  for (auto& th : threads)
    th.join();
  services.onTrace = nullptr;

  EXPECT_FALSE(overlap.load());
  // 6 threads times 3 creations gives 18 constructions, which must all be distinct and non-null.
  EXPECT_EQ(constructions, kThreads * kPerThread);
  std::set<AAX_IEffectParameters*> distinct(created.begin(), created.end());
  EXPECT_EQ(distinct.size(), created.size());
  EXPECT_EQ(distinct.count(nullptr), 0u);
  // All 18 instances are live although none has a reference yet.
  EXPECT_EQ(module.CanUnloadNow(), kThreads * kPerThread);

  // Each one is a whole, independent instance.
  Controller controller(44100.0f, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  for (size_t i = 0; i < created.size(); ++i)
  {
    AAX_IEffectParameters* instance = created[i];
    ASSERT_NE(instance, nullptr);
    instance->AddRef();
    ASSERT_EQ(instance->Initialize(&controller), AAX_SUCCESS);
    // Instance i gets i / 32 for Gate: instance 4 gets 0.125, stored as 12.5.
    ASSERT_EQ(instance->UpdateParameterNormalizedValue("1", static_cast<double>(i) / 32.0), AAX_SUCCESS);
  }
  for (size_t i = 0; i < created.size(); ++i)
    EXPECT_EQ(State(created[i]), Record(0, 0, 0.0f, {static_cast<double>(i) * 3.125, 100.0, 0.0, 100.0, 1.0}));
  for (AAX_IEffectParameters* instance : created)
    EXPECT_EQ(instance->Release(), 0u);
  EXPECT_EQ(module.CanUnloadNow(), 0);
}

// -----------------------------------------------------------------------------------
// State chunk

TEST_F(AaxInstance, NamesOneChunkByThePlugInCode)
{
  AAX_IEffectParameters* instance = Create();
  int32_t count = 0;
  EXPECT_EQ(instance->GetNumberOfChunks(&count), AAX_SUCCESS);
  EXPECT_EQ(count, 1);
  struct
  {
    int32_t index;
    AAX_Result result;
    AAX_CTypeID id;
  } cases[] = {{0, AAX_SUCCESS, AAX_FourCC("KRV1")}, {1, AAX_ERROR_INVALID_CHUNK_INDEX, 0}, {-1, AAX_ERROR_INVALID_CHUNK_INDEX, 0}};
  for (const auto& c : cases)
  {
    // A marker value shows whether the call writes the out parameter; for an invalid index it
    // writes 0.
    AAX_CTypeID id = 0xdeadbeef;
    EXPECT_EQ(instance->GetChunkIDFromIndex(c.index, &id), c.result) << c.index;
    EXPECT_EQ(id, c.id) << c.index;
  }
  instance->Release();
}

TEST_F(AaxInstance, RefusesForeignChunkIdentifiers)
{
  AAX_IEffectParameters* instance = Create();
  Controller controller(44100.0f, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  ASSERT_EQ(instance->Initialize(&controller), AAX_SUCCESS);
  for (AAX_CTypeID foreign : {AAX_FourCC("Kwen"), AAX_FourCC("KRV2"), AAX_CTypeID(0)})
  {
    // Preset values show that a refused call writes 0 to the size and leaves the chunk's size and
    // bytes alone.
    uint32_t size = 99;
    EXPECT_EQ(instance->GetChunkSize(foreign, &size), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(size, 0u);
    Chunk chunk(52);
    std::memset(chunk.data(), 0x5a, 52);
    EXPECT_EQ(instance->GetChunk(foreign, chunk.get()), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(chunk.get()->fSize, 52);
    EXPECT_EQ(static_cast<uint8_t>(chunk.data()[0]), 0x5a);

    const std::vector<uint8_t> record = Record(394, 558, 1.0f, {50.0, 500.0, 50.0, 50.0, 0.0});
    std::memcpy(chunk.data(), record.data(), record.size());
    EXPECT_EQ(instance->SetChunk(foreign, chunk.get()), AAX_ERROR_INVALID_CHUNK_ID);
  }
  // After all the refused calls the state is still the default, with no change counted and nothing
  // posted.
  EXPECT_EQ(State(instance), Record(0, 0, 0.0f, {0.0, 100.0, 0.0, 100.0, 1.0}));
  int32_t changes = -1;
  instance->GetNumberOfChanges(&changes);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(controller.Posts().empty());
  instance->Release();
}

TEST_F(AaxInstance, FetchesTheStateIntoTheHostsChunkTouchingNothingElse)
{
  AAX_IEffectParameters* instance = Create();
  uint32_t size = 0;
  EXPECT_EQ(instance->GetChunkSize(AAX_FourCC("KRV1"), &size), AAX_SUCCESS);
  EXPECT_EQ(size, 52u);
  // A chunk larger than the state and filled with a marker shows that exactly 52 bytes are
  // written.
  Chunk chunk(64);
  AAX_SPlugInChunk* c = chunk.get();
  c->fVersion = 7;
  c->fManufacturerID = 1;
  c->fProductID = 2;
  c->fPlugInID = 3;
  c->fChunkID = 4;
  std::strcpy(c->fName, "host's name");
  std::memset(chunk.data(), 0x77, 64);
  EXPECT_EQ(instance->GetChunk(AAX_FourCC("KRV1"), c), AAX_SUCCESS);
  EXPECT_EQ(c->fSize, 52);
  EXPECT_EQ(std::vector<uint8_t>(chunk.data(), chunk.data() + 52), Record(0, 0, 0.0f, {0.0, 100.0, 0.0, 100.0, 1.0}));
  EXPECT_EQ(static_cast<uint8_t>(chunk.data()[52]), 0x77);
  // The header fields other than fSize belong to the host and are left as they were.
  EXPECT_EQ(c->fVersion, 7);
  EXPECT_EQ(c->fManufacturerID, 1u);
  EXPECT_EQ(c->fProductID, 2u);
  EXPECT_EQ(c->fPlugInID, 3u);
  EXPECT_EQ(c->fChunkID, 4u);
  EXPECT_STREQ(c->fName, "host's name");
  instance->Release();
}

struct RestoreCase
{
  const char* title;
  std::vector<uint8_t> data;
  int32_t sizeField; // -1000: the data's length
  // The state afterwards; empty where only the plug-in class's own restore says.
  std::vector<uint8_t> stateAfter;
};

// What the plug-in class itself makes of the first `size` bytes, from the same start.
std::vector<uint8_t> ReferenceRestore(const std::vector<uint8_t>& data, int32_t size)
{
  // A fresh plug-in gets the same Mix change as the AAX instance receives before its restore, so
  // both start from the same state.
  Karvel reference(nullptr);
  reference.SetParameterValueFromHost(kMix, 0.5);
  iplug::IByteChunk in;
  // Clamps the size into 0..data length: -8 and INT32_MIN read nothing, 20 reads 20 bytes, and
  // larger sizes read all of the data.
  in.PutBytes(data.data(), std::max(0, std::min<int32_t>(size, static_cast<int32_t>(data.size()))));
  reference.ReadState(in, 0);
  iplug::IByteChunk out;
  reference.WriteState(out);
  return std::vector<uint8_t>(out.GetData(), out.GetData() + out.Size());
}

class AaxRestore : public AaxInstance, public ::testing::WithParamInterface<RestoreCase>
{
};

TEST_P(AaxRestore, ReadsTheChunkAndTellsTheHostAndEditor)
{
  const RestoreCase& rc = GetParam();
  AAX_IEffectParameters* instance = Create();
  Controller controller(44100.0f, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  ASSERT_EQ(instance->Initialize(&controller), AAX_SUCCESS);
  // A non-default starting point: what the chunk does not hold stays.
  ASSERT_EQ(instance->UpdateParameterNormalizedValue("4", 0.5), AAX_SUCCESS);

  Chunk chunk(static_cast<int32_t>(rc.data.size()));
  if (!rc.data.empty())
    std::memcpy(chunk.data(), rc.data.data(), rc.data.size());
  // -1000 selects the data's length; any other value goes into fSize unchanged, even when it
  // disagrees with the buffer.
  chunk.get()->fSize = rc.sizeField == -1000 ? static_cast<int32_t>(rc.data.size()) : rc.sizeField;
  EXPECT_EQ(instance->SetChunk(AAX_FourCC("KRV1"), chunk.get()), AAX_SUCCESS);

  const std::vector<uint8_t> state = State(instance);
  // The AAX result must equal what the plug-in class makes of the same bytes and size.
  EXPECT_EQ(state, ReferenceRestore(rc.data, chunk.get()->fSize)) << rc.title;
  if (!rc.stateAfter.empty())
  {
    EXPECT_EQ(state, rc.stateAfter) << rc.title;
  }
  int32_t changes = -1;
  instance->GetNumberOfChanges(&changes);
  // A restore counts as exactly one change.
  EXPECT_EQ(changes, 1);

  // Each parameter's normalised value is handed to its AAX parameter, in order.
  const double ranges[5][2] = {{0, 100}, {10, 1000}, {0, 100}, {0, 100}, {0, 1}};
  std::vector<std::string> expectedPosts;
  for (int i = 0; i < 5; ++i)
  {
    double v;
    // The values start after the 12-byte editor record, 8 bytes each.
    std::memcpy(&v, state.data() + 12 + 8 * i, 8);
    // Hold at 500, for example, gives (500 - 10) / 990.
    const double normalized = (v - ranges[i][0]) / (ranges[i][1] - ranges[i][0]);
    expectedPosts.push_back(Format("set %d %.17g", i + 1, normalized));
    EXPECT_EQ(Normalized(instance, std::to_string(i + 1).c_str()), normalized);
  }
  // One post per parameter, in order from 1 to 5.
  EXPECT_EQ(controller.Posts(), expectedPosts);
  instance->Release();
}

// A full record with out-of-range values, which come back constrained (Hold 5 rises to its minimum
// 10, the fifth value 0.6 becomes 1); 44 bytes, the editor record plus four values; 56 bytes with
// four extra ignored; the editor record alone; empty data, which keeps the Mix of 50 set before;
// and size fields that are negative or shorter than the data.
INSTANTIATE_TEST_SUITE_P(
  Cases, AaxRestore,
  ::testing::Values(
    RestoreCase{"full record, constrained", Record(394, 558, 1.5f, {37.25, 5.0, 50.0, 25.0, 0.6}), -1000,
                Record(394, 558, 1.5f, {37.25, 10.0, 50.0, 25.0, 1.0})},
    RestoreCase{"44 bytes: four parameters", [] { auto r = Record(1, 2, 0.5f, {10, 20, 30, 40, 0}); r.resize(44); return r; }(), -1000,
                {}},
    RestoreCase{"56 bytes: the last four are ignored", [] { auto r = Record(0, 0, 0.0f, {60, 600, 60, 60, 0}); r.insert(r.end(), {1, 2, 3, 4}); return r; }(), -1000,
                Record(0, 0, 0.0f, {60, 600, 60, 60, 0})},
    RestoreCase{"12 bytes: the editor record", Record(300, 400, 1.25f, {}), -1000, {}},
    RestoreCase{"empty", {}, -1000, Record(0, 0, 0.0f, {0, 100, 0, 50, 1})},
    RestoreCase{"negative size: read as empty", Record(394, 558, 1.0f, {90, 900, 90, 90, 0}), -8,
                Record(0, 0, 0.0f, {0, 100, 0, 50, 1})},
    RestoreCase{"size far below zero", Record(394, 558, 1.0f, {90, 900, 90, 90, 0}), INT32_MIN,
                Record(0, 0, 0.0f, {0, 100, 0, 50, 1})},
    RestoreCase{"size shorter than the data", Record(394, 558, 1.0f, {90, 900, 90, 90, 0}), 20, {}}),
  [](const ::testing::TestParamInfo<RestoreCase>& info) { return "case" + std::to_string(info.index); });

// -----------------------------------------------------------------------------------
// Editor

TEST_F(AaxInstance, TheEditorObjectOpensAndClosesTheInstancesEditor)
{
  AAX_IEffectParameters* instance = Create();
  Controller controller(44100.0f, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  ASSERT_EQ(instance->Initialize(&controller), AAX_SUCCESS);
  AAX_IEffectGUI* gui = effect->GuiProc()();
  ASSERT_NE(gui, nullptr);
  gui->AddRef();
  ViewContainer container;
  // The editor object refuses a container until it is attached to an instance.
  EXPECT_EQ(gui->SetViewContainer(&container), AAX_ERROR_NULL_OBJECT); // not attached yet
  ASSERT_EQ(gui->Initialize(instance), AAX_SUCCESS);
  int32_t w = 0, h = 0;
  EXPECT_EQ(gui->GetViewSize(&w, &h), AAX_SUCCESS);
  // 394 by 558 is the editor's size before anything has resized it.
  EXPECT_EQ(w, 394);
  EXPECT_EQ(h, 558);

  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  EXPECT_EQ(gui->TimerWakeup(), AAX_SUCCESS);
  ASSERT_EQ(instance->UpdateParameterNormalizedValue("3", 0.25), AAX_SUCCESS);
  EXPECT_EQ(instance->TimerWakeup(), AAX_SUCCESS);
  // While open the saved editor record is the editor's own size.
  EXPECT_EQ(State(instance), Record(394, 558, 1.0f, {0, 100, 25, 100, 1}));
  // A restore resizes the open editor, and the host's container is told the new size.
  {
    const std::vector<uint8_t> record = Record(500, 600, 1.0f, {0, 100, 25, 100, 1});
    Chunk chunk(static_cast<int32_t>(record.size()));
    std::memcpy(chunk.data(), record.data(), record.size());
    ASSERT_EQ(instance->SetChunk(AAX_FourCC("KRV1"), chunk.get()), AAX_SUCCESS);
  }
  // The restore's 500 by 600 record resizes the open editor, and the container is told once.
  EXPECT_EQ(container.sizes, (std::vector<std::pair<int32_t, int32_t>>{{500, 600}}));
  EXPECT_EQ(gui->GetViewSize(&w, &h), AAX_SUCCESS);
  EXPECT_EQ(w, 500);
  EXPECT_EQ(h, 600);
  // Closing detaches the container; the instance keeps the last editor size for its next save.
  ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
  // Closed: the size is remembered.
  EXPECT_EQ(State(instance), Record(500, 600, 1.0f, {0, 100, 25, 100, 1}));

  // The editor object holds the instance while attached.
  EXPECT_EQ(instance->Release(), 1u);
  // The editor object holds a reference: releasing the test's own leaves the instance at 1, and
  // both objects still count as live.
  EXPECT_EQ(module.CanUnloadNow(), 2);
  // The editor object's last release also drops its reference to the instance, which frees both.
  EXPECT_EQ(gui->Release(), 0u);
  EXPECT_EQ(module.CanUnloadNow(), 0);
}

TEST_F(AaxInstance, TheEditorObjectRefusesAForeignInstance)
{
  AAX_IEffectGUI* gui = effect->GuiProc()();
  gui->AddRef();
  // A null instance is refused, and the editor object's release still frees it.
  EXPECT_EQ(gui->Initialize(nullptr), AAX_ERROR_NULL_OBJECT);
  gui->Release();
  EXPECT_EQ(module.CanUnloadNow(), 0);
}

} // namespace
