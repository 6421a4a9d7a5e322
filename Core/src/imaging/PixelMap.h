#pragma once
// Pixel maps: rectangles of pixels of a fixed width in bits (1 to 64), held in
// page-aligned tiles of 4096 bytes that are all allocated up front, with a
// bitmap of the tiles written since the last collection.
#include <atomic>
#include <boost/dynamic_bitset.hpp>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

class PixelMapError : public std::exception {
 public:
  enum Code : uint32_t {
    IllegalPoint = 0,
    CantAllocate = 1,
    UninitializedIterator = 2,
    IteratingBeforeStart = 3,
    IteratingOffEnd = 4,
    MismatchedIterators = 5,
    ComparingDifferentIteratorTypes = 6,
  };
  explicit PixelMapError(uint32_t code) noexcept : fCode(code) {}
  const char* what() const noexcept override;
  uint32_t Code() const noexcept { return fCode; }

 private:
  uint32_t fCode;
};

namespace PixelMapMemory {
// Allocates one tile block; returns null or throws on failure.
typedef std::function<void*(std::size_t)> BlockAllocator;
// Tests replace the allocator of tile blocks; an empty function restores the default.
void SetBlockAllocator(BlockAllocator allocator);
void* AllocateBlock(std::size_t bytes);
void FreeBlock(void* block);
// Zeroes blocks[0 ... count - 1], each of bytes but the last of lastBytes; many blocks
// are shared with the default thread pool's free workers.
void ZeroBlocks(void* const* blocks, std::size_t count, std::size_t bytes, std::size_t lastBytes);
// Above this many bytes of tiles and tables a map is refused as out of memory.
constexpr uint64_t kMostBytes = uint64_t(1) << 40;
}  // namespace PixelMapMemory

// The shape of the tiles and words of a pixel width.
template <unsigned bits>
struct PixelMapShape {
  static constexpr unsigned kWordBits = bits > 32 ? 64 : 32;
  static constexpr unsigned kPixelsPerWord = (bits == 24 || bits > 32) ? 1 : 32 / bits;
  static constexpr unsigned kTileWidth = bits == 1 ? 256 : bits <= 4 ? 128 : bits <= 16 ? 64 : 32;
  static constexpr unsigned kTileHeight = bits <= 2 ? 128 : bits <= 8 ? 64 : bits <= 32 ? 32 : 16;
  static constexpr unsigned kTileRowBytes = 4096 / kTileHeight;
  static_assert(kTileRowBytes * 8 == kTileWidth * (kWordBits / kPixelsPerWord), "tiles are 4096 bytes");
};

template <unsigned bits>
class PixelMap {
  static_assert(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32 ||
                    bits == 40 || bits == 48 || bits == 64,
                "pixel maps are 1, 2, 4, 8, 16, 24, 32, 40, 48 or 64 bits wide");
  typedef PixelMapShape<bits> Shape;

 public:
  // One pixel: 8 bits for widths up to 8, 16 for 16, 32 for 24 and 32, 64 for 40 to 64.
  typedef std::conditional_t<(bits <= 8), uint8_t,
                             std::conditional_t<(bits <= 16), uint16_t,
                                                std::conditional_t<(bits <= 32), uint32_t, uint64_t>>>
      Pixel;
  typedef std::conditional_t<(bits > 32), uint64_t, uint32_t> Word;
  typedef boost::dynamic_bitset<uint32_t> DirtySet;

  static constexpr unsigned kBits = bits;
  static constexpr unsigned kTileWidth = Shape::kTileWidth;
  static constexpr unsigned kTileHeight = Shape::kTileHeight;
  static constexpr unsigned kTileRowBytes = Shape::kTileRowBytes;
  static constexpr unsigned kPixelsPerWord = Shape::kPixelsPerWord;
  static constexpr unsigned kTilesPerBlock = 256;
  static constexpr Word kFullWordMask = bits == 24   ? Word(0xFFFFFF)
                                        : bits == 40 ? Word(0xFFFFFFFFFFull)
                                        : bits == 48 ? Word(0xFFFFFFFFFFFFull)
                                                     : Word(~Word(0));

  // All pixels 0, no tile dirty. PixelMapError CantAllocate when a tile block
  // cannot be had; std::bad_alloc for the tables or a map beyond kMostBytes.
  PixelMap(unsigned width, unsigned height);
  ~PixelMap() { Dispose(); }
  PixelMap(const PixelMap&) = delete;
  PixelMap& operator=(const PixelMap&) = delete;

