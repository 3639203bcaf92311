// Parameters as hosts see them through the edit controller, the wrapper's bypass
// parameter, and the controller-side values.

#include "Karvel.h"
#include "ModuleFixture.h"

#include <cstring>
#include <string>

using namespace vst3test;

namespace {

// Holds one expected parameter description, looked up by index; id is what the controller must
// report for that index.
struct InfoCase
{
  int32_t index;
  v3_param_id id;
  const char* title;
  const char* units;
  int32_t steps;
  double defaultNormalized;
  int32_t flags;
};

// Converts a UTF-16 field of up to 128 units, the length of the fixed text fields checked here, to
// a string.
std::string Str(const int16_t* s)
{
  return FromUtf16(s, 128);
}

} // namespace

TEST(Vst3Params, InformationAsHostsSeeIt)
{
  Instance inst;
  auto* ctrl = inst.plug.Ctrl();
  auto** obj = inst.plug.controller;
  // There are five plug-in parameters plus the wrapper's own bypass.
  ASSERT_EQ(ctrl->get_parameter_count(obj), 6);
  // Hold's default of 90/990 follows from its 10 to 1000 ms range seen in the conversions below:
  // 100 ms gives (100 - 10) / 990. The last entry is the wrapper's bypass at id 65536, the only
  // list and bypass parameter, and the only one whose index and id differ.
  const InfoCase cases[] = {
    {0, 0, "Gate", "%", 0, 0.0, V3_PARAM_CAN_AUTOMATE},
    {1, 1, "Hold", "ms", 0, 90.0 / 990.0, V3_PARAM_CAN_AUTOMATE},
    {2, 2, "Filter", "%", 0, 0.0, V3_PARAM_CAN_AUTOMATE},
    {3, 3, "Mix", "%", 0, 1.0, V3_PARAM_CAN_AUTOMATE},
    {4, 4, "Bypass", "", 1, 1.0, V3_PARAM_CAN_AUTOMATE},
    {5, 65536, "Bypass", "", 1, 0.0, V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_LIST | V3_PARAM_IS_BYPASS},
  };
  for (const InfoCase& c : cases)
  {
    SCOPED_TRACE(c.index);
    v3_param_info info;
    // Filled with 0xAB so that any byte the call leaves unwritten, including the padding after
    // each text, shows up as a mismatch.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(ctrl->get_parameter_info(obj, c.index, &info), kOk);
    EXPECT_EQ(info.param_id, c.id);
    EXPECT_EQ(Str(info.title), c.title);
    EXPECT_EQ(Str(info.short_title), c.title);
    EXPECT_EQ(Str(info.units), c.units);
    EXPECT_EQ(info.step_count, c.steps);
    EXPECT_DOUBLE_EQ(info.default_normalised_value, c.defaultNormalized);
    EXPECT_EQ(info.unit_id, 0);
    EXPECT_EQ(info.flags, c.flags);
    // Texts are zero-filled to the end of their fields.
    for (size_t k = std::strlen(c.title); k < 128; ++k)
      ASSERT_EQ(info.title[k], 0);
    // After initialisation the controller side holds the defaults.
    EXPECT_DOUBLE_EQ(ctrl->get_parameter_normalised(obj, c.id), c.defaultNormalized);
  }
  v3_param_info info;
  // Index 6 is one past the last parameter, so both ends of the range are refused.
  EXPECT_EQ(ctrl->get_parameter_info(obj, 6, &info), kInvalidArgument);
  EXPECT_EQ(ctrl->get_parameter_info(obj, -1, &info), kInvalidArgument);
}

