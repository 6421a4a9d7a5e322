#pragma once
// Sets of integer grid cells (a bit window around an origin, a hash set beyond it)
// and the flood walk over a region of cells.
#include <sparsehash/dense_hash_set>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace GridLocale {

typedef std::pair<int, int> Cell;

struct HashObj {
  std::size_t operator()(const Cell& cell) const;
};

typedef google::dense_hash_set<Cell, HashObj> HashType;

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

void Testset();

}  // namespace GridLocale
