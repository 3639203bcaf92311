// The editor in real windows: Karvel's editor opened in-process into a window of the
// window system, and the editor of the built Karvel.vst3 opened through its IPlugView
// as a host opens it. Screenshots are compared with the headless rendering and with
// the picture strips; pointer input goes through the window system's messages.

#include "EditorTestSupport.h"
#include "Karvel.h"
#include "ViewHost.h"
#include "WindowSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include "graphics/IGraphicsLinux.h"
#endif

using namespace iplug;
using namespace edtest;

namespace {

const auto* const gDisplay = ::testing::AddGlobalTestEnvironment(new PrivateDisplayEnvironment);

std::vector<uint32_t> BufferPixels(const PixelBuffer& px)
{
  std::vector<uint32_t> out(px.Data(), px.Data() + static_cast<size_t>(px.Width()) * px.Height());
  for (auto& p : out)
    p &= 0xFFFFFF;
  return out;
}

int CountDifferent(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
  if (a.size() != b.size())
    return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i)
    n += a[i] != b[i] ? 1 : 0;
  return n;
}

// A screenshot as a PixelBuffer-like RGBA picture for the frame comparisons.
PixelBuffer AsBuffer(const std::vector<uint32_t>& shot, int w, int h)
{
  PixelBuffer b;
  b.Allocate(w, h);
  for (size_t i = 0; i < shot.size(); ++i)
    b.Data()[i] = 0xFF000000u | shot[i];
  return b;
}

void SavePNG(const char* name, const std::vector<uint32_t>& shot, int w, int h)
{
  const std::vector<uint8_t> rgba = AsBuffer(shot, w, h).ToRGBA();
  WritePNG(name, w, h, rgba.data());
}

// The Mix knob (frame 61 for the default 100 %) in a screenshot at scale 1.
void ExpectMixAtItsLastFrame(const std::vector<uint32_t>& shot, int w, int h)
{
  auto knob = EmbeddedPicture("KNOB@2X.PNG");
  auto bg = EmbeddedPicture("BG@2X.PNG");
  ASSERT_TRUE(knob && bg);
  const PixelBuffer b = AsBuffer(shot, w, h);
  const std::vector<uint8_t>& whole = bg->Resampled(0, 0, bg->width, bg->height, 394, 558);
  std::vector<uint8_t> back(128 * 128 * 4);
  for (int j = 0; j < 128; ++j)
    std::copy_n(whole.data() + (static_cast<size_t>(350 + j) * 394 + 229) * 4, 128 * 4, back.data() + j * 128 * 4);
  auto frame = [&](int f) { return knob->Resampled(0, (f - 1) * 257, 256, 256, 128, 128); };
  const double last = MeanDifference(b, 229, 350, 128, 128, frame(61), back);
  const double first = MeanDifference(b, 229, 350, 128, 128, frame(1), back);
  EXPECT_LT(last, 1.0);
  EXPECT_GT(first, 5.0 * last + 1.0);
}

// Karvel's editor in-process in a host window of its own, with the frames driven.
struct WindowedKarvel
{
  HostWindow host{800, 1150};
  Karvel k{nullptr};
  void* child = nullptr;
  WindowedKarvel()
  {
    if (!host.Ok())
      return;
    child = k.OpenWindow(host.Parent());
    Pump(300);
  }
  ~WindowedKarvel() { k.CloseWindow(); }
  // One round of the editor's frame driver (X11: its timer; Win32: the window's own).
  std::function<void()> Ticker()
  {
    return [this] {
#if !defined(_WIN32)
      if (auto* lg = dynamic_cast<IGraphicsLinux*>(k.GetUI()))
        lg->OnTimer();
#endif
    };
  }
  void Pump(int ms) { host.Pump(ms, Ticker()); }
};

// What a new headless Karvel draws after the given steps.
struct Rendering
{
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
};
template <typename Steps>
Rendering HeadlessRendering(Steps&& steps)
{
  Karvel expected(nullptr);
  expected.OpenWindow(nullptr);
  steps(expected);
  expected.GetUI()->Draw();
  const PixelBuffer& px = expected.GetUI()->GetPixels();
  Rendering r{BufferPixels(px), px.Width(), px.Height()};
  expected.CloseWindow();
  return r;
}

} // namespace

