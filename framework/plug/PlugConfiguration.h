#pragma once
// The plug-in facts a plug-in class hands to its format base.

#include <cstdint>

namespace iplug {

// A four-character code as a 32-bit integer, first character in the most significant byte.
constexpr int32_t FourCC(const char (&c)[5])
{
  return static_cast<int32_t>((uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
                              (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3])));
}

struct PlugConfiguration
{
  int32_t paramCount = 0;
  int32_t presetCount = 0;
  const char* ioLayouts = "";
  const char* effectName = "";
  const char* productTitle = "";
  const char* makerName = "";
  int32_t versionCode = 0;
  int32_t plugCode = 0;
  int32_t makerCode = 0;
  int32_t latencySamples = 0;
  uint8_t takesMidi = 0;
  uint8_t sendsMidi = 0;
  uint8_t processorFlag3 = 0;
  uint8_t usesStateChunks = 0;
  int32_t plugKind = 0;
  uint8_t hasEditor = 0;
  int32_t editorWidth = 0;
  int32_t editorHeight = 0;
  int32_t editorMinWidth = 0;
  int32_t editorMaxWidth = 0;
  int32_t editorMinHeight = 0;
  int32_t editorMaxHeight = 0;
  uint8_t hostCanResize = 0;
  const char* identifierText = "";
  // The lowest sample rate the processing works at: format wrappers refuse lower ones.
  double minSampleRate = 0.0;
};

// The per-instance record a create function hands through the plug-in class to its
// format base. No format reads it today.
struct InstanceInfo
{
};

} // namespace iplug
