// Mip-mapped images: the pyramid, publication of changes, the publishing context and the stream.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "PersistIOStream.h"
#include "Platform.h"
#include "PendingMessages.h"
#include "Preferences.h"
#include "SwappedTiledImage.h"
#include "ThreadStuff.h"
#include "TiledImageFixtures.h"
#include "TiledImageUtils.h"
#include "TiledMipMappedImage.h"
#include "TestStuff.h"

using namespace TiledImageFixtures;

namespace {

// Images receive a pointer to this store's cache, so each test declares its store before its
// images; locals are destroyed in reverse order, and the cache outlives the images.
struct MipStore : Store {
  MipStore() : Store(256) {}
  std::shared_ptr<ITiledMipMappedImage> Make(unsigned bytes, unsigned samples, unsigned width, unsigned height) {
    return TiledMipMappedImageFactory(bytes, samples, width, height, &cache);
  }
};

std::vector<unsigned char> RandomBytes(std::size_t n, uint32_t seed) {
  std::vector<unsigned char> bytes(n);
  RandomTestData(seed).RandomFill(bytes.data(), n);
  return bytes;
}

// Level `level` computed from level 0's bytes by repeated truncating 2 x 2 averages.
template <class T>
std::vector<T> Averaged(std::vector<T> samples, unsigned width, unsigned height, unsigned n, unsigned level) {
  // Each pass averages the already truncated level above, not level 0 directly, and the results
  // can differ. Four neighbouring blocks with sums 3, 3, 3 and 7 give 0, 0, 0 and 1, then 0, while
  // one average over all sixteen samples would give 16 / 16 = 1.
  for (unsigned l = 0; l < level; ++l) {
    // Integer halving drops an odd last column or row: a width of 129 gives 64, built from columns
    // 0 to 127, so column 128 adds to nothing below.
    const unsigned w = width / 2, h = height / 2;
    std::vector<T> next(std::size_t(w) * h * n);
    for (unsigned y = 0; y < h; ++y)
      for (unsigned x = 0; x < w; ++x)
        for (unsigned k = 0; k < n; ++k) {
          // Samples are interleaved, so channel k averages only with channel k. Widening to
          // unsigned keeps the sum of four 16-bit samples, at most 262140, from overflowing.
          const auto at = [&](unsigned xx, unsigned yy) { return unsigned(samples[(std::size_t(yy) * width + xx) * n + k]); };
          next[(std::size_t(y) * w + x) * n + k] =
              T((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) >> 2);
        }
    samples.swap(next);
    width = w;
    height = h;
  }
  return samples;
}

std::vector<unsigned char> LevelBytes(const ITiledMipMappedImage& image, unsigned level) {
  std::vector<unsigned char> bytes(std::size_t(image.GetWidth(level)) * image.GetHeight(level) *
                                   image.GetBytesPerPixel());
  // The buffer has room for tightly packed rows only, which is the layout asked for by the final
  // 0.
  image.GetRect(level, 0, 0, image.GetWidth(level), image.GetHeight(level), bytes.data(), 0);
  return bytes;
}

// Fills level 0 with random bytes and returns them.
std::vector<unsigned char> FillRandomly(ITiledMipMappedImage& image, uint32_t seed) {
  auto bytes = RandomBytes(std::size_t(image.GetWidth(0)) * image.GetHeight(0) * image.GetBytesPerPixel(), seed);
  // PutRect takes no level and writes level 0; the lower levels follow only with a later
  // publication.
  image.PutRect(0, 0, image.GetWidth(0), image.GetHeight(0), bytes.data(), 0);
  return bytes;
}

// Whether every level below 0 holds the truncating averages of level 0's bytes.
template <class T>
::testing::AssertionResult LowerLevelsAreAverages(const ITiledMipMappedImage& image,
                                                  const std::vector<unsigned char>& level0) {
  // T must be the image's sample type, since the byte count is divided by its size. The bytes are
  // copied rather than cast, which avoids reading them through a pointer of another type.
  std::vector<T> samples(level0.size() / sizeof(T));
  std::memcpy(samples.data(), level0.data(), level0.size());
  // An image with a single level passes without any comparison, so callers that depend on this
  // check need an image with at least two.
  for (unsigned level = 1; level < image.GetParts(); ++level) {
    const auto expected = Averaged(samples, image.GetWidth(0), image.GetHeight(0), image.GetSamplesPerPixel(), level);
    const auto actual = LevelBytes(image, level);
    // The sizes are compared first, so memcmp cannot read past the end of the shorter buffer.
    if (actual.size() != expected.size() * sizeof(T) || std::memcmp(actual.data(), expected.data(), actual.size()))
      return ::testing::AssertionFailure() << "level " << level << " differs";
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::size_t> SetBits(const ITiledMipMappedImage::NeedsPaintingSet& set) {
  std::vector<std::size_t> bits;
  // Indices come out in ascending order, so the result can be compared with a literal list; an
  // empty set gives an empty vector.
  for (auto b = set.find_first(); b != set.npos; b = set.find_next(b)) bits.push_back(b);
  return bits;
}

bool AllClear(const ITiledMipMappedImage::NeedsPaintingSets& sets) {
  for (const auto& s : sets)
    if (s->any()) return false;
  return true;
}

}  // namespace

TEST(TiledMipMappedImage, LevelsHalveUntilTooSmallOrTooFewTiles) {
  MipStore store;
  struct Row {
    unsigned bytes, samples, width, height;
    std::vector<std::pair<unsigned, unsigned>> levels;
  };
  // Each row lists the expected size of every level, level 0 first. Halving rounds down, as 129 to
  // 64 shows, and the second and third rows get no lower level at all, however tall the image is.
  const Row rows[] = {
      {1, 4, 1000, 1000, {{1000, 1000}, {500, 500}, {250, 250}}},
      {1, 2, 256, 256, {{256, 256}}},
      {1, 2, 64, 10000, {{64, 10000}}},
      {1, 4, 129, 1024, {{129, 1024}, {64, 512}}},
      {2, 4, 256, 128, {{256, 128}, {128, 64}}},
  };
  for (const Row& r : rows) {
    const auto image = store.Make(r.bytes, r.samples, r.width, r.height);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->GetParts(), r.levels.size()) << r.width << " x " << r.height;
    for (unsigned l = 0; l < r.levels.size(); ++l) {
      EXPECT_EQ(image->GetWidth(l), r.levels[l].first);
      EXPECT_EQ(image->GetHeight(l), r.levels[l].second);
    }
    // The number of levels is the first invalid index. The accessors must throw for it.
    const unsigned past = image->GetParts();
    EXPECT_THROW(image->GetPart(past), std::out_of_range);
    EXPECT_THROW(image->GetWidth(past), std::out_of_range);
    EXPECT_THROW(image->GetHeight(past), std::out_of_range);
    // Eight bytes hold one pixel of the largest format in the table, 2 bytes x 4 samples.
    unsigned char pixel[8];
    EXPECT_THROW(image->GetRect(past, 0, 0, 1, 1, pixel, 0), std::out_of_range);
  }
}

TEST(TiledMipMappedImage, FactoriesRefuseUnsupportedLayouts) {
  MipStore store;
  // Drops alerts left by earlier code, so that the single alert counted below belongs to the
  // three-sample request.
  Platform::TakeShownAlerts();
  EXPECT_FALSE(store.Make(1, 3, 100, 100));
  const auto alerts = Platform::TakeShownAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message.Units(), "Assert: Unsupported format");
  EXPECT_NE(alerts[0].information.Units().find("Framework/src/TiledMipMappedImage"), std::string::npos);
  // Samples of four bytes are refused by both factories with a null result, but without a further
  // alert.
  EXPECT_FALSE(store.Make(4, 4, 100, 100));
  EXPECT_FALSE(TiledMipMappedImageFactory(std::make_shared<MemoryImage>(32, 4, 64, 64), &store.cache));
  EXPECT_TRUE(Platform::TakeShownAlerts().empty());
  // MemoryImage counts bits per sample where Make counts bytes: 16 bits x 2 samples makes the 4
  // bytes per pixel expected below.
  const auto gray16 = TiledMipMappedImageFactory(std::make_shared<MemoryImage>(16, 2, 64, 64), &store.cache);
  ASSERT_TRUE(gray16);
  EXPECT_EQ(gray16->GetBytesPerPixel(), 4u);
  EXPECT_EQ(gray16->GetPixelsWidePerTile(), 32u);
  EXPECT_EQ(gray16->GetPixelsHighPerTile(), 32u);
}

