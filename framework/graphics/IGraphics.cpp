#include "graphics/IGraphics.h"

#include "graphics/FileMapping.h"
#include "graphics/SharedPictures.h"
#include "plug/IGEditorDelegate.h"
#include "resources/ModuleResources.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace iplug {

const IText DefaultTextStyle = [] {
  IText t;
  t.fontID = "Roboto-Regular";
  t.size = 14.f;
  t.fgColor = IColor(255, 0, 0, 0);
  t.textEntryBGColor = IColor(255, 255, 255, 255);
  t.textEntryFGColor = IColor(255, 0, 0, 0);
  t.angle = 0.f;
  t.align = EAlign::Center;
  t.valign = EVAlign::Middle;
  return t;
}();

namespace {

std::string UpperCase(std::string s)
{
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The resource type of a file name: its extension without the dot, upper-cased.
std::string ResourceTypeOf(const std::string& name)
{
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : UpperCase(name.substr(dot + 1));
}

// Where a name is found: among the module's resources of that type (this module's own
// when the entry code has not set a handle yet), else as a file of that name in the
// current directory. False when neither holds it.
struct Source
{
  void* module = nullptr;
  ResourceData resource; // the resource's bytes; empty when a file was found
  std::string file;      // the file's identity (FileIdentity)
};

bool FindSource(void* module, const std::string& type, const std::string& name, Source& out)
{
  out.module = module ? module : GetThisModuleHandle();
  if (FindModuleResource(out.module, type.c_str(), name.c_str(), out.resource) && out.resource.data &&
      out.resource.size > 0)
    return true;
  out.resource = ResourceData{};
  out.file = FileIdentity(name.c_str());
  return !out.file.empty();
}

// The bytes of what FindSource finds.
bool FindResourceOrFile(void* module, const std::string& type, const std::string& name, std::vector<uint8_t>& out)
{
  Source source;
  if (!FindSource(module, type, name, source))
    return false;
  if (!source.resource.data)
    return ReadFileMapped(name.c_str(), out);
  out.assign(source.resource.data, source.resource.data + source.resource.size);
  return true;
}

// The picture of that name, decoded once for all editors of the module: shared under
// the resource it was found as (module, bytes, type and name), or under the identity of
// the file. Null when nothing of that name decodes.
std::shared_ptr<RasterImage> FindPicture(void* module, const std::string& name)
{
  const std::string type = ResourceTypeOf(name);
  Source source;
  if (!FindSource(module, type, name, source))
    return nullptr;
  if (!source.resource.data)
    return SharedPictures::Get("file|" + source.file, [&name]() -> std::shared_ptr<RasterImage> {
      std::vector<uint8_t> bytes;
      if (!ReadFileMapped(name.c_str(), bytes))
        return nullptr;
      return RasterImage::Decode(bytes.data(), bytes.size());
    });
  const ResourceData& res = source.resource;
  char key[128];
  std::snprintf(key, sizeof key, "resource|%p|%p|%zu|", source.module, static_cast<const void*>(res.data), res.size);
  return SharedPictures::Get(key + type + '|' + UpperCase(name),
                             [&res] { return RasterImage::Decode(res.data, res.size); });
}

} // namespace

IGraphics::IGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
  : mDelegate(delegate)
  , mWidth(width)
  , mHeight(height)
  , mDrawScale(scale)
  , mFPS(fps)
  , mInitialScale(scale)
  , mShownWidth(width)
  , mShownHeight(height)
  , mShownScale(scale)
{
}

IGraphics::~IGraphics()
{
  // Platform classes close their window in their own destructor; the controls go here.
  RemoveAllControls();
}

namespace {
int ToPixels(int units, float drawScale, float screenScale)
{
  return static_cast<int>(std::lround(units * double(drawScale) * screenScale));
}
} // namespace

int IGraphics::WindowWidth() const
{
  return ToPixels(Width(), GetDrawScale(), mScreenScale);
}

int IGraphics::WindowHeight() const
{
  return ToPixels(Height(), GetDrawScale(), mScreenScale);
}

int IGraphics::ShownWindowWidth() const
{
  return ToPixels(mShownWidth, mShownScale, mScreenScale);
}

int IGraphics::ShownWindowHeight() const
{
  return ToPixels(mShownHeight, mShownScale, mScreenScale);
}

void IGraphics::Resize(int width, int height, float scale)
{
  width = std::clamp(width, mDelegate.GetMinWidth(), mDelegate.GetMaxWidth());
  height = std::clamp(height, mDelegate.GetMinHeight(), mDelegate.GetMaxHeight());
  scale = std::clamp(scale, GetMinScale(), GetMaxScale());
  {
    std::lock_guard<std::mutex> lock(mSizeMutex);
    if (width == Width() && height == Height() && scale == GetDrawScale())
      return;
    mWidth.store(width, std::memory_order_relaxed);
    mHeight.store(height, std::memory_order_relaxed);
    mDrawScale.store(scale, std::memory_order_relaxed);
    // The editor's thread may be drawing into the pixel buffer and owns the platform
    // window (an X connection or a Win32 window is not to be used from elsewhere):
    // leave both to its next frame, or to the next opening of the window.
    if (mHasEditorThread && std::this_thread::get_id() != mUIThread)
    {
      mResizePending = true;
      return;
    }
  }
  ApplySize();
}

bool IGraphics::OnEditorThread() const
{
  std::lock_guard<std::mutex> lock(mSizeMutex);
  return mHasEditorThread && std::this_thread::get_id() == mUIThread;
}

bool IGraphics::IsResizePending() const
{
  std::lock_guard<std::mutex> lock(mSizeMutex);
  return mResizePending;
}

void IGraphics::ApplySize()
{
  {
    std::lock_guard<std::mutex> lock(mSizeMutex);
    mResizePending = false;
    if (mShownWidth == Width() && mShownHeight == Height() && mShownScale == GetDrawScale())
      return;
    mShownWidth = Width();
    mShownHeight = Height();
    mShownScale = GetDrawScale();
  }
  if (mCornerResizer)
    mCornerResizer->OnEditorResized(IRECT(0.f, 0.f, float(mShownWidth), float(mShownHeight)));
  if (mWindowOpen)
  {
    ReallocatePixels();
    PlatformResize();
    if (layoutOnResize)
    {
      // Not while a control handles an event (the handle itself may be resizing).
      if (mCaptured)
        mLayoutPending = true;
      else
        Relayout();
    }
    NotifyWindowResized();
  }
}

void IGraphics::SetScreenScaleInternal(float s)
{
  if (!(s > 0.f) || s == mScreenScale)
    return;
  mScreenScale = s;
  if (mWindowOpen)
  {
    ReallocatePixels();
    PlatformResize();
    NotifyWindowResized();
  }
}

void IGraphics::NotifyWindowResized()
{
  mDelegate.EditorResized(ShownWindowWidth(), ShownWindowHeight());
}

void IGraphics::ReallocatePixels()
{
  mPixels.Allocate(ShownWindowWidth(), ShownWindowHeight());
  mForceRedraw = true;
}

void IGraphics::RunLayout()
{
  mDelegate.LayoutUI(this);
  SetAllControlsDirty();
}

void IGraphics::Relayout()
{
  mLayoutPending = false;
  RemoveAllControls();
  RunLayout();
  mDelegate.UpdateControlsFromParams();
}

void* IGraphics::OpenWindow(void* parent)
{
  // Whatever was set while no window was open is what the new window shows.
  ApplySize();
  void* window = PlatformOpenWindow(parent);
  {
    std::lock_guard<std::mutex> lock(mSizeMutex);
    if (window)
    {
      mUIThread = std::this_thread::get_id();
      mHasEditorThread = true;
    }
    mWindow = window;
    mWindowOpen = true;
  }
  // A resize from another thread while the platform window was being made.
  ApplySize();
  ReallocatePixels();
  RunLayout();
  PlatformAfterLayout();
  return mWindow;
}

void IGraphics::CloseWindow()
{
  if (mCursorHidden)
    HideMouseCursor(false);
  if (mWindowOpen)
    PlatformCloseWindow();
  {
    std::lock_guard<std::mutex> lock(mSizeMutex);
    mWindowOpen = false;
    mWindow = nullptr;
  }
  RemoveAllControls();
  mCopies.clear();
  // A resize left for a frame that will not come.
  ApplySize();
}

void IGraphics::SetControlValueFromDelegate(int paramIdx, double normalizedValue)
{
  if (paramIdx == kNoParameter)
    return;
  std::lock_guard<std::mutex> lock(mControlsMutex);
  for (auto& c : mControls)
    if (c->GetParamIdx() == paramIdx)
      c->SetValueFromDelegate(normalizedValue);
}

// ---------------------------------------------------------------------------------
// Layout operations

void IGraphics::AttachResizeHandle(int mode, bool relayoutOnResize, const IColor& idle, const IColor& over,
                                   const IColor& drag, float size)
{
  if (mCornerResizer)
    return;
  resizeMode = mode;
  layoutOnResize = relayoutOnResize;
  mCornerResizer = std::make_unique<ICornerResizerControl>(GetBounds(), size, idle, over, drag);
  mCornerResizer->SetGraphics(this);
  mCornerResizer->OnAttached();
}

void IGraphics::AttachBackdrop(const char* fileName)
{
  const StripImage strip = LoadStripImage(fileName, 1);
  auto control = std::make_unique<IBitmapControl>(0.f, 0.f, strip);
  control->SetGraphics(this);
  control->OnAttached();
  std::lock_guard<std::mutex> lock(mControlsMutex);
  mControls.insert(mControls.begin(), std::move(control));
}

void IGraphics::AttachValueBubble(const IText& text)
{
  mBubble = std::make_unique<IBubbleControl>(text);
  mBubble->SetGraphics(this);
  mBubble->OnAttached();
}

bool IGraphics::RegisterEditorFont(const char* fontID, const char* fileName)
{
  if (!fontID || !fileName)
    return false;
  std::vector<uint8_t> bytes;
  if (!FindResourceOrFile(mModuleHandle, "TTF", fileName, bytes))
    return false;
  auto font = RasterFont::Load(std::move(bytes));
  if (!font)
    return false;
  mFonts[fontID] = std::move(font);
  return true;
}

std::vector<IGraphics::Candidate> IGraphics::PictureCandidates(const char* fileName, int targetScale,
                                                               float screenScale)
{
  std::vector<Candidate> out;
  if (!fileName)
    return out;
  const std::string name = fileName;
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  if (targetScale <= 0)
    targetScale = static_cast<int>(std::ceil(screenScale));
  targetScale = std::max(targetScale, 1);
  std::vector<int> scales;
  for (int s : {targetScale, 3, 2, 1})
    if (std::find(scales.begin(), scales.end(), s) == scales.end())
      scales.push_back(s);
  for (int s : scales)
  {
    if (s == 1)
    {
      out.push_back({name, 1});
      continue;
    }
    char buf[1024];
    std::snprintf(buf, sizeof buf, "%s@%dx%s", stem.c_str(), s, ext.c_str());
    out.push_back({buf, s});
  }
  return out;
}

StripImage IGraphics::LoadStripImage(const char* fileName, int nFrames, bool framesHorizontal, int targetScale)
{
  StripImage strip;
  strip.name = fileName ? fileName : "";
  strip.framesHorizontal = framesHorizontal;
  for (const Candidate& c : PictureCandidates(fileName, targetScale, mScreenScale))
  {
    // Bytes that do not decode count as no picture under that name.
    std::shared_ptr<RasterImage> image = FindPicture(mModuleHandle, c.name);
    if (!image)
      continue;
    strip.image = image;
    strip.scale = c.scale;
    strip.width = image->width / c.scale;
    strip.height = image->height / c.scale;
    strip.frames = std::max(nFrames, 1);
    return strip;
  }
  return strip;
}

IControl* IGraphics::AttachEditorControl(IControl* control, int tag, const char* group)
{
  if (!control)
    return nullptr;
  control->SetTagAndGroup(tag, group);
  control->SetGraphics(this);
  {
    std::lock_guard<std::mutex> lock(mControlsMutex);
    mControls.emplace_back(control);
  }
  control->OnAttached();
  return control;
}

// ---------------------------------------------------------------------------------
// Controls

IControl* IGraphics::GetControl(int idx) const
{
  return (idx >= 0 && idx < NControls()) ? mControls[static_cast<size_t>(idx)].get() : nullptr;
}

void IGraphics::RemoveAllControls()
{
  mCaptured = nullptr;
  mMouseOver = nullptr;
  {
    std::lock_guard<std::mutex> lock(mControlsMutex);
    mControls.clear();
  }
  mCornerResizer.reset();
  mBubble.reset();
  mForceRedraw = true;
}

void IGraphics::ShowBubbleControl(IControl* caller, float x, float y, const std::string& text, float minW, float minH)
{
  if (!mBubble)
    return;
  mBubble->Show(caller, x, y, text, minW, minH);
  // Shown by a drag: hides at the release. Otherwise (wheel): after about a second.
  mBubble->framesToHide = (caller && caller == mCaptured) ? 0 : std::max(mFPS, 1);
}

// ---------------------------------------------------------------------------------
// Pointer events

IControl* IGraphics::GetControlAt(float x, float y) const
{
  if (mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->IsHit(x, y))
    return mCornerResizer.get();
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
    if (!(*it)->IsHidden() && (*it)->IsHit(x, y))
      return it->get();
  return nullptr;
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mCaptured = GetControlAt(x, y);
  if (mCaptured)
    mCaptured->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  IControl* c = mCaptured;
  mCaptured = nullptr;
  if (c)
    c->OnMouseUp(x, y, mod);
  if (mBubble && mBubble->GetCaller() && mBubble->framesToHide == 0)
    mBubble->HideBubble();
  if (mCursorHidden)
    HideMouseCursor(false);
  if (mLayoutPending)
    Relayout();
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  if (mCaptured && (dX != 0.f || dY != 0.f))
    mCaptured->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  mCaptured = GetControlAt(x, y);
  if (mCaptured)
    mCaptured->OnMouseDblClick(x, y, mod);
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  if (!hoverTracking)
    return;
  IControl* over = GetControlAt(x, y);
  if (over != mMouseOver)
  {
    if (mMouseOver)
      mMouseOver->OnMouseOut();
    mMouseOver = over;
  }
  if (over)
    over->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseOut()
{
  if (mMouseOver)
    mMouseOver->OnMouseOut();
  mMouseOver = nullptr;
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, int wheelUnits)
{
  const int notches = wheelUnits / 120;
  if (notches == 0)
    return;
  if (IControl* c = GetControlAt(x, y))
    c->OnMouseWheel(x, y, mod, notches);
}

void IGraphics::HideMouseCursor(bool hide)
{
  if (hide == mCursorHidden)
    return;
  mCursorHidden = hide;
  PlatformHideCursor(hide);
}

// ---------------------------------------------------------------------------------
// Drawing

void IGraphics::OnFrame()
{
  if (IsResizePending())
    ApplySize();
  if (mBubble && mBubble->framesToHide > 0 && --mBubble->framesToHide == 0)
    mBubble->HideBubble();
}

bool IGraphics::IsDirty() const
{
  if (mForceRedraw)
    return true;
  for (auto& c : mControls)
    if (c->IsDirty())
      return true;
  return (mCornerResizer && mCornerResizer->IsDirty()) || (mBubble && mBubble->IsDirty());
}

void IGraphics::SetAllControlsDirty()
{
  mForceRedraw = true;
}

void IGraphics::Draw()
{
  if (mPixels.Width() != ShownWindowWidth() || mPixels.Height() != ShownWindowHeight())
    mPixels.Allocate(ShownWindowWidth(), ShownWindowHeight());
  // Copies resampled for another scale are not drawn again until that scale returns:
  // let them go rather than keep one set per scale passed while dragging the handle.
  if (GetTotalScale() != mCopiesScale)
  {
    mCopies.clear();
    mCopiesScale = GetTotalScale();
  }
  // While the corner handle is dragged every frame may bring another scale: pictures
  // without a copy at this scale are drawn quickly, and filtered once the drag ends.
  mQuickScaling = mCornerResizer && mCornerResizer->IsDragging();
  mPixels.ResetClip();
  mPixels.Clear(IColor(255, 0, 0, 0));
  // Clean before drawing: a value set from another thread meanwhile leaves the control
  // dirty for the next frame.
  for (auto& c : mControls)
  {
    c->SetClean();
    if (!c->IsHidden())
      c->Draw(*this);
  }
  if (mCornerResizer)
  {
    mCornerResizer->SetClean();
    if (!mCornerResizer->IsHidden())
      mCornerResizer->Draw(*this);
  }
  if (mBubble)
  {
    mBubble->SetClean();
    if (!mBubble->IsHidden())
      mBubble->Draw(*this);
  }
  mForceRedraw = false;
}

void IGraphics::DrawStripFrame(const StripImage& strip, const IRECT& dest, int frame)
{
  if (!strip.IsValid())
    return;
  const RasterImage& img = *strip.image;
  frame = std::clamp(frame, 1, strip.frames);
  // The frame's cell in the picture's pixels; the part drawn is one frame's logical
  // size times the picture's scale, from the cell's top-left corner.
  const int cellW = strip.framesHorizontal ? img.width / strip.frames : img.width;
  const int cellH = strip.framesHorizontal ? img.height : img.height / strip.frames;
  const int sx = strip.framesHorizontal ? (frame - 1) * cellW : 0;
  const int sy = strip.framesHorizontal ? 0 : (frame - 1) * cellH;
  const int sw = std::min(strip.FrameWidth() * strip.scale, cellW);
  const int sh = std::min(strip.FrameHeight() * strip.scale, cellH);
  const float t = GetTotalScale();
  const int dl = static_cast<int>(std::lround(dest.L * t));
  const int dt = static_cast<int>(std::lround(dest.T * t));
  const int dw = static_cast<int>(std::lround(dest.R * t)) - dl;
  const int dh = static_cast<int>(std::lround(dest.B * t)) - dt;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || sx + sw > img.width || sy + sh > img.height)
    return;
  if (sw == dw && sh == dh)
  {
    mPixels.DrawPixels(img.rgba.data() + (static_cast<size_t>(sy) * img.width + sx) * 4,
                       static_cast<size_t>(img.width) * 4, dl, dt, dw, dh);
    return;
  }
  // A copy at this size, shared with the other editors that draw it at the same scale.
  RasterImage::Copy copy =
    mQuickScaling ? img.FindResampledCopy(sx, sy, sw, sh, dw, dh) : img.ResampledCopy(sx, sy, sw, sh, dw, dh);
  if (!copy)
  {
    mPixels.DrawNearest(img, sx, sy, sw, sh, dl, dt, dw, dh);
    return;
  }
  mPixels.DrawPixels(copy->data(), static_cast<size_t>(dw) * 4, dl, dt, dw, dh);
  mCopies.insert(std::move(copy));
}

size_t IGraphics::ResampledBytesHeld() const
{
  size_t n = 0;
  for (const auto& copy : mCopies)
    n += copy->size();
  return n;
}

void IGraphics::FillRoundRect(const IColor& colour, const IRECT& r, float roundness)
{
  const float t = GetTotalScale();
  mPixels.FillRoundRect(colour, r.L * t, r.T * t, r.R * t, r.B * t, roundness * t);
}

void IGraphics::DrawRoundRect(const IColor& colour, const IRECT& r, float roundness, float thickness)
{
  const float t = GetTotalScale();
  mPixels.StrokeRoundRect(colour, r.L * t, r.T * t, r.R * t, r.B * t, roundness * t, thickness * t);
}

void IGraphics::FillTriangle(const IColor& colour, float x1, float y1, float x2, float y2, float x3, float y3)
{
  const float t = GetTotalScale();
  mPixels.FillTriangle(colour, x1 * t, y1 * t, x2 * t, y2 * t, x3 * t, y3 * t);
}

void IGraphics::MeasureText(const IText& text, const std::string& str, float& width, float& height) const
{
  width = height = 0.f;
  auto it = mFonts.find(text.fontID);
  if (it == mFonts.end())
    return;
  float ascent = 0.f, descent = 0.f;
  it->second->VerticalMetrics(text.size, ascent, descent);
  width = it->second->MeasureWidth(str, text.size);
  height = ascent - descent;
}

void IGraphics::DrawTextLine(const IText& text, const std::string& str, const IRECT& bounds)
{
  auto it = mFonts.find(text.fontID);
  if (it == mFonts.end() || str.empty())
    return;
  const RasterFont& font = *it->second;
  const float t = GetTotalScale();
  const float px = text.size * t;
  const float w = font.MeasureWidth(str, px);
  float ascent = 0.f, descent = 0.f;
  font.VerticalMetrics(px, ascent, descent);
  const IRECT b = bounds.GetScaled(t);
  float x = b.L;
  if (text.align == EAlign::Center)
    x = b.MW() - 0.5f * w;
  else if (text.align == EAlign::Far)
    x = b.R - w;
  float baseline = b.T + ascent;
  if (text.valign == EVAlign::Middle)
    baseline = b.MH() + 0.5f * (ascent + descent);
  else if (text.valign == EVAlign::Bottom)
    baseline = b.B + descent;
  mPixels.DrawTextLine(font, str, px, text.fgColor, x, baseline);
}

} // namespace iplug
