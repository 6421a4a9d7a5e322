// The general reprojection database: its archive, recognising it, finding its map and
// image, loading it as a document and as a raster database, and damaged files.
#include "GeneralReprojectionDatabase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <atomic>
#include <thread>

#include "ArchiveFile.h"
#include "DocumentFileFixtures.h"
#include "GeneralReprojectionDatabaseFixtures.h"
#include "MessageOf.h"
#include "PendingMessages.h"
#include "PixelArchive.h"
#include "ITiledImage.h"
#include "TiledImageUtils.h"
#include "VrmDocumentFile.h"
#include "VrmPageItem.h"

namespace {

using namespace GeneralReprojectionDatabaseFixtures;

// The same text serves as the exception from LazyModelLoad and FindMapAndImage and as the message
// posted by SaveModel and LoadModel.
const std::string kInvalid =
    "Invalid general reprojection database; doesn't contain one placed image to reproject and one reference map.";

// The first sample of the image at (x, y).
uint8_t GrayAt(const ITiledImage& constImage, unsigned x, unsigned y) {
  // Locking a tile needs a non-const image, though the pixels are only read here.
  ITiledImage& image = const_cast<ITiledImage&>(constImage);
  const unsigned tw = image.GetTilePixelWidth(), th = image.GetTilePixelHeight();
  const unsigned bytes = image.GetBitsPerPixel() / 8;
  // Tiles are numbered row by row. Inside a tile, a row is always the full tile width long, even
  // where the image ends earlier, so the offset uses tw and not the image's width.
  const auto* tile = static_cast<const uint8_t*>(image.LockTile((y / th) * image.GetTilesWide() + x / tw));
  const uint8_t value = tile[(std::size_t(y % th) * tw + x % tw) * bytes];
  image.UnlockTile(const_cast<uint8_t*>(tile));
  return value;
}

class GeneralReprojectionDatabaseTest : public ::testing::Test {
 protected:
  // Messages are dropped before and after each test, so that expectations about posted messages
  // see only that test's own.
  void SetUp() override { TakePosted(); }
  void TearDown() override { TakePosted(); }
  UTF8String Path(const char* name) const { return UTF8String(folder.Path(name).c_str()); }
  // The test framework creates a new fixture object for every test, so each one gets its own
  // folder object.
  ScratchFolder folder;
};

TEST_F(GeneralReprojectionDatabaseTest, TheArchiveHoldsTheBodyAndThePixels) {
  const UTF8String path = Path("db.vrm3db");
  ASSERT_TRUE(GeneralReprojectionDatabase::SaveModel(ValidDocument("grd-archive.tif"), path));
  // The finished database is the only file left; saving leaves no temporary file beside it.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"db.vrm3db"});
  EXPECT_TRUE(GeneralReprojectionDatabase::CanRead(path));

  const unsigned char kind[16] = {0x72, 0xe2, 0x35, 0x41, 0x9c, 0x8a, 0x47, 0x71,
                                  0xae, 0x38, 0x4a, 0xf9, 0x91, 0xde, 0x53, 0x8a};
  // The archive is opened without the database class, so the layout is checked independently of
  // the code that reads it back.
  const ArchiveFile::Reader archive(File::Open(path, File::kReadOnly), kind);
  ASSERT_TRUE(archive.IsReadable());
  ASSERT_EQ(archive.NumSubFiles(), 2u);
  EXPECT_EQ(archive.SubFileName(0), "document");
  EXPECT_EQ(archive.SubFileName(1), "pixel_archive");
  // Zeroed first, so that a read delivering too few bytes fails the comparison instead of
  // comparing leftovers.
  unsigned char head[6] = {};
  archive.AccessSubFile(0u)->Read(head, sizeof(head));
  const unsigned char bodyVersion[6] = {0x11, 0x00, 0x02, 0x00, 0x00, 0x03};
  EXPECT_EQ(std::memcmp(head, bodyVersion, sizeof(head)), 0);

  const GeneralReprojectionDatabase db(path);
  ASSERT_TRUE(db.IsReadable());
  EXPECT_EQ(db.GetPixelArchive()->ImageWidth(), 12u);
  EXPECT_EQ(db.GetPixelArchive()->ImageHeight(), 6u);
  EXPECT_TRUE(TakePosted().empty());
}

// A database that cannot be written says so in one line naming the file.
TEST_F(GeneralReprojectionDatabaseTest, AFailedSaveNamesItsFile) {
  { std::FILE* plain = std::fopen(folder.Path("plain").c_str(), "w"); std::fclose(plain); }
  // The path uses a regular file as if it were a folder, so opening it fails with "Not a
  // directory", error 20 on Linux.
  const UTF8String path = Path("plain/db.vrm3db");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(GeneralReprojectionDatabase::SaveModel(ValidDocument("grd-plain.tif"), path));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The posted reason is shown as the line that names the file.
  UTF8String text, line;
  // Two forms come back: the bare reason, and the line for display that adds the file name.
  // Nothing may be left in the queue afterwards, so a failed save posts one message.
  ASSERT_TRUE(ErrorMessages::Pending::GetAndRemoveNext(text, line));
  EXPECT_EQ(text.Units(), "Not a directory (20)");
  EXPECT_EQ(line.Units(), "Cannot write \"" + path.Units() + "\": Not a directory (20)");
  EXPECT_EQ(TakePosted(), std::vector<std::string>{});
}

TEST_F(GeneralReprojectionDatabaseTest, ADocumentFileIsNotADatabase) {
  const UTF8String path = Path("doc.vrm3");
  // The document itself would make a valid database; only the container differs, so the refusals
  // below rest on the file format.
  ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(ValidDocument("grd-doc.tif"), path));
  EXPECT_FALSE(GeneralReprojectionDatabase::CanRead(path));
  // Constructing on a file of the wrong kind does not throw; it leaves an unreadable object
  // without a pixel archive.
  const GeneralReprojectionDatabase db(path);
  EXPECT_FALSE(db.IsReadable());
  EXPECT_EQ(db.GetPixelArchive(), nullptr);
  EXPECT_FALSE(GeneralReprojectionDatabase::LoadModel(path));
  EXPECT_TRUE(TakePosted().empty());
  // A file that cannot be opened is an exception, unlike a file of another kind, which is a plain
  // false.
  EXPECT_THROW(GeneralReprojectionDatabase::CanRead(Path("missing")), File::Exception);
}

