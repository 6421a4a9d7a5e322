// Reader of the merged image of Photoshop files (PSD and the large-document PSB),
// raw or PackBits, without a library.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "RasterSamples.h"

namespace VrmRasterFormat {

namespace {

// The format allows no more channels than this, and no more rows or columns than
// these in a PSD and a PSB.
constexpr uint32_t kMaxChannels = 56;
constexpr uint32_t kMaxPSDPixels = 30000;
constexpr uint32_t kMaxPSBPixels = 300000;
constexpr uint64_t kReadWindowBytes = 1048576;
// Largest table or row buffer the reader allocates.
constexpr uint64_t kMaxBufferBytes = uint64_t{320} << 20;

uint16_t Big16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
// The bytes are widened before shifting, since a first byte of 0x80 or more shifted by 24 would
// not fit a signed int.
uint32_t Big32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint64_t Big64(const uint8_t* p) { return uint64_t{Big32(p)} << 32 | Big32(p + 4); }

// Reads from the current position; a short read counts as failure.
bool ReadAll(IVirtualIO* stream, void* buffer, uint64_t count) { return stream->Read(buffer, count) == count; }

bool ReadAt(IVirtualIO* stream, uint64_t position, void* buffer, uint64_t count) {
  return SeekTo(stream, position) && ReadAll(stream, buffer, count);
}

// A 1 MiB read window over the stream.
class ReadCache {
 public:
  explicit ReadCache(IVirtualIO* stream) : fStream(stream), fSize(stream->GetSize()), fBuffer(kReadWindowBytes) {}

  // Copies n bytes from position p, refilling the window whenever p lies outside it, so a request
  // may straddle windows or exceed one. If 4 of 10 bytes remain in the window, 4 are copied, the
  // window is reloaded at the new p, and 6 follow. On failure, out may already be partly written.
  bool Read(uint64_t p, uint8_t* out, uint64_t n) {
    while (n > 0) {
      if (p >= fSize) return false;
      if (p < fStart || p >= fEnd) {
        const uint64_t end = p + std::min(kReadWindowBytes, fSize - p);
        // The window is emptied before the read, because a failed read may have overwritten the
        // buffer while the old range still claimed it.
        fStart = fEnd = 0;
        if (!ReadAt(fStream, p, fBuffer.data(), end - p)) return false;
        fStart = p;
        fEnd = end;
      }
      const uint64_t k = std::min(n, fEnd - p);
      std::memcpy(out, fBuffer.data() + (p - fStart), k);
      out += k;
      p += k;
      n -= k;
    }
    return true;
  }
  uint64_t Size() const { return fSize; }

 private:
  IVirtualIO* fStream;
  uint64_t fSize;
  uint64_t fStart = 0;
  uint64_t fEnd = 0;
  std::vector<uint8_t> fBuffer;
};

// Ties a file's colour mode number to the reported colour space; bitmap marks the mode with 1 bit
// per pixel.
struct ModeRow {
  uint32_t mode;
  ColorSpace space;
  bool bitmap;
};

// The names of the colour modes, for refusals.
const char* ModeName(uint32_t mode) {
  static const char* const kNames[] = {"Bitmap", "Grayscale", "Indexed", "RGB", "CMYK",
                                       "mode 5", "mode 6",    "Multichannel", "Duotone", "Lab"};
  return mode < std::size(kNames) ? kNames[mode] : "an unknown mode";
}

// Modes without a row here, such as 2 (Indexed) or 8 (Duotone), are refused by Open.
constexpr ModeRow kModes[] = {{0, kGrayscaleSpace, true},
                              {1, kGrayscaleSpace, false},
                              {3, kRGBSpace, false},
                              {4, kCMYKSpace, false},
                              {9, kCIELABSpace, false}};

// Decodes PackBits into exactly out.size() bytes; left-over input is ignored.
bool UnpackBits(const uint8_t* in, uint64_t inSize, uint8_t* out, uint64_t outSize) {
  uint64_t i = 0, o = 0;
  while (o < outSize && i < inSize) {
    // The control byte is signed: 0 to 127 announces that many plus one literal bytes, -1 to -127
    // repeats the next byte 1 - h times, and -128 is skipped. FE AA 02 80 00 2A gives AA AA AA 80
    // 00 2A: FE is -2, so three copies, then 02 takes three literals.
    const int h = static_cast<int8_t>(in[i++]);
    if (h >= 0) {
      const uint64_t n = static_cast<uint64_t>(h) + 1;
      // Both limits are compared with what is left, so a damaged run can neither read past the
      // input nor write past the row.
      if (n > inSize - i || n > outSize - o) return false;
      std::memcpy(out + o, in + i, n);
      i += n;
      o += n;
    } else if (h != -128) {
      const uint64_t n = static_cast<uint64_t>(1 - h);
      if (i >= inSize || n > outSize - o) return false;
      std::memset(out + o, in[i++], n);
      o += n;
    }
  }
  // Input that runs out before the row is full is a failure.
  return o == outSize;
}

// Delivers the merged image row by row. Open walks the file's sections once and records where the
// pixel data lies; GetNextScanLine then fetches the same row from each channel's plane, since the
// file stores whole planes one after another, and interleaves the samples. Bitmap images skip the
// interleaving. The stream is held by plain pointer and read on each refill, so it must outlive
// the reader.
class PhotoshopReader final : public ScanLineLayout<IPhotoshopReader> {
 public:
  explicit PhotoshopReader(IVirtualIO* stream) : fStream(stream) { fValid = Open(); }

