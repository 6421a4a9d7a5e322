/*
 * Loads bilevel BMP artwork through a stdio-backed stream and shrinks it to gray. ReadBitmapBMP
 * fills a 1-bit map; a Decimator, whose constructor turns a radial filter into two look-up tables,
 * then reduces such a map, and CompareEnergy checks that the ink coverage survived. The
 * bit-reversal table is shared by the decimators and has to exist before SetupFilter fills the
 * mirrored table.
 */
#include "BMPBitmapReader.h"

#include <cstring>

StdioRandomAccessStream::~StdioRandomAccessStream() {
  if (fFile) fclose(fFile);
}

void StdioRandomAccessStream::Open(const char* path, const char* mode) {
  // The handle is closed in the destructor alone, so a second Open throws instead of losing the
  // first file. After a failed fopen the handle is still null and Open may be tried again.
  if (fFile || !path || !mode) throw IOError();
  fFile = fopen(path, mode);
  if (!fFile) throw IOError();
  fReadOnly = !std::strchr(mode, 'w') && !std::strchr(mode, 'a');
  fLastDirection = 0;
}

FILE* StdioRandomAccessStream::OpenFile() {
  if (!fFile) throw IOError();
  return fFile;
}

bool StdioRandomAccessStream::IsReadOnly() {
  OpenFile();
  return fReadOnly;
}

unsigned StdioRandomAccessStream::GetStreamPosition() {
  const off_t position = ftello(OpenFile());
  // Positions are reported in 32 bits; one past 4294967295 throws instead of wrapping to a small
  // number.
  if (position < 0 || position > static_cast<off_t>(UINT32_MAX)) throw IOError();
  return static_cast<unsigned>(position);
}

unsigned StdioRandomAccessStream::GetEndOfStream() {
  FILE* f = OpenFile();
  // Measuring moves the file position, so it is saved here and restored before the length is
  // judged.
  const off_t position = ftello(f);
  if (position < 0 || fseeko(f, 0, SEEK_END) != 0) throw IOError();
  const off_t end = ftello(f);
  if (fseeko(f, position, SEEK_SET) != 0 || end < 0 || end > static_cast<off_t>(UINT32_MAX)) throw IOError();
  // The seeks above already serve as stdio's positioning call, so a read or a write may come next.
  fLastDirection = 0;
  return static_cast<unsigned>(end);
}

void StdioRandomAccessStream::SetEndOfStream(unsigned) { throw IOError(); }

void StdioRandomAccessStream::Seek(int32_t offset, SeekOrigin origin) {
  FILE* f = OpenFile();
  // GetEndOfStream puts the position back, so the kSeekFromCurrent case below still sees the
  // caller's position.
  const int64_t length = GetEndOfStream();
  int64_t target;
  switch (origin) {
    case kSeekFromStart:
      target = offset;
      break;
    case kSeekFromCurrent:
      if (offset < 0) throw IOError();
      // Summed in 64 bits: position 4000000000 plus offset 2000000000 gives 6000000000, which the
      // range check can refuse, instead of a wrapped value.
      target = int64_t{GetStreamPosition()} + offset;
      break;
    case kSeekFromEnd:
      if (offset > 0) throw IOError();
      target = length + offset;
      break;
    default:
      return;
  }
  // A target equal to the length is allowed and leaves the stream at its end.
  if (target < 0 || target > length || fseeko(f, static_cast<off_t>(target), SEEK_SET) != 0) throw IOError();
  fLastDirection = 0;
}

void StdioRandomAccessStream::Switch(int direction) {
  // Direction 1 is reading, 2 writing and 0 neither yet. The zero-length seek keeps the position.
  // Callers check first that the file is open.
  if (fLastDirection != 0 && fLastDirection != direction && fseeko(fFile, 0, SEEK_CUR) != 0) throw IOError();
  fLastDirection = direction;
}

void StdioRandomAccessStream::Read(void* buffer, unsigned count) {
  OpenFile();
  if (count == 0) throw IOError();
  Switch(1);
  // Asking for one item of count bytes makes a short read return 0, so partial data raises
  // IOError, though the buffer may already be partly overwritten.
  if (fread(buffer, count, 1, fFile) != 1) throw IOError();
}

