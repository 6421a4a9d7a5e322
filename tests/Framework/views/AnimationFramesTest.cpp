/*
 * Tests the file side of an animation export: naming temporary and final frames, reading size and
 * pin back out of a name, computing the common canvas, drawing a frame on a thread and copying it
 * onto that canvas. A temporary frame's name carries its size and pin and shows whether it is
 * complete, so several tests fake frames by writing a file under a chosen name. Where pixels
 * matter, helpers write and read real TIFFs.
 */
#include "AnimationFrames.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "DocumentFileFixtures.h"
#include "File.h"
#include "MessageOf.h"
#include "ShellCommand.h"
#include "VrmDocument.h"
#include "VrmRasterFormat.h"

namespace {

AnimationExportOptions OptionsIn(const ScratchFolder& folder) {
  std::string dir = folder.Path("");
  dir.pop_back();
  AnimationExportOptions options;
  options.folder = UTF8String(dir);
  return options;
}

using RGBA = std::array<uint8_t, 4>;

// A temporary frame of one colour, written straight under its complete name.
void WriteTempFrame(const AnimationExportOptions& options, unsigned frame, const SizeAndPin& sp, RGBA colour,
                    unsigned realWidth = 0) {
  // A nonzero realWidth makes the image disagree with the width in its name.
  const unsigned width = realWidth ? realWidth : sp.width;
  VrmRasterFormatIOAdapter io(File::Open(MakeTempFrameName(options, frame, sp), File::kCreateReadWrite));
  // Declared after io, the writer is destroyed first, while the adapter it was given still exists.
  VrmRasterFormat::scoped_image_readerwriter_ptr<VrmRasterFormat::ITIFFWriter> writer(
      VrmRasterFormat::TIFFWriterFactory(&io));
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->SetRequiredAttributes(VrmRasterFormat::kRGBSpace, width, sp.height, 8, 4, true));
  std::vector<uint8_t> row(width * 4);
  for (unsigned x = 0; x < width; ++x) std::copy(colour.begin(), colour.end(), row.begin() + x * 4);
  for (unsigned y = 0; y < sp.height; ++y) ASSERT_TRUE(writer->SetNextScanLine(row.data()));
}

