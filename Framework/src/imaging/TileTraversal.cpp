/*
 * Yields grid positions one at a time, moving a single step between calls. Hilbert runs a small
 * table-driven machine with one program state per level of the curve, and Optimal chooses between
 * it and rows walked in alternating directions. Both hand out the current position first and then
 * advance, so the end of a walk is noticed on the call after the last tile. The tests compare
 * short walks with written-out orders and check a large one for steps of length 1 and for repeats.
 */
#include "TileTraversal.h"

#include <cstdlib>
#include <set>
#include <utility>

#include "TestStuff.h"

namespace TileTraversal {

namespace {
// The state that the last step of each program leads to; it points to itself, so a finished level
// stays finished.
const uint8_t kTerminal = 7;
const uint8_t kProgramA = 15;
}  // namespace

// Four programs of seven steps, one per orientation of the curve:
// A (15), B (0), C (22), D (8).
const StateInfo gStateInfo[29] = {
    {0x2f, 0x01}, {0x05, 0x02}, {0x20, 0x03}, {0x07, 0x04}, {0x20, 0x05}, {0x04, 0x06}, {0x36, 0x07},
    {0x00, 0x07}, {0x36, 0x09}, {0x04, 0x0a}, {0x28, 0x0b}, {0x06, 0x0c}, {0x28, 0x0d}, {0x05, 0x0e},
    {0x2f, 0x07}, {0x20, 0x10}, {0x07, 0x11}, {0x2f, 0x12}, {0x05, 0x13}, {0x2f, 0x14}, {0x06, 0x15},
    {0x28, 0x07}, {0x28, 0x17}, {0x06, 0x18}, {0x36, 0x19}, {0x04, 0x1a}, {0x36, 0x1b}, {0x07, 0x1c},
    {0x20, 0x07}};
// Indexed by the low two bits of a move step: 0 is left, 1 is right, 2 is towards smaller y and 3
// towards larger y.
const int gMoveX[4] = {-1, +1, 0, 0};
const int gMoveY[4] = {0, 0, -1, +1};

// Depths above 32 are cut to 32, the size of fStack and the most levels that 32-bit coordinates
// can hold.
void Hilbert::Reset(unsigned depth) {
  fDepthLimit = depth < 32 ? depth : 32;
  fX = fY = 0;
  fLevel = 0;
  fStack[0] = kProgramA;
}

// Gives the stored position, then runs steps until the next move or the end. At depth 1 the first
// call returns (0, 0), passes the descent of state 15, moves y to 1 by state 16 and stops at state
// 17.
bool Hilbert::Next(unsigned& x, unsigned& y) {
  if (fLevel == 0 && fStack[0] == kTerminal) return false;
  x = fX;
  y = fY;
  if (fDepthLimit == 0) {  // a single tile
    fStack[0] = kTerminal;
    return true;
  }
  for (;;) {
    const StateInfo& s = gStateInfo[fStack[fLevel]];
    // Must be tested before the move bit: 0x2f and 0x36 contain 0x04 as part of the program number
    // they call.
    if (s.flags & 0x20) {
      // The return state is stored before the push, so the level resumes after the descent. On the
      // deepest level the descent is skipped, as the quadrant is a single tile there.
      fStack[fLevel] = s.next;
      if (fLevel + 1 < fDepthLimit) fStack[++fLevel] = s.flags & ~0x20;
    } else if (s.flags & 0x04) {
      const unsigned direction = s.flags & 0x03;
      // A move of -1 becomes the largest unsigned value, and the addition wraps to one less.
      fX += static_cast<unsigned>(gMoveX[direction]);
      fY += static_cast<unsigned>(gMoveY[direction]);
      fStack[fLevel] = s.next;
      return true;
    } else {
      fStack[fLevel] = s.next;
      // The outermost program has ended, but the position stored above is still a valid last tile,
      // so this call succeeds and the next one returns false.
      if (fLevel == 0) return true;
      --fLevel;
    }
  }
}

namespace {
// n & (n - 1) clears the lowest set bit, which leaves zero for 8 but 4 for 6; zero itself is ruled
// out first.
bool IsPowerOfTwo(unsigned n) { return n != 0 && (n & (n - 1)) == 0; }
unsigned Log2(unsigned n) {
  unsigned k = 0;
  while (n > 1) {
    n >>= 1;
    ++k;
  }
  return k;
}
}  // namespace

// A 1 x 1 grid goes to the row walk. fHilbertWalk is built from fHilbert, so fHilbert has to stay
// declared before it.
Optimal::Optimal(unsigned tilesWide, unsigned tilesHigh)
    : fHilbert(tilesWide > 1 && tilesWide == tilesHigh && IsPowerOfTwo(tilesWide)),
      fHilbertWalk(fHilbert ? Log2(tilesWide) : 0),
      fTilesWide(tilesWide),
      fTilesHigh(tilesHigh) {}

bool Optimal::Next(unsigned& x, unsigned& y) {
  if (fHilbert) return fHilbertWalk.Next(x, y);
  if (fRow >= fTilesHigh || fTilesWide == 0) return false;
  x = static_cast<unsigned>(fX);
  y = fRow;
  // Signed and wider than fX, so that -1, left of the first column, can be told from a valid
  // column.
  const int64_t next = int64_t(fX) + fDirection;
  if (next >= 0 && next < int64_t(fTilesWide)) {
    fX = static_cast<int32_t>(next);
  } else {
    // fX stays where it is, so the next row begins directly beside the last tile: with three
    // columns (2, 0) is followed by (2, 1).
    ++fRow;
    fDirection = -fDirection;
  }
  return true;
}

}  // namespace TileTraversal