void StdioRandomAccessStream::Write(const void* buffer, unsigned count) {
  OpenFile();
  if (count == 0) throw IOError();
  Switch(2);
  if (fwrite(buffer, count, 1, fFile) != 1) throw IOError();
}

// Bilevel BMP reading and decimation.
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include "VrmAssert.h"

namespace {

// Assembled byte by byte, so host byte order and alignment do not matter. The casts come before
// the shifts to keep a high top byte out of a signed int's sign bit.
uint32_t Little32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Little16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// RoundUp(100, 32) is 131 / 32 * 32 = 128. The block must not be 0; ReadBMP turns 0 into 1 first.
uint64_t RoundUp(uint64_t v, uint64_t block) { return (v + block - 1) / block * block; }

std::shared_ptr<PixelMap<1>> ReadBMP(IRandomAccessStream& stream, unsigned margin, unsigned block) {
  unsigned char file[14], info[40];
  stream.Seek(0, IRandomAccessStream::kSeekFromStart);
  stream.Read(file, sizeof file);
  if (file[0] != 'B' || file[1] != 'M') return nullptr;
  stream.Read(info, sizeof info);
  // Accepts the 40-byte info header with one plane, one bit per pixel and no compression.
  if (Little32(info) != 40 || Little16(info + 12) != 1 || Little16(info + 14) != 1 || Little32(info + 16) != 0)
    return nullptr;
  const int32_t width = int32_t(Little32(info + 4)), height = int32_t(Little32(info + 8));
  if (width < 0 || height < 0) return nullptr;  // top-down files are not read
  const uint64_t w = uint64_t(width), h = uint64_t(height), offset = Little32(file + 10);
  if (block == 0) block = 1;
  const uint64_t mapWidth = RoundUp(w, block) + margin, mapHeight = RoundUp(h, block) + margin;
  if (mapWidth > std::numeric_limits<uint32_t>::max() || mapHeight > std::numeric_limits<uint32_t>::max())
    return nullptr;
  // The rows must all be in the file, and reachable by a signed seek, before anything is allocated.
  const uint64_t rowBytes = 4 * ((w + 31) / 32);
  // Rows are padded to 32-bit words: w = 33 gives rowBytes = 8. With both sides below 2^31 this
  // sum cannot overflow 64 bits.
  const uint64_t end = offset + h * rowBytes;
  if (h > 0 && rowBytes > 0 &&
      (end > stream.GetEndOfStream() || end > uint64_t(std::numeric_limits<int32_t>::max())))
    return nullptr;
  auto map = std::make_shared<PixelMap<1>>(unsigned(mapWidth), unsigned(mapHeight));
  if (h == 0 || rowBytes == 0) return map;
  // An odd spare column goes to the left: w = 100 in a map 139 wide gives xoff = 20, leaving 19 on
  // the right.
  const unsigned xoff = unsigned((mapWidth - w + 1) / 2);
  std::vector<unsigned char> row(rowBytes);
  for (uint64_t r = 0; r < h; ++r) {
    stream.Seek(int32_t(offset + r * rowBytes), IRandomAccessStream::kSeekFromStart);
    stream.Read(row.data(), unsigned(rowBytes));
    // The file stores the bottom row first, so with h = 3 the first row read lands at y = 2.
    const unsigned y = unsigned(h - 1 - r);
    for (unsigned i = 0; i < w; ++i) {
      const unsigned x = xoff + i;
      // The leftmost pixel is the top bit of its byte: i = 10 reads byte 1 shifted right by 5.
      map->Set(x, y, (row[i / 8] >> (7 - i % 8)) & 1);
      // Marks the row's first pixel and then the first pixel in each further tile, not every
      // pixel.
      if (i == 0 || x % PixelMap<1>::kTileWidth == 0) map->MarkPixel(x, y);
    }
  }
  return map;
}

// Byte b with its bits in reverse order, built on the first decimator.
unsigned char reverseLookup[256];
std::once_flag gReverseTableInitOnce;

void BuildReverseLookup() {
  for (unsigned b = 0; b < 256; ++b) {
    unsigned r = 0;
    for (unsigned k = 0; k < 8; ++k) r |= ((b >> k) & 1) << (7 - k);
    reverseLookup[b] = (unsigned char)r;
  }
}

// The low e bits of k in reverse order; 0 for e above 32.
uint64_t ReverseBits(uint64_t k, uint64_t e) {
  if (e > 32) return 0;
  const uint32_t v = uint32_t(k);
  const uint32_t reversed = uint32_t(reverseLookup[v & 0xFF]) << 24 | uint32_t(reverseLookup[(v >> 8) & 0xFF]) << 16 |
                            uint32_t(reverseLookup[(v >> 16) & 0xFF]) << 8 | reverseLookup[v >> 24];
  // The whole 32-bit word is reversed, then shifted down: k = 3, e = 3 gives 6. Bits of k from e
  // upward fall off. e = 0 is handled apart because shifting a 32-bit value by 32 is undefined.
  return e == 0 ? 0 : reversed >> (32 - e);
}

// Applied to each table separately. A pattern length of 21 needs 168 MiB and passes; 22 needs 352
// MiB and throws.
constexpr uint64_t kMostTableBytes = uint64_t(320) << 20;

}  // namespace

