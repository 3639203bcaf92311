#pragma once
// Small value types of the drawing layer: colours, rectangles, pointer modifiers and
// text styles. Coordinates are logical editor units (scale 1), origin top left.

#include <string>

namespace iplug {

constexpr int kNoParameter = -1;
constexpr int kNoTag = -1;

// (alpha, red, green, blue), each 0..255.
struct IColor
{
  int A = 255;
  int R = 0;
  int G = 0;
  int B = 0;

  constexpr IColor() = default;
  constexpr IColor(int a, int r, int g, int b)
    : A(a), R(r), G(g), B(b)
  {
  }
  constexpr bool operator==(const IColor& o) const { return A == o.A && R == o.R && G == o.G && B == o.B; }
  constexpr bool operator!=(const IColor& o) const { return !(*this == o); }
};

// (left, top, right, bottom).
struct IRECT
{
  float L = 0.f;
  float T = 0.f;
  float R = 0.f;
  float B = 0.f;

  constexpr IRECT() = default;
  constexpr IRECT(float l, float t, float r, float b)
    : L(l), T(t), R(r), B(b)
  {
  }

  constexpr float W() const { return R - L; }
  constexpr float H() const { return B - T; }
  constexpr float MW() const { return 0.5f * (L + R); }
  constexpr float MH() const { return 0.5f * (T + B); }
  constexpr bool Empty() const { return !(R > L && B > T); }
  constexpr bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
  constexpr bool operator==(const IRECT& o) const { return L == o.L && T == o.T && R == o.R && B == o.B; }

  // A rectangle of w x h centred on this one's middle.
  IRECT GetCentredInside(float w, float h) const
  {
    const float l = L + 0.5f * (W() - w);
    const float t = T + 0.5f * (H() - h);
    return IRECT(l, t, l + w, t + h);
  }
  IRECT GetScaled(float s) const { return IRECT(L * s, T * s, R * s, B * s); }
};

// Buttons and modifier keys of a pointer event.
struct IMouseMod
{
  bool L = false; // left button
  bool R = false; // right button
  bool S = false; // Shift
  bool C = false; // Ctrl
  bool A = false; // Alt

  constexpr IMouseMod() = default;
  constexpr IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false)
    : L(l), R(r), S(s), C(c), A(a)
  {
  }
  // Shift or Ctrl: the fine-adjustment modifier of knobs.
  constexpr bool Fine() const { return S || C; }
};

enum class EAlign
{
  Near,
  Center,
  Far
};

enum class EVAlign
{
  Top,
  Middle,
  Bottom
};

enum class EDirection
{
  Vertical = 0,
  Horizontal = 1
};

// resizeMode: what the corner handle changes.
enum EUIResizerMode
{
  kResizeScale = 0, // the draw scale; the logical size stays
  kResizeSize = 1   // the logical size; the scale stays
};

struct IText
{
  std::string fontID;
  float size = 14.f;
  IColor fgColor{255, 0, 0, 0};
  IColor textEntryBGColor{255, 255, 255, 255};
  IColor textEntryFGColor{255, 0, 0, 0};
  float angle = 0.f;
  EAlign align = EAlign::Center;
  EVAlign valign = EVAlign::Middle;
};

// The framework's default text style: "Roboto-Regular" 14, black, centred.
extern const IText DefaultTextStyle;

} // namespace iplug
