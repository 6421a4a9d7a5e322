// The line styles dialog, answered from the script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ColorPanel.h"
#include "HeadlessFixture.h"
#include "LineStyles.h"
#include "MapDialogs.h"
#include "ShownControls.h"

namespace {

using Platform::DialogStep;
using StyleHierarchy::Path;

const char kHiddenByParent[] = "This coverage will not be drawn because it is hidden by a parent definition";
const char kHiddenHere[] = "This coverage will not be drawn because it is hidden at this level";

// The tree matches the path without regard to case: "Coverage/Ocean" also finds nodes shown as
// coverage and ocean.
DialogStep Select(const char* path) { return DialogStep::Gesture("tree", UTF8String(std::string("select ") + path)); }
DialogStep Kind(const char* item) { return DialogStep::Choose("definition_type", item); }

class LineStylesDialog : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    // The copy to pathsToExpand comes last so that it takes in the river path too; a path inserted
    // after it would be shown without being asked to expand.
    StockStylePath::AddPathsThatShouldAlwaysAppearInLineStylesUI(input.pathsToShow);
    input.pathsToShow.insert(StockStylePath::kCoverageDrainageRiver);
    input.pathsToExpand = input.pathsToShow;
  }
  // Runs the dialog on the steps, then OK (and Cancel should OK not end it); the
  // alerts shown go to alerts.
  void Run(std::vector<DialogStep> steps, bool expected) {
    steps.push_back(DialogStep::Okay());
    steps.push_back(DialogStep::Cancel());
    Platform::QueueDialogSteps(steps);
    EXPECT_EQ(RunLineStylesDialog(&input, &output), expected);
    // When OK has ended the dialog, the Cancel queued behind it is left over. Without this call it
    // could answer the next dialog.
    Platform::ClearScript();
    const auto windows = Platform::TakeShownWindows();
    // A failed ASSERT returns from Run only, not from the test, and window and alerts then still
    // hold the previous run's values.
    ASSERT_EQ(windows.size(), 1u);
    window = windows[0];
    alerts = Alerts();
  }
  // The definition in the output styles; false when the path has none.
  bool Defined(const Path& path, LineStyle& style) const { return output.lineStyles->FindDefinition(path, style); }
  std::string Shown(const char* outlet) const { return Platform::ShownText(window.closing, outlet).Units(); }
  bool Hidden(const char* outlet) const { return Control(window.closing, outlet).hidden; }

  // A default LineStyles already holds the stock definitions, which tests look up for their
  // expected values. Tests that run the dialog twice count on it being unchanged by the first run.
  LineStylesDialogInput input{std::make_shared<LineStyles>(), {}, {}};
  LineStylesDialogOutput output;
  Platform::ShownWindow window;
  std::vector<Platform::Alert> alerts;
};

TEST_F(LineStylesDialog, OpensOnTheGraticuleDefinition) {
  // The color panel is shared beyond this test, so its count is compared with the value before the
  // dialog and not with a fixed number.
  const unsigned orderOuts = Platform::SharedColorPanel().OrderOuts();
  // The steps are queued directly because Run would press OK first, and this test looks at a
  // dialog that is cancelled untouched.
  Platform::QueueDialogSteps({DialogStep::Cancel()});
  EXPECT_FALSE(RunLineStylesDialog(&input, &output));
  auto windows = Platform::TakeShownWindows();
  ASSERT_EQ(windows.size(), 1u);
  window = windows[0];
  EXPECT_EQ(window.nibName.Units(), "LineStyles");
  const auto& tree = Control(window.controls, "tree");
  ASSERT_GE(tree.rows.size(), 3u);
  EXPECT_EQ(tree.rows[0].Units(), "Map");
  EXPECT_EQ(tree.rows[1].Units(), "Boundary");
  EXPECT_EQ(tree.rows[2].Units(), "Graticule");
  ASSERT_EQ(tree.selectedRows.size(), 1u);
  // selectedRows holds indexes into rows, so the name is found through the index, and the scrolled
  // row can be compared with it directly.
  EXPECT_EQ(tree.rows[tree.selectedRows[0]].Units(), "Graticule");
  EXPECT_EQ(tree.scrolledRow, tree.selectedRows[0]);
  // The stock graticule: 225 225 225, alpha 225, width 0.5, no dashes of its own.
  const auto shown = [&](const char* outlet) { return Platform::ShownText(window.controls, outlet).Units(); };
  EXPECT_EQ(shown("definition_type"), "Drawn");
  EXPECT_EQ(shown("definition_red"), "225");
  EXPECT_EQ(shown("definition_alpha"), "225");
  EXPECT_EQ(shown("definition_width"), "0.5");
  EXPECT_EQ(shown("definition_dashes"), "");
  // The well shows fractions to four places: 225 / 255 = 0.88235, shown as 0.8824. The fourth
  // number is the alpha.
  EXPECT_EQ(shown("definition_colorWell"), "0.8824 0.8824 0.8824 0.8824");
  EXPECT_EQ(shown("final_dashes"), "none");  // the root's solid line
  EXPECT_EQ(shown("final_text"), "");
  EXPECT_TRUE(Platform::SharedColorPanel().ShowsAlpha());
  EXPECT_EQ(Platform::SharedColorPanel().OrderOuts(), orderOuts + 1);
}

