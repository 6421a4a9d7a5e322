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
#include <emmintrin.h>

#include <array>
#include <cstddef>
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
// SwapRedAndBlueInline (below) is its body, for callers that walk many short runs.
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

namespace swap_detail {

// Each pixel's 16-bit halves exchanged, then bytes 0 and 2 taken from that and bytes 1
// and 3 from w: w ^ ((turned ^ w) & moved). Written so, no operand needs a register copy.
inline __m128i Swap(__m128i w, __m128i moved) {
  const __m128i turned =
      _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_xor_si128(w, _mm_and_si128(_mm_xor_si128(turned, w), moved));
}

// One cache line of 16 pixels: four loads, then four stores.
inline void SwapLine(unsigned char* dst, const unsigned char* src, __m128i moved) {
  const __m128i* s = reinterpret_cast<const __m128i*>(src);
  const __m128i w0 = _mm_loadu_si128(s), w1 = _mm_loadu_si128(s + 1);
  const __m128i w2 = _mm_loadu_si128(s + 2), w3 = _mm_loadu_si128(s + 3);
  __m128i* d = reinterpret_cast<__m128i*>(dst);
  _mm_storeu_si128(d, Swap(w0, moved));
  _mm_storeu_si128(d + 1, Swap(w1, moved));
  _mm_storeu_si128(d + 2, Swap(w2, moved));
  _mm_storeu_si128(d + 3, Swap(w3, moved));
}

}  // namespace swap_detail

// The SSE2 swap: two lines a step (a whole 32-pixel tile row), then one, then 4 pixels at
// a time; the loops count with the pointers alone, so a step has little besides its vector
// work.
inline __attribute__((always_inline)) void SwapRedAndBlueInline(unsigned char* dst, const unsigned char* src,
                                                                uint32_t pixels) {
  const __m128i moved = _mm_set1_epi32(0x00FF00FF);
  for (const unsigned char* const pairs = src + 128 * std::size_t(pixels / 32); src != pairs;
       src += 128, dst += 128) {
    swap_detail::SwapLine(dst, src, moved);
    swap_detail::SwapLine(dst + 64, src + 64, moved);
  }
  if (pixels & 16) {
    swap_detail::SwapLine(dst, src, moved);
    src += 64;
    dst += 64;
  }
  for (const unsigned char* const quads = src + 16 * std::size_t((pixels & 15) / 4); src != quads;
       src += 16, dst += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     swap_detail::Swap(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), moved));
  if (pixels & 3) SwapRedAndBlueScalar(dst, src, pixels & 3);
}

}  // namespace PixelFormatTransform
