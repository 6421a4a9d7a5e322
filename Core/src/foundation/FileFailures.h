#pragma once
// The one line a failed write or a refused input file prints on standard error, the
// same for every writer and reader:
//   Cannot write "e.tif": Permission denied (13)
//   Cannot open "in.vrm3": Error while decompressing stream - file may have been damaged
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ErrorMessages.h"
#include "ThreadStuff.h"

namespace FileFailures {

// The reason for a file cut short.
inline constexpr const char* kEndsEarly = "The file ends early and may have been damaged.";

inline std::string CannotWrite(const std::string& path, const std::string& cause) {
  return "Cannot write \"" + path + "\": " + cause;
}

inline std::string CannotOpen(const std::string& path, const std::string& cause) {
  return "Cannot open \"" + path + "\": " + cause;
}

// How many lines Print printed so far.
inline std::atomic<unsigned long>& PrintedLines() {
  static std::atomic<unsigned long> printed{0};
  return printed;
}

// The line, on standard error.
inline void Print(const std::string& line) {
  ++PrintedLines();
  std::fprintf(stderr, "%s\n", line.c_str());
}

// The text of a failure: what() of a standard exception; empty for a cancellation.
inline std::string CauseOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const cancel_exception&) {
    return std::string();
  } catch (const std::exception& e) {
    return ErrorMessages::StringFromException(e).Units();
  } catch (...) {
    return "Unknown exception (not a std::exception)";
  }
}

// Texts of failures that a C library's callback had to swallow (the file layer's
// error inside a write callback, libtiff's error and warning lines), noted to every
// Collector alive in any thread, so that the line of the write can give them.
class Collector {
 public:
  Collector() {
    mutex::scoped_lock guard(Lock());
    Live().push_back(this);
  }
  ~Collector() {
    mutex::scoped_lock guard(Lock());
    Live().erase(std::find(Live().begin(), Live().end(), this));
  }
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  // The texts noted, in order, "; " between them.
  std::string Text() const {
    mutex::scoped_lock guard(Lock());
    std::string text;
    for (const std::string& t : fTexts) text += (text.empty() ? "" : "; ") + t;
    return text;
  }
  // Notes the text of the exception being handled; for the catch-all of a C callback.
  static void NoteCurrent() { Note(CauseOf(std::current_exception())); }
  // Adds the text to every live collector that does not hold it yet.
  static void Note(const std::string& text) {
    if (text.empty()) return;
    mutex::scoped_lock guard(Lock());
    for (Collector* c : Live())
      if (c->fTexts.size() < kMostTexts && std::find(c->fTexts.begin(), c->fTexts.end(), text) == c->fTexts.end())
        c->fTexts.push_back(text);
  }

 private:
  static constexpr std::size_t kMostTexts = 8;
  static mutex& Lock() {
    static mutex lock;
    return lock;
  }
  static std::vector<Collector*>& Live() {
    static std::vector<Collector*> live;
    return live;
  }
  std::vector<std::string> fTexts;
};

// The file the calling thread's last failed reading concerned (see Naming); the thread
// layer keeps it with the failure of the thread's work.
inline std::string& NamedOnThisThread() {
  thread_local std::string name;
  return name;
}

// Runs read, the reading of the file called name; when it fails (not cancelled), the
// name is noted to the live collectors and to the thread, so that the line of the
// failed job names it.
template <class Fn>
decltype(auto) Naming(const std::string& name, Fn&& read) {
  try {
    return std::forward<Fn>(read)();
  } catch (const cancel_exception&) {
    throw;
  } catch (const std::exception&) {
    Collector::Note(name);
    NamedOnThisThread() = name;
    throw;
  }
}

// The text of a failure with the file it concerns after it in parentheses, unless the
// text names it already: "Invalid vector database file (my.smsb)".
inline std::string WithFile(const std::string& text, const std::string& file) {
  if (text.empty() || file.empty() || text.find(file) != std::string::npos) return text;
  return text + " (" + file + ")";
}

// The files a command writes as its output, drawing them as it goes: an error posted
// from the scope's start, by any thread, fails the commit of each of them with that
// error's text, so that the file keeps what it held and the command fails. Meanwhile
// the posted errors wait to be shown, so that the line of the failed write says the
// error in their place. One scope at a time; the window's own output runs without one.
class OutputScope {
 public:
  // targets: files, and folders (a name ending in "/") all of whose files are outputs.
  explicit OutputScope(const std::vector<std::string>& targets);
  ~OutputScope();
  OutputScope(const OutputScope&) = delete;
  OutputScope& operator=(const OutputScope&) = delete;

  static bool Live();
  // The live scope's mark (the posts made before it) when path is one of its outputs;
  // else the posts made so far.
  static unsigned long MarkFor(const std::string& path);
  // Throws the first error posted since the scope began when path is one of its outputs.
  static void CheckCommit(const std::string& path);

 private:
  static std::optional<unsigned long> LiveMark(const std::string& path);

  std::vector<std::string> fFiles, fFolders;  // made absolute, links resolved
  unsigned long fMark;
};

// The writing of one file. Report prints its line once the write failed: the cause is
// the one given (what the write threw), else the first error posted since the watch
// began (a writer posts its reason, the thread layer a worker's); what the watch's
// collector gathered follows it in parentheses. Without a cause (a cancellation)
// nothing is printed.
class WriteWatch {
 public:
  explicit WriteWatch(std::string path) : fPath(std::move(path)), fMark(OutputScope::MarkFor(fPath)) {}
  void Report(const std::string& cause = std::string()) {
    if (fReported) return;
    const std::string reason = cause.empty() ? ErrorMessages::Pending::FirstPostedAfter(fMark).Units() : cause;
    std::string text = reason;
    const std::string more = fCollected.Text();
    if (text.empty())
      text = more;
    else if (!more.empty() && more != text)
      text += " (" + more + ")";
    if (text.empty()) return;
    fReported = true;
    // Shown in place of the posted reason where that still waits, so the reason is said
    // once; the failure's later post (what the caller catches) is then said no more.
    const std::string line = CannotWrite(fPath, text);
    const bool inPlace = ErrorMessages::Pending::ShowInPlaceOf(fMark, UTF8String(reason), UTF8String(line));
    if (!inPlace) Print(line);
    ErrorMessages::Pending::NoteSaid(UTF8String(reason), inPlace);
  }
  // What the collector gathered so far (the file layer's reason, when it gave one), else
  // the library's own.
  std::string CollectedOr(const char* libraryReason) const {
    const std::string collected = fCollected.Text();
    return collected.empty() ? std::string(libraryReason) : collected;
  }
  // Report with what the failure carries.
  void Report(const std::exception_ptr& failure) {
    const std::string cause = CauseOf(failure);
    if (!cause.empty()) Report(cause);
  }

 private:
  std::string fPath;
  unsigned long fMark;
  Collector fCollected;
  bool fReported = false;
};

// Runs write(watch) for the file at path; what it throws is reported, and goes on.
template <class Fn>
decltype(auto) Writing(const std::string& path, Fn&& write) {
  WriteWatch watch(path);
  try {
    return std::forward<Fn>(write)(watch);
  } catch (...) {
    watch.Report(std::current_exception());
    throw;
  }
}

}  // namespace FileFailures
