/*
 * Implements HostWindow for Win32 and X11. On Win32 it creates a visible top-level window and
 * pumps the thread's message queue. There, simulated clicks go straight to a window procedure with
 * SendMessage, and real pointer input goes through SendInput. On X11 it opens its own display
 * connection from DISPLAY and maps a simple window. Simulated events go out through XSendEvent
 * with invented timestamps, and the real pointer goes through XTest. StartPrivateDisplay forks an
 * Xvfb and points DISPLAY at it, so on X11 it has to run before any HostWindow is built.
 */
#include "WindowSupport.h"

#include <algorithm>
#include <chrono>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#include <windowsx.h>
#else
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#endif

namespace edtest {

#if defined(_WIN32)

namespace {
// Default handling for every message; the parent draws nothing of its own.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
} // namespace

void StartPrivateDisplay() {}
void StopPrivateDisplay() {}

HostWindow::HostWindow(int width, int height)
{
  WNDCLASSW wc{};
  wc.lpfnWndProc = ParentProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"KarvelTestHost";
  // A second registration of the same class fails; the result is ignored, and CreateWindowW still
  // finds the class from the first.
  RegisterClassW(&wc);
  RECT r{0, 0, width, height};
  // Turns the wanted client size into the outer size with frame and caption, so the client area
  // comes out width × height.
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  // WS_CLIPCHILDREN keeps the parent's painting off the area of the editor's child window.
  HWND hwnd = CreateWindowW(L"KarvelTestHost", L"Karvel test host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                            r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
  if (hwnd)
  {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
  }
  // Stays null when creation failed; Ok reports that, and the destructor then skips DestroyWindow.
  mParent = hwnd;
}

HostWindow::~HostWindow()
{
  if (mParent)
    DestroyWindow(static_cast<HWND>(mParent));
}

void* HostWindow::Child() const
{
  // GW_CHILD gives the child at the top of the Z order, or null when there is none.
  return GetWindow(static_cast<HWND>(mParent), GW_CHILD);
}

void HostWindow::SizeOf(void* window, int& width, int& height) const
{
  RECT r{};
  // The client rectangle, so for the parent the frame and caption are not counted.
  GetClientRect(static_cast<HWND>(window), &r);
  width = r.right - r.left;
  height = r.bottom - r.top;
}

void HostWindow::Resize(int width, int height)
{
  RECT r{0, 0, width, height};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  // SWP_NOMOVE makes the 0, 0 position ignored; only the outer size changes.
  SetWindowPos(static_cast<HWND>(mParent), nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

void HostWindow::Pump(int ms, const std::function<void()>& tick)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do
  {
    MSG msg;
    // Drains every queued message of this thread before tick. The do-while runs one round even for
    // ms ≤ 0.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (tick)
      tick();
    // Five milliseconds between rounds, so 100 ms gives about twenty rounds.
    Sleep(5);
  } while (std::chrono::steady_clock::now() < end);
}

std::vector<uint32_t> HostWindow::Capture(void* window, int& width, int& height, bool repaint) const
{
  HWND hwnd = static_cast<HWND>(window);
  SizeOf(window, width, height);
  if (repaint)
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  HDC src = GetDC(hwnd);
  HDC mem = CreateCompatibleDC(src);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  // A negative height makes a top-down DIB: row 0 is the top row, matching the order of the
  // returned vector.
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, width, height, src, 0, 0, SRCCOPY);
  // Makes sure the BitBlt has reached the DIB memory before it is read.
  GdiFlush();
  // 32-bit DIB rows need no padding, so the pixels are width × height contiguous words.
  std::vector<uint32_t> out(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + width * height);
  for (auto& p : out)
    p &= 0xFFFFFF;
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(hwnd, src);
  return out;
}

void HostWindow::Press(void* window, int x, int y, bool shift)
{
  // SendMessage calls the window procedure directly and waits for it, bypassing the queue and the
  // real pointer; x and y are client coordinates.
  SendMessageW(static_cast<HWND>(window), WM_LBUTTONDOWN, MK_LBUTTON | (shift ? MK_SHIFT : 0), MAKELPARAM(x, y));
}

void HostWindow::Release(void* window, int x, int y)
{
  SendMessageW(static_cast<HWND>(window), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void HostWindow::DoubleClick(void* window, int x, int y)
{
  Press(window, x, y);
  Release(window, x, y);
  // The order Win32 uses for a double-click: the second press arrives as WM_LBUTTONDBLCLK instead
  // of WM_LBUTTONDOWN.
  SendMessageW(static_cast<HWND>(window), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
  Release(window, x, y);
}

void HostWindow::DragTo(void* window, int x, int y)
{
  SendMessageW(static_cast<HWND>(window), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
}

void HostWindow::Move(void* window, int x, int y)
{
  SendMessageW(static_cast<HWND>(window), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
}

namespace {
// One mouse event with the given flags at the pointer's current position.
void SendMouse(DWORD flags)
{
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  SendInput(1, &in, sizeof in);
}
} // namespace

void HostWindow::PointerPress(void* window, int x, int y)
{
  POINT p{x, y};
  ClientToScreen(static_cast<HWND>(window), &p);
  // Moving the pointer first makes the following button press happen over that point.
  SetCursorPos(p.x, p.y);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
}

void HostWindow::PointerMoveBy(int dx, int dy)
{
  // Where the pointer is plus the step, held inside the screen as a mouse's pointer is.
  POINT p{};
  GetCursorPos(&p);
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  // Clamped to the screen: on a 1600-pixel screen, a step of +50 from x = 1580 lands on 1599.
  const int x = std::min(std::max(static_cast<int>(p.x) + dx, 0), w - 1);
  const int y = std::min(std::max(static_cast<int>(p.y) + dy, 0), h - 1);
  INPUT in{};
  in.type = INPUT_MOUSE;
  // Absolute input uses 0 to 65535 across the primary screen, with rounded division. With w = 1600
  // and x = 800 the result is (52428000 + 799) / 1599 = 32788, and x = w − 1 gives exactly 65535.
  in.mi.dx = static_cast<LONG>((x * 65535 + (w - 1) / 2) / (w - 1));
  in.mi.dy = static_cast<LONG>((y * 65535 + (h - 1) / 2) / (h - 1));
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof in);
}

void HostWindow::PointerRelease()
{
  SendMouse(MOUSEEVENTF_LEFTUP);
}

void HostWindow::PointerAt(void* window, int& x, int& y) const
{
  POINT p{};
  GetCursorPos(&p);
  // Relative to the window's client area; the result can be negative or beyond the window.
  ScreenToClient(static_cast<HWND>(window), &p);
  x = p.x;
  y = p.y;
}

void HostWindow::Wheel(void* window, int x, int y, int notches)
{
  POINT p{x, y};
  ClientToScreen(static_cast<HWND>(window), &p);
  // Unlike button messages, WM_MOUSEWHEEL carries screen coordinates in lParam, hence
  // ClientToScreen. The high word of wParam holds notches × WHEEL_DELTA, positive away from the
  // user.
  SendMessageW(static_cast<HWND>(window), WM_MOUSEWHEEL, MAKEWPARAM(0, notches * WHEEL_DELTA), MAKELPARAM(p.x, p.y));
}

#else

namespace {
// Process id of the Xvfb child, or -1 when none is running.
pid_t gXvfb = -1;

Display* D(void* d)
{
  return static_cast<Display*>(d);
}
// An X window id travels inside a void*, stored as an integer cast.
Window W(void* w)
{
  return static_cast<Window>(reinterpret_cast<uintptr_t>(w));
}

// The event reaches only clients that selected the matching mask on w, with no propagation to
// parents. XFlush sends it at once without waiting for a reply.
void SendButton(Display* d, Window w, int type, unsigned button, int x, int y, unsigned state, Time time)
{
  XEvent e{};
  e.xbutton.type = type;
  e.xbutton.display = d;
  e.xbutton.window = w;
  // The root coordinates are left at 0; only window-relative x and y are set.
  e.xbutton.root = DefaultRootWindow(d);
  e.xbutton.x = x;
  e.xbutton.y = y;
  e.xbutton.button = button;
  e.xbutton.state = state;
  e.xbutton.time = time;
  e.xbutton.same_screen = True;
  XSendEvent(d, w, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
  XFlush(d);
}

void SendMotion(Display* d, Window w, int x, int y, unsigned state)
{
  XEvent e{};
  e.xmotion.type = MotionNotify;
  e.xmotion.display = d;
  e.xmotion.window = w;
  e.xmotion.x = x;
  e.xmotion.y = y;
  e.xmotion.state = state;
  e.xmotion.same_screen = True;
  XSendEvent(d, w, False, PointerMotionMask, &e);
  XFlush(d);
}

// An invented server time. Each press moves it a full second on, so separate Press calls are a
// second apart while DoubleClick's four events fall within 200 ms.
Time gTime = 1000;
} // namespace

void StartPrivateDisplay()
{
  int fds[2];
  // Without a pipe no server starts, and DISPLAY is left as it was.
  if (pipe(fds) != 0)
    return;
  gXvfb = fork();
  // In the child, the write end's number is passed to Xvfb through -displayfd; Xvfb writes the
  // display number it picked, then a newline.
  if (gXvfb == 0)
  {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    // -noreset: the server would otherwise reset whenever its last client leaves (between
    // two tests) and refuse the next test's connection while it does.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1400x24", "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    // Reached only if execlp fails; _exit skips the parent's exit handlers and stdio buffers.
    _exit(127);
  }
  // Closing the parent's write end means a dead or failed child gives end-of-file. After a failed
  // fork the write end closed here was the only one, so the read below returns 0 at once.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Each poll waits up to 20 seconds for the next byte; the loop ends on timeout, error,
  // end-of-file or the newline.
  while (poll(&p, 1, 20000) > 0)
  {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n')
      break;
    number += c;
  }
  close(fds[0]);
  // For example, "1\n" from Xvfb sets DISPLAY to ":1", replacing any earlier value.
  if (!number.empty())
    setenv("DISPLAY", (":" + number).c_str(), 1);
}

void StopPrivateDisplay()
{
  // No-op without a server, after a failed fork and on a repeated call, since the pid is set back
  // to -1.
  if (gXvfb > 0)
  {
    kill(gXvfb, SIGTERM);
    // Waits for the server to exit and reaps it before returning.
    waitpid(gXvfb, nullptr, 0);
    gXvfb = -1;
  }
}

HostWindow::HostWindow(int width, int height)
{
  // A null name means DISPLAY, so this is the private server once StartPrivateDisplay has run. On
  // failure mParent stays null and Ok is false.
  Display* d = XOpenDisplay(nullptr);
  if (!d)
    return;
  const int screen = DefaultScreen(d);
  // No border, so the window's size is exactly the requested inner size; the background is white.
  Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, BlackPixel(d, screen), WhitePixel(d, screen));
  XMapWindow(d, w);
  // Waits until the server has created and mapped the window, so the id handed out by Parent
  // already exists.
  XSync(d, False);
  mDisplay = d;
  mParent = reinterpret_cast<void*>(static_cast<uintptr_t>(w));
}

HostWindow::~HostWindow()
{
  if (mDisplay)
  {
    // Destroying the parent on the server also destroys the editor's child window if it is still
    // there.
    XDestroyWindow(D(mDisplay), W(mParent));
    XCloseDisplay(D(mDisplay));
  }
}

void* HostWindow::Child() const
{
  // XQueryTree lists children from bottom to top of the stacking order, while Win32's GW_CHILD
  // gives the top one; with a single child both give the same window.
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  void* out = nullptr;
  if (XQueryTree(D(mDisplay), W(mParent), &root, &parent, &children, &n) && n > 0)
    out = reinterpret_cast<void*>(static_cast<uintptr_t>(children[0]));
  if (children)
    XFree(children);
  return out;
}

void HostWindow::SizeOf(void* window, int& width, int& height) const
{
  XWindowAttributes a{};
  // Width and height exclude the border.
  XGetWindowAttributes(D(mDisplay), W(window), &a);
  width = a.width;
  height = a.height;
}

void HostWindow::Resize(int width, int height)
{
  XResizeWindow(D(mDisplay), W(mParent), static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(D(mDisplay), False);
}

void HostWindow::Pump(int ms, const std::function<void()>& tick)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do
  {
    // Only flushes and round-trips this connection; no events are read or dispatched here, so
    // anything else happens through tick.
    XSync(D(mDisplay), False);
    if (tick)
      tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
}

// The repaint flag has no effect on X11; the capture is what the server holds for the window.
std::vector<uint32_t> HostWindow::Capture(void* window, int& width, int& height, bool) const
{
  SizeOf(window, width, height);
  std::vector<uint32_t> out;
  // On failure the vector comes back empty, while width and height still hold the window's size.
  XImage* img = XGetImage(D(mDisplay), W(window), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                          AllPlanes, ZPixmap);
  if (!img)
    return out;
  out.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF;
  XDestroyImage(img);
  return out;
}

void HostWindow::Press(void* window, int x, int y, bool shift)
{
  // The state is the one before the event, so Button1Mask is absent on a press and present on the
  // release.
  gTime += 1000;
  SendButton(D(mDisplay), W(window), ButtonPress, Button1, x, y, shift ? ShiftMask : 0, gTime);
}

void HostWindow::Release(void* window, int x, int y)
{
  // Ten milliseconds after the latest press, with the button still shown as held in the state.
  SendButton(D(mDisplay), W(window), ButtonRelease, Button1, x, y, Button1Mask, gTime + 10);
}

void HostWindow::DoubleClick(void* window, int x, int y)
{
  gTime += 1000;
  SendButton(D(mDisplay), W(window), ButtonPress, Button1, x, y, 0, gTime);
  // Press at t, release at t + 50, press at t + 150, release at t + 200. X has no double-click
  // event, so the receiver can only tell from these times.
  SendButton(D(mDisplay), W(window), ButtonRelease, Button1, x, y, Button1Mask, gTime + 50);
  SendButton(D(mDisplay), W(window), ButtonPress, Button1, x, y, 0, gTime + 150);
  SendButton(D(mDisplay), W(window), ButtonRelease, Button1, x, y, Button1Mask, gTime + 200);
}

void HostWindow::DragTo(void* window, int x, int y)
{
  // Button1Mask in the state marks the motion as made with the left button held.
  SendMotion(D(mDisplay), W(window), x, y, Button1Mask);
}

void HostWindow::Move(void* window, int x, int y)
{
  SendMotion(D(mDisplay), W(window), x, y, 0);
}

void HostWindow::PointerPress(void* window, int x, int y)
{
  Display* d = D(mDisplay);
  int rx = 0, ry = 0;
  Window child = 0;
  // Converts window coordinates to root coordinates, because XTest motion is absolute on the
  // screen.
  XTranslateCoordinates(d, W(window), DefaultRootWindow(d), x, y, &rx, &ry, &child);
  XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
  // XTest events pass through the server's input path, so they go to whatever window is under the
  // pointer or holds a grab, unlike XSendEvent's direct delivery.
  XTestFakeButtonEvent(d, Button1, True, CurrentTime);
  XSync(d, False);
}

void HostWindow::PointerMoveBy(int dx, int dy)
{
  // Where the pointer is plus the step; the server holds it inside the screen.
  Display* d = D(mDisplay);
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
  XTestFakeMotionEvent(d, DefaultScreen(d), rx + dx, ry + dy, CurrentTime);
  XSync(d, False);
}

void HostWindow::PointerRelease()
{
  XTestFakeButtonEvent(D(mDisplay), Button1, False, CurrentTime);
  XSync(D(mDisplay), False);
}

void HostWindow::PointerAt(void* window, int& x, int& y) const
{
  Window root = 0, child = 0;
  int rx = 0, ry = 0;
  unsigned mask = 0;
  x = y = 0;
  // x and y are zeroed first; on success they become the pointer's position relative to the
  // window's origin.
  XQueryPointer(D(mDisplay), W(window), &root, &child, &rx, &ry, &x, &y, &mask);
}

void HostWindow::Wheel(void* window, int x, int y, int notches)
{
  // Button 4 is the upward wheel step and button 5 the downward one; for 0 notches the loop sends
  // nothing.
  const unsigned button = notches > 0 ? Button4 : Button5;
  for (int i = 0; i < (notches > 0 ? notches : -notches); ++i)
  {
    gTime += 1000;
    SendButton(D(mDisplay), W(window), ButtonPress, button, x, y, 0, gTime);
    SendButton(D(mDisplay), W(window), ButtonRelease, button, x, y, 0, gTime + 1);
  }
}

#endif

} // namespace edtest
