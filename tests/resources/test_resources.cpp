// The editor's pictures and font as the test program carries them (the embedded table off
// Windows, Karvel.rc on Windows), found by type and name through the framework's lookup, and
// checked for what the editor relies on: picture sizes and frame layout, frame order, the
// font, the version block, and each module finding its own resources only.

#include "resources/ModuleResources.h"

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

using iplug::FindModuleResource;
using iplug::GetThisModuleHandle;
using iplug::ResourceData;
using iplug::ResourceNamesMatch;

namespace {

// Reads the whole file as bytes. A file that cannot be opened yields an empty vector, which
// callers treat as an error.
std::vector<uint8_t> ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Looks the resource up in this program's own module. EXPECT rather than ASSERT records a failed
// lookup but lets the caller carry on with whatever the lookup left in r.
ResourceData Find(const char* type, const char* name)
{
  ResourceData r;
  EXPECT_TRUE(FindModuleResource(GetThisModuleHandle(), type, name, r)) << type << " " << name;
  return r;
}

// A decoded picture, 4 channels (RGBA) per pixel.
struct Picture
{
  int width = 0, height = 0, channelsInFile = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels{nullptr, stbi_image_free};

  // Pixels are 4 bytes each, row after row, so (x, y) starts at byte (y * width + x) * 4. The
  // index is computed in size_t. For example, (2, 1) in a 257-wide frame is at byte 1036.
  const stbi_uc* At(int x, int y) const { return pixels.get() + (size_t(y) * width + x) * 4; }
};

// Asks stb_image for 4 channels whatever the file holds, so At() can always step by 4.
// channelsInFile still reports the file's own count. On a decode failure pixels stays null.
Picture Decode(const ResourceData& r)
{
  Picture p;
  // stb_image takes the length as int, so r.size is narrowed here.
  p.pixels.reset(stbi_load_from_memory(r.data, int(r.size), &p.width, &p.height, &p.channelsInFile, 4));
  return p;
}

uint32_t BigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

} // namespace

// ---- names ------------------------------------------------------------------------------------

TEST(ResourceNames, MatchWithoutCaseAndEnclosingQuotes)
{
  struct Case
  {
    const char* a;
    const char* b;
    bool match;
  };
  const Case cases[] = {
    {"BG@2X.PNG", "BG@2X.PNG", true},
    {"BG@2X.PNG", "bg@2x.png", true},
    {"\"BG@2X.PNG\"", "BG@2X.PNG", true},
    {"BG@2X.PNG", "\"bg@2x.png\"", true},
    {"\"ROBOTO-REGULAR.TTF\"", "\"Roboto-Regular.ttf\"", true},
    {"PNG", "png", true},
    {"BG@2X.PNG", "BG@2X.PN", false},
    {"BG@2X.PNG", "BG@2X.PNGX", false},
    {"BG@2X.PNG", "BG@3X.PNG", false},
    {"BG@2X.PNG", "\"BG@2X.PNG", false},  // one quote is part of the name, not an enclosure
    {"BG@2X.PNG", "BG@2X.PNG\"", false},
    {"BG@2X.PNG", "\"\"BG@2X.PNG\"\"", false}, // only one pair of quotes is removed
    {"BG@2X.PNG", "BG@2X.PNG ", false},
    {"A", "\"A\"", true},
    {"\"\"", "", true},
    {"\"", "", false},
    {"[", "{", false}, // letters fold, the characters next to them do not
    {"@", "`", false},
  };
  for (const Case& c : cases)
  {
    // Each pair is checked in both orders, so the table also states that matching is symmetric.
    EXPECT_EQ(ResourceNamesMatch(c.a, c.b), c.match) << "'" << c.a << "' vs '" << c.b << "'";
    EXPECT_EQ(ResourceNamesMatch(c.b, c.a), c.match) << "'" << c.b << "' vs '" << c.a << "'";
  }
  // A null name on either side never matches, even against a real name.
  EXPECT_FALSE(ResourceNamesMatch(nullptr, "A"));
  EXPECT_FALSE(ResourceNamesMatch("A", nullptr));
}

