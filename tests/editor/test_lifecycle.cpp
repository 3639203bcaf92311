// Opening, closing and re-opening Karvel's editor, and the editor record of the saved
// state with the editor open and closed.

#include "EditorTestSupport.h"
#include "Karvel.h"

#include <gtest/gtest.h>

using namespace iplug;
using namespace edtest;

namespace {

// Counts the graphics callbacks and records what the layout sees of its context.
struct Spy
{
  int graphicsCalls = 0;
  int layoutCalls = 0;
  IGraphics* lastCreated = nullptr;
  bool windowOpenAtLayout = false;
  // The value -1 means no layout has run yet; the first layout overwrites it with the control
  // count it finds.
  int controlsAtLayoutStart = -1;
  float scaleAtLayout = 0.f;
  double mixControlAtLayoutEnd = -1.0;

  // Wraps the slots already installed, keeping copies of the previous callables so the wrappers
  // still delegate to them. It must be called before OpenWindow, or the first creation and layout
  // go uncounted.
  void Install(Karvel& k)
  {
    auto graphics = k.editorGraphicsSlot;
    auto layout = k.editorLayoutSlot;
    k.editorGraphicsSlot = [this, graphics]() {
      ++graphicsCalls;
      lastCreated = graphics();
      return lastCreated;
    };
    k.editorLayoutSlot = [this, layout](IGraphics* g) {
      ++layoutCalls;
      // These three readings come before the wrapped layout runs, so they show the context exactly
      // as it was handed to the layout.
      windowOpenAtLayout = g->WindowIsOpen();
      controlsAtLayoutStart = g->NControls();
      scaleAtLayout = g->GetDrawScale();
      layout(g);
      // Read straight after the layout and before the controls take the parameters' values. It is
      // -1.0 when the layout made no control at index 4.
      mixControlAtLayoutEnd = g->GetControl(4) ? g->GetControl(4)->GetValue() : -1.0;
    };
  }
};

// The saved state has to be exactly 52 bytes before its editor record is decoded. A failing ASSERT
// here returns only from this helper, so the calling test carries on.
void ExpectEditorRecord(const Karvel& k, int32_t w, int32_t h, float s)
{
  IByteChunk c;
  k.WriteState(c);
  ASSERT_EQ(c.Size(), 52);
  const EditorRecord r = EditorRecordOf(c);
  EXPECT_EQ(r.w, w);
  EXPECT_EQ(r.h, h);
  EXPECT_EQ(r.s, s);
}

} // namespace

TEST(EditorLifecycle, FirstOpeningCreatesLaysOutThenSetsTheControls)
{
  Karvel k(nullptr);
  Spy spy;
  spy.Install(k);
  EXPECT_FALSE(k.EditorIsOpen());
  k.OpenWindow(nullptr);
  EXPECT_EQ(spy.graphicsCalls, 1);
  EXPECT_EQ(spy.layoutCalls, 1);
  ASSERT_EQ(k.GetUI(), spy.lastCreated);
  EXPECT_TRUE(spy.windowOpenAtLayout);
  EXPECT_EQ(spy.controlsAtLayoutStart, 0);
  EXPECT_EQ(spy.scaleAtLayout, 1.0f);
  // The controls get the parameters' values after the layout.
  EXPECT_EQ(spy.mixControlAtLayoutEnd, 0.0);
  EXPECT_EQ(k.GetUI()->GetControl(4)->GetValue(), 1.0);
  EXPECT_EQ(k.GetUI()->Width(), 394);
  EXPECT_EQ(k.GetUI()->Height(), 558);
  EXPECT_EQ(k.GetUI()->GetDrawScale(), 1.0f);
  ExpectEditorRecord(k, 394, 558, 1.0f);
  k.CloseWindow();
  EXPECT_FALSE(k.EditorIsOpen());
  EXPECT_EQ(k.RememberedWidth(), 394);
  EXPECT_EQ(k.RememberedHeight(), 558);
  EXPECT_EQ(k.RememberedScale(), 1.0f);
}

