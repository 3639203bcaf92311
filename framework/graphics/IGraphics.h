#pragma once
// The editor's graphics context: logical size, draw scale and the window that shows it.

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
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int FPS() const { return mFPS; }
  float GetDrawScale() const { return mDrawScale; }
  float GetScreenScale() const { return mScreenScale; }
  // The scale limits: half and twice the scale the context was created with.
  float GetMinScale() const { return mInitialScale * 0.5f; }
  float GetMaxScale() const { return mInitialScale * 2.0f; }
  // Window size in pixels: logical size times draw scale times screen scale.
  int WindowWidth() const;
  int WindowHeight() const;

  // Clamps width and height to the delegate's editor limits and the scale to the
  // scale limits; does nothing when the clamped values equal the current ones.
  void Resize(int width, int height, float scale);

  // Opens the context's window as a child of parent, then runs the delegate's layout.
  // Returns the platform window (null where there is none).
  virtual void* OpenWindow(void* parent);
  virtual void CloseWindow();
  bool WindowIsOpen() const { return mWindowOpen; }

  // Sets the controls bound to a parameter from its normalised value.
  virtual void SetControlValueFromDelegate(int paramIdx, double normalizedValue)
  {
    (void)paramIdx;
    (void)normalizedValue;
  }

  void SetModuleHandle(void* handle) { mModuleHandle = handle; }
  void* GetModuleHandle() const { return mModuleHandle; }

protected:
  // The platform resizes its window to WindowWidth() x WindowHeight().
  virtual void PlatformResize() {}

  float mScreenScale = 1.0f;

private:
  IGEditorDelegate& mDelegate;
  int mWidth;
  int mHeight;
  int mFPS;
  float mDrawScale;
  float mInitialScale;
  bool mWindowOpen = false;
  void* mModuleHandle = nullptr;
};

} // namespace iplug
