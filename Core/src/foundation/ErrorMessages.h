#pragma once
// The process-wide queue of messages for the user and the fatal-error exit.
#include <exception>

#include "UTFString.h"

namespace ErrorMessages {

// "Out of memory" for bad_alloc, else what() when non-empty, else "Unknown exception".
UTF8String StringFromException(const std::exception& e);

[[noreturn]] void FatalErrorExit(const UTF8String& text);

namespace Pending {
// Queue the text, echo it as "ERROR!  %s" on standard output and wake the main thread.
// None of these throws.
void Post(const UTF8String& text) noexcept;
// As Post; where the text is shown on standard error rather than in a window, the line
// is printed in its place (the line that names the file a failure concerns).
void PostShownAs(const UTF8String& text, const UTF8String& line) noexcept;
// As Post, for the failure of a reading of the file: its line on standard error names
// the file after the text, "Error: Invalid vector database file (my.smsb)".
void PostNaming(const UTF8String& text, const std::string& file) noexcept;
void PostException(const std::exception& e) noexcept;
void PostUnknownException() noexcept;
bool Empty();
bool GetAndRemoveNext(UTF8String& text);
// The oldest text and its line for standard error (empty when it has none).
bool GetAndRemoveNext(UTF8String& text, UTF8String& line);
// As GetAndRemoveNext; said: standard error has shown its line already (NoteSaid), so
// nothing more is printed there for it.
bool GetAndRemoveNext(UTF8String& text, UTF8String& line, bool& said);
void RemoveOccurrencesOf(const UTF8String& text);
void PlatformSpecificPostOperation();
// How many texts were posted so far, and the first posted after that many (empty when
// none was since, or when it is no longer among the recent ones kept).
unsigned long PostCount();
UTF8String FirstPostedAfter(unsigned long count);
// Where the text, posted after that many, still waits to be shown without a line, the
// line is shown in its place (in place of its first post waiting, which is the one
// shown); whether it was.
bool ShowInPlaceOf(unsigned long count, const UTF8String& text, const UTF8String& line);
// A line on standard error has said the failure whose text this is, so that it is said
// once: the next post of the text is dropped where the line stood in place of a post
// already made (inPlace), and otherwise comes without a line of its own there. Until
// the queue is next drained empty.
void NoteSaid(const UTF8String& text, bool inPlace);
// The same for a text posted already and not yet shown.
void NoteSaidWhilePending(const UTF8String& text);
}  // namespace Pending

// What the program did in place of what it could not (defaults taken for saved values it
// could not use): shown as warnings, apart from the errors, and no failure; nothing that
// counts or reads the pending errors sees them.
namespace Warnings {
// From any thread: queue the text, unless it waits already, and wake the main thread's
// drain. Never throws.
void Post(const UTF8String& text) noexcept;
// The oldest text waiting; false when none waits.
bool GetAndRemoveNext(UTF8String& text);
}  // namespace Warnings

}  // namespace ErrorMessages

// Writes the text and a line end to standard output and flushes it.
void WriteToConsole(const char* text);
