#pragma once
// LZJB block compression: a block is an Adler-32 checksum, the uncompressed
// length (both little-endian 32-bit) and either an LZJB stream or the raw bytes.
#include <cstddef>

#ifdef __cplusplus
#include <vector>
#endif

extern "C" {

// The block size to provide for n bytes of data.
unsigned int LZJBCompressBound(unsigned int n);
// Writes the block for the data into block (LZJBCompressBound(n) bytes); returns its size.
unsigned int LZJBCompress(void* block, void const* data, unsigned int n);
// The uncompressed length stored in a block of at least 8 bytes.
unsigned int LZJBUncompressedSize(void const* block);
// The largest uncompressed length a block of blockSize bytes can hold: its payload
// stored raw, or every control byte followed by copy items of 66 bytes each.
unsigned long long LZJBMaxUncompressedSize(unsigned int blockSize);
// 1 when the block checks out and out (LZJBUncompressedSize bytes) received the data; else 0.
int LZJBUncompress(void* out, void const* block, unsigned int blockSize);

// The raw compressor: returns the stream length, or srcLength when it would not fit.
size_t lzjb_compress(void const* src, void* dst, size_t srcLength, size_t dstLength);
// The raw decompressor: 0 when exactly srcLength bytes filled dstLength bytes; else -1.
int lzjb_decompress(void const* src, void* dst, size_t srcLength, size_t dstLength);
}

#ifdef __cplusplus
// Uncompresses a block of outside origin into out, allocating only a length the
// block can hold; false with out empty when the block does not check out.
bool LZJBUncompressBlock(void const* block, unsigned int blockSize, std::vector<unsigned char>& out);
#endif
