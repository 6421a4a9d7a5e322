/*
 * Converts runs of pixels between the image's own layouts, gray-alpha or RGBA in 8 or 16 bits with
 * alpha last, and outside layouts such as cairo's B, G, R, A bytes. It also composites, applies
 * and removes premultiplied alpha, and rearranges samples by differencing, splitting into planes
 * and byte swapping. The transfer functions take the outside buffer first and the image second,
 * whichever way the data flows. CompositeFromCairo joins two steps, a transfer into a stack buffer
 * and CompositePixels. No function keeps state between calls, and the explicit instantiations at
 * the end decide which template versions can be linked.
 */
#include "PixelFormatTransform.h"

#include <array>
#include <cstring>
#include <emmintrin.h>

#include "VrmAssert.h"

namespace PixelFormatTransform {

namespace {

// Entry a is 255 / a with 16 fraction bits, rounded down and then raised by 1. Without the 1, a
// full component could fall short: for a = 254 the quotient is 65794, and 254 * 65794 >> 16 gives
// 254, while 254 * 65795 >> 16 gives 255. Entry 0 stays 0 and is not meant as a divisor.
constexpr std::array<int32_t, 256> MakeAlphaReciprocals() {
  std::array<int32_t, 256> table{};
  for (unsigned a = 1; a < 256; ++a) table[a] = int32_t(255u * 65536u / a + 1u);
  return table;
}

// The value of an opaque alpha or a full component in the sample type.
template <class ST>
constexpr uint32_t Full() {
  return sizeof(ST) == 1 ? 0xFFu : 0xFFFFu;
}

// One byte of a cairo pixel as a sample of the image's width.
template <class ST>
inline ST Widen(unsigned char byte) {
  // 257 is 0x101, so the byte is repeated in both halves: 0xAB becomes 0xABAB and 255 becomes
  // 65535, keeping full scale full.
  return static_cast<ST>(sizeof(ST) == 1 ? byte : byte * 257u);
}
// One image sample as a byte.
template <class ST>
inline unsigned char Narrow(ST sample) {
  // Keeps the high byte, which exactly undoes Widen.
  return static_cast<unsigned char>(sizeof(ST) == 1 ? sample : sample >> 8);
}

// Gray given out as colour: R, G and B (in either order) the gray, then the alpha.
template <class Out>
inline void PutGrayAsColour(Out* out, Out gray, Out alpha) {
  out[0] = gray;
  out[1] = gray;
  out[2] = gray;
  out[3] = alpha;
}

}  // namespace

// The initialiser is a constant expression, so the table is ready before any dynamic
// initialisation runs.
const std::array<int32_t, 256> gAlphaReciprocals = MakeAlphaReciprocals();

// The output grows faster than the input is read, so dst must not be the same memory as src: the
// second pixel's source would already be overwritten. The alpha is on the scale of ST, 255 or
// 65535 for opaque.
template <class ST>
void RGBtoRGBA(ST* dst, const ST* src, uint32_t pixels, ST alpha) {
  for (uint32_t i = 0; i < pixels; ++i, dst += 4, src += 3) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = alpha;
  }
}

template <class ST>
void GtoGA(ST* dst, const ST* src, uint32_t pixels, ST alpha) {
  for (uint32_t i = 0; i < pixels; ++i, dst += 2) {
    dst[0] = src[i];
    dst[1] = alpha;
  }
}

template <class ST>
void RGBAtoGA(ST* dst, const ST* src, uint32_t pixels) {
  for (uint32_t i = 0; i < pixels; ++i, dst += 2, src += 4) {
    // The weights add up to 256, so the shift brings white back to full: 255 * 256 >> 8 = 255.
    // With 16-bit samples the sum still fits in 32 bits.
    dst[0] = static_cast<ST>((77u * src[0] + 151u * src[1] + 28u * src[2]) >> 8);
    dst[1] = src[3];
  }
}