TEST(TiledMipMappedImage, OnePixelIsPublishedAsOneTilePerLevel) {
  MipStore store;
  const auto image = store.Make(1, 4, 1000, 1000);
  unsigned char pixel[4] = {1, 2, 3, 4};
  image->PutRect(700, 300, 1, 1, pixel, 0);
  image->MakeChangesVisible();
  const auto sets = image->GetAndClearNeedsPaintingSet();
  ASSERT_EQ(sets.size(), 3u);
  for (unsigned level = 0; level < 3; ++level) {
    // The pixel's position halves with each level. Level 0 has it in tile column 700 / 32 = 21 and
    // row 300 / 32 = 9, index 9 x 32 + 21 = 309. Level 1 has (350, 150), index 4 x 16 + 10 = 74,
    // and level 2 has (175, 75), index 2 x 8 + 5 = 21.
    const unsigned x = 700 >> level, y = 300 >> level;
    const std::size_t tile = std::size_t(y / 32) * image->GetPart(level)->GetTilesWide() + x / 32;
    EXPECT_EQ(SetBits(*sets[level]), std::vector<std::size_t>{tile}) << "level " << level;
  }
  // The previous call cleared the sets as it returned them, so a second call finds nothing.
  EXPECT_TRUE(AllClear(image->GetAndClearNeedsPaintingSet()));
  // Nothing changed: nothing is published.
  image->MakeChangesVisible();
  EXPECT_TRUE(AllClear(image->GetAndClearNeedsPaintingSet()));
}

