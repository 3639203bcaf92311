/*
 * Hosts the editor in a Win32 child window. WndProc routes each message to the IGraphicsWin whose
 * pointer was stored at WM_NCCREATE. HandleMessage turns timer ticks into frames, paints by
 * copying the pixel buffer to the window, and converts mouse positions from client pixels to
 * logical units by dividing by the total scale. All open editors of a module share one window
 * class through a use count under a mutex: the first open registers it and the last close
 * unregisters it. A drag that hides the pointer pins it at a point, reports each movement as a
 * relative step, and moves the pointer back.
 */
#include "graphics/IGraphicsWin.h"

#include "resources/ModuleResources.h"

#include <windows.h>
#include <windowsx.h>

#include <mutex>
#include <string>

namespace iplug {

namespace {

// Id of the timer that drives frames; WM_TIMER messages with any other id go on to DefWindowProcW.
constexpr UINT_PTR kFrameTimerId = 1;

// One window class per module, registered while any editor window of it exists.
std::mutex gClassMutex;
// Number of open windows, and of opens in progress, that use the class; guarded by gClassMutex.
int gClassUsers = 0;
ATOM gClassAtom = 0;

// The module instance's handle address is part of the name, so two modules loaded in one process
// register distinct classes and neither unregisters the other's.
std::wstring ClassName(HINSTANCE instance)
{
  wchar_t buf[64];
  wsprintfW(buf, L"KarvelIGraphicsWin_%p", static_cast<void*>(instance));
  return buf;
}

// WM_NCCREATE carries the pointer passed as CreateWindowExW's last argument. It is stored in
// GWLP_USERDATA so that this message and later ones find the editor. Messages before it, and after
// PlatformCloseWindow clears the slot, get default handling.
LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_NCCREATE)
  {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* g = reinterpret_cast<IGraphicsWin*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (g)
    return static_cast<LRESULT>(g->HandleMessage(hwnd, msg, wParam, lParam));
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace

// Through GetDpiForWindow where Windows has it.
float IGraphicsWin::ScreenScaleOfWindow(void* window)
{
  const HWND hwnd = static_cast<HWND>(window);
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Looked up once at run time (a function-local static), so the module still loads where user32
  // lacks GetDpiForWindow; getDpi is then null.
  static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  UINT dpi = 0;
  if (getDpi && hwnd)
    dpi = getDpi(hwnd);
  // With no window, no function or a zero result, the scale falls back to the screen DC's
  // horizontal DPI.
  if (dpi == 0)
  {
    HDC dc = GetDC(nullptr);
    dpi = static_cast<UINT>(GetDeviceCaps(dc, LOGPIXELSX));
    ReleaseDC(nullptr, dc);
  }
  // 96 DPI is scale 1; for example, 144 DPI gives 1.5.
  return dpi > 0 ? dpi / 96.f : 1.f;
}

namespace {

// Buttons, Shift and Ctrl come from the message's key-state flags. Alt is not among them, so it is
// read from the keyboard state, which is negative while the key is held.
IMouseMod ModFromWParam(WPARAM wParam)
{
  return IMouseMod((wParam & MK_LBUTTON) != 0, (wParam & MK_RBUTTON) != 0, (wParam & MK_SHIFT) != 0,
                   (wParam & MK_CONTROL) != 0, GetKeyState(VK_MENU) < 0);
}

} // namespace

IGraphicsWin::IGraphicsWin(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
  : IGraphics(delegate, width, height, fps, scale)
{
}

IGraphicsWin::~IGraphicsWin()
{
  // An open window is closed first, because its procedure holds a pointer to this object.
  if (WindowIsOpen())
    CloseWindow();
}

int IGraphicsWin::HasMultiTouchDigitizer() const
{
  return (GetSystemMetrics(SM_DIGITIZER) & NID_MULTI_INPUT) != 0 ? 1 : 0;
}

void* IGraphicsWin::PlatformOpenWindow(void* parent)
{
  // With no parent the editor stays headless: no class is registered and no window is made.
  if (!parent)
    return nullptr;
  HINSTANCE instance = static_cast<HINSTANCE>(GetModuleInstance() ? GetModuleInstance() : GetThisModuleHandle());
  const std::wstring className = ClassName(instance);
  {
    std::lock_guard<std::mutex> lock(gClassMutex);
    // Post-increment: only the first user registers the class, and later opens reuse it.
    if (gClassUsers++ == 0)
    {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      // Every size change repaints the whole window: the picture is drawn anew at the
      // new size, not only in the strip a growth uncovers.
      wc.style = CS_DBLCLKS | CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
      wc.lpfnWndProc = WndProc;
      wc.hInstance = instance;
      wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
      wc.lpszClassName = className.c_str();
      gClassAtom = RegisterClassExW(&wc);
    }
  }
  mInstance = instance;
  // The scale is set from the parent's DPI before the window is created, unless the host fixed it.
  if (!IsScreenScaleFixed())
    SetScreenScaleInternal(ScreenScaleOfWindow(parent));
  // The last argument, this, reaches WndProc's WM_NCCREATE as lpCreateParams.
  HWND hwnd = CreateWindowExW(0, className.c_str(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                              ShownWindowWidth(), ShownWindowHeight(), static_cast<HWND>(parent), nullptr, instance,
                              this);
  // A failed creation gives back this open's class use, which unregisters the class when no other
  // window holds it.
  if (!hwnd)
  {
    std::lock_guard<std::mutex> lock(gClassMutex);
    if (--gClassUsers == 0)
      UnregisterClassW(className.c_str(), instance);
    return nullptr;
  }
  mHWND = hwnd;
  // Each tick runs OnFrame and invalidates the window when it is dirty.
  SetTimer(hwnd, kFrameTimerId, static_cast<UINT>(FrameIntervalMs()), nullptr);
  return hwnd;
}

void IGraphicsWin::PlatformAfterLayout()
{
  // Touch input only when the layout asked for it and the machine can do it.
  if (mHWND && touchInput && HasMultiTouchDigitizer())
    RegisterTouchWindow(static_cast<HWND>(mHWND), 0);
}

void IGraphicsWin::PlatformCloseWindow()
{
  if (!mHWND)
    return;
  HWND hwnd = static_cast<HWND>(mHWND);
  KillTimer(hwnd, kFrameTimerId);
  if (GetCapture() == hwnd)
    ReleaseCapture();
  // The slot is cleared before DestroyWindow, so messages sent during destruction get default
  // handling instead of reaching this object.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  DestroyWindow(hwnd);
  mHWND = nullptr;
  HINSTANCE instance = static_cast<HINSTANCE>(mInstance);
  std::lock_guard<std::mutex> lock(gClassMutex);
  // The last window of the module unregisters the class; the name is rebuilt from the stored
  // instance.
  if (--gClassUsers == 0)
    UnregisterClassW(ClassName(instance).c_str(), instance);
}

void IGraphicsWin::PlatformResize()
{
  if (!mHWND)
    return;
  // Only the size changes; position and Z order stay.
  SetWindowPos(static_cast<HWND>(mHWND), nullptr, 0, 0, ShownWindowWidth(), ShownWindowHeight(),
               SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  // The pixel buffer is drawn anew at the next paint: all of it is to reach the screen,
  // also where the window kept its old picture (a shrink, or the same pixel size).
  InvalidateRect(static_cast<HWND>(mHWND), nullptr, FALSE);
}

void IGraphicsWin::MovePointerTo(int x, int y)
{
  POINT p{x, y};
  // SetCursorPos takes screen coordinates, so the client point is converted first.
  ClientToScreen(static_cast<HWND>(mHWND), &p);
  SetCursorPos(p.x, p.y);
}

void IGraphicsWin::PlatformHideCursor(bool hide)
{
  if (!mHWND)
    return;
  if (hide)
  {
    // A drag that hides the pointer keeps it where the button went down.
    if (mButtonDown)
    {
      mPointerPinned = true;
      mPinX = mLastX;
      mPinY = mLastY;
    }
    // ShowCursor keeps a display counter. Calling it until the count drops below zero hides the
    // pointer, whatever count earlier calls left.
    while (ShowCursor(FALSE) >= 0)
    {
    }
  }
  else
  {
    // Shown again where the drag began.
    if (mPointerPinned)
    {
      mPointerPinned = false;
      // The stored position is set to the pin as well, so the next move's delta starts from where
      // the pointer reappears.
      MovePointerTo(mPinX, mPinY);
      mLastX = mPinX;
      mLastY = mPinY;
    }
    // Called until the counter is zero or above, which shows the pointer.
    while (ShowCursor(TRUE) < 0)
    {
    }
  }
}

intptr_t IGraphicsWin::HandleMessage(void* hwndPtr, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
  HWND hwnd = static_cast<HWND>(hwndPtr);
  // Client pixels divided by this give logical coordinates; for example, pixel 300 at scale 1.5 is
  // 200.
  const float s = GetTotalScale();
  switch (msg)
  {
    case WM_TIMER:
      if (wParam == kFrameTimerId)
      {
        // OnFrame runs before the dirty check so its changes count. Invalidating without erasing
        // leads to one WM_PAINT.
        OnFrame();
        if (IsDirty())
          InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      // A nonzero result marks the background as erased: the paint covers the whole window, so
      // erasing would only flicker.
      return 1;
    case WM_PAINT:
    {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // Draw renders into the pixel buffer, which is then copied to the window's origin.
      Draw();
      const PixelBuffer& px = GetPixels();
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      bi.bmiHeader.biWidth = px.Width();
      bi.bmiHeader.biHeight = -px.Height(); // top-down rows
      bi.bmiHeader.biPlanes = 1;
      // With 32 bits and BI_RGB, each pixel is read as blue, green, red and an unused byte. That
      // is the memory order of a little-endian pixel packed as red in bits 16-23, green in 8-15
      // and blue in 0-7.
      bi.bmiHeader.biBitCount = 32;
      bi.bmiHeader.biCompression = BI_RGB;
      SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(px.Width()), static_cast<DWORD>(px.Height()), 0, 0, 0,
                        static_cast<UINT>(px.Height()), px.Data(), &bi, DIB_RGB_COLORS);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
      // Capture keeps move and up messages coming while a drag leaves the window.
      SetCapture(hwnd);
      mButtonDown = true;
      mLastX = GET_X_LPARAM(lParam);
      mLastY = GET_Y_LPARAM(lParam);
      const IMouseMod mod = ModFromWParam(wParam);
      // Because the class has CS_DBLCLKS, a second quick press arrives as WM_LBUTTONDBLCLK instead
      // of another down.
      if (msg == WM_LBUTTONDBLCLK)
        OnMouseDblClick(mLastX / s, mLastY / s, mod);
      else
        OnMouseDown(mLastX / s, mLastY / s, mod);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    {
      mButtonDown = false;
      if (GetCapture() == hwnd)
        ReleaseCapture();
      IMouseMod mod = ModFromWParam(wParam);
      // The released button is no longer set in wParam, so the flags are set to say which button
      // went up.
      mod.L = msg == WM_LBUTTONUP;
      mod.R = msg == WM_RBUTTONUP;
      OnMouseUp(GET_X_LPARAM(lParam) / s, GET_Y_LPARAM(lParam) / s, mod);
      return 0;
    }
    case WM_MOUSEMOVE:
    {
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      const IMouseMod mod = ModFromWParam(wParam);
      // Movement is a drag only after a press seen here and while a button is still down;
      // otherwise it is a hover.
      if (mButtonDown && (mod.L || mod.R))
      {
        // Deltas are in logical units; for example, 3 pixels at scale 1.5 give 2.
        const float dx = (x - mLastX) / s, dy = (y - mLastY) / s;
        mLastX = x;
        mLastY = y;
        if (mPointerPinned)
        {
          // The movement counts, the pointer goes back to the press point (the move
          // this makes arrives there: no movement).
          if (x != mPinX || y != mPinY)
          {
            MovePointerTo(mPinX, mPinY);
            mLastX = mPinX;
            mLastY = mPinY;
          }
          OnMouseDrag(mPinX / s, mPinY / s, dx, dy, mod);
        }
        else
        {
          OnMouseDrag(x / s, y / s, dx, dy, mod);
        }
      }
      else
      {
        mLastX = x;
        mLastY = y;
        // TrackMouseEvent delivers one WM_MOUSELEAVE, which clears the flag, so the next move asks
        // again.
        if (!mTrackingLeave)
        {
          TRACKMOUSEEVENT tme{};
          tme.cbSize = sizeof tme;
          tme.dwFlags = TME_LEAVE;
          tme.hwndTrack = hwnd;
          mTrackingLeave = TrackMouseEvent(&tme) != 0;
        }
        OnMouseOver(x / s, y / s, mod);
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      mTrackingLeave = false;
      // While a button is held, leaving the window is not reported as a mouse-out.
      if (!mButtonDown)
        OnMouseOut();
      return 0;
    case WM_MOUSEWHEEL:
    {
      // Wheel messages give screen coordinates, unlike the other mouse messages.
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(hwnd, &p);
      // The delta is passed raw, in the message's units of 120 per notch.
      OnMouseWheel(p.x / s, p.y / s, ModFromWParam(GET_KEYSTATE_WPARAM(wParam)), GET_WHEEL_DELTA_WPARAM(wParam));
      return 0;
    }
    case WM_CAPTURECHANGED:
      // If another window takes capture, or it is released with no new owner, the drag ends with
      // an up at the last position and no buttons, so controls do not stay stuck in a drag.
      if (mButtonDown && reinterpret_cast<HWND>(lParam) != hwnd)
      {
        mButtonDown = false;
        OnMouseUp(mLastX / s, mLastY / s, IMouseMod());
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace iplug
