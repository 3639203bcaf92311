#pragma once
// The editor in an X11 child window of the host's window. The window has a display
// connection of its own; the owner drives it from its run loop: ProcessEvents() when
// the connection's descriptor (GetFD()) is readable, OnTimer() at the frame rate.
// Opened without a parent window it stays headless (no X connection at all).

#include "graphics/IGraphics.h"

#include <memory>

namespace iplug {

class IGraphicsLinux : public IGraphics
{
public:
  IGraphicsLinux(IGEditorDelegate& delegate, int width, int height, int fps = 0, float scale = 1.0f);
  ~IGraphicsLinux() override;

  // Descriptor of the window's X connection, -1 while no window is open.
  int GetFD() const;
  // Handles every X event waiting on the connection.
  void ProcessEvents();
  // One frame: events, the bubble's timer, and a redraw when something changed.
  void OnTimer();

protected:
  void* PlatformOpenWindow(void* parent) override;
  void PlatformCloseWindow() override;
  void PlatformResize() override;
  void PlatformHideCursor(bool hide) override;

private:
  void Present();
  // A motion event (an XEvent) while a drag keeps the pointer at the press point.
  void PinnedMotion(const void* event);
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

} // namespace iplug
