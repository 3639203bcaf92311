// Control behaviours: frame choice, knob drag and wheel, switch clicks, the road of a
// user change, the value bubble, the corner handle, hover tracking, Karvel's layout,
// and controls built from a picture that is missing.

#include "EditorTestSupport.h"
#include "Karvel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

using namespace iplug;
using namespace edtest;

namespace {

// Karvel with an open headless editor.
struct KarvelEditor
{
  Karvel k{nullptr};
  IGraphics* g = nullptr;
  KarvelEditor()
  {
    k.OpenWindow(nullptr);
    g = k.GetUI();
  }
  ~KarvelEditor() { k.CloseWindow(); }
  // dynamic_cast gives null when the control at i is not an IBitmapControl, so callers check the
  // result.
  IBitmapControl* Control(int i) const { return dynamic_cast<IBitmapControl*>(g->GetControl(i)); }
  // Control list: backdrop, Gate, Hold, Filter, Mix, Bypass.
  IBKnobControl* Knob(int paramIdx) const { return dynamic_cast<IBKnobControl*>(g->GetControl(1 + paramIdx)); }
  IBSwitchControl* Switch() const { return dynamic_cast<IBSwitchControl*>(g->GetControl(5)); }
  double Value(int paramIdx) const { return k.ParamAt(paramIdx)->Value(); }
};

// Drags with the left button from (x, y) by dy in steps of step units (upwards: dy < 0).
void DragVertically(IGraphics* g, float x, float y, float dy, float step, IMouseMod mod = IMouseMod(true))
{
  // The left button is forced on while Shift and Ctrl are kept from the caller's mod.
  mod.L = true;
  g->OnMouseDown(x, y, mod);
  // The number of steps is rounded: dy = −512 with step 8 gives 64 steps of −8, and dy = 20 gives
  // lround(2.5) = 3 steps, moving 24.
  const int n = static_cast<int>(std::lround(std::fabs(dy / step)));
  const float d = dy < 0 ? -step : step;
  for (int i = 0; i < n; ++i)
  {
    y += d;
    // Each event carries the new position and the step (0, d) as its delta.
    g->OnMouseDrag(x, y, 0.f, d, mod);
  }
  g->OnMouseUp(x, y, mod);
}

} // namespace

