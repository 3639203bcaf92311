#include "graphics/IGraphics.h"

#include "plug/IGEditorDelegate.h"

#include <algorithm>
#include <cmath>

namespace iplug {

IGraphics::IGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
  : mDelegate(delegate)
  , mWidth(width)
  , mHeight(height)
  , mFPS(fps)
  , mDrawScale(scale)
  , mInitialScale(scale)
{
}

IGraphics::~IGraphics() = default;

int IGraphics::WindowWidth() const
{
  return static_cast<int>(std::lround(mWidth * double(mDrawScale) * mScreenScale));
}

int IGraphics::WindowHeight() const
{
  return static_cast<int>(std::lround(mHeight * double(mDrawScale) * mScreenScale));
}

void IGraphics::Resize(int width, int height, float scale)
{
  width = std::clamp(width, mDelegate.GetMinWidth(), mDelegate.GetMaxWidth());
  height = std::clamp(height, mDelegate.GetMinHeight(), mDelegate.GetMaxHeight());
  scale = std::clamp(scale, GetMinScale(), GetMaxScale());
  if (width == mWidth && height == mHeight && scale == mDrawScale)
    return;
  mWidth = width;
  mHeight = height;
  mDrawScale = scale;
  if (mWindowOpen)
  {
    PlatformResize();
    mDelegate.EditorResized(WindowWidth(), WindowHeight());
  }
}

void* IGraphics::OpenWindow(void* parent)
{
  (void)parent;
  mWindowOpen = true;
  mDelegate.LayoutUI(this);
  return nullptr;
}

void IGraphics::CloseWindow()
{
  mWindowOpen = false;
}

} // namespace iplug