TEST(EditorWindow, KarvelEditorInAWindowShowsItsBufferAndTakesPointerInput)
{
  WindowedKarvel w;
  ASSERT_NE(w.child, nullptr) << "no window system";
  HostWindow& host = w.host;
  Karvel& k = w.k;
  IGraphics* g = k.GetUI();
  ASSERT_NE(g, nullptr);
  auto tick = w.Ticker();
  void* child = host.Child();
  ASSERT_EQ(child, w.child);
  int cw = 0, ch = 0;
  host.SizeOf(child, cw, ch);
  EXPECT_EQ(cw, 394);
  EXPECT_EQ(ch, 558);

  int sw = 0, sh = 0;
  std::vector<uint32_t> shot = host.Capture(child, sw, sh);
  ASSERT_EQ(sw, 394);
  ASSERT_EQ(sh, 558);
  EXPECT_EQ(CountDifferent(shot, BufferPixels(g->GetPixels())), 0);
  ExpectMixAtItsLastFrame(shot, sw, sh);

  // A click on the switch, then a double-click (two more steps).
  host.Press(child, 197, 279);
  host.Release(child, 197, 279);
  host.Pump(50, tick);
  EXPECT_EQ(k.ParamAt(kBypass)->Value(), 0.0);
  host.DoubleClick(child, 197, 279);
  host.Pump(50, tick);
  EXPECT_EQ(k.ParamAt(kBypass)->Value(), 0.0);

  // One wheel notch over Gate.
  host.Wheel(child, 100, 143, 1);
  host.Pump(50, tick);
  EXPECT_NEAR(k.ParamAt(kGate)->Value(), 1.0, 1e-9);

  // Mix dragged 64 pixels down: an eighth of the range. The hidden pointer goes back
  // to the press point after each step, so each step starts there.
  host.Press(child, 293, 414);
  host.Pump(20, tick);
  host.DragTo(child, 293, 446);
  host.Pump(20, tick);
  host.DragTo(child, 293, 446);
  host.Pump(20, tick);
  host.Release(child, 293, 446);
  host.Pump(50, tick);
  EXPECT_NEAR(k.ParamAt(kMix)->Value(), 87.5, 1e-9);

  // The corner handle scales the editor and its window.
  host.Press(child, 384, 548);
  host.Pump(20, tick);
  host.DragTo(child, 576, 822);
  host.Pump(50, tick);
  host.Release(child, 576, 822);
  host.Pump(200, tick);
  EXPECT_EQ(g->GetDrawScale(), 1.5f);
  host.SizeOf(child, cw, ch);
  EXPECT_EQ(cw, 591);
  EXPECT_EQ(ch, 837);
  shot = host.Capture(child, sw, sh);
  EXPECT_EQ(CountDifferent(shot, BufferPixels(g->GetPixels())), 0);

  k.CloseWindow();
  host.Pump(100);
  EXPECT_EQ(host.Child(), nullptr);
  EXPECT_EQ(k.RememberedScale(), 1.5f);
}

TEST(EditorWindow, RestoreOnAnotherThreadResizesTheWindowAtTheEditorsNextFrame)
{
  WindowedKarvel w;
  ASSERT_NE(w.child, nullptr) << "no window system";
  HostWindow& host = w.host;
  Karvel& k = w.k;
  IGraphics* g = k.GetUI();
  ASSERT_NE(g, nullptr);
  std::vector<std::pair<int, int>> notices;
  k.editorResizeListener = [&](int width, int height) { notices.emplace_back(width, height); };
  auto tick = w.Ticker();
  void* child = host.Child();
  ASSERT_EQ(child, w.child);

  // The host restores a state on a thread of its own while the editor keeps drawing.
  std::atomic<bool> done{false};
  std::thread restorer([&] {
    k.ReadState(SavedState(500, 700, 1.5f), 0);
    k.UpdateControlsFromParams();
    done.store(true);
  });
  while (!done.load())
    host.Pump(10, tick);
  restorer.join();
  EXPECT_EQ(g->Width(), 500);
  EXPECT_EQ(g->Height(), 700);
  EXPECT_EQ(g->GetDrawScale(), 1.5f);

  host.Pump(300, tick);
  int cw = 0, ch = 0;
  host.SizeOf(child, cw, ch);
  EXPECT_EQ(cw, 750);
  EXPECT_EQ(ch, 1050);
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back(), std::make_pair(750, 1050));
  int sw = 0, sh = 0;
  const std::vector<uint32_t> shot = host.Capture(child, sw, sh);
  ASSERT_EQ(sw, 750);
  ASSERT_EQ(sh, 1050);
  EXPECT_EQ(CountDifferent(shot, BufferPixels(g->GetPixels())), 0);

  k.editorResizeListener = nullptr;
  k.CloseWindow();
  host.Pump(100);
  EXPECT_EQ(k.RememberedWidth(), 500);
  EXPECT_EQ(k.RememberedScale(), 1.5f);
}