TEST(EditorLifecycle, ReopeningWithoutClosingKeepsTheContextAndLaysOutOnce)
{
  Karvel k(nullptr);
  Spy spy;
  spy.Install(k);
  k.OpenWindow(nullptr);
  IGraphics* first = k.GetUI();
  // The context is given scale 1.5 before the second opening, so the test can check that reopening
  // does not reset it.
  first->Resize(394, 558, 1.5f);
  k.SetParameterValue(kGate, 40.0);
  k.OpenWindow(nullptr);
  EXPECT_EQ(spy.graphicsCalls, 1);
  EXPECT_EQ(spy.layoutCalls, 2);
  EXPECT_EQ(k.GetUI(), first);
  // The second layout starts from an empty context: one set of controls, not two.
  EXPECT_EQ(spy.controlsAtLayoutStart, 0);
  EXPECT_EQ(first->NControls(), 6);
  EXPECT_NE(first->GetResizeHandle(), nullptr);
  EXPECT_NE(first->GetValueBubble(), nullptr);
  // Not resized: the scale stays; the controls show the current values.
  EXPECT_EQ(first->GetDrawScale(), 1.5f);
  EXPECT_DOUBLE_EQ(first->GetControl(1)->GetValue(), 0.4);
  k.CloseWindow();
}

TEST(EditorLifecycle, ScaleSetWithTheHandleSurvivesClosingAndReopening)
{
  Karvel k(nullptr);
  Spy spy;
  spy.Install(k);
  k.OpenWindow(nullptr);
  IGraphics* g = k.GetUI();
  // The press lands near the bottom-right corner of the 394 x 558 editor, where the resize handle
  // sits.
  g->OnMouseDown(384, 548, IMouseMod(true));
  g->OnMouseDrag(576.f / 1.0f, 822.f, 1, 1, IMouseMod(true)); // ratios 1.5 and 1.5
  // The release point is divided by 1.5 because mouse positions arrive in logical units once the
  // scale has changed.
  g->OnMouseUp(576.f / 1.5f, 822.f / 1.5f, IMouseMod(true));
  EXPECT_EQ(g->GetDrawScale(), 1.5f);
  ExpectEditorRecord(k, 394, 558, 1.5f);
  k.CloseWindow();
  // Closing the editor leaves the record it writes unchanged.
  ExpectEditorRecord(k, 394, 558, 1.5f);

  k.OpenWindow(nullptr);
  EXPECT_EQ(spy.graphicsCalls, 2);
  // Resized before its window opened: the layout already sees the scale.
  EXPECT_EQ(spy.scaleAtLayout, 1.5f);
  EXPECT_EQ(k.GetUI()->GetDrawScale(), 1.5f);
  // 394 logical pixels times 1.5 gives a window 591 pixels wide.
  EXPECT_EQ(k.GetUI()->WindowWidth(), 591);
  EXPECT_EQ(k.GetUI()->NControls(), 6);
  k.CloseWindow();
}

TEST(EditorLifecycle, OpeningAfterARestoreWhileClosed)
{
  struct Case
  {
    int32_t w, h;
    float s;
    int ew, eh;
    float es;
  } cases[] = {
    {394, 558, 1.5f, 394, 558, 1.5f}, {394, 558, 3.0f, 394, 558, 2.0f}, {394, 558, 0.0f, 394, 558, 1.0f},
    {0, 0, 0.0f, 394, 558, 1.0f},     {500, 300, 0.25f, 500, 300, 0.5f}, {10, 5000, 1.0f, 197, 1116, 1.0f},
  };
  // Each case builds a fresh Karvel and restores a record while the editor is closed. A scale of
  // 3.0 comes out as 2.0, 0.25 as 0.5, and 0 as 1.0. A 0 x 0 size falls back to 394 x 558, and 10
  // x 5000 comes out as 197 x 1116.
  for (const Case& c : cases)
  {
    // The trace shows only the scale, so the two cases with scale 0 look alike in a failure
    // message.
    SCOPED_TRACE(c.s);
    Karvel k(nullptr);
    Spy spy;
    spy.Install(k);
    k.ReadState(SavedState(c.w, c.h, c.s), 0);
    k.OpenWindow(nullptr);
    ASSERT_NE(k.GetUI(), nullptr);
    EXPECT_EQ(spy.scaleAtLayout, c.es);
    EXPECT_EQ(k.GetUI()->Width(), c.ew);
    EXPECT_EQ(k.GetUI()->Height(), c.eh);
    EXPECT_EQ(k.GetUI()->GetDrawScale(), c.es);
    k.GetUI()->Draw();
    // After drawing, the pixel buffer matches the window size, which is the logical size times the
    // scale.
    EXPECT_EQ(k.GetUI()->GetPixels().Width(), k.GetUI()->WindowWidth());
    EXPECT_EQ(k.GetUI()->GetPixels().Height(), k.GetUI()->WindowHeight());
    k.CloseWindow();
  }
}