// DST and SRC are the samples per pixel on each side and COPY the number taken from the front of
// each pixel. With 3, 3, 4 this drops the alpha; when DST exceeds COPY, the remaining destination
// samples are left untouched.
template <class ST, unsigned DST, unsigned COPY, unsigned SRC>
void PixelSamplesCopy(ST* dst, const ST* src, uint64_t pixels) {
  static_assert(COPY <= DST && COPY <= SRC);
  if constexpr (DST == COPY && SRC == COPY) {
    // An empty run may come with null pointers, which memcpy must not be given even for 0 bytes.
    if (pixels > 0) std::memcpy(dst, src, pixels * COPY * sizeof(ST));
  } else {
    for (uint64_t i = 0; i < pixels; ++i, dst += DST, src += SRC)
      for (unsigned k = 0; k < COPY; ++k) dst[k] = src[k];
  }
}

// Drops the low byte without rounding: 0x12FF becomes 0x12.
void Samples16To8(unsigned char* dst, const unsigned short* src, uint32_t samples) {
  for (uint32_t i = 0; i < samples; ++i) dst[i] = static_cast<unsigned char>(src[i] >> 8);
}

// Source-over for premultiplied pixels: the source plus what its alpha lets through of the
// destination. Neither side's colour may exceed its own alpha, or the sum can pass full scale and
// wrap in the cast.
template <class ST, unsigned SPP>
void CompositePixels(ST* dst, const ST* src, uint32_t pixels) {
  constexpr uint32_t full = Full<ST>();
  for (uint32_t i = 0; i < pixels; ++i, dst += SPP, src += SPP) {
    const uint32_t sa = src[SPP - 1], da = dst[SPP - 1];
    // The formula's own answers where it needs no arithmetic: an opaque source
    // replaces, a wholly zero one (nothing drawn) keeps.
    if (sa == full) {
      std::memcpy(dst, src, SPP * sizeof(ST));
      continue;
    }
    if (sa == 0) {
      // Alpha 0 alone is not enough to skip: colour with zero alpha still goes through the
      // formula, where keep is full and the source is simply added.
      bool zero = true;
      for (unsigned k = 0; k + 1 < SPP; ++k) zero &= src[k] == 0;
      if (zero) continue;
    }
    const uint32_t keep = full - sa;
    // In 8 bits, source 64 with alpha 128 over destination 200 gives 200 * 127 / 255 = 99, plus 64
    // = 163. The 16-bit product is at most 65535 * 65535, which just fits in 32 bits.
    for (unsigned k = 0; k + 1 < SPP; ++k) dst[k] = static_cast<ST>(uint32_t(dst[k]) * keep / full + src[k]);
    dst[SPP - 1] = static_cast<ST>(sa + da - sa * da / full);
  }
}

// B, G, R, A words to R, G, B, A words: bytes 0 and 2 change places.
inline uint32_t SwapRedAndBlue(uint32_t w) { return (w & 0xFF00FF00u) | ((w >> 16) & 0xFFu) | ((w & 0xFFu) << 16); }

// Copying each pixel through a word with memcpy asks for no alignment. The swap is its own
// inverse, so it serves both directions, and dst may equal src because each pixel is loaded before
// it is stored. The masks assume a little-endian machine.
void SwapRedAndBlueScalar(unsigned char* dst, const unsigned char* src, uint32_t pixels) {
  for (uint32_t i = 0; i < pixels; ++i) {
    uint32_t w;
    std::memcpy(&w, src + 4 * std::size_t(i), 4);
    w = SwapRedAndBlue(w);
    std::memcpy(dst + 4 * std::size_t(i), &w, 4);
  }
}

void SwapRedAndBlueSSE2(unsigned char* dst, const unsigned char* src, uint32_t pixels) {
  SwapRedAndBlueInline(dst, src, pixels);
}

