#pragma once
// The format-independent plug-in base: the configuration it was built with, the
// parameters, the preset slots and the state of the parameters.

#include "plug/IGEditorDelegate.h"
#include "plug/IoLayouts.h"
#include "plug/PlugConfiguration.h"

#include <string>

namespace iplug {

class IPluginBase : public IGEditorDelegate
{
public:
  explicit IPluginBase(const PlugConfiguration& config);
  ~IPluginBase() override;

  const char* GetPluginName() const { return mEffectName.c_str(); }
  const char* GetProductName() const { return mProductTitle.c_str(); }
  const char* GetMfrName() const { return mMakerName.c_str(); }
  const char* GetIdentifierText() const { return mIdentifierText.c_str(); }
  int GetPluginVersion() const { return mVersionCode; }
  // "major.minor.patch" of the version code.
  std::string GetPluginVersionText() const;
  int GetUniqueID() const { return mPlugCode; }
  int GetMfrID() const { return mMakerCode; }
  int NPresets() const { return mPresetCount; }
  bool HasEditor() const { return mHasEditor; }
  bool HostCanResize() const { return mHostCanResize; }
  bool UsesStateChunks() const { return mUsesStateChunks; }
  int GetEditorWidth() const { return mEditorWidth; }
  int GetEditorHeight() const { return mEditorHeight; }
  const char* GetIoLayoutText() const { return mIoLayouts.c_str(); }

  // The plug-in's saved state. By default the parameter block alone.
  virtual bool WriteState(IByteChunk& chunk) const { return SerializeParams(chunk); }
  // Reads the saved state from startPos; returns the position after it, or -1.
  virtual int ReadState(const IByteChunk& chunk, int startPos) { return UnserializeParams(chunk, startPos); }

  // Appends every parameter's value as float64, parameter 0 first.
  bool SerializeParams(IByteChunk& chunk) const;
  // Reads one float64 per parameter from startPos while the chunk holds one; each
  // value is constrained and stored (a value that is not a number, or one past the
  // chunk's end, leaves its parameter as it was). Then the change hook runs for every
  // parameter in index order. Returns the position after the block, or -1.
  int UnserializeParams(const IByteChunk& chunk, int startPos);

private:
  std::string mIoLayouts;
  std::string mEffectName;
  std::string mProductTitle;
  std::string mMakerName;
  std::string mIdentifierText;
  int mVersionCode;
  int mPlugCode;
  int mMakerCode;
  int mPresetCount;
  bool mUsesStateChunks;
  bool mHasEditor;
  bool mHostCanResize;
  int mEditorWidth;
  int mEditorHeight;
};

} // namespace iplug
