// A restore of the saved state on another thread than the editor's, while the editor
// is open and its frames are drawn: the new size and scale are reported at once, and
// the pixel buffer and the window follow on the editor's own thread at its next frame.

#include "EditorTestSupport.h"
#include "Karvel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

using namespace iplug;
using namespace edtest;

namespace {

// A graphics context with a stand-in for the platform window: it records on which
// thread and to which size the window is resized.
class RecordingWindowGraphics : public IGraphics
{
public:
  using IGraphics::IGraphics;
  ~RecordingWindowGraphics() override
  {
    if (WindowIsOpen())
      CloseWindow();
  }

  struct Resized
  {
    std::thread::id thread;
    int width, height;
  };
  std::vector<Resized> Resizes() const
  {
    std::lock_guard<std::mutex> lock(mMutex);
    return mResizes;
  }

protected:
  void* PlatformOpenWindow(void*) override { return &mWindowStandIn; }
  void PlatformResize() override
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mResizes.push_back({std::this_thread::get_id(), ShownWindowWidth(), ShownWindowHeight()});
  }

private:
  int mWindowStandIn = 0;
  mutable std::mutex mMutex;
  std::vector<Resized> mResizes;
};

// Karvel with its editor open in a RecordingWindowGraphics on this thread; every notice
// of a new window size is recorded with its thread.
struct KarvelInRecordingWindow
{
  Karvel k{nullptr};
  RecordingWindowGraphics* g = nullptr;
  std::mutex mutex;
  std::vector<std::pair<std::thread::id, int>> notices; // thread, window width

  KarvelInRecordingWindow()
  {
    k.editorGraphicsSlot = [this]() -> IGraphics* {
      g = new RecordingWindowGraphics(k, 394, 558, 60, 1.0f);
      return g;
    };
    k.editorResizeListener = [this](int w, int) {
      std::lock_guard<std::mutex> lock(mutex);
      notices.emplace_back(std::this_thread::get_id(), w);
    };
    k.OpenWindow(reinterpret_cast<void*>(1));
  }
  ~KarvelInRecordingWindow() { k.CloseWindow(); }
};

struct Size
{
  int32_t w, h;
  float s;
};

// Records restored in turn, and the size and scale each gives after the clamps.
const std::pair<Size, Size> kRestores[] = {
  {{394, 558, 0.5f}, {394, 558, 0.5f}},
  {{788, 1116, 2.0f}, {788, 1116, 2.0f}},
  {{2000, 100, 3.0f}, {788, 279, 2.0f}},
  {{300, 400, 1.25f}, {300, 400, 1.25f}},
  {{197, 279, 0.25f}, {197, 279, 0.5f}},
};

int Pixels(int units, float scale)
{
  return static_cast<int>(std::lround(units * double(scale)));
}

} // namespace

TEST(RestoreOnAnotherThread, SizeIsReportedAtOnceAndTheWindowFollowsOnTheEditorsThread)
{
  KarvelInRecordingWindow e;
  RecordingWindowGraphics* g = e.g;
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(g->WindowIsOpen());
  const std::thread::id ui = std::this_thread::get_id();
  g->Draw();

  // Every pixel-buffer size the editor may legitimately have.
  std::set<std::pair<int, int>> sizes = {{394, 558}};
  for (const auto& r : kRestores)
    sizes.insert({Pixels(r.second.w, r.second.s), Pixels(r.second.h, r.second.s)});

  // The restore thread: record after record, each followed by a save that must report
  // what was restored, until the editor has drawn enough frames.
  constexpr int kFrames = 40;
  std::atomic<int> framesDrawn{0};
  std::atomic<int> restores{0};
  std::atomic<int> wrongSaves{0};
  Size last{};
  std::thread restorer([&] {
    for (size_t i = 0; framesDrawn.load() < kFrames; ++i)
    {
      const auto& r = kRestores[i % std::size(kRestores)];
      const IByteChunk rec = SavedState(r.first.w, r.first.h, r.first.s);
      e.k.ReadState(rec, 0);
      // The wrappers set the editor's controls after a restore, on the same thread.
      e.k.UpdateControlsFromParams();
      IByteChunk saved;
      e.k.WriteState(saved);
      const EditorRecord got = EditorRecordOf(saved);
      if (got.w != r.second.w || got.h != r.second.h || got.s != r.second.s)
        wrongSaves.fetch_add(1);
      last = r.second;
      restores.fetch_add(1);
      std::this_thread::yield();
    }
  });

  // The editor's thread: frames as the frame timer draws them.
  int badBuffers = 0;
  while (framesDrawn.load() < kFrames)
  {
    g->OnFrame();
    g->SetAllControlsDirty();
    g->Draw();
    const PixelBuffer& px = g->GetPixels();
    badBuffers += sizes.count({px.Width(), px.Height()}) ? 0 : 1;
    framesDrawn.fetch_add(1);
  }
  restorer.join();
  EXPECT_GT(restores.load(), kFrames);
  EXPECT_EQ(wrongSaves.load(), 0);
  EXPECT_EQ(badBuffers, 0);

  // The size of the last restore is reported at once; the buffer and window follow.
  EXPECT_EQ(g->Width(), last.w);
  EXPECT_EQ(g->Height(), last.h);
  EXPECT_EQ(g->GetDrawScale(), last.s);
  g->OnFrame();
  g->Draw();
  EXPECT_EQ(g->GetPixels().Width(), Pixels(last.w, last.s));
  EXPECT_EQ(g->GetPixels().Height(), Pixels(last.h, last.s));
  EXPECT_EQ(g->WindowWidth(), Pixels(last.w, last.s));

  // The window was resized, and the resizes announced, on the editor's thread only.
  const auto resizes = g->Resizes();
  ASSERT_FALSE(resizes.empty());
  for (const auto& r : resizes)
    EXPECT_EQ(r.thread, ui);
  EXPECT_EQ(resizes.back().width, Pixels(last.w, last.s));
  EXPECT_EQ(resizes.back().height, Pixels(last.h, last.s));
  std::lock_guard<std::mutex> lock(e.mutex);
  ASSERT_FALSE(e.notices.empty());
  for (const auto& n : e.notices)
    EXPECT_EQ(n.first, ui);
  EXPECT_EQ(e.notices.back().second, Pixels(last.w, last.s));
}

