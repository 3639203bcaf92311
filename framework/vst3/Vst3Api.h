#pragma once
// The VST3 binary interface (C structs of function pointers) and the small helpers
// the wrapper, the factory and the hosts share: UTF-16 texts and interface calls.

#include "travesty/audio_processor.h"
#include "travesty/base.h"
#include "travesty/bstream.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"
#include "travesty/host.h"
#include "travesty/message.h"
#include "travesty/unit.h"
#include "travesty/view.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace iplug {
namespace vst3 {

// Result codes as plain v3_result values (the enum's constants are wider than int32 on
// Windows).
constexpr v3_result kResultOk = static_cast<v3_result>(V3_OK);
constexpr v3_result kResultFalse = static_cast<v3_result>(V3_FALSE);
constexpr v3_result kNoInterface = static_cast<v3_result>(V3_NO_INTERFACE);
constexpr v3_result kInvalidArgument = static_cast<v3_result>(V3_INVALID_ARG);
constexpr v3_result kNotImplemented = static_cast<v3_result>(V3_NOT_IMPLEMENTED);
constexpr v3_result kInternalError = static_cast<v3_result>(V3_INTERNAL_ERR);
constexpr v3_result kNotInitialized = static_cast<v3_result>(V3_NOT_INITIALIZED);

inline bool SameId(const uint8_t* a, const uint8_t* b)
{
  return a && b && v3_tuid_match(a, b);
}

// Copies UTF-8 text into a zero-terminated UTF-16 field of `capacity` units (the text is
// cut when it does not fit). Invalid sequences become U+FFFD.
void Utf8ToUtf16(const char* text, int16_t* out, size_t capacity);
// Reads a zero-terminated UTF-16 text of at most `capacity` units as UTF-8.
std::string Utf16ToUtf8(const int16_t* text, size_t capacity);

// Copies text into a fixed 8-bit field: the text, then zero bytes to the field's end.
// A text as long as the field or longer is cut at the field's width.
void CopyToField(char* field, size_t width, const char* text);

} // namespace vst3
} // namespace iplug
