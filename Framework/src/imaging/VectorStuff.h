#pragma once
// 16-byte-aligned blocks for vector code.
#include <cstddef>

namespace VectorStuff {
// A block of bytes aligned to 16 (contents not initialised); throws std::bad_alloc.
void* AllocateAligned(std::size_t bytes);
// Frees a block from AllocateAligned; p must not be null.
void FreeAligned(void* p);
}  // namespace VectorStuff
