#pragma once
// The VST3 editor view (IPlugView, with IPlugViewContentScaleSupport): opens the
// plug-in's editor in the host's window ("HWND" on Windows, "X11EmbedWindowID"
// elsewhere, where the editor's events and frames run on the host's run loop).
// The host cannot resize the view; the editor's own resize handle rescales it and the
// view asks the host's frame to follow. getSize reports the window the view opens: the
// editor's size times its draw scale times the screen scale (the host's content scale,
// else the platform's); a window that opens at another size than reported asks the
// frame to resize while attaching, before its first frame.

#include "vst3/ComPart.h"
#include "vst3/Vst3Api.h"

#include <atomic>

namespace iplug {

class IPlugVST3;
class IGraphics;

class IPlugVST3View
{
public:
  // A new view with one reference, which the caller hands to the host.
  static v3_plugin_view** Create(IPlugVST3& plug);

  v3_result queryInterface(const uint8_t* iid, void** obj);
  uint32_t addRef();
  uint32_t release();

  v3_result isPlatformTypeSupported(const char* type);
  v3_result attached(void* parent, const char* type);
  v3_result removed();
  v3_result getSize(v3_view_rect* rect);
  v3_result onSize(v3_view_rect* rect);
  v3_result setFrame(v3_plugin_frame** frame);
  v3_result canResize();
  v3_result checkSizeConstraint(v3_view_rect* rect);
  v3_result setContentScaleFactor(float factor);
  // Run-loop callbacks (X11 only).
  void onFdIsSet(int fd);
  void onTimer();

  // One interface part: the vtable pointer a host sees, then the way back to the view.
  using Part = vst3::ComPart<IPlugVST3View>;

private:
  explicit IPlugVST3View(IPlugVST3& plug);
  ~IPlugVST3View();
  void EditorResized(int width, int height);
  // The size the editor has, or would have when opened now, in pixels.
  void CurrentSize(int& width, int& height) const;
  void RegisterWithRunLoop();
  void UnregisterFromRunLoop();

  IPlugVST3& mPlug;
  Part mView;
  Part mScale;
  Part mEventHandler;
  Part mTimerHandler;
  std::atomic<uint32_t> mRefCount{1};
  v3_plugin_frame** mFrame = nullptr;
  v3_run_loop** mRunLoop = nullptr;
  bool mAttached = false;
  float mContentScale = 0.f; // 0: not given by the host
  // The window size last reported to the host (getSize, or a resize request).
  int mReportedWidth = 0;
  int mReportedHeight = 0;
};

} // namespace iplug
