// Picture and font lookup: the candidate names and their order, resources before
// files of the same name, files in the current directory, case, and the module
// handle that is not known yet.

#include "EditorTestSupport.h"
#include "resources/ModuleResources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

using namespace iplug;
using namespace edtest;
namespace fs = std::filesystem;

namespace {

// Runs a test in a fresh, empty current directory.
class LookupFolder : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mOld = fs::current_path();
    std::random_device rd;
    mDir = fs::temp_directory_path() / ("karvel-lookup-" + std::to_string(rd()));
    fs::create_directories(mDir);
    fs::current_path(mDir);
  }
  void TearDown() override
  {
    fs::current_path(mOld);
    std::error_code ec;
    fs::remove_all(mDir, ec);
  }
  // A w x h picture of one colour in the current directory.
  static void WritePicture(const char* name, int w, int h, uint8_t r)
  {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4)
    {
      px[i] = r;
      px[i + 1] = 0;
      px[i + 2] = 0;
      px[i + 3] = 255;
    }
    ASSERT_TRUE(WritePNG(name, w, h, px.data()));
  }

  fs::path mOld;
  fs::path mDir;
};

std::vector<std::string> Names(const char* file, int target, float screen)
{
  std::vector<std::string> out;
  for (const auto& c : IGraphics::PictureCandidates(file, target, screen))
    out.push_back(c.name + "/" + std::to_string(c.scale));
  return out;
}

} // namespace

TEST(PictureCandidates, TargetScaleThenThreeTwoOneWithoutRepeats)
{
  using V = std::vector<std::string>;
  EXPECT_EQ(Names("KNOB.png", 0, 1.0f), (V{"KNOB.png/1", "KNOB@3x.png/3", "KNOB@2x.png/2"}));
  EXPECT_EQ(Names("KNOB.png", 0, 1.5f), (V{"KNOB@2x.png/2", "KNOB@3x.png/3", "KNOB.png/1"}));
  EXPECT_EQ(Names("KNOB.png", 0, 2.0f), (V{"KNOB@2x.png/2", "KNOB@3x.png/3", "KNOB.png/1"}));
  EXPECT_EQ(Names("KNOB.png", 0, 2.25f), (V{"KNOB@3x.png/3", "KNOB@2x.png/2", "KNOB.png/1"}));
  EXPECT_EQ(Names("KNOB.png", 0, 3.5f), (V{"KNOB@4x.png/4", "KNOB@3x.png/3", "KNOB@2x.png/2", "KNOB.png/1"}));
  EXPECT_EQ(Names("KNOB.png", 1, 2.0f), (V{"KNOB.png/1", "KNOB@3x.png/3", "KNOB@2x.png/2"}));
  EXPECT_EQ(Names("KNOB.png", 2, 1.0f), (V{"KNOB@2x.png/2", "KNOB@3x.png/3", "KNOB.png/1"}));
  EXPECT_EQ(Names("a.b.png", 0, 1.0f), (V{"a.b.png/1", "a.b@3x.png/3", "a.b@2x.png/2"}));
  EXPECT_EQ(Names("KNOB", 0, 2.0f), (V{"KNOB@2x/2", "KNOB@3x/3", "KNOB/1"}));
}

TEST_F(LookupFolder, OnAScaleOneScreenTheEmbeddedDoubleResolutionPictureServes)
{
  HeadlessEditor h;
  const StripImage s = h.g->LoadStripImage("KNOB.png", 61);
  ASSERT_TRUE(s.IsValid());
  EXPECT_EQ(s.scale, 2);
  EXPECT_EQ(s.image->width, 257);
  EXPECT_EQ(s.image->height, 15677);
  EXPECT_EQ(s.width, 128);
  EXPECT_EQ(s.height, 7838);
  EXPECT_EQ(s.FrameWidth(), 128);
  EXPECT_EQ(s.FrameHeight(), 128);
  const StripImage b = h.g->LoadStripImage("BUTTON.png", 2);
  EXPECT_EQ(b.width, 92);
  EXPECT_EQ(b.height, 184);
  EXPECT_EQ(b.FrameHeight(), 92);
  const StripImage bg = h.g->LoadStripImage("BG.png", 1);
  EXPECT_EQ(bg.width, 394);
  EXPECT_EQ(bg.height, 558);
  // Names are compared without case.
  const StripImage lower = h.g->LoadStripImage("knob.png", 61);
  EXPECT_EQ(lower.scale, 2);
  EXPECT_EQ(lower.image->width, 257);
}

TEST_F(LookupFolder, AFileUnderANameTriedEarlierWins)
{
  WritePicture("KNOB@3x.png", 30, 61 * 3, 200);
  WritePicture("KNOB.png", 7, 61, 100);
  {
    // Scale 1: KNOB.png is tried first and found as a file.
    HeadlessEditor h;
    const StripImage s = h.g->LoadStripImage("KNOB.png", 61);
    ASSERT_TRUE(s.IsValid());
    EXPECT_EQ(s.scale, 1);
    EXPECT_EQ(s.width, 7);
    EXPECT_EQ(s.FrameHeight(), 1);
    EXPECT_EQ(PixelOf(*s.image, 0, 0).r, 100);
  }
  {
    // Screen scale 2.25 targets 3: the @3x file.
    HeadlessEditor h;
    h.g->SetScreenScale(2.25f);
    const StripImage s = h.g->LoadStripImage("KNOB.png", 61);
    ASSERT_TRUE(s.IsValid());
    EXPECT_EQ(s.scale, 3);
    EXPECT_EQ(s.width, 10);
    EXPECT_EQ(s.height, 61);
    EXPECT_EQ(PixelOf(*s.image, 0, 0).r, 200);
  }
  {
    // Screen scale 2: @2x first, found among the resources before any file.
    HeadlessEditor h;
    h.g->SetScreenScale(2.0f);
    const StripImage s = h.g->LoadStripImage("KNOB.png", 61);
    EXPECT_EQ(s.scale, 2);
    EXPECT_EQ(s.width, 128);
  }
}