// Overwrites the image pixels; CompositeFromCairo is the variant that blends.
template <class ST, unsigned SPP>
void TransferFromCairo(void* cairo, void* image, uint32_t pixels) {
  if constexpr (sizeof(ST) == 1 && SPP == 4) {
    // The 8-bit RGBA case only reorders bytes, so the bulk swap does it. Note the reversed
    // arguments: the image is the destination.
    SwapRedAndBlueInline(static_cast<unsigned char*>(image), static_cast<const unsigned char*>(cairo), pixels);
    return;
  }
  const unsigned char* c = static_cast<const unsigned char*>(cairo);
  ST* p = static_cast<ST*>(image);
  for (uint32_t i = 0; i < pixels; ++i, c += 4, p += SPP) {
    if constexpr (SPP == 2) {
      // A gray image takes the green byte alone, which loses nothing as long as red, green and
      // blue are equal, as TransferToCairo writes them.
      p[0] = Widen<ST>(c[1]);
      p[1] = Widen<ST>(c[3]);
    } else {
      p[0] = Widen<ST>(c[2]);
      p[1] = Widen<ST>(c[1]);
      p[2] = Widen<ST>(c[0]);
      p[3] = Widen<ST>(c[3]);
    }
  }
}

template <class ST, unsigned SPP>
void CompositeFromCairo(void* cairo, void* image, uint32_t pixels) {
  // Holds the converted pixels before blending. The alignment also lets the bytes be used as
  // 16-bit samples.
  alignas(16) unsigned char buffer[4096];
  constexpr uint32_t most = CompositeFromCairoMaxPixels<ST, SPP>();
  // The whole request is expected to fit in the buffer: up to 512 pixels for four 16-bit samples,
  // or 2048 for two 8-bit ones.
  if (!(sizeof(ST) * SPP * uint64_t(pixels) <= sizeof(buffer)))
    ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, "sizeof (ST) * SPP * pixels <= sizeof (buffer)");
  unsigned char* c = static_cast<unsigned char*>(cairo);
  ST* p = static_cast<ST*>(image);
  while (pixels > 0) {
    // TransferFromCairo does not know the buffer's size, so the length of each run is what keeps
    // it inside.
    const uint32_t run = pixels < most ? pixels : most;
    TransferFromCairo<ST, SPP>(c, buffer, run);
    CompositePixels<ST, SPP>(p, reinterpret_cast<const ST*>(buffer), run);
    c += 4 * run;
    p += SPP * run;
    pixels -= run;
  }
}

// The reverse of TransferFromCairo. Samples of 16 bits lose their low byte, so a trip through
// cairo and back does not restore them exactly.
template <class ST, unsigned SPP>
void TransferToCairo(void* cairo, void* image, uint32_t pixels) {
  unsigned char* c = static_cast<unsigned char*>(cairo);
  const ST* p = static_cast<const ST*>(image);
  for (uint32_t i = 0; i < pixels; ++i, c += 4, p += SPP) {
    if constexpr (SPP == 2) {
      PutGrayAsColour(c, Narrow<ST>(p[0]), Narrow<ST>(p[1]));
    } else {
      c[0] = Narrow<ST>(p[2]);
      c[1] = Narrow<ST>(p[1]);
      c[2] = Narrow<ST>(p[0]);
      c[3] = Narrow<ST>(p[3]);
    }
  }
}

template <class ST, unsigned SPP>
void BGRA8PixelTransferOutOfImage(void* bgra8, void* image, uint32_t pixels) {
  TransferToCairo<ST, SPP>(bgra8, image, pixels);
}

template <class ST, unsigned SPP>
void RGBA8PixelTransferOutOfImage(void* rgba8, void* image, uint32_t pixels) {
  unsigned char* out = static_cast<unsigned char*>(rgba8);
  const ST* p = static_cast<const ST*>(image);
  if constexpr (SPP == 4) {
    if constexpr (sizeof(ST) == 1) {
      if (pixels > 0) std::memcpy(out, p, 4 * std::size_t(pixels));
    } else {
      Samples16To8(out, p, 4 * pixels);
    }
  } else {
    // In gray pixels bytes 0 and 2 are equal, so B, G, R, A and R, G, B, A order coincide.
    TransferToCairo<ST, 2>(rgba8, image, pixels);  // the same bytes
  }
}