TEST(FrameChoice, FollowsTheRoundingRuleWithinTheStrip)
{
  // The cases pin frame = 1 + round(v × (n − 1)), with halves rounding up, within 1 to n. For
  // 1/120 of 61 frames, 60/120 = 0.5 gives frame 2, and the next double down stays at frame 1.
  // 90/990 × 60 ≈ 5.45 gives frame 6. Out-of-range values are held to 1 or n, and NaN and strips
  // of 0 or 1 frame give frame 1.
  const double justBelow = std::nextafter(1.0 / 120.0, 0.0);
  struct Case
  {
    double v;
    int n;
    int frame;
  } cases[] = {
    {0.0, 61, 1},  {0.5, 61, 31},  {1.0, 61, 61},  {1.0 / 120.0, 61, 2}, {justBelow, 61, 1},
    {90.0 / 990.0, 61, 6}, {-0.5, 61, 1}, {1.5, 61, 61}, {0.0, 2, 1},   {0.49, 2, 1},
    {0.5, 2, 2},   {1.0, 2, 2},    {0.7, 1, 1},   {0.7, 0, 1},         {std::numeric_limits<double>::quiet_NaN(), 61, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FrameForValue(c.v, c.n), c.frame) << c.v << " of " << c.n;
}

TEST(KarvelLayout, ControlsSettingsAndFrames)
{
  KarvelEditor e;
  IGraphics* g = e.g;
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Width(), 394);
  EXPECT_EQ(g->Height(), 558);
  EXPECT_EQ(g->FPS(), 60);
  EXPECT_EQ(g->GetDrawScale(), 1.0f);
  EXPECT_EQ(g->resizeMode, 0);
  EXPECT_FALSE(g->layoutOnResize);
  EXPECT_TRUE(g->hoverTracking);
  EXPECT_EQ(g->touchInput, g->HasMultiTouchDigitizer() != 0);
  EXPECT_TRUE(g->HasFont("Roboto-Regular"));

  struct Row
  {
    const char* type;
    IRECT rect;
    int param;
    int frames;
    int frame; // for the defaults
    bool action;
  } rows[] = {
    {typeid(IBitmapControl).name(), {0, 0, 394, 558}, kNoParameter, 1, 1, false},
    {typeid(IBKnobControl).name(), {36, 79, 164, 207}, kGate, 61, 1, true},
    {typeid(IBKnobControl).name(), {229, 79, 357, 207}, kHold, 61, 6, true},
    {typeid(IBKnobControl).name(), {36, 350, 164, 478}, kFilter, 61, 1, true},
    {typeid(IBKnobControl).name(), {229, 350, 357, 478}, kMix, 61, 61, true},
    {typeid(IBSwitchControl).name(), {151, 233, 243, 325}, kBypass, 2, 2, false},
  };
  // Asserted first, so the loop never indexes past the six rows.
  ASSERT_EQ(g->NControls(), 6);
  for (int i = 0; i < 6; ++i)
  {
    SCOPED_TRACE(i);
    IBitmapControl* c = e.Control(i);
    ASSERT_NE(c, nullptr);
    // typeid of the dereferenced pointer is the dynamic type, so the exact class is compared, not
    // merely one the cast accepts.
    EXPECT_STREQ(typeid(*c).name(), rows[i].type);
    EXPECT_EQ(c->GetRECT(), rows[i].rect);
    EXPECT_EQ(c->GetParamIdx(), rows[i].param);
    EXPECT_EQ(c->GetStrip().frames, rows[i].frames);
    EXPECT_EQ(c->GetStrip().scale, 2);
    EXPECT_EQ(c->CurrentFrame(), rows[i].frame);
    EXPECT_EQ(static_cast<bool>(c->GetActionFunction()), rows[i].action);
    EXPECT_EQ(c->GetTag(), kNoTag);
    EXPECT_EQ(c->GetGroup(), "");
  }
  const StripImage& knob = e.Control(1)->GetStrip();
  EXPECT_EQ(knob.width, 128);
  EXPECT_EQ(knob.height, 7838);
  // 7838 / 61 is about 128.5; the frame height comes out at 128, the knob's width.
  EXPECT_EQ(knob.FrameHeight(), 128);
  EXPECT_EQ(knob.name, "KNOB.png");
  for (int p = kGate; p <= kMix; ++p)
  {
    EXPECT_EQ(e.Knob(p)->GetGearing(), 4.0);
    EXPECT_EQ(e.Knob(p)->GetDirection(), EDirection::Vertical);
  }

  ICornerResizerControl* handle = g->GetResizeHandle();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->GetRECT(), IRECT(375, 539, 393, 557));
  EXPECT_EQ(handle->GetSize(), 20.0f);
  EXPECT_EQ(handle->CurrentColor(), IColor(10, 0, 0, 0));

  IBubbleControl* bubble = g->GetValueBubble();
  ASSERT_NE(bubble, nullptr);
  EXPECT_TRUE(bubble->IsHidden());
  EXPECT_EQ(bubble->GetFillColor(), IColor(255, 255, 255, 255));
  EXPECT_EQ(bubble->GetOutlineColor(), IColor(255, 0, 0, 0));
  EXPECT_EQ(bubble->GetRoundness(), 5.0f);
  const IText& t = bubble->GetTextStyle();
  EXPECT_EQ(t.fontID, "Roboto-Regular");
  EXPECT_EQ(t.size, 14.f);
  EXPECT_EQ(t.fgColor, IColor(255, 0, 0, 0));
  EXPECT_EQ(t.textEntryBGColor, IColor(255, 255, 255, 255));
  EXPECT_EQ(t.textEntryFGColor, IColor(255, 0, 0, 0));
  EXPECT_EQ(t.angle, 0.f);
  EXPECT_EQ(t.align, EAlign::Center);
  EXPECT_EQ(t.valign, EVAlign::Middle);

  // Hit-testing: the handle before the list, the list from last to first.
  EXPECT_EQ(g->GetControlAt(380, 545), handle);
  // (100, 143) lies in both the backdrop and Gate's knob; Gate wins because it comes later in the
  // list.
  EXPECT_EQ(g->GetControlAt(100, 143), g->GetControl(1));
  // (197, 279) is the switch's centre: (151 + 243) / 2 and (233 + 325) / 2.
  EXPECT_EQ(g->GetControlAt(197, 279), g->GetControl(5));
  // Only the backdrop covers (5, 5).
  EXPECT_EQ(g->GetControlAt(5, 5), g->GetControl(0));
}

