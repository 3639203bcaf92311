/*
 * Converts text between UTF-8 and the UTF-16 fields of the VST3 structs, and fills fixed 8-bit
 * fields. Both converters turn bad input into U+FFFD instead of failing. Utf8ToUtf16 always
 * zero-terminates and zero-fills a non-empty output, and Utf16ToUtf8 stops at a zero unit or at
 * capacity.
 */
#include "vst3/Vst3Api.h"

#include <cstring>

namespace iplug {
namespace vst3 {

namespace {

// Decodes one code point at text[i]; advances i. Returns U+FFFD for a bad sequence.
uint32_t DecodeUtf8(const unsigned char* text, size_t& i)
{
  const unsigned char c = text[i++];
  if (c < 0x80)
    return c;
  // The lead byte's high bits give the count of continuation bytes (110xxxxx one, 1110xxxx two,
  // 11110xxx three); any other lead byte, including a stray continuation byte, becomes a single
  // U+FFFD.
  int extra = 0;
  uint32_t cp = 0;
  if ((c & 0xE0) == 0xC0)
  {
    extra = 1;
    cp = c & 0x1F;
  }
  else if ((c & 0xF0) == 0xE0)
  {
    extra = 2;
    cp = c & 0x0F;
  }
  else if ((c & 0xF8) == 0xF0)
  {
    extra = 3;
    cp = c & 0x07;
  }
  else
  {
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k)
  {
    // A zero terminator fails the continuation test, so a sequence cut off by the end of the
    // string stops here without reading past it.
    const unsigned char n = text[i];
    if ((n & 0xC0) != 0x80)
      return 0xFFFD;
    cp = (cp << 6) | (n & 0x3F);
    ++i;
  }
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0xFFFD;
  return cp;
}

} // namespace

void Utf8ToUtf16(const char* text, int16_t* out, size_t capacity)
{
  if (!out || capacity == 0)
    return;
  size_t n = 0;
  if (text)
  {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (p[i] != 0)
    {
      const uint32_t cp = DecodeUtf8(p, i);
      // Code points above U+FFFF take two units: U+1F600 gives v = 0xF600, so 0xD83D followed by
      // 0xDC00 | 0x200 = 0xDE00.
      if (cp >= 0x10000)
      {
        // One unit is always kept for the terminator, and a pair that does not fit whole ends the
        // copy instead of being split.
        if (n + 2 >= capacity)
          break;
        const uint32_t v = cp - 0x10000;
        out[n++] = static_cast<int16_t>(0xD800 | (v >> 10));
        out[n++] = static_cast<int16_t>(0xDC00 | (v & 0x3FF));
      }
      else
      {
        if (n + 1 >= capacity)
          break;
        out[n++] = static_cast<int16_t>(cp);
      }
    }
  }
  // Zeroes the rest of the field, which is at least one unit.
  for (size_t k = n; k < capacity; ++k)
    out[k] = 0;
}

std::string Utf16ToUtf8(const int16_t* text, size_t capacity)
{
  std::string result;
  if (!text)
    return result;
  for (size_t i = 0; i < capacity && text[i] != 0; ++i)
  {
    uint32_t cp = static_cast<uint16_t>(text[i]);
    // A high surrogate joins a following low one only when both lie within capacity; an unpaired
    // surrogate becomes U+FFFD below.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < capacity)
    {
      const uint32_t lo = static_cast<uint16_t>(text[i + 1]);
      if (lo >= 0xDC00 && lo <= 0xDFFF)
      {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    if (cp >= 0xD800 && cp <= 0xDFFF)
      cp = 0xFFFD;
    if (cp < 0x80)
    {
      result += static_cast<char>(cp);
    }
    else if (cp < 0x800)
    {
      result += static_cast<char>(0xC0 | (cp >> 6));
      result += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
      result += static_cast<char>(0xE0 | (cp >> 12));
      result += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
      result += static_cast<char>(0xF0 | (cp >> 18));
      result += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      result += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return result;
}

void CopyToField(char* field, size_t width, const char* text)
{
  // Zero-filled first, so a shorter text ends in zeros, while a text of width bytes or more fills
  // the field with no terminating zero.
  std::memset(field, 0, width);
  if (!text)
    return;
  const size_t len = std::strlen(text);
  std::memcpy(field, text, len < width ? len : width);
}

} // namespace vst3
} // namespace iplug
