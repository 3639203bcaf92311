// The editor in real windows: Karvel's editor opened in-process into a window of the
// window system, and the editor of the built Karvel.vst3 opened through its IPlugView
// as a host opens it. Screenshots are compared with the headless rendering and with
// the picture strips; pointer input goes through the window system's messages.

#include "EditorTestSupport.h"
#include "HostModule.h"
#include "HostPlugin.h"
#include "KarvelClassId.h"
#include "Karvel.h"
#include "WindowSupport.h"

#include "travesty/view.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include "graphics/IGraphicsLinux.h"
#include <poll.h>
#endif

using namespace iplug;
using namespace edtest;

namespace {

class DisplayEnvironment : public ::testing::Environment
{
public:
  void SetUp() override { StartPrivateDisplay(); }
  void TearDown() override { StopPrivateDisplay(); }
};
const auto* const gDisplay = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

#if defined(_WIN32)
constexpr const char* kNativeType = "HWND";
constexpr const char* kOtherType = "X11EmbedWindowID";
#else
constexpr const char* kNativeType = "X11EmbedWindowID";
constexpr const char* kOtherType = "HWND";
#endif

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

} // namespace

TEST(EditorWindow, KarvelEditorInAWindowShowsItsBufferAndTakesPointerInput)
{
  HostWindow host(800, 1150);
  ASSERT_TRUE(host.Ok()) << "no window system";
  Karvel k(nullptr);
  void* w = k.OpenWindow(host.Parent());
  ASSERT_NE(w, nullptr);
  IGraphics* g = k.GetUI();
  ASSERT_NE(g, nullptr);
  auto tick = [&] {
#if !defined(_WIN32)
    if (auto* lg = dynamic_cast<IGraphicsLinux*>(k.GetUI()))
      lg->OnTimer();
#endif
  };
  host.Pump(300, tick);
  void* child = host.Child();
  ASSERT_EQ(child, w);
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

  // Mix dragged 64 pixels down: an eighth of the range.
  host.Press(child, 293, 414);
  host.Pump(20, tick);
  host.DragTo(child, 293, 446);
  host.Pump(20, tick);
  host.DragTo(child, 293, 478);
  host.Pump(20, tick);
  host.Release(child, 293, 478);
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
  HostWindow host(800, 1150);
  ASSERT_TRUE(host.Ok()) << "no window system";
  Karvel k(nullptr);
  void* w = k.OpenWindow(host.Parent());
  ASSERT_NE(w, nullptr);
  IGraphics* g = k.GetUI();
  ASSERT_NE(g, nullptr);
  std::vector<std::pair<int, int>> notices;
  k.editorResizeListener = [&](int width, int height) { notices.emplace_back(width, height); };
  auto tick = [&] {
#if !defined(_WIN32)
    if (auto* lg = dynamic_cast<IGraphicsLinux*>(k.GetUI()))
      lg->OnTimer();
#endif
  };
  host.Pump(200, tick);
  void* child = host.Child();
  ASSERT_EQ(child, w);

  // The host restores a state on a thread of its own while the editor keeps drawing.
  std::atomic<bool> done{false};
  std::thread restorer([&] {
    IByteChunk c;
    c.PutInt32(500);
    c.PutInt32(700);
    c.PutFloat32(1.5f);
    for (double v : {0.0, 100.0, 0.0, 100.0, 1.0})
      c.PutFloat64(v);
    k.ReadState(c, 0);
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
// Through the built module

namespace {

// The host side of a view: IPlugFrame (with IRunLoop on X11).
struct TestRunLoop
{
  const v3_run_loop_cpp* vtbl;
  v3_event_handler** handler = nullptr;
  int fd = -1;
  v3_timer_handler** timer = nullptr;
  uint64_t intervalMs = 0;
  std::chrono::steady_clock::time_point next{};

  static TestRunLoop* Self(void* self) { return static_cast<TestRunLoop*>(self); }
  static v3_result V3_API Query(void*, const v3_tuid, void** obj)
  {
    *obj = nullptr;
    return V3_NO_INTERFACE;
  }
  static uint32_t V3_API Ref(void*) { return 2; }
  static v3_result V3_API RegisterEvent(void* self, v3_event_handler** h, int fd)
  {
    Self(self)->handler = h;
    Self(self)->fd = fd;
    return V3_OK;
  }
  static v3_result V3_API UnregisterEvent(void* self, v3_event_handler**)
  {
    Self(self)->handler = nullptr;
    Self(self)->fd = -1;
    return V3_OK;
  }
  static v3_result V3_API RegisterTimer(void* self, v3_timer_handler** h, uint64_t ms)
  {
    Self(self)->timer = h;
    Self(self)->intervalMs = ms;
    return V3_OK;
  }
  static v3_result V3_API UnregisterTimer(void* self, v3_timer_handler**)
  {
    Self(self)->timer = nullptr;
    return V3_OK;
  }
  static const v3_run_loop_cpp* Vtbl()
  {
    static const v3_run_loop_cpp v = [] {
      v3_run_loop_cpp t{};
      t.query_interface = Query;
      t.ref = Ref;
      t.unref = Ref;
      t.loop.register_event_handler = RegisterEvent;
      t.loop.unregister_event_handler = UnregisterEvent;
      t.loop.register_timer = RegisterTimer;
      t.loop.unregister_timer = UnregisterTimer;
      return t;
    }();
    return &v;
  }
  TestRunLoop()
    : vtbl(Vtbl())
  {
  }
  // One round: the descriptor when readable, the timer when due.
  void Dispatch()
  {
#if !defined(_WIN32)
    if (handler && fd >= 0)
    {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 0) > 0)
        v3_cpp_obj(handler)->on_fd_is_set(handler, fd);
    }
#endif
    const auto now = std::chrono::steady_clock::now();
    if (timer && now >= next)
    {
      next = now + std::chrono::milliseconds(intervalMs);
      v3_cpp_obj(timer)->on_timer(timer);
    }
  }
};

struct TestFrame
{
  const v3_plugin_frame_cpp* vtbl;
  TestRunLoop* loop = nullptr;
  std::vector<v3_view_rect> resizes;

  static TestFrame* Self(void* self) { return static_cast<TestFrame*>(self); }
  static v3_result V3_API Query(void* self, const v3_tuid iid, void** obj)
  {
    if (Self(self)->loop && v3_tuid_match(iid, v3_run_loop_iid))
    {
      *obj = Self(self)->loop;
      return V3_OK;
    }
    if (v3_tuid_match(iid, v3_plugin_frame_iid) || v3_tuid_match(iid, v3_funknown_iid))
    {
      *obj = self;
      return V3_OK;
    }
    *obj = nullptr;
    return V3_NO_INTERFACE;
  }
  static uint32_t V3_API Ref(void*) { return 2; }
  static v3_result V3_API ResizeView(void* self, v3_plugin_view** view, v3_view_rect* r)
  {
    Self(self)->resizes.push_back(*r);
    return v3_cpp_obj(view)->on_size(view, r);
  }
  static const v3_plugin_frame_cpp* Vtbl()
  {
    static const v3_plugin_frame_cpp v = [] {
      v3_plugin_frame_cpp t{};
      t.query_interface = Query;
      t.ref = Ref;
      t.unref = Ref;
      t.frame.resize_view = ResizeView;
      return t;
    }();
    return &v;
  }
  TestFrame()
    : vtbl(Vtbl())
  {
  }
  v3_plugin_frame** AsFrame() { return reinterpret_cast<v3_plugin_frame**>(this); }
};

using vst3test::kKarvelClassId;

struct ModuleInstance
{
  vst3host::HostModule module;
  v3_plugin_factory** factory = nullptr;
  vst3host::HostPlugin plug;
  ModuleInstance()
  {
    if (!module.Load(KARVEL_VST3_BINARY))
    {
      ADD_FAILURE() << module.Error();
      return;
    }
    factory = module.GetFactory();
    std::string error;
    if (!factory || !plug.Create(factory, kKarvelClassId, error))
      ADD_FAILURE() << "no instance: " << error;
  }
  ~ModuleInstance()
  {
    plug.Destroy();
    if (factory)
      vst3host::Release(factory);
  }
  v3_plugin_view** CreateView(const char* name)
  {
    return plug.controller ? plug.Ctrl()->create_view(plug.controller, name) : nullptr;
  }
};

v3_view_rect SizeOfView(v3_plugin_view** view)
{
  v3_view_rect r{};
  EXPECT_EQ(v3_cpp_obj(view)->get_size(view, &r), V3_OK);
  return r;
}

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

  // The headless rendering of an instance with the same values.
  Karvel expected(nullptr);
  expected.SetParameterValue(kMix, 0.0);
  auto rendering = [&] {
    expected.OpenWindow(nullptr);
    expected.GetUI()->Draw();
    const std::vector<uint32_t> px = BufferPixels(expected.GetUI()->GetPixels());
    expected.CloseWindow();
    return px;
  };
  int sw = 0, sh = 0;
  EXPECT_EQ(CountDifferent(host.Capture(child, sw, sh), rendering()), 0);

  // Set while the editor is open: its control follows.
  ASSERT_EQ(m.plug.Ctrl()->set_parameter_normalised(m.plug.controller, kGate, 0.5), V3_OK);
  host.Pump(200, tick);
  expected.SetParameterValue(kGate, 50.0);
  EXPECT_EQ(CountDifferent(host.Capture(child, sw, sh), rendering()), 0);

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