template <class ST, unsigned SPP>
void RGBA16PixelTransferOutOfImage(void* rgba16, void* image, uint32_t pixels) {
  unsigned short* out = static_cast<unsigned short*>(rgba16);
  const ST* p = static_cast<const ST*>(image);
  // The same widening as Widen: an 8-bit 128 becomes 32896, while 16-bit samples pass unchanged.
  constexpr unsigned widen = sizeof(ST) == 1 ? 257u : 1u;
  if constexpr (SPP == 4) {
    if constexpr (sizeof(ST) == 2) {
      if (pixels > 0) std::memcpy(out, p, 8 * std::size_t(pixels));
    } else {
      for (uint32_t i = 0; i < 4 * pixels; ++i) out[i] = static_cast<unsigned short>(p[i] * widen);
    }
  } else {
    for (uint32_t i = 0; i < pixels; ++i, out += 4, p += 2)
      PutGrayAsColour(out, static_cast<unsigned short>(p[0] * widen), static_cast<unsigned short>(p[1] * widen));
  }
}

// The layouts are equal, so whole pixels are copied. The outside buffer is still the first
// argument, although here it is the source.
template <class ST, unsigned SPP>
void IdentityPixelTransferIntoImage(void* outside, void* image, uint32_t pixels) {
  if (pixels > 0) std::memcpy(image, outside, std::size_t(pixels) * SPP * sizeof(ST));
}

template <class ST, unsigned SPP>
void IdentityPixelTransferOutOfImage(void* outside, void* image, uint32_t pixels) {
  if (pixels > 0) std::memcpy(outside, image, std::size_t(pixels) * SPP * sizeof(ST));
}

// Divides the alpha back out of the colours and puts it in a mask of its own, one byte per pixel
// beside three bytes of colour.
void SeparatePremultipliedRGBA8IntoRGBAndMask(const unsigned char* src, unsigned char* rgb, unsigned char* mask,
                                              uint32_t pixels) {
  for (uint32_t i = 0; i < pixels; ++i, src += 4, rgb += 3) {
    const unsigned a = src[3];
    mask[i] = static_cast<unsigned char>(a);
    if (a == 0) {
      // With alpha 0 the original colour cannot be recovered, so the pixel is given out as white.
      rgb[0] = rgb[1] = rgb[2] = 255;
    } else if (a == 255) {
      rgb[0] = src[0];
      rgb[1] = src[1];
      rgb[2] = src[2];
    } else {
      const uint32_t r = static_cast<uint32_t>(gAlphaReciprocals[a]);
      // Multiplying by the reciprocal replaces a division: colour 64 at alpha 128 gives 64 *
      // 130561 >> 16 = 127. The result stays within a byte only if the colour does not exceed its
      // alpha, as premultiplied data promises.
      for (unsigned k = 0; k < 3; ++k) rgb[k] = static_cast<unsigned char>((src[k] * r) >> 16);
    }
  }
}

template <class ST>
void MultiplyAlphaRGBA(ST* pixels, uint32_t count) {
  constexpr uint32_t full = Full<ST>();
  for (uint32_t i = 0; i < count; ++i, pixels += 4) {
    const uint32_t a = pixels[3];
    // Adding half of full before dividing rounds to the nearest value: 200 at alpha 128 gives
    // (25600 + 127) / 255 = 100. Even the largest 16-bit case fits in 32 bits. The alpha itself is
    // left as it is.
    for (unsigned k = 0; k < 3; ++k) pixels[k] = static_cast<ST>((pixels[k] * a + full / 2) / full);
  }
}