// ---- lookup -----------------------------------------------------------------------------------

TEST(ModuleResources, LookupByTypeAndName)
{
  struct Case
  {
    const char* type;
    const char* name;
    const char* file; // null: must not be found
  };
  const Case cases[] = {
    {"PNG", "BG@2X.PNG", "BG@2X.PNG"},
    {"PNG", "KNOB@2X.PNG", "KNOB@2X.PNG"},
    {"PNG", "BUTTON@2X.PNG", "BUTTON@2X.PNG"},
    {"TTF", "ROBOTO-REGULAR.TTF", "Roboto-Regular.ttf"},
    {"png", "bg@2x.png", "BG@2X.PNG"},
    {"Png", "Knob@2x.png", "KNOB@2X.PNG"},
    {"ttf", "Roboto-Regular.ttf", "Roboto-Regular.ttf"},
    {"PNG", "\"BG@2X.PNG\"", "BG@2X.PNG"},
    {"PNG", "\"button@2x.png\"", "BUTTON@2X.PNG"},
    {"\"TTF\"", "\"ROBOTO-REGULAR.TTF\"", "Roboto-Regular.ttf"},
    // wrong type
    {"TTF", "BG@2X.PNG", nullptr},
    {"PNG", "ROBOTO-REGULAR.TTF", nullptr},
    {"BMP", "KNOB@2X.PNG", nullptr},
    {"PN", "KNOB@2X.PNG", nullptr},
    // missing names: the names the layout asks for before the scale suffix, other scales
    {"PNG", "BG.png", nullptr},
    {"PNG", "KNOB.png", nullptr},
    {"PNG", "KNOB@1X.PNG", nullptr},
    {"PNG", "KNOB@3X.PNG", nullptr},
    {"PNG", "KNOB@2X", nullptr},
    {"PNG", "", nullptr},
    {"", "BG@2X.PNG", nullptr},
    {"TTF", "Roboto-Bold.ttf", nullptr},
    {"TXT", "MODULE.TXT", nullptr}, // the test module's, not this program's
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.type) + " " + c.name);
    ResourceData r;
    // The result is preset to a non-null pointer (its own address) and size 1, so a failed lookup
    // can be seen to reset both to null and zero rather than leaving them as they were.
    r.data = reinterpret_cast<const uint8_t*>(&r); // must be cleared on failure
    r.size = 1;
    // The lookup uses this program's module handle. A found resource must equal, byte for byte,
    // the file of that name in the source resource directory.
    const bool found = FindModuleResource(GetThisModuleHandle(), c.type, c.name, r);
    if (!c.file)
    {
      EXPECT_FALSE(found);
      EXPECT_EQ(r.data, nullptr);
      EXPECT_EQ(r.size, 0u);
      continue;
    }
    ASSERT_TRUE(found);
    const std::vector<uint8_t> expected = ReadFile(std::string(KARVEL_RESOURCE_DIR) + "/" + c.file);
    ASSERT_FALSE(expected.empty()) << "cannot read " << c.file;
    ASSERT_EQ(r.size, expected.size());
    EXPECT_EQ(std::memcmp(r.data, expected.data(), r.size), 0);
  }
}

// Null type or null name is a miss, not a crash. Only the data pointer is checked, and only after
// the second call.
TEST(ModuleResources, NullArgumentsFindNothing)
{
  ResourceData r;
  EXPECT_FALSE(FindModuleResource(GetThisModuleHandle(), nullptr, "BG@2X.PNG", r));
  EXPECT_FALSE(FindModuleResource(GetThisModuleHandle(), "PNG", nullptr, r));
  EXPECT_EQ(r.data, nullptr);
}