TEST(TiledMipMappedImage, TilesOfTheLastOddColumnAreNotDecimated) {
  MipStore store;
  const auto image = store.Make(1, 4, 129, 1024);
  unsigned char pixel[4] = {9, 9, 9, 9};
  // Column 4 starts at pixel 4 x 32 = 128 and holds just that one column of the image. Level 1 is
  // built from columns 0 to 127, so this tile is published at level 0 and leaves level 1 unmarked.
  image->PutRect(128, 0, 1, 1, pixel, 0);  // tile column 4
  image->MakeChangesVisible();
  const auto sets = image->GetAndClearNeedsPaintingSet();
  EXPECT_EQ(SetBits(*sets[0]), std::vector<std::size_t>{4});
  EXPECT_FALSE(sets[1]->any());
}

TEST(TiledMipMappedImage, LowerLevelsAreTruncatingAveragesInEveryLayout) {
  MipStore store;
  struct Row {
    unsigned bytes, samples, width, height;
  };
  for (const Row& r : {Row{1, 2, 512, 256}, Row{1, 4, 1000, 1000}, Row{2, 2, 256, 256}, Row{2, 4, 256, 128}}) {
    const auto image = store.Make(r.bytes, r.samples, r.width, r.height);
    // Without a lower level the averages below would be accepted unchecked.
    ASSERT_GE(image->GetParts(), 2u);
    const auto level0 = FillRandomly(*image, r.width);
    image->MakeChangesVisible();
    EXPECT_EQ(LevelBytes(*image, 0), level0);
    // The sample type has to match: averaging the two bytes of a 16-bit sample separately would
    // lose the carries between them.
    if (r.bytes == 1)
      EXPECT_TRUE(LowerLevelsAreAverages<unsigned char>(*image, level0)) << r.width << " x " << r.height;
    else
      EXPECT_TRUE(LowerLevelsAreAverages<unsigned short>(*image, level0)) << r.width << " x " << r.height;
  }
}