// ---------------------------------------------------------------------------------
// Size changes and knob drags in a window, as users meet them

TEST(EditorWindow, RestoreIntoTheOpenEditorShowsAllOfTheNewRenderingAtTheNextFrames)
{
  WindowedKarvel w;
  ASSERT_NE(w.child, nullptr) << "no window system";
  // Saved at 394 x 558, scale 1.5, with other knob positions: the window grows to
  // 591 x 837, and all of it shows the new picture without the pointer moving.
  const IByteChunk state = SavedState(394, 558, 1.5f, {62.0, 700.0, 35.0, 20.0, 0.0});
  auto restore = [&](Karvel& k) {
    k.ReadState(state, 0);
    k.UpdateControlsFromParams();
  };
  restore(w.k);
  w.Pump(300);
  int sw = 0, sh = 0;
  const std::vector<uint32_t> shot = w.host.Capture(w.child, sw, sh, false);
  ASSERT_EQ(sw, 591);
  ASSERT_EQ(sh, 837);
  EXPECT_EQ(CountDifferent(shot, HeadlessRendering(restore).pixels), 0);
}

TEST(EditorWindow, CornerDragStoppedMidwayShowsTheRenderingAtThatScale)
{
  WindowedKarvel w;
  ASSERT_NE(w.child, nullptr) << "no window system";
  // The handle pressed and dragged in three steps to 1.25 (pixels from the window's
  // corner), then held still.
  const int press[2] = {384, 548};
  const int steps[3][2] = {{420, 600}, {450, 640}, {480, 685}};
  w.host.Press(w.child, press[0], press[1]);
  w.Pump(50);
  for (const auto& p : steps)
  {
    w.host.DragTo(w.child, p[0], p[1]);
    w.Pump(50);
  }
  w.Pump(300);
  EXPECT_NEAR(w.k.GetUI()->GetDrawScale(), 1.25f, 1e-6f);
  int sw = 0, sh = 0;
  const std::vector<uint32_t> shot = w.host.Capture(w.child, sw, sh, false);
  // The same press and drag given to a headless editor, in its units as the window
  // gives them (pixels over the scale drawn at that moment).
  const Rendering expected = HeadlessRendering([&](Karvel& k) {
    IGraphics* g = k.GetUI();
    const IMouseMod left(true);
    g->OnMouseDown(press[0] / g->GetTotalScale(), press[1] / g->GetTotalScale(), left);
    int lastX = press[0], lastY = press[1];
    for (const auto& p : steps)
    {
      const float s = g->GetTotalScale();
      g->OnMouseDrag(p[0] / s, p[1] / s, (p[0] - lastX) / s, (p[1] - lastY) / s, left);
      lastX = p[0];
      lastY = p[1];
    }
  });
  ASSERT_EQ(sw, expected.width);
  ASSERT_EQ(sh, expected.height);
  EXPECT_NEAR(sw, 492, 1);
  EXPECT_NEAR(sh, 697, 1);
  EXPECT_EQ(CountDifferent(shot, expected.pixels), 0);
  w.host.Release(w.child, steps[2][0], steps[2][1]);
  w.Pump(50);
}