TEST(KarvelLayout, SwitchClicksAlternateAndADoubleClickCountsAsAClick)
{
  KarvelEditor e;
  IBSwitchControl* sw = e.Switch();
  ASSERT_NE(sw, nullptr);
  const IMouseMod left(true);
  // Bypass starts at 1 (frame 2 in the layout table), so the first click gives 0; the frame is
  // always the value plus one.
  const int seq[] = {0, 1, 0, 1};
  for (int expected : seq)
  {
    e.g->OnMouseDown(197, 279, left);
    e.g->OnMouseUp(197, 279, left);
    EXPECT_EQ(e.Value(kBypass), expected);
    EXPECT_EQ(e.k.bypassSwitch.load(), expected);
    EXPECT_EQ(sw->CurrentFrame(), expected + 1);
  }
  // Press, release, double-click, release: two steps, 1 -> 0 -> 1.
  e.g->OnMouseDown(197, 279, left);
  e.g->OnMouseUp(197, 279, left);
  EXPECT_EQ(e.Value(kBypass), 0);
  // After the click just made, the double-click toggles once more and the following release adds
  // nothing.
  e.g->OnMouseDblClick(197, 279, left);
  e.g->OnMouseUp(197, 279, left);
  EXPECT_EQ(e.Value(kBypass), 1);
  // The right button does nothing.
  e.g->OnMouseDown(197, 279, IMouseMod(false, true));
  e.g->OnMouseUp(197, 279, IMouseMod(false, true));
  EXPECT_EQ(e.Value(kBypass), 1);
}

TEST(KarvelLayout, KnobDragCoversTheRangeIn512UnitsOr5120WithShiftOrCtrl)
{
  struct Case
  {
    const char* what;
    IMouseMod mod;
    double start; // Gate in per cent
    float dy;
    double expected;
  } cases[] = {
    {"512 up", IMouseMod(true), 0.0, -512.f, 100.0},
    {"1024 up stays at the top", IMouseMod(true), 0.0, -1024.f, 100.0},
    {"256 down from the top", IMouseMod(true), 100.0, 256.f, 50.0},
    {"512 up with Shift", IMouseMod(true, false, true), 0.0, -512.f, 10.0},
    {"512 up with Ctrl", IMouseMod(true, false, false, true), 0.0, -512.f, 10.0},
    {"128 up from 25", IMouseMod(true), 25.0, -128.f, 50.0},
    {"down below the bottom", IMouseMod(true), 10.0, 200.f, 0.0},
  };
  // The numbers in the table: 512 units up cover 0 to 100, 256 down from 100 give 50, 128 up from
  // 25 give 50, and Shift or Ctrl make 512 units worth only 10.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    KarvelEditor e;
    e.k.SetParameterValue(kGate, c.start);
    // Pushes the new value to the bound knob, so the drag starts from c.start and not from the
    // knob's previous value.
    e.k.SendParameterValueFromDelegate(kGate, e.k.ParamAt(kGate)->GetNormalized());
    // (100, 143) is over the Gate knob; the drag moves 8 units per event.
    DragVertically(e.g, 100, 143, c.dy, 8.f, c.mod);
    EXPECT_NEAR(e.Value(kGate), c.expected, 1e-9);
    // The threshold mirrors the knob: Gate at 75 gives 25.
    EXPECT_NEAR(e.k.negThresholdDb.load(), 100.0 - c.expected, 1e-9);
    EXPECT_NEAR(e.Knob(kGate)->GetValue(), c.expected / 100.0, 1e-12);
  }
}