TEST(TiledMipMappedImage, NeedsPaintingRectsMergeRunsAndCountTouchingTiles) {
  MipStore store;
  const auto image = store.Make(1, 4, 1000, 1000);  // 32 tiles across of 32 x 32
  auto sets = image->GetAndClearNeedsPaintingSet();
  // The marks are set by hand, without any pixel being written. Tiles 1 to 3 adjoin in row 0 and
  // merge into x = 32, width 96; tile 37 is column 5 of row 1, hence (160, 32).
  for (std::size_t t : {1, 2, 3, 32 + 5}) sets[0]->set(t);
  typedef ITiledMipMappedImage::NeedsPaintingRect Rect;
  EXPECT_EQ(*image->GetNeedsPaintingRectsWithin(0, sets, 0, 0, 1000, 1000),
            (std::vector<Rect>{{32, 0, 96, 32}, {160, 32, 32, 32}}));
  // (0, 0, 32, 32) ends on tile 1's left edge; (0, 0, 31, 31) does not reach it.
  EXPECT_EQ(*image->GetNeedsPaintingRectsWithin(0, sets, 0, 0, 32, 32), (std::vector<Rect>{{32, 0, 32, 32}}));
  EXPECT_TRUE(image->GetNeedsPaintingRectsWithin(0, sets, 0, 0, 31, 31)->empty());
  // Each level is answered from its own set, so marks at level 0 yield no rectangles at level 1.
  EXPECT_TRUE(image->GetNeedsPaintingRectsWithin(1, sets, 0, 0, 1000, 1000)->empty());

  EXPECT_TRUE(RectsIntersect(0, 0, 10, 10, 10, 10, 5, 5));   // corners touch
  EXPECT_FALSE(RectsIntersect(0, 0, 10, 10, 11, 0, 5, 5));
  // 0xFFFFFFF0 + 0x20 overflows 32 bits to 0x10. The ends are then taken in ascending order, and
  // 20 (0x14) lies between them.
  EXPECT_TRUE(RectsIntersect(0xFFFFFFF0u, 0, 0x20, 10, 20, 0, 2, 2));  // wrapped: runs from 0x10 to 0xFFFFFFF0
  EXPECT_TRUE(RectsIntersect(20, 20, 1, 1, 0, 0, 100, 100));  // one inside the other
}

namespace {

// Level 0 in memory that raises the calling thread's cancel flag when a tile is unlocked.
class CancellingImage : public MemoryImage {
 public:
  using MemoryImage::MemoryImage;
  // The tile is released before the flag is raised, so the cancellation leaves no lock behind from
  // this call.
  void UnlockTileImpl(void* tile) override {
    MemoryImage::UnlockTileImpl(tile);
    if (fArmed) write_cancel_flag(get_current_thread_cancel_flag_address(), true);
  }
  // Off at first, so that the test can fill level 0 without cancelling itself.
  bool fArmed = false;
};

}  // namespace

TEST(TiledMipMappedImage, CancellationLeavesLevelsNotReachedDirty) {
  MipStore store;
  auto level0 = std::make_shared<CancellingImage>(8, 4, 256, 256);
  const auto image = TiledMipMappedImageFactory(level0, &store.cache);
  ASSERT_EQ(image->GetParts(), 2u);
  const auto bytes = FillRandomly(*image, 5);
  volatile bool flag = false;
  // Makes the local flag this thread's cancel flag for the rest of the scope; the flag raised in
  // UnlockTileImpl is then this one.
  scoped_thread_cancel_flag install(&flag);
  level0->fArmed = true;  // raised by the decimation of level 0's first tile
  EXPECT_THROW(image->MakeChangesVisible(), cancel_exception);
  level0->fArmed = false;
  // Throwing has reset the flag; otherwise the second MakeChangesVisible would be cancelled at
  // once.
  EXPECT_FALSE(flag);
  auto sets = image->GetAndClearNeedsPaintingSet();
  // All 8 x 8 tiles of level 0 were published although the call threw, so level 0 does not wait
  // for the levels below it.
  EXPECT_EQ(sets[0]->count(), 64u);
  EXPECT_FALSE(sets[1]->any());
  // Level 1 kept the mark of the one tile written before the cancellation.
  image->MakeChangesVisible();
  // The first call used up level 0's marks, which leaves only what level 1 kept for this one.
  sets = image->GetAndClearNeedsPaintingSet();
  EXPECT_FALSE(sets[0]->any());
  EXPECT_EQ(SetBits(*sets[1]), std::vector<std::size_t>{0});
}

