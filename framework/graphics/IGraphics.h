#pragma once
// The editor's graphics context: logical size, draw scale, the controls, pointer
// events, picture and font loading, and the software renderer that draws the editor
// into a pixel buffer. This base opens no platform window (headless); the platform
// classes (IGraphicsWin, IGraphicsLinux) show the buffer in a child window of the host.
//
// Threads: the thread that opens the window is the editor's (user-interface) thread;
// events, frames and drawing run there. Other threads may call Resize (a state restore
// runs on whichever thread the host uses), the size and scale getters, and
// SetControlValueFromDelegate. Everything else belongs to the editor's thread.

#include "graphics/IControl.h"
#include "graphics/IGraphicsStructs.h"
#include "graphics/Raster.h"
#include "graphics/StripImage.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace iplug {

class IGEditorDelegate;

class IGraphics
{
public:
  IGraphics(IGEditorDelegate& delegate, int width, int height, int fps = 0, float scale = 1.0f);
  virtual ~IGraphics();

  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  IGEditorDelegate& GetDelegate() const { return mDelegate; }
  // The editor's logical size and draw scale, as last set (any thread). A save reports them.
  int Width() const { return mWidth.load(std::memory_order_relaxed); }
  int Height() const { return mHeight.load(std::memory_order_relaxed); }
  IRECT GetBounds() const { return IRECT(0.f, 0.f, float(Width()), float(Height())); }
  int FPS() const { return mFPS; }
  // Milliseconds between two frames of the platform's frame driver (16 without a rate).
  int FrameIntervalMs() const { return FPS() > 0 ? 1000 / FPS() : 16; }
  float GetDrawScale() const { return mDrawScale.load(std::memory_order_relaxed); }
  float GetScreenScale() const { return mScreenScale; }
  // Device pixels per logical unit of what is drawn now: the draw scale applied to the
  // pixel buffer times the screen scale (editor's thread).
  float GetTotalScale() const { return mShownScale * mScreenScale; }
  // The scale limits: half and twice the scale the context was created with.
  float GetMinScale() const { return mInitialScale * 0.5f; }
  float GetMaxScale() const { return mInitialScale * 2.0f; }
  // Window size in pixels for the size and scale last set: logical size times draw
  // scale times screen scale.
  int WindowWidth() const;
  int WindowHeight() const;
  // Window size in pixels as drawn now: that of the pixel buffer and the platform
  // window, which follow WindowWidth() x WindowHeight() on the editor's thread.
  int ShownWindowWidth() const;
  int ShownWindowHeight() const;

  // Clamps width and height to the delegate's editor limits and the scale to the
  // scale limits; does nothing when the clamped values equal the current ones.
  // The new values are reported at once. On the editor's thread, or while no platform
  // window was ever opened, the pixel buffer, the window and the corner handle follow at
  // once; from another thread they follow at the editor's thread's next frame (OnFrame)
  // or next opening of the window.
  void Resize(int width, int height, float scale);
  // A resize from another thread waits for the editor's thread.
  bool IsResizePending() const;
  // True on the thread that opened a platform window for this context (the editor's).
  bool OnEditorThread() const;

  // Opens the context's window as a child of parent (null: no platform window), runs
  // the delegate's layout, then registers for touch input when asked to. Returns the
  // platform window (null where there is none).
  void* OpenWindow(void* parent);
  // Closes the window and removes every control: a later opening lays out afresh.
  void CloseWindow();
  bool WindowIsOpen() const { return mWindowOpen; }
  void* GetWindow() const { return mWindow; }

  // Sets the controls bound to a parameter from its normalised value.
  void SetControlValueFromDelegate(int paramIdx, double normalizedValue);

  // The module whose resources hold the pictures and the font.
  void SetModuleHandle(void* handle) { mModuleHandle = handle; }
  void* GetModuleInstance() const { return mModuleHandle; }

  // Settings the layout chooses.
  int resizeMode = kResizeScale;
  bool layoutOnResize = false;
  bool hoverTracking = false;
  bool touchInput = false;

  // ---- layout operations
  // A context keeps one corner handle; a second one is discarded.
  void AttachResizeHandle(int mode, bool relayoutOnResize, const IColor& idle, const IColor& over,
                          const IColor& drag, float size);
  // Loads the picture with one frame and puts an IBitmapControl at the front of the list.
  void AttachBackdrop(const char* fileName);
  void AttachValueBubble(const IText& text);
  // Loads a TrueType font (resource type "TTF", then a file) under an identifier.
  bool RegisterEditorFont(const char* fontID, const char* fileName);
  // Finds and decodes a picture (see PictureCandidates); an empty StripImage when
  // none is found. The decoded pictures are shared by the editors of all the module's
  // instances (SharedPictures): a picture already decoded under what the lookup finds
  // now is not decoded again.
  StripImage LoadStripImage(const char* fileName, int nFrames, bool framesHorizontal = false, int targetScale = 0);
  // Appends a control to the list; the context owns it from then on.
  IControl* AttachEditorControl(IControl* control, int tag = kNoTag, const char* group = "");
  // Non-zero when the machine has a digitizer with multiple-input support.
  virtual int HasMultiTouchDigitizer() const { return 0; }

  // Names tried for a picture, in order: the target scale (0: screen scale rounded
  // up), then 3, 2, 1 without repeats; "%s@%dx%s" for scales other than 1.
  struct Candidate
  {
    std::string name;
    int scale;
  };
  static std::vector<Candidate> PictureCandidates(const char* fileName, int targetScale, float screenScale);

