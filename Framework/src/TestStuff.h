#pragma once
// The registries of built-in self-tests and benchmarks, their runners, and the
// checks and test data that the tests share.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Hash.h"
#include "VrmAssert.h"

namespace TestCollector {
typedef void (*TestFunction)();
struct Entry {
  const char* name;
  TestFunction test;
};
void RegisterTestFunction(const char* name, TestFunction test);
// Runs every test in byte-wise name order, posting "Test ^1 failed: ^2" for each failure.
void RunTests();
// Like RunTests, but returns the number of failures and (when given) appends the
// posted texts; runs only tests whose name equals `only` when that is non-null.
std::size_t RunTestsCounting(std::vector<std::string>* failures = nullptr, const char* only = nullptr);
[[noreturn]] void Fail(const char* text);
const std::vector<Entry>& Registered();  // in registration order until the first run
bool IsRegistered(const char* name);

// Registers a test from a static initialiser: static TestCollector::Registrar r("TestX", &TestX);
struct Registrar {
  Registrar(const char* name, TestFunction test) { RegisterTestFunction(name, test); }
};
}  // namespace TestCollector

namespace BenchmarkCollector {
typedef double (*BenchmarkFunction)();
struct Entry {
  const char* name;
  BenchmarkFunction benchmark;
};
void RegisterBenchmarkFunction(const char* name, BenchmarkFunction benchmark);
// Writes "benchmarks.txt" in the user's preferences folder.
void RunBenchmarks();
// Runs every benchmark after a pause of pauseMs and writes the report to path.
void RunBenchmarksTo(const std::string& path, unsigned int pauseMs = 2000);
const std::vector<Entry>& Registered();

struct Registrar {
  Registrar(const char* name, BenchmarkFunction benchmark) { RegisterBenchmarkFunction(name, benchmark); }
};
}  // namespace BenchmarkCollector

#define TEST_EXPECT(expr)                                                   \
  do {                                                                      \
    if (!(expr)) {                                                          \
      ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, #expr);           \
      TestCollector::Fail("unexpected: " #expr);                            \
    }                                                                       \
  } while (0)

#define TEST_EXPECT_EXCEPTION(operation)                                              \
  do {                                                                                \
    bool vrmThrew_ = false;                                                           \
    try {                                                                             \
      operation;                                                                      \
    } catch (...) {                                                                   \
      vrmThrew_ = true;                                                               \
    }                                                                                 \
    if (!vrmThrew_) {                                                                 \
      ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, "Expecting exception but caught none"); \
      TestCollector::Fail("Expecting exception but caught none");                     \
    }                                                                                 \
  } while (0)

class RandomTestData {
 public:
  explicit RandomTestData(uint32_t seed) { Jenkins::raninit(&fContext, seed); }
  uint32_t RandomUint32() { return Jenkins::ranval(&fContext); }
  void RandomFill(void* buffer, std::size_t length);

 private:
  Jenkins::ranctx fContext;
};