TEST_F(LineStylesDialog, TypedComponents) {
  // present tells whether the property is still in the definition after OK. Refused text removes
  // the property instead of keeping its old value: alpha "256" leaves no alpha, while "255" gives
  // 1. Red "51" gives 51 / 255 = 0.2.
  const struct {
    const char* field;
    const char* text;
    LineStyle::Property property;
    bool present;
    float value;
  } cases[] = {
      {"definition_alpha", "256", LineStyle::kAlpha, false, 0},
      {"definition_alpha", "255", LineStyle::kAlpha, true, 1},
      {"definition_red", "", LineStyle::kRed, false, 0},
      {"definition_red", "51", LineStyle::kRed, true, 0.2f},
      {"definition_width", "-1", LineStyle::kWidth, false, 0},
      {"definition_width", "infinity", LineStyle::kWidth, false, 0},
      {"definition_width", "1e39", LineStyle::kWidth, false, 0},  // no float
      {"definition_width", "2.25", LineStyle::kWidth, true, 2.25f},
      {"definition_dashes", "", LineStyle::kDash, true, 0},  // an empty pattern: solid
      {"definition_dashes", "2 x", LineStyle::kDash, false, 0},
      {"definition_dashes", "-1 2", LineStyle::kDash, false, 0},
      {"definition_dashes", "0 0", LineStyle::kDash, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = \"" + c.text + "\"");
    // OK is expected to succeed even for refused text, so bad input never raises an alert here.
    // The text goes to the graticule, the opening selection.
    Run({DialogStep::Type(c.field, c.text)}, true);
    LineStyle style;
    ASSERT_TRUE(Defined(StockStylePath::kGraticule, style));
    EXPECT_EQ(style.Has(c.property), c.present);
    // An empty dash pattern counts as a definition of its own, which is why Has is true while Dash
    // is empty. Had the property been removed, the dashes would be inherited instead.
    if (c.present && c.property == LineStyle::kDash) {
      EXPECT_TRUE(style.Dash().empty());
    } else if (c.present && c.property == LineStyle::kWidth) {
      EXPECT_EQ(style.Width(), c.value);
    } else if (c.present) {
      EXPECT_EQ(c.property == LineStyle::kAlpha ? style.Alpha() : style.Red(), c.value);
    }
    EXPECT_TRUE(style.Draw());          // the kind stays
    EXPECT_EQ(Shown(c.field), c.text);  // what was typed stays as typed
  }
  // What the path then inherits is shown as its effective style.
  Run({DialogStep::Type("definition_alpha", "256"), DialogStep::Type("definition_width", "x")}, true);
  // With alpha and width gone from the graticule, the final fields fall back to inherited values,
  // 255 and 0.75 in place of the stock 225 and 0.5. Red is still defined here and stays at 225.
  EXPECT_EQ(Shown("final_alpha"), "255");
  EXPECT_EQ(Shown("final_width"), "0.75");
  EXPECT_EQ(Shown("final_red"), "225");
}

