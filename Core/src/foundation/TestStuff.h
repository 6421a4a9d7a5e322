#pragma once
// The registries of built-in self-tests and benchmarks, their runners, and the
// checks and test data that the tests share.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Hash.h"
#include "VrmAssert.h"

// Registries list their entries by registering source file: the core's, the platform's,
// the framework's, the projections', the raster formats', then the program's own, each
// root's files in byte order of their recorded paths (VrmSourcePath), and
// a file's entries in the order it registered them: an order that depends neither on
// how the files are grouped into libraries nor on the order in which they are linked.
bool RegisteredBefore(const char* file, const char* other);

namespace TestCollector {
typedef void (*TestFunction)();
struct Entry {
  const char* name;
  TestFunction test;
  const char* file;  // registering source file, as VrmSourcePath records it
};
// Called from a static initialiser; file defaults to the caller's.
void RegisterTestFunction(const char* name, TestFunction test, const char* file = __builtin_FILE());
// Runs every test in byte-wise name order, posting "Test ^1 failed: ^2" for each failure.
void RunTests();
// Like RunTests, but returns the number of failures and (when given) appends the
// posted texts; runs only tests whose name equals `only` when that is non-null.
std::size_t RunTestsCounting(std::vector<std::string>* failures = nullptr, const char* only = nullptr);
// As RunTestsCounting, telling the observer of each failure; returns the number of tests run.
std::size_t RunTestsObserved(const char* only, void (*observer)(const Entry&, const std::string&), std::size_t* failed);
// Runs the tests (or those named `only`), prints "FAILED: name (file)" for each failure
// and the closing line "N passed, N failed"; returns 0 when tests ran and all passed.
int RunFromCommandLine(const char* only);
// Runs one test, registered or not, as the runners do: a failure is posted and told to
// the observer (when given); true when it passed.
bool RunOne(const Entry& entry, void (*observer)(const Entry&, const std::string&) = nullptr);
// RunOne with the output and status of RunFromCommandLine.
int RunOneFromCommandLine(const Entry& entry);
[[noreturn]] void Fail(const char* text);
const std::vector<Entry>& Registered();  // in registration order until the first run
bool IsRegistered(const char* name);

// Registers a test from a static initialiser: static TestCollector::Registrar r("TestX", &TestX);
struct Registrar {
  Registrar(const char* name, TestFunction test, const char* file = __builtin_FILE()) {
    RegisterTestFunction(name, test, file);
  }
};
// Called for each failure by RunTestsCounting: the registered entry and the posted text.
typedef void (*FailureObserver)(const Entry& entry, const std::string& text);
}  // namespace TestCollector

namespace BenchmarkCollector {
typedef double (*BenchmarkFunction)();
struct Entry {
  const char* name;
  BenchmarkFunction benchmark;
  const char* file;  // registering source file, as VrmSourcePath records it
};
void RegisterBenchmarkFunction(const char* name, BenchmarkFunction benchmark, const char* file = __builtin_FILE());
// Writes "benchmarks.txt" in the user's preferences folder.
void RunBenchmarks();
// The user's preferences folder, created when missing.
std::string ReportFolder();
// Runs every benchmark after a pause of pauseMs and writes the report to path.
void RunBenchmarksTo(const std::string& path, unsigned int pauseMs = 2000);
const std::vector<Entry>& Registered();  // in registration order

struct Registrar {
  Registrar(const char* name, BenchmarkFunction benchmark, const char* file = __builtin_FILE()) {
    RegisterBenchmarkFunction(name, benchmark, file);
  }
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
