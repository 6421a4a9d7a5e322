#pragma once
// Halving blocks of pixels with a 2 x 2 box filter: each output sample is the sum of
// the four source samples shifted right by 2. T is the sample type (unsigned char or
// unsigned short), N the samples per pixel (2 or 4).
namespace TileDecimation {

// Makes srcRows / 2 output rows of floor(srcWidthBytes / (2 N sizeof(T))) pixels.
template <class T, unsigned N>
void DecimateScalar(void* dst, unsigned dstRowBytes, const void* src, unsigned srcRowBytes,
                    unsigned srcWidthBytes, unsigned srcRows);

// The same bytes in blocks of 32 source bytes (any rest of a row is ignored); both
// buffers aligned to 16 bytes and both strides multiples of 16.
template <class T, unsigned N>
void DecimateSSE2(void* dst, unsigned dstRowBytes, const void* src, unsigned srcRowBytes,
                  unsigned srcWidthBytes, unsigned srcRows);

}  // namespace TileDecimation