TEST_F(LineStylesDialog, ColorWell) {
  // An alpha typed as the well shows it to the hundredth stays as typed.
  Run({DialogStep::Type("definition_alpha", "224"), DialogStep::Gesture("definition_colorWell", "0.5 0 1 0.88")}, true);
  // The well's 0.5 becomes 0.5 * 255 = 127.5, shown as 128.
  EXPECT_EQ(Shown("definition_red"), "128");
  EXPECT_EQ(Shown("definition_green"), "0");
  EXPECT_EQ(Shown("definition_blue"), "255");
  EXPECT_EQ(Shown("definition_alpha"), "224");
  LineStyle style;
  ASSERT_TRUE(Defined(StockStylePath::kGraticule, style));
  // The style takes the rounded whole number of the field, 128 / 255, and not the 0.5 given to the
  // well.
  EXPECT_EQ(style.Red(), 128 / 255.0f);
  EXPECT_EQ(style.Blue(), 1.0f);
  // 224 / 255 = 0.8784, which is 0.88 to the hundredth, so the well's 0.88 counts as the same
  // alpha. The exact comparison would fail if 0.88 itself were stored.
  EXPECT_EQ(style.Alpha(), 224 / 255.0f);
  // Another alpha from the well replaces the field's.
  Run({DialogStep::Gesture("definition_colorWell", "0 0 0 0.5")}, true);
  EXPECT_EQ(Shown("definition_alpha"), "128");
  // Without all four components the well shows opaque white.
  Run({DialogStep::Type("definition_green", "")}, true);
  EXPECT_EQ(Shown("definition_colorWell"), "1 1 1 1");
}

TEST_F(LineStylesDialog, KindChangesRestoreTheRemovedDefinition) {
  const Path tropic = StockStylePath::kGraticuleParallelTropic;
  LineStyle stock;
  // The stock definition is kept for comparison, since the second run has to bring back each of
  // its properties and not just the kind.
  ASSERT_TRUE(input.lineStyles->FindDefinition(tropic, stock));
  Run({Select("Graticule/Parallel/Tropic"), Kind("Inherited")}, true);
  LineStyle style;
  // "Inherited" takes the whole definition out of the output, and the definition's fields and
  // labels are hidden with it.
  EXPECT_FALSE(Defined(tropic, style));
  EXPECT_TRUE(Hidden("definition_red"));
  EXPECT_TRUE(Hidden("definition_colorWell_label"));
  EXPECT_EQ(Shown("final_red"), "225");  // the graticule's now
  // Visiting another path on the way does not lose it.
  Run({Select("Graticule/Parallel/Tropic"), Kind("Inherited"), Select("Map"), Select("Graticule/Parallel/Tropic"),
       Kind("Drawn")},
      true);
  ASSERT_TRUE(Defined(tropic, style));
  EXPECT_TRUE(style == stock);
  // The fields are filled again from the restored definition, so display and stored style agree:
  // red 178 and not the 225 inherited from the graticule.
  EXPECT_EQ(Shown("definition_red"), "178");
  EXPECT_EQ(Shown("definition_dashes"), "3 3");
  EXPECT_FALSE(Hidden("definition_red"));
}

TEST_F(LineStylesDialog, ClearAtAParent) {
  LineStyle stock;
  ASSERT_TRUE(input.lineStyles->FindDefinition(StockStylePath::kGraticule, stock));
  Run({DialogStep::Press("definition_clear_button")}, true);
  // The button clears the selected path and its whole subtree, so neither the graticule nor a path
  // below it may remain in the output.
  for (const auto& [path, style] : output.lineStyles->GetDefinitions())
    EXPECT_FALSE(path.StartsWith(StockStylePath::kGraticule)) << path.GetString().Units();
  EXPECT_EQ(Shown("definition_type"), "Inherited");
  // A defined kind brings back the parent's own definition, not its descendants'.
  Run({DialogStep::Press("definition_clear_button"), Kind("Drawn")}, true);
  LineStyle style;
  ASSERT_TRUE(Defined(StockStylePath::kGraticule, style));
  EXPECT_TRUE(style == stock);
  EXPECT_FALSE(Defined(StockStylePath::kGraticuleParallelTropic, style));
  EXPECT_FALSE(Defined(StockStylePath::kGraticuleParallelEquator, style));
  // The map boundary lies outside the cleared subtree and keeps its definition.
  EXPECT_TRUE(Defined(StockStylePath::kMapBoundary, style));
}

