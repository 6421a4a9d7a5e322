/*
 * Supplies the storage side of the pixel maps: a replaceable block allocator, the zeroing of fresh
 * blocks, the error texts and the compiled widths. A map's Allocate gets its blocks from
 * AllocateBlock and has ZeroBlocks clear them; its Dispose returns them through FreeBlock. The
 * allocator is shared by the maps of the process and guarded by a mutex.
 */
#include "PixelMap.h"

#include <cstring>
#include <mutex>

#include "ThreadStuff.h"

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
  BlockAllocator allocator;
  {
    std::lock_guard<std::mutex> lock(AllocatorMutex());
    // Copied under the lock but called after its release, so a slow allocator holds up no other
    // thread and one that calls SetBlockAllocator does not deadlock.
    allocator = Allocator();
  }
  return allocator ? allocator(bytes) : ::operator new(bytes, std::nothrow);
}

// A replacement allocator must return memory that ::operator delete accepts, since its blocks are
// released here too.
void FreeBlock(void* block) { ::operator delete(block); }

void ZeroBlocks(void* const* blocks, std::size_t count, std::size_t bytes, std::size_t lastBytes) {
  // For 300 tiles, block 0 is 1052672 bytes (256 tiles and a spare page for alignment) and the
  // last 184320 (44 tiles and the page).
  const auto zero = [=](std::size_t b) { std::memset(blocks[b], 0, b + 1 < count ? bytes : lastBytes); };
  // Below some 16 MB the workers would cost more than they save.
  if (count < 16) {
    for (std::size_t b = 0; b < count; ++b) zero(b);
    return;
  }
  run_shared(get_default_thread_pool(), count, zero);
}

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