TEST_F(GeneralReprojectionDatabaseTest, OnlyDirectChildrenCountAndTheFirstMapIsTheReference) {
  const std::string tiff = PlacedImageFixtures::GrayTIFF("grd-find.tif", 4, 2);
  {
    Document d;
    d.AddMap();
    auto nested = MakeObject<VrmPageItemGroup>(d.model, "Group");
    InTransaction(d.model, [&] { nested->MoveObjectInto(d.group, 1); });
    // The image goes into a group inside the document's group, one step too deep to be found.
    d.AddImage(tiff, true, nested);
    std::shared_ptr<MapPageItem> map;
    std::shared_ptr<PlacedImage> image;
    EXPECT_FALSE(FindMapAndImage(d.model, map, image));
    // The outputs are filled with whatever was found even when the result is false, so callers
    // must look at the result and not just at one pointer.
    EXPECT_TRUE(map);
    EXPECT_FALSE(image);
    EXPECT_FALSE(GeneralReprojectionDatabase::IsValidModel(d.model));
  }
  {
    Document d;
    const auto first = d.AddMap();
    const auto placed = d.AddImage(tiff);
    // A second map does no harm: the first one added stays the reference.
    d.AddMap();
    std::shared_ptr<MapPageItem> map;
    std::shared_ptr<PlacedImage> image;
    EXPECT_TRUE(FindMapAndImage(d.model, map, image));
    EXPECT_EQ(map, first);
    EXPECT_EQ(image, placed);
  }
  // This model is initialized but has none of the content that Document sets up. That case throws,
  // whereas a missing image merely returns false.
  auto bare = std::make_shared<Model>();
  bare->Initialize();
  std::shared_ptr<MapPageItem> map;
  std::shared_ptr<PlacedImage> image;
  EXPECT_EQ(MessageOf([&] { FindMapAndImage(bare, map, image); }), kInvalid);
}

