#include "Reprojection.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

struct IdentityHash {
  uint32_t operator()(int x) const { return uint32_t(x); }
};
typedef MemoizedUnaryFunction<int, int, std::function<int(int)>, IdentityHash> Memo;

TEST(MemoizedUnaryFunction, ArgumentsInDifferentSlotsStayCached) {
  int calls = 0;
  Memo memo([&](int x) { ++calls; return 3 * x; }, 4);
  // 1 and 5 share slot 1; 2 has its own.
  for (int x : {1, 2, 1, 2, 5, 1, 2}) EXPECT_EQ(memo(x), 3 * x);
  EXPECT_EQ(memo.Calls(), 7u);
  EXPECT_EQ(memo.Hits(), 3u);
  EXPECT_EQ(calls, 4);
}

TEST(MemoizedUnaryFunction, RefusesSizesThatAreNotPowersOfTwoAndEmptyFunctions) {
  for (uint32_t size : {0u, 3u, 1000u}) EXPECT_THROW(Memo(std::function<int(int)>(), size), std::invalid_argument);
  Memo empty{std::function<int(int)>(), 8};
  EXPECT_THROW(empty(1), std::bad_function_call);
}

}  // namespace