TEST(KarvelLayout, DragValueClampsAtEachStepSoTheWayBackStartsAtOnce)
{
  KarvelEditor e;
  IMouseMod left(true);
  e.g->OnMouseDown(100, 143, left);
  // Only the delta moves the value; the position stays put. 800 units are more than the 512 of the
  // range, and the value stops at 1 on every step.
  for (int i = 0; i < 100; ++i)
    e.g->OnMouseDrag(100, 143, 0, -8.f, left); // 800 units up: clamped at 1
  EXPECT_DOUBLE_EQ(e.Value(kGate), 100.0);
  // 128 of 512 units is a quarter, giving 75 at once. If the 288 extra units had been kept, this
  // step would leave Gate at 100.
  e.g->OnMouseDrag(100, 143, 0, 128.f, left); // a quarter of the range back down
  EXPECT_NEAR(e.Value(kGate), 75.0, 1e-9);
  e.g->OnMouseUp(100, 143, left);
}

TEST(KarvelLayout, PointerIsHiddenWhileAKnobIsDragged)
{
  KarvelEditor e;
  EXPECT_FALSE(e.g->IsMouseCursorHidden());
  e.g->OnMouseDown(100, 143, IMouseMod(true));
  EXPECT_TRUE(e.g->IsMouseCursorHidden());
  e.g->OnMouseDrag(100, 140, 0, -3, IMouseMod(true));
  EXPECT_TRUE(e.g->IsMouseCursorHidden());
  e.g->OnMouseUp(100, 140, IMouseMod(true));
  EXPECT_FALSE(e.g->IsMouseCursorHidden());
  // The switch does not hide it.
  e.g->OnMouseDown(197, 279, IMouseMod(true));
  EXPECT_FALSE(e.g->IsMouseCursorHidden());
  e.g->OnMouseUp(197, 279, IMouseMod(true));
}

