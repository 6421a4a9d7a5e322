/*
 * Lets an error posted while output files are being drawn fail the commit of those files. A scope
 * records the post count at its start and publishes itself through one global pointer, where
 * MarkFor and CheckCommit look paths up from any thread. If the count has changed by commit time,
 * CheckCommit throws.
 */
#include "FileFailures.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "Formatting.h"

namespace FileFailures {

namespace {

// Guards gScope and stays held while LiveMark reads the scope's lists, so the scope cannot be
// destroyed under it.
std::mutex gScopeLock;
const OutputScope* gScope = nullptr;

// The path made absolute with its links resolved as far as it exists.
std::string Canonical(const std::string& path) {
  // With an error code the call reports failure without throwing; the path is then compared as
  // given.
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path : canonical.string();
}

}  // namespace

OutputScope::OutputScope(const std::vector<std::string>& targets) : fMark(ErrorMessages::Pending::PostCount()) {
  for (const std::string& target : targets) {
    if (target.empty()) continue;
    if (target.back() == '/')
      fFolders.push_back(Canonical(target.substr(0, target.size() - 1)));
    else
      fFiles.push_back(Canonical(target));
  }
  // Without targets the scope is never published, and its destructor returns early.
  if (fFiles.empty() && fFolders.empty()) return;
  std::lock_guard<std::mutex> guard(gScopeLock);
  gScope = this;
}

OutputScope::~OutputScope() {
  {
    // Released before the call below: the mutex is not recursive, so a call back into Live() would
    // deadlock.
    std::lock_guard<std::mutex> guard(gScopeLock);
    if (gScope != this) return;
    gScope = nullptr;
  }
  // What waited for the scope is shown now.
  ErrorMessages::Pending::PlatformSpecificPostOperation();
}

bool OutputScope::Live() {
  std::lock_guard<std::mutex> guard(gScopeLock);
  return gScope != nullptr;
}

std::optional<unsigned long> OutputScope::LiveMark(const std::string& path) {
  std::lock_guard<std::mutex> guard(gScopeLock);
  if (!gScope) return std::nullopt;
  const std::string file = Canonical(path);
  // Only the direct parent counts: "out/" covers out/a.tif but not out/sub/b.tif.
  const std::string folder = std::filesystem::path(file).parent_path().string();
  const std::vector<std::string>& files = gScope->fFiles;
  const std::vector<std::string>& folders = gScope->fFolders;
  if (std::find(files.begin(), files.end(), file) != files.end() ||
      std::find(folders.begin(), folders.end(), folder) != folders.end())
    return gScope->fMark;
  return std::nullopt;
}

unsigned long OutputScope::MarkFor(const std::string& path) {
  const unsigned long now = ErrorMessages::Pending::PostCount();
  const std::optional<unsigned long> mark = LiveMark(path);
  // With 3 posts at the scope's start and 5 now, an output gets 3, any other path 5.
  return mark ? std::min(now, *mark) : now;
}

void OutputScope::CheckCommit(const std::string& path) {
  const std::optional<unsigned long> mark = LiveMark(path);
  if (!mark || ErrorMessages::Pending::PostCount() == *mark) return;
  UTF8String text = ErrorMessages::Pending::FirstPostedAfter(*mark);
  if (text.empty()) text = UTF8String("The drawing failed.");
  throw Formatting::Exception(text);
}

}  // namespace FileFailures
