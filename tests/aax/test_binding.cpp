// Karvel's AAX binding and the framework's component builder, linked directly:
// descriptions for other plug-in names and layout texts than the module's own.

#include "AaxHost.h"
#include "KarvelAAX.h"

#include "AAX_Exception.h"
#include "AAX_Exports.h"
#include "AAX_Host.h"

#include <gtest/gtest.h>

using namespace aaxhost;
using iplug::AaxSetupRecord;
using iplug::IOConfig;

namespace {

// Builds a configuration from channel counts, one vector entry per bus in each direction.
IOConfig Config(std::vector<int> inputs, std::vector<int> outputs)
{
  IOConfig c;
  c.buses[iplug::kInput] = std::move(inputs);
  c.buses[iplug::kOutput] = std::move(outputs);
  return c;
}

class Binding : public ::testing::Test
{
protected:
  void SetUp() override { AAX_SetHostServices(&services); }
  void TearDown() override { AAX_SetHostServices(nullptr); }
  HostServices services;
};

// -----------------------------------------------------------------------------------
// Stem formats

TEST_F(Binding, StemFormatOfEveryChannelCount)
{
  // Each row pairs a channel count with its expected stem format; 0, 11 to 15, 17, 32 and negative
  // counts all share one code, the same one answered for wildcard and missing buses.
  const struct
  {
    int channels;
    uint32_t code;
  } table[] = {{1, 0x00000001},  {2, 0x00010002},  {3, 0x00020003},  {4, 0x000e0004},  {5, 0x00050005},
               {6, 0x00060006},  {7, 0x000b0007},  {8, 0x000c0008},  {9, 0x00120009},  {10, 0x000d000a},
               {16, 0x00130010}, {0, 0xff9c0000},  {11, 0xff9c0000}, {12, 0xff9c0000}, {13, 0xff9c0000},
               {14, 0xff9c0000}, {15, 0xff9c0000}, {17, 0xff9c0000}, {32, 0xff9c0000}, {-1, 0xff9c0000},
               {INT32_MIN, 0xff9c0000}};
  for (const auto& row : table)
  {
    // Output bus 0 stays at two channels while input bus 0 and output bus 1 carry the tested
    // count, so reading the wrong bus index would show up as the two-channel code.
    const IOConfig config = Config({row.channels}, {2, row.channels});
    EXPECT_EQ(static_cast<uint32_t>(GetAaxStemFormat(iplug::kInput, 0, config)), row.code) << row.channels;
    EXPECT_EQ(static_cast<uint32_t>(GetAaxStemFormat(iplug::kOutput, 1, config)), row.code) << row.channels;
  }
  // "*" as the layout text writes it.
  const iplug::IoLayoutInfo star = iplug::ParseIoLayouts("*-*");
  ASSERT_EQ(star.configs.size(), 1u);
  EXPECT_EQ(static_cast<uint32_t>(GetAaxStemFormat(iplug::kInput, 0, star.configs[0])), 0xff9c0000u);
  EXPECT_EQ(static_cast<uint32_t>(GetAaxStemFormat(iplug::kOutput, 0, star.configs[0])), 0xff9c0000u);
  // A bus the configuration does not have.
  EXPECT_EQ(static_cast<uint32_t>(GetAaxStemFormat(iplug::kOutput, 3, Config({2}, {2}))), 0xff9c0000u);
}

// -----------------------------------------------------------------------------------
// Records

TEST_F(Binding, RecordDefaults)
{
  // A freshly constructed record, before FillAaxSetup or DescribeAaxComponent touch it.
  const AaxSetupRecord r;
  EXPECT_EQ(r.mWantsInputMIDI, 0);
  EXPECT_STREQ(r.mInputMIDIName, "InputMIDI");
  EXPECT_EQ(r.mInputMIDIMask, 0xffffu);
  EXPECT_EQ(r.mNumAdditionalInputMIDINodes, 0);
  EXPECT_EQ(r.mWantsOutputMIDI, 0);
  EXPECT_STREQ(r.mOutputMIDIName, "OutputMIDI");
  EXPECT_EQ(r.mOutputMIDIMask, 0xffffu);
  EXPECT_EQ(r.mWantsGlobalMIDI, 0);
  EXPECT_EQ(r.mWantsTransport, 0);
  EXPECT_EQ(r.mNumAuxOutputStems, 0);
  // Every aux stem slot, used or not, defaults to 1.
  for (int k = 0; k < iplug::kMaxAuxOutputStems; ++k)
    EXPECT_EQ(r.mAuxStemFormats[k], 1);
  EXPECT_EQ(r.mHybridInputStemFormat, AAX_eStemFormat_None);
  EXPECT_EQ(r.mHybridOutputStemFormat, AAX_eStemFormat_None);
  EXPECT_EQ(r.mMainInputStem, 1);
  EXPECT_EQ(r.mMainOutputStem, 1);
  EXPECT_EQ(r.mProperty60Flag, 1);
  EXPECT_EQ(r.mSideChainFlag, 0);
  EXPECT_EQ(r.mAddProperty151, 0);
  EXPECT_EQ(r.mAddProperty304, 0);
  EXPECT_EQ(r.mMakerCode, 0x6e6f6e65u);
  EXPECT_EQ(r.mProductCode, 0x6e6f6e65u);
  EXPECT_EQ(r.mNativeTypeCode, 0x6e6f6e65u);
  EXPECT_EQ(r.mOfflineTypeCode, 0x6e6f6e65u);
  EXPECT_EQ(r.mProperty56Value, 0);
}

TEST_F(Binding, FillsARecordForOneConfiguration)
{
  AaxSetupRecord r;
  // With one input and one output bus, both main stems take the one-channel code and no aux stems
  // are made.
  FillAaxSetup(Config({1}, {1}), AAX_FourCC("IEF1"), AAX_FourCC("IEA1"), r);
  EXPECT_EQ(r.mMainInputStem, 0x00000001);
  EXPECT_EQ(r.mMainOutputStem, 0x00000001);
  EXPECT_EQ(r.mNumAuxOutputStems, 0);
  EXPECT_EQ(r.mMakerCode, AAX_FourCC("Kwen"));
  EXPECT_EQ(r.mProductCode, AAX_FourCC("KRV1"));
  // The type codes passed in are stored unchanged as the native and offline codes.
  EXPECT_EQ(r.mNativeTypeCode, 0x49454631u);
  EXPECT_EQ(r.mOfflineTypeCode, 0x49454131u);
  EXPECT_EQ(r.mProperty60Flag, 1);
  EXPECT_EQ(r.mWantsInputMIDI, 0);
  // Both MIDI names become kMidiNodeName and both masks drop to 1, yet neither MIDI node is
  // wanted; only transport is turned on.
  EXPECT_STREQ(r.mInputMIDIName, "Karvel Midi");
  EXPECT_EQ(r.mInputMIDIMask, 1u);
  EXPECT_EQ(r.mWantsOutputMIDI, 0);
  EXPECT_STREQ(r.mOutputMIDIName, "Karvel Midi");
  EXPECT_EQ(r.mOutputMIDIMask, 1u);
  EXPECT_EQ(r.mWantsTransport, 1);
  EXPECT_EQ(r.mProperty56Value, 0);
  EXPECT_EQ(r.mSideChainFlag, 0);
}

TEST_F(Binding, ThreeOutputBusesGiveTwoNumberedAuxStems)
{
  AaxSetupRecord r;
  // Output buses after the first become aux stems named by their one-based bus number: buses 2 and
  // 3 of {2, 1, 6} give "Output 2" with one channel and "Output 3" with six.
  FillAaxSetup(Config({2}, {2, 1, 6}), AAX_FourCC("IEF2"), AAX_FourCC("IEA2"), r);
  EXPECT_EQ(r.mMainOutputStem, 0x00010002);
  ASSERT_EQ(r.mNumAuxOutputStems, 2);
  EXPECT_STREQ(r.mAuxStemNames[0], "Output 2");
  EXPECT_EQ(r.mAuxStemFormats[0], 0x00000001);
  EXPECT_STREQ(r.mAuxStemNames[1], "Output 3");
  EXPECT_EQ(r.mAuxStemFormats[1], 0x00060006);
  // The unused third slot keeps its default.
  EXPECT_EQ(r.mAuxStemFormats[2], 1);

  // And what the host sees of them.
  Collection collection;
  // The layout text "2-2.1.6" writes the same three output buses as the configuration above.
  EXPECT_EQ(DescribeAaxEffectFor(&collection, "Karvel", "2-2.1.6"), AAX_SUCCESS);
  ASSERT_NE(collection.Effect(), nullptr);
  ASSERT_EQ(collection.Effect()->components.size(), 1u);
  const ComponentDescriptor& c = *collection.Effect()->components[0];
  ASSERT_EQ(c.auxStems.size(), 2u);
  EXPECT_EQ(c.auxStems[0].name, "Output 2");
  EXPECT_EQ(c.auxStems[0].stemFormat, 0x00000001);
  EXPECT_EQ(c.auxStems[1].name, "Output 3");
  EXPECT_EQ(c.auxStems[1].stemFormat, 0x00060006);
  // Each aux stem gets its own context field.
  EXPECT_NE(c.auxStems[0].field, c.auxStems[1].field);
}

// -----------------------------------------------------------------------------------
// Names

struct NameCase
{
  const char* name;
  std::vector<std::string> lines;
};

// Runs each NameCase through the binding with the plain "1-1 2-2" layout.
class BindingNames : public Binding, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(BindingNames, OneEffectAndOnePackageNamePerLine)
{
  Collection collection;
  // The name is split at "\n" and reading stops at the first empty line, so "One\n\nThree" gives
  // only "One" and "\nKarvel" gives no name, while a trailing newline adds nothing.
  EXPECT_EQ(DescribeAaxEffectFor(&collection, GetParam().name, "1-1 2-2"), AAX_SUCCESS);
  ASSERT_NE(collection.Effect(), nullptr);
  EXPECT_EQ(collection.Effect()->names, GetParam().lines);
  EXPECT_EQ(collection.packageNames, GetParam().lines);
  // Each name is followed by its package name.
  std::vector<std::string> nameCalls;
  // Keeps only the name calls from the recorded log, so their order can be checked.
  for (const std::string& line : collection.recorder.Log())
    if (line.find(".AddName(") != std::string::npos || line.find(".AddPackageName(") != std::string::npos)
      nameCalls.push_back(line);
  std::vector<std::string> expected;
  for (const std::string& l : GetParam().lines)
  {
    expected.push_back("effect1.AddName(\"" + l + "\") -> 0");
    expected.push_back("collection.AddPackageName(\"" + l + "\") -> 0");
  }
  EXPECT_EQ(nameCalls, expected);
  // The rest of the description goes on in any case.
  EXPECT_EQ(collection.Effect()->categories, std::vector<uint32_t>{2});
  // Even with no names at all, the category and both components are still described.
  EXPECT_EQ(collection.Effect()->components.size(), 2u);
}

// Covers one and several lines, a trailing newline, an empty middle line, an empty text and a
// leading newline.
INSTANTIATE_TEST_SUITE_P(Cases, BindingNames,
                         ::testing::Values(NameCase{"Karvel", {"Karvel"}}, NameCase{"Karvel\nGate", {"Karvel", "Gate"}},
                                           NameCase{"Karvel\n", {"Karvel"}}, NameCase{"One\n\nThree", {"One"}},
                                           NameCase{"", {}}, NameCase{"\nKarvel", {}},
                                           NameCase{"A\nB\nC", {"A", "B", "C"}}));

// -----------------------------------------------------------------------------------
// Layouts

TEST_F(Binding, SideChainLayoutDescribesOnlyTheOneInputBusConfigurations)
{
  Collection collection;
  // Two configurations yield a single component here, and that component carries the side-chain
  // input.
  EXPECT_EQ(DescribeAaxEffectFor(&collection, "Karvel", "1-1 1.1-1"), AAX_SUCCESS);
  ASSERT_NE(collection.Effect(), nullptr);
  ASSERT_EQ(collection.Effect()->components.size(), 1u);
  const ComponentDescriptor& c = *collection.Effect()->components[0];
  EXPECT_GE(c.sideChainIn, 0);
  EXPECT_EQ(c.Property(AAX_eProperty_SideChainInput), 1);
  // The one described component takes the first pair of type codes.
  EXPECT_EQ(c.Property(AAX_eProperty_NativeTypeCode), 0x49454631);
  EXPECT_EQ(c.Property(AAX_eProperty_AudioSuiteTypeCode), 0x49454131);
  ASSERT_NE(c.processProperties, nullptr);
  // 116 comes before 56.
  ASSERT_GE(c.processProperties->properties.size(), 2u);
  EXPECT_EQ(c.processProperties->properties[0].first, 116);
  EXPECT_EQ(c.processProperties->properties[1].first, 56);

  // The n-th described configuration takes the n-th codes.
  Collection second;
  // Three configurations give two components, and the codes follow the order of description: the
  // first component gets the first native code, the second gets the second and also carries the
  // side chain.
  EXPECT_EQ(DescribeAaxEffectFor(&second, "Karvel", "2.1-2 1-1 2-2"), AAX_SUCCESS);
  ASSERT_NE(second.Effect(), nullptr);
  ASSERT_EQ(second.Effect()->components.size(), 2u);
  EXPECT_EQ(second.Effect()->components[0]->Property(AAX_eProperty_InputStemFormat), 0x00000001);
  EXPECT_EQ(second.Effect()->components[0]->Property(AAX_eProperty_NativeTypeCode), 0x49454631);
  EXPECT_EQ(second.Effect()->components[1]->Property(AAX_eProperty_InputStemFormat), 0x00010002);
  EXPECT_EQ(second.Effect()->components[1]->Property(AAX_eProperty_NativeTypeCode), 0x49454632);
  EXPECT_EQ(second.Effect()->components[1]->Property(AAX_eProperty_SideChainInput), 1);
}

TEST_F(Binding, WithoutSideChainThereIsNoSideChainInput)
{
  Collection collection;
  EXPECT_EQ(DescribeAaxEffectFor(&collection, "Karvel", "1-1 2-2"), AAX_SUCCESS);
  for (const ComponentDescriptor* c : collection.Effect()->components)
  {
    EXPECT_EQ(c->sideChainIn, -1);
    EXPECT_EQ(c->Property(AAX_eProperty_SideChainInput), -1);
    EXPECT_TRUE(c->auxStems.empty());
    ASSERT_EQ(c->midiNodes.size(), 1u);
    EXPECT_EQ(c->midiNodes[0].nodeType, AAX_eMIDINodeType_Transport);
  }
}

TEST_F(Binding, EachCheckSiteReportsItsOwnLine)
{
  // Expected reports: for "1-1 2-2" one after each of the two configurations plus one at the end;
  // the side-chain layout describes one component, so one configuration report plus the end
  // report.
  struct
  {
    const char* layout;
    size_t reports;
  } cases[] = {{"1-1 2-2", 3}, {"1-1 1.1-1", 2}};
  std::vector<int32_t> lines[2];
  for (int i = 0; i < 2; ++i)
  {
    services.Clear();
    Collection collection;
    // The first AddCategory call answers 0x20; the error stays in the combined result, so every
    // later check site reports it and the whole description answers 0x20.
    collection.recorder.rules = {{"effect.AddCategory", 1, 0x20}};
    EXPECT_EQ(DescribeAaxEffectFor(&collection, "Karvel", cases[i].layout), 0x20);
    for (const AssertReport& r : services.Reports())
    {
      EXPECT_EQ(r.condition, "err == AAX_SUCCESS");
      lines[i].push_back(r.line);
    }
    ASSERT_EQ(lines[i].size(), cases[i].reports);
  }
  // Plain layout: configuration site twice, then the end site.
  EXPECT_EQ(lines[0][0], lines[0][1]);
  EXPECT_NE(lines[0][0], lines[0][2]);
  // Side-chain layout: a configuration site of its own, then the same end site.
  EXPECT_NE(lines[1][0], lines[0][0]);
  EXPECT_NE(lines[1][0], lines[0][2]);
  EXPECT_EQ(lines[1][1], lines[0][2]);
}

TEST_F(Binding, NoEffectDescriptorReturnsNullObjectAndAddsNothing)
{
  Collection collection;
  // Occurrence 0 applies the rule to every NewDescriptor call, and with -1 the recorder answers
  // null.
  collection.recorder.rules = {{"collection.NewDescriptor", 0, -1}};
  // Without an effect descriptor nothing else is called: the log holds one line and no check site
  // reports.
  EXPECT_EQ(DescribeAaxEffectFor(&collection, "Karvel", "1-1 2-2"), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(collection.recorder.Log().size(), 1u);
  EXPECT_TRUE(services.Reports().empty());
}

// -----------------------------------------------------------------------------------
// The framework's component builder with every option of the record

TEST_F(Binding, ComponentWithEveryOptionInItsOrder)
{
  Collection collection;
  AAX_IEffectDescriptor* effect = collection.NewDescriptor();
  AaxSetupRecord r;
  // Sets every option of the record, so that each option's node or property and their order can be
  // checked.
  r.mWantsInputMIDI = 1;
  r.mInputMIDIName = "In";
  r.mInputMIDIMask = 3;
  r.mNumAdditionalInputMIDINodes = 20; // more than the limit: 15
  r.mWantsOutputMIDI = 1;
  r.mWantsGlobalMIDI = 1;
  r.mWantsTransport = 1;
  r.mNumAuxOutputStems = 1;
  std::snprintf(r.mAuxStemNames[0], sizeof r.mAuxStemNames[0], "Aux");
  r.mAuxStemFormats[0] = 0x00010002;
  r.mHybridInputStemFormat = 0x00000001;
  r.mHybridOutputStemFormat = 0x00010002;
  r.mSideChainFlag = 1;
  r.mAddProperty151 = 1;
  r.mAddProperty304 = 1;
  r.mProperty56Value = 9;
  r.mMakerCode = 1;
  r.mProductCode = 2;
  r.mNativeTypeCode = 3;
  // mOfflineTypeCode stays 'none': no property 14.
  EXPECT_EQ(iplug::DescribeAaxComponent(effect, r), AAX_SUCCESS);

  auto* desc = collection.created[0].get();
  ASSERT_EQ(desc->components.size(), 1u);
  const ComponentDescriptor& c = *desc->components[0];
  // One input node, 15 additional ones (capped from 20), then the output, global and transport
  // nodes: 19 in all.
  ASSERT_EQ(c.midiNodes.size(), 1u + 15u + 1u + 1u + 1u);
  EXPECT_EQ(c.midiNodes[0].name, "In");
  EXPECT_EQ(c.midiNodes[0].mask, 3u);
  EXPECT_EQ(c.midiNodes[16].nodeType, AAX_eMIDINodeType_LocalOutput);
  EXPECT_EQ(c.midiNodes[17].nodeType, AAX_eMIDINodeType_Global);
  EXPECT_EQ(c.midiNodes[18].nodeType, AAX_eMIDINodeType_Transport);
  EXPECT_EQ(c.midiNodes[18].name, "Transport");
  EXPECT_EQ(c.midiNodes[18].mask, 0xffffu);
  ASSERT_EQ(c.auxStems.size(), 1u);
  EXPECT_EQ(c.auxStems[0].name, "Aux");

  // The process properties in the order they are added with every option set, with 304 last and
  // given 0.
  const std::vector<std::pair<int32_t, uint32_t>> expected = {
    {151, 1}, {91, 0x00010002}, {90, 0x00000001}, {116, 1}, {56, 9}, {51, 1}, {52, 1}, {60, 1},
    {300, 1}, {306, 1},         {11, 1},          {12, 2},  {13, 3}, {304, 0}};
  ASSERT_NE(c.processProperties, nullptr);
  EXPECT_EQ(c.processProperties->properties, expected);
  EXPECT_NE(c.processProc, nullptr);

  // Every context field is distinct.
  std::vector<AAX_CFieldIndex> fields = {c.audioIn, c.audioOut, c.bufferLength, c.instance, c.sideChainIn, c.auxStems[0].field};
  for (const MIDINode& n : c.midiNodes)
    fields.push_back(n.field);
  // Sorting puts equal fields next to each other, so adjacent_find finds any duplicate among the
  // audio, buffer, instance, side-chain, aux and MIDI fields.
  std::sort(fields.begin(), fields.end());
  EXPECT_EQ(std::adjacent_find(fields.begin(), fields.end()), fields.end());
  EXPECT_GE(fields.front(), 0);
}

TEST_F(Binding, OnlyOneHybridFormatAddsNoHybridProperty)
{
  Collection collection;
  AAX_IEffectDescriptor* effect = collection.NewDescriptor();
  AaxSetupRecord r;
  // Only the input hybrid format is set; properties 90 and 91 need both formats, so neither is
  // added.
  r.mHybridInputStemFormat = 0x00000001;
  EXPECT_EQ(iplug::DescribeAaxComponent(effect, r), AAX_SUCCESS);
  const ComponentDescriptor& c = *collection.created[0]->components[0];
  // Property answers -1 for a property that was never added.
  EXPECT_EQ(c.Property(90), -1);
  EXPECT_EQ(c.Property(91), -1);
  EXPECT_EQ(c.Property(306), -1); // no transport
  EXPECT_TRUE(c.midiNodes.empty());
}

TEST_F(Binding, AFailedComponentCallThrowsItsResult)
{
  Collection collection;
  // The third AddProperty call answers -33.
  collection.recorder.rules = {{"properties.AddProperty", 3, -33}};
  AAX_IEffectDescriptor* effect = collection.NewDescriptor();
  try
  {
    iplug::DescribeAaxComponent(effect, AaxSetupRecord());
    FAIL() << "no exception";
  }
  catch (const AAX::Exception::ResultError& e)
  {
    // DescribeAaxComponent throws the failed call's result instead of returning it, and the
    // half-built component is never added to the effect.
    EXPECT_EQ(e.Result(), -33);
  }
  EXPECT_TRUE(collection.created[0]->components.empty());
  const std::vector<std::string> traces = services.Traces();
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0], "AAX_CheckedResult - throwing AAX_Result(-33)");
}