// Differently spelled names for one resource give the same pointer, so lookup returns the embedded
// bytes rather than a copy. A different resource gives a different pointer.
TEST(ModuleResources, SameResourceEveryTime)
{
  const ResourceData a = Find("PNG", "KNOB@2X.PNG");
  const ResourceData b = Find("png", "\"knob@2x.png\"");
  EXPECT_EQ(a.data, b.data);
  EXPECT_EQ(a.size, b.size);
  EXPECT_NE(a.data, Find("PNG", "BG@2X.PNG").data);
}

// ---- pictures ---------------------------------------------------------------------------------

TEST(EditorPictures, EightBitRgbaNotInterlacedAtTheirSizes)
{
  struct Case
  {
    const char* name;
    int width, height;
  };
  const Case cases[] = {
    {"BG@2X.PNG", 788, 1116},
    {"KNOB@2X.PNG", 257, 15677},
    {"BUTTON@2X.PNG", 184, 368},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const ResourceData r = Find("PNG", c.name);
    // 33 bytes is the 8-byte signature plus the IHDR chunk: 4 length, 4 type, 13 data and 4 CRC.
    // That is enough for every header field read below.
    ASSERT_GE(r.size, 33u);
    // Signature, then the IHDR chunk: width, height, bit depth, colour type, ..., interlace.
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(std::memcmp(r.data, signature, 8), 0);
    EXPECT_EQ(std::memcmp(r.data + 12, "IHDR", 4), 0);
    // IHDR data starts at byte 16: width at 16, height at 20 (both big-endian), bit depth at 24,
    // colour type at 25, then compression, filter and interlace at 26, 27 and 28.
    EXPECT_EQ(BigEndian32(r.data + 16), uint32_t(c.width));
    EXPECT_EQ(BigEndian32(r.data + 20), uint32_t(c.height));
    EXPECT_EQ(r.data[24], 8) << "bit depth";
    EXPECT_EQ(r.data[25], 6) << "colour type RGBA";
    EXPECT_EQ(r.data[28], 0) << "interlace";

    // Decoding the whole file confirms the header is not the only valid part. channelsInFile being
    // 4 repeats the colour-type check through the decoder.
    const Picture p = Decode(r);
    ASSERT_NE(p.pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.channelsInFile, 4);
  }
}

TEST(EditorPictures, BackdropIsOpaqueWithPlainResizeCorner)
{
  const Picture p = Decode(Find("PNG", "BG@2X.PNG"));
  ASSERT_NE(p.pixels, nullptr);
  // ASSERT inside the loop stops at the first pixel whose alpha is not 255, so a bad picture
  // reports one position instead of thousands.
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      ASSERT_EQ(p.At(x, y)[3], 255) << "transparent at " << x << "," << y;

  // The resize handle is drawn over the bottom-right 20 x 20 units (40 x 40 pixels): nothing
  // drawn there but the ground.
  for (int ch = 0; ch < 3; ++ch)
  {
    int lo = 255, hi = 0;
    for (int y = p.height - 40; y < p.height; ++y)
      for (int x = p.width - 40; x < p.width; ++x)
      {
        lo = std::min(lo, int(p.At(x, y)[ch]));
        hi = std::max(hi, int(p.At(x, y)[ch]));
      }
    // Each colour channel may vary by at most 2 levels across the 40 x 40 corner, which allows
    // only near-flat colour there.
    EXPECT_LE(hi - lo, 2) << "channel " << ch;
  }
}