TEST_F(LineStylesDialog, PathsHiddenByAParent) {
  // "Not drawn" goes to the graticule, selected at opening; the equator is selected afterwards so
  // that the closing state describes a child of the hidden path.
  Run({Kind("Not drawn"), Select("Graticule/Parallel/Equator")}, true);
  EXPECT_EQ(Shown("final_text"), kHiddenByParent);
  EXPECT_TRUE(Hidden("final_red"));
  EXPECT_TRUE(Hidden("final_colorWell"));
  EXPECT_EQ(Shown("definition_type"), "Drawn");  // drawn itself, hidden by the graticule
  // The child's own fields stay open for editing, because only the effective style is hidden by
  // the parent.
  EXPECT_FALSE(Hidden("definition_red"));
  Run({Kind("Not drawn")}, true);
  EXPECT_EQ(Shown("final_text"), kHiddenHere);
  EXPECT_TRUE(Hidden("definition_red"));
}

TEST_F(LineStylesDialog, OkDropsDefinitionsThatOnlySayDrawn) {
  // Both definitions consist of a kind alone. "Drawn" on Coverage adds nothing and is dropped at
  // OK, whereas "Not drawn" on Map changes the result and has to survive.
  Run({Select("Coverage"), Kind("Drawn"), Select("Map"), Kind("Not drawn")}, true);
  LineStyle style;
  EXPECT_FALSE(Defined(StockStylePath::kCoverage, style));
  ASSERT_TRUE(Defined(StockStylePath::kMap, style));
  EXPECT_TRUE(style.Has(LineStyle::kDraw));
  EXPECT_FALSE(style.Draw());
}

TEST_F(LineStylesDialog, UnequalGraticuleAlphaAsksFirst) {
  // The equator's alpha of 100 differs from the graticule's 225, which triggers the warning. The
  // bare "Drawn" on Coverage is there to show whether OK got as far as dropping such definitions.
  const std::vector<DialogStep> steps = {Select("Coverage"), Kind("Drawn"), Select("Graticule/Parallel/Equator"),
                                         DialogStep::Type("definition_alpha", "100")};
  // The answer must be queued before Run, as the alert comes up while OK is being handled.
  // Answering "Cancel" keeps the dialog open, and the Cancel step that Run adds then ends it with
  // false.
  Platform::QueueAlertAnswer(UTF8String("Cancel"));
  Run(steps, false);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message.Units(), "Graticule Transparency Warning");
  EXPECT_EQ(alerts[0].information.Units(),
            "You've chosen different transparency (alpha) values for different parts of the graticule.  The alpha "
            "from the root of the Graticule tree will be used.");
  EXPECT_EQ(window.okPresses, 1u);
  LineStyle style;
  // The output holds the edited styles even after a cancelled dialog, so the still present
  // Coverage definition shows that the clean-up waits for the alert's answer.
  EXPECT_TRUE(Defined(StockStylePath::kCoverage, style));  // nothing was dropped

  Platform::QueueAlertAnswer(UTF8String("OK"));
  Run(steps, true);
  EXPECT_EQ(alerts.size(), 1u);
  EXPECT_FALSE(Defined(StockStylePath::kCoverage, style));
}

TEST_F(LineStylesDialog, Outline) {
  // Boundary is missing from the expected rows because nothing expands Map. Expanding
  // "Coverage/Ocean" also opens the coverage node above it, which is how Coast becomes visible.
  input.pathsToShow = {"Map/Boundary", "coverage/ocean", "Coverage/Ocean/Coast", "Graticule/Parallel"};
  input.pathsToExpand = {"Coverage/Ocean"};
  Run({DialogStep::DoubleClick("tree", "Coast"), Select("Coverage/Ocean"), DialogStep::DoubleClick("tree", "ocean")},
      true);
  const auto texts = [](const Platform::ShownControl& c) {
    std::vector<std::string> out;
    for (const UTF8String& row : c.rows) out.push_back(row.Units());
    return out;
  };
  // Map, then Graticule, at the top; paths that differ in case share the first one's
  // nodes; "Graticule" is expanded as the first selection.
  EXPECT_EQ(texts(Control(window.controls, "tree")),
            (std::vector<std::string>{"Map", "Graticule", "Parallel", "coverage", "ocean", "Coast"}));
  // A leaf's double click changed nothing; the parent's collapsed it.
  EXPECT_EQ(texts(Control(window.closing, "tree")),
            (std::vector<std::string>{"Map", "Graticule", "Parallel", "coverage", "ocean"}));
  // For the tree, the shown text is that of the selected row; collapsing ocean leaves it selected.
  EXPECT_EQ(Shown("tree"), "ocean");
  EXPECT_EQ(Shown("definition_type"), "Inherited");
}

}  // namespace