TEST_F(Binding, RegistrationAnswersOtherExceptionsWithUnknownException)
{
  // AAXRegisterPlugin around a description that raises something else than a result.
  struct Throwing final : AAX_ICollection
  {
    // Throws a std::exception; the next collection throws a plain int, so both kinds of exception
    // reach the registration's handler.
    AAX_IEffectDescriptor* NewDescriptor() override { throw std::runtime_error("out of luck"); }
    AAX_Result AddEffect(const char*, AAX_IEffectDescriptor*) override { return 0; }
    AAX_Result SetManufacturerName(const char*) override { return 0; }
    AAX_Result AddPackageName(const char*) override { return 0; }
    AAX_Result SetPackageVersion(uint32_t) override { return 0; }
  } throwing;
  EXPECT_EQ(AAXRegisterPlugin(&throwing), AAX_ERROR_UNKNOWN_EXCEPTION);
  struct ThrowingInt final : AAX_ICollection
  {
    AAX_IEffectDescriptor* NewDescriptor() override { throw 42; }
    AAX_Result AddEffect(const char*, AAX_IEffectDescriptor*) override { return 0; }
    AAX_Result SetManufacturerName(const char*) override { return 0; }
    AAX_Result AddPackageName(const char*) override { return 0; }
    AAX_Result SetPackageVersion(uint32_t) override { return 0; }
  } throwingInt;
  EXPECT_EQ(AAXRegisterPlugin(&throwingInt), AAX_ERROR_UNKNOWN_EXCEPTION);
  // A std::exception is traced with its message, anything else as "unknown", and both answer
  // AAX_ERROR_UNKNOWN_EXCEPTION.
  EXPECT_EQ(services.Traces(), (std::vector<std::string>{"AAXRegisterPlugin exception caught: out of luck",
                                                         "AAXRegisterPlugin exception caught: unknown"}));
}

} // namespace
