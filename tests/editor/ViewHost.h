/*
 * Fake host objects for the editor tests, written against the VST3 C interface. Each has its
 * function table as its first member and builds that table once as a function-local static, so the
 * object's own address works as the interface pointer. TestFrame records every resize_view request
 * and runs an optional hook. It then confirms the size by calling the view's on_size and returns
 * that result. When a TestRunLoop is attached, the frame hands it out for the run-loop iid. The
 * run loop only stores what the plugin registers; nothing fires until the test calls Dispatch, for
 * example as the tick of a pump loop.
 */
#pragma once
// The host side of the module's editor view, as the window tests drive it: the built
// Karvel.vst3 loaded through its exports with one instance, and an IPlugFrame (with an
// IRunLoop on X11) that records the view's resize requests.

#include "HostModule.h"
#include "HostPlugin.h"
#include "KarvelClassId.h"

#include "travesty/view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <poll.h>
#endif

namespace edtest {

#if defined(_WIN32)
// kNativeType is this platform's window type string in the VST3 platform-type naming; kOtherType
// is the other platform's.
constexpr const char* kNativeType = "HWND";
constexpr const char* kOtherType = "X11EmbedWindowID";
#else
constexpr const char* kNativeType = "X11EmbedWindowID";
constexpr const char* kOtherType = "HWND";
#endif

// Holds one event handler and one timer at a time; a second registration replaces the first
// without notice.
struct TestRunLoop
{
  // Must stay the first member: the frame hands out this object's address as the run-loop
  // interface, and the plugin reads the table through it.
  const v3_run_loop_cpp* vtbl;
  v3_event_handler** handler = nullptr;
  int fd = -1;
  v3_timer_handler** timer = nullptr;
  uint64_t intervalMs = 0;
  // Starts at the clock's epoch, so the first Dispatch after a timer is registered fires it at
  // once.
  std::chrono::steady_clock::time_point next{};

  static TestRunLoop* Self(void* self) { return static_cast<TestRunLoop*>(self); }
  // Answers no interface for every iid, FUnknown included.
  static v3_result V3_API Query(void*, const v3_tuid, void** obj)
  {
    *obj = nullptr;
    return V3_NO_INTERFACE;
  }
  // Used for both ref and unref; counts are not kept, and the object lives as long as the test
  // that owns it.
  static uint32_t V3_API Ref(void*) { return 2; }
  static v3_result V3_API RegisterEvent(void* self, v3_event_handler** h, int fd)
  {
    Self(self)->handler = h;
    Self(self)->fd = fd;
    return V3_OK;
  }
  // Clears the single slot whichever handler is passed.
  static v3_result V3_API UnregisterEvent(void* self, v3_event_handler**)
  {
    Self(self)->handler = nullptr;
    Self(self)->fd = -1;
    return V3_OK;
  }
  // Leaves next as it is, so a timer registered after a long pause fires on the very next
  // Dispatch.
  static v3_result V3_API RegisterTimer(void* self, v3_timer_handler** h, uint64_t ms)
  {
    Self(self)->timer = h;
    Self(self)->intervalMs = ms;
    return V3_OK;
  }
  static v3_result V3_API UnregisterTimer(void* self, v3_timer_handler**)
  {
    Self(self)->timer = nullptr;
    return V3_OK;
  }
  static const v3_run_loop_cpp* Vtbl()
  {
    static const v3_run_loop_cpp v = [] {
      v3_run_loop_cpp t{};
      t.query_interface = Query;
      t.ref = Ref;
      t.unref = Ref;
      t.loop.register_event_handler = RegisterEvent;
      t.loop.unregister_event_handler = UnregisterEvent;
      t.loop.register_timer = RegisterTimer;
      t.loop.unregister_timer = UnregisterTimer;
      return t;
    }();
    return &v;
  }
  TestRunLoop()
    : vtbl(Vtbl())
  {
  }
  // One round: the descriptor when readable, the timer when due.
  void Dispatch()
  {
#if !defined(_WIN32)
    if (handler && fd >= 0)
    {
      pollfd p{fd, POLLIN, 0};
      // A zero timeout makes poll return at once; the handler runs only when the descriptor has
      // data to read.
      if (poll(&p, 1, 0) > 0)
        v3_cpp_obj(handler)->on_fd_is_set(handler, fd);
    }
#endif
    const auto now = std::chrono::steady_clock::now();
    if (timer && now >= next)
    {
      // The next due time is counted from now, not from the previous due time, so a late Dispatch
      // fires once rather than catching up. With interval 16: fire at 0, next 16; a Dispatch at 40
      // fires and sets next to 56. An interval of 0 fires on every Dispatch.
      next = now + std::chrono::milliseconds(intervalMs);
      v3_cpp_obj(timer)->on_timer(timer);
    }
  }
};

struct TestFrame
{
  const v3_plugin_frame_cpp* vtbl;
  TestRunLoop* loop = nullptr;
  // Every request in the order it came, stored before the hook runs.
  std::vector<v3_view_rect> resizes;
  // The host's own response to a request, before it confirms the size with the view.
  std::function<void(const v3_view_rect&)> onResize;