TEST(TiledMipMappedImage, ContextPublishesWhileARendererWritesAndCommitPublishesTheRest) {
  MipStore store;
  const auto image = store.Make(1, 4, 256, 256);
  std::vector<unsigned char> level0;
  {
    TiledMipMappedImageUtils::MakeChangesVisibleContext context(image);
    // Copies share one publication: committing the copy also commits the original, which the
    // second Commit below relies on.
    TiledMipMappedImageUtils::MakeChangesVisibleContext copy = context;
    auto renderer = thread_from_function([&] {
      // Every pass overwrites the whole of level 0 and the expected bytes with it, so the last
      // pass, seed 3, decides the final comparison. The pauses let the context publish in between.
      for (uint32_t pass = 0; pass < 4; ++pass) {
        level0 = FillRandomly(*image, pass);
        sleep_milliseconds(30);
      }
    });
    renderer->release();
    // Waits for the renderer to end. Only then may this thread read level0, and only then does
    // Commit see the last of the writes.
    renderer->acquire();
    copy.Commit();
    EXPECT_TRUE(LowerLevelsAreAverages<unsigned char>(*image, level0));
    // Discards the marks of the renderer's passes, so that anything found after the second Commit
    // could only come from that call.
    image->GetAndClearNeedsPaintingSet();
    unsigned char pixel[4] = {7, 7, 7, 7};
    image->PutRect(0, 0, 1, 1, pixel, 0);
    context.Commit();  // already committed: publishes nothing
    EXPECT_TRUE(AllClear(image->GetAndClearNeedsPaintingSet()));
  }
  // The pixel written after the commit is still marked dirty in level 0: neither the second Commit
  // nor the contexts' destruction collected it.
  EXPECT_TRUE(image->GetMutablePart0()->GetAndClearDirtyState()->any());
}

TEST(TiledMipMappedImage, AnUncommittedContextStopsWithoutALastPublication) {
  MipStore store;
  const auto image = store.Make(1, 4, 256, 256);
  const auto prefs = Preferences::Default();
  prefs->Set<bool>("showDrawingFrequently", false);  // a period of one second
  unsigned char pixel[4] = {7, 7, 7, 7};
  // Written before the context exists, so that its first publication has something to show.
  image->PutRect(100, 100, 1, 1, pixel, 0);
  {
    TiledMipMappedImageUtils::MakeChangesVisibleContext context(image);
    // Wait for the first publication; the next is a second away.
    for (int i = 0; i < 500 && AllClear(image->GetAndClearNeedsPaintingSet()); ++i) sleep_milliseconds(10);
    // Falls into the one-second pause. The context is then destroyed without Commit, so only an
    // unwanted last publication could pick this pixel up.
    image->PutRect(0, 0, 1, 1, pixel, 0);
  }
  // The context reads this preference without being handed it, so the value is shared and must not
  // stay false for other tests.
  prefs->Set<bool>("showDrawingFrequently", true);
  // Lower levels of the first publication may have come in meanwhile; level 0 got nothing more.
  EXPECT_FALSE(image->GetAndClearNeedsPaintingSet()[0]->any());
  // Tile 0 is still dirty, so it was not collected. Pixel (100, 100), in tile 3 x 8 + 3 = 27, is
  // missing from the set because the first publication took it.
  EXPECT_EQ(SetBits(*image->GetMutablePart0()->GetAndClearDirtyState()), std::vector<std::size_t>{0});
}

namespace {

// Level 0 in memory whose dirty state cannot be read.
class BrokenImage : public MemoryImage {
 public:
  using MemoryImage::MemoryImage;
  // Publication has to read the dirty state, so this exception arises inside the publishing
  // thread.
  std::shared_ptr<DirtySet> GetAndClearDirtyStateImpl() override { throw std::runtime_error("no dirty state"); }
};

}  // namespace