namespace TileTraversalTesting {

namespace {
struct XY {
  unsigned x, y;
};
const XY kOrder1[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
const XY kOrder2[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {1, 2},
                      {2, 2}, {2, 3}, {3, 3}, {3, 2}, {3, 1}, {2, 1}, {2, 0}, {3, 0}};

template <class Walk, std::size_t n>
void ExpectWalk(Walk& walk, const XY (&expected)[n]) {
  unsigned x = 999, y = 999;
  for (const XY& e : expected) {
    TEST_EXPECT(walk.Next(x, y));
    TEST_EXPECT(x == e.x && y == e.y);
  }
  // Asked twice, since a finished walk must stay finished.
  TEST_EXPECT(!walk.Next(x, y));
  TEST_EXPECT(!walk.Next(x, y));
}
}  // namespace

void TestHilbert() {
  TileTraversal::Hilbert hilbert(1);
  ExpectWalk(hilbert, kOrder1);
  hilbert.Reset(2);
  ExpectWalk(hilbert, kOrder2);

  const unsigned bigOrder = 8;
  hilbert.Reset(bigOrder);
  std::set<std::pair<unsigned, unsigned>> seen;
  unsigned x = 0, y = 0, px = 0, py = 0;
  // 65536 steps without a repeat, all inside a 256 x 256 grid, prove that each tile is visited
  // once.
  for (unsigned i = 0; i < (1u << bigOrder) * (1u << bigOrder); ++i) {
    TEST_EXPECT(hilbert.Next(x, y));
    TEST_EXPECT(x < (1u << bigOrder) && y < (1u << bigOrder));
    if (i > 0) TEST_EXPECT(std::abs(int(x) - int(px)) + std::abs(int(y) - int(py)) == 1);
    TEST_EXPECT(seen.insert(std::make_pair(x, y)).second);
    px = x;
    py = y;
  }
  TEST_EXPECT(!hilbert.Next(x, y));
}

void TestOptimal() {
  const XY o11[] = {{0, 0}};
  const XY o12[] = {{0, 0}, {0, 1}};
  const XY o21[] = {{0, 0}, {1, 0}};
  const XY o22[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  const XY o23[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2}, {1, 2}};
  const XY o33[] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}, {0, 2}, {1, 2}, {2, 2}};
  TileTraversal::Optimal t11(1, 1), t12(1, 2), t21(2, 1), t22(2, 2), t23(2, 3), t33(3, 3), t44(4, 4);
  ExpectWalk(t11, o11);
  ExpectWalk(t12, o12);
  ExpectWalk(t21, o21);
  ExpectWalk(t22, o22);
  ExpectWalk(t23, o23);
  ExpectWalk(t33, o33);
  ExpectWalk(t44, kOrder2);
}

namespace {
TestCollector::Registrar sTestHilbert("TestHilbert", &TestHilbert);
TestCollector::Registrar sTestOptimal("TestOptimal", &TestOptimal);
}  // namespace

}  // namespace TileTraversalTesting