  static TestFrame* Self(void* self) { return static_cast<TestFrame*>(self); }
  static v3_result V3_API Query(void* self, const v3_tuid iid, void** obj)
  {
    // Offered only while a loop is attached; otherwise the run-loop query falls through to
    // no-interface.
    if (Self(self)->loop && v3_tuid_match(iid, v3_run_loop_iid))
    {
      *obj = Self(self)->loop;
      return V3_OK;
    }
    if (v3_tuid_match(iid, v3_plugin_frame_iid) || v3_tuid_match(iid, v3_funknown_iid))
    {
      *obj = self;
      return V3_OK;
    }
    *obj = nullptr;
    return V3_NO_INTERFACE;
  }
  static uint32_t V3_API Ref(void*) { return 2; }
  // The hook sees the rectangle before the view is told; the view's on_size result becomes the
  // plugin's own result.
  static v3_result V3_API ResizeView(void* self, v3_plugin_view** view, v3_view_rect* r)
  {
    Self(self)->resizes.push_back(*r);
    if (Self(self)->onResize)
      Self(self)->onResize(*r);
    return v3_cpp_obj(view)->on_size(view, r);
  }
  static const v3_plugin_frame_cpp* Vtbl()
  {
    static const v3_plugin_frame_cpp v = [] {
      v3_plugin_frame_cpp t{};
      t.query_interface = Query;
      t.ref = Ref;
      t.unref = Ref;
      t.frame.resize_view = ResizeView;
      return t;
    }();
    return &v;
  }
  TestFrame()
    : vtbl(Vtbl())
  {
  }
  // Valid only because vtbl is the first member, as the plugin expects for an interface pointer.
  v3_plugin_frame** AsFrame() { return reinterpret_cast<v3_plugin_frame**>(this); }
};

using vst3test::kKarvelClassId;

// Members are destroyed in reverse order, so the module is unloaded only after the destructor has
// destroyed the instance and released the factory.
struct ModuleInstance
{
  vst3host::HostModule module;
  v3_plugin_factory** factory = nullptr;
  vst3host::HostPlugin plug;
  ModuleInstance()
  {
    // A load failure is a non-fatal test failure; factory stays null, no instance exists, and
    // CreateView returns null.
    if (!module.Load(KARVEL_VST3_BINARY))
    {
      ADD_FAILURE() << module.Error();
      return;
    }
    factory = module.GetFactory();
    std::string error;
    // Create is not tried without a factory, so the reported error is empty in that case.
    if (!factory || !plug.Create(factory, kKarvelClassId, error))
      ADD_FAILURE() << "no instance: " << error;
  }
  ~ModuleInstance()
  {
    plug.Destroy();
    if (factory)
      vst3host::Release(factory);
  }
  v3_plugin_view** CreateView(const char* name)
  {
    // Null when there is no controller; otherwise the controller's own answer for that view name.
    return plug.controller ? plug.Ctrl()->create_view(plug.controller, name) : nullptr;
  }
};

inline v3_view_rect SizeOfView(v3_plugin_view** view)
{
  v3_view_rect r{};
  // A failing get_size is recorded as a non-fatal failure, and the zero rectangle is returned.
  EXPECT_EQ(v3_cpp_obj(view)->get_size(view, &r), V3_OK);
  return r;
}

} // namespace edtest