TEST_F(GeneralReprojectionDatabaseTest, ValidOnlyWithOneLoadedLayer) {
  Document d;
  d.AddMap();
  const auto image = d.AddImage("");
  EXPECT_FALSE(GeneralReprojectionDatabase::IsValidModel(d.model));  // no layer
  // A large image is still loading right after it is placed.
  InTransaction(d.model, [&] {
    image->AddLayer(UTF8String(PlacedImageFixtures::GrayTIFF("grd-large.tif", 3000, 1500).c_str()));
  });
  // The loader may already be done by now, so the check applies only while it is still running.
  if (image->Churn()->IsStillRendering()) {
    EXPECT_FALSE(GeneralReprojectionDatabase::IsValidModel(d.model));
  }
  // Validity depends on loading having finished, so the test waits before expecting the model to
  // be valid.
  ASSERT_TRUE(PlacedImageFixtures::WaitForLoaders(*image->Churn()));
  EXPECT_TRUE(GeneralReprojectionDatabase::IsValidModel(d.model));
  InTransaction(d.model, [&] {
    image->AddLayer(UTF8String(PlacedImageFixtures::GrayTIFF("grd-second.tif", 4, 2).c_str()));
  });
  ASSERT_TRUE(PlacedImageFixtures::WaitForLoaders(*image->Churn()));
  EXPECT_FALSE(GeneralReprojectionDatabase::IsValidModel(d.model));
  EXPECT_FALSE(GeneralReprojectionDatabase::SaveModel(d.model, Path("two.vrm3db")));
  EXPECT_EQ(TakePosted(), std::vector<std::string>{kInvalid});
  // The model is refused before anything is written, so not even a partial file appears.
  EXPECT_TRUE(folder.Names().empty());
  image->SetCurrentChurn(nullptr);
}

TEST_F(GeneralReprojectionDatabaseTest, OpenedAsADocumentThePixelsComeFromTheArchive) {
  const std::string tiff = PlacedImageFixtures::GrayTIFF("grd-gone.tif", 12, 6);
  Document d;
  d.AddMap();
  d.AddImage(tiff);
  const UTF8String path = Path("gone.vrm3db");
  ASSERT_TRUE(GeneralReprojectionDatabase::SaveModel(d.model, path));
  // With the source image deleted, the pixels seen below can come only from the archive.
  std::remove(tiff.c_str());

  const std::shared_ptr<Model> model = GeneralReprojectionDatabase::LoadModel(path);
  ASSERT_TRUE(model);
  std::shared_ptr<MapPageItem> map;
  std::shared_ptr<PlacedImage> image;
  ASSERT_TRUE(FindMapAndImage(model, map, image));
  const auto pixels = image->GetGeneralReprojectionDatabaseImage();
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->GetPixelsWide(), 12u);
  // The fixture's gray value at (x, y) is x + y, so (11, 5) must read 16; a swapped or shifted
  // tile would show up.
  for (auto [x, y] : {std::pair{0u, 0u}, {11u, 5u}, {3u, 2u}}) EXPECT_EQ(GrayAt(*pixels, x, y), x + y);
  EXPECT_TRUE(GeneralReprojectionDatabase::IsValidModel(model));

  GeneralReprojectionDatabase db(path);
  ASSERT_TRUE(db.IsReadable());
  // Opening the database does not load its document: map and image stay null until LazyModelLoad.
  // Calling it a second time is allowed.
  EXPECT_FALSE(db.GetMap());
  db.LazyModelLoad();
  db.LazyModelLoad();
  EXPECT_TRUE(db.GetMap());
  EXPECT_TRUE(db.GetImage());
  image->SetCurrentChurn(nullptr);
  db.GetImage()->SetCurrentChurn(nullptr);
}

TEST_F(GeneralReprojectionDatabaseTest, ADocumentWithoutMapIsInvalid) {
  const UTF8String path = Path("nomap.vrm3db");
  // SaveModel refuses a model without a map, so the fixture has to write this file itself.
  WriteDatabaseWithoutMap(path, PlacedImageFixtures::GrayTIFF("grd-nomap.tif", 4, 2));
  GeneralReprojectionDatabase db(path);
  // Readable refers to the archive alone; whether the document inside is usable shows only on
  // loading it.
  ASSERT_TRUE(db.IsReadable());
  EXPECT_EQ(MessageOf([&] { db.LazyModelLoad(); }), kInvalid);
  EXPECT_EQ(MessageOf([&] { db.LazyModelLoad(); }), kInvalid);  // and on every later call
  EXPECT_FALSE(GeneralReprojectionDatabase::LoadModel(path));
  // LoadModel turns the failure into a null result and one posted message. The two exceptions
  // before it posted nothing.
  EXPECT_EQ(TakePosted(), std::vector<std::string>{kInvalid});
}