TEST(KarvelLayout, WheelNotchesStepOneHundredthOrOneThousandth)
{
  struct Case
  {
    const char* what;
    IMouseMod mod;
    int units;
    double expected;
  } cases[] = {
    {"one notch up", IMouseMod(), 120, 51.0},
    {"one notch up with Ctrl", IMouseMod(false, false, false, true), 120, 50.1},
    {"one notch up with Shift", IMouseMod(false, false, true), 120, 50.1},
    {"one notch down", IMouseMod(), -120, 49.0},
    {"two notches", IMouseMod(), 240, 52.0},
    {"a fraction of a notch is dropped", IMouseMod(), 119, 50.0},
    {"one and a half notches count as one", IMouseMod(), 180, 51.0},
    {"half a notch down is dropped", IMouseMod(), -60, 50.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    KarvelEditor e;
    e.k.SetParameterValue(kGate, 50.0);
    // Normalised 0.5 is 50 % on Gate's 0 to 100 range.
    e.k.SendParameterValueFromDelegate(kGate, 0.5);
    e.g->OnMouseWheel(100, 143, c.mod, c.units);
    EXPECT_NEAR(e.Value(kGate), c.expected, 1e-9);
  }
  // The wheel is limited to the range.
  KarvelEditor e;
  e.k.SetParameterValue(kMix, 100.0);
  e.k.SendParameterValueFromDelegate(kMix, 1.0);
  // (293, 414) is the Mix knob's centre; three notches up from 100 stay at 100.
  e.g->OnMouseWheel(293, 414, IMouseMod(), 360);
  EXPECT_EQ(e.Value(kMix), 100.0);
}

TEST(KarvelLayout, KnobDoubleClickAndRightClickOpenNoEntryAndChangeNothing)
{
  KarvelEditor e;
  const double before = e.Value(kHold);
  // (293, 143) is the Hold knob's centre. A double-click and a right-button drag follow there.
  e.g->OnMouseDblClick(293, 143, IMouseMod(true));
  e.g->OnMouseUp(293, 143, IMouseMod(true));
  e.g->OnMouseDown(293, 143, IMouseMod(false, true));
  e.g->OnMouseDrag(293, 100, 0, -43, IMouseMod(false, true));
  e.g->OnMouseUp(293, 100, IMouseMod(false, true));
  EXPECT_EQ(e.Value(kHold), before);
  // The count is unchanged, so no text entry control was added.
  EXPECT_EQ(e.g->NControls(), 6);
}

TEST(KarvelLayout, BubbleShowsDisplayTextAndUnitAboveTheKnobTopCentre)
{
  KarvelEditor e;
  IBubbleControl* b = e.g->GetValueBubble();
  ASSERT_NE(b, nullptr);

  // Dragging Hold: the bubble follows the value and hides at the release.
  e.g->OnMouseDown(293, 143, IMouseMod(true));
  e.g->OnMouseDrag(293, 138, 0, -5.f, IMouseMod(true));
  ASSERT_FALSE(b->IsHidden());
  // The parameter's display text followed by its unit.
  const std::string expected = e.k.ParamAt(kHold)->GetDisplayText() + " ms";
  EXPECT_EQ(b->GetText(), expected);
  // Index 2 is the Hold knob.
  EXPECT_EQ(b->GetCaller(), e.g->GetControl(2));
  const IRECT r = b->GetRECT();
  EXPECT_FLOAT_EQ(r.MW(), 293.f); // (229 + 357) / 2
  // The bubble's bottom sits on the knob's top edge at 79.
  EXPECT_FLOAT_EQ(r.B, 79.f);
  EXPECT_GE(r.W(), 50.f);
  EXPECT_GE(r.H(), 20.f);
  e.g->OnMouseUp(293, 138, IMouseMod(true));
  EXPECT_TRUE(b->IsHidden());

  // The wheel on Gate at 0: "1 %"; the bubble hides by itself after about a second.
  e.g->OnMouseWheel(100, 143, IMouseMod(), 120);
  ASSERT_FALSE(b->IsHidden());
  EXPECT_EQ(b->GetText(), "1 %");
  EXPECT_FLOAT_EQ(b->GetRECT().MW(), 100.f);
  // At 60 frames per second, 59 frames leave the bubble shown and the 60th hides it.
  for (int i = 0; i < 59; ++i)
    e.g->OnFrame();
  EXPECT_FALSE(b->IsHidden());
  e.g->OnFrame();
  EXPECT_TRUE(b->IsHidden());
}

TEST(Controls, BubbleGoesBelowTheKnobWhenThereIsNoRoomAbove)
{
  HeadlessEditor h;
  IGraphics* g = h.g.get();
  g->RegisterEditorFont("Roboto-Regular", "Roboto-Regular.ttf");
  g->AttachValueBubble(DefaultTextStyle);
  const StripImage knob = g->LoadStripImage("KNOB.png", 61);
  // This knob's top is at 5, too close to the edge for the bubble to fit above it.
  IControl* high = g->AttachEditorControl(new IBKnobControl(10, 5, knob, 0));
  IControl* low = g->AttachEditorControl(new IBKnobControl(200, 300, knob, 1));
  SetControlAction(high, [](IControl* c) { ShowValueBubbleAction(c); });
  SetControlAction(low, [](IControl* c) { ShowValueBubbleAction(c); });

  // (74, 69) is the centre of the high knob at 10..138 × 5..133.
  g->OnMouseWheel(74, 69, IMouseMod(), 120);
  IBubbleControl* b = g->GetValueBubble();
  EXPECT_EQ(b->GetText(), "1 %");
  EXPECT_FLOAT_EQ(b->GetRECT().T, 133.f); // below the knob (5 + 128)
  EXPECT_GE(b->GetRECT().H(), 20.f);
  EXPECT_GE(b->GetRECT().L, 0.f);

  // (264, 364) is the centre of the low knob at 200..328 × 300..428, which has room above.
  g->OnMouseWheel(264, 364, IMouseMod(), 120);
  EXPECT_FLOAT_EQ(b->GetRECT().B, 300.f); // above
  EXPECT_FLOAT_EQ(b->GetRECT().MW(), 264.f);
}

TEST(Controls, BubbleContentInsideThePaddingIsAtLeastTheMinimum)
{
  HeadlessEditor h;
  IGraphics* g = h.g.get();
  ASSERT_TRUE(g->RegisterEditorFont("Roboto-Regular", "Roboto-Regular.ttf"));
  IText large = DefaultTextStyle;
  large.size = 40.f;
  struct Case
  {
    const char* text;
    const IText* style;
    float minW, minH;
  };
  const Case cases[] = {
    {"", &DefaultTextStyle, 50, 20},                    // nothing to measure
    {"1 %", &DefaultTextStyle, 50, 20},                 // text narrower and lower than the minimum
    {"1000.0 ms and more", &DefaultTextStyle, 50, 20},  // wider text
    {"1 %", &large, 50, 20},                            // higher and wider text
    {"1 %", &DefaultTextStyle, 80, 30},                 // another minimum
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.text) + " size " + std::to_string(c.style->size));
    float tw = 0.f, th = 0.f;
    g->MeasureText(*c.style, c.text, tw, th);
    IBubbleControl bubble(*c.style);
    bubble.SetGraphics(g);
    // The point given is the bubble's bottom centre.
    bubble.Show(nullptr, 200.f, 300.f, c.text, c.minW, c.minH);
    const IRECT r = bubble.GetRECT();
    const float contentW = r.W() - 2.f * IBubbleControl::kPadX;
    const float contentH = r.H() - 2.f * IBubbleControl::kPadY;
    // The content width is the larger of the minimum and the measured text rounded up; the height
    // follows the same rule.
    EXPECT_EQ(contentW, std::max(c.minW, std::ceil(tw)));
    EXPECT_EQ(contentH, std::max(c.minH, std::ceil(th)));
    EXPECT_FLOAT_EQ(r.MW(), 200.f);
    EXPECT_FLOAT_EQ(r.B, 300.f);
  }
  // The short text really is below the minimum, the long one above it.
  float tw = 0.f, th = 0.f;
  g->MeasureText(DefaultTextStyle, "1 %", tw, th);
  EXPECT_LT(tw, 50.f);
  EXPECT_LT(th, 20.f);
  g->MeasureText(DefaultTextStyle, "1000.0 ms and more", tw, th);
  EXPECT_GT(tw, 50.f);
  g->MeasureText(large, "1 %", tw, th);
  EXPECT_GT(th, 20.f);

  // Karvel's knobs ask for that minimum: the bubble of "1 %" is 62 x 26.
  Karvel k(nullptr);
  k.OpenWindow(nullptr);
  k.GetUI()->OnMouseWheel(100.f, 143.f, IMouseMod(), 120);
  const IRECT kr = k.GetUI()->GetValueBubble()->GetRECT();
  EXPECT_EQ(k.GetUI()->GetValueBubble()->GetText(), "1 %");
  // Since "1 %" measures below 50 × 20, the content is 50 × 20; 62 and 26 mean a padding of 6 on
  // each side and 3 above and below.
  EXPECT_EQ(kr.W(), 62.f);
  EXPECT_EQ(kr.H(), 26.f);
  k.CloseWindow();
}

