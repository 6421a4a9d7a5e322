#include "ProjectionShared.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "IProjection.h"

namespace {

// The samples of one build, shared by the builder and its tasks so that a task
// still running after its builder left touches nothing freed.
struct SampleBuild {
  std::vector<OrderedPair> samples;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t pending = 0;
  std::exception_ptr error;

  void Finish(std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(mutex);
    if (e && !error) error = e;
    --pending;
    changed.notify_all();
  }
  // Waits for the runs that other threads claimed; polls the caller's cancel flag.
  void WaitForRuns() {
    std::unique_lock<std::mutex> lock(mutex);
    while (pending != 0) {
      changed.wait_for(lock, std::chrono::milliseconds(10));
      if (pending == 0) break;
      lock.unlock();
      check_current_thread_cancel_flag();
      lock.lock();
    }
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace

class OrderedPairSetup::Run {
 public:
  Run(std::shared_ptr<SampleBuild> build, std::size_t first, std::size_t last, std::shared_ptr<IProjection> copy)
      : fBuild(std::move(build)), fFirst(first), fLast(last), fCopy(std::move(copy)) {}

  // Projects the run unless another thread claimed it first.
  void ProjectIfUnclaimed() {
    if (fClaimed.exchange(true)) return;
    try {
      OrderedPair* p = fBuild->samples.data();
      for (std::size_t i = fFirst; i < fLast; ++i) {
        check_current_thread_cancel_flag();
        p[i].point = (*fCopy)(p[i].source);
      }
    } catch (...) {
      fBuild->Finish(std::current_exception());
      throw;
    }
    fBuild->Finish(nullptr);
  }

 private:
  std::shared_ptr<SampleBuild> fBuild;
  std::size_t fFirst, fLast;
  std::shared_ptr<IProjection> fCopy;
  std::atomic<bool> fClaimed{false};
};

void OrderedPairSetup::run() { fRun->ProjectIfUnclaimed(); }

namespace {

bool ShowableSample(const OrderedPair& s) {
  return InStandardGeographicRange(s.source) && !std::isnan(s.point.x) && !std::isnan(s.point.y);
}

// The samples and the tree that refers to them.
struct BuiltTree {
  std::vector<OrderedPair> samples;
  std::unique_ptr<DensityTree> tree;
};

class ProjectionSharedImpl : public ProjectionShared {
 public:
  explicit ProjectionSharedImpl(thread_pool* pool) : fPool(pool) {}

  std::shared_ptr<const DensityTree> GetDensityTree(const IProjection* asker) const override {
    if (!fOnce.done() && asker) {
      // The job outlives the lock: tasks still leaving it never wait on this build.
      std::unique_ptr<parallel_job> job;
      fOnce.execute([&] { fBuilt = CreateDensityTree(*asker, job); });
    }
    if (!fOnce.done()) return nullptr;
    return std::shared_ptr<const DensityTree>(fBuilt, fBuilt->tree.get());
  }

 private:
  std::shared_ptr<const BuiltTree> CreateDensityTree(const IProjection& projection,
                                                     std::unique_ptr<parallel_job>& job) const {
    // A caller cancelled before the build starts, or while the workers took every run,
    // is answered with the cancellation all the same.
    check_current_thread_cancel_flag();
    auto build = std::make_shared<SampleBuild>();
    std::vector<OrderedPair>& samples = build->samples;
    samples.reserve(kProjectionSharedSamples);
    for (int i = -89; i <= 89; i += 2)
      for (int j = -179; j <= 179; j += 2)
        samples.emplace_back(SphericalCycle(i * vrm::pi / 180, j * vrm::pi / 180, 0, 0), Vector2());
    samples.shrink_to_fit();

    thread_pool& pool = fPool ? *fPool : get_default_thread_pool();
    const std::size_t n = std::max(1u, pool.number_of_threads()), count = samples.size();
    std::vector<std::shared_ptr<OrderedPairSetup::Run>> runs;
    for (std::size_t k = 0; k < n; ++k)
      runs.push_back(std::make_shared<OrderedPairSetup::Run>(build, k * count / n, (k + 1) * count / n,
                                                             projection.Clone()));
    build->pending = n;
    job = std::make_unique<parallel_job>(pool);
    for (const auto& run : runs) job->add(std::make_shared<OrderedPairSetup>(run));
    job->release();
    // The builder projects every run no worker has taken, so it never waits for a
    // free worker and never runs another job's task while it holds the build.
    for (const auto& run : runs) run->ProjectIfUnclaimed();
    build->WaitForRuns();
    job->cancel();
    check_current_thread_cancel_flag();

    auto built = std::make_shared<BuiltTree>();
    built->samples.reserve(count);
    for (const OrderedPair& s : samples)
      if (ShowableSample(s)) built->samples.push_back(s);
    built->tree = std::make_unique<DensityTree>(built->samples, 8);
    return built;
  }

  thread_pool* fPool;
  mutable execute_once fOnce;
  mutable std::shared_ptr<const BuiltTree> fBuilt;
};

class ProjectionSharedClient : public ProjectionShared {
 public:
  explicit ProjectionSharedClient(std::shared_ptr<ProjectionShared> source) : fSource(std::move(source)) {}
  std::shared_ptr<const DensityTree> GetDensityTree(const IProjection* asker) const override {
    return fSource->GetDensityTree(asker);
  }

 private:
  std::shared_ptr<ProjectionShared> fSource;
};

}  // namespace

std::shared_ptr<const DensityTree> SharedTreeFactory::operator()() const {
  // A built tree needs no asker: locking it would write the asker's shared count.
  if (std::shared_ptr<const DensityTree> built = fShared->GetDensityTree(nullptr)) return built;
  const std::shared_ptr<const IProjection> asker = fAsker.lock();
  return fShared->GetDensityTree(asker.get());
}

std::shared_ptr<ProjectionShared> NewProjectionShared(thread_pool* pool) {
  return std::make_shared<ProjectionSharedImpl>(pool);
}

std::shared_ptr<ProjectionShared> NewProjectionSharedClient(std::shared_ptr<ProjectionShared> source) {
  return std::make_shared<ProjectionSharedClient>(std::move(source));
}
