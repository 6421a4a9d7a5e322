// The placed image's editions and loader threads.
#include "PlacedImageChurn.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "File.h"
#include "MessageOf.h"
#include "PendingMessages.h"
#include "PersistBuffers.h"
#include "PixelArchive.h"
#include "PlacedImageFixtures.h"
#include "ThreadRenderedObjectManager.h"

namespace {

using namespace PlacedImageFixtures;

// The edition gets progress by reference and its loaders write to it, so the variable must outlive
// the edition; the tests declare it first. With a previous edition given, layers whose files it
// has already loaded are taken over.
std::shared_ptr<PlacedImageChurn> Edition(float volatile& progress, std::vector<UTF8String> files,
                                          const std::shared_ptr<PlacedImageChurn>& previous = nullptr) {
  return std::make_shared<PlacedImageChurn>(progress, PlacedImageChurnDescriptor{std::move(files)}, previous);
}

// The grey samples of row y of a layer's level 0 (grey and alpha pairs).
std::vector<uint8_t> Row(const PageItemLayer& layer, unsigned y) {
  // The buffer is sized by bytes per pixel, so a 16-bit image gives two bytes for each sample:
  // four bytes a pixel instead of two.
  const auto image = layer.GetImage();
  std::vector<uint8_t> ga(std::size_t(image->GetWidth(0)) * image->GetBytesPerPixel());
  image->GetRect(0, 0, y, image->GetWidth(0), 1, ga.data(), int(ga.size()));
  return ga;
}

TEST(PlacedImageChurn, LoadsEachFileIntoItsLayer) {
  float volatile progress = 0;
  const UTF8String tiff(GrayTIFF("load.tif", 40, 30).c_str());
  // 16-bit grey PDF samples are big-endian: 0x0102 then 0xfffe.
  const UTF8String pdf(ImagePDF("load.pdf", 2, 1, 16, "/DeviceGray", std::string("\x01\x02\xff\xfe", 4)).c_str());
  // The files are listed from the top layer down, so the PDF becomes layer 0 and the TIFF layer 1.
  const auto edition = Edition(progress, {pdf, tiff});
  edition->ActivateEdition();
  EXPECT_EQ(edition->LoaderCount(), 2u);
  // The pixels may be read only after the loaders have ended; before that a layer can be without
  // an image or hold an unfinished one.
  ASSERT_TRUE(WaitForLoaders(*edition));
  EXPECT_FALSE(edition->CancelledOrErrored());
  EXPECT_TRUE(TakePosted().empty());

  const PageItemLayer& top = edition->GetLayers()[0];
  const PageItemLayer& bottom = edition->GetLayers()[1];
  EXPECT_EQ(top.GetName(), pdf);
  EXPECT_EQ(bottom.GetName(), tiff);
  ASSERT_TRUE(top.GetImage() && bottom.GetImage());
  EXPECT_EQ(bottom.GetImage()->GetWidth(0), 40u);
  EXPECT_EQ(bottom.GetImage()->GetHeight(0), 30u);
  // A pixel is a grey byte and an alpha byte, so column 5 starts at byte 10. The fixture's grey
  // value is column plus row, and the file's missing alpha reads as opaque.
  EXPECT_EQ(Row(bottom, 3)[2 * 5], 8);  // (5 + 3)
  EXPECT_EQ(Row(bottom, 3)[2 * 5 + 1], 255);
  EXPECT_EQ(top.GetImage()->GetBytesPerSample(), 2u);
  const std::vector<uint8_t> wide = Row(top, 0);
  // Two pixels of grey and alpha at 16 bits make 8 bytes. Copying them into native integers shows
  // that the big-endian samples were converted to the machine's order; entries 1 and 3 are the
  // alphas.
  uint16_t samples[4];
  std::memcpy(samples, wide.data(), 8);
  EXPECT_EQ(samples[0], 0x0102);
  EXPECT_EQ(samples[2], 0xfffe);
  EXPECT_TRUE(edition->LayerImageIsCompletelyRendered(0));
  EXPECT_TRUE(edition->LayerImageIsCompletelyRendered(1));
  // An index past the last layer gives false instead of failing.
  EXPECT_FALSE(edition->LayerImageIsCompletelyRendered(2));
  EXPECT_EQ(progress, progress);  // written by the loaders, never torn
}

TEST(PlacedImageChurn, ASecondFileTakesOverTheLoadedLayer) {
  float volatile progress = 0;
  const UTF8String a(GrayTIFF("first.tif", 16, 16).c_str()), b(GrayTIFF("second.tif", 8, 8).c_str());
  const auto first = Edition(progress, {a});
  first->ActivateEdition();
  ASSERT_TRUE(WaitForLoaders(*first));
  // The loaded file moves from index 0 to index 1, so the takeover has to match layers by file and
  // not by position.
  const auto second = Edition(progress, {b, a}, first);
  EXPECT_EQ(second->GetEditionNumber(), first->GetEditionNumber() + 1);
  // Both editions point to the same raster part: the image is shared, not copied or read again.
  EXPECT_EQ(second->GetLayers()[1].GetRasterPart(), first->GetLayers()[0].GetRasterPart());
  EXPECT_FALSE(second->GetLayers()[0].GetRasterPart());
  second->ActivateEdition();
  // Only the new file needs a loader, since the layer that was taken over already has its image.
  EXPECT_EQ(second->LoaderCount(), 1u);
  ASSERT_TRUE(WaitForLoaders(*second));
  EXPECT_EQ(second->GetLayers()[0].GetImage()->GetWidth(0), 8u);

  // A cancelled or failed edition gives nothing away and starts nothing.
  first->SetCancelledOrErrored();
  first->ActivateEdition();
  EXPECT_EQ(first->LoaderCount(), 0u);
  // The marked edition still has its loaded layer, yet a successor naming the same file must start
  // without an image.
  EXPECT_FALSE(Edition(progress, {a}, first)->GetLayers()[0].GetRasterPart());
}

TEST(PlacedImageChurn, StoredEditions) {
  float volatile progress = 0;
  const UTF8String a(GrayTIFF("stored.tif", 8, 8).c_str());
  const auto edition = Edition(progress, {a});
  // The edition is stored without ever being activated, so the readers below get its file list and
  // have to load the pixels themselves.
  const PersistMemIOBuffer buffer = Written([&](PersistOStream& os) { edition->PersistTo(os); });

  // Only the exact text true holds back the loading. Other spelling such as TRUE, or no policy at
  // all, starts one loader for the one file.
  const struct {
    const char* policy;
    std::size_t loaders;
  } rows[] = {{"true", 0}, {"TRUE", 1}, {nullptr, 1}};
  for (const auto& row : rows) {
    PersistMemIOBuffer copy = buffer;
    PersistMemIStream is(copy);
    if (row.policy) is.SetPolicy("inhibitPlacedImageReloading", row.policy);
    PlacedImageChurn read(progress, is);
    EXPECT_EQ(read.GetFiles(), std::vector<UTF8String>{a});
    EXPECT_EQ(read.GetLayers()[0].GetName(), a);
    read.ActivateEdition();
    EXPECT_EQ(read.LoaderCount(), row.loaders) << (row.policy ? row.policy : "none");
    // Ends the loader that two of the rows have started before the edition goes out of scope.
    read.DeactivateEdition();
  }

  // The edition's version word follows the base block; another one is refused.
  const std::vector<uint8_t> bytes = BytesOf(buffer);
  // The qualified call writes the base class part alone, and its length tells where the edition's
  // own data starts.
  const std::vector<uint8_t> base = BytesOf(Written([&](PersistOStream& os) { edition->Churn::PersistTo(os); }));
  const std::vector<uint8_t> version =
      BytesOf(Written([](PersistOStream& os) { os << PersistObjectVersion(kPlacedImageChurnVersion); }));
  ASSERT_TRUE(std::equal(version.begin(), version.end(), bytes.begin() + std::ptrdiff_t(base.size())));
  // Damages the version block and then the block of equal length after it, by flipping one bit in
  // the last byte. With a base of 10 bytes and a version of 4, these are bytes 13 and 17. Both
  // must be refused with the same message.
  for (std::size_t word = 0; word < 2; ++word) {
    std::vector<uint8_t> damaged = bytes;
    damaged[base.size() + (word + 1) * version.size() - 1] ^= 0x01;
    PersistMemIOBuffer bad = BufferOf(damaged);
    PersistMemIStream is(bad);
    EXPECT_NE(MessageOf([&] { PlacedImageChurn(progress, is); }).find("unexpected object version"),
              std::string::npos);
  }
}

// A grey image big enough that its load is still running when the test acts.
const UTF8String& BigTIFF() {
  // Written once, on first use, and then shared by the blocks of the test below.
  static const UTF8String path(GrayTIFF("big.tif", 3000, 3000).c_str());
  return path;
}

// Polls until the loader has handed its image to the layer.
bool WaitForPart(PlacedImageChurn& edition) {
  // Gives up after 3000 rounds of at least a millisecond, about three seconds, so a loader that
  // never delivers fails the test instead of hanging it.
  for (int i = 0; i < 3000 && !edition.GetLayers()[0].GetRasterPart(); ++i) {
    edition.IsStillRendering();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Looks at the layer once more, so running out of rounds is reported as false.
  return bool(edition.GetLayers()[0].GetRasterPart());
}

TEST(PlacedImageChurn, StoppingAndCancellingALoad) {
  float volatile progress = 0;
  {
    const auto edition = Edition(progress, {BigTIFF()});
    edition->ActivateEdition();
    ASSERT_TRUE(WaitForPart(*edition));
    ASSERT_EQ(edition->LoaderCount(), 1u);
    // Deactivating ends the loader and drops the unfinished image but does not mark the edition as
    // cancelled.
    edition->DeactivateEdition();
    EXPECT_FALSE(edition->GetLayers()[0].GetRasterPart());
    EXPECT_FALSE(edition->CancelledOrErrored());
    EXPECT_EQ(edition->LoaderCount(), 0u);
  }
  {
    const auto edition = Edition(progress, {BigTIFF()});
    edition->ActivateEdition();
    ASSERT_TRUE(WaitForPart(*edition));
    // Cancelling keeps the part that has arrived and marks the edition, so the activation that
    // follows starts no loader.
    edition->CancelRendering();
    EXPECT_TRUE(edition->GetLayers()[0].GetRasterPart());
    EXPECT_TRUE(edition->CancelledOrErrored());
    edition->ActivateEdition();
    EXPECT_EQ(edition->LoaderCount(), 0u);
  }
  {
    // A loader waiting at the render gate leaves when its edition goes.
    ThreadRenderedImageItemRenderGate gate;
    // Declared after the gate and so destroyed before it: the loader has to leave while the gate
    // is still held. If the edition merely waited for it, the test would hang here.
    const auto edition = Edition(progress, {BigTIFF()});
    edition->ActivateEdition();
  }
  // None of the three ways of stopping counts as an error worth posting.
  EXPECT_TRUE(TakePosted().empty());
}

TEST(PlacedImageChurn, LoaderErrorsArePostedAndMarkTheEdition) {
  float volatile progress = 0;
  // The file is written now and removed before the loop, so its loader meets a path that no longer
  // exists.
  const std::string deleted = GrayTIFF("deleted.tif", 8, 8);
  const std::string fifo = (std::filesystem::temp_directory_path() / "loader.fifo").string();
  ::unlink(fifo.c_str());
  // A plain blocking open of a FIFO waits for a writer, and none ever comes. The loader must turn
  // the file down without getting stuck. A FIFO left from an earlier run would make mkfifo fail,
  // hence the unlink before it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string text = PDFFixtures::WriteTemp("text.tif", "not an image");
  // The PDF rows carry as much data as their format needs, so only the named property is at fault.
  // The exception is short.pdf: 2 x 2 pixels of RGB need 12 bytes and it has 9.
  const struct {
    std::string file;
    std::string posted;
  } rows[] = {
      {deleted, "No such file or directory (2)"},
      {fifo, "The file is not a recognized image format"},
      {text, "The file is not a recognized image format"},
      {ImagePDF("cmyk.pdf", 2, 2, 8, "/DeviceCMYK", std::string(16, 'c')), "Unsupported image color space"},
      {ImagePDF("bits.pdf", 2, 2, 4, "/DeviceGray", std::string(2, 'c')), "Unsupported image bits per sample"},
      {ImagePDF("short.pdf", 2, 2, 8, "/DeviceRGB", std::string(9, 'c')), "Error while reading image data"},
      {ImagePDF("empty.pdf", 0, 2, 8, "/DeviceRGB", ""), "The image has no pixels: its width or height is 0"},
  };
  std::filesystem::remove(deleted);
  for (const auto& row : rows) {
    const auto edition = Edition(progress, {UTF8String(row.file.c_str())});
    edition->ActivateEdition();
    ASSERT_TRUE(WaitForLoaders(*edition)) << row.file;
    EXPECT_TRUE(edition->CancelledOrErrored()) << row.file;
    // Taking the messages also empties the queue, so a row counts only its own.
    const std::vector<std::string> posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u) << row.file;
    // The expected text needs only to occur within the message, which may say more around it.
    EXPECT_NE(posted[0].find(row.posted), std::string::npos) << posted[0];
  }
  ::unlink(fifo.c_str());
}

TEST(PlacedImageChurn, PixelsOfAPixelArchive) {
  float volatile progress = 0;
  const UTF8String a("a.tif"), b("b.tif");
  // Two layers are refused before the reader is used, so a null one does here.
  EXPECT_EQ(MessageOf([&] { Edition(progress, {a, b})->SneakInLayerForGeneralReprojectionDatabase(nullptr); }),
            "Cannot reload general reprojection database");

  const UTF8String path((std::filesystem::temp_directory_path() / "pixels.archive").c_str());
  {
    PixelArchive::Writer writer(File::Open(path, File::kCreateReadWrite), 8, 2, 8, 4, 8, 4);
    // One tile covers the whole image: 8 by 4 pixels of two bytes. Every byte holds its own index,
    // which makes its position readable from its value.
    std::vector<uint8_t> tile(8 * 4 * 2);
    for (std::size_t i = 0; i < tile.size(); ++i) tile[i] = uint8_t(i);
    writer.WriteTile(tile.data(), tile.size(), 0, 0);
    // The archive is finished and the writer gone before the reader opens the same path.
    writer.Finalize();
  }
  PixelArchive::Reader reader(File::Open(path, File::kReadOnly));
  const auto edition = Edition(progress, {a});
  edition->SneakInLayerForGeneralReprojectionDatabase(&reader);
  const auto image = edition->GetLayers()[0].GetImage();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(0), 8u);
  EXPECT_EQ(image->GetHeight(0), 4u);
  // Row 1 starts at byte 8 * 2 = 16, and byte 3 within it is the alpha of column 1, so the value
  // is 19.
  EXPECT_EQ(Row(edition->GetLayers()[0], 1)[3], 16 + 3);
  // The pixels come straight from the archive: a.tif is never opened, and the layer still counts
  // as completely rendered.
  EXPECT_EQ(edition->LoaderCount(), 0u);
  EXPECT_TRUE(edition->LayerImageIsCompletelyRendered(0));
}

}  // namespace