TEST(Controls, UserChangeStoresInformsUpdatesThenRunsTheAction)
{
  HeadlessEditor h;
  IGraphics* g = h.g.get();
  const StripImage knob = g->LoadStripImage("KNOB.png", 61);
  IControl* c = g->AttachEditorControl(new IBKnobControl(0, 0, knob, 1));
  Recorder& rec = h.delegate.rec;
  SetControlAction(c, [&rec](IControl* caller) {
    rec.log.push_back("action " + std::to_string(caller->GetValue()));
  });
  // (64, 64) is the centre of the knob at 0, 0. The log shows the order: begin, inform with the
  // normalised value, update with the plain value, action, end.
  g->OnMouseWheel(64, 64, IMouseMod(), 120);
  const std::vector<std::string> wheel = {"begin 1", "inform 1 0.01", "update 1 1", "action 0.010000", "end 1"};
  EXPECT_EQ(rec.log, wheel);

  rec.log.clear();
  g->OnMouseDown(64, 64, IMouseMod(true));
  // 64 units are 64/512 = 0.125; added to the 0.01 left by the wheel, that makes 0.135.
  g->OnMouseDrag(64, 0, 0, -64.f, IMouseMod(true));
  g->OnMouseUp(64, 0, IMouseMod(true));
  const std::vector<std::string> drag = {"begin 1", "inform 1 0.135", "update 1 13.5", "action 0.135000", "end 1"};
  EXPECT_EQ(rec.log, drag);
}

TEST(Controls, SwitchWithMoreFramesStepsAndWraps)
{
  HeadlessEditor h;
  IGraphics* g = h.g.get();
  StripImage strip = g->LoadStripImage("KNOB.png", 5); // five frames of a tall picture
  IControl* sw = g->AttachEditorControl(new IBSwitchControl(0, 0, strip, 0));
  // Five frames give steps of 1/4; after 1.0 the next click wraps to 0.
  const double seq[] = {0.25, 0.5, 0.75, 1.0, 0.0, 0.25};
  for (double v : seq)
  {
    g->OnMouseDown(10, 10, IMouseMod(true));
    g->OnMouseUp(10, 10, IMouseMod(true));
    EXPECT_DOUBLE_EQ(sw->GetValue(), v);
  }
}