TEST_F(GeneralReprojectionDatabaseTest, ConcurrentLoadsWaitForOneLoad) {
  const UTF8String path = Path("shared.vrm3db");
  ASSERT_TRUE(GeneralReprojectionDatabase::SaveModel(ValidDocument("grd-shared.tif"), path));
  GeneralReprojectionDatabase db(path);
  std::vector<std::thread> threads;
  std::atomic<int> seen{0};
  // All four threads share one database object. None may return from LazyModelLoad before both map
  // and image are set, whichever thread does the loading.
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      db.LazyModelLoad();
      if (db.GetMap() && db.GetImage()) ++seen;
    });
  // Joining comes before the count is read and before db, which the threads use by reference, is
  // destroyed.
  for (auto& t : threads) t.join();
  EXPECT_EQ(seen.load(), 4);
}

TEST_F(GeneralReprojectionDatabaseTest, DamagedDatabasesAreReadableOrGiveOneError) {
  const UTF8String good = Path("good.vrm3db");
  ASSERT_TRUE(GeneralReprojectionDatabase::SaveModel(ValidDocument("grd-fuzz.tif", 6, 3), good));
  const std::vector<uint8_t> bytes = FileBytes(good.Units());
  // A constant seed produces the same sequence of damage in each run, so a failing round can be
  // repeated.
  std::mt19937_64 rng(84);
  for (int round = 0; round < 150; ++round) {
    std::vector<uint8_t> damaged = bytes;
    // 0 flips bytes in the last 64, 1 anywhere, 2 in the first 48, and 3 truncates the file.
    const uint64_t how = rng() % 4;
    if (how == 3) {
      // The new length is below the old one, so the file does get shorter, possibly to nothing.
      damaged.resize(rng() % damaged.size());
    } else {
      // Flip bytes near the end (the table of contents), anywhere, or in the head.
      const std::size_t span = how == 0 ? std::min<std::size_t>(64, damaged.size()) : damaged.size();
      // For a file of 1000 bytes the tail starts at 936, so the flips land between 936 and 999.
      const std::size_t base = how == 0 ? damaged.size() - span : 0;
      // One to three flips per round. The value combined by exclusive or is 1 to 255, so a single
      // flip does change its byte.
      for (uint64_t n = 1 + rng() % 3; n > 0; --n)
        damaged[base + rng() % (how == 2 ? std::min<std::size_t>(span, 48) : span)] ^=
            uint8_t(1 + rng() % 255);
    }
    const UTF8String path = Path("damaged.vrm3db");
    WriteFileBytes(path.Units(), damaged);
    int errors = 0;
    try {
      // The database lives only inside the try block, so it is closed before LoadModel opens the
      // same file and before the next round overwrites it.
      GeneralReprojectionDatabase db(path);
      if (db.IsReadable()) {
        db.LazyModelLoad();
        if (db.GetImage()) db.GetImage()->SetCurrentChurn(nullptr);
      }
    } catch (const std::exception& e) {
      ++errors;
      // Any exception derived from std::exception is acceptable, provided it carries some text.
      EXPECT_GT(std::strlen(e.what()), 0u);
    }
    EXPECT_LE(errors, 1);
    // The damaged file is then opened as a document too. A model must come without messages, and a
    // failure with at most one.
    const std::shared_ptr<Model> model = GeneralReprojectionDatabase::LoadModel(path);
    const std::vector<std::string> posted = TakePosted();
    if (model) {
      EXPECT_TRUE(posted.empty()) << round;
      std::shared_ptr<MapPageItem> map;
      std::shared_ptr<PlacedImage> image;
      if (FindMapAndImage(model, map, image)) image->SetCurrentChurn(nullptr);
    } else {
      // No message at all is also accepted, since a file not recognised as a database is refused
      // silently.
      EXPECT_LE(posted.size(), 1u) << round;
    }
  }
}

}  // namespace
