/*
 * X11 layer for the editor context. It opens a child window under the host's window on its own
 * display connection, turns X pointer events into IGraphics events in logical units, and copies
 * the software renderer's pixel buffer into that window. OnTimer ties the steps together: it
 * drains the event queue, runs a frame, then draws and presents when something is dirty or
 * exposed. Impl holds every X resource and the pointer state, and a null display marks a closed
 * window for each method. While a drag hides the cursor, the pointer is pinned and warped back, so
 * motion arrives as relative steps.
 */
#include "graphics/IGraphicsLinux.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace iplug {

struct IGraphicsLinux::Impl
{
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  Cursor blankCursor = 0;
  // Set by Expose so the next OnTimer redraws and presents even when no control is dirty; cleared
  // after presenting.
  bool exposed = false;
  // Double-click detection: X reports single presses only.
  Time lastPressTime = 0;
  // Starting far from any real position keeps the first press outside the double-click distance.
  int lastPressX = -100;
  int lastPressY = -100;
  // The last pointer position seen, in pixels, for drag deltas.
  int lastX = 0;
  int lastY = 0;
  bool buttonDown = false;
  // While a drag hides the pointer, it is kept at the press point: each movement away
  // counts as a relative step and the pointer is warped back. Events the server made
  // before it carried out the last warp (serial below warpSerial) still count from
  // where the pointer was; the first one after it counts from the press point.
  bool pinned = false;
  int pinX = 0;
  int pinY = 0;
  bool warpPending = false;
  unsigned long warpSerial = 0;
};

namespace {

// A left press counts as a double click when it comes within 400 ms and within 4 pixels on each
// axis of the last recorded left press.
constexpr Time kDoubleClickMs = 400;
constexpr int kDoubleClickPixels = 4;

// The button flags come from the caller because a press or release names its button separately
// from the state mask; the state supplies Shift, Control and Mod1.
IMouseMod ModFromState(unsigned int state, bool left, bool right)
{
  return IMouseMod(left, right, (state & ShiftMask) != 0, (state & ControlMask) != 0, (state & Mod1Mask) != 0);
}

} // namespace

