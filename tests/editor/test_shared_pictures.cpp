// The module's decoded pictures: shared by the editors of every instance, decoded once
// while an instance lives (whichever threads open the editors), freed with the last
// instance.

#include "EditorTestSupport.h"
#include "Karvel.h"
#include "graphics/SharedPictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace iplug;
using namespace edtest;

namespace {

// The picture of the editor's control at idx (0 backdrop, 1..4 knobs, 5 switch).
std::shared_ptr<RasterImage> PictureOf(const Karvel& k, int idx)
{
  auto* c = dynamic_cast<const IBitmapControl*>(k.GetUI()->GetControl(idx));
  return c ? c->GetStrip().image : nullptr;
}

} // namespace

TEST(SharedPictures, OnlyTheFirstOpeningDecodesWhileAnInstanceLives)
{
  ASSERT_EQ(SharedPictures::Count(), 0u);
  const uint64_t before = RasterImage::DecodeCount();
  std::weak_ptr<RasterImage> knob;
  {
    auto a = std::make_unique<Karvel>(nullptr);
    a->OpenWindow(nullptr);
    // Backdrop, knob strip and switch strip: each decoded once, the knob strip for the
    // four knobs.
    EXPECT_EQ(RasterImage::DecodeCount(), before + 3);
    EXPECT_EQ(SharedPictures::Count(), 3u);
    knob = PictureOf(*a, 1);
    ASSERT_FALSE(knob.expired());
    for (int i = 2; i <= 4; ++i)
      EXPECT_EQ(PictureOf(*a, i), knob.lock());

    // Another instance's editor, open at the same time: the same pictures.
    Karvel b(nullptr);
    b.OpenWindow(nullptr);
    EXPECT_EQ(RasterImage::DecodeCount(), before + 3);
    for (int i : {0, 1, 5})
      EXPECT_EQ(PictureOf(b, i), PictureOf(*a, i));

    // Both closed: the pictures stay while the instances live, and a reopening finds them.
    a->CloseWindow();
    b.CloseWindow();
    EXPECT_FALSE(knob.expired());
    a->OpenWindow(nullptr);
    EXPECT_EQ(PictureOf(*a, 1), knob.lock());
    a->GetUI()->Draw();
    a->CloseWindow();

    // One instance gone, the other still there: still kept.
    a.reset();
    EXPECT_FALSE(knob.expired());
    b.OpenWindow(nullptr);
    EXPECT_EQ(PictureOf(b, 1), knob.lock());
    EXPECT_EQ(RasterImage::DecodeCount(), before + 3);
  }
  // The last instance went: the pictures with it.
  EXPECT_TRUE(knob.expired());
  EXPECT_EQ(SharedPictures::Count(), 0u);
  Karvel c(nullptr);
  c.OpenWindow(nullptr);
  EXPECT_EQ(RasterImage::DecodeCount(), before + 6);
}

TEST(SharedPictures, EditorsOpeningOnSeveralThreadsAtOnceShareOneDecoding)
{
  constexpr int kThreads = 4;
  const uint64_t before = RasterImage::DecodeCount();
  std::vector<std::unique_ptr<Karvel>> instances;
  for (int i = 0; i < kThreads; ++i)
    instances.push_back(std::make_unique<Karvel>(nullptr));
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  std::vector<std::vector<uint8_t>> drawn(kThreads);
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      ++ready;
      while (ready.load() < kThreads)
        std::this_thread::yield();
      instances[i]->OpenWindow(nullptr);
      instances[i]->GetUI()->Draw();
      drawn[i] = instances[i]->GetUI()->GetPixels().ToRGBA();
    });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(RasterImage::DecodeCount(), before + 3);
  for (int i = 1; i < kThreads; ++i)
  {
    for (int c : {0, 1, 5})
      EXPECT_EQ(PictureOf(*instances[i], c), PictureOf(*instances[0], c));
    EXPECT_TRUE(drawn[i] == drawn[0]);
  }
  // Instances closed and destroyed on their own threads.
  threads.clear();
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      instances[i]->CloseWindow();
      instances[i].reset();
    });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(SharedPictures::Count(), 0u);
}