  unsigned Width() const { return fWidth; }
  unsigned Height() const { return fHeight; }
  uint64_t TilesWide() const { return fTilesWide; }
  uint64_t TilesHigh() const { return fTilesHigh; }
  uint64_t WordsPerRow() const { return fWordsPerRow; }
  uint64_t DirtyRowStride() const { return fDirtyRowStride; }
  Word FullWordMask() const { return kFullWordMask; }
  Word RowEndMask() const { return fRowEndMask; }
  std::size_t BlockCount() const { return fAlignedBlocks.size(); }

  // The tile table: (tiles wide + 1) x (tiles high + 1) entries, the extra column and row null.
  unsigned char* const* TileTable() const { return fTiles; }
  unsigned char* Tile(uint64_t tx, uint64_t ty) const { return fTiles[ty * (fTilesWide + 1) + tx]; }
  // The tile of a row-major tile number.
  unsigned char* TileNumber(uint64_t n) const { return Tile(n % fTilesWide, n / fTilesWide); }

  // The storage word that holds pixel (x, y).
  Word* WordAt(unsigned x, unsigned y) const {
    unsigned char* tile = Tile(x / kTileWidth, y / kTileHeight);
    return reinterpret_cast<Word*>(tile + (y % kTileHeight) * kTileRowBytes) + (x % kTileWidth) / kPixelsPerWord;
  }
  // The bits of pixel i (0 to pixels per word - 1) inside its storage word.
  static constexpr unsigned PixelShift(unsigned i) {
    if constexpr (bits < 8) {
      constexpr unsigned perByte = 8 / bits;
      return 8 * (i / perByte) + (8 - bits) - bits * (i % perByte);
    } else {
      return bits * i;
    }
  }
  static constexpr Word PixelMask(unsigned i) {
    if constexpr (kPixelsPerWord == 1) return kFullWordMask;
    else return Word(((Word(1) << bits) - 1) << PixelShift(i));
  }
  // A storage word with value in each of its pixels.
  static constexpr Word Repeated(Pixel value)
    requires(kPixelsPerWord > 1)
  {
    return Word(kFullWordMask / ((Word(1) << bits) - 1) * value);
  }
  // All the bits of those pixels of storage word w that equal value.
  static constexpr Word PixelsEqual(Word w, Pixel value)
    requires(kPixelsPerWord > 1)
  {
    // In each pixel of v, its low bits plus all ones carry into its top bit unless they are
    // zero; only a zero pixel leaves the top bit clear of that carry, of its own top bit and of low.
    constexpr Word low = Repeated(Pixel((1u << (bits - 1)) - 1));
    const Word v = w ^ Repeated(value);
    const Word zero = Word(~(((v & low) + low) | v | low));
    return Word((zero >> (bits - 1)) * ((Word(1) << bits) - 1));
  }
  // The byte that holds pixel (x, y) of a map of under 8 bits, whose pixels fill each byte from its top bits.
  unsigned char* ByteAt(unsigned x, unsigned y) const
    requires(bits < 8)
  {
    return Tile(x / kTileWidth, y / kTileHeight) + (y % kTileHeight) * kTileRowBytes + (x % kTileWidth) * bits / 8;
  }

  Pixel Get(unsigned x, unsigned y) const {
    const Word w = *WordAt(x, y);
    if constexpr (kPixelsPerWord == 1) return Pixel(w & kFullWordMask);
    else return Pixel((w >> PixelShift(x % kPixelsPerWord)) & ((Word(1) << bits) - 1));
  }
  // Rewrites the pixel's storage word, keeping the bits of the word that are not the pixel's.
  void Set(unsigned x, unsigned y, Pixel value) {
    Word* w = WordAt(x, y);
    const Word mask = PixelMask(x % kPixelsPerWord);
    const Word shifted = kPixelsPerWord == 1 ? Word(value) : Word(Word(value) << PixelShift(x % kPixelsPerWord));
    *w = Word((*w & ~mask) | (shifted & mask));
  }
  // Set for pixels x ... x + count - 1 of one tile row, one word a pixel, from raw values.
  void SetRun(unsigned x, unsigned y, const uint64_t* values, uint64_t count)
    requires(kPixelsPerWord == 1)
  {
    Word* w = WordAt(x, y);
    for (uint64_t i = 0; i < count; ++i) w[i] = Word((w[i] & ~kFullWordMask) | (Word(Pixel(values[i])) & kFullWordMask));
  }

  // Atomic: any number of threads may mark at once.
  void MarkTile(uint64_t tx, uint64_t ty) {
    std::atomic_ref<uint32_t>(fDirty[ty * fDirtyRowStride + tx / 32]).fetch_or(uint32_t(1) << (tx % 32));
  }
  void MarkTileNumber(uint64_t n) { MarkTile(n % fTilesWide, n / fTilesWide); }
  void MarkPixel(unsigned x, unsigned y) { MarkTile(x / kTileWidth, y / kTileHeight); }
  void SetAndMark(unsigned x, unsigned y, Pixel value) {
    Set(x, y, value);
    MarkPixel(x, y);
  }

