#pragma once
// Sample access and plane layouts shared by the raster readers and writers.
#include <cstdint>
#include <cstring>
#include <string>

#include "VrmRasterFormat.h"

namespace VrmRasterFormat {

// The text of a refusal reason, printf-style.
std::string RefusalText(const char* format, ...) __attribute__((format(printf, 1, 2)));

template <class T>
T LoadSample(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void StoreSample(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// The layout a scan-line reader reports: its size, colour space and samples, with
// alpha delivered as one more sample once it is enabled.
template <class Interface>
class ScanLineLayout : public Interface {
 public:
  ColorSpace GetColorSpace() override { return fColorSpace; }
  unsigned GetBitsPerSample() override { return fBits; }
  unsigned GetSamplesPerPixel() override { return fSamples; }
  bool HasAlpha() override { return fHasAlpha; }
  void EnableAlpha() override {
    if (fHasAlpha && !fAlphaEnabled) {
      fAlphaEnabled = true;
      ++fSamples;
    }
  }
  unsigned GetWidth() override { return fWidth; }
  unsigned GetHeight() override { return fHeight; }

 protected:
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  ColorSpace fColorSpace = kGrayscaleSpace;
  uint16_t fBits = 0;
  uint16_t fSamples = 0;
  bool fHasAlpha = false;
  bool fAlphaEnabled = false;
};

// Seeks from the start; false unless the stream lands on the position.
inline bool SeekTo(IVirtualIO* stream, uint64_t position) {
  return position <= INT64_MAX && stream->Seek(static_cast<int64_t>(position), 0) == static_cast<int64_t>(position);
}

// Interleaves N planes of width samples into chunky pixels (toChunky), or splits
// chunky pixels into N planes.
template <class T, unsigned N, bool toChunky>
void ConvertPlanes(uint8_t* chunky, uint8_t* const* planes, uint32_t width) {
  for (uint64_t x = 0; x < width; ++x)
    for (unsigned i = 0; i < N; ++i) {
      uint8_t* plane = planes[i] + x * sizeof(T);
      if (toChunky)
        std::memcpy(chunky, plane, sizeof(T));
      else
        std::memcpy(plane, chunky, sizeof(T));
      chunky += sizeof(T);
    }
}

// The same for n from 1 to 5.
template <class T, bool toChunky>
void ConvertPlanes(uint8_t* chunky, uint8_t* const* planes, uint32_t width, unsigned n) {
  switch (n) {
    case 1:
      return ConvertPlanes<T, 1, toChunky>(chunky, planes, width);
    case 2:
      return ConvertPlanes<T, 2, toChunky>(chunky, planes, width);
    case 3:
      return ConvertPlanes<T, 3, toChunky>(chunky, planes, width);
    case 4:
      return ConvertPlanes<T, 4, toChunky>(chunky, planes, width);
    default:
      return ConvertPlanes<T, 5, toChunky>(chunky, planes, width);
  }
}

template <class T>
void PlanarToChunkyPixels(uint8_t* const* planes, uint8_t* out, uint32_t width, unsigned n) {
  ConvertPlanes<T, true>(out, planes, width, n);
}

template <class T>
void ChunkyToPlanarPixels(const uint8_t* in, uint8_t* const* planes, uint32_t width, unsigned n) {
  ConvertPlanes<T, false>(const_cast<uint8_t*>(in), planes, width, n);
}

// Complements the first n planes (inks stored as 0 for full ink).
template <class T>
void ComplementPlanes(uint8_t* const* planes, unsigned n, uint32_t width) {
  constexpr T kMax = static_cast<T>(~T{0});
  for (unsigned i = 0; i < n; ++i)
    for (uint64_t x = 0; x < width; ++x) {
      uint8_t* p = planes[i] + x * sizeof(T);
      StoreSample<T>(p, static_cast<T>(kMax - LoadSample<T>(p)));
    }
}

}  // namespace VrmRasterFormat