TEST(EditorWindow, KnobDragKeepsTheHiddenPointerAtThePressPoint)
{
  WindowedKarvel w;
  ASSERT_NE(w.child, nullptr) << "no window system";
  // Gate (at 0) pressed at its centre, 143 pixels below the screen's top, and dragged
  // up by 800 pixels with the real pointer: more than the 512 of the whole range and
  // more than there is room for above the knob.
  w.host.PointerPress(w.child, 100, 143);
  w.Pump(50);
  EXPECT_TRUE(w.k.GetUI()->IsMouseCursorHidden());
  for (int i = 0; i < 40; ++i)
  {
    w.host.PointerMoveBy(0, -20);
    w.Pump(20);
  }
  EXPECT_EQ(w.k.ParamAt(kGate)->Value(), 100.0);
  int px = 0, py = 0;
  w.host.PointerAt(w.child, px, py);
  EXPECT_EQ(px, 100);
  EXPECT_EQ(py, 143);
  // Steps still count one by one: 256 pixels down is half the range.
  for (int i = 0; i < 16; ++i)
  {
    w.host.PointerMoveBy(0, 16);
    w.Pump(20);
  }
  EXPECT_EQ(w.k.ParamAt(kGate)->Value(), 50.0);
  w.host.PointerRelease();
  w.Pump(100);
  // Shown again where the drag began.
  EXPECT_FALSE(w.k.GetUI()->IsMouseCursorHidden());
  w.host.PointerAt(w.child, px, py);
  EXPECT_EQ(px, 100);
  EXPECT_EQ(py, 143);
  EXPECT_EQ(w.k.ParamAt(kGate)->Value(), 50.0);
}

// ---------------------------------------------------------------------------------
// Through the built module

namespace {

// The module's editor view with the host's frame (and run loop on X11).
struct AttachedView
{
  TestRunLoop loop;
  TestFrame frame;
  v3_plugin_view** view = nullptr;
};

// Creates the module's editor view, attaches it to the host's window and runs the
// host's event loop for 400 ms.
::testing::AssertionResult Attach(ModuleInstance& m, HostWindow& host, AttachedView& v)
{
  v.view = m.CreateView("editor");
  if (!v.view)
    return ::testing::AssertionFailure() << "no editor view";
#if !defined(_WIN32)
  v.frame.loop = &v.loop;
#endif
  if (v3_cpp_obj(v.view)->set_frame(v.view, v.frame.AsFrame()) != V3_OK)
    return ::testing::AssertionFailure() << "set_frame failed";
  if (v3_cpp_obj(v.view)->attached(v.view, host.Parent(), kNativeType) != V3_OK)
    return ::testing::AssertionFailure() << "attached failed";
  host.Pump(400, [&] { v.loop.Dispatch(); });
  return ::testing::AssertionSuccess();
}

} // namespace

TEST(EditorWindow, ModuleViewSizeTypesAndContentScaleBeforeAttaching)
{
  ModuleInstance m;
  ASSERT_NE(m.plug.controller, nullptr);
  EXPECT_EQ(m.CreateView("something else"), nullptr);
  v3_plugin_view** view = m.CreateView("editor");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(v3_cpp_obj(view)->is_platform_type_supported(view, kNativeType), V3_OK);
  EXPECT_EQ(v3_cpp_obj(view)->is_platform_type_supported(view, kOtherType), V3_FALSE);
  EXPECT_EQ(v3_cpp_obj(view)->can_resize(view), V3_FALSE);
  v3_view_rect r = SizeOfView(view);
  EXPECT_EQ(r.right - r.left, 394);
  EXPECT_EQ(r.bottom - r.top, 558);
  v3_view_rect big{0, 0, 1000, 1000};
  EXPECT_EQ(v3_cpp_obj(view)->check_size_constraint(view, &big), V3_OK);
  EXPECT_EQ(big.right, 394);
  EXPECT_EQ(big.bottom, 558);

  v3_plugin_view_content_scale** scale = nullptr;
  ASSERT_EQ(v3_cpp_obj_query_interface(view, v3_plugin_view_content_scale_iid, &scale), V3_OK);
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(v3_cpp_obj(scale)->set_content_scale_factor(scale, 2.0f), V3_OK);
  r = SizeOfView(view);
  EXPECT_EQ(r.right - r.left, 788);
  EXPECT_EQ(r.bottom - r.top, 1116);
  v3_cpp_obj_unref(scale);

  // An attachment to a platform the view does not support fails.
  EXPECT_EQ(v3_cpp_obj(view)->attached(view, reinterpret_cast<void*>(1), kOtherType), V3_FALSE);
  EXPECT_EQ(v3_cpp_obj_unref(view), 0u);
}