TEST(Controls, HostValuesReachTheBoundControls)
{
  KarvelEditor e;
  e.k.SetParameterValue(kMix, 50.0);
  e.k.SendParameterValueFromDelegate(kMix, e.k.ParamAt(kMix)->GetNormalized());
  // Mix at 50 is normalised 0.5: 1 + round(0.5 × 60) = 31.
  EXPECT_EQ(e.Knob(kMix)->CurrentFrame(), 31);
  // 100/120 % is normalised 1/120, exactly half a frame step, so it rounds up to frame 2. This
  // time the control is reached through UpdateControlsFromParams.
  e.k.SetParameterValue(kGate, 100.0 / 120.0);
  e.k.UpdateControlsFromParams();
  EXPECT_EQ(e.Knob(kGate)->CurrentFrame(), 2);
}

TEST(Controls, CornerHandleScalesByTheSmallerDistanceRatioWithinTheLimits)
{
  KarvelEditor e;
  IGraphics* g = e.g;
  ICornerResizerControl* handle = g->GetResizeHandle();
  ASSERT_NE(handle, nullptr);
  // Pointer positions in window pixels; the window divides by its current scale.
  auto drag = [&](float px, float py) {
    const float s = g->GetTotalScale();
    g->OnMouseDrag(px / s, py / s, 1.f, 1.f, IMouseMod(true));
  };
  // (384, 548) is inside the handle; the press turns it opaque black.
  g->OnMouseDown(384, 548, IMouseMod(true));
  EXPECT_EQ(handle->CurrentColor(), IColor(255, 0, 0, 0));
  // 576/384 = 1.5 and 900/548 ≈ 1.64; the smaller ratio wins, giving a window of 394 × 1.5 = 591
  // by 558 × 1.5 = 837.
  drag(576, 900); // ratios 1.5 and 1.64
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.5f);
  EXPECT_EQ(g->Width(), 394);
  EXPECT_EQ(g->Height(), 558);
  EXPECT_EQ(g->WindowWidth(), 591);
  EXPECT_EQ(g->WindowHeight(), 837);
  // Ratios above 5 are held at the upper limit of 2.0, giving 788 × 1116.
  drag(2000, 2000);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 2.0f);
  EXPECT_EQ(g->WindowWidth(), 788);
  EXPECT_EQ(g->WindowHeight(), 1116);
  // 100/384 ≈ 0.26 is held at the lower limit of 0.5, giving 197 × 279.
  drag(100, 100);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 0.5f);
  EXPECT_EQ(g->WindowWidth(), 197);
  EXPECT_EQ(g->WindowHeight(), 279);
  // Ratios 1.2 and 1.25; 1.2 wins.
  drag(384 * 1.2f, 548 * 1.25f);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.2f);
  g->OnMouseUp(460, 685, IMouseMod(true));
  EXPECT_FALSE(handle->IsDragging());
  g->Draw();
  // After a draw, the pixel buffer is as wide as the scaled window.
  EXPECT_EQ(g->GetPixels().Width(), g->WindowWidth());

  // The handle stays in the corner of the logical size.
  EXPECT_EQ(handle->GetRECT(), IRECT(375, 539, 393, 557));
  // A double-click restores scale 1.
  g->OnMouseDblClick(384, 548, IMouseMod(true));
  g->OnMouseUp(384, 548, IMouseMod(true));
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.0f);
  // The scale set with the handle is the one saved.
  g->OnMouseDown(384, 548, IMouseMod(true));
  // 576/384 and 822/548 are both 1.5.
  drag(576, 822);
  g->OnMouseUp(576, 822, IMouseMod(true));
  IByteChunk chunk;
  e.k.WriteState(chunk);
  float scale = 0;
  // The scale is read as a 32-bit float at byte offset 8 of the written state.
  chunk.GetFloat32(scale, 8);
  EXPECT_FLOAT_EQ(scale, 1.5f);
}

