// The editor of the built Karvel.vst3 on a screen whose scale the host never tells the
// view (no setContentScaleFactor): the host sizes its window by the view's getSize and
// follows the view's resize requests. Under wine this program runs on a display of 144
// DPI (a screen scale of 1.5, see CMakeLists.txt); on X11 the screen scale is 1.

#include "EditorTestSupport.h"
#include "ViewHost.h"
#include "WindowSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

using namespace edtest;

namespace {

const auto* const gDisplay = ::testing::AddGlobalTestEnvironment(new PrivateDisplayEnvironment);

// The screen scale this program runs at.
float ScreenScale()
{
#if defined(_WIN32)
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return dpi / 96.f;
#else
  return 1.f;
#endif
}

int Pixels(double units, float screen)
{
  return static_cast<int>(std::lround(units * screen));
}

// A host that opens the view the way hosts do: asks its size, makes its window that
// size, attaches the view and resizes its window whenever the view asks.
struct ScaledHost
{
  ModuleInstance m;
  v3_plugin_view** view = nullptr;
  TestRunLoop loop;
  TestFrame frame;
  std::unique_ptr<HostWindow> host;

  ScaledHost()
  {
    view = m.CreateView("editor");
#if !defined(_WIN32)
    frame.loop = &loop;
#endif
  }
  ~ScaledHost()
  {
    if (view)
    {
      v3_cpp_obj(view)->removed(view);
      v3_cpp_obj_unref(view);
    }
  }
  // Opens the editor in a window of the size r; the view's resize requests are in
  // frame.resizes.
  bool Open(const v3_view_rect& r)
  {
    host = std::make_unique<HostWindow>(r.right - r.left, r.bottom - r.top);
    if (!host->Ok())
      return false;
    frame.onResize = [this](const v3_view_rect& nr) { host->Resize(nr.right - nr.left, nr.bottom - nr.top); };
    return v3_cpp_obj(view)->set_frame(view, frame.AsFrame()) == V3_OK &&
           v3_cpp_obj(view)->attached(view, host->Parent(), kNativeType) == V3_OK;
  }
  void Pump(int ms)
  {
    host->Pump(ms, [this] { loop.Dispatch(); });
  }
  // The host window and the editor window have one size, width x height, and the
  // corner handle (375, 539) to (393, 557) at the editor's scale lies inside both.
  void ExpectOneSize(int width, int height, float scale)
  {
    void* child = host->Child();
    ASSERT_NE(child, nullptr);
    int hw = 0, hh = 0, cw = 0, ch = 0;
    host->SizeOf(host->Parent(), hw, hh);
    host->SizeOf(child, cw, ch);
    EXPECT_EQ(cw, width);
    EXPECT_EQ(ch, height);
    EXPECT_EQ(hw, cw);
    EXPECT_EQ(hh, ch);
    EXPECT_LE(Pixels(393.0, scale), std::min(hw, cw));
    EXPECT_LE(Pixels(557.0, scale), std::min(hh, ch));
    const v3_view_rect r = SizeOfView(view);
    EXPECT_EQ(r.right - r.left, width);
    EXPECT_EQ(r.bottom - r.top, height);
  }
};

} // namespace

TEST(EditorScreenScale, TheViewReportsTheWindowItOpens)
{
  const float screen = ScreenScale();
#if defined(_WIN32)
  // The display this program was started on (no use checking sizes at scale 1 here).
  ASSERT_EQ(screen, 1.5f);
#endif
  ScaledHost h;
  ASSERT_NE(h.view, nullptr);
  const v3_view_rect before = SizeOfView(h.view);
  EXPECT_EQ(before.right - before.left, Pixels(394, screen));
  EXPECT_EQ(before.bottom - before.top, Pixels(558, screen));
  ASSERT_TRUE(h.Open(before)) << "no window system";
  h.Pump(300);
  h.ExpectOneSize(Pixels(394, screen), Pixels(558, screen), screen);
}

TEST(EditorScreenScale, AWindowThatOpensAtAnotherSizeAsksTheHostBeforeItsFirstFrame)
{
  const float screen = ScreenScale();
  ScaledHost h;
  ASSERT_NE(h.view, nullptr);
  // The host asked the size (394 x 558 at draw scale 1), then restored a state saved at
  // draw scale 1.5 while the editor was closed: the window opens bigger than reported.
  const v3_view_rect before = SizeOfView(h.view);
  const iplug::IByteChunk record = SavedState(394, 558, 1.5f);
  std::vector<uint8_t> bytes(record.GetData(), record.GetData() + record.Size());
  bytes.insert(bytes.end(), 4, uint8_t(0));
  vst3host::MemoryStream stream(bytes);
  ASSERT_EQ(h.m.plug.Comp()->set_state(h.m.plug.component, stream.AsStream()), V3_OK);
  ASSERT_TRUE(h.Open(before)) << "no window system";
  // Asked while attaching, before any frame.
  ASSERT_EQ(h.frame.resizes.size(), 1u);
  EXPECT_EQ(h.frame.resizes[0].right - h.frame.resizes[0].left, Pixels(591, screen));
  EXPECT_EQ(h.frame.resizes[0].bottom - h.frame.resizes[0].top, Pixels(837, screen));
  h.Pump(300);
  h.ExpectOneSize(Pixels(591, screen), Pixels(837, screen), 1.5f * screen);
}