  // ---- controls
  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) const;
  ICornerResizerControl* GetResizeHandle() const { return mCornerResizer.get(); }
  IBubbleControl* GetValueBubble() const { return mBubble.get(); }
  void RemoveAllControls();
  // Shows the value bubble for a control (no bubble attached: nothing happens).
  void ShowBubbleControl(IControl* caller, float x, float y, const std::string& text, float minW, float minH);

  // ---- pointer events in logical units (the platform divides pixels by GetTotalScale())
  void OnMouseDown(float x, float y, const IMouseMod& mod);
  void OnMouseUp(float x, float y, const IMouseMod& mod);
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  // The pointer moved with no button held: hover enter/leave when hoverTracking is on.
  void OnMouseOver(float x, float y, const IMouseMod& mod);
  // The pointer left the editor.
  void OnMouseOut();
  // wheelUnits: the platform's wheel delta, 120 a notch (positive away from the user);
  // fractions of a notch are dropped.
  void OnMouseWheel(float x, float y, const IMouseMod& mod, int wheelUnits);
  // The control under a point: the corner handle first, then the list last to first.
  IControl* GetControlAt(float x, float y) const;
  IControl* GetMouseOverControl() const { return mMouseOver; }

  void HideMouseCursor(bool hide);
  bool IsMouseCursorHidden() const { return mCursorHidden; }

  // ---- drawing
  // One frame of the frame driver (editor's thread): applies a resize made on another
  // thread, counts down the bubble's hiding.
  void OnFrame();
  bool IsDirty() const;
  void SetAllControlsDirty();
  // Renders every control, the handle and the bubble into the pixel buffer.
  void Draw();
  const PixelBuffer& GetPixels() const { return mPixels; }
  // Bytes of the resampled copies this editor holds: those of the scale drawn last.
  size_t ResampledBytesHeld() const;

  // Drawing operations for controls, in logical units.
  void DrawStripFrame(const StripImage& strip, const IRECT& dest, int frame);
  void FillRoundRect(const IColor& colour, const IRECT& r, float roundness);
  void DrawRoundRect(const IColor& colour, const IRECT& r, float roundness, float thickness = 1.f);
  void FillTriangle(const IColor& colour, float x1, float y1, float x2, float y2, float x3, float y3);
  void DrawTextLine(const IText& text, const std::string& str, const IRECT& bounds);
  // Width and height of a text in logical units (0 x 0 without its font).
  void MeasureText(const IText& text, const std::string& str, float& width, float& height) const;
  bool HasFont(const std::string& fontID) const { return mFonts.count(fontID) != 0; }

protected:
  // ---- platform seams
  virtual void* PlatformOpenWindow(void* parent)
  {
    (void)parent;
    return nullptr;
  }
  virtual void PlatformCloseWindow() {}
  // After the layout, before the controls get their values.
  virtual void PlatformAfterLayout() {}
  // The platform resizes its window to ShownWindowWidth() x ShownWindowHeight().
  virtual void PlatformResize() {}
  virtual void PlatformHideCursor(bool hide) { (void)hide; }

  void SetScreenScaleInternal(float s);
  // Called by the platform after a change of the screen scale of an open window.
  void NotifyWindowResized();

  float mScreenScale = 1.0f;

private:
  void ReallocatePixels();
  void RunLayout();
  void Relayout();
  // Editor's thread (or no platform window open): takes the size and scale last set for
  // the pixel buffer, the window and the corner handle.
  void ApplySize();

  IGEditorDelegate& mDelegate;
  // Written under mSizeMutex, read anywhere.
  std::atomic<int> mWidth;
  std::atomic<int> mHeight;
  std::atomic<float> mDrawScale;
  int mFPS;
  float mInitialScale;
  // What the pixel buffer and the window are drawn at (editor's thread).
  int mShownWidth;
  int mShownHeight;
  float mShownScale;
  // Guards the values above when they are set, the pending flag, and the window state
  // that decides whether a resize is applied at once.
  mutable std::mutex mSizeMutex;
  bool mResizePending = false;
  // Set when a platform window opens: from then on only that thread applies a resize.
  bool mHasEditorThread = false;
  std::thread::id mUIThread;
  bool mWindowOpen = false;
  void* mWindow = nullptr;
  void* mModuleHandle = nullptr;

  std::vector<std::unique_ptr<IControl>> mControls;
  // Held by the editor's thread while it changes the control list, and by other
  // threads while they walk it (SetControlValueFromDelegate).
  mutable std::mutex mControlsMutex;
  std::unique_ptr<ICornerResizerControl> mCornerResizer;
  std::unique_ptr<IBubbleControl> mBubble;
  IControl* mCaptured = nullptr;
  IControl* mMouseOver = nullptr;
  bool mCursorHidden = false;
  bool mForceRedraw = true;
  bool mLayoutPending = false;

  // The resampled copies drawn at the total scale of the last drawing.
  std::set<RasterImage::Copy> mCopies;
  float mCopiesScale = 0.f;
  // Pictures without a copy at the current scale are drawn unfiltered (handle dragged).
  bool mQuickScaling = false;
  std::map<std::string, std::shared_ptr<RasterFont>> mFonts;
  PixelBuffer mPixels;

public:
  // Test seam and platform hook: sets the screen's scale (pixels per logical unit at
  // draw scale 1); resizes the pixel buffer and an open window.
  // Fixes it: the platform then no longer asks the system.
  void SetScreenScale(float s)
  {
    SetScreenScaleInternal(s);
    mScreenScaleFixed = s > 0.f;
  }
  bool IsScreenScaleFixed() const { return mScreenScaleFixed; }

private:
  bool mScreenScaleFixed = false;
};

} // namespace iplug
