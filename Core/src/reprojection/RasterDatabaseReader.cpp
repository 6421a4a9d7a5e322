/*
 * Opens a raster file for use as a projection database and hands out rectangles of its pixels. The
 * constructor asks an installed opener first and then tries the image formats, recording either
 * the size and sample layout or why the file is refused. CreatePixelAccessor checks the region,
 * allocates a pixel map, loads it under a lock, filters it if asked, and returns an accessor that
 * holds the map and is addressed in image coordinates. A region with x1 below x0 runs over the
 * right edge and on from column 0. The self-test writes a small TIFF and reads it back.
 */
#include "RasterDatabaseReader.h"

#include <cstring>
#include <string>

#include "File.h"
#include "Formatting.h"
#include "ImageTiling.h"
#include "PixelArchive.h"
#include "SpecialFolders.h"
#include "TestStuff.h"
#include "ThreadStuff.h"
#include "TiledImageFilters.h"
#include "TiledImageUtils.h"
#include "VrmRasterFormatLoader.h"

namespace {

const char kUnsupportedAttributes[] = "Unsupported image attributes";

// The plate carrée image readers, in the order they are tried. The first reader that
// knew the format but refused the file gives its reason.
VrmRasterFormat::IImageReader* NewPlateCarreeImageReader(VrmRasterFormat::IVirtualIO* stream,
                                                         std::string* refusal = nullptr) {
  // One slot for each factory, so that a later attempt cannot overwrite an earlier reason. refusal
  // is written only when no reader was made, and it stays unchanged if no factory gave a reason.
  std::string reasons[3];
  VrmRasterFormat::IImageReader* reader = VrmRasterFormat::TIFFReaderFactory(stream, &reasons[0]);
  if (!reader) reader = VrmRasterFormat::JPEGReaderFactory(stream, &reasons[1]);
  if (!reader) reader = VrmRasterFormat::PhotoshopReaderFactory(stream, &reasons[2]);
  if (!reader && refusal)
    for (const std::string& reason : reasons)
      if (!reason.empty()) {
        *refusal = reason;
        break;
      }
  return reader;
}

// Why an image the loader cannot take is refused as a database.
UTF8String LoaderRefusal(VrmRasterFormat::IImageReader& reader) {
  // Meant for an image that CanLoad has turned down: if the colour space is not at fault, the
  // message puts it down to the bits per sample.
  const VrmRasterFormat::ColorSpace space = reader.GetColorSpace();
  if (space != VrmRasterFormat::kGrayscaleSpace && space != VrmRasterFormat::kRGBSpace)
    return Formatting::StringPrintf("Images used as databases must be gray or RGB, but this image is %s",
                                    VrmRasterFormat::ColorSpaceName(space));
  return Formatting::StringPrintf("Images used as databases must have 8 or 16 bits per sample, but this image has %u",
                                  reader.GetBitsPerSample());
}

// A headerless VrmRaw file is taken only under the extension "raw" or none.
bool MayBeHeaderlessVrmRaw(const UTF8String& path) {
  // "map.raw" and "map" pass, "map.dat" does not. Removing the extension leaves a name without one
  // unchanged, which is how the second case is recognised.
  const UTF8String name = File::NameWithoutPath(path);
  return File::HasExtension(name, UTF8String("raw")) || File::RemoveExtension(name) == name;
}

// Holds the reader's lock, taken in short waits so that a cancelled thread never blocks.
class ScopedAccess {
 public:
  // The flag is checked before the first attempt and after each failed wait. If a check throws,
  // the lock is not held and the destructor does not run, so nothing is released by mistake.
  explicit ScopedAccess(mutex_with_timed_acquire& lock) : fLock(lock) {
    check_current_thread_cancel_flag();
    while (!fLock.try_acquire(0.01)) check_current_thread_cancel_flag();
  }
  ~ScopedAccess() { fLock.release(); }
  ScopedAccess(const ScopedAccess&) = delete;
  ScopedAccess& operator=(const ScopedAccess&) = delete;

 private:
  mutex_with_timed_acquire& fLock;
};

}  // namespace

// Accessor.

RasterDatabasePixelAccessor::RasterDatabasePixelAccessor(unsigned x0, unsigned y0, unsigned x1, unsigned y1,
                                                         unsigned imageWidth)
    : fX0(x0), fY0(y0), fX1(x1), fY1(y1), fImageWidth(imageWidth) {}

