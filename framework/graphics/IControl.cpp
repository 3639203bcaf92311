/*
 * Implements the editor controls. The base control keeps a normalised value clamped to 0..1 and a
 * dirty flag, and reaches the editor delegate through its graphics context. User edits go through
 * SetValueFromUserInput, which writes the parameter, reads back the stored value and then runs the
 * action. Pointer handlers bracket these edits with BeginGesture and EndGesture. The film-strip
 * controls map the value to a frame: the knob turns it by drag or wheel and the switch steps
 * through frames, while the bubble sizes and places itself around a text and the corner handle
 * rescales or resizes the editor.
 */
#include "graphics/IControl.h"

#include "graphics/IGraphics.h"
#include "plug/IGEditorDelegate.h"

#include <algorithm>
#include <cmath>

namespace iplug {

// ---------------------------------------------------------------------------------
// IControl

IControl::IControl(const IRECT& bounds, int paramIdx)
  : mRECT(bounds)
  , mParamIdx(paramIdx)
{
}

IControl::~IControl() = default;

// These defaults do nothing, so a subclass overrides only the events it uses.
void IControl::OnMouseDown(float, float, const IMouseMod&) {}
void IControl::OnMouseUp(float, float, const IMouseMod&) {}
void IControl::OnMouseDrag(float, float, float, float, const IMouseMod&) {}
void IControl::OnMouseWheel(float, float, const IMouseMod&, int) {}

void IControl::OnMouseOver(float, float, const IMouseMod&)
{
  // Only the first hover after an out marks the control dirty, so moving inside it does not cause
  // redraws.
  if (!mMouseIsOver)
  {
    mMouseIsOver = true;
    SetDirty();
  }
}

void IControl::OnMouseOut()
{
  if (mMouseIsOver)
  {
    mMouseIsOver = false;
    SetDirty();
  }
}

void IControl::SetValue(double value)
{
  // std::clamp passes NaN through unchanged, so without this guard a NaN could be stored.
  if (std::isnan(value))
    return;
  value = std::clamp(value, 0.0, 1.0);
  // An unchanged value leaves the dirty flag alone, so repeated updates do not cause a redraw.
  if (value != GetValue())
  {
    mValue.store(value, std::memory_order_relaxed);
    SetDirty();
  }
}

// Only sets the value; nothing is sent back to the parameter and the action does not run.
void IControl::SetValueFromDelegate(double value)
{
  SetValue(value);
}

void IControl::SetValueFromUserInput(double value)
{
  // Returning here keeps a NaN from sending the old value to the parameter or running the action.
  if (std::isnan(value))
    return;
  SetValue(value);
  if (mGraphics && mParamIdx != kNoParameter)
  {
    IGEditorDelegate& delegate = mGraphics->GetDelegate();
    // Sends the clamped value, so an input of 1.3 sends 1.0.
    delegate.SendParameterValueFromUI(mParamIdx, GetValue());
    // A stepped parameter may have rounded the value: show what was stored.
    if (const IParam* p = delegate.ParamAt(mParamIdx))
      SetValue(p->GetNormalized());
  }
  // Runs even without a bound parameter, after the read-back, so the action sees the stored value.
  if (mAction)
    mAction(this);
}

void IControl::SetRECT(const IRECT& r)
{
  mRECT = r;
  SetDirty();
}

const IParam* IControl::GetParam() const
{
  if (!mGraphics || mParamIdx == kNoParameter)
    return nullptr;
  return mGraphics->GetDelegate().ParamAt(mParamIdx);
}

void IControl::SetTagAndGroup(int tag, const char* group)
{
  mTag = tag;
  mGroup = group ? group : "";
}

void IControl::Hide(bool hide)
{
  if (hide != mHidden)
  {
    mHidden = hide;
    SetDirty();
  }
}

void IControl::BeginGesture()
{
  if (mGraphics && mParamIdx != kNoParameter)
    mGraphics->GetDelegate().BeginInformHostOfParamChangeFromUI(mParamIdx);
}

void IControl::EndGesture()
{
  if (mGraphics && mParamIdx != kNoParameter)
    mGraphics->GetDelegate().EndInformHostOfParamChangeFromUI(mParamIdx);
}

void SetControlAction(IControl* control, IActionFunction action)
{
  if (control)
    control->SetActionFunction(std::move(action));
}

void ShowValueBubbleAction(IControl* caller)
{
  if (!caller || !caller->GetUI())
    return;
  const IParam* p = caller->GetParam();
  if (!p)
    return;
  std::string text = p->GetDisplayText();
  if (*p->GetLabel())
  {
    text += " ";
    text += p->GetLabel();
  }
  const IRECT& r = caller->GetRECT();
  caller->GetUI()->ShowBubbleControl(caller, r.MW(), r.T, text, 50.f, 20.f);
}

// For 10 frames, 0.5 gives trunc(4.5 + 0.5) + 1 = 6 and 0.49 gives trunc(4.91) + 1 = 5. Values
// outside 0..1 are held by the clamp: 1.2 gives 12, limited to 10.
int FrameForValue(double value, int nFrames)
{
  if (nFrames < 2 || std::isnan(value))
    return 1;
  const double f = std::trunc(value * (nFrames - 1) + 0.5) + 1.0;
  return static_cast<int>(std::clamp(f, 1.0, double(nFrames)));
}

// ---------------------------------------------------------------------------------
// Film strips

IBitmapControl::IBitmapControl(float x, float y, const StripImage& strip, int paramIdx)
  : IControl(IRECT(x, y, x + float(strip.FrameWidth()), y + float(strip.FrameHeight())), paramIdx)
  , mStrip(strip)
{
}

IBitmapControl::IBitmapControl(const IRECT& bounds, const StripImage& strip, int paramIdx)
  : IControl(bounds, paramIdx)
  , mStrip(strip)
{
}

// Draws one frame at its own size, centred in the rectangle, whatever the rectangle's size.
void IBitmapControl::Draw(IGraphics& g)
{
  if (!mStrip.IsValid())
    return;
  const float fw = float(mStrip.FrameWidth());
  const float fh = float(mStrip.FrameHeight());
  g.DrawStripFrame(mStrip, mRECT.GetCentredInside(fw, fh), CurrentFrame());
}

IBKnobControl::IBKnobControl(float x, float y, const StripImage& strip, int paramIdx, EDirection direction,
                             double gearing)
  : IBitmapControl(x, y, strip, paramIdx)
  , mDirection(direction)
  , mGearing(gearing)
{
}

// The mDragging check keeps a second press, such as a double-click, from starting a second
// gesture.
void IBKnobControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  // Only the left button turns the knob; nothing opens a value entry.
  if (!mod.L || mDragging)
    return;
  mDragging = true;
  // Drags accumulate on mDragValue rather than GetValue, so a stepped parameter's rounded
  // read-back does not swallow small moves.
  mDragValue = GetValue();
  BeginGesture();
  if (GetUI())
    GetUI()->HideMouseCursor(true);
}

