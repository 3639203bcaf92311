#pragma once
// Editor controls: the base class and the film-strip, bubble and corner-handle controls.

#include "graphics/IGraphicsStructs.h"
#include "graphics/StripImage.h"

#include <atomic>
#include <functional>
#include <string>

namespace iplug {

class IGraphics;
class IControl;
class IParam;

// Runs after a control's value was changed by the user (and stored in its parameter).
using IActionFunction = std::function<void(IControl*)>;

class IControl
{
public:
  explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter);
  virtual ~IControl();

  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  virtual void Draw(IGraphics& g) = 0;

  // Pointer events, in logical units. A double-click counts as a press by default.
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
  virtual void OnMouseUp(float x, float y, const IMouseMod& mod);
  virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod) { OnMouseDown(x, y, mod); }
  // notches: whole wheel notches, positive away from the user.
  virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, int notches);
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();

  virtual bool IsHit(float x, float y) const { return mRECT.Contains(x, y); }
  // The context it now belongs to.
  virtual void OnAttached() {}

  // The normalised value 0..1. The value and the dirty flag may be set from another
  // thread than the editor's (a host or a restore updating the controls).
  double GetValue() const { return mValue.load(std::memory_order_relaxed); }
  void SetValue(double value);
  // The value of the bound parameter changed elsewhere (host, restore, opening).
  virtual void SetValueFromDelegate(double value);
  // A change made by the user: clamps to 0..1, stores it in the parameter (whose
  // change hook runs and whose host is informed), takes the stored value back, then
  // runs the action.
  void SetValueFromUserInput(double value);

  const IRECT& GetRECT() const { return mRECT; }
  void SetRECT(const IRECT& r);
  int GetParamIdx() const { return mParamIdx; }
  const IParam* GetParam() const;
  int GetTag() const { return mTag; }
  const std::string& GetGroup() const { return mGroup; }
  void SetTagAndGroup(int tag, const char* group);

  void SetActionFunction(IActionFunction action) { mAction = std::move(action); }
  const IActionFunction& GetActionFunction() const { return mAction; }

  IGraphics* GetUI() const { return mGraphics; }
  void SetGraphics(IGraphics* g) { mGraphics = g; }

  bool GetMouseIsOver() const { return mMouseIsOver; }
  bool IsHidden() const { return mHidden; }
  void Hide(bool hide);
  bool IsDirty() const { return mDirty.load(std::memory_order_relaxed); }
  void SetDirty() { mDirty.store(true, std::memory_order_relaxed); }
  void SetClean() { mDirty.store(false, std::memory_order_relaxed); }

protected:
  // Begin/end of a user gesture on the bound parameter, for hosts that record them.
  void BeginGesture();
  void EndGesture();

  IRECT mRECT;
  int mParamIdx;
  std::atomic<double> mValue{0.0};

private:
  IGraphics* mGraphics = nullptr;
  IActionFunction mAction;
  int mTag = kNoTag;
  std::string mGroup;
  bool mMouseIsOver = false;
  bool mHidden = false;
  std::atomic<bool> mDirty{true};
};

// Installs a control's action.
void SetControlAction(IControl* control, IActionFunction action);

// Shows the value bubble above the calling control (or below it when there is no
// room above) with its parameter's display text and unit.
void ShowValueBubbleAction(IControl* caller);

// Frame of a strip with N frames for a normalised value: trunc(v*(N-1) + 0.5) + 1,
// limited to 1..N; 1 when N < 2.
int FrameForValue(double value, int nFrames);

// One frame of a film strip, chosen by the value, drawn centred in the rectangle.
// Its rectangle is its position plus one frame's size at scale 1; a control built from
// a strip without a picture has no size and draws nothing.
class IBitmapControl : public IControl
{
public:
  IBitmapControl(float x, float y, const StripImage& strip, int paramIdx = kNoParameter);
  IBitmapControl(const IRECT& bounds, const StripImage& strip, int paramIdx = kNoParameter);

  void Draw(IGraphics& g) override;
  const StripImage& GetStrip() const { return mStrip; }
  // The frame shown for the current value, 1-based.
  int CurrentFrame() const { return FrameForValue(GetValue(), mStrip.frames); }

protected:
  StripImage mStrip;
};

// A film-strip knob turned by dragging (vertically or horizontally) and by the wheel.
class IBKnobControl : public IBitmapControl
{
public:
  IBKnobControl(float x, float y, const StripImage& strip, int paramIdx, EDirection direction = EDirection::Vertical,
                double gearing = 4.0);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, int notches) override;

  double GetGearing() const { return mGearing; }
  EDirection GetDirection() const { return mDirection; }
  bool IsDragging() const { return mDragging; }

  static constexpr double kFineGearingFactor = 10.0;
  static constexpr double kWheelStep = 0.01;
  static constexpr double kFineWheelStep = 0.001;

private:
  EDirection mDirection;
  double mGearing;
  double mDragValue = 0.0;
  bool mDragging = false;
};

// A film-strip switch: each click steps to the next frame, wrapping to the first.
class IBSwitchControl : public IBitmapControl
{
public:
  IBSwitchControl(float x, float y, const StripImage& strip, int paramIdx);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
};

// The value bubble: a rounded box with a text, shown while a control is changed.
class IBubbleControl : public IControl
{
public:
  IBubbleControl(const IText& text, const IColor& fill = IColor(255, 255, 255, 255),
                 const IColor& outline = IColor(255, 0, 0, 0), float roundness = 5.f);

  void Draw(IGraphics& g) override;

  // Shows text anchored at (x, y): above the anchor, or below the caller when there is
  // no room above; the content is at least minContentW x minContentH.
  void Show(IControl* caller, float x, float y, const std::string& text, float minContentW, float minContentH);
  void HideBubble();
  IControl* GetCaller() const { return mCaller; }
  const std::string& GetText() const { return mText; }
  const IText& GetTextStyle() const { return mTextStyle; }
  IColor GetFillColor() const { return mFill; }
  IColor GetOutlineColor() const { return mOutline; }
  float GetRoundness() const { return mRoundness; }
  // Frames left before a bubble shown without a drag hides itself (0: stays).
  int framesToHide = 0;

  // Space between the outline and the content, left and right (X), above and below (Y).
  static constexpr float kPadX = 6.f;
  static constexpr float kPadY = 3.f;

private:
  IText mTextStyle;
  IColor mFill;
  IColor mOutline;
  float mRoundness;
  IControl* mCaller = nullptr;
  std::string mText;
};

// The corner handle: dragging it rescales the editor (resizeMode 0) or resizes it
// (resizeMode 1); a double-click restores scale 1.
class ICornerResizerControl : public IControl
{
public:
  ICornerResizerControl(const IRECT& editorBounds, float size, const IColor& idle, const IColor& over,
                        const IColor& drag);

  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;

  // Places the handle in the bottom-right corner of an editor of this size.
  void OnEditorResized(const IRECT& editorBounds);
  // The colour it draws with now.
  IColor CurrentColor() const;
  bool IsDragging() const { return mDragging; }
  float GetSize() const { return mSize; }

private:
  float mSize;
  IColor mIdle;
  IColor mOver;
  IColor mDrag;
  bool mDragging = false;
  float mPressX = 0.f; // pointer distance from the top-left corner at the press, unscaled
  float mPressY = 0.f;
  float mPressScale = 1.f;
  int mPressW = 0;
  int mPressH = 0;
};

} // namespace iplug