void RasterDatabasePixelAccessor::ThrowBadPixelIndex() const {
  throw Formatting::Exception("RasterDatabasePixelAccessor bad pixel index");
}

// x and y are image coordinates, not offsets into the region. out needs no alignment but must have
// room for 2, 4 or 8 bytes, depending on which map is set.
void RasterDatabasePixelAccessor::GetPixel(unsigned x, unsigned y, void* out) const {
  unsigned column;
  if (fX1 >= fX0) {
    if (x < fX0 || x > fX1) ThrowBadPixelIndex();
    column = x - fX0;
  } else if (x <= fX1) {
    // The columns from 0 on follow those up to the right edge. In an image 6 wide with fX0 = 2 and
    // fX1 = 0, x = 2 is column 0 and x = 0 is column 0 + (6 - 2) = 4.
    column = x + (fImageWidth - fX0);
  } else if (x >= fX0 && x < fImageWidth) {
    column = x - fX0;
  } else {
    ThrowBadPixelIndex();
  }
  if (y < fY0 || y > fY1) ThrowBadPixelIndex();
  const unsigned row = y - fY0;
  // CreatePixelAccessor sets one of the three maps, the one whose pixel width matches the samples.
  if (fMap16) {
    const uint16_t p = fMap16->Get(column, row);
    std::memcpy(out, &p, sizeof p);
  } else if (fMap32) {
    const uint32_t p = fMap32->Get(column, row);
    std::memcpy(out, &p, sizeof p);
  } else if (fMap64) {
    const uint64_t p = fMap64->Get(column, row);
    std::memcpy(out, &p, sizeof p);
  } else {
    ThrowBadPixelIndex();
  }
}

// Reader.

namespace {

// A local static is built on first use, so an opener can be installed during static initialization
// elsewhere. Until then the slot is empty and the constructor skips it.
RasterDatabaseReader::DatabaseOpener& DatabaseOpenerSlot() {
  static RasterDatabaseReader::DatabaseOpener opener;
  return opener;
}

}  // namespace

void RasterDatabaseReader::SetDatabaseOpener(DatabaseOpener opener) { DatabaseOpenerSlot() = std::move(opener); }

RasterDatabaseReader::RasterDatabaseReader(const UTF8String& path) {
  OpenedDatabase database;
  if (const DatabaseOpener& open = DatabaseOpenerSlot()) database = open(path);
  if (database.database) {
    // An opener that returns a database must supply its pixel archive as well. This path returns
    // without a stream or image reader, and LoadImageRect then reads from the archive.
    const PixelArchive::Reader& archive = *database.pixelArchive;
    fReadable = fConformant = true;
    fPixelsWide = archive.ImageWidth();
    fPixelsHigh = archive.ImageHeight();
    fBitsPerSample = archive.BitsPerSample();
    fSamplesPerPixel = archive.SamplesPerPixel();
    // Four samples are colour with alpha; other counts are treated as gray.
    fColorSpace = fSamplesPerPixel == 4 ? VrmRasterFormat::kRGBSpace : VrmRasterFormat::kGrayscaleSpace;
    fFormatName = UTF8String("General Reprojection Database");
    fDatabase = std::move(database.database);
    fDatabasePixels = database.pixelArchive;
    return;
  }

  FindFormatAndLoadFormatSpecificStuff(path);
  if (!fReadable) return;
  fPixelsWide = fImageReader->GetWidth();
  fPixelsHigh = fImageReader->GetHeight();
  // A plate carrée image spans 360 by 180 degrees, so it has to be twice as wide as high, as 6 by
  // 3 is. The product is taken in 64 bits because doubling a large height could wrap. The size is
  // already stored, so HadBadAspectRatio can report it.
  if (fPlateCarreeImage && uint64_t(fPixelsWide) != 2 * uint64_t(fPixelsHigh)) {
    fReadable = false;
    fBadAspectRatio = true;
    return;
  }
  TiledImageUtils::VrmRasterFormatLoader loader(fImageReader.get());
  if (!loader.CanLoad()) {
    fReadable = false;
    fRefusal = LoaderRefusal(*fImageReader);
    return;
  }
  // The depth is that of the samples the loader delivers, 2 bytes giving 16 bits.
  // CreatePixelAccessor chooses its map from these two values.
  fBitsPerSample = 8 * loader.BytesPerSample();
  fSamplesPerPixel = loader.SamplesPerPixel();
  fColorSpace = fSamplesPerPixel == 4 ? VrmRasterFormat::kRGBSpace : VrmRasterFormat::kGrayscaleSpace;
  fFormatName = UTF8String(fImageReader->GetReaderName());
}

