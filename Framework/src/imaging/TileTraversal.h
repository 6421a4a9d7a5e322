#pragma once
// Orders in which to visit the tiles of a grid so that each tile shares an edge with
// the one before: a Hilbert curve on square power-of-two grids, serpentine rows otherwise.
#include <cstdint>

namespace TileTraversal {

struct StateInfo {
  uint8_t flags;  // 0x20: descend into program flags & ~0x20; 0x04: move in direction flags & 3
  uint8_t next;
};
extern const StateInfo gStateInfo[29];
extern const int gMoveX[4];
extern const int gMoveY[4];

// The 2^depth x 2^depth grid along a Hilbert curve from (0, 0) to (2^depth - 1, 0).
class Hilbert {
 public:
  explicit Hilbert(unsigned depth) { Reset(depth); }
  void Reset(unsigned depth);
  // Stores the next tile and returns true; false, storing nothing, once all are given.
  bool Next(unsigned& x, unsigned& y);

 private:
  unsigned fDepthLimit;
  unsigned fX, fY;
  unsigned fLevel;
  uint8_t fStack[32];
};

class Optimal {
 public:
  Optimal(unsigned tilesWide, unsigned tilesHigh);
  bool Next(unsigned& x, unsigned& y);

 private:
  bool fHilbert;
  Hilbert fHilbertWalk;
  int32_t fX = 0;
  unsigned fRow = 0;
  int fDirection = 1;
  unsigned fTilesWide, fTilesHigh;
};

}  // namespace TileTraversal
