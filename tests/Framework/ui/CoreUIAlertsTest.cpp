#include "CoreUIAlerts.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "HeadlessFixture.h"
#include "PendingMessages.h"
#include "ScopedEnv.h"
#include "ThreadStuff.h"

namespace fs = std::filesystem;

namespace {

class UIAlerts : public HeadlessUI {};

std::vector<std::string> Buttons(const Platform::Alert& alert) {
  std::vector<std::string> out;
  for (auto& b : alert.buttons) out.push_back(b.Units());
  return out;
}

// A folder with an executable `name` that writes its argument count and arguments
// to `name.args`.
fs::path Recorder(const char* folder, const char* name) {
  const fs::path dir = fs::temp_directory_path() / folder;
  fs::create_directories(dir);
  const fs::path script = dir / name;
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.args.tmp\"\n/bin/mv \"$0.args.tmp\" \"$0.args\"\n";
  fs::permissions(script, fs::perms::owner_all);
  return dir;
}

std::string WaitForArgs(const fs::path& file) {
  for (int i = 0; i < 500 && !fs::exists(file); ++i) sleep_milliseconds(10);
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  return text.str();
}

}  // namespace

TEST_F(UIAlerts, QuestionsPutTheDefaultFirstAndAnswerByButton) {
  const struct {
    bool yesNo, defaultAnswer;
    const char* pressed;  // null: unscripted
    std::vector<std::string> buttons;
    bool result;
  } cases[] = {
      {true, false, "No", {"No", "Yes"}, false},  {true, false, "Yes", {"No", "Yes"}, true},
      {true, false, nullptr, {"No", "Yes"}, false}, {true, true, nullptr, {"Yes", "No"}, true},
      {true, true, "No", {"Yes", "No"}, false},   {false, false, "Cancel", {"OK", "Cancel"}, false},
      {false, false, "OK", {"OK", "Cancel"}, true}, {false, false, nullptr, {"OK", "Cancel"}, true},
  };
  for (const auto& c : cases) {
    if (c.pressed) Platform::QueueAlertAnswer(c.pressed);
    const bool result = c.yesNo ? CoreUI::YesNoDialog("Question", "Details", c.defaultAnswer)
                                : CoreUI::OkayCancelDialog("Question", "Details");
    EXPECT_EQ(result, c.result) << c.yesNo << c.defaultAnswer << (c.pressed ? c.pressed : "-");
    const auto shown = Alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(Buttons(shown[0]), c.buttons);
    EXPECT_EQ(shown[0].message.Units(), "Question");
    EXPECT_EQ(shown[0].information.Units(), "Details");
  }
}

TEST_F(UIAlerts, StylesAndFail) {
  CoreUI::ErrorAlert("E", "e");
  CoreUI::WarningAlert("W", "w");
  CoreUI::InfoAlert("I", "i");
  CoreUI::Fail("Bad value for Width.");
  const auto shown = Alerts();
  ASSERT_EQ(shown.size(), 4u);
  const struct {
    const char* message;
    const char* information;
    bool critical, warning;
  } expected[] = {{"E", "e", true, false},
                  {"W", "w", false, true},
                  {"I", "i", false, false},
                  {"Error", "Bad value for Width.", true, false}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(shown[i].message.Units(), expected[i].message);
    EXPECT_EQ(shown[i].information.Units(), expected[i].information);
    EXPECT_EQ(shown[i].critical, expected[i].critical) << i;
    EXPECT_EQ(shown[i].warning, expected[i].warning) << i;
    EXPECT_EQ(Buttons(shown[i]), std::vector<std::string>{"OK"});
  }
  EXPECT_FALSE(CoreUI::IsSupressed());
}

TEST_F(UIAlerts, AnAnswerThatIsNoButtonFallsBackToTheDefault) {
  Platform::QueueAlertAnswer("Maybe");
  EXPECT_TRUE(CoreUI::YesNoDialog("Question", "", true));
  Platform::QueueAlertAnswer("No");  // the queue moves on
  EXPECT_FALSE(CoreUI::YesNoDialog("Question", "", true));
}

// A standing answer answers every question of its message, after the queued answers,
// and no other question, until the answers are cleared.
TEST_F(UIAlerts, StandingAnswersGoByTheMessage) {
  Platform::AnswerAlertsWith("Low Resolution Warning", "Yes");
  EXPECT_TRUE(CoreUI::YesNoDialog("Low Resolution Warning", "", false));
  EXPECT_TRUE(CoreUI::YesNoDialog("Low Resolution Warning", "", false));
  EXPECT_FALSE(CoreUI::YesNoDialog("Map Size Warning", "", false));
  Platform::QueueAlertAnswer("No");
  EXPECT_FALSE(CoreUI::YesNoDialog("Low Resolution Warning", "", false));
  EXPECT_EQ(Alerts().size(), 4u);  // each shown
  Platform::ClearAlertAnswers();
  EXPECT_FALSE(CoreUI::YesNoDialog("Low Resolution Warning", "", false));
}

TEST_F(UIAlerts, ModifierBits) {
  const struct {
    CoreUI::ModifierKeys keys;
    unsigned bits;
  } cases[] = {{{false, false, false, false}, 0}, {{true, false, false, false}, 1}, {{false, true, false, false}, 2},
               {{false, false, true, false}, 4},  {{false, false, false, true}, 8},  {{true, false, true, true}, 13},
               {{true, true, true, true}, 15}};
  for (const auto& c : cases) {
    Platform::SetModifierKeys(c.keys);
    EXPECT_EQ(CoreUI::ModifierKeysDown(), c.bits);
  }
}

TEST_F(UIAlerts, OpeningRecordsAndStartsTheProgramWithArguments) {
  TakePosted();
  const char* const address = "https://x.example/a b;touch pwned'$(id)\"";
  const char* const file = "/tmp/notes; rm -rf x.txt";
  const fs::path opener = Recorder("ui-opener", "xdg-open");
  const fs::path editor = Recorder("ui-editor", "editor");
  ScopedEnv path("PATH", opener.c_str());
  {
    ScopedEnv visual("VISUAL", (editor.string() + "/editor  --wait").c_str());
    CoreUI::OpenTextFileForEdit(file);
    EXPECT_EQ(WaitForArgs(editor / "editor.args"), std::string("2\n--wait\n") + file + "\n");
  }
  {
    ScopedEnv visual("VISUAL", nullptr);  // no editor setting: the desktop's opener
    CoreUI::OpenTextFileForEdit(file);
    EXPECT_EQ(WaitForArgs(opener / "xdg-open.args"), std::string("1\n") + file + "\n");
    fs::remove(opener / "xdg-open.args");
  }
  CoreUI::OpenURLInBrowser(address);
  EXPECT_EQ(WaitForArgs(opener / "xdg-open.args"), std::string("1\n") + address + "\n");
  {
    // Neither an editor nor an opener: nothing happens and nothing is posted.
    ScopedEnv visual("VISUAL", "no-such-editor");
    ScopedEnv none("PATH", fs::temp_directory_path().c_str());
    CoreUI::OpenTextFileForEdit(file);
  }
  const auto opened = Platform::TakeOpenedItems();
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened[0].kind, Platform::OpenedItem::kTextFile);
  EXPECT_EQ(opened[2].kind, Platform::OpenedItem::kURL);
  EXPECT_EQ(opened[2].target.Units(), address);
  EXPECT_EQ(opened[3].target.Units(), file);
  sleep_milliseconds(100);  // time for a wrongly posted failure to arrive
  EXPECT_TRUE(TakePosted().empty());
  EXPECT_FALSE(fs::exists(opener / "pwned"));
}
