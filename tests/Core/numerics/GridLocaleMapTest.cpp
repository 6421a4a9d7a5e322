#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <memory>

#include "GridLocaleMap.h"
#include "TestStuff.h"

namespace {

using GridLocale::Cell;

TEST(GridLocale, HashOfCells) {
  const GridLocale::HashObj h;
  EXPECT_EQ(h(Cell(0, 0)), 0x6b4ed927u);
  EXPECT_EQ(h(Cell(1, 2)), 0x9d95940eu);
  EXPECT_EQ(h(Cell(-5, 7)), 0xfd7f04d2u);
  EXPECT_EQ(h(Cell(123456, -987654)), 0x66b90c3eu);
}

TEST(GridLocale, SetSelfTestAndOverflowSet) {
  EXPECT_EQ(TestCollector::RunTestsCounting(nullptr, "Testset"), 0u);
  EXPECT_TRUE(TestCollector::IsRegistered("Testset"));
  std::unique_ptr<GridLocale::HashType> h(GridLocale::Set::HashTypeFactory());
  EXPECT_EQ(h->bucket_count(), 131072u);
  EXPECT_TRUE(h->empty());
  // An empty overflow set handed to a set keeps its table.
  { GridLocale::Set s(Cell(0, 0), h.get()); }
  EXPECT_EQ(h->bucket_count(), 131072u);
  GridLocale::CellAllocator<Cell> allocator;
  EXPECT_THROW(allocator.allocate(allocator.max_size() + 1), std::bad_alloc);
}

TEST(GridLocale, CellFromCoordinatesRefusesWhatHasNoCell) {
  Cell c(7, 7);
  EXPECT_TRUE(GridLocale::CellFromCoordinates(-0.5, 2.5, &c));
  EXPECT_EQ(c, Cell(-1, 2));
  EXPECT_TRUE(GridLocale::CellFromCoordinates(2147483647.5, -2147483648.0, &c));
  EXPECT_EQ(c, Cell(INT_MAX, INT_MIN));
  c = Cell(7, 7);
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e10, -2147483648.5}) {
    EXPECT_FALSE(GridLocale::CellFromCoordinates(bad, 0, &c)) << bad;
    EXPECT_FALSE(GridLocale::CellFromCoordinates(0, bad, &c)) << bad;
  }
  EXPECT_EQ(c, Cell(7, 7));
}

// Accepts the cells of a set of rectangles; counts every call per cell.
class RegionFilter : public GridLocale::HitFilter {
 public:
  struct Box {
    int x0, y0, x1, y1, status;
  };
  explicit RegionFilter(std::vector<Box> boxes) : fBoxes(std::move(boxes)) {}
  int operator()(const Cell& c) const override {
    ++fCalls[c];
    for (const Box& b : fBoxes)
      if (c.first >= b.x0 && c.first <= b.x1 && c.second >= b.y0 && c.second <= b.y1) return b.status;
    return 1;
  }
  // Jumps one cell further in the direction from -> gap.
  int CrossGap(const Cell& behind, const Cell& from, Cell& landing) const override {
    ++fCrossings;
    const int dx = from.first - behind.first, dy = from.second - behind.second;  // from - (2 from - gap) = gap - from
    landing = Cell(from.first + 2 * dx, from.second + 2 * dy);
    return 0;
  }
  int MaxCalls() const {
    int m = 0;
    for (auto& kv : fCalls) m = std::max(m, kv.second);
    return m;
  }
  int Accepted() const {
    int n = 0;
    for (auto& kv : fCalls)
      for (const Box& b : fBoxes)
        if (b.status == 0 && kv.first.first >= b.x0 && kv.first.first <= b.x1 && kv.first.second >= b.y0 &&
            kv.first.second <= b.y1) {
          ++n;
          break;
        }
    return n;
  }
  mutable std::map<Cell, int> fCalls;
  mutable int fCrossings = 0;

 private:
  std::vector<Box> fBoxes;
};

TEST(GridLocale, FloodwalkOfABlockCallsTheFilterOncePerCell) {
  for (int withOverflow = 0; withOverflow < 2; ++withOverflow) {
    std::unique_ptr<GridLocale::HashType> overflow(withOverflow ? GridLocale::Set::HashTypeFactory() : nullptr);
    std::vector<Cell> stack(5, Cell(9, 9));
    RegionFilter f({{9, 19, 11, 21, 0}});
    GridLocale::Floodwalk(Cell(10, 20), f, &stack, overflow.get());
    EXPECT_EQ(f.fCalls.size(), 25u);
    EXPECT_EQ(f.MaxCalls(), 1);
    EXPECT_EQ(f.Accepted(), 9);
    EXPECT_TRUE(stack.empty());
  }
  RegionFilter stop({});
  GridLocale::Floodwalk(Cell(0, 0), stop);
  EXPECT_EQ(stop.fCalls.size(), 1u);
}

TEST(GridLocale, FloodwalkBeyondTheWindow) {
  // A strip 300 cells long: most of it lies outside the 256 x 256 window.
  RegionFilter f({{0, 0, 300, 0, 0}});
  GridLocale::Floodwalk(Cell(0, 0), f);
  EXPECT_EQ(f.Accepted(), 301);
  EXPECT_EQ(f.fCalls.size(), 301u * 3 + 6);
  EXPECT_EQ(f.MaxCalls(), 1);
  // Near the ends of the 32-bit range the neighbours wrap around and include the
  // cells the hash set reserves, far from the seed's window.
  RegionFilter g({{INT_MIN, INT_MIN, INT_MIN + 1, INT_MIN + 300, 0}, {INT_MAX, INT_MIN, INT_MAX, INT_MIN + 300, 0}});
  GridLocale::Floodwalk(Cell(INT_MIN, INT_MIN + 300), g);
  EXPECT_EQ(g.MaxCalls(), 1);
  EXPECT_EQ(g.fCalls.count(Cell(INT_MIN, INT_MIN)), 1u);
  EXPECT_EQ(g.fCalls.count(Cell(INT_MIN, INT_MIN + 1)), 1u);
}

TEST(GridLocale, FloodwalkJumpsGaps) {
  // Two blocks separated by a wall of gap cells at x = 3.
  RegionFilter f({{3, -5, 3, 5, 2}, {0, -1, 2, 1, 0}, {4, -1, 6, 1, 0}});
  GridLocale::Floodwalk(Cell(1, 0), f);
  EXPECT_EQ(f.Accepted(), 18);
  EXPECT_EQ(f.MaxCalls(), 1);
  EXPECT_GT(f.fCrossings, 0);
}

}  // namespace
