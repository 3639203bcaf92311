/*
 * Implements the VST3 editor view as one reference-counted object with four interface parts (view,
 * content scale, and the run loop's event and timer handlers), each pairing a shared static vtable
 * with a pointer back to the view. Hosts reach the view through the pointer Create returns and
 * through queryInterface. attached opens the plug-in's window in the parent and removed closes it,
 * while attached, removed and setFrame each move the view's registration with the frame's run
 * loop. CurrentSize is the one source of the pixel size that getSize reports, that onSize and
 * checkSizeConstraint compare against, and that attached checks before asking the frame to resize.
 */
#include "vst3/IPlugVST3View.h"

#include "graphics/IGraphics.h"
#include "vst3/IPlugVST3.h"
#if defined(_WIN32)
#include "graphics/IGraphicsWin.h"
#else
#include "graphics/IGraphicsLinux.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace iplug {

namespace {

using View = IPlugVST3View;
using vst3::FillUnknown;
using vst3::Thunk;

// The answer the host-event callbacks below give for events the view does not handle.
constexpr v3_result kFail = vst3::kResultFalse;

// Events the editor takes from its own window, not from the host.
v3_result V3_API OnWheel(void*, float)
{
  // Declining every wheel and key event leaves them to the host; the editor gets its input through
  // its own window.
  return kFail;
}
v3_result V3_API OnKeyDown(void*, int16_t, int16_t, int16_t)
{
  return kFail;
}
v3_result V3_API OnKeyUp(void*, int16_t, int16_t, int16_t)
{
  return kFail;
}
v3_result V3_API OnFocus(void*, v3_bool)
{
  // Focus changes are accepted and otherwise ignored.
  return vst3::kResultOk;
}

const v3_plugin_view_cpp* ViewVtbl()
{
  // Built once on first use as a function-local static and shared by every view; each view's own
  // pointer lives in its Part, not in the table.
  static const v3_plugin_view_cpp v = [] {
    v3_plugin_view_cpp t{};
    FillUnknown<View>(t);
    t.view.is_platform_type_supported = Thunk<&View::isPlatformTypeSupported>::OrError;
    t.view.attached = Thunk<&View::attached>::OrError;
    t.view.removed = Thunk<&View::removed>::OrError;
    // The host-event entries point at the plain functions above instead of at view methods.
    t.view.on_wheel = OnWheel;
    t.view.on_key_down = OnKeyDown;
    t.view.on_key_up = OnKeyUp;
    t.view.get_size = Thunk<&View::getSize>::OrError;
    t.view.on_size = Thunk<&View::onSize>::OrError;
    t.view.on_focus = OnFocus;
    t.view.set_frame = Thunk<&View::setFrame>::OrError;
    t.view.can_resize = Thunk<&View::canResize>::OrError;
    t.view.check_size_constraint = Thunk<&View::checkSizeConstraint>::OrError;
    return t;
  }();
  return &v;
}

const v3_plugin_view_content_scale_cpp* ScaleVtbl()
{
  static const v3_plugin_view_content_scale_cpp v = [] {
    v3_plugin_view_content_scale_cpp t{};
    FillUnknown<View>(t);
    t.scale.set_content_scale_factor = Thunk<&View::setContentScaleFactor>::OrError;
    return t;
  }();
  return &v;
}

const v3_event_handler_cpp* EventVtbl()
{
  static const v3_event_handler_cpp v = [] {
    v3_event_handler_cpp t{};
    FillUnknown<View>(t);
    t.handler.on_fd_is_set = Thunk<&View::onFdIsSet>::OrZero;
    return t;
  }();
  return &v;
}

const v3_timer_handler_cpp* TimerVtbl()
{
  static const v3_timer_handler_cpp v = [] {
    v3_timer_handler_cpp t{};
    FillUnknown<View>(t);
    t.timer.on_timer = Thunk<&View::onTimer>::OrZero;
    return t;
  }();
  return &v;
}

#if defined(_WIN32)
// The one window type that attached accepts; any other string fails isPlatformTypeSupported.
constexpr const char* kPlatformType = V3_VIEW_PLATFORM_TYPE_HWND;
#else
constexpr const char* kPlatformType = V3_VIEW_PLATFORM_TYPE_X11;
#endif

// Content scales a host may set: beyond them the editor's size means nothing (and its
// pixel count would not fit).
constexpr float kMinContentScale = 0.25f;
constexpr float kMaxContentScale = 8.0f;

// Sums and differences of int32 coordinates are formed in 64 bits and tested here, so they never
// wrap.
bool FitsInt32(int64_t v)
{
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// A host's rectangle whose width and height are int32 values.
bool SizeFits(const v3_view_rect& r)
{
  // Example: right 2147483647 and left -1 give a width of 2147483648, which fails instead of
  // wrapping to a negative width.
  return FitsInt32(int64_t(r.right) - r.left) && FitsInt32(int64_t(r.bottom) - r.top);
}

} // namespace

v3_plugin_view** IPlugVST3View::Create(IPlugVST3& plug)
{
  // The view starts with one reference, from mRefCount's initialiser. The pointer returned is
  // mView's address, the part whose first field is the vtable the host calls through.
  auto* view = new IPlugVST3View(plug);
  return reinterpret_cast<v3_plugin_view**>(&view->mView);
}

// Each part pairs its vtable with this, so a thunk finds the view from whichever part the host
// called.
IPlugVST3View::IPlugVST3View(IPlugVST3& plug)
  : mPlug(plug)
  , mView{ViewVtbl(), this}
  , mScale{ScaleVtbl(), this}
  , mEventHandler{EventVtbl(), this}
  , mTimerHandler{TimerVtbl(), this}
{
  // The view keeps the plug-in alive as long as it exists.
  mPlug.addRef();
}

IPlugVST3View::~IPlugVST3View()
{
  // A host that drops the last reference while still attached gets the window closed and the run
  // loop unregistered here, while mPlug is still referenced.
  if (mAttached)
    removed();
  // Matches the addRef in the constructor, and comes last because removed() above still uses
  // mPlug.
  mPlug.release();
}

v3_result IPlugVST3View::queryInterface(const uint8_t* iid, void** obj)
{
  if (!obj)
    return vst3::kInvalidArgument;
  void* part = nullptr;
  // A null iid matches nothing, since SameId is false for null, so it ends in kNoInterface with
  // *obj cleared.
  if (vst3::SameId(iid, v3_funknown_iid) || vst3::SameId(iid, v3_plugin_view_iid))
    part = &mView;
  else if (vst3::SameId(iid, v3_plugin_view_content_scale_iid))
    part = &mScale;
  else if (vst3::SameId(iid, v3_event_handler_iid))
    part = &mEventHandler;
  else if (vst3::SameId(iid, v3_timer_handler_iid))
    part = &mTimerHandler;
  if (!part)
  {
    *obj = nullptr;
    return vst3::kNoInterface;
  }
  // Each successful query adds one reference to the whole view, whichever part it returns.
  addRef();
  *obj = part;
  return vst3::kResultOk;
}

uint32_t IPlugVST3View::addRef()
{
  return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t IPlugVST3View::release()
{
  // The acq_rel decrement makes other threads' earlier uses of the view visible before the thread
  // that reaches 0 deletes it.
  const uint32_t left = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0)
    delete this;
  return left;
}

v3_result IPlugVST3View::isPlatformTypeSupported(const char* type)
{
  // A null type is refused before strcmp is called.
  return (type && std::strcmp(type, kPlatformType) == 0) ? vst3::kResultOk : vst3::kResultFalse;
}

v3_result IPlugVST3View::attached(void* parent, const char* type)
{
  // A second attach without removed() in between is refused, so at most one window is open.
  if (mAttached)
    return vst3::kResultFalse;
  if (!parent || isPlatformTypeSupported(type) != vst3::kResultOk)
    return vst3::kResultFalse;
  // A content scale that arrives before attaching is applied first, so the window opens at that
  // scale.
  if (mContentScale > 0.f)
    mPlug.SetEditorScreenScale(mContentScale);
  // The listener captures this and is set before OpenWindow, so resizes made while opening already
  // reach the frame. Every path that gives up the window clears it.
  mPlug.editorResizeListener = [this](int w, int h) { EditorResized(w, h); };
  if (!mPlug.OpenWindow(parent))
  {
    // After a failed open, neither the listener nor a half-made window is left pointing at this
    // view.
    mPlug.editorResizeListener = nullptr;
    mPlug.CloseWindow();
    return vst3::kResultFalse;
  }
  mAttached = true;
  // The window takes the screen scale of the parent's screen, which may not be the one
  // the size reported to the host assumed: the host resizes before the first frame.
  int w = 0, h = 0;
  CurrentSize(w, h);
  // Example: getSize reported 400x300 at content scale 1, but the window opens on a screen of
  // scale 1.5 at 600x450, so the frame is asked to resize to 600x450.
  if (w != mReportedWidth || h != mReportedHeight)
    EditorResized(w, h);
  // Registration comes last because it needs the open window's graphics object.
  RegisterWithRunLoop();
  return vst3::kResultOk;
}

v3_result IPlugVST3View::removed()
{
  if (!mAttached)
    return vst3::kResultFalse;
  // Unregistering first keeps run-loop callbacks away from a closing window.
  UnregisterFromRunLoop();
  mPlug.editorResizeListener = nullptr;
  mPlug.CloseWindow();
  mAttached = false;
  return vst3::kResultOk;
}

void IPlugVST3View::CurrentSize(int& width, int& height) const
{
  // An open window's size already includes every scale.
  if (IGraphics* g = mPlug.GetUI())
  {
    width = g->WindowWidth();
    height = g->WindowHeight();
    return;
  }
  // Not open yet: the size the next opening gives (the remembered size and scale when
  // all three are known, clamped as the editor's resize clamps them).
  int w = mPlug.GetEditorWidth();
  int h = mPlug.GetEditorHeight();
  float scale = 1.0f;
  // The remembered values are used only when width, height and scale are all non-zero; otherwise
  // the configured size at draw scale 1 is used.
  if (mPlug.RememberedWidth() != 0 && mPlug.RememberedHeight() != 0 && mPlug.RememberedScale() != 0.0f)
  {
    w = std::clamp(static_cast<int>(mPlug.RememberedWidth()), mPlug.GetMinWidth(), mPlug.GetMaxWidth());
    h = std::clamp(static_cast<int>(mPlug.RememberedHeight()), mPlug.GetMinHeight(), mPlug.GetMaxHeight());
    scale = std::clamp(mPlug.RememberedScale(), 0.5f, 2.0f);
  }
  // The host's content scale, else the screen scale the window will take.
#if defined(_WIN32)
  const double screen = mContentScale > 0.f ? mContentScale : IGraphicsWin::ScreenScaleOfWindow(nullptr);
#else
  const double screen = mContentScale > 0.f ? mContentScale : 1.0;
#endif
  // Example: width 394, draw scale 1.5 and content scale 2 give lround(1182.0) = 1182 pixels;
  // halves round away from zero.
  width = static_cast<int>(std::lround(w * double(scale) * screen));
  height = static_cast<int>(std::lround(h * double(scale) * screen));
}

v3_result IPlugVST3View::getSize(v3_view_rect* rect)
{
  if (!rect)
    return vst3::kInvalidArgument;
  int w = 0, h = 0;
  CurrentSize(w, h);
  rect->left = 0;
  rect->top = 0;
  rect->right = w;
  rect->bottom = h;
  // Remembered so that attached can detect a window that opens at another size.
  mReportedWidth = w;
  mReportedHeight = h;
  return vst3::kResultOk;
}

v3_result IPlugVST3View::onSize(v3_view_rect* rect)
{
  // A rectangle whose extent would overflow int32 is refused as an invalid argument instead of
  // being read as a wrapped size.
  if (!rect || !SizeFits(*rect))
    return vst3::kInvalidArgument;
  // The host cannot resize the editor; it may confirm the size the editor asked for.
  int w = 0, h = 0;
  CurrentSize(w, h);
  // Only an extent equal to the current size is accepted; the position does not matter.
  return (int64_t(rect->right) - rect->left == w && int64_t(rect->bottom) - rect->top == h) ? vst3::kResultOk
                                                                                            : vst3::kResultFalse;
}

v3_result IPlugVST3View::setFrame(v3_plugin_frame** frame)
{
  // Setting the same frame again keeps its registration, because RegisterWithRunLoop returns early
  // while mRunLoop is set. A null frame unregisters and registers nothing.
  if (mAttached && frame != mFrame)
    UnregisterFromRunLoop();
  mFrame = frame;
  if (mAttached)
    RegisterWithRunLoop();
  return vst3::kResultOk;
}

v3_result IPlugVST3View::canResize()
{
  // The host may not set the size; size changes come only from the editor through EditorResized.
  return vst3::kResultFalse;
}

v3_result IPlugVST3View::checkSizeConstraint(v3_view_rect* rect)
{
  if (!rect || !SizeFits(*rect))
    return vst3::kInvalidArgument;
  int w = 0, h = 0;
  CurrentSize(w, h);
  // The host's origin is kept and the extent becomes the current size: left 100 with width 600
  // gives right 700.
  const int64_t right = int64_t(rect->left) + w;
  const int64_t bottom = int64_t(rect->top) + h;
  // An origin so close to the int32 limit that the new edge would overflow is refused, and rect is
  // left unchanged.
  if (!FitsInt32(right) || !FitsInt32(bottom))
    return vst3::kInvalidArgument;
  rect->right = static_cast<int32_t>(right);
  rect->bottom = static_cast<int32_t>(bottom);
  return vst3::kResultOk;
}

v3_result IPlugVST3View::setContentScaleFactor(float factor)
{
  // Written as a negated range test so that a NaN factor, which fails every comparison, is
  // refused.
  if (!(factor >= kMinContentScale && factor <= kMaxContentScale))
    return vst3::kInvalidArgument;
  // Stored as well as passed on, so that later attached and CurrentSize calls use it.
  mContentScale = factor;
  mPlug.SetEditorScreenScale(factor);
  return vst3::kResultOk;
}

void IPlugVST3View::EditorResized(int width, int height)
{
  // Without a frame nobody can be asked, and the reported size stays as it was.
  if (!mFrame)
    return;
  mReportedWidth = width;
  mReportedHeight = height;
  v3_view_rect r{0, 0, width, height};
  // The frame gets mView's address, the same pointer the host holds for this view.
  v3_cpp_obj(mFrame)->resize_view(mFrame, reinterpret_cast<v3_plugin_view**>(&mView), &r);
}

void IPlugVST3View::RegisterWithRunLoop()
{
#if !defined(_WIN32)
  // Only the X11 graphics has a descriptor and a frame timer; on Windows this function does
  // nothing.
  auto* g = dynamic_cast<IGraphicsLinux*>(mPlug.GetUI());
  // Needs an open window and a frame, and registers at most once while mRunLoop is set.
  if (!g || !mFrame || mRunLoop)
    return;
  v3_run_loop** loop = nullptr;
  // The reference this query takes is dropped in UnregisterFromRunLoop by v3_cpp_obj_unref.
  if (v3_cpp_obj_query_interface(mFrame, v3_run_loop_iid, &loop) != vst3::kResultOk ||
      !loop)
  {
    // A host without a run loop still gets the first picture.
    g->OnTimer();
    return;
  }
  mRunLoop = loop;
  // A negative descriptor skips only the event handler; the timer is still registered.
  if (g->GetFD() >= 0)
    v3_cpp_obj(loop)->register_event_handler(loop, reinterpret_cast<v3_event_handler**>(&mEventHandler),
                                             g->GetFD());
  v3_cpp_obj(loop)->register_timer(loop, reinterpret_cast<v3_timer_handler**>(&mTimerHandler),
                                   static_cast<uint64_t>(g->FrameIntervalMs()));
  // Draws once at once, so the window shows a picture before the first timer tick.
  g->OnTimer();
#endif
}

void IPlugVST3View::UnregisterFromRunLoop()
{
#if !defined(_WIN32)
  if (!mRunLoop)
    return;
  v3_run_loop** loop = mRunLoop;
  // Cleared before the calls, so a nested call made while unregistering finds nothing left to
  // undo.
  mRunLoop = nullptr;
  v3_cpp_obj(loop)->unregister_event_handler(loop, reinterpret_cast<v3_event_handler**>(&mEventHandler));
  v3_cpp_obj(loop)->unregister_timer(loop, reinterpret_cast<v3_timer_handler**>(&mTimerHandler));
  v3_cpp_obj_unref(loop);
#endif
}

void IPlugVST3View::onFdIsSet(int)
{
#if !defined(_WIN32)
  // The graphics object is looked up on every callback, so a callback that arrives after the
  // window has closed does nothing.
  if (auto* g = dynamic_cast<IGraphicsLinux*>(mPlug.GetUI()))
    g->ProcessEvents();
#endif
}

void IPlugVST3View::onTimer()
{
#if !defined(_WIN32)
  if (auto* g = dynamic_cast<IGraphicsLinux*>(mPlug.GetUI()))
    g->OnTimer();
#endif
}

} // namespace iplug
