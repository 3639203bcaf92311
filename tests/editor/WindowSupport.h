#pragma once
// A real top-level window for the editor tests to put the editor in (X11 under a
// private Xvfb on Linux, Win32 under wine on Windows), with screenshots and pointer
// input sent the way the window system delivers it.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace edtest {

class HostWindow
{
public:
  HostWindow(int width, int height);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  bool Ok() const { return mParent != nullptr; }
  // What the editor's view gets as its parent: the X window id or the HWND.
  void* Parent() const { return mParent; }
  // The editor's window: the first child of the parent (null: none).
  void* Child() const;
  // Size of a window in pixels.
  void SizeOf(void* window, int& width, int& height) const;
  // Gives the host window a new inner size in pixels, as a host does for its editor.
  void Resize(int width, int height);

  // Handles what the window system has for this process for about ms milliseconds,
  // calling tick after each round (run-loop timers and descriptors on X11).
  void Pump(int ms, const std::function<void()>& tick = nullptr);

  // The pixels of a window (0x00RRGGBB), row by row. With repaint the window is asked to
  // paint all of itself first (Win32); without, the capture is what the window shows.
  std::vector<uint32_t> Capture(void* window, int& width, int& height, bool repaint = true) const;

  // Pointer input to a window at pixel coordinates.
  void Press(void* window, int x, int y, bool shift = false);
  void Release(void* window, int x, int y);
  void DoubleClick(void* window, int x, int y);
  void DragTo(void* window, int x, int y);
  void Wheel(void* window, int x, int y, int notches);
  void Move(void* window, int x, int y);

  // The real pointer, through the window system's input path (XTest on X11, SendInput
  // on Win32): put over a point of a window and the left button pressed there, moved
  // as a mouse moves it (by a step from where it is, stopped at the screen's edges),
  // the button released. PointerAt gives its position relative to a window.
  void PointerPress(void* window, int x, int y);
  void PointerMoveBy(int dx, int dy);
  void PointerRelease();
  void PointerAt(void* window, int& x, int& y) const;

  // X11: the display connection's descriptor is not the editor's; nothing else.
private:
  void* mParent = nullptr;
  void* mDisplay = nullptr;
};

// Starts a private Xvfb for the program (Linux; the Windows tests get theirs from the
// wrapper that starts wine) and sets DISPLAY.
void StartPrivateDisplay();
void StopPrivateDisplay();

// The private display for the whole of a test program:
// ::testing::AddGlobalTestEnvironment(new PrivateDisplayEnvironment).
class PrivateDisplayEnvironment : public ::testing::Environment
{
public:
  void SetUp() override { StartPrivateDisplay(); }
  void TearDown() override { StopPrivateDisplay(); }
};

} // namespace edtest