std::shared_ptr<PixelMap<1>> ReadBitmapBMP(IRandomAccessStream* stream, unsigned margin, unsigned block) {
  if (!stream) return nullptr;
  try {
    return ReadBMP(*stream, margin, block);
  } catch (...) {
    return nullptr;
  }
}

Decimator::Decimator(unsigned char factor, SignalFilter& filter) : fSupport(filter.Support()), fFactor(factor) {
  if (factor == 0) throw std::invalid_argument("Decimator: factor 0");
  const double width = std::nearbyint(2 * fSupport * factor);  // ties to even
  // Written as a negation so that NaN is refused too. A width below 64 keeps the pattern length at
  // 32 or less, so the shift below is defined.
  if (!(width >= 0 && width < 64)) throw std::invalid_argument("Decimator: support out of range");
  fKernelWidth = uint64_t(width);
  fPatternLength = fKernelWidth / 2 + 1;
  fPatternCount = uint64_t(1) << fPatternLength;
  if (fPatternLength > 32 || fPatternLength * fPatternCount * sizeof(float) > kMostTableBytes) throw std::bad_alloc();
  std::call_once(gReverseTableInitOnce, BuildReverseLookup);
  fNatural = new float[fPatternLength * fPatternCount];
  // A constructor that throws does not run the destructor, so the first table is freed by hand.
  try {
    fMirrored = new float[fPatternLength * fPatternCount];
  } catch (...) {
    delete[] fNatural;
    throw;
  }
  SetupFilter(filter);
}

Decimator::~Decimator() {
  delete[] fNatural;
  delete[] fMirrored;
}

// May be called again with another filter; the table sizes stay those derived from the
// constructor's filter.
void Decimator::SetupFilter(SignalFilter& filter) {
  const uint64_t e = fPatternLength;
  std::vector<double> q(e * e);
  const double scale = 1.0 / fFactor;
  for (uint64_t i = 0; i < e; ++i)
    for (uint64_t j = 0; j < e; ++j) {
      // 7 x 7 supersampling of the pixel, offsets -6/7 to 6/7.
      double sum = 0;
      for (int a = -3; a <= 3; ++a)
        for (int b = -3; b <= 3; ++b) {
          const double u = double(i) + 2.0 * a / 7, v = double(j) + 2.0 * b / 7;
          // The scale turns a distance in source pixels into one in output pixels, the filter's
          // unit here.
          sum += filter.F(std::sqrt(u * u + v * v) * scale);
        }
      q[i * e + j] = (1.0 / 49) * sum;
    }
  // The whole (2e - 1) x (2e - 1) kernel by its four-fold symmetry.
  double rest = 0;
  // Leaving out row 0 gives a block whose four quarter turns cover everything but the centre once:
  // e = 2 gives 2 weights, and 1 + 4 * 2 = 9 for a 3 x 3 kernel.
  for (uint64_t i = 1; i < e; ++i)
    for (uint64_t j = 0; j < e; ++j) rest += q[i * e + j];
  const double normaliser = q[0] + 4 * rest;
  for (uint64_t i = 0; i < e; ++i)
    for (uint64_t k = 0; k < fPatternCount; ++k) {
      double sum = 0;
      // Bit j of a pattern is the pixel j columns from the centre, so k = 5 adds the weights at
      // distances 0 and 2.
      for (uint64_t j = 0; j < e; ++j)
        if (k >> j & 1) sum += q[i * e + j];
      const float v = float((1 / normaliser) * sum);
      fNatural[i * fPatternCount + k] = v;
      fMirrored[i * fPatternCount + ReverseBits(k, e)] = v;
    }
}

