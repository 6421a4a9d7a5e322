/*
 * Finds the sample nearest to a plane point with a tree that halves the samples again and again
 * along the axis of larger spread. The samples stay in place; the tree sorts an index array, and a
 * node owns a range of it together with a bounding box. The constructor builds everything through
 * Partition. ClosestPoint then descends with DirectWalk and skips boxes that cannot beat the best
 * sample so far, keeping bans and the last answer in the caller's context. Distances are squared
 * throughout.
 */
#include "DensityTree.h"

#include <algorithm>
#include <cmath>

namespace {

double Square(double v) { return v * v; }

double DistanceSquared(const Vector2& a, const Vector2& b) { return Square(a.x - b.x) + Square(a.y - b.y); }

}  // namespace

bool DensityTreeContext::Banned(std::size_t index) const {
  return std::find(banned.begin(), banned.end(), index) != banned.end();
}

double DensityTreeNode::Distance(const Vector2& p) const {
  // corner1 is the top left and corner2 the bottom right, so the y bounds come crosswise.
  const double minX = corner1.x, maxX = corner2.x, minY = corner2.y, maxY = corner1.y;
  const bool inX = minX <= p.x && p.x <= maxX, inY = minY <= p.y && p.y <= maxY;
  if (inX && inY) return 0;
  if (inX) return std::min(Square(p.y - maxY), Square(p.y - minY));
  if (inY) return std::min(Square(p.x - minX), Square(p.x - maxX));
  // Outside in both directions, the nearest box point is a corner: for x in 0..2 and y in 0..1,
  // the point (5, 5) gives 9 + 16 = 25.
  return std::min(std::min(DistanceSquared(p, Vector2(minX, minY)), DistanceSquared(p, Vector2(minX, maxY))),
                  std::min(DistanceSquared(p, Vector2(maxX, minY)), DistanceSquared(p, Vector2(maxX, maxY))));
}

std::size_t DensityTreeNode::Closest(DensityTreeContext& context, const Vector2& p, double* distance) const {
  double best = vrm::Infinity;
  std::size_t bestIndex = kNone;
  const std::vector<std::size_t>& indices = tree->Indices();
  const std::vector<OrderedPair>& samples = tree->Samples();
  for (std::size_t i = begin; i < end; ++i) {
    const std::size_t index = indices[i];
    if (context.Banned(index)) continue;
    const double d = DistanceSquared(p, samples[index].point);
    // The strict comparison keeps the first of equally near samples and passes over NaN distances.
    // If nothing qualifies, the result is kNone with an infinite distance.
    if (d < best) {
      best = d;
      bestIndex = index;
    }
  }
  if (distance) *distance = best;
  return bestIndex;
}

// A leaf limit of 0 is raised to 1, because a single-sample node would otherwise be split into an
// empty half and itself without end.
DensityTree::DensityTree(const std::vector<OrderedPair>& samples, std::size_t leafLimit)
    : fSamples(samples), fLeafLimit(std::max<std::size_t>(leafLimit, 1)), fDepth(0), fLevel(0) {
  const std::size_t n = samples.size();
  fIndices.resize(n);
  double minX = vrm::Infinity, minY = vrm::Infinity, maxX = -vrm::Infinity, maxY = -vrm::Infinity;
  for (std::size_t i = 0; i < n; ++i) {
    fIndices[i] = i;
    const Vector2& p = samples[i].point;
    // Comparisons with NaN are false, so such coordinates do not affect the bounds.
    if (p.x < minX) minX = p.x;
    if (p.x > maxX) maxX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.y > maxY) maxY = p.y;
  }
  fRoot.reset(new DensityTreeNode(0, n, Vector2(minX, maxY), Vector2(maxX, minY), this));
  Partition(fRoot.get());
}

DensityTree::~DensityTree() {}

void DensityTree::SortIndices(std::size_t begin, std::size_t end, bool byX) {
  // NaN coordinates sort last, so that the order is a strict weak one.
  auto key = [this, byX](std::size_t i) { return byX ? fSamples[i].point.x : fSamples[i].point.y; };
  std::sort(fIndices.begin() + begin, fIndices.begin() + end, [&key](std::size_t a, std::size_t b) {
    const double ka = key(a), kb = key(b);
    if (std::isnan(ka)) return false;
    if (std::isnan(kb)) return true;
    return ka < kb;
  });
}