RasterDatabaseReader::~RasterDatabaseReader() = default;

void RasterDatabaseReader::FindFormatAndLoadFormatSpecificStuff(const UTF8String& path) {
  // The readers work on a bare pointer to the stream, so it is kept as a member, which also lets
  // ReopenImageReader build a new reader on it.
  fStream = std::make_shared<VrmRasterFormatIOAdapter>(File::Open(path, File::kReadOnly));
  std::string refusal;
  VrmRasterFormat::IImageReader* reader = NewPlateCarreeImageReader(fStream.get(), &refusal);
  if (reader) {
    // The bounds are not set here, so they keep the values the class gives them; the raw branch
    // below takes its own from the file.
    fReadable = fConformant = fPlateCarreeImage = true;
  } else {
    VrmRasterFormat::IVrmRawReader* raw = VrmRasterFormat::VrmRawReaderFactory(fStream.get());
    // A headerless file has no header to confirm its format, so the name has to allow it. The
    // rejected reader has no owner yet and is disposed of by hand.
    if (raw && !raw->HasHeader() && !MayBeHeaderlessVrmRaw(path)) {
      VrmRasterFormat::DisposeReaderWriter(raw);
      raw = nullptr;
    }
    if (!raw) {
      // Holds the reason from the first image reader that gave one, and is empty if none
      // recognised the file.
      fRefusal = UTF8String(refusal);
      return;
    }
    fReadable = true;
    fConformant = raw->HasHeader();
    fPlateCarreeImage = false;
    fWest = raw->GetWest();
    fNorth = raw->GetNorth();
    fEast = raw->GetEast();
    fSouth = raw->GetSouth();
    reader = raw;
  }
  fImageReader.reset(reader);
}

bool RasterDatabaseReader::HadBadAspectRatio(unsigned& width, unsigned& height) const {
  width = fPixelsWide;
  height = fPixelsHigh;
  return fBadAspectRatio;
}

// Tries the factories in the order used at opening, so the same format is found; the name check is
// not repeated for a file already accepted. The old reader goes before the new one starts on the
// same stream. After a failure there is no reader, and LoadImageRect throws from then on.
void RasterDatabaseReader::ReopenImageReader() const {
  fImageReader.reset();
  VrmRasterFormat::IImageReader* reader = NewPlateCarreeImageReader(fStream.get());
  if (!reader) reader = VrmRasterFormat::VrmRawReaderFactory(fStream.get());
  if (!reader) throw Formatting::Exception("Raster database cannot be reopened");
  fImageReader.reset(reader);
}

// Uses and changes the shared reader state, so the caller must hold fAccessLock, as
// CreatePixelAccessor does.
void RasterDatabaseReader::LoadImageRect(const std::shared_ptr<ITiledImage>& image, unsigned x0, unsigned y0,
                                         unsigned x1, unsigned y1, unsigned width, unsigned height) const {
  if (fDatabase) {
    PixelArchive::Reader* archive = fDatabasePixels;
    if (x1 >= x0) {
      TiledImageUtils::GetRectFromPixelArchive(archive, x0, y0, image, 0, 0, width, height, false);
    } else {
      // A region over the right edge is copied in two parts. With 6 columns, x0 = 2 and x1 = 0,
      // the first call takes 4 columns from column 2, and the second takes 1 column from column 0
      // and places it at column 4.
      TiledImageUtils::GetRectFromPixelArchive(archive, x0, y0, image, 0, 0, fPixelsWide - x0, height, false);
      TiledImageUtils::GetRectFromPixelArchive(archive, 0, y0, image, fPixelsWide - x0, 0, x1 + 1, height, false);
    }
    return;
  }
  if (!fImageReader) throw Formatting::Exception(kUnsupportedAttributes);
  // A reader that cannot seek has moved past its first lines once used, so it is replaced before
  // another load. The flag is set ahead of loading, so a load that fails midway also leads to a
  // fresh reader.
  if (!fImageReader->SupportsSeekToScanLine() && fImageReaderUsed) ReopenImageReader();
  fImageReaderUsed = true;
  TiledImageUtils::VrmRasterFormatLoader loader(fImageReader.get());
  if (!loader.CanLoad()) throw Formatting::Exception(kUnsupportedAttributes);
  // The image is a view of a pixel map, which takes writes to distinct rows at once.
  loader.Load(image, x0, y0, x1, y1, TiledImageUtils::VrmRasterFormatLoader::ProgressCallback(),
              &get_default_thread_pool());
}