template <class ST>
void SamplesIntToFloat(float* dst, const ST* src, uint32_t samples) {
  // The product is formed in double and rounded to float once, so a full sample comes out as
  // exactly 1.
  const double k = 1.0 / double(Full<ST>());
  for (uint32_t i = 0; i < samples; ++i) dst[i] = static_cast<float>(double(src[i]) * k);
}

// Replaces each sample by its difference from the one before, modulo the sample's range: 8-bit 10,
// 12, 9 become 10, 2, 253. It runs from the end so that samples[i - 1] still has its original
// value. The first sample is kept, and the loop condition also copes with a count of 0.
template <class ST>
void ApplyHorizontalDifferencingPredictor(ST* samples, uint32_t count) {
  for (uint32_t i = count; i-- > 1;) samples[i] = static_cast<ST>(samples[i] - samples[i - 1]);
}

// Runs forward, since each sum needs the predecessor already restored: 10, 2, 253 give back 10, 12
// and 265 - 256 = 9.
template <class ST>
void RemoveHorizontalDifferencingPredictor(ST* samples, uint32_t count) {
  for (uint32_t i = 1; i < count; ++i) samples[i] = static_cast<ST>(samples[i] + samples[i - 1]);
}

// Writes four planes of the given number of pixels back to back, so dst needs room for 4 * pixels
// samples and must not overlap src.
template <class ST>
void Deinterlace4Samples(ST* dst, const ST* src, uint32_t pixels) {
  ST* plane1 = dst + pixels;
  ST* plane2 = plane1 + pixels;
  ST* plane3 = plane2 + pixels;
  for (uint32_t i = 0; i < pixels; ++i, src += 4) {
    dst[i] = src[0];
    plane1[i] = src[1];
    plane2[i] = src[2];
    plane3[i] = src[3];
  }
}

// Undoes Deinterlace4Samples; pixels must be the same count as there, because it fixes where each
// plane starts.
template <class ST>
void Interlace4Samples(ST* dst, const ST* src, uint32_t pixels) {
  const ST* plane1 = src + pixels;
  const ST* plane2 = plane1 + pixels;
  const ST* plane3 = plane2 + pixels;
  for (uint32_t i = 0; i < pixels; ++i, dst += 4) {
    dst[0] = src[i];
    dst[1] = plane1[i];
    dst[2] = plane2[i];
    dst[3] = plane3[i];
  }
}

template <class ST, unsigned SPP>
void DeinterlaceSamples(ST* dst, const ST* src, uint32_t pixels) {
  if constexpr (SPP == 4) {
    Deinterlace4Samples<ST>(dst, src, pixels);
  } else {
    // The same layout for other sample counts: sample k of pixel i goes to k * pixels + i. The
    // index is widened first so that it cannot wrap in 32 bits.
    for (uint32_t i = 0; i < pixels; ++i, src += SPP)
      for (unsigned k = 0; k < SPP; ++k) dst[std::size_t(k) * pixels + i] = src[k];
  }
}

template <class ST, unsigned SPP>
void InterlaceSamples(ST* dst, const ST* src, uint32_t pixels) {
  if constexpr (SPP == 4) {
    Interlace4Samples<ST>(dst, src, pixels);
  } else {
    for (uint32_t i = 0; i < pixels; ++i, dst += SPP)
      for (unsigned k = 0; k < SPP; ++k) dst[k] = src[std::size_t(k) * pixels + i];
  }
}

// Swapping twice restores the value, so the same call converts to and from the foreign order:
// 0x1234 becomes 0x3412.
template <class ST>
ST SwapSampleEndian(ST sample) {
  if constexpr (sizeof(ST) == 1) {
    return sample;
  } else if constexpr (sizeof(ST) == 2) {
    return static_cast<ST>(__builtin_bswap16(sample));
  } else if constexpr (sizeof(ST) == 4) {
    return static_cast<ST>(__builtin_bswap32(sample));
  } else {
    return static_cast<ST>(__builtin_bswap64(sample));
  }
}