TEST(EditorWindow, ModuleViewRefusesRectanglesAndScalesThatDoNotFit)
{
  ModuleInstance m;
  v3_plugin_view** view = m.CreateView("editor");
  ASSERT_NE(view, nullptr);
  constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  constexpr v3_result kInvalid = static_cast<v3_result>(V3_INVALID_ARG);

  // onSize: the host may only confirm the editor's own size; a size that is no int32 is
  // refused as an invalid argument.
  const struct
  {
    v3_view_rect r;
    v3_result result;
  } sizes[] = {
    {{kMin, 0, 0, 558}, kInvalid},
    {{0, kMin, 394, kMax}, kInvalid},
    {{kMax, 0, kMin, 558}, kInvalid},
    {{kMin, kMin, kMax, kMax}, kInvalid},
    {{kMin, kMin, kMin + 394, kMin + 558}, V3_OK},
    {{kMax - 394, kMax - 558, kMax, kMax}, V3_OK},
    {{0, 0, 394, 558}, V3_OK},
    {{0, 0, 395, 558}, V3_FALSE},
  };
  for (const auto& c : sizes)
  {
    v3_view_rect r = c.r;
    EXPECT_EQ(v3_cpp_obj(view)->on_size(view, &r), c.result) << r.left << " " << r.top << " " << r.right << " " << r.bottom;
  }

  // checkSizeConstraint: the editor's size from the rectangle's corner, refused (and
  // left alone) when the rectangle's size or the corner plus the editor's size is no int32.
  const struct
  {
    v3_view_rect r;
    v3_result result;
    v3_view_rect after;
  } constraints[] = {
    {{kMax - 100, 0, kMax, 558}, kInvalid, {kMax - 100, 0, kMax, 558}},
    {{0, kMax - 10, 394, kMax}, kInvalid, {0, kMax - 10, 394, kMax}},
    {{kMin, kMin, 0, 0}, kInvalid, {kMin, kMin, 0, 0}},
    {{kMin, kMin, kMin + 1, kMin + 1}, V3_OK, {kMin, kMin, kMin + 394, kMin + 558}},
    {{-10, 5, 0, 0}, V3_OK, {-10, 5, 384, 563}},
  };
  for (const auto& c : constraints)
  {
    v3_view_rect r = c.r;
    EXPECT_EQ(v3_cpp_obj(view)->check_size_constraint(view, &r), c.result) << c.r.left << " " << c.r.top;
    EXPECT_EQ(r.left, c.after.left);
    EXPECT_EQ(r.top, c.after.top);
    EXPECT_EQ(r.right, c.after.right);
    EXPECT_EQ(r.bottom, c.after.bottom);
  }

  // Content scales from 0.25 to 8 only; a refused one changes nothing.
  v3_plugin_view_content_scale** scale = nullptr;
  ASSERT_EQ(v3_cpp_obj_query_interface(view, v3_plugin_view_content_scale_iid, &scale), V3_OK);
  const float inf = std::numeric_limits<float>::infinity();
  for (float f : {1e7f, 8.01f, 0.24f, 0.0f, -1.0f, 1e-30f, std::numeric_limits<float>::quiet_NaN(), inf, -inf})
  {
    EXPECT_EQ(v3_cpp_obj(scale)->set_content_scale_factor(scale, f), kInvalid) << f;
    const v3_view_rect r = SizeOfView(view);
    EXPECT_EQ(r.right, 394) << f;
    EXPECT_EQ(r.bottom, 558) << f;
  }
  const struct
  {
    float factor;
    int32_t w, h;
  } accepted[] = {{8.0f, 3152, 4464}, {0.25f, 99, 140}};
  for (const auto& a : accepted)
  {
    EXPECT_EQ(v3_cpp_obj(scale)->set_content_scale_factor(scale, a.factor), V3_OK);
    const v3_view_rect r = SizeOfView(view);
    EXPECT_EQ(r.right, a.w) << a.factor;
    EXPECT_EQ(r.bottom, a.h) << a.factor;
  }
  v3_cpp_obj_unref(scale);
  EXPECT_EQ(v3_cpp_obj_unref(view), 0u);
}

