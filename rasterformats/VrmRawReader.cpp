// VrmRaw: raw 8-bit RGB rows of a global grid, bare or after a 128-byte header that
// is either all zero or "VrmR" with the extent and the size (big-endian).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "VrmRasterFormat.h"

namespace VrmRasterFormat {

namespace {

constexpr uint64_t kHeaderBytes = 128;

// The integer square root of n.
uint64_t SquareRoot(uint64_t n) {
  uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
  while (r > 0 && static_cast<unsigned __int128>(r) * r > n) --r;
  while (static_cast<unsigned __int128>(r + 1) * (r + 1) <= n) ++r;
  return r;
}

// The b of a size that is 6 b^2 with b >= 1, else 0.
uint64_t SideOfSize(uint64_t size) {
  if (size == 0 || size % 6 != 0) return 0;
  const uint64_t b = SquareRoot(size / 6);
  return b * b == size / 6 ? b : 0;
}

uint64_t BigEndian(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

double BigEndianDouble(const uint8_t* p) {
  const uint64_t bits = BigEndian(p, 8);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

class VrmRawReader final : public IVrmRawReader {
 public:
  explicit VrmRawReader(IVirtualIO* stream) : fStream(stream) { fValid = Recognize(); }
  bool Valid() const { return fValid; }

  const char* GetReaderName() override { return "VrmRaw"; }
  ColorSpace GetColorSpace() override { return kRGBSpace; }
  unsigned GetBitsPerSample() override { return 8; }
  unsigned GetSamplesPerPixel() override { return 3; }
  bool HasAlpha() override { return false; }
  void EnableAlpha() override {}
  unsigned GetWidth() override { return fWidth; }
  unsigned GetHeight() override { return fHeight; }
  bool GetResolution(double&, double&, ResolutionUnits&) override { return false; }
  unsigned GetScanLineBytes() override { return fWidth * 3; }
  bool GetNextScanLine(void* row) override;
  bool SupportsSeekToScanLine() override { return true; }
  void SeekToScanLine(unsigned row) override { fNextRow = row; }

  bool HasHeader() override { return fHasHeader; }
  double GetWest() override { return fWest; }
  double GetEast() override { return fEast; }
  double GetNorth() override { return fNorth; }
  double GetSouth() override { return fSouth; }

 private:
  bool Recognize();
  // A grid of 2 side x side pixels whose rows the interface can describe.
  bool SetSquareGrid(uint64_t side);
  bool SetSize(uint64_t width, uint64_t height);

  IVirtualIO* fStream;
  uint32_t fNextRow = 0;
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  uint64_t fSize = 0;
  bool fValid = false;
  bool fHasHeader = false;
  double fWest = -180;
  double fEast = 180;
  double fSouth = -90;
  double fNorth = 90;
};

bool VrmRawReader::SetSize(uint64_t width, uint64_t height) {
  // The row's byte count must fit the interface's unsigned result.
  if (width == 0 || height == 0 || width * 3 > UINT32_MAX || height > UINT32_MAX) return false;
  fWidth = static_cast<uint32_t>(width);
  fHeight = static_cast<uint32_t>(height);
  return true;
}

bool VrmRawReader::SetSquareGrid(uint64_t side) { return side >= 1 && SetSize(2 * side, side); }

bool VrmRawReader::Recognize() {
  fSize = fStream->GetSize();
  // Row offsets are stream positions, which are signed.
  if (fSize > static_cast<uint64_t>(INT64_MAX)) return false;
  if (const uint64_t b = SideOfSize(fSize)) return SetSquareGrid(b);
  if (fSize <= kHeaderBytes) return false;

  uint8_t header[kHeaderBytes];
  if (fStream->Seek(0, 0) != 0 || fStream->Read(header, kHeaderBytes) != kHeaderBytes || fStream->Seek(0, 0) != 0)
    return false;
  fHasHeader = true;

  const uint64_t rest = fSize - kHeaderBytes;
  bool allZero = true;
  for (uint8_t byte : header) allZero = allZero && byte == 0;
  if (allZero) {
    if (const uint64_t d = SideOfSize(rest)) return SetSquareGrid(d);
  }

  if (std::memcmp(header, "VrmR", 4) != 0) return false;
  const double west = BigEndianDouble(header + 8);
  const double north = BigEndianDouble(header + 16);
  const double east = BigEndianDouble(header + 24);
  const double south = BigEndianDouble(header + 32);
  const uint64_t width = BigEndian(header + 40, 4);
  const uint64_t height = BigEndian(header + 44, 4);
  // width x height fits 64 bits; the three bytes per pixel are checked by division.
  if (rest % 3 != 0 || rest / 3 != width * height) return false;
  // Written so that a NaN fails as well.
  if (!(std::fabs(west) <= 180 && std::fabs(east) <= 180 && std::fabs(north) <= 90 && std::fabs(south) <= 90 &&
        south <= north))
    return false;
  if (!SetSize(width, height)) return false;
  fWest = west;
  fEast = east;
  fNorth = north;
  fSouth = south;
  return true;
}

bool VrmRawReader::GetNextScanLine(void* row) {
  const uint32_t r = fNextRow++;
  if (r >= fHeight) return false;
  const uint64_t rowBytes = uint64_t{fWidth} * 3;
  const int64_t offset = static_cast<int64_t>((fHasHeader ? kHeaderBytes : 0) + r * rowBytes);
  return fStream->Seek(offset, 0) == offset && fStream->Read(row, rowBytes) == rowBytes;
}

}  // namespace

IVrmRawReader* VrmRawReaderFactory(IVirtualIO* stream) {
  if (!stream) return nullptr;
  auto* reader = new VrmRawReader(stream);
  if (reader->Valid()) return reader;
  DisposeReaderWriter(reader);
  return nullptr;
}

}  // namespace VrmRasterFormat
