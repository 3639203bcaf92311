/*
 * Owns the graphics context between an editor's opening and closing, and carries its size and
 * scale across them. OpenWindow makes a context through editorGraphicsSlot and applies the
 * remembered size. CloseWindow saves the context's size, moves it out under mEditorMutex, then
 * closes and deletes it outside the lock. WriteEditorState and ReadEditorState save and restore
 * width, height and scale, reading the open context or the remembered fields. Control updates from
 * parameters take the same lock, so the context cannot be deleted under them.
 */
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
    std::unique_ptr<IGraphics> graphics(editorGraphicsSlot());
    if (!graphics)
      return nullptr;
    if (mScreenScale > 0.0f)
      graphics->SetScreenScale(mScreenScale);
    std::lock_guard<std::recursive_mutex> lock(mEditorMutex);
    // The remembered size is applied only when all three fields are nonzero, so a record with any
    // field 0 leaves the context at its own size.
    if (mRememberedWidth != 0 && mRememberedHeight != 0 && mRememberedScale != 0.0f)
      graphics->Resize(mRememberedWidth, mRememberedHeight, mRememberedScale);
    mGraphics = std::move(graphics);
  }
  else
  {
    // A context that already exists has its window closed before it is opened again under the new
    // parent.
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
  // A call that arrives while a close is under way returns at once.
  if (mClosing || !mGraphics)
    return;
  mClosing = true;
  std::unique_ptr<IGraphics> closed;
  {
    // From here on no other thread reaches the context.
    std::lock_guard<std::recursive_mutex> lock(mEditorMutex);
    mRememberedWidth = mGraphics->Width();
    mRememberedHeight = mGraphics->Height();
    mRememberedScale = mGraphics->GetDrawScale();
    closed = std::move(mGraphics);
  }
  // Closing and deleting happen outside the lock; mGraphics is already null, so other threads that
  // take the lock see no editor.
  closed->CloseWindow();
  closed.reset();
  mClosing = false;
}

void IGEditorDelegate::LayoutUI(IGraphics* graphics)
{
  if (editorLayoutSlot && graphics)
    editorLayoutSlot(graphics);
}

bool IGEditorDelegate::WriteEditorState(IByteChunk& chunk) const
{
  std::unique_lock<std::recursive_mutex> lock(mEditorMutex);
  int32_t width = mRememberedWidth;
  int32_t height = mRememberedHeight;
  float scale = mRememberedScale;
  if (mGraphics)
  {
    width = mGraphics->Width();
    height = mGraphics->Height();
    scale = mGraphics->GetDrawScale();
  }
  lock.unlock();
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
  // Each read passes on a -1 from the one before, so a short chunk yields zeros for the remaining
  // fields and -1 as the result. For example, 8 bytes from startPos give width and height but
  // scale 0, so an open editor is not resized.
  int pos = chunk.GetInt32(width, startPos);
  pos = chunk.GetInt32(height, pos);
  pos = chunk.GetFloat32(scale, pos);
  // A scale that is not a finite number above 0 is as good as unknown.
  if (!(std::isfinite(scale) && scale > 0.0f))
    scale = 0.0f;

  std::unique_lock<std::recursive_mutex> lock(mEditorMutex);
  if (!mGraphics)
  {
    mRememberedWidth = width;
    mRememberedHeight = height;
    mRememberedScale = scale;
  }
  else if (width != 0 && height != 0 && scale != 0.0f)
  {
    IGraphics* graphics = mGraphics.get();
    // On the editor's own thread the context resizes its window at once and tells the
    // host, without the lock: only this thread closes the editor.
    if (graphics->OnEditorThread())
      lock.unlock();
    graphics->Resize(width, height, scale);
  }
  return pos;
}

void IGEditorDelegate::UpdateControlsFromParams()
{
  std::lock_guard<std::recursive_mutex> lock(mEditorMutex);
  if (!mGraphics)
    return;
  for (int i = 0; i < NParams(); ++i)
    mGraphics->SetControlValueFromDelegate(i, ParamAt(i)->GetNormalized());
}

void IGEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double normalizedValue)
{
  std::lock_guard<std::recursive_mutex> lock(mEditorMutex);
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
