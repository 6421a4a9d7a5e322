#pragma once
// Row converters between the pixel layouts of tiled images (gray and alpha or RGBA,
// 8 or 16 bits a sample, colour premultiplied), cairo ARGB32 rows, BGRA8, RGBA8 and
// RGBA16 rows, raster file rows and planar sample blocks. ST is the sample type
// (unsigned char or unsigned short), SPP the samples per pixel (2 or 4).
//
// Transfer functions (names ending in IntoImage, OutOfImage, FromCairo, ToCairo)
// take the outside row first and the image's pixels second, whichever way the data
// flows; all other converters take the destination first. Counts are pixels unless
// said otherwise. Widening multiplies by 257, narrowing keeps the high byte.
#include <array>
#include <cstdint>

namespace PixelFormatTransform {

// Entry 0 is 0, entry a is floor(255 x 65536 / a) + 1.
extern const std::array<int32_t, 256> gAlphaReciprocals;

// The shape every transfer function has, so that callers can hold four of them in
// the order 8-bit GA, 8-bit RGBA, 16-bit GA, 16-bit RGBA.
typedef void (*RowTransfer)(void* outside, void* image, uint32_t pixels);

template <class ST>
void RGBtoRGBA(ST* dst, const ST* src, uint32_t pixels, ST alpha);
template <class ST>
void GtoGA(ST* dst, const ST* src, uint32_t pixels, ST alpha);
// Gray = (77 R + 151 G + 28 B) >> 8 of the stored (premultiplied) colour; alpha copied.
template <class ST>
void RGBAtoGA(ST* dst, const ST* src, uint32_t pixels);
// Copies the first COPY samples of each SRC-sample pixel into DST-sample pixels
// (instances <ST,3,3,4> and <ST,4,4,4>).
template <class ST, unsigned DST, unsigned COPY, unsigned SRC>
void PixelSamplesCopy(ST* dst, const ST* src, uint64_t pixels);
// Each sample to its high byte; the count is samples.
void Samples16To8(unsigned char* dst, const unsigned short* src, uint32_t samples);

// Premultiplied source over the destination, in place.
template <class ST, unsigned SPP>
void CompositePixels(ST* dst, const ST* src, uint32_t pixels);

template <class ST, unsigned SPP>
void TransferFromCairo(void* cairo, void* image, uint32_t pixels);
// B, G, R, A bytes to R, G, B, A bytes (the 8-bit RGBA TransferFromCairo): sixteen bytes
// at a time with SSE2, and its scalar twin.
void SwapRedAndBlueSSE2(unsigned char* dst, const unsigned char* src, uint32_t pixels);
void SwapRedAndBlueScalar(unsigned char* dst, const unsigned char* src, uint32_t pixels);
// TransferFromCairo into a stack buffer, then CompositePixels over the image row.
// A run longer than the buffer is reported and done in buffer-sized pieces.
template <class ST, unsigned SPP>
void CompositeFromCairo(void* cairo, void* image, uint32_t pixels);
template <class ST, unsigned SPP>
void TransferToCairo(void* cairo, void* image, uint32_t pixels);
// The pixels a CompositeFromCairo run may have without being split.
template <class ST, unsigned SPP>
constexpr uint32_t CompositeFromCairoMaxPixels() {
  return 4096 / (sizeof(ST) * SPP);
}

template <class ST, unsigned SPP>
void BGRA8PixelTransferOutOfImage(void* bgra8, void* image, uint32_t pixels);
template <class ST, unsigned SPP>
void RGBA8PixelTransferOutOfImage(void* rgba8, void* image, uint32_t pixels);
template <class ST, unsigned SPP>
void RGBA16PixelTransferOutOfImage(void* rgba16, void* image, uint32_t pixels);
template <class ST, unsigned SPP>
void IdentityPixelTransferIntoImage(void* outside, void* image, uint32_t pixels);
template <class ST, unsigned SPP>
void IdentityPixelTransferOutOfImage(void* outside, void* image, uint32_t pixels);

// Premultiplied RGBA8 to straight RGB (3 bytes a pixel; white where alpha is 0) and
// a mask of the alpha bytes.
void SeparatePremultipliedRGBA8IntoRGBAndMask(const unsigned char* src, unsigned char* rgb, unsigned char* mask,
                                              uint32_t pixels);
// Straight to premultiplied colour, in place: c = (c a + full / 2) / full.
template <class ST>
void MultiplyAlphaRGBA(ST* pixels, uint32_t count);
// Each sample times the double nearest 1 / full, rounded to float; the count is samples.
template <class ST>
void SamplesIntToFloat(float* dst, const ST* src, uint32_t samples);

// Delta coding of a run of samples taken as one sequence, modulo 2^bits.
template <class ST>
void ApplyHorizontalDifferencingPredictor(ST* samples, uint32_t count);
template <class ST>
void RemoveHorizontalDifferencingPredictor(ST* samples, uint32_t count);

// Sample k of pixel i goes to dst[k n + i]; the interlacing functions invert it.
template <class ST, unsigned SPP>
void DeinterlaceSamples(ST* dst, const ST* src, uint32_t pixels);
template <class ST, unsigned SPP>
void InterlaceSamples(ST* dst, const ST* src, uint32_t pixels);
template <class ST>
void Deinterlace4Samples(ST* dst, const ST* src, uint32_t pixels);
template <class ST>
void Interlace4Samples(ST* dst, const ST* src, uint32_t pixels);

// Byte reversal of 8-, 16-, 32- and 64-bit samples (8-bit: unchanged).
template <class ST>
void SwapSamplesEndianScalar(ST* samples, uint32_t count);
template <class ST>
ST SwapSampleEndian(ST sample);

}  // namespace PixelFormatTransform
