#include "VectorStuff.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace VectorStuff {

// The block is n + 24 bytes; the result is the first multiple of 16 at least 8 bytes
// past its start, with the block's own address in the 8 bytes before it.
void* AllocateAligned(std::size_t bytes) {
  if (bytes > std::numeric_limits<std::size_t>::max() - 24) throw std::bad_alloc();
  char* block = static_cast<char*>(std::malloc(bytes + 24));
  if (!block) throw std::bad_alloc();
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block) + 8;
  char* aligned = block + ((start + 15) & ~std::uintptr_t(15)) - reinterpret_cast<std::uintptr_t>(block);
  std::memcpy(aligned - 8, &block, sizeof block);
  return aligned;
}

void FreeAligned(void* p) {
  char* block;
  std::memcpy(&block, static_cast<char*>(p) - 8, sizeof block);
  std::free(block);
}

}  // namespace VectorStuff