TEST(EditorPictures, KnobLabelsSitBelowTheKnobs)
{
  // Knob rectangles in editor units; the backdrop is drawn at twice that.
  struct Knob
  {
    const char* label;
    int x, y;
  };
  const Knob knobs[] = {{"Gate", 36, 79}, {"Hold", 229, 79}, {"Filter", 36, 350}, {"Mix", 229, 350}};
  const Picture p = Decode(Find("PNG", "BG@2X.PNG"));
  ASSERT_NE(p.pixels, nullptr);
  // Light means all three colour channels above 170; alpha is ignored because the backdrop is
  // already known to be opaque.
  auto light = [&](int x, int y) {
    const stbi_uc* c = p.At(x, y);
    return c[0] > 170 && c[1] > 170 && c[2] > 170;
  };
  for (const Knob& k : knobs)
  {
    SCOPED_TRACE(k.label);
    // Light text right under the knob rectangle (within 30 units), across its width.
    int text = 0;
    // For Gate (36, 79) this scans pixel rows 414 to 473 and columns 72 to 327: 30 units below a
    // 128-unit knob, doubled for the 2x picture.
    for (int y = (k.y + 128) * 2; y < (k.y + 128 + 30) * 2; ++y)
      for (int x = k.x * 2; x < (k.x + 128) * 2; ++x)
        text += light(x, y);
    EXPECT_GT(text, 200);
    // The knob covers its rectangle: no label text inside it.
    int covered = 0;
    for (int y = k.y * 2; y < (k.y + 128) * 2; ++y)
      for (int x = k.x * 2; x < (k.x + 128) * 2; ++x)
        covered += light(x, y);
    EXPECT_EQ(covered, 0);
  }
}

// The strip stacks 61 square frames of 257 pixels vertically. Frame f starts at row f * 257 and
// occupies frameBytes contiguous bytes.
TEST(EditorPictures, KnobStripTurnsFromMinimumToMaximum)
{
  const Picture p = Decode(Find("PNG", "KNOB@2X.PNG"));
  ASSERT_NE(p.pixels, nullptr);
  constexpr int kFrames = 61, kFrame = 257;
  ASSERT_EQ(p.height, kFrames * kFrame);
  const size_t frameBytes = size_t(kFrame) * kFrame * 4;
  const float centre = kFrame * 0.5f;

  // The pointer is the knob's only near-white part: its direction, from the centre of its
  // pixels, must run from -135 degrees (frame 1, top) to +135 degrees (frame 61) clockwise
  // from straight up.
  for (int f = 0; f < kFrames; ++f)
  {
    SCOPED_TRACE("frame " + std::to_string(f + 1));
    double sx = 0, sy = 0;
    int n = 0, visibleOutside = 0;
    for (int y = 0; y < kFrame; ++y)
      for (int x = 0; x < kFrame; ++x)
      {
        const stbi_uc* c = p.At(x, f * kFrame + y);
        // Near-white is every colour channel above 230 and full alpha. The pointer's position is
        // taken as the mean of these pixel centres.
        if (c[0] > 230 && c[1] > 230 && c[2] > 230 && c[3] == 255)
        {
          sx += x + 0.5;
          sy += y + 0.5;
          ++n;
        }
        // Outside the knob's circle the frame is transparent.
        if (std::hypot(x + 0.5f - centre, y + 0.5f - centre) > 126.0f && c[3] != 0)
          ++visibleOutside;
      }
    EXPECT_EQ(visibleOutside, 0);
    ASSERT_GT(n, 100);
    const double dx = sx / n - centre, dy = sy / n - centre;
    // Image y grows downward, so atan2(dx, -dy) gives 0 for straight up and positive angles
    // clockwise. Frames step by 4.5 degrees. For example, frame 31 (f = 30) must point at -135 +
    // 270 * 30 / 60 = 0 degrees.
    const double angle = std::atan2(dx, -dy) * 180.0 / 3.14159265358979323846;
    EXPECT_NEAR(angle, -135.0 + 270.0 * f / (kFrames - 1), 2.0);
    if (f > 0)
    {
      // Consecutive frames must differ somewhere in their bytes, so no frame is repeated. The
      // check after the loop also makes the first and last frames differ.
      EXPECT_NE(std::memcmp(p.At(0, f * kFrame), p.At(0, (f - 1) * kFrame), frameBytes), 0) << "same as previous";
    }
  }
  EXPECT_NE(std::memcmp(p.At(0, 0), p.At(0, (kFrames - 1) * kFrame), frameBytes), 0);
}