TEST(RestoreOnAnotherThread, RestoreOnTheEditorsThreadResizesAtOnce)
{
  KarvelInRecordingWindow e;
  RecordingWindowGraphics* g = e.g;
  ASSERT_NE(g, nullptr);
  for (const auto& r : kRestores)
  {
    SCOPED_TRACE(r.first.s);
    const size_t before = g->Resizes().size();
    e.k.ReadState(SavedState(r.first.w, r.first.h, r.first.s), 0);
    // No frame needed: buffer, window and handle have their new size already.
    EXPECT_EQ(g->GetDrawScale(), r.second.s);
    EXPECT_EQ(g->GetPixels().Width(), Pixels(r.second.w, r.second.s));
    EXPECT_EQ(g->GetPixels().Height(), Pixels(r.second.h, r.second.s));
    EXPECT_EQ(g->GetTotalScale(), r.second.s);
    const auto resizes = g->Resizes();
    ASSERT_EQ(resizes.size(), before + 1);
    EXPECT_EQ(resizes.back().width, Pixels(r.second.w, r.second.s));
    const IRECT handle = g->GetResizeHandle()->GetRECT();
    EXPECT_EQ(handle.R, float(r.second.w - 1));
    EXPECT_EQ(handle.B, float(r.second.h - 1));
  }
}

TEST(RestoreOnAnotherThread, HandleAndPointerFollowAtTheNextFrame)
{
  KarvelInRecordingWindow e;
  RecordingWindowGraphics* g = e.g;
  ASSERT_NE(g, nullptr);
  std::thread([&] { e.k.ReadState(SavedState(600, 800, 1.5f), 0); }).join();
  EXPECT_EQ(g->Width(), 600);
  EXPECT_EQ(g->GetDrawScale(), 1.5f);
  g->OnFrame();
  // The handle sits in the new corner and the pointer maps through the new scale.
  EXPECT_EQ(g->GetResizeHandle()->GetRECT(), IRECT(581, 781, 599, 799));
  EXPECT_EQ(g->GetTotalScale(), 1.5f);
  EXPECT_EQ(g->GetPixels().Width(), 900);
  EXPECT_EQ(g->GetPixels().Height(), 1200);
  EXPECT_EQ(g->GetControlAt(590.f, 790.f), g->GetResizeHandle());
}

TEST(RestoreOnAnotherThread, EditorOpenedAndClosedMeanwhile)
{
  KarvelInRecordingWindow e;
  const std::thread::id ui = std::this_thread::get_id();
  // While the editor's thread opens, draws and closes the editor again and again, a
  // restore thread restores, sets the controls and saves.
  std::atomic<bool> stop{false};
  std::atomic<int> restores{0};
  std::atomic<int> wrongSaves{0};
  std::thread restorer([&] {
    for (size_t i = 0; !stop.load(); ++i)
    {
      const auto& r = kRestores[i % std::size(kRestores)];
      e.k.ReadState(SavedState(r.first.w, r.first.h, r.first.s), 0);
      e.k.UpdateControlsFromParams();
      e.k.SendParameterValueFromDelegate(kMix, 0.5);
      IByteChunk saved;
      e.k.WriteState(saved);
      const EditorRecord got = EditorRecordOf(saved);
      // Open: the clamped values; closed: the remembered ones, as read.
      const bool asOpen = got.w == r.second.w && got.h == r.second.h && got.s == r.second.s;
      const bool asClosed = got.w == r.first.w && got.h == r.first.h && got.s == r.first.s;
      if (!asOpen && !asClosed)
        wrongSaves.fetch_add(1);
      restores.fetch_add(1);
      std::this_thread::yield();
    }
  });
  for (int round = 0; round < 8; ++round)
  {
    if (!e.k.EditorIsOpen())
      e.k.OpenWindow(reinterpret_cast<void*>(1));
    for (int frame = 0; frame < 3; ++frame)
    {
      e.g->OnFrame();
      e.g->Draw();
    }
    e.k.CloseWindow();
  }
  stop.store(true);
  restorer.join();
  EXPECT_GT(restores.load(), 0);
  EXPECT_EQ(wrongSaves.load(), 0);

  // Opened once more: the last record restored (while closed or open) is what shows.
  e.k.OpenWindow(reinterpret_cast<void*>(1));
  e.g->OnFrame();
  e.g->Draw();
  EXPECT_EQ(e.g->GetPixels().Width(), e.g->WindowWidth());
  EXPECT_EQ(e.g->GetPixels().Height(), e.g->WindowHeight());
  for (const auto& r : e.g->Resizes())
    EXPECT_EQ(r.thread, ui);
}
