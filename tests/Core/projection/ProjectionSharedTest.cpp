/*
 * Checks that a projection and its copies end up with one density tree, built lazily. The first
 * GetDensityTree call that passes a projection builds the tree, and later calls from other threads
 * or copies get the same object. The clone counter in TestSinusoidal is the evidence: a build
 * clones the asking projection once per pool thread, so an unchanged count means no second build.
 * A null asker can fetch an existing tree but cannot start a build.
 */
#include "ProjectionShared.h"

#include <gtest/gtest.h>

#include <thread>

#include "TestProjections.h"

TEST(ProjectionSharedTest, GridOfSamplesWithoutThoseTheProjectionCannotShow) {
  const auto whole = std::make_shared<TestSinusoidal>();
  EXPECT_EQ(whole->GetProjectionShared()->GetDensityTree(whole.get())->Samples().size(), 16200u);
  // The true argument limits the projection to longitudes within 90 degrees of the centre, which
  // drops half of the grid: 16200 / 2 = 8100.
  const auto half = std::make_shared<TestSinusoidal>(std::make_shared<TestSinusoidal::Counters>(), true);
  const auto tree = half->GetProjectionShared()->GetDensityTree(half.get());
  ASSERT_EQ(tree->Samples().size(), 8100u);
  for (const OrderedPair& s : tree->Samples()) ASSERT_LT(std::fabs(s.source.lambda), vrm::piHalf);
  // The first sample lies in the southernmost row. A start at -89 degrees fits a 2-degree grid
  // sampled mid-cell, where 90 rows times 180 columns give 16200.
  EXPECT_DOUBLE_EQ(tree->Samples().front().source.phi, -89 * vrm::toRadians);
}

TEST(ProjectionSharedTest, ConcurrentFirstCallersBuildOnce) {
  const auto p = std::make_shared<TestSinusoidal>();
  const auto shared = p->GetProjectionShared();
  std::shared_ptr<const DensityTree> a, b;
  std::thread t1([&] { a = shared->GetDensityTree(p.get()); });
  std::thread t2([&] { b = shared->GetDensityTree(p.get()); });
  t1.join();
  t2.join();
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(p->Count()->clones.load(), int(std::max(1u, get_default_thread_pool().number_of_threads())));
}

TEST(ProjectionSharedTest, CopyMadeBeforeTheFirstRequestSharesTheTree) {
  const auto p = std::make_shared<TestSinusoidal>();
  const auto copy = std::dynamic_pointer_cast<Projection>(p->Clone());
  const auto fromCopy = copy->GetProjectionShared()->GetDensityTree(copy.get());
  const int built = p->Count()->clones;
  // The explicit Clone() above accounts for the 1; with 8 pool threads the count is 9.
  EXPECT_EQ(built, 1 + int(std::max(1u, get_default_thread_pool().number_of_threads())));
  EXPECT_EQ(p->GetProjectionShared()->GetDensityTree(p.get()).get(), fromCopy.get());
  EXPECT_EQ(p->GetProjectionShared()->GetDensityTree(nullptr).get(), fromCopy.get());
  EXPECT_EQ(p->Count()->clones, built);
}

TEST(ProjectionSharedTest, WithoutAnAskerAnUnbuiltTreeIsNotBuilt) {
  const auto shared = NewProjectionShared();
  EXPECT_EQ(shared->GetDensityTree(nullptr), nullptr);
}

TEST(ProjectionSharedTest, CancelledBuildRaisesAndTheNextBuildsCompletely) {
  const auto p = std::make_shared<TestSinusoidal>();
  const auto shared = p->GetProjectionShared();
  {
    // The flag is already raised when the build starts. The inner scope uninstalls it, so the
    // calls after it run uncancelled.
    volatile bool flag = true;
    scoped_thread_cancel_flag install(&flag);
    EXPECT_THROW(shared->GetDensityTree(p.get()), cancel_exception);
  }
  // A cancelled build must leave nothing behind: a partial tree kept here would be handed to every
  // later caller.
  EXPECT_EQ(shared->GetDensityTree(nullptr), nullptr);
  EXPECT_EQ(shared->GetDensityTree(p.get())->Samples().size(), 16200u);
}

TEST(ProjectionSharedTest, OneThreadPoolProjectsTheGridWithOneTask) {
  thread_pool pool(1);
  const auto p = std::make_shared<TestSinusoidal>();
  const auto shared = NewProjectionShared(&pool);
  EXPECT_EQ(shared->GetDensityTree(p.get())->Samples().size(), 16200u);
  EXPECT_EQ(p->Count()->clones.load(), 1);
}

TEST(ProjectionSharedTest, PoolTasksAskingForTheTreeBeingBuiltFinish) {
  const auto p = std::make_shared<TestSinusoidal>();
  const auto shared = p->GetProjectionShared();
  thread_pool& pool = get_default_thread_pool();
  // At least twice as many tasks as threads, so that every pool thread can be busy asking for the
  // tree while the build needs the same pool. If askers merely blocked, no thread would be left to
  // finish the build and the job would hang.
  const unsigned n = std::max(2u, 2 * pool.number_of_threads());
  std::vector<const DensityTree*> seen(n);
  parallel_job job(pool);
  for (unsigned i = 0; i < n; ++i)
    job.add(task_from_function([&, i] { seen[i] = shared->GetDensityTree(p.get()).get(); }));
  job.release();
  job.acquire();
  for (unsigned i = 0; i < n; ++i) EXPECT_EQ(seen[i], seen[0]);
  EXPECT_NE(seen[0], nullptr);
}