TEST(EditorPictures, SwitchFrameTwoIsLit)
{
  const Picture p = Decode(Find("PNG", "BUTTON@2X.PNG"));
  ASSERT_NE(p.pixels, nullptr);
  constexpr int kFrame = 184;
  int amber[2] = {0, 0};
  // The two 184-pixel frames are stacked vertically. Amber is strong red, middling green, low blue
  // and mostly opaque. Outside the frame's inscribed circle every pixel must be fully transparent.
  for (int f = 0; f < 2; ++f)
    for (int y = 0; y < kFrame; ++y)
      for (int x = 0; x < kFrame; ++x)
      {
        const stbi_uc* c = p.At(x, f * kFrame + y);
        amber[f] += c[0] > 200 && c[1] > 120 && c[2] < 130 && c[3] > 200;
        if (std::hypot(x + 0.5f - kFrame * 0.5f, y + 0.5f - kFrame * 0.5f) > kFrame * 0.5f)
        {
          EXPECT_EQ(c[3], 0) << "frame " << f + 1 << " at " << x << "," << y;
        }
      }
  // Frame 1: pass-through, unlit. Frame 2: processing on, lit.
  EXPECT_EQ(amber[0], 0);
  EXPECT_GT(amber[1], 1000);
}

// ---- font -------------------------------------------------------------------------------------

TEST(EditorFont, RobotoRegularParses)
{
  const ResourceData r = Find("TTF", "ROBOTO-REGULAR.TTF");
  ASSERT_GT(r.size, 1000u);
  // A single font file reports one font; a collection would report more. Font 0's offset is then
  // passed to stbtt_InitFont.
  ASSERT_EQ(stbtt_GetNumberOfFonts(r.data), 1);
  stbtt_fontinfo font{};
  ASSERT_TRUE(stbtt_InitFont(&font, r.data, stbtt_GetFontOffsetForIndex(r.data, 0)));

  // Family name (name id 1), UTF-16 big-endian in the Windows Unicode record.
  int length = 0;
  const char* family = stbtt_GetFontNameString(&font, &length, STBTT_PLATFORM_ID_MICROSOFT,
                                               STBTT_MS_EID_UNICODE_BMP, STBTT_MS_LANG_ENGLISH, 1);
  ASSERT_NE(family, nullptr);
  std::string name;
  // The UTF-16 big-endian name is read one code unit at a time by taking the low byte of each
  // pair. This only holds for ASCII names such as the one expected.
  for (int i = 1; i < length; i += 2)
    name += family[i];
  EXPECT_EQ(name, "Roboto");

  // Every character a value bubble shows has a glyph with an outline.
  for (const char* s : {"0123456789", "-+.,% ", "dBmsHz", "Gate Hold Filter Mix Bypass"})
    for (const char* c = s; *c; ++c)
    {
      // Glyph index 0 is the missing-glyph slot, so any non-zero index means the character is
      // mapped.
      const int glyph = stbtt_FindGlyphIndex(&font, *c);
      EXPECT_NE(glyph, 0) << "'" << *c << "'";
      // A space has a glyph but no outline, so it is skipped in the emptiness check.
      if (*c != ' ')
      {
        EXPECT_FALSE(stbtt_IsGlyphEmpty(&font, glyph)) << "'" << *c << "'";
      }
    }
}

// ---- modules ----------------------------------------------------------------------------------