TEST(Vst3Params, PlainNormalisedAndTextConversions)
{
  Instance inst;
  auto* ctrl = inst.plug.Ctrl();
  auto** obj = inst.plug.controller;
  // Each case holds a normalised value, the plain value it maps to and the text shown for it.
  // Gate, Filter and Mix map linearly onto 0..100 and Hold onto 10 + 990 n, so 0.5 gives 505. Both
  // switches round: for id 4, 0.4 is 0 and 0.6 is 1, and the wrapper's bypass is on from 0.5.
  struct Case
  {
    v3_param_id id;
    double normalized;
    double plain;
    const char* text;
  } cases[] = {
    {0, 0.5, 50.0, "50"},      {0, 1.0, 100.0, "100"},   {1, 0.0, 10.0, "10"},   {1, 0.5, 505.0, "505"},
    {1, 1.0, 1000.0, "1000"},  {2, 0.25, 25.0, "25"},    {3, 0.0, 0.0, "0"},     {4, 0.4, 0.0, "0"},
    {4, 0.6, 1.0, "1"},        {65536, 0.0, 0.0, "off"}, {65536, 0.49, 0.0, "off"}, {65536, 0.5, 1.0, "on"},
    {65536, 1.0, 1.0, "on"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.id) + " at " + std::to_string(c.normalized));
    EXPECT_EQ(ctrl->normalised_parameter_to_plain(obj, c.id, c.normalized), c.plain);
    int16_t text[128];
    // Filled with 0x55 so the text comparison fails unless the call writes a terminated string.
    std::memset(text, 0x55, sizeof text);
    ASSERT_EQ(ctrl->get_parameter_string_for_value(obj, c.id, c.normalized, text), kOk);
    EXPECT_EQ(Str(text), c.text);
    double back = -1.0;
    // The text produced is parsed back and compared on its plain value, since a switch's text maps
    // back to 0 or 1 and not to the normalised value that produced it.
    ASSERT_EQ(ctrl->get_parameter_value_for_string(obj, c.id, text, &back), kOk);
    EXPECT_EQ(ctrl->normalised_parameter_to_plain(obj, c.id, back), c.plain);
  }
  // Plain values outside a range are clamped: Gate 150 gives 1, Gate -3 gives 0, and Hold 5 ms,
  // below its 10 ms floor, gives 0. Switch id 4 rounds 0.6 up to 1.
  struct PlainCase
  {
    v3_param_id id;
    double plain;
    double normalized;
  } plains[] = {
    {0, 50.0, 0.5}, {0, 150.0, 1.0}, {0, -3.0, 0.0}, {1, 505.0, 0.5}, {1, 5.0, 0.0},
    {4, 0.6, 1.0},  {4, 0.0, 0.0},   {65536, 1.0, 1.0}, {65536, 0.0, 0.0},
  };
  for (const PlainCase& c : plains)
    EXPECT_EQ(ctrl->plain_parameter_to_normalised(obj, c.id, c.plain), c.normalized) << c.id << " " << c.plain;

  int16_t text[128];
  double v = 0.0;
  ToUtf16("maybe", text, 128);
  // Text that is neither a number nor a switch word is refused with kFalse, while an unknown id
  // gives kInvalidArgument.
  EXPECT_EQ(ctrl->get_parameter_value_for_string(obj, 65536, text, &v), kFalse);
  ToUtf16("abc", text, 128);
  EXPECT_EQ(ctrl->get_parameter_value_for_string(obj, 0, text, &v), kFalse);
  ToUtf16("37.5 %", text, 128);
  // A trailing unit is accepted, so "37.5 %" on Filter gives 0.375.
  ASSERT_EQ(ctrl->get_parameter_value_for_string(obj, 2, text, &v), kOk);
  EXPECT_EQ(v, 0.375);
  EXPECT_EQ(ctrl->get_parameter_value_for_string(obj, 99, text, &v), kInvalidArgument);
  // 5 is an index but not an id, so it is refused just as 65537 is.
  EXPECT_EQ(ctrl->get_parameter_string_for_value(obj, 5, 0.5, text), kInvalidArgument);
  EXPECT_EQ(ctrl->get_parameter_string_for_value(obj, 65537, 0.5, text), kInvalidArgument);
}

TEST(Vst3Params, ControllerValuesAreStoredWithoutReachingTheProcessing)
{
  Instance inst;
  auto* ctrl = inst.plug.Ctrl();
  auto** obj = inst.plug.controller;
  EXPECT_EQ(ctrl->set_parameter_normalised(obj, 0, 0.8), kOk);
  EXPECT_EQ(ctrl->set_parameter_normalised(obj, 3, 0.25), kOk);
  EXPECT_EQ(ctrl->set_parameter_normalised(obj, 65536, 1.0), kOk);
  EXPECT_EQ(ctrl->get_parameter_normalised(obj, 0), 0.8);
  EXPECT_EQ(ctrl->get_parameter_normalised(obj, 3), 0.25);
  EXPECT_EQ(ctrl->get_parameter_normalised(obj, 65536), 1.0);
  // Id 6 exists only as an index past the end, so setting it is refused with kFalse.
  EXPECT_EQ(ctrl->set_parameter_normalised(obj, 6, 0.5), kFalse);
  // Out-of-range values are clamped: 2.0 is stored as 1.0.
  EXPECT_EQ(ctrl->set_parameter_normalised(obj, 1, 2.0), kOk);
  EXPECT_EQ(ctrl->get_parameter_normalised(obj, 1), 1.0);

  // The processing still runs with the defaults and without the wrapper's bypass.
  RunSpec plan;
  // Three blocks of 256, so the input has 768 frames.
  plan.blocks = {256, 256, 256};
  const Channels in = TestSignal(2, 768);
  // The reference run with no changes reflects the defaults, so a match shows that the
  // controller's values did not reach the processor.
  EXPECT_TRUE(SameSamples(RunModule(inst.plug, plan, in), RunReference(plan, in)));
  // Nothing reached the host's component handler either.
  EXPECT_TRUE(inst.plug.handler.Edits().empty());
}