struct Image {
  unsigned width = 0, height = 0;
  std::vector<uint8_t> pixels;
  RGBA At(unsigned x, unsigned y) const {
    // Four bytes a pixel, row by row, without a range check: pixel (20, 1) of an image 300 wide
    // starts at byte 1280.
    const uint8_t* p = &pixels[(y * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

Image ReadFrame(const UTF8String& path) {
  Image image;
  VrmRasterFormatIOAdapter io(File::Open(path, File::kReadOnly));
  VrmRasterFormat::scoped_image_readerwriter_ptr<VrmRasterFormat::ITIFFReader> reader(
      VrmRasterFormat::TIFFReaderFactory(&io));
  // A file that gives no reader yields an image of size 0, so callers check the size before using
  // At().
  if (!reader) return image;
  // Alpha is enabled before the line size is read, as At() counts on four bytes a pixel.
  if (reader->HasAlpha()) reader->EnableAlpha();
  image.width = reader->GetWidth();
  image.height = reader->GetHeight();
  image.pixels.resize(reader->GetScanLineBytes() * image.height);
  for (unsigned y = 0; y < image.height; ++y) reader->GetNextScanLine(&image.pixels[y * reader->GetScanLineBytes()]);
  return image;
}

}  // namespace

TEST(AnimationFrames, NamesAndPatterns) {
  AnimationExportOptions options;
  options.folder = UTF8String("/out");
  // The fields after the frame number are width, height, pin x and pin y. The number is padded to
  // five digits and may grow beyond them.
  EXPECT_EQ(MakeTempFrameName(options, 3, {200, 100, 100, 50}).Units(),
            "/out/Animation-tempframe-00003_200_100_100_50.tif");
  EXPECT_EQ(MakeTempFrameName(options, 3, {}).Units(), "/out/Animation-tempframe-00003_0_0_0_0.tif");
  EXPECT_EQ(MakeTempFrameName(options, 123456, {1, 2, -3, -4}).Units(),
            "/out/Animation-tempframe-123456_1_2_-3_-4.tif");
  EXPECT_EQ(MakeFinalFrameName(options, 3).Units(), "/out/Animation-frame-00003.tif");
  // The pattern has no folder, unlike the names above.
  EXPECT_EQ(MakeTempFrameSearchPattern(options, 7).Units(), "Animation-tempframe-00007_*.tif");
}

TEST(AnimationFrames, PinsRoundHalvesUp) {
  struct Row {
    double points, ppp;
    int32_t pixels;
  } rows[] = {{-3.5, 1, -3}, {2.5, 1, 3}, {-3.6, 1, -4}, {1.25, 2, 3}, {-1.25, 2, -2}, {0, 1, 0}};
  // Halves go up, not away from zero: -3.5 becomes -3, and -1.25 at 2 pixels a point is -2.5,
  // which becomes -2.
  for (const Row& r : rows) EXPECT_EQ(PinToPixels(r.points, r.ppp), r.pixels) << r.points << " x " << r.ppp;
  EXPECT_THROW(PinToPixels(vrm::Nan, 1), std::exception);
}

TEST(AnimationFrames, CanvasHoldsEveryFrameOnThePin) {
  // Left of the pin the larger of 100 and 120 counts, right of it the larger of 200 - 100 and 300
  // - 120: 120 + 180 is 300. Vertically 50 + 50 is 100.
  EXPECT_EQ(ComputeAnimationCanvas({{200, 100, 100, 50}, {300, 80, 120, 40}}), (SizeAndPin{300, 100, 120, 50}));
  // A pin left of its image grows the canvas to the right.
  EXPECT_EQ(ComputeAnimationCanvas({{100, 10, -20, 0}}), (SizeAndPin{120, 10, 0, 0}));
  // Even for an empty frame the canvas is one pixel each way.
  EXPECT_EQ(ComputeAnimationCanvas({{0, 0, 0, 0}}), (SizeAndPin{1, 1, 0, 0}));
}

TEST(AnimationFrames, TempFrameAttributesAndTheirErrors) {
  ScratchFolder folder;
  const AnimationExportOptions options = OptionsIn(folder);
  EXPECT_EQ(MessageOf([&] {
              SizeAndPin sp;
              GetTempFrameAttributes(options, 2, sp);
            }),
            "Could not find animation temp frame 2 to finalize");

  File::WriteFromString(MakeTempFrameName(options, 2, {}), "");  // unfinished: not a frame
  EXPECT_FALSE(HasTempFrame(options, 2));
  // The unfinished file stays beside this one and must not count as a second frame 2.
  File::WriteFromString(MakeTempFrameName(options, 2, {5, 6, -7, 8}), "x");
  SizeAndPin sp;
  EXPECT_EQ(GetTempFrameAttributes(options, 2, sp), MakeTempFrameName(options, 2, {5, 6, -7, 8}));
  EXPECT_EQ(sp, (SizeAndPin{5, 6, -7, 8}));
  EXPECT_TRUE(HasTempFrame(options, 2));

  File::WriteFromString(MakeTempFrameName(options, 7, {1, 1, 0, 0}), "x");
  File::WriteFromString(MakeTempFrameName(options, 7, {2, 2, 0, 0}), "x");
  EXPECT_EQ(MessageOf([&] { GetTempFrameAttributes(options, 7, sp); }),
            "Found 2 occurances of animation temp frame 7 to finalize.  Expected only 1.");

  // Three numbers instead of four, a letter, and a negative height. A pin may be negative, as -7
  // above, but a size may not.
  for (const char* bad : {"Animation-tempframe-00004_1_2_3.tif", "Animation-tempframe-00005_a_2_3_4.tif",
                          "Animation-tempframe-00006_1_-2_3_4.tif"}) {
    File::WriteFromString(UTF8String(folder.Path(bad)), "x");
    // Index 24 is the last of the five frame digits.
    const unsigned frame = bad[24] - '0';
    EXPECT_EQ(MessageOf([&] { GetTempFrameAttributes(options, frame, sp); }),
              "Malformed animation temp frame filename: " + folder.Path(bad));
  }
}

TEST(AnimationFrames, FinalizingAlignsFramesOnTheCanvas) {
  ScratchFolder folder;
  const AnimationExportOptions options = OptionsIn(folder);
  // Red has alpha 200, so the checks below also show that partly transparent pixels are copied
  // unchanged.
  const RGBA red{200, 0, 0, 200}, blue{0, 0, 255, 255}, clear{0, 0, 0, 0};
  const SizeAndPin first{200, 100, 100, 50}, second{300, 80, 120, 40};
  WriteTempFrame(options, 1, first, red);
  WriteTempFrame(options, 2, second, blue);
  const SizeAndPin canvas = ComputeAnimationCanvas({first, second});
  // A frame is placed at the canvas pin minus its own pin: (120 - 100, 50 - 50) for the first and
  // (120 - 120, 50 - 40) for the second.
  FinalizeAnimationFrame(options, 1, canvas);
  FinalizeAnimationFrame(options, 2, canvas);

  const Image one = ReadFrame(MakeFinalFrameName(options, 1)), two = ReadFrame(MakeFinalFrameName(options, 2));
  ASSERT_EQ(one.width, 300u);
  ASSERT_EQ(one.height, 100u);
  ASSERT_EQ(two.width, 300u);
  ASSERT_EQ(two.height, 100u);
  // The first frame sits at (20, 0), the second at (0, 10); margins are transparent.
  EXPECT_EQ(one.At(19, 0), clear);
  EXPECT_EQ(one.At(20, 0), red);
  // 200 columns from 20 end at 219; likewise the second frame's 80 rows from 10 end at 89.
  EXPECT_EQ(one.At(219, 99), red);
  EXPECT_EQ(one.At(220, 99), clear);
  EXPECT_EQ(two.At(0, 9), clear);
  EXPECT_EQ(two.At(0, 10), blue);
  EXPECT_EQ(two.At(299, 89), blue);
  EXPECT_EQ(two.At(299, 90), clear);

  std::string info;
  ASSERT_EQ(RunCommand("tiffinfo '" + MakeFinalFrameName(options, 2).Units() + "' 2>&1", &info), 0);
  EXPECT_NE(info.find("Image Width: 300 Image Length: 100"), std::string::npos) << info;
  EXPECT_NE(info.find("LZW"), std::string::npos) << info;
}

TEST(AnimationFrames, FinalizingRefusesBadTempFrames) {
  ScratchFolder folder;
  const AnimationExportOptions options = OptionsIn(folder);
  WriteTempFrame(options, 1, {10, 10, 0, 0}, {1, 2, 3, 255}, 12);  // renamed by hand: 12 wide
  // The canvas would hold the frame, so the refusal comes from the mismatch alone.
  EXPECT_EQ(MessageOf([&] { FinalizeAnimationFrame(options, 1, {20, 20, 5, 5}); }),
            "Animation temp frame actual dimensions do not match those encoded in the filename");
  WriteTempFrame(options, 2, {10, 10, 0, 0}, {1, 2, 3, 255});
  // Ten pixels would fit in twelve, but the pin moves the frame to 5, and 5 + 10 is beyond 12.
  EXPECT_EQ(MessageOf([&] { FinalizeAnimationFrame(options, 2, {12, 12, 5, 5}); }),
            "Animation temp frame does not fit within computed final frame");
  File::WriteFromString(MakeTempFrameName(options, 3, {1, 1, 0, 0}), "not an image");
  EXPECT_EQ(MessageOf([&] { FinalizeAnimationFrame(options, 3, {1, 1, 0, 0}); }),
            "Animation temp frame does not appear to be a TIFF");
  // No final frame, and no leftover temporary, for any of them.
  for (const std::string& name : folder.Names()) EXPECT_EQ(name.find("-frame-"), std::string::npos) << name;
  for (const std::string& name : folder.Names()) EXPECT_NE(name[0], '.') << name;
}

TEST(AnimationFrames, DrawingThreadNamesTheFrameOnlyWhenComplete) {
  ScratchFolder folder;
  AnimationExportOptions options = OptionsIn(folder);
  const auto model = VrmDocumentUtils::MakeNewDocument(Vector2());
  const auto transactions = model->GetTransactionManager();
  transactions->BeginTransaction();
  QueryInterface<IVrmDocument>(model->GetRootObject())->SetSize(Vector2(200, 100));
  transactions->EndTransaction();

  ExportRenderFrameThread cancelled(options, 3, model, Vector2(100, 50));
  // Cancelled before it is released, so the thread starts with the request already made. A cancel
  // is not reported as a failure.
  cancelled.Cancel();
  cancelled.release();
  cancelled.acquire();
  EXPECT_FALSE(cancelled.Failed());
  EXPECT_TRUE(folder.Names().empty());  // nothing under any name

  ExportRenderFrameThread thread(options, 3, model, Vector2(100, 50));
  thread.release();
  thread.acquire();
  ASSERT_FALSE(thread.Failed()) << thread.GetFailureMessage().Units();
  // At one pixel a point the name repeats the document size and the pin. No file is left under the
  // unfinished name.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"Animation-tempframe-00003_200_100_100_50.tif"});
  const Image frame = ReadFrame(UTF8String(folder.Path("Animation-tempframe-00003_200_100_100_50.tif")));
  EXPECT_EQ(frame.width, 200u);
  EXPECT_EQ(frame.height, 100u);

  // This folder does not exist, so the file cannot be created and the thread has to report it.
  options.folder = UTF8String(folder.Path("missing"));
  ExportRenderFrameThread failing(options, 1, model, Vector2(0, 0));
  testing::internal::CaptureStderr();
  failing.release();
  failing.acquire();
  // The name expected in this output has the zero fields of an unfinished frame, as size and pin
  // are filled in only on completion.
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(failing.Failed());
  EXPECT_FALSE(failing.GetFailureMessage().empty());
  // The one line names the frame's file and the cause.
  EXPECT_NE(errors.find("Cannot write \"" + MakeTempFrameName(options, 1, SizeAndPin()).Units() + "\": " +
                        failing.GetFailureMessage().Units() + "\n"),
            std::string::npos)
      << errors;
}

TEST(AnimationFrames, FolderRecordGuardsAgainstAnotherAnimation) {
  ScratchFolder folder;
  const AnimationExportOptions options = OptionsIn(folder);
  ClaimAnimationFolder(options, "first");
  ClaimAnimationFolder(options, "first");  // resuming the same animation
  File::WriteFromString(MakeTempFrameName(options, 1, {1, 1, 0, 0}), "x");
  const std::vector<std::string> before = folder.Names();
  const std::string foreign = "The folder " + options.folder.Units() + " holds frames of another animation";
  EXPECT_EQ(MessageOf([&] { ClaimAnimationFolder(options, "second"); }), foreign);

  // With the record gone, the frame file cannot be matched to an animation, so even the one that
  // first claimed the folder is refused.
  File::Delete(TempFramesRecordPath(options));
  EXPECT_EQ(MessageOf([&] { ClaimAnimationFolder(options, "first"); }), foreign);
  EXPECT_EQ(folder.Names().size(), before.size() - 1);  // only the record removed by the test
}
