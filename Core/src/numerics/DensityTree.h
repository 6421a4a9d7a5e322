#pragma once
// A two-dimensional partition tree over the projected points of sphere samples,
// answering which sample lies nearest to a plane point.
#include <cstddef>
#include <memory>
#include <vector>

#include "Coordinates.h"

// A sphere sample with its projected plane point.
struct OrderedPair {
  SphericalCycle source;
  Vector2 point;

  OrderedPair() {}
  OrderedPair(const SphericalCycle& isource, const Vector2& ipoint) : source(isource), point(ipoint) {}
};

// One caller's state between queries: the samples it has banned at the current point.
struct DensityTreeContext {
  std::vector<std::size_t> banned;
  std::size_t last = 0;
  bool hasLast = false;
  Vector2 lastPoint;

  bool Banned(std::size_t index) const;
  // Bans the sample the last query returned.
  void BanLast() { banned.push_back(last); }
};

class DensityTree;

struct DensityTreeNode {
  // Returned by Closest when no sample of the node qualifies.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-2147483648LL);

  std::size_t begin, end;  // the node's range of the index array
  Vector2 corner1;         // smallest x, largest y
  Vector2 corner2;         // largest x, smallest y
  std::unique_ptr<DensityTreeNode> left, right;
  const DensityTree* tree;

  DensityTreeNode(std::size_t ibegin, std::size_t iend, const Vector2& c1, const Vector2& c2, const DensityTree* t)
      : begin(ibegin), end(iend), corner1(c1), corner2(c2), tree(t) {}
  bool IsLeaf() const { return !left; }
  // Squared distance from p to the node's box.
  double Distance(const Vector2& p) const;
  // The nearest non-banned sample of the node's range and its squared distance.
  std::size_t Closest(DensityTreeContext& context, const Vector2& p, double* distance) const;
};

class DensityTreeActor {
 public:
  virtual ~DensityTreeActor() {}
  virtual bool LeftFirst(const DensityTreeNode* node) = 0;
  virtual void Between(const DensityTreeNode* node) = 0;
  virtual void AfterInner(const DensityTreeNode* node) = 0;
  virtual bool Descend(const DensityTreeNode* child) = 0;
  virtual void Leaf(const DensityTreeNode* node) = 0;
};

class DensityTree {
 public:
  struct WalkState {
    Vector2 point;
    double best;
    std::size_t bestIndex;
  };

  // samples must outlive the tree and stay unchanged.
  DensityTree(const std::vector<OrderedPair>& samples, std::size_t leafLimit);
  virtual ~DensityTree();
  DensityTree(const DensityTree&) = delete;
  DensityTree& operator=(const DensityTree&) = delete;

  // The source point of the nearest non-banned sample; {NaN, NaN, 0} for a point
  // that is not finite (the context then stays as it was) or an empty tree.
  virtual Spherical ClosestPoint(DensityTreeContext& context, const Vector2& point) const;

  std::size_t Depth() const { return fDepth; }
  const DensityTreeNode* Root() const { return fRoot.get(); }
  const std::vector<OrderedPair>& Samples() const { return fSamples; }
  const std::vector<std::size_t>& Indices() const { return fIndices; }

  void Walk(const DensityTreeNode* node, DensityTreeActor& actor) const;
  void DirectWalk(DensityTreeContext& context, const DensityTreeNode* node, WalkState& state) const;
  void SortIndices(std::size_t begin, std::size_t end, bool byX);

 private:
  void Partition(DensityTreeNode* node);

  const std::vector<OrderedPair>& fSamples;
  std::vector<std::size_t> fIndices;
  std::unique_ptr<DensityTreeNode> fRoot;
  std::size_t fLeafLimit;
  std::size_t fDepth;
  std::size_t fLevel;
};
