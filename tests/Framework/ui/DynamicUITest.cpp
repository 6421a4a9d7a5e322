#include "DynamicUI.h"

#include <cmath>
#include <stdexcept>

#include "HeadlessFixture.h"
#include "PendingMessages.h"

using namespace DynamicUI;
using Platform::DialogStep;

namespace {

constexpr double kPointsPerMillimetre = 2.834645669291339;

// A dialog of a text, a pop-up and a distance of 72 points.
struct Sample {
  std::shared_ptr<Dialog> dialog = std::make_shared<Dialog>();
  std::shared_ptr<TextControl> text = std::make_shared<TextControl>(true);
  std::shared_ptr<PopUpControl> popUp = std::make_shared<PopUpControl>();
  std::shared_ptr<UnitizedValueControl> distance = std::make_shared<UnitizedValueControl>(UnitizedValueControl::kDistance);

  Sample() {
    dialog->SetTitle("Sample");
    text->SetTitle("Name");
    text->SetText("first");
    popUp->SetTitle("Kind");
    popUp->AddChoice("a");
    popUp->AddChoice("b");
    popUp->SetCurrentSelection(1);
    distance->SetTitle("Width");
    distance->SetValue(72);
    dialog->AddControl(text);
    dialog->AddControl(popUp);
    dialog->AddControl(distance);
  }
};

class Dialogs : public HeadlessUI {};

}  // namespace

TEST(DynamicUIModel, FreshValuesAndValueRules) {
  Dialog dialog;
  UTF8String message;
  EXPECT_TRUE(dialog.Okay(message));
  EXPECT_TRUE(message.empty());
  TextControl text(false);
  EXPECT_TRUE(text.GetActive());
  EXPECT_FALSE(text.isEditable());
  EXPECT_TRUE(text.Okay(message));

  UnitizedValueControl value(UnitizedValueControl::kResolution);
  EXPECT_EQ(value.GetValue(), 0);
  EXPECT_EQ(value.GetCustomUnits(), nullptr);
  EXPECT_TRUE(value.SetValue(3));
  EXPECT_FALSE(value.SetValue(-1));
  EXPECT_EQ(value.GetValue(), 3);
  EXPECT_TRUE(value.SetValue(0));
  EXPECT_TRUE(value.SetValue(std::nan("")));
  EXPECT_TRUE(std::isnan(value.GetValue()));

  SingleSelectionControl single;
  EXPECT_EQ(single.GetCurrentSelection(), 0u);
  EXPECT_EQ(single.NumberOfChoices(), 0u);
  MultiSelectionControl multi;
  multi.AddChoice("x");
  EXPECT_TRUE(multi.GetChoiceEnabled(0));
  EXPECT_FALSE(multi.GetChoiceSelected(0));

  // A validation function that replaces itself runs to its end.
  Validated v;
  v.SetValidationFunction([&](UTF8String& m) {
    v.SetValidationFunction(ValidationFunction());
    m = "refused";
    return false;
  });
  EXPECT_FALSE(v.Okay(message));
  EXPECT_EQ(message.Units(), "refused");
  EXPECT_TRUE(v.Okay(message));
}

