/*
 * Checks the results and the call and hit counts of MemoizedUnaryFunction with one slot and with
 * 1024, and registers the check with TestCollector during static initialisation.
 */
#include "Reprojection.h"

#include <functional>

#include "TestStuff.h"

namespace ReprojectionTesting {

namespace {
struct TestHashInt {
  uint32_t operator()(int x) const { return uint32_t(x); }
};
}  // namespace

void TestMemoizedUnaryFunction() {
  typedef MemoizedUnaryFunction<int, int, std::function<int(int)>, TestHashInt> Memo;
  const std::function<int(int)> square = [](int x) { return x * x; };
  struct Step {
    int argument, result;
  };

  // Size 1 masks every hash to slot 0, so 2 and 3 evict each other and just the repeated 3 is a
  // hit. The counters run on: 2 + 3 = 5 calls.
  Memo one(square, 1);
  for (const Step& s : {Step{2, 4}, Step{3, 9}}) TEST_EXPECT(one(s.argument) == s.result);
  TEST_EXPECT(one.Calls() == 2);
  TEST_EXPECT(one.Hits() == 0);
  for (const Step& s : {Step{2, 4}, Step{3, 9}, Step{3, 9}}) TEST_EXPECT(one(s.argument) == s.result);
  TEST_EXPECT(one.Calls() == 5);
  TEST_EXPECT(one.Hits() == 1);

  // The arguments 1 to 4 hash to slots of their own, so the first round misses four times and the
  // second hits four times.
  Memo many(square, 1024);
  for (int round = 0; round < 2; ++round)
    for (const Step& s : {Step{1, 1}, Step{2, 4}, Step{3, 9}, Step{4, 16}}) TEST_EXPECT(many(s.argument) == s.result);
  TEST_EXPECT(many.Calls() == 8);
  TEST_EXPECT(many.Hits() == 4);
}

}  // namespace ReprojectionTesting

namespace {
TestCollector::Registrar sTestMemoizedUnaryFunction("TestMemoizedUnaryFunction",
                                                    &ReprojectionTesting::TestMemoizedUnaryFunction);
}