TEST(EditorWindow, ModuleEditorShowsTheValuesAHostSetsOnTheControllerSide)
{
  HostWindow host(800, 1150);
  ASSERT_TRUE(host.Ok()) << "no window system";
  ModuleInstance m;
  // Set before the editor opens: it opens with the stored value.
  ASSERT_EQ(m.plug.Ctrl()->set_parameter_normalised(m.plug.controller, kMix, 0.0), V3_OK);
  AttachedView attachedView;
  ASSERT_TRUE(Attach(m, host, attachedView));
  v3_plugin_view** view = attachedView.view;
  auto tick = [&] { attachedView.loop.Dispatch(); };
  void* child = host.Child();
  ASSERT_NE(child, nullptr);

  // Equal to the headless rendering of an instance with the same values.
  int sw = 0, sh = 0;
  const auto mixAt0 = [](Karvel& k) {
    k.SetParameterValue(kMix, 0.0);
    k.UpdateControlsFromParams();
  };
  EXPECT_EQ(CountDifferent(host.Capture(child, sw, sh), HeadlessRendering(mixAt0).pixels), 0);

  // Set while the editor is open: its control follows.
  ASSERT_EQ(m.plug.Ctrl()->set_parameter_normalised(m.plug.controller, kGate, 0.5), V3_OK);
  host.Pump(200, tick);
  const auto gateAt50 = [&](Karvel& k) {
    k.SetParameterValue(kGate, 50.0);
    mixAt0(k);
  };
  EXPECT_EQ(CountDifferent(host.Capture(child, sw, sh), HeadlessRendering(gateAt50).pixels), 0);

  EXPECT_EQ(v3_cpp_obj(view)->removed(view), V3_OK);
  host.Pump(100);
  EXPECT_EQ(v3_cpp_obj_unref(view), 0u);
}

TEST(EditorWindow, ModuleEditorInAHostWindowShowsTheDefaultsAndReportsEdits)
{
  HostWindow host(800, 1150);
  ASSERT_TRUE(host.Ok()) << "no window system";
  ModuleInstance m;
  AttachedView attachedView;
  ASSERT_TRUE(Attach(m, host, attachedView));
  v3_plugin_view** view = attachedView.view;
  TestRunLoop& loop = attachedView.loop;
  TestFrame& frame = attachedView.frame;
  auto tick = [&] { loop.Dispatch(); };
#if !defined(_WIN32)
  EXPECT_GE(loop.fd, 0);
  EXPECT_EQ(loop.intervalMs, 16u);
#endif
  void* child = host.Child();
  ASSERT_NE(child, nullptr);

  // The screenshot equals the headless rendering of a new instance.
  int sw = 0, sh = 0;
  const std::vector<uint32_t> shot = host.Capture(child, sw, sh);
  ASSERT_EQ(sw, 394);
  ASSERT_EQ(sh, 558);
  SavePNG("karvel-vst3-editor.png", shot, sw, sh);
  Karvel expected(nullptr);
  expected.OpenWindow(nullptr);
  expected.GetUI()->Draw();
  EXPECT_EQ(CountDifferent(shot, BufferPixels(expected.GetUI()->GetPixels())), 0);
  expected.CloseWindow();
  ExpectMixAtItsLastFrame(shot, sw, sh);

  // A click on the switch reaches the host as an edit of parameter 4.
  host.Press(child, 197, 279);
  host.Release(child, 197, 279);
  host.Pump(100, tick);
  bool sawBypassEdit = false;
  for (const auto& e : m.plug.handler.Edits())
    if (e.kind == vst3host::ComponentHandler::Kind::Perform && e.id == 4 && e.value == 0.0)
      sawBypassEdit = true;
  EXPECT_TRUE(sawBypassEdit);
  EXPECT_EQ(m.plug.Ctrl()->get_parameter_normalised(m.plug.controller, 4), 0.0);

  // The corner handle asks the host to resize the view.
  host.Press(child, 384, 548);
  host.Pump(20, tick);
  host.DragTo(child, 576, 822);
  host.Pump(50, tick);
  host.Release(child, 576, 822);
  host.Pump(100, tick);
  ASSERT_FALSE(frame.resizes.empty());
  EXPECT_EQ(frame.resizes.back().right, 591);
  EXPECT_EQ(frame.resizes.back().bottom, 837);
  const v3_view_rect r = SizeOfView(view);
  EXPECT_EQ(r.right, 591);
  EXPECT_EQ(r.bottom, 837);

  EXPECT_EQ(v3_cpp_obj(view)->removed(view), V3_OK);
  host.Pump(100);
  EXPECT_EQ(host.Child(), nullptr);
#if !defined(_WIN32)
  EXPECT_EQ(loop.timer, nullptr);
  EXPECT_EQ(loop.handler, nullptr);
#endif
  // Reopened after closing: the remembered scale gives the size before attaching.
  const v3_view_rect again = SizeOfView(view);
  EXPECT_EQ(again.right, 591);
  EXPECT_EQ(v3_cpp_obj_unref(view), 0u);
}