TEST(Controls, HoverEnterAndLeaveFollowThePointerWhenTracked)
{
  KarvelEditor e;
  IGraphics* g = e.g;
  IBKnobControl* gate = e.Knob(kGate);
  ICornerResizerControl* handle = g->GetResizeHandle();

  g->OnMouseOver(100, 143, IMouseMod());
  EXPECT_TRUE(gate->GetMouseIsOver());
  EXPECT_EQ(g->GetMouseOverControl(), gate);
  // (200, 20) is covered only by the backdrop.
  g->OnMouseOver(200, 20, IMouseMod()); // the backdrop
  EXPECT_FALSE(gate->GetMouseIsOver());
  EXPECT_TRUE(g->GetControl(0)->GetMouseIsOver());

  // (385, 550) is inside the handle, whose colour turns opaque black on hover.
  g->OnMouseOver(385, 550, IMouseMod());
  EXPECT_TRUE(handle->GetMouseIsOver());
  EXPECT_EQ(handle->CurrentColor(), IColor(255, 0, 0, 0));
  g->Draw();
  // (391, 555) lies inside the handle's rectangle.
  const RGBA over = PixelOf(g->GetPixels(), 391, 555);
  EXPECT_EQ(over.r + over.g + over.b, 0); // opaque black
  g->OnMouseOut();
  EXPECT_FALSE(handle->GetMouseIsOver());
  EXPECT_EQ(handle->CurrentColor(), IColor(10, 0, 0, 0));

  // Without hover tracking no control hears of the pointer.
  g->hoverTracking = false;
  g->OnMouseOver(100, 143, IMouseMod());
  EXPECT_FALSE(gate->GetMouseIsOver());
}

TEST(Controls, MissingPicturesAndFontLeaveEmptyControlsThatDrawNothing)
{
  HeadlessEditor h;
  IGraphics* g = h.g.get();
  // A missing file gives an invalid strip with no image and zero sizes and frames, but the
  // requested name is kept.
  const StripImage none = g->LoadStripImage("NOWHERE.png", 61);
  EXPECT_FALSE(none.IsValid());
  EXPECT_EQ(none.image, nullptr);
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.height, 0);
  EXPECT_EQ(none.frames, 0);
  EXPECT_EQ(none.name, "NOWHERE.png");
  EXPECT_FALSE(g->RegisterEditorFont("Nowhere", "Nowhere.ttf"));

  g->AttachBackdrop("NOWHERE.png");
  g->AttachValueBubble(DefaultTextStyle);
  IControl* knob = g->AttachEditorControl(new IBKnobControl(36, 79, none, 0));
  IControl* sw = g->AttachEditorControl(new IBSwitchControl(151, 233, none, 1));
  SetControlAction(knob, [](IControl* c) { ShowValueBubbleAction(c); });
  // With a zero-sized picture, each control's rectangle collapses to its top-left point.
  EXPECT_EQ(knob->GetRECT(), IRECT(36, 79, 36, 79));
  EXPECT_EQ(sw->GetRECT(), IRECT(151, 233, 151, 233));
  EXPECT_EQ(g->GetControl(0)->GetRECT(), IRECT(0, 0, 0, 0));

  // Nothing can be hit, nothing is drawn but the empty buffer.
  EXPECT_EQ(g->GetControlAt(36, 79), nullptr);
  g->OnMouseDown(36, 79, IMouseMod(true));
  g->OnMouseUp(36, 79, IMouseMod(true));
  g->Draw();
  // The backdrop's corner, the Gate knob's centre and the switch's centre in Karvel's layout.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{100, 143}, std::pair{197, 279}})
  {
    const RGBA p = PixelOf(g->GetPixels(), x, y);
    EXPECT_EQ(p.r + p.g + p.b, 0);
  }
  // A bubble without a font still has its minimum content, 50 x 20 inside the padding.
  g->ShowBubbleControl(knob, 100, 79, "1 %", 50, 20);
  EXPECT_EQ(g->GetValueBubble()->GetRECT().W(), 50.f + 2.f * IBubbleControl::kPadX);
  EXPECT_EQ(g->GetValueBubble()->GetRECT().H(), 20.f + 2.f * IBubbleControl::kPadY);
  // Drawing with the bubble shown and no font registered.
  g->Draw();
}
