#pragma once
// The density tree of a projection's forward samples, built once on the default
// thread pool and shared by the projection and all its copies.
#include <cstddef>
#include <memory>
#include <vector>

#include "DensityTree.h"
#include "GeographicRange.h"
#include "ThreadStuff.h"

class IProjection;

// Hands out the density tree that seeds a numerical inverse (empty when none).
class DensityTreeFactory {
 public:
  virtual ~DensityTreeFactory() = default;
  virtual std::shared_ptr<const DensityTree> operator()() const = 0;
  // Whether a tree it has answered lives as long as the factory, so that a plain pointer to it may
  // be kept while the factory is held.
  virtual bool KeepsTree() const { return false; }
};

class ProjectionShared {
 public:
  virtual ~ProjectionShared() = default;
  // The shared tree. The first call builds it from the forward samples of `asker`
  // (the projection that asks, or one of its copies); with no asker only a tree
  // already built is answered. A cancelled or failed build leaves it unbuilt.
  virtual std::shared_ptr<const DensityTree> GetDensityTree(const IProjection* asker) const = 0;
};

// Answers the tree of a shared object, built from the projection that asks through it
// (held weakly: the factory belongs to that projection's inverse).
class SharedTreeFactory : public DensityTreeFactory {
 public:
  SharedTreeFactory(std::shared_ptr<ProjectionShared> shared, std::weak_ptr<const IProjection> asker)
      : fShared(std::move(shared)), fAsker(std::move(asker)) {}
  std::shared_ptr<const DensityTree> operator()() const override;
  // The shared object holds a built tree for good.
  bool KeepsTree() const override { return true; }

 private:
  std::shared_ptr<ProjectionShared> fShared;
  std::weak_ptr<const IProjection> fAsker;
};

// A task projecting one contiguous run of samples with its own projection copy.
class OrderedPairSetup : public task_base {
 public:
  // A run of samples, projected by whichever of the task and the builder claims it first.
  class Run;
  explicit OrderedPairSetup(std::shared_ptr<Run> run) : fRun(std::move(run)) {}

 protected:
  void run() override;

 private:
  std::shared_ptr<Run> fRun;
};

// The samples of the 2-degree grid.
constexpr std::size_t kProjectionSharedSamples = 16200;

// A new, unbuilt shared tree; its build fans out over `pool` (the default pool when null).
std::shared_ptr<ProjectionShared> NewProjectionShared(thread_pool* pool = nullptr);
// A client answering the tree of `source`.
std::shared_ptr<ProjectionShared> NewProjectionSharedClient(std::shared_ptr<ProjectionShared> source);
