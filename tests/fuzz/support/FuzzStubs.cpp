// The fuzz entries run no self-tests or benchmarks: their registries take nothing,
// and a failed assertion ends the run so that the fuzzer reports it.
#include <cstdio>
#include <cstdlib>

#include "TestStuff.h"
#include "VrmAssert.h"

const char* VrmSourcePath(const char* file) { return file; }

void ASSERTION_FAILED(const char* file, int line, const char* expression) {
  std::fprintf(stderr, "Assertion failed: '%s' File: %s Line: %d\n", expression, file, line);
  std::abort();
}

namespace TestCollector {
void RegisterTestFunction(const char*, TestFunction, const char*) {}
void Fail(const char* text) {
  std::fprintf(stderr, "%s\n", text);
  std::abort();
}
}  // namespace TestCollector

namespace BenchmarkCollector {
void RegisterBenchmarkFunction(const char*, BenchmarkFunction, const char*) {}
}  // namespace BenchmarkCollector