// fLevel counts the nodes on the current recursion path and fDepth keeps its maximum, so a lone
// root gives depth 1. Sorting stays within the node's own range, which leaves the ranges of
// finished siblings intact.
void DensityTree::Partition(DensityTreeNode* node) {
  ++fLevel;
  fDepth = std::max(fDepth, fLevel);
  const std::size_t begin = node->begin, end = node->end;
  if (end - begin > fLeafLimit) {
    double sx = 0, sy = 0, qx = 0, qy = 0;
    for (std::size_t i = begin; i < end; ++i) {
      const Vector2& p = fSamples[fIndices[i]].point;
      sx += p.x;
      sy += p.y;
      qx += p.x * p.x;
      qy += p.y * p.y;
    }
    const double m = double(end - begin);
    // This is the variance times m squared, enough for comparing the axes: x values 0 and 2 give
    // 4, y values 0 and 1 give 1, so x is split. A NaN spread makes the test false and selects y.
    const double spreadX = m * qx - sx * sx, spreadY = m * qy - sy * sy;
    const bool byX = spreadX > spreadY;
    SortIndices(begin, end, byX);
    const std::size_t s = begin + end;
    auto coordinate = [&](std::size_t pos) {
      const Vector2& p = fSamples[fIndices[pos]].point;
      return byX ? p.x : p.y;
    };
    // These are the two middle samples for an even count and the same one twice for an odd count:
    // range 4..8 gives positions 5 and 6, range 4..7 gives 5 and 5.
    const double lower = coordinate((s - 1) / 2), upper = coordinate(s / 2);
    double split = (lower + upper) / 2;
    if (std::isnan(split)) {
      // NaN coordinates sort last: bound the left half by the finite neighbour, or by
      // the node's own bound, so that no box hides a sample with a number there.
      split = !std::isnan(lower) ? lower : byX ? node->corner2.x : node->corner1.y;
    }
    Vector2 leftCorner1 = node->corner1, leftCorner2 = node->corner2;
    Vector2 rightCorner1 = node->corner1, rightCorner2 = node->corner2;
    if (byX) {
      leftCorner2.x = split;   // upper x bound
      rightCorner1.x = split;  // lower x bound
    } else {
      leftCorner1.y = split;   // upper y bound
      rightCorner2.y = split;  // lower y bound
    }
    node->left.reset(new DensityTreeNode(begin, s / 2, leftCorner1, leftCorner2, this));
    Partition(node->left.get());
    node->right.reset(new DensityTreeNode(s / 2, end, rightCorner1, rightCorner2, this));
    Partition(node->right.get());
  }
  --fLevel;
}

Spherical DensityTree::ClosestPoint(DensityTreeContext& context, const Vector2& p) const {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || fSamples.empty()) return Spherical(vrm::Nan, vrm::Nan, 0);
  // Bans hold for one query point only. Repeating a query after BanLast gives the next nearest
  // sample, while a different point starts afresh.
  if (context.hasLast && (p.x != context.lastPoint.x || p.y != context.lastPoint.y)) {
    context.banned.clear();
    context.hasLast = false;
  }
  WalkState state{p, vrm::Infinity, 0};
  DirectWalk(context, fRoot.get(), state);
  context.last = state.bestIndex;
  context.hasLast = true;
  context.lastPoint = p;
  const SphericalCycle& s = fSamples[state.bestIndex].source;
  return Spherical(s.phi, s.lambda, s.height);
}

void DensityTree::DirectWalk(DensityTreeContext& context, const DensityTreeNode* node, WalkState& state) const {
  if (!node) return;
  if (node->IsLeaf()) {
    double d;
    const std::size_t index = node->Closest(context, state.point, &d);
    // A leaf whose samples are all banned reports infinity, which is never below best, so kNone
    // does not get into bestIndex.
    if (d < state.best) {
      state.best = d;
      state.bestIndex = index;
    }
    return;
  }
  // The nearer box goes first to lower best early, and the other is tested against the updated
  // value. With box distances 4 and 9, a sample found at 6 in the first spares the second.
  const double m = node->left->Distance(state.point), u = node->right->Distance(state.point);
  if (m < u) {
    if (m < state.best) DirectWalk(context, node->left.get(), state);
    if (u < state.best) DirectWalk(context, node->right.get(), state);
  } else {
    if (u < state.best) DirectWalk(context, node->right.get(), state);
    if (m < state.best) DirectWalk(context, node->left.get(), state);
  }
}

// For an inner node the actor chooses the order, then is asked about each child just before its
// turn, so the second answer can use what the first subtree yielded. Between and AfterInner are
// called even if a child was refused.
void DensityTree::Walk(const DensityTreeNode* node, DensityTreeActor& actor) const {
  if (!node) return;
  if (node->IsLeaf()) {
    actor.Leaf(node);
    return;
  }
  const DensityTreeNode* first = node->left.get();
  const DensityTreeNode* second = node->right.get();
  if (!actor.LeftFirst(node)) std::swap(first, second);
  if (actor.Descend(first)) Walk(first, actor);
  actor.Between(node);
  if (actor.Descend(second)) Walk(second, actor);
  actor.AfterInner(node);
}
