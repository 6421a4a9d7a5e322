/*
 * Encodes an uncompressed TIFF front to back in one pass: an 8-byte header, the pixel lines, a pad
 * byte if needed, then the directory with the values it points to. This works because Start checks
 * the geometry and computes the directory's position before a pixel arrives, keeping it in the
 * header and in fDirectoryOffset. NextScanLine appends and counts lines, and Finish builds the
 * directory in memory but writes it only if the count equals the height. After Start nothing
 * seeks, so nobody else may move the stream between the calls. WriteFromAccessors runs the same
 * sequence from accessor objects.
 */
#include "TIFFUtils.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace TIFFUtils {

namespace {

enum FieldType : uint16_t { kShort = 3, kLong = 4, kRational = 5 };

// Bytes after the directory entries: the next-directory word and two rationals.
constexpr uint32_t kEntries = 12;
// Offset, from the start of the directory, of the first byte after it. The x resolution sits at
// 150, the y resolution at 158, and the colour map or the sample sizes at 166.
constexpr uint32_t kValuesAt = 2 + kEntries * 12 + 4;  // 150

// Collects bytes in memory, lowest byte first whatever the host's order, so that the directory can
// go out in a single write. Put(42, 2) appends 42, then 0.
struct LittleEndian {
  std::vector<uint8_t> bytes;
  void Put(uint64_t v, unsigned n) {
    for (unsigned i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Entry(uint16_t tag, FieldType type, uint32_t count, uint32_t value) {
    Put(tag, 2);
    Put(type, 2);
    Put(count, 4);
    // A SHORT takes the first two bytes of the value field, the other two are zero.
    Put(value, 4);
  }
  // Pixels per inch as a fraction over 65536; from 65536 on (where the numerator would
  // not fit) over 1.
  void Resolution(double ppi) {
    // Written as a negation so that NaN becomes 0 too, like zero and negative values.
    if (!(ppi > 0)) ppi = 0;
    if (ppi < 65536) {
      Put(static_cast<uint32_t>(std::floor(ppi * 65536 + 0.5)), 4);
      Put(65536, 4);
    } else {
      // The minimum keeps huge and infinite values within the range of the cast.
      Put(static_cast<uint32_t>(std::min(std::floor(ppi + 0.5), double{UINT32_MAX})), 4);
      Put(1, 4);
    }
  }
};

// The directory goes on a word boundary after the pixels; everything must fit the
// 32-bit offsets.
uint32_t DirectoryOffset(uint32_t height, uint32_t bytesPerRow, uint32_t valueBytes) {
  // The product is formed in 64 bits, where it cannot overflow. With 3 rows of 15 bytes the pixels
  // end at 8 + 45 = 53 and the directory goes to 54.
  const uint64_t pixelsEnd = 8 + uint64_t{height} * bytesPerRow;
  const uint64_t offset = pixelsEnd + (pixelsEnd & 1);
  // Tests the end of the whole file, including the 16 bytes of resolutions and the trailing table.
  // Later 32-bit sums and the strip byte count rely on this check.
  if (offset + kValuesAt + 16 + valueBytes > UINT32_MAX) throw TIFFError();
  return static_cast<uint32_t>(offset);
}

// Leaves the stream at offset 8, where the first line must land, since the directory names 8 as
// the start of the strip.
void WriteHeader(IRandomAccessStream* stream, uint32_t directoryOffset) {
  LittleEndian b;
  b.Put('I', 1);
  b.Put('I', 1);
  b.Put(42, 2);
  b.Put(directoryOffset, 4);
  stream->Seek(0, IRandomAccessStream::kSeekFromStart);
  stream->Write(b.bytes.data(), static_cast<unsigned>(b.bytes.size()));
}

void WriteLine(IRandomAccessStream* stream, uint32_t& linesWritten, uint32_t height, const void* line,
               uint32_t bytesPerRow) {
  // An extra line still counts, so that Finish fails after it too.
  if (linesWritten++ == height) throw TIFFError();
  // A zero-width image passes the checks in Start with empty rows; they are counted but not
  // written.
  if (bytesPerRow > 0) stream->Write(line, bytesPerRow);
}

// The pad byte (when the pixels end on an odd offset), then the directory.
void WriteDirectory(IRandomAccessStream* stream, uint32_t linesWritten, uint32_t height, uint32_t bytesPerRow,
                    const LittleEndian& directory) {
  // Checked before anything is written, so a wrong number of lines adds neither pad nor directory.
  if (linesWritten != height) throw TIFFError();
  // The header's 8 bytes are even, so the parity of the pixel bytes alone agrees with the rounding
  // in DirectoryOffset.
  if ((uint64_t{height} * bytesPerRow) & 1) {
    const uint8_t pad = 0;
    stream->Write(&pad, 1);
  }
  stream->Write(directory.bytes.data(), static_cast<unsigned>(directory.bytes.size()));
}

// Entry count, then the entries the caller adds.
LittleEndian DirectoryStart() {
  LittleEndian b;
  b.Put(kEntries, 2);
  return b;
}

void DirectoryEnd(LittleEndian& b, double xResolution, double yResolution) {
  b.Put(0, 4);
  b.Resolution(xResolution);
  b.Resolution(yResolution);
}

// Start with the accessor's geometry, every line it gives, then Finish.
template <class Writer, class StartCall>
void WriteLines(Writer& writer, ITIFFBitmapAccessor* bitmap, StartCall start) {
  const uint32_t width = bitmap->GetWidth();
  const uint32_t height = bitmap->GetHeight();
  const double x = bitmap->GetXResolution(), y = bitmap->GetYResolution();
  const uint32_t bits = bitmap->GetBitsPerPixel(), bytesPerRow = bitmap->GetBytesPerRow();
  // Runs before the line buffer is allocated, so a row size that does not match the geometry is
  // refused first.
  start(width, height, x, y, bits, bytesPerRow);
  std::vector<uint8_t> line(bytesPerRow);
  for (uint32_t row = 0; row < height; ++row) {
    bitmap->GetScanLine(row, line.data());
    writer.NextScanLine(line.data());
  }
  writer.Finish();
}

}  // namespace

// ---- indexed colour ----

void IndexedColorTIFFWriter::Start(uint32_t width, uint32_t height, double xResolution, double yResolution,
                                   uint32_t bitsPerPixel, uint32_t bytesPerRow, uint32_t colorCount,
                                   const uint8_t* red, const uint8_t* green, const uint8_t* blue) {
  fWidth = width;
  fHeight = height;
  fXResolution = xResolution;
  fYResolution = yResolution;
  fBitsPerPixel = bitsPerPixel;
  fBytesPerRow = bytesPerRow;
  fColorCount = colorCount;
  fLinesWritten = 0;
  const bool eight = bitsPerPixel == 8 && bytesPerRow == width && colorCount == 256;
  // Half the width rounded up, without forming width + 1, which could wrap: 5 pixels take 5 - 2 =
  // 3 bytes.
  const bool four = bitsPerPixel == 4 && bytesPerRow == width - width / 2 && colorCount == 16;
  if (!eight && !four) throw TIFFError();
  // The tables are copied into fColorMap, so the caller's arrays need not outlive Start.
  // Multiplying by 257 spreads 8 bits over the full 16-bit range: 0 stays 0, 128 becomes 32896 and
  // 255 becomes 65535.
  const uint8_t* tables[3] = {red, green, blue};
  for (unsigned t = 0; t < 3; ++t)
    for (uint32_t i = 0; i < colorCount; ++i) fColorMap[t][i] = static_cast<uint16_t>(tables[t][i] * 257);
  // Throws before the header is written, so a refused image leaves the stream untouched.
  fDirectoryOffset = DirectoryOffset(height, bytesPerRow, 3 * 2 * colorCount);
  WriteHeader(fStream, fDirectoryOffset);
}

void IndexedColorTIFFWriter::NextScanLine(const void* line) {
  WriteLine(fStream, fLinesWritten, fHeight, line, fBytesPerRow);
}

// Entries must stay in ascending tag order, and their number must equal kEntries, because the
// count word and kValuesAt are derived from it. An entry added or dropped without changing
// kEntries shifts the resolutions and the colour map away from the offsets stored here.
void IndexedColorTIFFWriter::Finish() {
  const uint32_t d = fDirectoryOffset;
  LittleEndian b = DirectoryStart();
  b.Entry(256, kLong, 1, fWidth);
  b.Entry(257, kLong, 1, fHeight);
  b.Entry(258, kShort, 1, fBitsPerPixel);
  b.Entry(259, kShort, 1, 1);
  b.Entry(262, kShort, 1, 3);
  b.Entry(273, kLong, 1, 8);
  b.Entry(278, kLong, 1, fHeight);
  b.Entry(279, kLong, 1, fBytesPerRow * fHeight);
  b.Entry(282, kRational, 1, d + kValuesAt);
  b.Entry(283, kRational, 1, d + kValuesAt + 8);
  b.Entry(296, kShort, 1, 2);
  // All reds, then all greens, then all blues, two bytes each: 768 values for 256 colours, placed
  // right behind the two rationals.
  b.Entry(320, kShort, 3 * fColorCount, d + kValuesAt + 16);
  DirectoryEnd(b, fXResolution, fYResolution);
  for (const auto& table : fColorMap)
    for (uint32_t i = 0; i < fColorCount; ++i) b.Put(table[i], 2);
  WriteDirectory(fStream, fLinesWritten, fHeight, fBytesPerRow, b);
}

void IndexedColorTIFFWriter::WriteFromAccessors(ITIFFColormapAccessor* colormap, ITIFFBitmapAccessor* bitmap) {
  const uint32_t count = colormap->GetColorCount();
  // Also bounds the loop below, which fills arrays of 256 elements.
  if (count != 256 && count != 16) throw TIFFError();
  uint8_t red[256], green[256], blue[256];
  for (uint32_t i = 0; i < count; ++i) {
    red[i] = colormap->GetRed(i);
    green[i] = colormap->GetGreen(i);
    blue[i] = colormap->GetBlue(i);
  }
  WriteLines(*this, bitmap, [&](uint32_t width, uint32_t height, double x, double y, uint32_t bits, uint32_t bytes) {
    Start(width, height, x, y, bits, bytes, count, red, green, blue);
  });
}

// ---- RGB ----

void RGBTIFFWriter::Start(uint32_t width, uint32_t height, double xResolution, double yResolution,
                          uint32_t bitsPerPixel, uint32_t bytesPerRow) {
  fWidth = width;
  fHeight = height;
  fXResolution = xResolution;
  fYResolution = yResolution;
  fBitsPerPixel = bitsPerPixel;
  fBytesPerRow = bytesPerRow;
  fLinesWritten = 0;
  // Compared in 64 bits, because 3 * width can wrap in 32: a width of 1431655766 would then match
  // a row of 2 bytes.
  if (!((bitsPerPixel == 24 && uint64_t{bytesPerRow} == 3 * uint64_t{width}) ||
        (bitsPerPixel == 48 && uint64_t{bytesPerRow} == 6 * uint64_t{width})))
    throw TIFFError();
  fDirectoryOffset = DirectoryOffset(height, bytesPerRow, 6);
  WriteHeader(fStream, fDirectoryOffset);
}

void RGBTIFFWriter::NextScanLine(const void* line) { WriteLine(fStream, fLinesWritten, fHeight, line, fBytesPerRow); }

void RGBTIFFWriter::Finish() {
  const uint32_t d = fDirectoryOffset;
  LittleEndian b = DirectoryStart();
  b.Entry(256, kLong, 1, fWidth);
  b.Entry(257, kLong, 1, fHeight);
  // Three SHORTs need 6 bytes and do not fit the 4-byte value field, so the entry holds the offset
  // of the values that Finish appends after the resolutions.
  b.Entry(258, kShort, 3, d + kValuesAt + 16);
  b.Entry(259, kShort, 1, 1);
  b.Entry(262, kShort, 1, 2);
  b.Entry(273, kLong, 1, 8);
  b.Entry(277, kShort, 1, 3);
  b.Entry(278, kLong, 1, fHeight);
  b.Entry(279, kLong, 1, fBytesPerRow * fHeight);
  b.Entry(282, kRational, 1, d + kValuesAt);
  b.Entry(283, kRational, 1, d + kValuesAt + 8);
  b.Entry(296, kShort, 1, 2);
  DirectoryEnd(b, fXResolution, fYResolution);
  // One size per sample: 24 bits per pixel gives 8 three times, 48 gives 16.
  for (int i = 0; i < 3; ++i) b.Put(fBitsPerPixel / 3, 2);
  WriteDirectory(fStream, fLinesWritten, fHeight, fBytesPerRow, b);
}

void RGBTIFFWriter::WriteFromAccessors(ITIFFBitmapAccessor* bitmap) {
  WriteLines(*this, bitmap, [&](uint32_t width, uint32_t height, double x, double y, uint32_t bits, uint32_t bytes) {
    Start(width, height, x, y, bits, bytes);
  });
}

}  // namespace TIFFUtils