TEST_F(Dialogs, UnscriptedAnswersOKWithTheShownValues) {
  Sample s;
  auto resolution = std::make_shared<UnitizedValueControl>(UnitizedValueControl::kResolution);
  resolution->SetTitle("Resolution");
  resolution->SetValue(1);
  resolution->SetActive(false);
  auto note = std::make_shared<TextControl>(false);
  note->SetText("Read me");
  s.dialog->AddControl(resolution);
  s.dialog->AddControl(note);
  EXPECT_TRUE(RunDialog(s.dialog));
  EXPECT_EQ(s.text->GetText().Units(), "first");
  EXPECT_EQ(s.popUp->GetCurrentSelection(), 1u);
  EXPECT_DOUBLE_EQ(s.distance->GetValue(), 72);

  const auto shown = Platform::TakeShownDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title.Units(), "Sample");
  EXPECT_EQ(shown[0].okPresses, 1u);
  EXPECT_TRUE(shown[0].confirmed);
  const struct {
    const char* label;
    CoreUI::ControlKind kind;
    const char* text;
    const char* unit;
    bool enabled;
  } rows[] = {{"Name", CoreUI::ControlKind::kTextField, "first", "", true},
              {"Kind", CoreUI::ControlKind::kPopUp, "b", "", true},
              {"Width", CoreUI::ControlKind::kTextField, "25.4", "mm", true},
              {"Resolution", CoreUI::ControlKind::kTextField, "2.834646", "pixels/mm", false},
              {"", CoreUI::ControlKind::kStaticText, "Read me", "", true}};
  ASSERT_EQ(shown[0].rows.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(shown[0].rows[i].label.Units(), rows[i].label);
    EXPECT_EQ(shown[0].rows[i].kind, rows[i].kind);
    EXPECT_EQ(shown[0].rows[i].text.Units(), rows[i].text);
    EXPECT_EQ(shown[0].rows[i].unit.Units(), rows[i].unit);
    EXPECT_EQ(shown[0].rows[i].enabled, rows[i].enabled);
  }
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(Dialogs, EditsAreWrittenAtOK) {
  Sample s;
  Platform::QueueDialogSteps({DialogStep::Type("Name", "second"), DialogStep::Choose("Kind", "a"),
                              DialogStep::Choose("Width", "cm"), DialogStep::Type("Width", "2"), DialogStep::Okay(),
                              DialogStep::Type("Name", "for the next dialog")});
  EXPECT_TRUE(RunDialog(s.dialog));
  EXPECT_EQ(s.text->GetText().Units(), "second");
  EXPECT_EQ(s.popUp->GetCurrentSelection(), 0u);
  EXPECT_DOUBLE_EQ(s.distance->GetValue(), 2 * 28.346456692913385);

  // The rest of the script goes to the next dialog, which runs out of it: Cancel.
  EXPECT_FALSE(RunDialog(s.dialog));
  EXPECT_EQ(s.text->GetText().Units(), "second");
  Platform::QueueDialogSteps({DialogStep::Type("Name", "third"), DialogStep::Cancel()});
  EXPECT_FALSE(RunDialog(s.dialog));
  EXPECT_EQ(s.text->GetText().Units(), "second");
}

TEST_F(Dialogs, AValueThatDoesNotConvertKeepsTheDialogOpen) {
  for (const char* bad : {"wide", "-1", ""}) {
    Sample s;
    Platform::QueueDialogSteps({DialogStep::Type("Name", "changed"), DialogStep::Type("Width", bad),
                                DialogStep::Okay(), DialogStep::Type("Width", "10"), DialogStep::Okay()});
    EXPECT_TRUE(RunDialog(s.dialog)) << bad;
    const auto alerts = Alerts();
    ASSERT_EQ(alerts.size(), 1u) << bad;
    EXPECT_TRUE(alerts[0].critical);
    EXPECT_EQ(alerts[0].message.Units(), "Error");
    EXPECT_EQ(alerts[0].information.Units(), "Bad value for Width.");
    EXPECT_EQ(s.text->GetText().Units(), "changed");
    EXPECT_DOUBLE_EQ(s.distance->GetValue(), 10 * kPointsPerMillimetre);
    EXPECT_EQ(Platform::TakeShownDialogs().at(0).okPresses, 2u);
  }
  // Without a script the one OK is refused and Cancel follows at once.
  Sample s;
  s.dialog->SetValidationFunction([](UTF8String& message) {
    message = "Never.";
    return false;
  });
  EXPECT_FALSE(RunDialog(s.dialog));
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].information.Units(), "Never.");
  const auto shown = Platform::TakeShownDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].okPresses, 1u);
  EXPECT_FALSE(shown[0].confirmed);
}

TEST_F(Dialogs, AUnitChangeShowsTheLastGoodValue) {
  Sample s;
  Platform::QueueDialogSteps({DialogStep::Choose("Width", "points"), DialogStep::Type("Width", "36"),
                              DialogStep::Type("Width", "wide"), DialogStep::Choose("Width", "inches"),
                              DialogStep::Okay(), DialogStep::Cancel()});
  EXPECT_FALSE(RunDialog(s.dialog));
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].information.Units(), "Bad value for Width.");  // still refused until edited
  const auto windows = Platform::TakeShownWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(Platform::ShownText(windows[0].closing, "Width").Units(), "0.5");
  EXPECT_EQ(s.text->GetText().Units(), "first");  // the text before it took its unchanged text
  EXPECT_EQ(s.distance->GetValue(), 72);
}

