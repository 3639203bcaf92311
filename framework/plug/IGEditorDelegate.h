#pragma once
// The editor side of a plug-in: creates the graphics context through the plug-in's
// two editor slots when the host opens the editor, deletes it when the host closes
// it, and keeps the editor's size and scale in between.
//
// Opening and closing run on the editor's (user-interface) thread. Saving and
// restoring the editor record and setting the controls from the parameters may run on
// any thread; they hold the editor lock, so that the context cannot be deleted under them.

#include "graphics/SharedPictures.h"
#include "plug/IByteChunk.h"
#include "plug/IEditorDelegate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace iplug {

class IGraphics;

class IGEditorDelegate : public IEditorDelegate
{
public:
  using GraphicsFunc = std::function<IGraphics*()>;
  using LayoutFunc = std::function<void(IGraphics*)>;

  explicit IGEditorDelegate(int nParams);
  ~IGEditorDelegate() override;

  // Returns a new graphics context; the delegate owns it from then on.
  GraphicsFunc editorGraphicsSlot;
  // Lays out a freshly opened graphics context.
  LayoutFunc editorLayoutSlot;

  // Opens the editor as a child of the host's window (null: no platform window).
  // Creates a context when none exists and resizes it to the remembered size when
  // width, height and scale are all known; then opens its window, which runs the
  // layout, and sets every control from its parameter. Returns the platform window.
  void* OpenWindow(void* parent);
  // Remembers the context's size and scale and deletes it with its controls.
  void CloseWindow();
  IGraphics* GetUI() const { return mGraphics.get(); }
  bool EditorIsOpen() const { return mGraphics != nullptr; }

  // Appends width (int32), height (int32) and scale (float32): those of the open
  // editor, else the remembered ones.
  bool WriteEditorState(IByteChunk& chunk) const;
  // Reads the three fields at startPos and returns the position after them (-1 once
  // the chunk ended). With no editor open they become the remembered values; with the
  // editor open it is resized when all three differ from 0.
  int ReadEditorState(const IByteChunk& chunk, int startPos);

  // Sets every control bound to a parameter from that parameter's value.
  void UpdateControlsFromParams();
  // Sets the controls of one parameter to a normalised value (host to editor).
  void SendParameterValueFromDelegate(int paramIdx, double normalizedValue);

  // Called by the graphics context once its window exists.
  void LayoutUI(IGraphics* graphics);

  int32_t RememberedWidth() const
  {
    std::lock_guard<std::recursive_mutex> lock(mEditorMutex);
    return mRememberedWidth;
  }
  int32_t RememberedHeight() const
  {
    std::lock_guard<std::recursive_mutex> lock(mEditorMutex);
    return mRememberedHeight;
  }
  float RememberedScale() const
  {
    std::lock_guard<std::recursive_mutex> lock(mEditorMutex);
    return mRememberedScale;
  }

  void SetEditorSizeLimits(int minWidth, int maxWidth, int minHeight, int maxHeight);
  int GetMinWidth() const { return mMinWidth; }
  int GetMaxWidth() const { return mMaxWidth; }
  int GetMinHeight() const { return mMinHeight; }
  int GetMaxHeight() const { return mMaxHeight; }

  // The open editor's window changed its size in pixels; format wrappers tell the host.
  // By default the editor-resize listener hears of it.
  virtual void EditorResized(int windowWidth, int windowHeight)
  {
    if (editorResizeListener)
      editorResizeListener(windowWidth, windowHeight);
  }
  // The format's editor view, told of every size change of the open editor's window.
  std::function<void(int windowWidth, int windowHeight)> editorResizeListener;

  // The screen's scale as the host tells it (pixels per unit at draw scale 1); given to
  // every new graphics context before its window opens, and to the open one. 0: the
  // graphics context asks the platform.
  void SetEditorScreenScale(float scale);
  float GetEditorScreenScale() const { return mScreenScale; }

private:
  // The module's decoded pictures stay while an instance lives: only the first opening
  // of an editor of the module decodes them.
  SharedPictures::Hold mPictureHold;
  // Guards mGraphics being set or reset and the remembered values. Recursive: a context
  // resized while the lock is held may call back into the delegate.
  mutable std::recursive_mutex mEditorMutex;
  std::unique_ptr<IGraphics> mGraphics;
  bool mClosing = false;
  int32_t mRememberedWidth = 0;
  int32_t mRememberedHeight = 0;
  float mRememberedScale = 0.0f;
  float mScreenScale = 0.0f;
  int mMinWidth = 0;
  int mMaxWidth = 1 << 16;
  int mMinHeight = 0;
  int mMaxHeight = 1 << 16;
};

} // namespace iplug