std::unique_ptr<RasterDatabasePixelAccessor> RasterDatabaseReader::CreatePixelAccessor(
    unsigned x0, unsigned y0, unsigned x1, unsigned y1, const TiledImageUtils::IImageFilter* filter) const {
  const unsigned w = fPixelsWide, h = fPixelsHigh;
  // x1 below x0 is allowed and means a region over the right edge; rows cannot wrap in this way.
  if (x0 >= w || x1 >= w || y1 < y0 || y0 >= h || y1 >= h)
    throw Formatting::Exception("RasterDatabasePixelAccessor::CreatePixelAccessor invalid region");
  // In an image 6 wide, x0 = 2 and x1 = 0 give 6 - 2 + 0 + 1 = 5 columns.
  const unsigned width = x1 >= x0 ? x1 - x0 + 1 : w - x0 + x1 + 1;
  const unsigned height = y1 - y0 + 1;

  auto accessor = std::make_unique<RasterDatabasePixelAccessor>(x0, y0, x1, y1, w);
  void* map = nullptr;
  // The map's pixel is bits times samples: 64 for 16 by 4, 32 for 8 by 4 or 16 by 2, and 16 for 8
  // by 2. Other layouts, such as three samples, throw.
  if (fBitsPerSample == 16 && fSamplesPerPixel == 4) {
    accessor->fMap64 = std::make_shared<PixelMap<64>>(width, height);
    map = accessor->fMap64.get();
  } else if ((fBitsPerSample == 8 && fSamplesPerPixel == 4) || (fBitsPerSample == 16 && fSamplesPerPixel == 2)) {
    accessor->fMap32 = std::make_shared<PixelMap<32>>(width, height);
    map = accessor->fMap32.get();
  } else if (fBitsPerSample == 8 && fSamplesPerPixel == 2) {
    accessor->fMap16 = std::make_shared<PixelMap<16>>(width, height);
    map = accessor->fMap16.get();
  } else {
    throw Formatting::Exception(kUnsupportedAttributes);
  }
  // The wrapper is a view of the map that the accessor owns, so pixels loaded or filtered through
  // it end up in the accessor.
  const auto image = std::make_shared<ImageTiling::GenericWrapper>(
      map, static_cast<unsigned char>(fBitsPerSample * fSamplesPerPixel), static_cast<unsigned char>(fSamplesPerPixel));
  {
    // The lock covers loading alone, as that is where the shared stream and reader are used. The
    // filter below works on this call's own map, in place, and sees no pixels beyond the requested
    // region.
    ScopedAccess access(fAccessLock);
    LoadImageRect(image, x0, y0, x1, y1, width, height);
  }
  if (filter) TiledImageUtils::ApplyImageFilter(image, image, *filter);
  return accessor;
}

// Self-test.