TEST_F(Dialogs, ATextControlThatRefusesItsTextKeepsTheDialogOpen) {
  // Takes only digits.
  class Digits : public TextControl {
   public:
    Digits() : TextControl(true) {}
    bool SetText(const UTF8String& text) override {
      if (text.Units().find_first_not_of("0123456789") != std::string::npos) return false;
      return TextControl::SetText(text);
    }
  };
  Sample s;
  auto digits = std::make_shared<Digits>();
  digits->SetTitle("Count");
  digits->SetText("1");
  s.dialog->AddControl(digits);
  Platform::QueueDialogSteps({DialogStep::Type("Name", "changed"), DialogStep::Type("Count", "x"), DialogStep::Okay(),
                              DialogStep::Cancel()});
  EXPECT_FALSE(RunDialog(s.dialog));
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].information.Units(), "Bad value for Count.");
  // The controls before it keep what they took; the refusing one keeps its text.
  EXPECT_EQ(s.text->GetText().Units(), "changed");
  EXPECT_EQ(s.popUp->GetCurrentSelection(), 1u);
  EXPECT_EQ(digits->GetText().Units(), "1");
}

TEST_F(Dialogs, ValidationRunsInDisplayOrderOnTheShownValues) {
  Sample s;
  std::vector<std::string> asked;
  s.text->SetValidationFunction([&](UTF8String&) {
    asked.push_back("Name=" + s.text->GetText().Units());
    return true;
  });
  s.distance->SetValidationFunction([&](UTF8String& message) {
    asked.push_back("Width=" + std::to_string(static_cast<int>(s.distance->GetValue())));
    if (s.distance->GetValue() > 1000) {
      message = "Too wide.";
      return false;
    }
    return true;
  });
  s.dialog->SetValidationFunction([&](UTF8String&) {
    asked.push_back("dialog");
    return true;
  });
  Platform::QueueDialogSteps({DialogStep::Choose("Width", "points"), DialogStep::Type("Name", "new"),
                              DialogStep::Type("Width", "5000"), DialogStep::Okay(), DialogStep::Cancel()});
  EXPECT_FALSE(RunDialog(s.dialog));
  EXPECT_EQ(asked, (std::vector<std::string>{"Name=new", "Width=5000"}));
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].information.Units(), "Too wide.");
  // The refused OK had already applied the shown values; Cancel leaves them.
  EXPECT_EQ(s.text->GetText().Units(), "new");
  EXPECT_EQ(s.distance->GetValue(), 5000);

  asked.clear();
  Platform::QueueDialogSteps({DialogStep::Choose("Width", "points"), DialogStep::Type("Width", "500"),
                              DialogStep::Okay()});
  EXPECT_TRUE(RunDialog(s.dialog));
  EXPECT_EQ(asked, (std::vector<std::string>{"Name=new", "Width=500", "dialog"}));
  EXPECT_EQ(s.distance->GetValue(), 500);
}

TEST_F(Dialogs, FailuresInsideOKEndTheDialog) {
  Sample s;
  TakePosted();
  s.dialog->SetValidationFunction([](UTF8String&) -> bool { throw std::runtime_error("broken check"); });
  Platform::QueueDialogSteps({DialogStep::Type("Name", "new"), DialogStep::Okay(), DialogStep::Okay()});
  EXPECT_FALSE(RunDialog(s.dialog));
  EXPECT_EQ(TakePosted(), std::vector<std::string>{"broken check"});
  EXPECT_EQ(s.text->GetText().Units(), "new");  // applied before the check failed
  EXPECT_EQ(Platform::TakeShownDialogs().at(0).okPresses, 1u);
  Platform::ClearScript();

  // A control without a dialog form is reported and left out; the rest still runs.
  auto multi = std::make_shared<MultiSelectionControl>();
  multi->SetTitle("Many");
  s.dialog->AddControl(multi);
  s.dialog->SetValidationFunction(ValidationFunction());
  AssertionReports();
  EXPECT_TRUE(RunDialog(s.dialog));
  EXPECT_EQ(AssertionReports(), 1u);
  EXPECT_EQ(Platform::TakeShownDialogs().at(0).rows.size(), 3u);
}
