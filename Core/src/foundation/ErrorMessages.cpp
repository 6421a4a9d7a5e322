#include "ErrorMessages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <list>
#include <new>
#include <string>
#include <utility>

#include "FileFailures.h"
#include "PlatformHooks.h"
#include "ThreadStuff.h"
#include "WellFormedUTF8.h"

namespace ErrorMessages {

UTF8String StringFromException(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return UTF8String("Out of memory");
  const char* what = e.what();
  if (what && *what) {
    // A text may carry bytes of a damaged file (a class name, a key).
    std::string text(what);
    ReplaceIllFormedUTF8(text);
    return UTF8String(std::move(text));
  }
  return UTF8String("Unknown exception");
}

namespace Pending {
namespace {

constexpr std::size_t kRecentPosts = 64;

struct PendingMessage {
  UTF8String text;
  UTF8String line;  // shown in place of the text on standard error, when not empty
  unsigned long number;  // of the posts so far, this one's
  bool said = false;     // its line is on standard error already
  std::string file;      // the file a failed reading concerned, named without a line
};

struct SaidText {
  UTF8String text;
  bool inPlace;
};

struct PendingMessageQueue {
  mutex lock;
  std::list<PendingMessage> texts;
  unsigned long posted = 0;
  std::deque<UTF8String> recent;  // the last texts posted, oldest first
  std::deque<SaidText> said;       // NoteSaid's, oldest first, each for one post
};

PendingMessageQueue& Queue() {
  static PendingMessageQueue* queue = new PendingMessageQueue;  // lives to the process's end
  return *queue;
}

}  // namespace

namespace {

void Enqueue(const UTF8String& text, const UTF8String& line, const std::string& file) noexcept {
  try {
    PendingMessageQueue& q = Queue();
    {
      mutex::scoped_lock lock(q.lock);
      bool said = false;
      for (auto it = q.said.begin(); it != q.said.end(); ++it)
        if (it->text.Units() == text.Units()) {
          const bool inPlace = it->inPlace;
          q.said.erase(it);
          if (inPlace) return;  // the same failure, posted and said already
          said = true;
          break;
        }
      q.texts.push_back(PendingMessage{text, line, ++q.posted, said, file});
      q.recent.push_back(text);
      if (q.recent.size() > kRecentPosts) q.recent.pop_front();
      std::printf("ERROR!  %s\n", text.c_str());
      std::fflush(stdout);
    }
    PlatformSpecificPostOperation();
  } catch (...) {
  }
}

}  // namespace

void Post(const UTF8String& text) noexcept { Enqueue(text, UTF8String(), std::string()); }

void PostShownAs(const UTF8String& text, const UTF8String& line) noexcept { Enqueue(text, line, std::string()); }

void PostNaming(const UTF8String& text, const std::string& file) noexcept { Enqueue(text, UTF8String(), file); }

void PostException(const std::exception& e) noexcept {
  try {
    Post(StringFromException(e));
  } catch (...) {
  }
}

void PostUnknownException() noexcept {
  try {
    Post(UTF8String("Unknown exception (not a std::exception)"));
  } catch (...) {
  }
}

bool Empty() {
  PendingMessageQueue& q = Queue();
  mutex::scoped_lock lock(q.lock);
  return q.texts.empty();
}

unsigned long PostCount() {
  PendingMessageQueue& q = Queue();
  mutex::scoped_lock lock(q.lock);
  return q.posted;
}

UTF8String FirstPostedAfter(unsigned long count) {
  PendingMessageQueue& q = Queue();
  mutex::scoped_lock lock(q.lock);
  if (count >= q.posted || q.posted - count > q.recent.size()) return UTF8String();
  return q.recent[q.recent.size() - (q.posted - count)];
}

bool ShowInPlaceOf(unsigned long count, const UTF8String& text, const UTF8String& line) {
  PendingMessageQueue& q = Queue();
  mutex::scoped_lock lock(q.lock);
  const auto same = [&text](const PendingMessage& m) { return m.line.empty() && m.text.Units() == text.Units(); };
  if (std::none_of(q.texts.begin(), q.texts.end(),
                   [&](const PendingMessage& m) { return m.number > count && same(m); }))
    return false;
  // The first of the text's posts is the one shown (the others go with it), even one made
  // before: the line stands in its place.
  std::find_if(q.texts.begin(), q.texts.end(), same)->line = line;
  return true;
}

bool GetAndRemoveNext(UTF8String& text) {
  UTF8String line;
  return GetAndRemoveNext(text, line);
}

bool GetAndRemoveNext(UTF8String& text, UTF8String& line) {
  bool said = false;
  return GetAndRemoveNext(text, line, said);
}

bool GetAndRemoveNext(UTF8String& text, UTF8String& line, bool& said) {
  PendingMessageQueue& q = Queue();
  mutex::scoped_lock lock(q.lock);
  if (q.texts.empty()) {
    q.said.clear();  // what a write said waits for its post until the queue is drained, no longer
    return false;
  }
  const PendingMessage& next = q.texts.front();
  text = next.text;
  line = next.line;
  said = next.said;
  if (line.empty() && FileFailures::WithFile(text.Units(), next.file) != text.Units())
    line = UTF8String("Error: " + FileFailures::WithFile(text.Units(), next.file));
  q.texts.pop_front();
  return true;
}

void NoteSaid(const UTF8String& text, bool inPlace) {
  PendingMessageQueue& q = Queue();
  mutex::scoped_lock lock(q.lock);
  q.said.push_back(SaidText{text, inPlace});
  if (q.said.size() > kRecentPosts) q.said.pop_front();
}

void NoteSaidWhilePending(const UTF8String& text) {
  PendingMessageQueue& q = Queue();
  mutex::scoped_lock lock(q.lock);
  for (PendingMessage& m : q.texts)
    if (m.text.Units() == text.Units()) m.said = true;
}

void RemoveOccurrencesOf(const UTF8String& text) {
  PendingMessageQueue& q = Queue();
  mutex::scoped_lock lock(q.lock);
  q.texts.remove_if([&](const PendingMessage& m) { return m.text.Units() == text.Units(); });
}

void PlatformSpecificPostOperation() {
  // Without a drain the text waits in the queue until one is installed and woken.
  const auto& wake = PlatformHooks::Get().wakePendingErrorDrain;
  if (wake) wake();
}

}  // namespace Pending

namespace Warnings {
namespace {

struct WarningQueue {
  mutex lock;
  std::list<UTF8String> texts;
};

WarningQueue& Queue() {
  static WarningQueue* queue = new WarningQueue;  // lives to the process's end
  return *queue;
}

}  // namespace

void Post(const UTF8String& text) noexcept {
  try {
    WarningQueue& q = Queue();
    {
      mutex::scoped_lock lock(q.lock);
      for (const UTF8String& waiting : q.texts)
        if (waiting.Units() == text.Units()) return;
      q.texts.push_back(text);
    }
    Pending::PlatformSpecificPostOperation();
  } catch (...) {
  }
}

bool GetAndRemoveNext(UTF8String& text) {
  WarningQueue& q = Queue();
  mutex::scoped_lock lock(q.lock);
  if (q.texts.empty()) return false;
  text = q.texts.front();
  q.texts.pop_front();
  return true;
}

}  // namespace Warnings

void FatalErrorExit(const UTF8String& text) {
  try {
    const auto& show = PlatformHooks::Get().fatalAlert;
    if (show)
      show(text);
    else
      std::fprintf(stderr, "\n[Fatal Error] Fatal Error - Varmolt will quit\n  %s\n", text.c_str());
  } catch (...) {
  }
  std::fflush(nullptr);
  std::_Exit(EXIT_FAILURE);  // a fatal error never ends the process as a success
}

}  // namespace ErrorMessages

void WriteToConsole(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}
