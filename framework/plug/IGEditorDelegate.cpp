#include "plug/IGEditorDelegate.h"

#include "graphics/IGraphics.h"

#include <cmath>

namespace iplug {

IGEditorDelegate::IGEditorDelegate(int nParams)
  : IEditorDelegate(nParams)
{
}

IGEditorDelegate::~IGEditorDelegate()
{
  if (mGraphics)
    mGraphics->CloseWindow();
  mGraphics.reset();
}

void* IGEditorDelegate::OpenWindow(void* parent)
{
  if (!mGraphics)
  {
    if (!editorGraphicsSlot)
      return nullptr;
    mGraphics.reset(editorGraphicsSlot());
    if (!mGraphics)
      return nullptr;
    if (mScreenScale > 0.0f)
      mGraphics->SetScreenScale(mScreenScale);
    if (mRememberedWidth != 0 && mRememberedHeight != 0 && mRememberedScale != 0.0f)
      mGraphics->Resize(mRememberedWidth, mRememberedHeight, mRememberedScale);
  }
  else
  {
    mGraphics->CloseWindow();
  }
  void* window = mGraphics->OpenWindow(parent);
  UpdateControlsFromParams();
  return window;
}

void IGEditorDelegate::SetEditorScreenScale(float scale)
{
  if (!(scale > 0.0f))
    return;
  mScreenScale = scale;
  if (mGraphics)
    mGraphics->SetScreenScale(scale);
}

void IGEditorDelegate::CloseWindow()
{
  if (mClosing || !mGraphics)
    return;
  mClosing = true;
  mRememberedWidth = mGraphics->Width();
  mRememberedHeight = mGraphics->Height();
  mRememberedScale = mGraphics->GetDrawScale();
  mGraphics->CloseWindow();
  mGraphics.reset();
  mClosing = false;
}

void IGEditorDelegate::LayoutUI(IGraphics* graphics)
{
  if (editorLayoutSlot && graphics)
    editorLayoutSlot(graphics);
}

bool IGEditorDelegate::WriteEditorState(IByteChunk& chunk) const
{
  int32_t width = mRememberedWidth;
  int32_t height = mRememberedHeight;
  float scale = mRememberedScale;
  if (mGraphics)
  {
    width = mGraphics->Width();
    height = mGraphics->Height();
    scale = mGraphics->GetDrawScale();
  }
  chunk.PutInt32(width);
  chunk.PutInt32(height);
  chunk.PutFloat32(scale);
  return true;
}

int IGEditorDelegate::ReadEditorState(const IByteChunk& chunk, int startPos)
{
  int32_t width = 0;
  int32_t height = 0;
  float scale = 0.0f;
  int pos = chunk.GetInt32(width, startPos);
  pos = chunk.GetInt32(height, pos);
  pos = chunk.GetFloat32(scale, pos);
  // A scale that is not a finite number above 0 is as good as unknown.
  if (!(std::isfinite(scale) && scale > 0.0f))
    scale = 0.0f;

  if (!mGraphics)
  {
    mRememberedWidth = width;
    mRememberedHeight = height;
    mRememberedScale = scale;
  }
  else if (width != 0 && height != 0 && scale != 0.0f)
  {
    mGraphics->Resize(width, height, scale);
  }
  return pos;
}

void IGEditorDelegate::UpdateControlsFromParams()
{
  if (!mGraphics)
    return;
  for (int i = 0; i < NParams(); ++i)
    mGraphics->SetControlValueFromDelegate(i, ParamAt(i)->GetNormalized());
}

void IGEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double normalizedValue)
{
  if (mGraphics && ParamAt(paramIdx))
    mGraphics->SetControlValueFromDelegate(paramIdx, normalizedValue);
}

void IGEditorDelegate::SetEditorSizeLimits(int minWidth, int maxWidth, int minHeight, int maxHeight)
{
  mMinWidth = minWidth;
  mMaxWidth = maxWidth;
  mMinHeight = minHeight;
  mMaxHeight = maxHeight;
}

} // namespace iplug