void IBKnobControl::OnMouseUp(float, float, const IMouseMod&)
{
  // A release without a press does nothing, so EndGesture is called only after BeginGesture.
  if (!mDragging)
    return;
  mDragging = false;
  EndGesture();
  if (GetUI())
    GetUI()->HideMouseCursor(false);
}

void IBKnobControl::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod)
{
  if (!mDragging)
    return;
  const double gearing = mod.Fine() ? mGearing * kFineGearingFactor : mGearing;
  double delta;
  if (mDirection == EDirection::Vertical)
  {
    // The span is negative, so dragging up raises the value. For a 48-unit-tall knob with gearing
    // 4, dY = -12 gives -12 / -48 / 4 = 0.0625; a zero span returns early to avoid dividing by
    // zero.
    const double span = double(mRECT.T) - double(mRECT.B);
    if (span == 0.0)
      return;
    delta = double(dY) / span / gearing;
  }
  else
  {
    const double span = double(mRECT.R) - double(mRECT.L);
    if (span == 0.0)
      return;
    delta = double(dX) / span / gearing;
  }
  // Clamping each step means that after dragging past an end, dragging back responds at once.
  mDragValue = std::clamp(mDragValue + delta, 0.0, 1.0);
  SetValueFromUserInput(mDragValue);
}

void IBKnobControl::OnMouseWheel(float, float, const IMouseMod& mod, int notches)
{
  // Each wheel turn is its own gesture; 3 notches with Fine give 0.003.
  if (notches == 0 || mDragging)
    return;
  const double step = mod.Fine() ? kFineWheelStep : kWheelStep;
  BeginGesture();
  SetValueFromUserInput(std::clamp(GetValue() + notches * step, 0.0, 1.0));
  EndGesture();
}

IBSwitchControl::IBSwitchControl(float x, float y, const StripImage& strip, int paramIdx)
  : IBitmapControl(x, y, strip, paramIdx)
{
}

void IBSwitchControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  if (!mod.L)
    return;
  // For 3 frames the step is 0.5, giving 0, 0.5, 1.0 and then 1.5, which wraps to 0. The 1.001
  // limit absorbs rounding so the last frame is reached first; with one frame the step is 1 and
  // the switch toggles 0 and 1.
  const double step = mStrip.frames > 1 ? 1.0 / (mStrip.frames - 1) : 1.0;
  double v = GetValue() + step;
  if (v > 1.001)
    v = 0.0;
  BeginGesture();
  SetValueFromUserInput(v);
  EndGesture();
}

// ---------------------------------------------------------------------------------
// Value bubble

IBubbleControl::IBubbleControl(const IText& text, const IColor& fill, const IColor& outline, float roundness)
  : IControl(IRECT())
  , mTextStyle(text)
  , mFill(fill)
  , mOutline(outline)
  , mRoundness(roundness)
{
  // The bubble starts hidden.
  Hide(true);
}

