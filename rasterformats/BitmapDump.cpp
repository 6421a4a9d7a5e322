/*
 * Turns a one-bit BMP into a 16-colour TIFF: fustytest settles both paths, loads the pixel map and
 * passes it to DumpBitmap4, which writes it row by row.
 */
#include "BitmapDump.h"

#include <algorithm>
#include <vector>

#include "BMPBitmapReader.h"
#include "SpecialFolders.h"
#include "TIFFUtils.h"

namespace {

// Entry 0 white, 1 black, 2 green, 3 red, the rest black.
const uint8_t kRed[16] = {255, 0, 0, 255};
const uint8_t kGreen[16] = {255, 0, 255, 0};
const uint8_t kBlue[16] = {255, 0, 0, 0};

UTF8String InTemporaryFolder(const UTF8String& path, const char* name) {
  return path.empty() ? File::GetTempFolderHelper() + UTF8String(name) : path;
}

}  // namespace

void DumpBitmap4(const PixelMap<1>* map, const char* path) {
  StdioRandomAccessStream stream;
  stream.Open(path, "wb");
  const uint32_t width = map->Width(), height = map->Height();
  // Rounded up for odd widths: 5 pixels take 3 bytes, and the last low nibble stays 0, which is
  // white.
  const uint32_t rowBytes = (width + 1) / 2;
  TIFFUtils::IndexedColorTIFFWriter writer(&stream);
  writer.Start(width, height, 72, 72, 4, rowBytes, 16, kRed, kGreen, kBlue);
  std::vector<uint8_t> row(rowBytes);
  for (uint32_t y = 0; y < height; ++y) {
    // The buffer serves every row and pixels are only OR-ed into it, so without clearing, black
    // pixels would carry over from the row above.
    std::fill(row.begin(), row.end(), 0);
    for (uint32_t k = 0; k < width; ++k)
      if (map->Get(k, y)) row[k / 2] |= k % 2 ? 0x01 : 0x10;
    writer.NextScanLine(row.data());
  }
  writer.Finish();
}

std::pair<UTF8String, UTF8String> FustyTestPaths(const UTF8String& input, const UTF8String& output) {
  return {InTemporaryFolder(input, "000.bmp"), InTemporaryFolder(output, "000.tif")};
}

bool fustytest(const UTF8String& input, const UTF8String& output) {
  const auto [in, out] = FustyTestPaths(input, output);
  StdioRandomAccessStream stream;
  stream.Open(in.c_str(), "rb");
  const std::shared_ptr<PixelMap<1>> map = ReadBitmapBMP(&stream, 16, 50);
  // Returning here comes before the output is opened, so a failed read leaves an existing output
  // file untouched.
  if (!map) return false;
  DumpBitmap4(map.get(), out.c_str());
  return true;
}
