/*
 * Holds the error texts of pixel maps, a replaceable allocator for their blocks and the
 * instantiations for ten pixel widths. The allocator is shared by the whole process and guarded by
 * one mutex.
 */
#include "PixelMap.h"

#include <mutex>

const char* PixelMapError::what() const noexcept {
  switch (fCode) {
    case IllegalPoint:
      return "PixelMapError: IllegalPoint";
    case CantAllocate:
      return "PixelMapError: CantAllocate";
    case UninitializedIterator:
      return "PixelMapError: UninitializedIterator";
    case IteratingBeforeStart:
      return "PixelMapError: IteratingBeforeStart";
    case IteratingOffEnd:
      return "PixelMapError: IteratingOffEnd";
    case MismatchedIterators:
      return "PixelMapError: MismatchedIterators";
    case ComparingDifferentIteratorTypes:
      return "PixelMapError: ComparingDifferentIteratorTypes";
    default:
      return "PixelMapError: unknown error";
  }
}

namespace PixelMapMemory {
namespace {

std::mutex& AllocatorMutex() {
  static std::mutex m;
  return m;
}
BlockAllocator& Allocator() {
  static BlockAllocator allocator;
  return allocator;
}

}  // namespace

void SetBlockAllocator(BlockAllocator allocator) {
  std::lock_guard<std::mutex> lock(AllocatorMutex());
  Allocator() = std::move(allocator);
}

void* AllocateBlock(std::size_t bytes) {
  // Copied under the lock but called outside it, so a slow allocator does not hold up other
  // threads and one that calls SetBlockAllocator does not deadlock. With none set, a failed
  // allocation gives null, not an exception.
  BlockAllocator allocator;
  {
    std::lock_guard<std::mutex> lock(AllocatorMutex());
    allocator = Allocator();
  }
  return allocator ? allocator(bytes) : ::operator new(bytes, std::nothrow);
}

// Blocks are released by ::operator delete whatever made them, so an allocator that is set must
// take its memory from ::operator new.
void FreeBlock(void* block) { ::operator delete(block); }

}  // namespace PixelMapMemory

template class PixelMap<1>;
template class PixelMap<2>;
template class PixelMap<4>;
template class PixelMap<8>;
template class PixelMap<16>;
template class PixelMap<24>;
template class PixelMap<32>;
template class PixelMap<40>;
template class PixelMap<48>;
template class PixelMap<64>;