IGraphicsLinux::IGraphicsLinux(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
  : IGraphics(delegate, width, height, fps, scale)
  , mImpl(std::make_unique<Impl>())
{
}

IGraphicsLinux::~IGraphicsLinux()
{
  // Closing here, while the object is still an IGraphicsLinux, lets the X resources be freed by
  // this class's PlatformCloseWindow and not by the base's empty one.
  if (WindowIsOpen())
    CloseWindow();
}

int IGraphicsLinux::GetFD() const
{
  // -1 while no window is open, since the display connection exists only with a window.
  return mImpl->display ? ConnectionNumber(mImpl->display) : -1;
}

void* IGraphicsLinux::PlatformOpenWindow(void* parent)
{
  // Without a parent there is no window and the context stays headless.
  if (!parent)
    return nullptr;
  Display* d = XOpenDisplay(nullptr);
  if (!d)
    return nullptr;
  // The host passes the parent X window id inside the pointer.
  const Window parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
  const int screen = DefaultScreen(d);
  const Window w = XCreateSimpleWindow(d, parentWindow, 0, 0, static_cast<unsigned>(ShownWindowWidth()),
                                       static_cast<unsigned>(ShownWindowHeight()), 0, BlackPixel(d, screen),
                                       BlackPixel(d, screen));
  // With no background, the server does not clear exposed areas before Present repaints them.
  XSetWindowBackgroundPixmap(d, w, None);
  XSelectInput(d, w,
               ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                 LeaveWindowMask | StructureNotifyMask);
  mImpl->gc = XCreateGC(d, w, 0, nullptr);

  // An invisible cursor for knob drags.
  char empty[1] = {0};
  // A 1x1 bitmap whose single bit is clear serves as both shape and mask, so the cursor shows no
  // pixel.
  Pixmap blank = XCreateBitmapFromData(d, w, empty, 1, 1);
  XColor black{};
  mImpl->blankCursor = XCreatePixmapCursor(d, blank, blank, &black, &black, 0, 0);
  XFreePixmap(d, blank);

  XMapWindow(d, w);
  XFlush(d);
  mImpl->display = d;
  mImpl->window = w;
  mImpl->exposed = false;
  return reinterpret_cast<void*>(static_cast<uintptr_t>(w));
}

void IGraphicsLinux::PlatformCloseWindow()
{
  Display* d = mImpl->display;
  if (!d)
    return;
  if (mImpl->blankCursor)
    XFreeCursor(d, mImpl->blankCursor);
  if (mImpl->gc)
    XFreeGC(d, mImpl->gc);
  if (mImpl->window)
    XDestroyWindow(d, mImpl->window);
  XCloseDisplay(d);
  *mImpl = Impl();
}

void IGraphicsLinux::PlatformResize()
{
  if (!mImpl->display)
    return;
  XResizeWindow(mImpl->display, mImpl->window, static_cast<unsigned>(ShownWindowWidth()),
                static_cast<unsigned>(ShownWindowHeight()));
  XFlush(mImpl->display);
}

void IGraphicsLinux::PlatformHideCursor(bool hide)
{
  Impl& im = *mImpl;
  if (!im.display)
    return;
  if (hide)
  {
    // A drag that hides the pointer keeps it where the button went down.
    if (im.buttonDown)
    {
      im.pinned = true;
      // The pin is the last position seen: the press point, or the latest drag position if motion
      // arrived before hiding.
      im.pinX = im.lastX;
      im.pinY = im.lastY;
      im.warpPending = false;
    }
    XDefineCursor(im.display, im.window, im.blankCursor);
  }
  else
  {
    // Shown again where the drag began.
    if (im.pinned)
    {
      im.pinned = false;
      im.warpPending = false;
      // The pointer is warped back to the pin, and lastX/lastY are set to it so later deltas count
      // from there.
      XWarpPointer(im.display, None, im.window, 0, 0, 0, 0, im.pinX, im.pinY);
      im.lastX = im.pinX;
      im.lastY = im.pinY;
    }
    XUndefineCursor(im.display, im.window);
  }
  XFlush(im.display);
}

void IGraphicsLinux::PinnedMotion(const void* event)
{
  Impl& im = *mImpl;
  const XMotionEvent& m = static_cast<const XEvent*>(event)->xmotion;
  // The first event after the warp counts from the press point (the motion the warp
  // itself makes arrives there: no movement).
  if (im.warpPending && m.serial >= im.warpSerial)
  {
    im.warpPending = false;
    im.lastX = im.pinX;
    im.lastY = im.pinY;
  }
  // Example at total scale 2 with the pin at (100,100): an event at (110,96) gives dx 5 and dy -2,
  // and the reported position stays at (50,50).
  const float s = GetTotalScale();
  const float dx = (m.x - im.lastX) / s, dy = (m.y - im.lastY) / s;
  im.lastX = m.x;
  im.lastY = m.y;
  const bool left = (m.state & Button1Mask) != 0;
  const bool right = (m.state & Button3Mask) != 0;
  OnMouseDrag(im.pinX / s, im.pinY / s, dx, dy, ModFromState(m.state, left, right));
  // Only one warp is outstanding at a time. NextRequest gives the serial of the warp request, so
  // events with a serial at or above it are known to come after it.
  if (im.pinned && !im.warpPending && (m.x != im.pinX || m.y != im.pinY))
  {
    im.warpSerial = NextRequest(im.display);
    im.warpPending = true;
    XWarpPointer(im.display, None, im.window, 0, 0, 0, 0, im.pinX, im.pinY);
    XFlush(im.display);
  }
}

void IGraphicsLinux::ProcessEvents()
{
  Display* d = mImpl->display;
  if (!d)
    return;
  // The display is re-checked on each pass so the loop stops if a handler closes the window and
  // resets Impl.
  while (mImpl->display && XPending(d) > 0)
  {
    XEvent e;
    XNextEvent(d, &e);
    const float s = GetTotalScale();
    switch (e.type)
    {
      case Expose:
        mImpl->exposed = true;
        SetAllControlsDirty();
        break;
      case ButtonPress:
      {
        const auto& b = e.xbutton;
        const float x = b.x / s, y = b.y / s;
        // X reports wheel notches as presses of buttons 4 (up) and 5 (down); each counts as one
        // notch of 120 units.
        if (b.button == Button4 || b.button == Button5)
        {
          OnMouseWheel(x, y, ModFromState(b.state, false, false), b.button == Button4 ? 120 : -120);
          break;
        }
        // Middle and extra buttons are ignored, so they never start a drag or a click.
        if (b.button != Button1 && b.button != Button3)
          break;
        const bool left = b.button == Button1;
        const IMouseMod mod = ModFromState(b.state, left, !left);
        mImpl->lastX = b.x;
        mImpl->lastY = b.y;
        mImpl->buttonDown = true;
        const bool dbl = left && b.time - mImpl->lastPressTime <= kDoubleClickMs &&
                         std::abs(b.x - mImpl->lastPressX) <= kDoubleClickPixels &&
                         std::abs(b.y - mImpl->lastPressY) <= kDoubleClickPixels;
        if (dbl)
        {
          // Clearing the time makes a third quick press start a new pair instead of forming
          // another double click.
          mImpl->lastPressTime = 0;
          OnMouseDblClick(x, y, mod);
        }
        else
        {
          if (left)
          {
            mImpl->lastPressTime = b.time;
            mImpl->lastPressX = b.x;
            mImpl->lastPressY = b.y;
          }
          OnMouseDown(x, y, mod);
        }
        break;
      }
      case ButtonRelease:
      {
        const auto& b = e.xbutton;
        if (b.button != Button1 && b.button != Button3)
          break;
        mImpl->buttonDown = false;
        const bool left = b.button == Button1;
        OnMouseUp(b.x / s, b.y / s, ModFromState(b.state, left, !left));
        break;
      }
      case MotionNotify:
      {
        // Pinned motion is not coalesced: each event's delta is measured against the warp, and
        // merging events would lose steps.
        if (mImpl->pinned && mImpl->buttonDown)
        {
          PinnedMotion(&e);
          break;
        }
        // Only the latest position of a burst of motion matters.
        while (XCheckTypedWindowEvent(d, mImpl->window, MotionNotify, &e))
        {
        }
        const auto& m = e.xmotion;
        const bool left = (m.state & Button1Mask) != 0;
        const bool right = (m.state & Button3Mask) != 0;
        // It counts as a drag only when a press seen here is still held; otherwise the motion
        // counts as hover.
        if (mImpl->buttonDown && (left || right))
        {
          const float dx = (m.x - mImpl->lastX) / s, dy = (m.y - mImpl->lastY) / s;
          mImpl->lastX = m.x;
          mImpl->lastY = m.y;
          OnMouseDrag(m.x / s, m.y / s, dx, dy, ModFromState(m.state, left, right));
        }
        else
        {
          mImpl->lastX = m.x;
          mImpl->lastY = m.y;
          OnMouseOver(m.x / s, m.y / s, ModFromState(m.state, false, false));
        }
        break;
      }
      case LeaveNotify:
        // Leaving during a drag is ignored so the dragged control keeps the pointer until the
        // release.
        if (!mImpl->buttonDown)
          OnMouseOut();
        break;
      default:
        break;
    }
  }
}

void IGraphicsLinux::OnTimer()
{
  if (!WindowIsOpen())
    return;
  ProcessEvents();
  OnFrame();
  if (IsDirty() || mImpl->exposed)
  {
    Draw();
    Present();
    mImpl->exposed = false;
  }
}

void IGraphicsLinux::Present()
{
  Display* d = mImpl->display;
  if (!d)
    return;
  const PixelBuffer& px = GetPixels();
  if (px.Width() <= 0 || px.Height() <= 0)
    return;
  const int screen = DefaultScreen(d);
  // The XImage points at the buffer's own pixels without copying them: 32 bits per pixel, with a
  // row stride of width times 4 bytes.
  XImage* image = XCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)), ZPixmap,
                               0, reinterpret_cast<char*>(const_cast<uint32_t*>(px.Data())),
                               static_cast<unsigned>(px.Width()), static_cast<unsigned>(px.Height()), 32,
                               px.Width() * 4);
  if (!image)
    return;
  XPutImage(d, mImpl->window, mImpl->gc, image, 0, 0, 0, 0, static_cast<unsigned>(px.Width()),
            static_cast<unsigned>(px.Height()));
  image->data = nullptr; // the pixels belong to the buffer
  XDestroyImage(image);
  XFlush(d);
}

} // namespace iplug
