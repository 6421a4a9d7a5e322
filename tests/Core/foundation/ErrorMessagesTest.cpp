#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ErrorMessages.h"
#include "Platform.h"
#include "PlatformHooks.h"
#include "ScopedEnv.h"
#include "VrmAssert.h"

namespace {

struct EmptyWhat : std::exception {
  const char* what() const noexcept override { return ""; }
};

void DrainQueue() {
  UTF8String t;
  while (ErrorMessages::Pending::GetAndRemoveNext(t)) {
  }
  Platform::RunMainLoopFor(0);
  Platform::TakeShownAlerts();
}

std::vector<std::string> ShownErrors() {
  std::vector<std::string> texts;
  for (const auto& a : Platform::TakeShownAlerts())
    if (a.title.Units() == "Error") texts.push_back(a.message.Units());
  return texts;
}

}  // namespace

TEST(ErrorMessages, ExceptionTexts) {
  EXPECT_EQ(ErrorMessages::StringFromException(std::bad_alloc()).Units(), "Out of memory");
  EXPECT_EQ(ErrorMessages::StringFromException(EmptyWhat()).Units(), "Unknown exception");
  EXPECT_EQ(ErrorMessages::StringFromException(std::runtime_error("boom")).Units(), "boom");
  // Bytes of a damaged file in the text (a class name) are shown as U+FFFD; well-formed
  // text, with its noncharacters, is kept.
  EXPECT_EQ(ErrorMessages::StringFromException(std::runtime_error("Cannot construct class IInterruptio\xe9::Nil.")).Units(),
            "Cannot construct class IInterruptio\xef\xbf\xbd::Nil.");
  EXPECT_EQ(ErrorMessages::StringFromException(std::runtime_error("\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80")).Units(),
            "\xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(ErrorMessages::StringFromException(std::runtime_error("caf\xc3\xa9 \xef\xbf\xbe")).Units(), "caf\xc3\xa9 \xef\xbf\xbe");
}

TEST(ErrorMessages, DrainShowsEachQueuedTextOnce) {
  DrainQueue();
  testing::internal::CaptureStdout();
  ErrorMessages::Pending::Post("A");
  ErrorMessages::Pending::Post("B");
  ErrorMessages::Pending::Post("A");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR!  A\nERROR!  B\nERROR!  A\n");
  Platform::RunMainLoopFor(0);
  EXPECT_EQ(ShownErrors(), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(ErrorMessages::Pending::Empty());
  // Posted again after it was shown: shown again.
  ErrorMessages::Pending::Post("A");
  Platform::RunMainLoopFor(0);
  EXPECT_EQ(ShownErrors(), (std::vector<std::string>{"A"}));
}

// A text posted with the line that names its file: the alert shows the text, standard
// error the line in place of "Error: text"; the next text is shown as before.
TEST(ErrorMessages, ALineShownInPlaceOfTheText) {
  DrainQueue();
  testing::internal::CaptureStdout();
  ErrorMessages::Pending::PostShownAs("Damaged", "Cannot open \"a.vrm3\": Damaged");
  ErrorMessages::Pending::Post("Plain");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR!  Damaged\nERROR!  Plain\n");
  testing::internal::CaptureStderr();
  Platform::RunMainLoopFor(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot open \"a.vrm3\": Damaged\nError: Plain\n");
  EXPECT_EQ(ShownErrors(), (std::vector<std::string>{"Damaged", "Plain"}));
}

// A failure posted again after a mark, whose text waits from before it too: the drain
// shows the text once, from its first post, so the line stands in place of that one.
TEST(ErrorMessages, ALineInPlaceOfATextPostedAgain) {
  DrainQueue();
  testing::internal::CaptureStdout();
  ErrorMessages::Pending::Post("Gone");
  const unsigned long mark = ErrorMessages::Pending::PostCount();
  EXPECT_FALSE(ErrorMessages::Pending::ShowInPlaceOf(mark, "Gone", "Cannot write \"d\": Gone"));
  ErrorMessages::Pending::Post("Gone");
  EXPECT_TRUE(ErrorMessages::Pending::ShowInPlaceOf(mark, "Gone", "Cannot write \"d\": Gone"));
  testing::internal::GetCapturedStdout();
  testing::internal::CaptureStderr();
  Platform::RunMainLoopFor(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot write \"d\": Gone\n");
  EXPECT_EQ(ShownErrors(), (std::vector<std::string>{"Gone"}));
}

// A reading's failure names its file on standard error, and only there; a line given in
// its place still stands.
TEST(ErrorMessages, AFailedReadingNamesItsFile) {
  DrainQueue();
  testing::internal::CaptureStdout();
  ErrorMessages::Pending::PostNaming("Invalid vector database file", "my.smsb");
  ErrorMessages::Pending::PostNaming("Database not available: my.smsb", "my.smsb");
  const unsigned long mark = ErrorMessages::Pending::PostCount();
  ErrorMessages::Pending::PostNaming("Unreadable", "a.tif");
  EXPECT_TRUE(ErrorMessages::Pending::ShowInPlaceOf(mark, "Unreadable", "Cannot write \"d\": Unreadable (a.tif)"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR!  Invalid vector database file\nERROR!  Database not available: my.smsb\nERROR!  Unreadable\n");
  testing::internal::CaptureStderr();
  Platform::RunMainLoopFor(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: Invalid vector database file (my.smsb)\nError: Database not available: my.smsb\n"
            "Cannot write \"d\": Unreadable (a.tif)\n");
  EXPECT_EQ(ShownErrors(),
            (std::vector<std::string>{"Invalid vector database file", "Database not available: my.smsb", "Unreadable"}));
}

// Warnings, posted from any thread, wait apart from the errors: nothing counts them as
// posted errors, and the drain shows each waiting text once, after the errors, in a
// warning alert that says "Warning: text" on standard error.
TEST(ErrorMessages, WarningsAreShownApartFromTheErrors) {
  DrainQueue();
  const unsigned long posted = ErrorMessages::Pending::PostCount();
  const unsigned shown = Platform::PendingErrorsShown();
  testing::internal::CaptureStdout();
  std::thread([] {
    ErrorMessages::Warnings::Post("Defaults taken");
    ErrorMessages::Warnings::Post("Defaults taken");
  }).join();
  ErrorMessages::Pending::Post("Failed");
  ErrorMessages::Warnings::Post("Datum replaced");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR!  Failed\n");  // no echo for a warning
  EXPECT_EQ(ErrorMessages::Pending::PostCount(), posted + 1);
  testing::internal::CaptureStderr();
  Platform::RunMainLoopFor(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: Failed\nWarning: Defaults taken\nWarning: Datum replaced\n");
  EXPECT_EQ(Platform::PendingErrorsShown(), shown + 1);
  std::vector<std::string> warnings;
  for (const auto& a : Platform::TakeShownAlerts())
    if (a.warning && !a.critical && a.title.Units() == "Warning") warnings.push_back(a.message.Units());
  EXPECT_EQ(warnings, (std::vector<std::string>{"Defaults taken", "Datum replaced"}));
  UTF8String text;
  EXPECT_FALSE(ErrorMessages::Warnings::GetAndRemoveNext(text));
  // Posted again after it was shown: shown again.
  ErrorMessages::Warnings::Post("Defaults taken");
  Platform::RunMainLoopFor(0);
  EXPECT_EQ(Platform::TakeShownAlerts().size(), 1u);
}

TEST(ErrorMessages, QueueOperations) {
  DrainQueue();
  UTF8String keep("unchanged");
  EXPECT_FALSE(ErrorMessages::Pending::GetAndRemoveNext(keep));
  EXPECT_EQ(keep.Units(), "unchanged");
  ErrorMessages::Pending::PostException(std::bad_alloc());
  ErrorMessages::Pending::PostException(EmptyWhat());
  ErrorMessages::Pending::PostUnknownException();
  UTF8String t;
  ASSERT_TRUE(ErrorMessages::Pending::GetAndRemoveNext(t));
  EXPECT_EQ(t.Units(), "Out of memory");
  ASSERT_TRUE(ErrorMessages::Pending::GetAndRemoveNext(t));
  EXPECT_EQ(t.Units(), "Unknown exception");
  ASSERT_TRUE(ErrorMessages::Pending::GetAndRemoveNext(t));
  EXPECT_EQ(t.Units(), "Unknown exception (not a std::exception)");
  DrainQueue();
}

TEST(ErrorMessages, NoDrainUnderAModalWindow) {
  DrainQueue();
  Platform::SetModalWindowUp(true);
  std::thread([] { ErrorMessages::Pending::Post("from worker"); }).join();
  Platform::RunMainLoopFor(0);
  EXPECT_TRUE(ShownErrors().empty());
  EXPECT_FALSE(ErrorMessages::Pending::Empty());
  Platform::SetModalWindowUp(false);
  ErrorMessages::Pending::Post("from worker");
  Platform::RunMainLoopFor(0);
  EXPECT_EQ(ShownErrors(), (std::vector<std::string>{"from worker"}));
}

// What one failed check at (file, line) writes to standard error and shows.
struct Report {
  std::string err;
  size_t alerts;
};
Report FailAt(const char* file, int line) {
  Platform::TakeShownAlerts();
  testing::internal::CaptureStderr();
  ASSERTION_FAILED(file, line, "a == b");
  return {testing::internal::GetCapturedStderr(), Platform::TakeShownAlerts().size()};
}

TEST(Assertions, HeadlessDialogAndSkip) {
  Platform::TakeShownAlerts();
  testing::internal::CaptureStderr();
  ASSERTION_FAILED("Core/src/X", 12, "a == b");
  const std::string err = testing::internal::GetCapturedStderr();
  // The handler's line has no line end; the dialog's text begins on the next line.
  EXPECT_NE(err.find("Assertion failed: 'a == b' File: Core/src/X Line: 12\nAssertion: Assert: a == b\n"),
            std::string::npos)
      << err;
  const auto alerts = Platform::TakeShownAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message.Units(), "Assert: a == b");
  EXPECT_EQ(alerts[0].information.Units(), "File: Core/src/X Line: 12");
  EXPECT_EQ(alerts[0].buttons, (std::vector<UTF8String>{"Debug", "Ignore These", "Skip"}));
  // Skip (the default) and Debug without a debugger go on and report the same check again.
  for (const char* answer : {static_cast<const char*>(nullptr), "Skip", "Debug"}) {
    ScopedEnv env("VARMOLT_ASSERTION_ANSWER", answer);
    EXPECT_EQ(FailAt("Core/src/X", 12).alerts, 1u) << (answer ? answer : "unset");
  }
  // From a worker: answered without waiting for the main thread.
  std::thread([] { ASSERTION_FAILED("Core/src/X", 13, "worker"); }).join();
  EXPECT_EQ(Platform::TakeShownAlerts().size(), 1u);
  EXPECT_STREQ(VrmSourcePath("/work/main/Core/src/Hash.cpp"), "Core/src/Hash.cpp");
  EXPECT_STREQ(VrmSourcePath("/x/Framework/src/platform/P.cpp"), "Framework/src/platform/P.cpp");
  // A library's folder is left out of the recorded path; the platform's and the roots' are not.
  const struct {
    const char* file;
    const char* recorded;
  } folders[] = {{"/work/main/Core/src/foundation/Hash.cpp", "Core/src/Hash.cpp"},
                 {"/w/Framework/src/views/ExportDocument.cpp", "Framework/src/ExportDocument.cpp"},
                 {"/w/Framework/src/rasterformats/VrmRasterFormatLoader.cpp", "Framework/src/VrmRasterFormatLoader.cpp"},
                 {"/w/rasterformats/TIFFFiles.cpp", "rasterformats/TIFFFiles.cpp"},
                 {"/w/tests/Core/numerics/ComplexTest.cpp", "tests/Core/ComplexTest.cpp"},
                 {"/w/Framework/src/platform/dialogs/D.cpp", "Framework/src/platform/dialogs/D.cpp"},
                 {"/w/Core/src/mapping/M.cpp", "Core/src/mapping/M.cpp"},
                 {"Core/src/Hash.cpp", "Core/src/Hash.cpp"}};
  for (const auto& c : folders) EXPECT_STREQ(VrmSourcePath(c.file), c.recorded) << c.file;
}

TEST(Assertions, HeadlessAnswerSetting) {
  const struct {
    const char* text;
    char answer;
  } cases[] = {{nullptr, 's'}, {"", 's'},      {"Skip", 's'},  {"Debug", 'd'}, {"debug", 'd'},
               {"Ignore These", 'i'}, {"i", 'i'}, {"Abort", 'a'}, {"ABORT", 'a'}, {"maybe", 's'}};
  for (const auto& c : cases) {
    ScopedEnv env("VARMOLT_ASSERTION_ANSWER", c.text);
    EXPECT_EQ(HeadlessAssertionAnswer(), c.answer) << (c.text ? c.text : "unset");
  }
}

TEST(Assertions, IgnoreTheseSilencesThatCheckOnly) {
  ScopedEnv env("VARMOLT_ASSERTION_ANSWER", "Ignore These");
  const Report first = FailAt("Core/src/Ignored", 40);
  EXPECT_NE(first.err.find("Assertion failed: 'a == b' File: Core/src/Ignored Line: 40"), std::string::npos);
  EXPECT_EQ(first.alerts, 1u);
  const Report second = FailAt("Core/src/Ignored", 40);
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(second.alerts, 0u);
  // Another line of the same file is still reported.
  EXPECT_EQ(FailAt("Core/src/Ignored", 41).alerts, 1u);
}

TEST(Assertions, WithoutHooksTheCoreStaysHeadless) {
  DrainQueue();
  PlatformHooks::Install(PlatformHooks::Hooks());
  ErrorMessages::Pending::Post("waits");
  {
    ScopedEnv env("VARMOLT_ASSERTION_ANSWER", "Ignore These");
    EXPECT_EQ(FailAt("Core/src/Unhooked", 7).alerts, 0u);
    EXPECT_EQ(FailAt("Core/src/Unhooked", 7).err, "");
  }
  Platform::RunMainLoopFor(0);
  Platform::InstallHooks();
  EXPECT_TRUE(ShownErrors().empty());
  EXPECT_FALSE(ErrorMessages::Pending::Empty());
  // The next post with a drain installed shows both.
  ErrorMessages::Pending::Post("wakes");
  Platform::RunMainLoopFor(0);
  EXPECT_EQ(ShownErrors(), (std::vector<std::string>{"waits", "wakes"}));
}

TEST(AssertionsDeathTest, AbortEndsTheProcessWithFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScopedEnv env("VARMOLT_ASSERTION_ANSWER", "Abort");
  EXPECT_EXIT(ASSERTION_FAILED("Core/src/X", 99, "fatal"), testing::ExitedWithCode(1),
              "Assertion failed: 'fatal' File: Core/src/X Line: 99");
}

TEST(Platform, TimersAndPostedCallsRunOnTheMainLoop) {
  std::vector<int> order;
  Platform::AddTimer(0.02, false, [&] { order.push_back(2); });
  std::thread([&] { Platform::PostToMainThread([&] { order.push_back(1); }); }).join();
  int ticks = 0;
  const int repeating = Platform::AddTimer(0.01, true, [&] { ++ticks; });
  Platform::RunMainLoopFor(0.1);
  Platform::RemoveTimer(repeating);
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[1], 2);
  EXPECT_GE(ticks, 3);
}

TEST(ErrorMessagesDeathTest, FatalErrorExitsWithFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ErrorMessages::FatalErrorExit("disk on fire"), testing::ExitedWithCode(1), "Fatal Error - Varmolt will quit");
  // Without the platform's alert the text still reaches standard error.
  EXPECT_EXIT(
      {
        PlatformHooks::Install(PlatformHooks::Hooks());
        ErrorMessages::FatalErrorExit("disk on fire");
      },
      testing::ExitedWithCode(1), "Fatal Error - Varmolt will quit\n  disk on fire");
}