  // Replaces the 4-connected region of pixels sharing the seed's value with
  // value; nothing happens for a seed outside the map or of that value.
  void FillFromSeed(unsigned char value, unsigned x, unsigned y)
    requires(bits == 2 || bits == 4);

  // Bit ty x tiles wide + tx is set for each tile marked since the last call; the marks are cleared.
  std::shared_ptr<DirtySet> GetAndClearDirtyState();

 private:
  void Allocate(bool zero);
  void Dispose();

  unsigned char** fTiles = nullptr;
  Word fRowEndMask;
  std::vector<unsigned char*> fAlignedBlocks;
  std::vector<void*> fRawBlocks;
  uint32_t fWidth, fHeight;
  uint64_t fTilesWide, fTilesHigh;
  uint64_t fWordsPerRow;
  uint32_t* fDirty = nullptr;
  unsigned char* fDirtyRaw = nullptr;
  uint64_t fDirtyRowStride;
};

template <unsigned bits>
PixelMap<bits>::PixelMap(unsigned width, unsigned height)
    : fWidth(width),
      fHeight(height),
      fTilesWide((uint64_t(width) + kTileWidth - 1) / kTileWidth),
      fTilesHigh((uint64_t(height) + kTileHeight - 1) / kTileHeight),
      fWordsPerRow((uint64_t(width) + kPixelsPerWord - 1) / kPixelsPerWord),
      fDirtyRowStride(32 * ((fTilesWide + 127) / 128)) {
  fRowEndMask = kFullWordMask;
  if (const unsigned rest = width % kPixelsPerWord) {
    fRowEndMask = 0;
    for (unsigned i = 0; i < rest; ++i) fRowEndMask |= PixelMask(i);
  }
  // Sizes in bytes, refused before any of them overflows.
  const uint64_t tiles = fTilesWide * fTilesHigh;
  const uint64_t tableBytes = (fTilesWide + 1) * (fTilesHigh + 1) * sizeof(unsigned char*);
  const uint64_t dirtyBytes = fDirtyRowStride * fTilesHigh * 4 + 124;
  if (tiles > PixelMapMemory::kMostBytes / 4096 || tableBytes + dirtyBytes > PixelMapMemory::kMostBytes)
    throw std::bad_alloc();
  Allocate(true);
  try {
    fDirtyRaw = new unsigned char[dirtyBytes]();
  } catch (...) {
    Dispose();
    throw;
  }
  fDirty = reinterpret_cast<uint32_t*>((reinterpret_cast<uintptr_t>(fDirtyRaw) + 127) & ~uintptr_t(127));
}

template <unsigned bits>
void PixelMap<bits>::Allocate(bool zero) {
  const uint64_t rowStride = fTilesWide + 1;
  fTiles = new unsigned char*[rowStride * (fTilesHigh + 1)]();
  const uint64_t n = fTilesWide * fTilesHigh;
  const uint64_t blocks = (n + kTilesPerBlock - 1) / kTilesPerBlock;
  fRawBlocks.reserve(blocks);
  fAlignedBlocks.reserve(blocks);
  try {
    for (uint64_t b = 0; b < blocks; ++b) {
      const uint64_t count = b + 1 < blocks || n % kTilesPerBlock == 0 ? kTilesPerBlock : n % kTilesPerBlock;
      const std::size_t bytes = count * 4096 + 4096;
      void* raw = PixelMapMemory::AllocateBlock(bytes);
      if (!raw) throw std::bad_alloc();
      fRawBlocks.push_back(raw);
      fAlignedBlocks.push_back(
          reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(raw) + 4095) & ~uintptr_t(4095)));
    }
    if (zero && blocks)
      PixelMapMemory::ZeroBlocks(fRawBlocks.data(), blocks, kTilesPerBlock * 4096 + 4096,
                                 (n - (blocks - 1) * kTilesPerBlock) * 4096 + 4096);
  } catch (...) {
    Dispose();
    throw PixelMapError(PixelMapError::CantAllocate);
  }
  for (uint64_t t = 0; t < n; ++t)
    fTiles[(t / fTilesWide) * rowStride + t % fTilesWide] =
        fAlignedBlocks[t / kTilesPerBlock] + (t % kTilesPerBlock) * 4096;
}

template <unsigned bits>
void PixelMap<bits>::Dispose() {
  for (void* raw : fRawBlocks) PixelMapMemory::FreeBlock(raw);
  fRawBlocks.clear();
  fAlignedBlocks.clear();
  delete[] fTiles;
  fTiles = nullptr;
  delete[] fDirtyRaw;
  fDirtyRaw = nullptr;
  fDirty = nullptr;
}

