/*
 * Runs tile walks to their end and compares the visited positions with expected lists. WalkAll
 * drains a walk through Next and then checks that it stays finished. Hilbert walks are held
 * against short literal lists and, for larger grids, against the separate arithmetic of
 * ClassicD2XY. Optimal walks are held against a table of small grids and a formula for 6 x 6.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "TileTraversal.h"

namespace {

typedef std::vector<std::pair<unsigned, unsigned>> Tiles;

// The limit ends the loop for a walk that does not finish, and the checks after it then fail. 1 <<
// 20 leaves room for the 65536 tiles of order 8.
template <class Walk>
Tiles WalkAll(Walk& walk, std::size_t limit = 1u << 20) {
  Tiles tiles;
  unsigned x = 999, y = 999;
  while (tiles.size() < limit && walk.Next(x, y)) tiles.emplace_back(x, y);
  // Stays finished and stores nothing.
  for (int i = 0; i < 3; ++i) {
    unsigned a = 777, b = 777;
    EXPECT_FALSE(walk.Next(a, b));
    EXPECT_EQ(a, 777u);
    EXPECT_EQ(b, 777u);
  }
  return tiles;
}

// The classic conversion from distance d along the Hilbert curve of an n x n grid to (x, y).
std::pair<unsigned, unsigned> ClassicD2XY(unsigned n, unsigned d) {
  // Each pass takes two bits of d, lowest first, and turns the smaller square before moving it.
  // For n = 4, d = 1, the first pass gives (0, 1) and the second swaps it to (1, 0), the second
  // entry of kOrder2.
  unsigned x = 0, y = 0, t = d;
  for (unsigned s = 1; s < n; s *= 2) {
    const unsigned rx = 1 & (t / 2), ry = 1 & (t ^ rx);
    if (ry == 0) {
      if (rx == 1) {
        x = s - 1 - x;
        y = s - 1 - y;
      }
      std::swap(x, y);
    }
    x += s * rx;
    y += s * ry;
    t /= 4;
  }
  return {x, y};
}

const Tiles kOrder2 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {1, 2},
                       {2, 2}, {2, 3}, {3, 3}, {3, 2}, {3, 1}, {2, 1}, {2, 0}, {3, 0}};

}  // namespace

TEST(TileTraversal, HilbertOrdersOfTheFirstDepths) {
  TileTraversal::Hilbert h(1);
  EXPECT_EQ(WalkAll(h), (Tiles{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  // The walk is already exhausted here, so Reset must restart it as well as change the depth.
  h.Reset(2);
  EXPECT_EQ(WalkAll(h), kOrder2);
  h.Reset(0);
  EXPECT_EQ(WalkAll(h), (Tiles{{0, 0}}));
}

TEST(TileTraversal, HilbertMatchesTheClassicConversion) {
  for (unsigned order : {3u, 5u, 8u}) {
    TileTraversal::Hilbert h(order);
    const unsigned n = 1u << order;
    const Tiles tiles = WalkAll(h);
    ASSERT_EQ(tiles.size(), std::size_t(n) * n);
    std::vector<bool> seen(std::size_t(n) * n, false);
    for (unsigned d = 0; d < tiles.size(); ++d) {
      ASSERT_EQ(tiles[d], ClassicD2XY(n, d)) << "order " << order << " step " << d;
      ASSERT_LT(tiles[d].first, n);
      ASSERT_LT(tiles[d].second, n);
      // No repeats, with n x n tiles in range, means every tile is visited once.
      ASSERT_FALSE(seen[tiles[d].second * n + tiles[d].first]);
      seen[tiles[d].second * n + tiles[d].first] = true;
      if (d > 0) {
        const int dx = int(tiles[d].first) - int(tiles[d - 1].first), dy = int(tiles[d].second) - int(tiles[d - 1].second);
        ASSERT_EQ(std::abs(dx) + std::abs(dy), 1);
      }
    }
    EXPECT_EQ(tiles.back(), std::make_pair(n - 1, 0u));
  }
}

TEST(TileTraversal, OptimalWalksSquarePowersOfTwoAsHilbertAndTheRestAsRows) {
  struct Row {
    unsigned wide, high;
    Tiles expected;
  };
  // 2 x 2 steps down first, where rows would step right; 2 x 4 has powers of two but is not
  // square, so it goes by rows.
  const Row rows[] = {
      {1, 1, {{0, 0}}},
      {1, 2, {{0, 0}, {0, 1}}},
      {2, 1, {{0, 0}, {1, 0}}},
      {2, 2, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
      {2, 3, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2}, {1, 2}}},
      {3, 2, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}}},
      {2, 4, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2}, {1, 2}, {1, 3}, {0, 3}}},
      {3, 3, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}, {0, 2}, {1, 2}, {2, 2}}},
      {4, 4, kOrder2},
      {0, 3, {}},
      {3, 0, {}},
  };
  for (const Row& r : rows) {
    TileTraversal::Optimal walk(r.wide, r.high);
    EXPECT_EQ(WalkAll(walk), r.expected) << r.wide << " x " << r.high;
  }
  // 6 x 6: serpentine rows.
  TileTraversal::Optimal six(6, 6);
  const Tiles tiles = WalkAll(six);
  ASSERT_EQ(tiles.size(), 36u);
  for (unsigned i = 0; i < 36; ++i) {
    const unsigned row = i / 6, step = i % 6;
    // Odd rows run backwards: i = 6 is row 1, step 0, giving (5, 1), just below the end of row 0.
    EXPECT_EQ(tiles[i], std::make_pair(row % 2 ? 5 - step : step, row)) << i;
  }
}