namespace {

using FindFn = int (*)(const char*, const char*, const uint8_t**, size_t*);
using HandleFn = void* (*)();

// The test module, loaded as hosts load plug-in modules.
class TestModule
{
public:
  TestModule()
  {
#if defined(_WIN32)
    mHandle = LoadLibraryA(KARVEL_TEST_MODULE);
#else
    char exe[4096] = {};
    // readlink does not append a terminator, so the length n builds the string. If it fails, dir
    // is empty: rfind gives npos, npos + 1 is 0, and dlopen gets the bare module name.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    std::string dir = n > 0 ? std::string(exe, size_t(n)) : std::string();
    dir = dir.substr(0, dir.rfind('/') + 1);
    // RTLD_NOW resolves all symbols at load, so a missing one fails here. RTLD_LOCAL keeps the
    // module's symbols out of the global namespace, so its lookups cannot bind to this program's.
    mHandle = dlopen((dir + KARVEL_TEST_MODULE).c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
  }
  ~TestModule()
  {
#if defined(_WIN32)
    if (mHandle)
      FreeLibrary(static_cast<HMODULE>(mHandle));
#else
    if (mHandle)
      dlclose(mHandle);
#endif
  }
  void* Handle() const { return mHandle; }
  // Looks up an exported name in the loaded module and returns null when it is not exported. It is
  // called only after Handle() is known to be non-null.
  void* Symbol(const char* name) const
  {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(mHandle), name));
#else
    return dlsym(mHandle, name);
#endif
  }

private:
  void* mHandle = nullptr;
};

} // namespace

TEST(ModuleResources, EachModuleFindsItsOwnResources)
{
  TestModule module;
  ASSERT_NE(module.Handle(), nullptr);
  auto find = reinterpret_cast<FindFn>(module.Symbol("TestModuleFindResource"));
  auto handle = reinterpret_cast<HandleFn>(module.Symbol("TestModuleHandle"));
  ASSERT_NE(find, nullptr);
  ASSERT_NE(handle, nullptr);

  const std::vector<uint8_t> text = ReadFile(KARVEL_TEST_MODULE_TXT);
  ASSERT_FALSE(text.empty());
  struct Case
  {
    const char* type;
    const char* name;
    bool found;
  };
  const Case cases[] = {
    {"TXT", "MODULE.TXT", true},
    {"txt", "module.txt", true},
    {"TXT", "\"MODULE.TXT\"", true},
    {"PNG", "MODULE.TXT", false},
    {"PNG", "BG@2X.PNG", false}, // the program's, not the module's
    {"TTF", "ROBOTO-REGULAR.TTF", false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.type) + " " + c.name);
    const uint8_t* data = nullptr;
    size_t size = 0;
    // The module's exported wrapper runs the lookup on the module's own handle. It must find only
    // the text resource built into it, never this program's pictures or font.
    ASSERT_EQ(find(c.type, c.name, &data, &size) != 0, c.found);
    if (c.found)
    {
      ASSERT_EQ(size, text.size());
      EXPECT_EQ(std::memcmp(data, text.data(), size), 0);
    }
  }
  // Loading the module changes nothing for the program.
  Find("PNG", "BG@2X.PNG");

  // Each module knows its own handle.
  EXPECT_NE(handle(), nullptr);
  EXPECT_NE(GetThisModuleHandle(), nullptr);
  // GetThisModuleHandle gives a different answer in each module, which is what keeps each lookup
  // inside its own module.
  EXPECT_NE(handle(), GetThisModuleHandle());
#if defined(_WIN32)
  // On Windows an HMODULE is the module's load address, so the module's own handle equals what
  // LoadLibraryA returned. The program's handle equals the executable's.
  EXPECT_EQ(handle(), module.Handle());
  EXPECT_EQ(GetThisModuleHandle(), static_cast<void*>(GetModuleHandleW(nullptr)));
  // On Windows the handle chooses the module searched.
  ResourceData r;
  EXPECT_TRUE(FindModuleResource(module.Handle(), "TXT", "MODULE.TXT", r));
  EXPECT_EQ(r.size, text.size());
  EXPECT_FALSE(FindModuleResource(module.Handle(), "PNG", "BG@2X.PNG", r));
  EXPECT_TRUE(FindModuleResource(nullptr, "PNG", "BG@2X.PNG", r)); // null: the executable