template <class ST>
void SwapSamplesEndianScalar(ST* samples, uint32_t count) {
  // Single bytes have no order, so for them the function does nothing.
  if constexpr (sizeof(ST) > 1)
    for (uint32_t i = 0; i < count; ++i) samples[i] = SwapSampleEndian<ST>(samples[i]);
}

// The template bodies are visible only in this source, so another source can link only to what is
// instantiated here. A new sample type or another PixelSamplesCopy combination needs its own line,
// or the link fails.
#define VRM_PER_SAMPLE_TYPE(ST)                                                          \
  template void RGBtoRGBA<ST>(ST*, const ST*, uint32_t, ST);                             \
  template void GtoGA<ST>(ST*, const ST*, uint32_t, ST);                                 \
  template void RGBAtoGA<ST>(ST*, const ST*, uint32_t);                                  \
  template void PixelSamplesCopy<ST, 3, 3, 4>(ST*, const ST*, uint64_t);                 \
  template void PixelSamplesCopy<ST, 4, 4, 4>(ST*, const ST*, uint64_t);                 \
  template void MultiplyAlphaRGBA<ST>(ST*, uint32_t);                                    \
  template void SamplesIntToFloat<ST>(float*, const ST*, uint32_t);                      \
  template void ApplyHorizontalDifferencingPredictor<ST>(ST*, uint32_t);                 \
  template void RemoveHorizontalDifferencingPredictor<ST>(ST*, uint32_t);                \
  template void Deinterlace4Samples<ST>(ST*, const ST*, uint32_t);                       \
  template void Interlace4Samples<ST>(ST*, const ST*, uint32_t);

// For the templates that also depend on the samples per pixel, 2 for gray with alpha and 4 for
// RGBA.
#define VRM_PER_FORMAT(ST, SPP)                                                          \
  template void CompositePixels<ST, SPP>(ST*, const ST*, uint32_t);                      \
  template void TransferFromCairo<ST, SPP>(void*, void*, uint32_t);                      \
  template void CompositeFromCairo<ST, SPP>(void*, void*, uint32_t);                     \
  template void TransferToCairo<ST, SPP>(void*, void*, uint32_t);                        \
  template void BGRA8PixelTransferOutOfImage<ST, SPP>(void*, void*, uint32_t);           \
  template void RGBA8PixelTransferOutOfImage<ST, SPP>(void*, void*, uint32_t);           \
  template void RGBA16PixelTransferOutOfImage<ST, SPP>(void*, void*, uint32_t);          \
  template void IdentityPixelTransferIntoImage<ST, SPP>(void*, void*, uint32_t);         \
  template void IdentityPixelTransferOutOfImage<ST, SPP>(void*, void*, uint32_t);        \
  template void DeinterlaceSamples<ST, SPP>(ST*, const ST*, uint32_t);                   \
  template void InterlaceSamples<ST, SPP>(ST*, const ST*, uint32_t);

// These must come after the definitions above, since an explicit instantiation needs the
// template's body. Byte swapping is instantiated separately because it also covers 32-bit and
// 64-bit samples.
VRM_PER_SAMPLE_TYPE(unsigned char)
VRM_PER_SAMPLE_TYPE(unsigned short)
VRM_PER_FORMAT(unsigned char, 2)
VRM_PER_FORMAT(unsigned char, 4)
VRM_PER_FORMAT(unsigned short, 2)
VRM_PER_FORMAT(unsigned short, 4)
#undef VRM_PER_FORMAT
#undef VRM_PER_SAMPLE_TYPE

#define VRM_SWAP(ST)                                      \
  template void SwapSamplesEndianScalar<ST>(ST*, uint32_t); \
  template ST SwapSampleEndian<ST>(ST);
VRM_SWAP(uint8_t)
VRM_SWAP(uint16_t)
VRM_SWAP(uint32_t)
VRM_SWAP(uint64_t)
#undef VRM_SWAP

}  // namespace PixelFormatTransform