  const char* GetReaderName() override { return "Photoshop"; }
  bool GetResolution(double& x, double& y, ResolutionUnits& units) override {
    if (!fResolutionFound) return false;
    x = fXResolution;
    y = fYResolution;
    units = fResolutionUnit == 2 ? kPixelsPerCentimeter : kPixelsPerInch;
    return true;
  }
  unsigned GetScanLineBytes() override { return static_cast<unsigned>(ScanLineBytes(fBits, fWidth, fSamples)); }
  bool GetNextScanLine(void* row) override;
  bool SupportsSeekToScanLine() override { return true; }
  // The row is not checked here; one at or beyond the height makes the next GetNextScanLine return
  // false. Any order works because each row's position is computed or looked up.
  void SeekToScanLine(unsigned row) override { fNextRow = row; }

  bool Valid() const { return fValid; }
  // Why a Photoshop file was refused; empty when it was taken or said nothing clear.
  const std::string& Refusal() const { return fRefusal; }

 private:
  bool Open();
  bool Refuse(std::string reason) {
    fRefusal = std::move(reason);
    return false;
  }
  bool ReadResources(uint64_t start, uint64_t end);
  bool ReadByteCounts(uint64_t tableStart, unsigned deliveredChannels);
  bool ReadPlanarRow(uint8_t* destination, uint64_t channelRow, ReadCache& cache);
  template <class T>
  bool ReadAndChunkifyRow(uint8_t* row, uint32_t r);