void IBubbleControl::Show(IControl* caller, float x, float y, const std::string& text, float minContentW,
                          float minContentH)
{
  float tw = 0.f, th = 0.f;
  if (GetUI())
    GetUI()->MeasureText(mTextStyle, text, tw, th);
  // The minimum is that of the content; the padding goes around it.
  const float w = std::max(minContentW, std::ceil(tw)) + 2.f * kPadX;
  const float h = std::max(minContentH, std::ceil(th)) + 2.f * kPadY;
  const float editorW = GetUI() ? float(GetUI()->Width()) : w;
  float l = x - 0.5f * w;
  // The bubble is kept inside the editor width: with an editor 300 wide, w 62 and x 290, l goes
  // from 259 to 238. A bubble wider than the editor starts at 0.
  l = std::max(0.f, std::min(l, editorW - w));
  float t = y - h;
  // When the bubble would cross the top edge, it goes below the caller's bottom, or at y when
  // there is no caller.
  if (t < 0.f)
    t = caller ? caller->GetRECT().B : y;
  mCaller = caller;
  mText = text;
  SetRECT(IRECT(l, t, l + w, t + h));
  Hide(false);
}

void IBubbleControl::HideBubble()
{
  // Clearing the caller stops a later mouse-up from hiding the bubble again; zeroing framesToHide
  // stops the countdown.
  mCaller = nullptr;
  framesToHide = 0;
  Hide(true);
}

void IBubbleControl::Draw(IGraphics& g)
{
  g.FillRoundRect(mFill, mRECT, mRoundness);
  g.DrawRoundRect(mOutline, mRECT, mRoundness, 1.f);
  g.DrawTextLine(mTextStyle, mText, mRECT);
}

// ---------------------------------------------------------------------------------
// Corner handle

namespace {
IRECT CornerRect(const IRECT& editor, float size)
{
  // A square of size - 2 inset one unit from the right and bottom edges: a 400 x 300 editor with
  // size 20 gives (381, 281)-(399, 299).
  return IRECT(editor.R - size + 1.f, editor.B - size + 1.f, editor.R - 1.f, editor.B - 1.f);
}
} // namespace

ICornerResizerControl::ICornerResizerControl(const IRECT& editorBounds, float size, const IColor& idle,
                                             const IColor& over, const IColor& drag)
  : IControl(CornerRect(editorBounds, size))
  , mSize(size)
  , mIdle(idle)
  , mOver(over)
  , mDrag(drag)
{
}

void ICornerResizerControl::OnEditorResized(const IRECT& editorBounds)
{
  SetRECT(CornerRect(editorBounds, mSize));
}

IColor ICornerResizerControl::CurrentColor() const
{
  // Dragging takes precedence over hovering.
  if (mDragging)
    return mDrag;
  return GetMouseIsOver() ? mOver : mIdle;
}

void ICornerResizerControl::Draw(IGraphics& g)
{
  // A triangle whose right angle sits at the bottom-right corner.
  g.FillTriangle(CurrentColor(), mRECT.R, mRECT.T, mRECT.R, mRECT.B, mRECT.L, mRECT.B);
}

void ICornerResizerControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  IGraphics* g = GetUI();
  if (!mod.L || !g)
    return;
  mDragging = true;
  mPressScale = g->GetDrawScale();
  // Logical coordinates times the draw scale give the distance from the top-left corner at scale
  // 1. The scale and size at the press are kept so that each drag is measured against them.
  mPressX = x * mPressScale;
  mPressY = y * mPressScale;
  mPressW = g->Width();
  mPressH = g->Height();
  SetDirty();
}

void ICornerResizerControl::OnMouseUp(float, float, const IMouseMod&)
{
  if (mDragging)
  {
    mDragging = false;
    SetDirty();
  }
}

void ICornerResizerControl::OnMouseDrag(float x, float y, float, float, const IMouseMod&)
{
  IGraphics* g = GetUI();
  // The press distances are divisors below; the negated test also rejects NaN.
  if (!mDragging || !g || !(mPressX > 0.f) || !(mPressY > 0.f))
    return;
  // Pointer distances from the top-left corner, unscaled, against those at the press.
  const float scale = g->GetDrawScale();
  // Pressing at (380, 280) and dragging to (456, 336) at scale 1 gives rx = ry = 1.2.
  const float rx = x * scale / mPressX;
  const float ry = y * scale / mPressY;
  if (g->resizeMode == kResizeScale)
  {
    // Takes the smaller ratio so that both directions fit; the result is the press scale times
    // that ratio, which Resize then limits.
    g->Resize(g->Width(), g->Height(), mPressScale * std::min(rx, ry));
  }
  else
  {
    // With the ratios above, 400 x 300 becomes 480 x 360 at the current draw scale.
    g->Resize(static_cast<int>(std::lround(mPressW * rx)), static_cast<int>(std::lround(mPressH * ry)),
              g->GetDrawScale());
  }
}

void ICornerResizerControl::OnMouseDblClick(float, float, const IMouseMod& mod)
{
  IGraphics* g = GetUI();
  if (!mod.L || !g)
    return;
  mDragging = false;
  // Replaces the default press, keeping the size and returning to scale 1 within the scale limits.
  g->Resize(g->Width(), g->Height(), 1.0f);
}

} // namespace iplug
