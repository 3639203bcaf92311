#pragma once
// The editor in a Win32 child window of the host's window: the pixel buffer is
// blitted with GDI, a window timer drives the frames. Opened without a parent window
// it stays headless (no window at all).

#include "graphics/IGraphics.h"

namespace iplug {

class IGraphicsWin : public IGraphics
{
public:
  IGraphicsWin(IGEditorDelegate& delegate, int width, int height, int fps = 0, float scale = 1.0f);
  ~IGraphicsWin() override;

  // GetSystemMetrics(SM_DIGITIZER) & 0x40: a digitizer with multiple-input support.
  int HasMultiTouchDigitizer() const override;

  // The screen scale a window opened in the given window takes: its DPI over 96 (null:
  // the system's DPI), unless the host fixes the scale.
  static float ScreenScaleOfWindow(void* hwnd);

  // The window procedure's work (public for the static procedure only).
  intptr_t HandleMessage(void* hwnd, unsigned msg, uintptr_t wParam, intptr_t lParam);

protected:
  void* PlatformOpenWindow(void* parent) override;
  void PlatformCloseWindow() override;
  void PlatformAfterLayout() override;
  void PlatformResize() override;
  void PlatformHideCursor(bool hide) override;

private:
  // Moves the pointer to a point of the window (client pixels).
  void MovePointerTo(int x, int y);

  void* mHWND = nullptr;
  void* mInstance = nullptr;
  int mLastX = 0;
  int mLastY = 0;
  bool mTrackingLeave = false;
  bool mButtonDown = false;
  // While a drag hides the pointer, it is kept at the press point (client pixels): each
  // movement away counts as a relative step and the pointer is moved back.
  bool mPointerPinned = false;
  int mPinX = 0;
  int mPinY = 0;
};

} // namespace iplug