std::shared_ptr<PixelMap<8>> Decimator::Decimate(PixelMap<1>& source) {
  const int64_t f = fFactor, e = int64_t(fPatternLength);
  // With support 1 and factor 4 the margin is 5, so a source 101 wide gives 96 / 4 = 24 output
  // columns.
  const int64_t margin = int64_t(std::nearbyint((fSupport - 1) * 2 * f)) + f + 1;
  const int64_t outWidth = std::max<int64_t>(0, (int64_t(source.Width()) - margin) / f);
  const int64_t outHeight = std::max<int64_t>(0, (int64_t(source.Height()) - margin) / f);
  auto result = std::make_shared<PixelMap<8>>(unsigned(outWidth), unsigned(outHeight));
  // At least e - 1, so the first window does not reach below column or row 0: kernel width 8 gives
  // e = 5 and c0 = 4.
  const int64_t c0 = (int64_t(fKernelWidth) + 1) / 2;
  const int64_t lastCentreX = int64_t(source.Width()) - e, lastCentreY = int64_t(source.Height()) - e;
  for (int64_t Y = 0, cy = c0; Y < outHeight && cy <= lastCentreY; ++Y, cy += f)
    for (int64_t X = 0, cx = c0; X < outWidth && cx <= lastCentreX; ++X, cx += f) {
      double sum = 0;
      for (int64_t dy = -(e - 1); dy <= e - 1; ++dy) {
        const unsigned y = unsigned(cy + dy);
        uint64_t left = 0, right = 0;
        // Starts at j = 1 because the centre pixel belongs to the right run; bit 0 here would
        // count it twice.
        for (int64_t j = 1; j < e; ++j) left |= uint64_t(source.Get(unsigned(cx - j), y)) << j;
        // Packed from the far end, so bit 0 is the pixel e - 1 columns away and bit e - 1 the
        // centre, the order in which the mirrored table is indexed.
        for (int64_t b = 0; b < e; ++b) right |= uint64_t(source.Get(unsigned(cx + e - 1 - b), y)) << b;
        const uint64_t i = uint64_t(dy < 0 ? -dy : dy);
        sum += double(Natural(i, left) + Mirrored(i, right));
      }
      // A sum of 0.5 gives coverage 128 and gray 127. The clamps below absorb negative sums and
      // the full value 256, which would not fit a byte.
      const int64_t coverage = int64_t(sum * 256);
      const uint8_t gray = coverage <= 0 ? 255 : coverage >= 256 ? 0 : uint8_t(255 - coverage);
      result->SetAndMark(unsigned(X), unsigned(Y), gray);
    }
  return result;
}

bool CompareEnergy(const PixelMap<1>& bitmap, const PixelMap<8>& gray, int factor) {
  const uint64_t gw = gray.Width(), gh = gray.Height();
  const uint64_t aw = std::min<uint64_t>(uint64_t(std::max(factor, 0)) * gw, bitmap.Width());
  const uint64_t ah = std::min<uint64_t>(uint64_t(std::max(factor, 0)) * gh, bitmap.Height());
  uint64_t set = 0;
  for (uint64_t y = 0; y < ah; ++y)
    for (uint64_t x = 0; x < aw; ++x) set += bitmap.Get(unsigned(x), unsigned(y));
  const double before = aw && ah ? double(set) / double(aw * ah) : 0;
  double ink = 0;
  for (uint64_t y = 0; y < gh; ++y)
    for (uint64_t x = 0; x < gw; ++x) ink += 255 - gray.Get(unsigned(x), unsigned(y));
  const double after = gw && gh ? ink / 255 / double(gh) / double(gw) : 0;
  // Two blank images match without computing 0 / 0. If just one is blank, the ratio is 0 or
  // infinite and counts as a mismatch.
  if (before == 0 && after == 0) return true;
  const double ratio = before / after;
  if (ratio > 0.99 && ratio < 1.01) return true;
  ASSERTION_FAILED("Core/src/BMPBitmapReader", 185, "Pre/Post energy mismatch");
  return false;
}
