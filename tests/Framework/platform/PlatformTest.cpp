#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ErrorMessages.h"
#include "FrameworkServices.h"
#include "Platform.h"
#include "ScopedEnv.h"
#include "ThreadStuff.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> TakePosted() {
  std::vector<std::string> texts;
  UTF8String t;
  while (ErrorMessages::Pending::GetAndRemoveNext(t)) texts.push_back(t.Units());
  return texts;
}

// A folder holding a stand-in "xdg-open" that records its arguments and exits with `status`.
fs::path FakeOpener(const char* name, int status) {
  const fs::path dir = fs::temp_directory_path() / name;
  fs::create_directories(dir);
  const fs::path script = dir / "xdg-open";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.args.tmp\"\n/bin/mv \"$0.args.tmp\" \"$0.args\"\nexit "
                        << status << "\n";
  fs::permissions(script, fs::perms::owner_all);
  return dir;
}

bool WaitFor(const std::function<bool()>& ready) {
  for (int i = 0; i < 500; ++i) {
    if (ready()) return true;
    sleep_milliseconds(10);
  }
  return false;
}

const char* const kAddress = "https://x.example/a b;touch pwned'$(id)\"&q=1";

}  // namespace

TEST(Platform, FileURLPercentEncodesAllButPlainBytes) {
  const struct {
    const char* path;
    const char* url;
  } cases[] = {
      {"/share/Orvelstrande/Varmolt/Version 3/Varmolt Manual.pdf",
       "file:///share/Orvelstrande/Varmolt/Version%203/Varmolt%20Manual.pdf"},
      {"/a-b_c.d~/e", "file:///a-b_c.d~/e"},
      {"/100%#?&'\"", "file:///100%25%23%3F%26%27%22"},
      {"/T\xC3\xB3th", "file:///T%C3%B3th"},
  };
  for (const auto& c : cases) EXPECT_EQ(Platform::FileURL(UTF8String(c.path)), c.url) << c.path;
}

TEST(Platform, OpenURLPassesTheAddressAsOneArgument) {
  TakePosted();
  const fs::path dir = FakeOpener("opener-ok", 0);
  ScopedEnv path("PATH", dir.c_str());
  // The framework's slot is the platform's opener once hooks are installed.
  FrameworkServices::Get().openURLInBrowser(kAddress);
  const fs::path args = dir / "xdg-open.args";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(args); }));
  std::stringstream text;
  text << std::ifstream(args).rdbuf();
  EXPECT_EQ(text.str(), std::string("1\n") + kAddress + "\n");
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
  sleep_milliseconds(100);  // time for a wrongly posted failure to arrive
  EXPECT_TRUE(TakePosted().empty());
}

TEST(Platform, OpenURLFailurePostsTheAddress) {
  TakePosted();
  const std::string expected = std::string("Could not open the web address ") + kAddress;
  {
    // No opener anywhere on the path: the error is posted at once.
    ScopedEnv path("PATH", fs::temp_directory_path().c_str());
    Platform::OpenURL(kAddress);
    EXPECT_EQ(TakePosted(), std::vector<std::string>{expected});
  }
  // An opener that fails: its status is collected and the error posted.
  ScopedEnv path("PATH", FakeOpener("opener-fails", 3).c_str());
  Platform::OpenURL(kAddress);
  std::vector<std::string> posted;
  ASSERT_TRUE(WaitFor([&] {
    for (auto& t : TakePosted()) posted.push_back(t);
    return !posted.empty();
  }));
  EXPECT_EQ(posted, std::vector<std::string>{expected});
}
