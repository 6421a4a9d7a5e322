/*
 * Collects self-tests registered by static initialisers into one shared list and runs them,
 * turning whatever a test throws into a posted message. Until a run, readers see the list ordered
 * by source root, path and registration; a run sorts it by name and leaves it so. The counting,
 * command-line and plain runners are thin layers over one loop and differ in the observer they
 * pass. A seeded generator also fills buffers with test bytes.
 */
#include "TestStuff.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ErrorMessages.h"
#include "Formatting.h"

namespace {

// The place of a recorded path's root in the order of linking.
int RootRank(const char* file) {
  // The first matching prefix wins, so the platform root has to stand before Framework/src/, which
  // would otherwise claim its files. app/ and tests/ share a rank and are ordered by path alone;
  // an unknown or empty path gets 6 and goes last.
  static const struct {
    const char* root;
    int rank;
  } roots[] = {{"Core/src/", 0},      {"Framework/src/platform/", 1}, {"Framework/src/", 2}, {"projections/", 3},
               {"rasterformats/", 4}, {"app/", 5},                    {"tests/", 5}};
  for (const auto& r : roots)
    if (std::strncmp(file, r.root, std::strlen(r.root)) == 0) return r.rank;
  return 6;
}

}  // namespace

bool RegisteredBefore(const char* file, const char* other) {
  file = file ? file : "";
  other = other ? other : "";
  const int rank = RootRank(file), otherRank = RootRank(other);
  if (rank != otherRank) return rank < otherRank;
  return std::strcmp(file, other) < 0;
}

namespace TestCollector {
namespace {

// A pointer with a constant initialiser is ready before the static initialisers of other files
// run, whatever their order.
std::vector<Entry>* gTestFunctions = nullptr;  // created by the first registration, never freed

struct TestFunctionSorter {
  bool operator()(const Entry& a, const Entry& b) const { return std::strcmp(a.name, b.name) < 0; }
};

bool gInRegisteredOrder = true;  // false after a registration, until Registered() orders them

void CollectFailure(const Entry&, const std::string&) {}

}  // namespace

void RegisterTestFunction(const char* name, TestFunction test, const char* file) {
  if (!gTestFunctions) gTestFunctions = new std::vector<Entry>;
  gTestFunctions->push_back(Entry{name, test, VrmSourcePath(file)});
  gInRegisteredOrder = false;
}

const std::vector<Entry>& Registered() {
  static const std::vector<Entry> none;
  if (!gTestFunctions) return none;
  if (!gInRegisteredOrder)
    std::stable_sort(gTestFunctions->begin(), gTestFunctions->end(),
                     [](const Entry& a, const Entry& b) { return RegisteredBefore(a.file, b.file); });
  gInRegisteredOrder = true;
  return *gTestFunctions;
}

bool IsRegistered(const char* name) {
  for (const Entry& e : Registered())
    if (std::strcmp(e.name, name) == 0) return true;
  return false;
}

void Fail(const char* text) { throw Formatting::Exception(text); }

std::size_t RunTestsObserved(const char* only, void (*observer)(const Entry&, const std::string&),
                             std::size_t* failed) {
  std::size_t run = 0, failures = 0;
  if (!gTestFunctions) {
    if (failed) *failed = 0;
    return 0;
  }
  std::sort(gTestFunctions->begin(), gTestFunctions->end(), TestFunctionSorter());
  // Without this, a test that calls Registered() could re-sort the list under the loop below.
  gInRegisteredOrder = true;  // from now on, in name order
  for (const Entry& entry : *gTestFunctions) {
    if (only && std::strcmp(only, entry.name) != 0) continue;
    ++run;
    if (!RunOne(entry, observer)) ++failures;
  }
  if (failed) *failed = failures;
  return run;
}

bool RunOne(const Entry& entry, void (*observer)(const Entry&, const std::string&)) {
  UTF8String text;
  try {
    entry.test();
    return true;
  } catch (const std::exception& e) {
    text = Formatting::Substitute("Test ^1 failed: ^2", entry.name, ErrorMessages::StringFromException(e));
  } catch (...) {
    text = Formatting::Substitute("Test ^1 failed: Threw non-std::exception", entry.name);
  }
  ErrorMessages::Pending::Post(text);
  if (observer) observer(entry, text.Units());
  return false;
}

std::size_t RunTestsCounting(std::vector<std::string>* failures, const char* only) {
  // The observer is a bare function pointer and cannot capture, so the target vector reaches the
  // lambda through this variable. It is null when the caller wants just the count.
  static thread_local std::vector<std::string>* sink = nullptr;
  sink = failures;
  std::size_t failed = 0;
  RunTestsObserved(only, [](const Entry&, const std::string& text) {
    if (sink) sink->push_back(text);
  }, &failed);
  sink = nullptr;
  return failed;
}

namespace {
void PrintFailure(const Entry& entry, const std::string&) {
  std::printf("FAILED: %s (%s)\n", entry.name, entry.file ? entry.file : "?");
  std::fflush(stdout);
}

int PrintSummary(std::size_t run, std::size_t failed) {
  std::printf("%zu passed, %zu failed\n", run - failed, failed);
  std::fflush(stdout);
  // A run of no tests, say for a misspelt name, counts as a failure: it prints "0 passed, 0
  // failed" and returns 1.
  return failed == 0 && run > 0 ? 0 : 1;
}
}  // namespace

int RunFromCommandLine(const char* only) {
  std::size_t failed = 0;
  const std::size_t run = RunTestsObserved(only, &PrintFailure, &failed);
  return PrintSummary(run, failed);
}

int RunOneFromCommandLine(const Entry& entry) { return PrintSummary(1, RunOne(entry, &PrintFailure) ? 0 : 1); }

void RunTests() { RunTestsObserved(nullptr, &CollectFailure, nullptr); }

}  // namespace TestCollector

// Draws one random value per byte up to a 4-byte boundary, then one per four bytes, then one per
// remaining byte. Ten bytes starting 3 past a boundary take 1 + 2 + 1 = 4 draws, so the bytes for
// a seed depend on the buffer's alignment too.
void RandomTestData::RandomFill(void* buffer, std::size_t length) {
  unsigned char* p = static_cast<unsigned char*>(buffer);
  while (length > 0 && reinterpret_cast<std::uintptr_t>(p) % 4 != 0) {
    *p++ = static_cast<unsigned char>(RandomUint32());
    --length;
  }
  while (length >= 4) {
    const uint32_t v = RandomUint32();
    // Shifting out the low byte first gives the same bytes on machines of either byte order.
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
    p += 4;
    length -= 4;
  }
  while (length > 0) {
    *p++ = static_cast<unsigned char>(RandomUint32());
    --length;
  }
}