TEST(TiledMipMappedImage, ThePublishingThreadPostsItsErrorsAndEndsNormally) {
  MipStore store;
  const auto image = TiledMipMappedImageFactory(std::make_shared<BrokenImage>(8, 4, 64, 64), &store.cache);
  TakePosted();
  TiledMipMappedImageUtils::MakeChangesVisibleThread thread(image);
  thread.release();
  thread.acquire();
  // The exception must not escape the thread: it ends as finished, and the error arrives as a
  // posted message holding just the exception's text.
  EXPECT_EQ(thread.get_state(), thread_base::kFinished);
  EXPECT_EQ(TakePosted(), std::vector<std::string>{"no dirty state"});
}

TEST(TiledMipMappedImage, StreamHoldsLevel0AndRebuildsTheRest) {
  MipStore store;
  const auto image = store.Make(1, 4, 300, 300);
  // MakeChangesVisible is not called here before saving, so the averages checked after loading do
  // not depend on an earlier publication by the test.
  const auto level0 = FillRandomly(*image, 11);
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    TiledMipMappedImageUtils::PersistImageToStream(image, os);
  }
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(buffer.GetBytes());
  // Two tagged version words: a 2-byte tag, then the value.
  uint32_t words[2];
  // The values start at offsets 2 and 8, after their tags, and are copied out because offset 2 is
  // not aligned for a 32-bit word.
  std::memcpy(&words[0], bytes + 2, 4);
  std::memcpy(&words[1], bytes + 8, 4);
  EXPECT_EQ(words[0], 0x03000001u);
  EXPECT_EQ(words[1], 0x03000001u);
  // Bytes 0 to 5 equal bytes 6 to 11, so the tags agree as well as the values.
  EXPECT_EQ(std::memcmp(bytes, bytes + 6, 6), 0);
  PersistMemIStream is(buffer);
  const auto back = TiledMipMappedImageUtils::ReconstituteImageFromStream(is, &store.cache);
  ASSERT_EQ(back->GetParts(), 2u);
  EXPECT_EQ(LevelBytes(*back, 0), level0);
  EXPECT_TRUE(LowerLevelsAreAverages<unsigned char>(*back, level0));
  // The loaded level 0 lives in the swapped image type for 1 byte x 4 samples, backed by the cache
  // passed in.
  EXPECT_NE((dynamic_cast<const SwappedTiledImage<unsigned char, 4>*>(back->GetPart(0).get())), nullptr);

  PersistMemIOBuffer old;
  {
    PersistMemOStream os(old);
    // Builds a stream by hand whose leading version is one lower than the current one, followed by
    // a normally written level 0. Loading must stop at the version.
    os << PersistObjectVersion(0x03000000);
    TiledImageUtils::PersistImageToStream(image->GetPart(0), os);
  }
  PersistMemIStream oldStream(old);
  try {
    TiledMipMappedImageUtils::ReconstituteImageFromStream(oldStream, &store.cache);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(std::string(e.what()).rfind("Found unexpected object version 3.0.0.0.", 0), 0u) << e.what();
  }
}

TEST(TiledMipMappedImage, MakePart0SwappedMovesOnlyAWrapper) {
  MipStore store;
  const auto swapped = store.Make(1, 4, 100, 100);
  // An image made by size already has a swapped level 0, so MakePart0Swapped must keep the very
  // same object.
  const auto before = swapped->GetMutablePart0();
  swapped->MakePart0Swapped();
  EXPECT_EQ(swapped->GetMutablePart0(), before);

  // Neither side is a multiple of 32: 100 x 70 pixels take 4 x 3 tiles, so the copy also covers
  // partly filled tiles at the right and bottom edges.
  const auto wrapper = std::make_shared<MemoryImage>(16, 2, 100, 70);
  const auto image = TiledMipMappedImageFactory(wrapper, &store.cache);
  const auto level0 = FillRandomly(*image, 3);
  image->MakeChangesVisible();
  image->MakePart0Swapped();
  EXPECT_NE((dynamic_cast<SwappedTiledImage<unsigned short, 2>*>(image->GetMutablePart0().get())), nullptr);
  EXPECT_EQ(LevelBytes(*image, 0), level0);
  // Every copied tile is published again.
  image->MakeChangesVisible();
  EXPECT_EQ(image->GetAndClearNeedsPaintingSet()[0]->count(), wrapper->GetTilesWide() * wrapper->GetTilesHigh());
}