  bool fValid = false;
  IVirtualIO* fStream;
  uint32_t fNextRow = 0;
  bool fLargeDocument = false;
  uint32_t fChannels = 0;
  uint32_t fColorMode = 0;
  bool fBitmap = false;
  bool fCompressed = false;
  uint32_t fPlanarRowBytes = 0;
  bool fResolutionFound = false;
  double fXResolution = 0;
  double fYResolution = 0;
  int fResolutionUnit = 1;
  uint64_t fDataPosition = 0;
  // Position and packed length of each delivered row, indexed by channel * height + row; both stay
  // empty for raw data.
  std::vector<uint64_t> fRowOffsets;
  std::vector<uint32_t> fRowByteCounts;
  // One window per delivered channel: the same row of two channels can lie far apart, and a shared
  // window would then be reloaded for each channel of each row. They can share the stream because
  // each refill seeks first.
  std::vector<std::unique_ptr<ReadCache>> fCaches;
  std::vector<uint8_t> fCompressedRow;
  std::vector<uint8_t> fPlanes;
  std::string fRefusal;
};

// Validates the header and steps through the length-prefixed sections: colour mode data,
// resources, layers, then image data. Each position depends on the length before it, so the order
// is fixed. False with an empty fRefusal means the file is not Photoshop or is damaged; Refuse
// adds a reason for readable files of an unsupported kind.
bool PhotoshopReader::Open() {
  uint8_t header[26];
  if (!ReadAt(fStream, 0, header, sizeof header)) return false;
  if (std::memcmp(header, "8BPS", 4) != 0) return false;
  const uint16_t version = Big16(header + 4);
  if (version != 1 && version != 2)
    return Refuse(RefusalText("Photoshop files must be of version 1 (PSD) or 2 (PSB), but this file is of version %u",
                              unsigned{version}));
  fLargeDocument = version == 2;
  fChannels = Big16(header + 12);
  fHeight = Big32(header + 14);
  fWidth = Big32(header + 18);
  fBits = Big16(header + 22);
  fColorMode = Big16(header + 24);

  const uint32_t maxPixels = fLargeDocument ? kMaxPSBPixels : kMaxPSDPixels;
  if (fWidth == 0 || fHeight == 0 || fWidth > maxPixels || fHeight > maxPixels)
    return Refuse(RefusalText("%s images must be 1 to %u pixels wide and high, but this image claims %u by %u "
                              "pixels",
                              fLargeDocument ? "PSB" : "PSD", maxPixels, fWidth, fHeight));
  const ModeRow* mode = nullptr;
  for (const auto& m : kModes)
    if (m.mode == fColorMode) mode = &m;
  if (!mode)
    return Refuse(RefusalText("Photoshop images must be in Bitmap, Grayscale, RGB, CMYK or Lab mode, but this "
                              "image is in %s",
                              ModeName(fColorMode)));
  if (mode->bitmap ? fBits != 1 : fBits != 8 && fBits != 16)
    return Refuse(RefusalText("Photoshop images in %s mode must have %s per channel, but this image has %u",
                              ModeName(fColorMode), mode->bitmap ? "1 bit" : "8 or 16 bits", unsigned{fBits}));
  fColorSpace = mode->space;
  fBitmap = mode->bitmap;
  const unsigned colorChannels = ColorSpaceChannels(fColorSpace);
  if (fChannels < colorChannels || fChannels > kMaxChannels) return false;
  // The first channel after the colour channels is taken as alpha and the rest are ignored: an RGB
  // file with 5 channels delivers 4.
  fHasAlpha = !fBitmap && fChannels > colorChannels;
  fSamples = static_cast<uint16_t>(colorChannels);

  uint8_t word[8];
  if (!ReadAt(fStream, 26, word, 4)) return false;
  // The 4-byte length at 26 ends at 30, where the colour mode data starts; that data is skipped.
  const uint64_t resourcesAt = 30 + uint64_t{Big32(word)};
  if (!ReadAt(fStream, resourcesAt, word, 4)) return false;
  const uint64_t resourcesEnd = resourcesAt + 4 + Big32(word);
  if (!ReadResources(resourcesAt + 4, resourcesEnd)) return false;

  // The layer section's length takes 8 bytes in a PSB and 4 in a PSD.
  const unsigned lengthBytes = fLargeDocument ? 8 : 4;
  if (!ReadAt(fStream, resourcesEnd, word, lengthBytes)) return false;
  const uint64_t layerLength = fLargeDocument ? Big64(word) : Big32(word);
  // Past the stream (and so past any 64-bit overflow) the seek below would fail anyway.
  if (layerLength > fStream->GetSize()) return false;
  const uint64_t imageData = resourcesEnd + lengthBytes + layerLength;
  if (!ReadAt(fStream, imageData, word, 2)) return false;
  const uint16_t compression = Big16(word);
  if (compression > 1)
    return Refuse(RefusalText("Photoshop image data must be raw or PackBits, but this image's is %s",
                              compression <= 3 ? "ZIP-compressed" : "compressed in an unknown way"));
  fCompressed = compression == 1;

  const uint64_t planarRowBytes = ScanLineBytes(fBits, fWidth, 1);
  const unsigned delivered = colorChannels + (fHasAlpha ? 1 : 0);
  if (planarRowBytes * delivered > kMaxBufferBytes) return false;
  fPlanarRowBytes = static_cast<uint32_t>(planarRowBytes);
  fDataPosition = imageData + 2;
  if (fCompressed && !ReadByteCounts(fDataPosition, delivered)) return false;
  // Raw planes take their full size in the file, which a header cannot overstate.
  const uint64_t size = fStream->GetSize();
  const uint64_t rawBytes = uint64_t{fChannels} * fHeight * planarRowBytes;  // below 2^56
  if (!fCompressed && (fDataPosition > size || rawBytes > size - fDataPosition))
    return Refuse(RefusalText("Photoshop image data must lie inside the file, but this image claims %llu bytes of "
                              "pixels after byte %llu of a file of %llu bytes",
                              static_cast<unsigned long long>(rawBytes),
                              static_cast<unsigned long long>(fDataPosition), static_cast<unsigned long long>(size)));

  // Alpha gets its window and plane even while it is not enabled, so enabling it later needs no
  // allocation here.
  for (unsigned c = 0; c < delivered; ++c) fCaches.push_back(std::make_unique<ReadCache>(fStream));
  fPlanes.resize(planarRowBytes * delivered);
  return true;
}

// Walks the resource blocks and keeps only the resolution, id 1005; a file without it is still
// accepted. A wrong signature or a failed read rejects the file. Each step advances by at least 12
// bytes, so the loop ends.
bool PhotoshopReader::ReadResources(uint64_t start, uint64_t end) {
  uint8_t block[16];
  for (uint64_t at = start; at < end;) {
    if (!ReadAt(fStream, at, block, 7) || std::memcmp(block, "8BIM", 4) != 0) return false;
    const uint16_t id = Big16(block + 4);
    // The name is a length byte plus text, padded together to an even size: a length of 0 takes 2
    // bytes, 3 takes 4, and 4 takes 6.
    const uint64_t sizeField = at + 6 + ((uint64_t{block[6]} + 2) & ~uint64_t{1});
    if (!ReadAt(fStream, sizeField, block, 4)) return false;
    const uint32_t size = Big32(block);
    if (id == 1005) {
      // Continues right after the size field, where the previous read left the stream.
      if (size != 16 || !ReadAll(fStream, block, 16)) return false;
      // 16.16 fixed point: 0x012C0000 gives 300.
      fXResolution = Big32(block) / 65536.0;
      fYResolution = Big32(block + 8) / 65536.0;
      fResolutionUnit = 1;
      // The stored value is per inch even when the unit is 2, centimetres, so 300 becomes about
      // 118.11.
      if (Big16(block + 4) == 2) {
        fXResolution /= 2.54;
        fYResolution /= 2.54;
        fResolutionUnit = 2;
      }
      fResolutionFound = true;
    }
    // Block data is padded to an even size, so 5 bytes take 6.
    at = sizeField + 4 + size + (size & 1);
  }
  return true;
}

// Turns the table of packed row lengths into a position for each delivered row, by running sum, so
// that rows can be read in any order. The lengths themselves are checked against the stream only
// when ReadPlanarRow uses them.
bool PhotoshopReader::ReadByteCounts(uint64_t tableStart, unsigned delivered) {
  const uint64_t entryBytes = fLargeDocument ? 4 : 2;
  const uint64_t size = fStream->GetSize();
  // The whole table must lie inside the stream; only the delivered channels' part is kept.
  const uint64_t entries = uint64_t{fChannels} * fHeight;
  if (tableStart > size || entries > (size - tableStart) / entryBytes) return false;
  const uint64_t kept = uint64_t{delivered} * fHeight;
  // Counts the raw table and both vectors together: 14 bytes per row in a PSD, 16 in a PSB.
  if (kept * (entryBytes + sizeof(uint64_t) + sizeof(uint32_t)) > kMaxBufferBytes) return false;
  std::vector<uint8_t> table(kept * entryBytes);
  if (!ReadAt(fStream, tableStart, table.data(), table.size())) return false;
  fRowOffsets.resize(kept);
  fRowByteCounts.resize(kept);
  // The first row follows the table of all channels, not just the kept part. A PSD with 5 RGB
  // channels and 100 rows has a table of 1000 bytes, of which 800 are kept.
  uint64_t offset = tableStart + entries * entryBytes;
  for (uint64_t k = 0; k < kept; ++k) {
    const uint8_t* e = table.data() + k * entryBytes;
    fRowByteCounts[k] = fLargeDocument ? Big32(e) : Big16(e);
    fRowOffsets[k] = offset;
    offset += fRowByteCounts[k];
  }
  return true;
}

// Fetches row k of the plane sequence, counted across channels: with 100 rows per channel, row 7
// of the second channel is k = 107. The destination receives fPlanarRowBytes bytes, with 16-bit
// samples in the machine's byte order.
bool PhotoshopReader::ReadPlanarRow(uint8_t* destination, uint64_t k, ReadCache& cache) {
  if (!fCompressed) {
    if (!cache.Read(fDataPosition + k * fPlanarRowBytes, destination, fPlanarRowBytes)) return false;
  } else {
    const uint64_t at = fRowOffsets[k];
    const uint32_t count = fRowByteCounts[k];
    // A count the stream cannot hold is refused before the scratch grows to it.
    if (at > cache.Size() || count > cache.Size() - at || count > kMaxBufferBytes) return false;
    if (fCompressedRow.size() < count) {
      // Rows are read after the factory has returned, outside its handler, so the allocation
      // failure is turned into false here.
      try {
        fCompressedRow.resize(count);
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    if (!cache.Read(at, fCompressedRow.data(), count) ||
        !UnpackBits(fCompressedRow.data(), count, destination, fPlanarRowBytes))
      return false;
  }
  // The file stores the high byte first. The swap must follow unpacking, because PackBits runs
  // cover the bytes in file order.
  if (fBits == 16 && std::endian::native == std::endian::little)
    for (uint32_t i = 0; i + 1 < fPlanarRowBytes; i += 2) std::swap(destination[i], destination[i + 1]);
  return true;
}

// Loads one row of each delivered channel into fPlanes, adjusts the samples there in place, and
// writes them interleaved to row. T is the sample type, uint8_t or uint16_t, and must match fBits.
template <class T>
bool PhotoshopReader::ReadAndChunkifyRow(uint8_t* row, uint32_t r) {
  const unsigned colorChannels = ColorSpaceChannels(fColorSpace);
  const unsigned n = fSamples;
  // Five is the most that can be delivered: CMYK plus alpha.
  uint8_t* planes[5];
  for (unsigned i = 0; i < n; ++i) {
    planes[i] = fPlanes.data() + uint64_t{i} * fPlanarRowBytes;
    if (!ReadPlanarRow(planes[i], uint64_t{i} * fHeight + r, *fCaches[i])) return false;
  }
  constexpr T kMax = static_cast<T>(~T{0});
  // Must come before the alpha step, which would otherwise scale the values as stored in the file
  // and give a different result.
  if (fColorSpace == kCMYKSpace) ComplementPlanes<T>(planes, 4, fWidth);
  if (fAlphaEnabled)
    for (uint32_t x = 0; x < fWidth; ++x) {
      // Held in 64 bits so that the product of two 16-bit samples plus the rounding term cannot
      // overflow.
      const uint64_t alpha = LoadSample<T>(planes[colorChannels] + uint64_t{x} * sizeof(T));
      for (unsigned i = 0; i < colorChannels; ++i) {
        uint8_t* p = planes[i] + uint64_t{x} * sizeof(T);
        // Multiplies the colour by alpha, rounded to nearest: with 8 bits, alpha 128 and sample
        // 200 give (25600 + 127) / 255 = 100.
        StoreSample<T>(p, static_cast<T>((alpha * LoadSample<T>(p) + kMax / 2) / kMax));
      }
    }
  PlanarToChunkyPixels<T>(planes, row, fWidth, n);
  return true;
}

// The row counter advances even when reading fails, so the next call goes on with the following
// row. A bitmap row is read straight into the caller's buffer and inverted there, without using
// fPlanes.
bool PhotoshopReader::GetNextScanLine(void* row) {
  const uint32_t r = fNextRow++;
  if (r >= fHeight) return false;
  auto* out = static_cast<uint8_t*>(row);
  if (fBitmap) {
    if (!ReadPlanarRow(out, r, *fCaches[0])) return false;
    // In the file 1 is black.
    for (uint32_t i = 0; i < fPlanarRowBytes; ++i) out[i] = static_cast<uint8_t>(~out[i]);
    return true;
  }
  return fBits == 16 ? ReadAndChunkifyRow<uint16_t>(out, r) : ReadAndChunkifyRow<uint8_t>(out, r);
}

}  // namespace

// Returns a reader the caller must delete, or null. On refusal the text is copied out before the
// reader is destroyed, and it may be empty. Running out of memory while opening also gives null,
// leaving no exception to the caller.
IPhotoshopReader* PhotoshopReaderFactory(IVirtualIO* stream, std::string* refusal) {
  if (!stream) return nullptr;
  try {
    auto reader = std::make_unique<PhotoshopReader>(stream);
    if (!reader->Valid() && refusal) *refusal = reader->Refusal();
    return reader->Valid() ? reader.release() : nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace VrmRasterFormat