namespace RasterDatabaseReaderTesting {

// On a little-endian machine, swapping 0xRRGGBBAA puts the bytes in memory in the order R, G, B,
// A, as the TIFF scan lines hold them.
uint32_t TestRGBAValue(uint32_t value) { return __builtin_bswap32(value); }

namespace {

// The 6 x 3 RGBA test image, rows top to bottom, 0xRRGGBBAA.
const uint32_t kTestImage[3][6] = {
    {0x10101010, 0x20202020, 0x30303030, 0x40404040, 0, 0},
    {0x50505050, 0x30303060, 0x70707070, 0x80808080, 0, 0},
    {0x90909090, 0xA0A0A0A0, 0xB0B0B0B0, 0xC0C0C0C0, 0, 0},
};

uint32_t PixelOf(const RasterDatabasePixelAccessor& accessor, unsigned x, unsigned y) {
  uint32_t pixel = 0;
  accessor.GetPixel(x, y, &pixel);
  return pixel;
}

}  // namespace

void TestRasterDatabaseReader() {
  UTF8String path;
  {
    // This block ends the writer and its file handle before the reader opens the path again.
    std::shared_ptr<File::IFileAccess> file =
        File::OpenNewTemporary(UTF8String(), UTF8String("VarmoltTestRasterDatabaseReaderTiff"));
    path = file->GetName();
    VrmRasterFormatIOAdapter io(file);
    VrmRasterFormat::scoped_image_readerwriter_ptr<VrmRasterFormat::ITIFFWriter> writer(
        VrmRasterFormat::TIFFWriterFactory(&io));
    TEST_EXPECT(writer->SetRequiredAttributes(VrmRasterFormat::kRGBSpace, 6, 3, 8, 4, true));
    for (const auto& row : kTestImage) {
      uint32_t bytes[6];
      for (unsigned x = 0; x < 6; ++x) bytes[x] = TestRGBAValue(row[x]);
      TEST_EXPECT(writer->SetNextScanLine(bytes));
    }
  }

  {
    RasterDatabaseReader reader(path);
    TEST_EXPECT(reader.IsReadable());
    TEST_EXPECT(reader.IsConformant());
    TEST_EXPECT(reader.GetPixelsWide() == 6);
    TEST_EXPECT(reader.GetPixelsHigh() == 3);
    TEST_EXPECT(reader.GetColorSpace() == VrmRasterFormat::kRGBSpace);
    TEST_EXPECT(reader.HasAlpha());
    TEST_EXPECT(reader.GetBitsPerSample() == 8);
    TEST_EXPECT(reader.GetSamplesPerPixel() == 4);
    TEST_EXPECT(reader.GetWest().Value() == -180.0);
    TEST_EXPECT(reader.GetNorth().Value() == 90.0);
    TEST_EXPECT(reader.GetEast().Value() == 180.0);
    TEST_EXPECT(reader.GetSouth().Value() == -90.0);

    std::unique_ptr<RasterDatabasePixelAccessor> accessor = reader.CreatePixelAccessor(1, 0, 3, 1, nullptr);
    TEST_EXPECT(PixelOf(*accessor, 1, 0) == TestRGBAValue(0x20202020));
    TEST_EXPECT(PixelOf(*accessor, 3, 1) == TestRGBAValue(0x80808080));
    // Runs over the right edge: column 0 follows columns 2 to 5, so both branches of the column
    // lookup are tested.
    accessor = reader.CreatePixelAccessor(2, 1, 0, 2, nullptr);
    TEST_EXPECT(PixelOf(*accessor, 2, 1) == TestRGBAValue(0x70707070));
    TEST_EXPECT(PixelOf(*accessor, 0, 2) == TestRGBAValue(0x90909090));

    // All weights 0: the weighted alpha is 0 everywhere, so every pixel is 0.
    const double zero[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    const TiledImageUtils::Kernel3x3Filter zeroFilter(zero);
    accessor = reader.CreatePixelAccessor(0, 0, 3, 2, &zeroFilter);
    for (unsigned y = 0; y < 3; ++y)
      for (unsigned x = 0; x < 4; ++x) TEST_EXPECT(PixelOf(*accessor, x, y) == 0);

    // The lower-right neighbour's colour, scaled by the pixel's own alpha over the
    // neighbour's; outside the image counts as transparent.
    const double lowerRight[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1};
    const TiledImageUtils::Kernel3x3Filter lowerRightFilter(lowerRight);
    accessor = reader.CreatePixelAccessor(0, 0, 3, 2, &lowerRightFilter);
    // At (0, 0) the lower-right neighbour is 0x30303060, so the colour is 0x30 * 0x10 / 0x60 =
    // 0x08 with the pixel's own alpha 0x10. The last column and row are 0 because their neighbour
    // is transparent.
    const uint32_t expected[3][4] = {
        {0x08080810, 0x20202020, 0x30303030, 0},
        {0x50505050, 0x60606060, 0x70707070, 0},
        {0, 0, 0, 0},
    };
    for (unsigned y = 0; y < 3; ++y)
      for (unsigned x = 0; x < 4; ++x) TEST_EXPECT(PixelOf(*accessor, x, y) == TestRGBAValue(expected[y][x]));
  }
  // The reader has gone out of scope by now, so the file is no longer in use when it is deleted.
  File::Delete(path);
}

}  // namespace RasterDatabaseReaderTesting

namespace {
// Registers the test during static initialization, so no call to it is needed elsewhere in this
// code.
TestCollector::Registrar sTestRasterDatabaseReader("TestRasterDatabaseReader",
                                                   &RasterDatabaseReaderTesting::TestRasterDatabaseReader);
}
