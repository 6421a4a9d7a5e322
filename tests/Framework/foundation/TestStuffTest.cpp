/*
 * Drives a test runner, a benchmark reporter and a seeded byte generator from GoogleTest. Small
 * functions registered under zzRunner names pass or fail in known ways; the runner cases select
 * them by name and check the failure count, the messages and the printed output. Two of these
 * functions and the failing check append to gRunOrder, which shows what actually ran. Cases that
 * cause failures empty the ErrorMessages pending queue before they end, so that later cases start
 * without leftovers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ErrorMessages.h"
#include "TestStuff.h"

// Self-tests registered only in this test binary, to exercise the runner.
namespace {
std::vector<std::string> gRunOrder;
void Lower() { gRunOrder.push_back("zzRunner lower"); }
void Upper() { gRunOrder.push_back("zzRunner Upper"); }
// The push after the check is reached only if a false TEST_EXPECT lets the function go on, so its
// absence from gRunOrder shows that a failed check leaves the function.
void FailingCheck() {
  int six = 5;
  TEST_EXPECT(six == 6);
  gRunOrder.push_back("after failed check");
}
// An int does not derive from std::exception, so a handler for std::exception alone would let it
// escape the runner.
void ThrowsInt() { throw 42; }
void ExpectsException() { TEST_EXPECT_EXCEPTION((void)0); }
TestCollector::Registrar r1("zzRunner lower", &Lower);
TestCollector::Registrar r2("zzRunner Upper", &Upper);
TestCollector::Registrar r3("zzRunner failing", &FailingCheck);
TestCollector::Registrar r4("zzRunner int", &ThrowsInt);
TestCollector::Registrar r5("zzRunner none", &ExpectsException);

double QuarterSecond() { return 0.25; }
}  // namespace

TEST(TestCollector, FailuresArePostedFilledIn) {
  std::vector<std::string> failures;
  EXPECT_EQ(TestCollector::RunTestsCounting(&failures, "zzRunner failing"), 1u);
  EXPECT_EQ(TestCollector::RunTestsCounting(&failures, "zzRunner int"), 1u);
  EXPECT_EQ(TestCollector::RunTestsCounting(&failures, "zzRunner none"), 1u);
  // The vector is shared by the three runs, so a run must append and not clear. ASSERT stops here
  // on a wrong size, before the indexing below.
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[0], "Test zzRunner failing failed: unexpected: six == 6");
  EXPECT_EQ(failures[1], "Test zzRunner int failed: Threw non-std::exception");
  EXPECT_EQ(failures[2], "Test zzRunner none failed: Expecting exception but caught none");
  EXPECT_EQ(std::count(gRunOrder.begin(), gRunOrder.end(), "after failed check"), 0);
  UTF8String t;
  while (ErrorMessages::Pending::GetAndRemoveNext(t)) {
  }
}

TEST(TestCollector, RunsInByteWiseNameOrder) {
  gRunOrder.clear();
  std::vector<std::string> failures;
  TestCollector::RunTestsCounting(&failures, "zzRunner lower");
  TestCollector::RunTestsCounting(&failures, "zzRunner Upper");
  // After a run the registry is sorted: upper case before lower case.
  const auto& all = TestCollector::Registered();
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LE(std::strcmp(all[i - 1].name, all[i].name), 0);
  // The names differ first at 'U' (0x55) and 'l' (0x6C), so byte order puts Upper first although
  // it was registered second.
  const auto upper = std::find_if(all.begin(), all.end(), [](auto& e) { return std::strcmp(e.name, "zzRunner Upper") == 0; });
  const auto lower = std::find_if(all.begin(), all.end(), [](auto& e) { return std::strcmp(e.name, "zzRunner lower") == 0; });
  EXPECT_LT(upper, lower);
  EXPECT_STREQ(upper->file, "tests/Framework/TestStuffTest.cpp");
}

TEST(TestCollector, CommandLineRunReportsAndFails) {
  testing::internal::CaptureStdout();
  const int status = TestCollector::RunFromCommandLine("zzRunner failing");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("FAILED: zzRunner failing (tests/Framework/TestStuffTest.cpp)"), std::string::npos);
  EXPECT_NE(out.find("0 passed, 1 failed\n"), std::string::npos);
  testing::internal::CaptureStdout();
  EXPECT_EQ(TestCollector::RunFromCommandLine("zzRunner lower"), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("1 passed, 0 failed"), std::string::npos);
  UTF8String t;
  while (ErrorMessages::Pending::GetAndRemoveNext(t)) {
  }
}

TEST(BenchmarkCollector, ReportLines) {
  static BenchmarkCollector::Registrar b("quarter", &QuarterSecond);
  const std::string path = std::string(std::getenv("TMPDIR")) + "bench.txt";
  // A result of 0.25 is printed as 0.25 * 1,000,000 = 250000, followed by a tab and the name.
  BenchmarkCollector::RunBenchmarksTo(path, 0);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("250000\tquarter\n"), std::string::npos);
}

TEST(RandomTestData, SameSeedSameBytesAndAlignmentMatters) {
  // With the array aligned to 4, c + 1 is three bytes short of the next word boundary. 19 bytes
  // from an aligned start are four whole words and three bytes over.
  alignas(4) unsigned char a[19], b[19], c[20];
  RandomTestData ra(7), rb(7), rc(7);
  ra.RandomFill(a, sizeof a);
  rb.RandomFill(b, sizeof b);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  // Aligned start: one word per four bytes, little-endian.
  RandomTestData check(7);
  const uint32_t first = check.RandomUint32();
  EXPECT_EQ(a[0], first & 0xFF);
  EXPECT_EQ(a[3], first >> 24);
  // Unaligned start: one value per leading byte.
  rc.RandomFill(c + 1, 19);
  EXPECT_EQ(c[1], first & 0xFF);
  EXPECT_NE(std::memcmp(a, c + 1, 19), 0);
}
