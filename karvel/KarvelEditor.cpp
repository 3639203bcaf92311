/*
 * Builds the editor in two steps. A platform-specific graphics context of fixed size comes first.
 * Then a resize handle, backdrop, value bubble and font are attached, followed by four image knobs
 * and one bypass switch, each bound to its parameter index.
 */
#include "Karvel.h"

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "plug/ModuleHandle.h"
#if defined(_WIN32)
#include "graphics/IGraphicsWin.h"
#else
#include "graphics/IGraphicsLinux.h"
#endif

using namespace iplug;

IGraphics* EditorGraphicsCallback::operator()() const
{
#if defined(_WIN32)
  IGraphics* graphics = new IGraphicsWin(*plug, 394, 558, 60, 1.0f);
#else
  IGraphics* graphics = new IGraphicsLinux(*plug, 394, 558, 60, 1.0f);
#endif
  graphics->SetModuleHandle(GetModuleInstanceHandle());
  return graphics;
}

void EditorLayoutCallback::operator()(IGraphics* g) const
{
  g->AttachResizeHandle(kResizeScale, false, IColor(10, 0, 0, 0), IColor(255, 0, 0, 0), IColor(255, 0, 0, 0),
                        20.0f);
  g->AttachBackdrop("BG.png");
  g->hoverTracking = true;
  // Touch input follows whether the system reports a multi-touch digitizer.
  g->touchInput = g->HasMultiTouchDigitizer() != 0;
  g->AttachValueBubble(DefaultTextStyle);
  g->RegisterEditorFont("Roboto-Regular", "Roboto-Regular.ttf");

  struct KnobPlace
  {
    float x;
    float y;
    int paramIdx;
  };
  const KnobPlace knobs[] = {
    {36.f, 79.f, kGate},
    {229.f, 79.f, kHold},
    {36.f, 350.f, kFilter},
    {229.f, 350.f, kMix},
  };
  for (const KnobPlace& k : knobs)
  {
    // KNOB.png is read as a strip of 61 frames.
    const StripImage strip = g->LoadStripImage("KNOB.png", 61, false, 0);
    IControl* knob = g->AttachEditorControl(new IBKnobControl(k.x, k.y, strip, k.paramIdx, EDirection::Vertical, 4.0),
                                            kNoTag, "");
    // Each change on a knob shows the shared value bubble for that control.
    SetControlAction(knob, [](IControl* caller) { ShowValueBubbleAction(caller); });
  }

  // A strip of two frames, one for each state of the bypass switch.
  const StripImage button = g->LoadStripImage("BUTTON.png", 2, false, 0);
  g->AttachEditorControl(new IBSwitchControl(151.f, 233.f, button, kBypass), kNoTag, "");
}