#else
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(find), &info), 0);
  // Off Windows the module's handle is compared with the load base dladdr reports for its exported
  // function, not with the opaque handle dlopen returned.
  EXPECT_EQ(handle(), info.dli_fbase);
  // The module exports its entry points only: neither its table nor its embedded data.
  EXPECT_EQ(module.Symbol("_ZN5iplug22GetModuleResourceTableEv"), nullptr);
  // These names are looked up as the linker sees them. With hidden visibility none of them may be
  // found from outside the module.
  EXPECT_EQ(module.Symbol("karvel_resource_karvel_resources_test_module_0_begin"), nullptr);
  EXPECT_EQ(module.Symbol("_ZN5iplug18FindModuleResourceEPvPKcS2_RNS_12ResourceDataE"), nullptr);
#endif
}

// ---- Windows resources ------------------------------------------------------------------------

#if defined(_WIN32)

namespace {

// Names given as small integer IDs rather than strings are skipped. Returning TRUE keeps the
// enumeration going over every name.
BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param)
{
  if (!IS_INTRESOURCE(name))
    reinterpret_cast<std::vector<std::string>*>(param)->push_back(name);
  return TRUE;
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param)
{
  reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
  return TRUE;
}

// The lookup path uses language 0809 and code page 04b0, the same values as the translation
// checked later (2057 and 1200). A missing key returns a marker string so the comparison shows
// what is absent.
std::wstring VersionString(const std::vector<char>& block, const wchar_t* key)
{
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\080904b0\\") + key;
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || !value)
    return L"<missing>";
  return std::wstring(static_cast<const wchar_t*>(value));
}

} // namespace

TEST(WindowsResources, StoredUpperCasedInBritishEnglish)
{
  HMODULE module = GetModuleHandleW(nullptr);
  struct Case
  {
    const char* type;
    std::set<std::string> names;
  };
  const Case cases[] = {
    {"PNG", {"BG@2X.PNG", "KNOB@2X.PNG", "BUTTON@2X.PNG"}},
    {"TTF", {"ROBOTO-REGULAR.TTF"}},
  };
  for (const Case& c : cases)
  {
    std::vector<std::string> stored;
    // The count must match exactly, so no extra resource of this type may be stored.
    ASSERT_TRUE(EnumResourceNamesA(module, c.type, CollectName, reinterpret_cast<LONG_PTR>(&stored))) << c.type;
    ASSERT_EQ(stored.size(), c.names.size()) << c.type;
    for (const std::string& name : stored)
    {
      // windres stores a quoted name without its quotes; the lookup accepts both.
      std::string bare = name;
      if (bare.size() >= 2 && bare.front() == '"' && bare.back() == '"')
        bare = bare.substr(1, bare.size() - 2);
      EXPECT_EQ(c.names.count(bare), 1u) << "stored as '" << name << "'";

      std::vector<WORD> languages;
      EnumResourceLanguagesA(module, c.type, name.c_str(), CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
      // Each resource must exist in exactly one language, UK English. The second check states that
      // language as its number, 2057.
      EXPECT_EQ(languages, std::vector<WORD>{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK)}) << name;
      EXPECT_EQ(languages, std::vector<WORD>{2057}) << name;
    }
  }
}

TEST(WindowsResources, VersionBlockReadsZeroZeroOne)
{
  wchar_t path[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_NE(fixed, nullptr);
  // In the fixed block each version is two DWORDs: major and minor in the high word, then build
  // and revision. 0x00010000 in the low word with 0 in the high word reads 0.0.1.0.
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00000000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00010000u);

  EXPECT_EQ(VersionString(block, L"FileVersion"), L"0.0.1");
  EXPECT_EQ(VersionString(block, L"ProductVersion"), L"0.0.1");
  EXPECT_EQ(VersionString(block, L"CompanyName"), L"Brindlewerk");
  EXPECT_EQ(VersionString(block, L"ProductName"), L"Karvel");

  struct Translation
  {
    WORD language, codePage;
  };
  Translation* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                             &length));
  // The translation value is an array of pairs, so its length must hold at least one pair. The
  // first pair must name UK English (2057) and code page 1200, UTF-16.
  ASSERT_GE(length, sizeof(Translation));
  EXPECT_EQ(translation->language, 2057);
  EXPECT_EQ(translation->codePage, 1200);
}

#endif
