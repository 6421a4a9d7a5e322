#pragma once
// Sets of integer grid cells (a bit window around an origin, a hash set beyond it)
// and the flood walk over a region of cells.
#include <sparsehash/dense_hash_set>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace GridLocale {

typedef std::pair<int, int> Cell;

struct HashObj {
  std::size_t operator()(const Cell& cell) const;
};

// Allocates through operator new, so that a table that cannot be allocated raises
// std::bad_alloc (the hash set's own allocator would hand back a null table).
template <class T>
struct CellAllocator {
  typedef T value_type;
  typedef T* pointer;
  typedef const T* const_pointer;
  typedef T& reference;
  typedef const T& const_reference;
  typedef std::size_t size_type;
  typedef std::ptrdiff_t difference_type;
  template <class U>
  struct rebind {
    typedef CellAllocator<U> other;
  };

  CellAllocator() {}
  template <class U>
  CellAllocator(const CellAllocator<U>&) {}
  pointer allocate(size_type n) {
    if (n > max_size()) throw std::bad_alloc();
    return static_cast<pointer>(::operator new(n * sizeof(T)));
  }
  void deallocate(pointer p, size_type) { ::operator delete(p); }
  size_type max_size() const { return static_cast<size_type>(-1) / sizeof(T); }
  bool operator==(const CellAllocator&) const { return true; }
  bool operator!=(const CellAllocator&) const { return false; }
};

typedef google::dense_hash_set<Cell, HashObj, std::equal_to<Cell>, CellAllocator<Cell>> HashType;

// The keys the hash set reserves for itself.
const Cell kEmptyKey(INT_MIN, INT_MIN);
const Cell kDeletedKey(INT_MIN, INT_MIN + 1);

// The cell holding the point (x, y) of a grid with unit cells; false for a NaN or
// infinite coordinate or one whose cell lies outside the 32-bit range.
bool CellFromCoordinates(double x, double y, Cell* cell);

class Set {
 public:
  static const int kWindowWords = 2048;

  explicit Set(const Cell& origin);
  // Uses (and first empties) the caller's overflow set, which it never deletes.
  Set(const Cell& origin, HashType* overflow);
  ~Set();
  Set(const Set&) = delete;
  Set& operator=(const Set&) = delete;

  // A new, empty overflow set with the reserved keys.
  static HashType* HashTypeFactory();

  bool test(const Cell& cell) const;
  void set(const Cell& cell);
  bool test_and_set(const Cell& cell);
  void reset(const Cell& cell);
  void flip(const Cell& cell);
  bool empty() const;
  uint64_t size() const { return fSize; }

 private:
  // Word and bit of a cell inside the window; false outside.
  bool WindowIndex(const Cell& cell, int* word, uint32_t* bit) const;
  bool* ReservedFlag(const Cell& cell);
  const bool* ReservedFlag(const Cell& cell) const;
  HashType& Overflow();

  Cell fOrigin;
  uint64_t fSize;
  uint32_t fWindow[kWindowWords];
  HashType* fOverflow;
  bool fOwnsOverflow;
  // The reserved keys cannot enter the hash set; outside the window they are kept here.
  bool fHasEmptyKey;
  bool fHasDeletedKey;

  friend void Testset();
};

// Statuses of the hit filter.
enum { kInside = 0, kStop = 1, kGap = 2 };

class HitFilter {
 public:
  virtual ~HitFilter() {}
  // 0: the cell belongs to the region; 2: a gap the walk may jump; else the walk stops.
  virtual int operator()(const Cell& cell) const = 0;
  // 0 with landing set to the cell where the region continues beyond the gap.
  virtual int CrossGap(const Cell& behind, const Cell& from, Cell& landing) const = 0;
};

// Walks the region around seed depth first; the filter sees every visited cell once.
void Floodwalk(const Cell& seed, const HitFilter& filter, std::vector<Cell>* stack = nullptr,
               HashType* overflow = nullptr);

// The walk over any filter with HitFilter's two calls and any set of visited cells:
// testAndSet(cell) says whether the cell was visited and marks it so; it starts empty. A
// popped cell's new neighbours are all marked before the filter sees them (it never reads
// the marks), and a filter with Prepare(cells, n) is shown them before it is asked of each.
template <class Filter, class TestAndSet>
void FloodwalkWith(const Cell& seed, const Filter& filter, std::vector<Cell>& stack, TestAndSet&& testAndSet) {
  // Neighbours and reflections wrap around in 32 bits.
  auto add = [](int a, int b) { return int(uint32_t(a) + uint32_t(b)); };
  auto sub = [](int a, int b) { return int(uint32_t(a) - uint32_t(b)); };
  stack.clear();
  if (filter(seed) == kInside) stack.push_back(seed);
  testAndSet(seed);
  while (!stack.empty()) {
    const Cell c = stack.back();
    stack.pop_back();
    Cell fresh[8];
    unsigned n = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        const Cell cell(add(c.first, dx), add(c.second, dy));
        if (!testAndSet(cell)) fresh[n++] = cell;
      }
    if constexpr (requires { filter.Prepare(fresh, n); }) filter.Prepare(fresh, n);
    Cell gaps[8];
    int gapCount = 0;
    for (unsigned i = 0; i < n; ++i) {
      const int status = filter(fresh[i]);
      if (status == kInside)
        stack.push_back(fresh[i]);
      else if (status == kGap)
        gaps[gapCount++] = fresh[i];
    }
    while (gapCount > 0) {
      const Cell& g = gaps[--gapCount];
      const Cell behind(sub(add(c.first, c.first), g.first), sub(add(c.second, c.second), g.second));
      Cell landing(0, 0);
      if (filter.CrossGap(behind, c, landing) == 0 && !testAndSet(landing)) {
        if (filter(landing) == kInside) stack.push_back(landing);
      }
    }
  }
}

void Testset();

}  // namespace GridLocale
