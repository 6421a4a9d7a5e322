/*
 * Checks a spatial tree that finds the sample nearest to a point, mainly against a brute-force
 * search. A query goes through a DensityTreeContext, which remembers the last sample found and the
 * banned ones, so calling BanLast and asking again at the same point gives the next nearest.
 * Samples carry their own index as phi, which lets a returned Spherical be traced back to its
 * sample. Further tests cover degenerate trees and queries, the distance from a point to a node's
 * box, and the walk that drives a DensityTreeActor over the nodes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "DensityTree.h"
#include "TestStuff.h"

namespace {

// Points fall in x from -50 up to 50 and y from 0 up to 40. Each sample takes three draws whatever
// nanShare is.
std::vector<OrderedPair> RandomSamples(uint32_t seed, std::size_t n, double nanShare = 0) {
  RandomTestData random(seed);
  auto next = [&] { return random.RandomUint32() / 4294967296.0; };
  std::vector<OrderedPair> samples;
  for (std::size_t i = 0; i < n; ++i) {
    // The source carries the sample's index, so the answer names its sample.
    Vector2 p(next() * 100 - 50, next() * 40);
    // Only y becomes NaN, so the tree must also reject a point whose x is still finite.
    if (next() < nanShare) p.y = vrm::Nan;
    samples.push_back(OrderedPair(SphericalCycle(double(i), -double(i), 0.5, 1), p));
  }
  return samples;
}

// Indices sorted by distance from p (NaN points left out, ties by index).
std::vector<std::size_t> ByDistance(const std::vector<OrderedPair>& samples, const Vector2& p) {
  std::vector<std::pair<double, std::size_t>> d;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double dx = samples[i].point.x - p.x, dy = samples[i].point.y - p.y;
    // A NaN in either coordinate carries through to the sum, so one test is enough. NaN keys would
    // also break the ordering that std::sort requires.
    if (!std::isnan(dx * dx + dy * dy)) d.push_back({dx * dx + dy * dy, i});
  }
  std::sort(d.begin(), d.end());
  std::vector<std::size_t> order;
  for (auto& e : d) order.push_back(e.second);
  return order;
}

TEST(DensityTree, NearestAndSecondNearestAgreeWithBruteForce) {
  for (double nanShare : {0.0, 0.7}) {
    const std::vector<OrderedPair> samples = RandomSamples(5, 2000, nanShare);
    const DensityTree tree(samples, 8);
    // Shows that the tree really splits, so the queries exercise the descent and not just a scan
    // of one leaf.
    EXPECT_GT(tree.Depth(), 5u);
    RandomTestData random(9);
    DensityTreeContext context;
    for (int q = 0; q < 300; ++q) {
      // Queries range over x from -70 to 70 and y from -10 to 50, so some lie outside the box of
      // the samples.
      const Vector2 p(random.RandomUint32() / 4294967296.0 * 140 - 70, random.RandomUint32() / 4294967296.0 * 60 - 10);
      const std::vector<std::size_t> order = ByDistance(samples, p);
      const Spherical first = tree.ClosestPoint(context, p);
      ASSERT_EQ(first.phi, double(order[0])) << q;
      EXPECT_EQ(first.lambda, -double(order[0]));
      EXPECT_EQ(first.height, 0.5);
      EXPECT_EQ(context.last, order[0]);
      // BanLast acts on the sample found by the previous query, so each ban must follow the query
      // it refers to. Two bans make the third query return order[2].
      context.BanLast();
      EXPECT_EQ(tree.ClosestPoint(context, p).phi, double(order[1])) << q;
      context.BanLast();
      EXPECT_EQ(tree.ClosestPoint(context, p).phi, double(order[2])) << q;
      EXPECT_EQ(context.banned.size(), 2u);
    }
    // A query at another point forgets the bans.
    const Vector2 other(1, 1);
    EXPECT_EQ(tree.ClosestPoint(context, other).phi, double(ByDistance(samples, other)[0]));
    EXPECT_EQ(context.banned.size(), 0u);
  }
}

// Eight samples with a leaf limit of 8 stay in one leaf. Samples 2, 4 and 6 share the point (0,
// 0), samples 1, 3, 5 and 7 share (1, 0), and sample 0 is made NaN.
TEST(DensityTree, SmallTreesTiesAndBadQueries) {
  std::vector<OrderedPair> samples;
  for (int i = 0; i < 8; ++i) samples.push_back(OrderedPair(SphericalCycle(i, 0), Vector2(i % 2, 0)));
  samples[0].point = Vector2(vrm::Nan, vrm::Nan);
  const DensityTree tree(samples, 8);
  EXPECT_EQ(tree.Depth(), 1u);
  EXPECT_TRUE(tree.Root()->IsLeaf());
  DensityTreeContext context;
  // Equal distances: the first in the leaf's range wins; the NaN sample never does.
  EXPECT_EQ(tree.ClosestPoint(context, Vector2(0.2, 0)).phi, 2);
  EXPECT_EQ(tree.ClosestPoint(context, Vector2(0.9, 0)).phi, 1);
  // Every sample banned: the start values give sample 0.
  for (int i = 1; i < 8; ++i) {
    tree.ClosestPoint(context, Vector2(5, 5));
    context.BanLast();
  }
  EXPECT_EQ(tree.ClosestPoint(context, Vector2(5, 5)).phi, 0);
  EXPECT_EQ(context.last, 0u);
  // A point that is not finite leaves the context alone.
  const DensityTreeContext before = context;
  const Spherical bad = tree.ClosestPoint(context, Vector2(vrm::Infinity, 0));
  EXPECT_TRUE(std::isnan(bad.phi) && std::isnan(bad.lambda));
  EXPECT_EQ(bad.height, 0);
  EXPECT_EQ(context.banned, before.banned);
  EXPECT_EQ(context.last, before.last);
  EXPECT_TRUE(std::isnan(tree.ClosestPoint(context, Vector2(0, vrm::Nan)).phi));

  double d;
  DensityTreeContext fresh;
  EXPECT_EQ(tree.Root()->Closest(fresh, Vector2(1, 0), &d), 1u);
  EXPECT_EQ(d, 0);
  for (std::size_t i = 0; i < 8; ++i) fresh.banned.push_back(i);
  // Asked directly, a node reports that nothing is left with kNone and an infinite distance, while
  // ClosestPoint above falls back to sample 0.
  EXPECT_EQ(tree.Root()->Closest(fresh, Vector2(1, 0), &d), DensityTreeNode::kNone);
  EXPECT_EQ(d, vrm::Infinity);

  // An empty tree, and a leaf limit of 0, which would split single samples forever.
  const std::vector<OrderedPair> none;
  const DensityTree empty(none, 8);
  EXPECT_TRUE(std::isnan(empty.ClosestPoint(context, Vector2(0, 0)).phi));
  const DensityTree fine(samples, 0);
  fresh = DensityTreeContext();
  // Compares points and not indices, since four samples share (1, 0) and the winner may depend on
  // how the tree was split.
  EXPECT_EQ(samples[std::size_t(fine.ClosestPoint(fresh, Vector2(0.9, 0)).phi)].point, Vector2(1, 0));
}

// The corners span x from 0 to 4 and y from 2 to 10, and the result is a squared distance. For (7,
// 14) it is 3 * 3 + 4 * 4 = 25, and inside the box it is 0.
TEST(DensityTree, BoxDistance) {
  const DensityTreeNode node(0, 0, Vector2(0, 10), Vector2(4, 2), nullptr);
  EXPECT_EQ(node.Distance(Vector2(1, 5)), 0);
  EXPECT_EQ(node.Distance(Vector2(1, 13)), 9);
  EXPECT_EQ(node.Distance(Vector2(1, 0)), 4);
  EXPECT_EQ(node.Distance(Vector2(-2, 5)), 4);
  EXPECT_EQ(node.Distance(Vector2(7, 5)), 9);
  EXPECT_EQ(node.Distance(Vector2(7, 14)), 25);
  EXPECT_EQ(node.Distance(Vector2(-1, 1)), 2);
}

// Collects the leaves in walk order and checks the partition.
class Collector : public DensityTreeActor {
 public:
  bool LeftFirst(const DensityTreeNode*) override { return leftFirst; }
  void Between(const DensityTreeNode*) override { ++between; }
  void AfterInner(const DensityTreeNode*) override { ++after; }
  // Returning true prunes nothing, which the partition check depends on.
  bool Descend(const DensityTreeNode*) override { return true; }
  void Leaf(const DensityTreeNode* node) override { leaves.push_back(node); }
  bool leftFirst = true;
  int between = 0, after = 0;
  std::vector<const DensityTreeNode*> leaves;
};

TEST(DensityTree, WalkVisitsEveryLeafOnceAndBoxesHoldTheirSamples) {
  const std::vector<OrderedPair> samples = RandomSamples(21, 500);
  const DensityTree tree(samples, 8);
  Collector c;
  tree.Walk(tree.Root(), c);
  EXPECT_EQ(c.between, c.after);
  // When each inner node has two children there is one more leaf than inner nodes, and Between
  // runs once per inner node.
  EXPECT_EQ(std::size_t(c.between + 1), c.leaves.size());
  std::size_t next = 0;
  std::set<std::size_t> seen;
  for (const DensityTreeNode* leaf : c.leaves) {
    // Walking left first, each leaf's range must start where the previous one ended, so the ranges
    // leave no gap and no overlap.
    EXPECT_EQ(leaf->begin, next);
    EXPECT_LE(leaf->end - leaf->begin, 8u);
    next = leaf->end;
    for (std::size_t i = leaf->begin; i < leaf->end; ++i) {
      // Leaf ranges are positions in Indices(), not sample numbers. The set drops duplicates, so
      // its final size proves that each sample appears once.
      seen.insert(tree.Indices()[i]);
      EXPECT_EQ(leaf->Distance(samples[tree.Indices()[i]].point), 0);
    }
  }
  EXPECT_EQ(next, samples.size());
  EXPECT_EQ(seen.size(), samples.size());
  Collector reversed;
  reversed.leftFirst = false;
  tree.Walk(tree.Root(), reversed);
  EXPECT_EQ(reversed.leaves.front(), c.leaves.back());
  // A null node must be accepted as a subtree to walk.
  tree.Walk(nullptr, reversed);
}

}  // namespace