TEST(EditorLifecycle, RestoreWhileOpenResizesOnlyWithACompleteRecord)
{
  Karvel k(nullptr);
  k.OpenWindow(nullptr);
  IGraphics* g = k.GetUI();
  // A record with scale 0 leaves the open editor at 1.0, yet RememberedScale still reads back 0.
  k.ReadState(SavedState(394, 558, 0.0f), 0);
  EXPECT_EQ(g->GetDrawScale(), 1.0f);
  EXPECT_EQ(k.RememberedScale(), 0.0f);
  // 2000 x 100 at scale 3 comes out as 788 x 279 at scale 2, which is 394 doubled and 558 halved.
  // After this restore, RememberedWidth reads 0.
  k.ReadState(SavedState(2000, 100, 3.0f), 0);
  EXPECT_EQ(g->Width(), 788);
  EXPECT_EQ(g->Height(), 279);
  EXPECT_EQ(g->GetDrawScale(), 2.0f);
  EXPECT_EQ(k.RememberedWidth(), 0);
  // The handle moves to the new corner; the layout did not run again.
  EXPECT_EQ(g->GetResizeHandle()->GetRECT(), IRECT(769, 260, 787, 278));
  EXPECT_EQ(g->NControls(), 6);
  g->Draw();
  EXPECT_EQ(g->GetPixels().Width(), 788 * 2);
  EXPECT_EQ(g->GetPixels().Height(), 279 * 2);
  ExpectEditorRecord(k, 788, 279, 2.0f);
  k.CloseWindow();
  ExpectEditorRecord(k, 788, 279, 2.0f);
}

TEST(EditorLifecycle, EveryOpeningAfterAClosingBuildsAFreshContext)
{
  Karvel k(nullptr);
  Spy spy;
  spy.Install(k);
  for (int i = 1; i <= 3; ++i)
  {
    k.OpenWindow(nullptr);
    EXPECT_EQ(spy.graphicsCalls, i);
    EXPECT_EQ(spy.layoutCalls, i);
    EXPECT_EQ(k.GetUI()->NControls(), 6);
    // A change made in this editor shows in the next one.
    k.GetUI()->OnMouseDown(197, 279, IMouseMod(true));
    k.GetUI()->OnMouseUp(197, 279, IMouseMod(true));
    k.CloseWindow();
    // After closing, the UI pointer is null, so the next opening has to build a new context.
    EXPECT_EQ(k.GetUI(), nullptr);
  }
  EXPECT_EQ(k.ParamAt(kBypass)->Value(), 0.0); // 1 -> 0 -> 1 -> 0
  k.OpenWindow(nullptr);
  EXPECT_EQ(k.GetUI()->GetControl(5)->GetValue(), 0.0);
  k.CloseWindow();
  k.CloseWindow(); // a second closing does nothing
  // The extra CloseWindow does not clear the remembered width.
  EXPECT_EQ(k.RememberedWidth(), 394);
}

TEST(EditorLifecycle, ControlsOfAClosedEditorNoLongerHearHostValues)
{
  Karvel k(nullptr);
  k.OpenWindow(nullptr);
  k.CloseWindow();
  // Nothing is open: these reach no control and must not crash.
  k.SendParameterValueFromDelegate(kMix, 0.5);
  k.UpdateControlsFromParams();
  EXPECT_EQ(k.GetUI(), nullptr);
}
