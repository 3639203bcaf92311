/*
 * Keeps the configuration's facts for the plug-in and saves and restores parameter values as a
 * block of float64 numbers, one per parameter in index order.
 */
#include "plug/IPluginBase.h"

#include <cstdio>

namespace iplug {

// Null text pointers in the configuration become empty strings, so the name getters never return
// null.
IPluginBase::IPluginBase(const PlugConfiguration& config)
  : IGEditorDelegate(config.paramCount)
  , mIoLayouts(config.ioLayouts ? config.ioLayouts : "")
  , mEffectName(config.effectName ? config.effectName : "")
  , mProductTitle(config.productTitle ? config.productTitle : "")
  , mMakerName(config.makerName ? config.makerName : "")
  , mIdentifierText(config.identifierText ? config.identifierText : "")
  , mVersionCode(config.versionCode)
  , mPlugCode(config.plugCode)
  , mMakerCode(config.makerCode)
  , mPresetCount(config.presetCount)
  , mUsesStateChunks(config.usesStateChunks != 0)
  , mHasEditor(config.hasEditor != 0)
  , mHostCanResize(config.hostCanResize != 0)
  , mEditorWidth(config.editorWidth)
  , mEditorHeight(config.editorHeight)
{
  SetEditorSizeLimits(config.editorMinWidth, config.editorMaxWidth, config.editorMinHeight,
                      config.editorMaxHeight);
}

IPluginBase::~IPluginBase() = default;

std::string IPluginBase::GetPluginVersionText() const
{
  char text[32];
  // Bits 16 and up give major, then one byte each for minor and patch: 0x00010203 gives "1.2.3".
  std::snprintf(text, sizeof text, "%d.%d.%d", (mVersionCode >> 16) & 0xffff, (mVersionCode >> 8) & 0xff,
                mVersionCode & 0xff);
  return text;
}

bool IPluginBase::SerializeParams(IByteChunk& chunk) const
{
  for (int i = 0; i < NParams(); ++i)
    chunk.PutFloat64(ParamAt(i)->Value());
  return true;
}

int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos)
{
  int pos = startPos;
  // Reading stops at the first value the chunk cannot supply (pos turns negative); parameters
  // after it keep their values.
  for (int i = 0; i < NParams() && pos >= 0; ++i)
  {
    double value = 0.0;
    pos = chunk.GetFloat64(value, pos);
    if (pos >= 0)
      ParamAt(i)->Set(value);
  }
  // The hook runs for every parameter even when reading failed partway, so listeners see the
  // values the parameters now hold.
  for (int i = 0; i < NParams(); ++i)
    OnParamChange(i, kPresetRecall, -1);
  return pos;
}

} // namespace iplug