template <unsigned bits>
std::shared_ptr<typename PixelMap<bits>::DirtySet> PixelMap<bits>::GetAndClearDirtyState() {
  auto result = std::make_shared<DirtySet>(fTilesWide * fTilesHigh);
  const uint64_t groups = (fTilesWide + 31) / 32;
  for (uint64_t ty = 0; ty < fTilesHigh; ++ty)
    for (uint64_t g = 0; g < groups; ++g) {
      uint32_t word = std::atomic_ref<uint32_t>(fDirty[ty * fDirtyRowStride + g]).exchange(0);
      for (; word; word &= word - 1) {
        const uint64_t tx = g * 32 + unsigned(__builtin_ctz(word));
        if (tx < fTilesWide) result->set(ty * fTilesWide + tx);
      }
    }
  return result;
}

// Heckbert's scan-line seed fill, 4-connected.
template <unsigned bits>
void PixelMap<bits>::FillFromSeed(unsigned char value, unsigned seedX, unsigned seedY)
  requires(bits == 2 || bits == 4)
{
  if (seedX >= fWidth || seedY >= fHeight) return;
  const Pixel fill = Pixel(value & ((1u << bits) - 1));
  const Pixel old = Get(seedX, seedY);
  if (old == fill) return;
  struct Segment {
    int64_t xl, xr, y, dy;
  };
  std::vector<Segment> stack;
  stack.reserve(std::max(fWidth, fHeight));
  const int64_t width = fWidth, height = fHeight;
  auto push = [&](int64_t xl, int64_t xr, int64_t y, int64_t dy) {
    if (y + dy >= 0 && y + dy < height) stack.push_back({xl, xr, y, dy});
  };
  auto isOld = [&](int64_t x, int64_t y) { return Get(unsigned(x), unsigned(y)) == old; };
  // Whole storage words inside the width go at once: a word of old pixels only is filled,
  // a word without one passed by.
  constexpr int64_t kWordPixels = kPixelsPerWord;
  const Word oldWord = Repeated(old), fillWord = Repeated(fill);
  auto fillWordAt = [&](int64_t x, int64_t y) {
    Word* w = WordAt(unsigned(x), unsigned(y));
    if (*w != oldWord) return false;
    *w = fillWord;
    return true;
  };
  auto noOldIn = [&](int64_t x, int64_t y) { return PixelsEqual(*WordAt(unsigned(x), unsigned(y)), old) == 0; };
  // The tiles of a filled run x0 ... x1 of a row, marked once each.
  auto markRun = [&](int64_t x0, int64_t x1, int64_t y) {
    for (uint64_t tx = uint64_t(x0) / kTileWidth; x0 <= x1 && tx <= uint64_t(x1) / kTileWidth; ++tx)
      MarkTile(tx, uint64_t(y) / kTileHeight);
  };
  push(seedX, seedX, seedY, 1);
  push(seedX, seedX, int64_t(seedY) + 1, -1);
  while (!stack.empty()) {
    const Segment s = stack.back();
    stack.pop_back();
    const int64_t row = s.y + s.dy;
    int64_t x = s.xl;
    while (x >= 0) {
      if (x % kWordPixels == kWordPixels - 1 && fillWordAt(x, row)) {
        x -= kWordPixels;
      } else if (isOld(x, row)) {
        Set(unsigned(x), unsigned(row), fill);
        --x;
      } else {
        break;
      }
    }
    markRun(x + 1, s.xl, row);
    int64_t l = 0;
    bool skip = x >= s.xl;
    if (!skip) {
      l = x + 1;
      if (l < s.xl) push(l, s.xl - 1, row, -s.dy);
      x = s.xl + 1;
    }
    do {
      if (!skip) {
        const int64_t first = x;
        while (x < width) {
          if (x % kWordPixels == 0 && x + kWordPixels <= width && fillWordAt(x, row)) {
            x += kWordPixels;
          } else if (isOld(x, row)) {
            Set(unsigned(x), unsigned(row), fill);
            ++x;
          } else {
            break;
          }
        }
        markRun(first, x - 1, row);
        push(l, x - 1, row, s.dy);
        if (x > s.xr + 1) push(s.xr + 1, x - 1, row, -s.dy);
      }
      skip = false;
      for (++x; x <= s.xr && !isOld(x, row);)
        x += x % kWordPixels == 0 && x + kWordPixels - 1 <= s.xr && noOldIn(x, row) ? kWordPixels : 1;
      l = x;
    } while (x <= s.xr);
  }
}