TEST_F(LookupFolder, AResourceWinsOverAFileOfTheSameName)
{
  WritePicture("KNOB@2x.png", 40, 40, 50);
  WritePicture("OTHER@2x.png", 40, 20, 60);
  HeadlessEditor h;
  const StripImage s = h.g->LoadStripImage("KNOB.png", 61);
  EXPECT_EQ(s.image->width, 257);
  // A name with no resource: the file serves, at the scale of its name.
  const StripImage o = h.g->LoadStripImage("OTHER.png", 2);
  ASSERT_TRUE(o.IsValid());
  EXPECT_EQ(o.scale, 2);
  EXPECT_EQ(o.width, 20);
  EXPECT_EQ(o.height, 10);
  EXPECT_EQ(o.FrameHeight(), 5);
  EXPECT_EQ(PixelOf(*o.image, 0, 0).r, 60);
}

TEST_F(LookupFolder, BytesThatAreNoPictureCountAsNotFound)
{
  {
    std::ofstream f("BROKEN.png", std::ios::binary);
    f << "not a picture";
  }
  WritePicture("BROKEN@2x.png", 4, 4, 9);
  HeadlessEditor h;
  const StripImage s = h.g->LoadStripImage("BROKEN.png", 1);
  ASSERT_TRUE(s.IsValid());
  EXPECT_EQ(s.scale, 2);
  EXPECT_EQ(s.width, 2);
}

TEST_F(LookupFolder, FontComesFromTheResourcesThenFromAFile)
{
  HeadlessEditor h;
  EXPECT_TRUE(h.g->RegisterEditorFont("Roboto-Regular", "Roboto-Regular.ttf"));
  EXPECT_TRUE(h.g->HasFont("Roboto-Regular"));
  // No scale variants for fonts, and the type must be "TTF".
  EXPECT_FALSE(h.g->RegisterEditorFont("Other", "Roboto-Regular.otf"));
  EXPECT_FALSE(h.g->HasFont("Other"));

  // A copy of the embedded font under another name in the current directory.
  ResourceData res;
  ASSERT_TRUE(FindModuleResource(GetThisModuleHandle(), "TTF", "ROBOTO-REGULAR.TTF", res));
  {
    std::ofstream f("Local.ttf", std::ios::binary);
    f.write(reinterpret_cast<const char*>(res.data), static_cast<std::streamsize>(res.size));
  }
  EXPECT_TRUE(h.g->RegisterEditorFont("Local", "Local.ttf"));
  float w = 0, hgt = 0;
  h.g->MeasureText(IText{"Local"}, "100 ms", w, hgt);
  EXPECT_GT(w, 20.f);
  EXPECT_GT(hgt, 8.f);
  // Something that is no font is refused.
  {
    std::ofstream f("Bad.ttf", std::ios::binary);
    f << "no font here";
  }
  EXPECT_FALSE(h.g->RegisterEditorFont("Bad", "Bad.ttf"));
}

TEST_F(LookupFolder, PicturesAreFoundBeforeTheModuleHandleIsKnown)
{
  HeadlessEditor h;
  h.g->SetModuleHandle(nullptr);
  const StripImage s = h.g->LoadStripImage("KNOB.png", 61);
  ASSERT_TRUE(s.IsValid());
  EXPECT_EQ(s.width, 128);
  // And with the handle of this module given explicitly.
  h.g->SetModuleHandle(GetThisModuleHandle());
  EXPECT_TRUE(h.g->LoadStripImage("BUTTON.png", 2).IsValid());
}

TEST_F(LookupFolder, SharedPicturesFollowTheLookupWhileAnInstanceLives)
{
  // An instance that lives through the whole test keeps the decoded pictures; each
  // lookup must still find what the rules find now.
  TestDelegate keeper;
  auto load = [](float screen) {
    HeadlessEditor h;
    h.g->SetScreenScale(screen);
    return h.g->LoadStripImage("KNOB.png", 61);
  };
  const StripImage embedded = load(1.0f);
  EXPECT_EQ(embedded.scale, 2);
  EXPECT_EQ(embedded.image->width, 257);

  // A file under a name tried earlier appears: it wins over the picture kept.
  WritePicture("KNOB.png", 7, 61, 100);
  StripImage s = load(1.0f);
  EXPECT_EQ(s.scale, 1);
  EXPECT_EQ(s.width, 7);
  EXPECT_EQ(PixelOf(*s.image, 0, 0).r, 100);
  EXPECT_EQ(load(1.0f).image, s.image);
  // On a screen of scale 2 the resource is tried first and found.
  EXPECT_EQ(load(2.0f).image, embedded.image);

  // The file changes: its new content.
  WritePicture("KNOB.png", 8, 61, 110);
  s = load(1.0f);
  EXPECT_EQ(s.width, 8);
  EXPECT_EQ(PixelOf(*s.image, 0, 0).r, 110);

  // Another current directory with a file of the same name: that file.
  const fs::path other = mDir / "other";
  fs::create_directories(other);
  fs::current_path(other);
  WritePicture("KNOB.png", 9, 61, 120);
  s = load(1.0f);
  EXPECT_EQ(s.width, 9);
  EXPECT_EQ(PixelOf(*s.image, 0, 0).r, 120);

  // No file any more: the resource again.
  fs::remove("KNOB.png");
  EXPECT_EQ(load(1.0f).image, embedded.image);
  fs::current_path(mDir);
}
