// The change projection dialog, answered from the script: the catalogue outline, its
// selection rules, the information page and the five keep flags.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "File.h"
#include "HeadlessFixture.h"
#include "FrameworkServices.h"
#include "FrameworkUtils.h"
#include "ProjectionActionDialogs.h"
#include "ProjectionHierarchy.h"
#include "ProjectionManager.h"
#include "ServiceSlots.h"
#include "ShownControls.h"
#include "SpecialFolders.h"

namespace {

using Platform::DialogStep;

// OK on a dialog with no projection selected is refused with this text, and the dialog stays open
// for the next step.
const char kSelect[] = "Please select a projection";

// A catalogued projection inside a family, and one whose shown name differs from its
// canonical one (either may be the same projection).
struct Picked {
  std::shared_ptr<ProjectionHierarchy::Class> cls;
  std::shared_ptr<ProjectionHierarchy::Family> family;
  // Both finders leave this null when the catalogue has no match, so a null projection means the
  // other pointers must not be followed either.
  std::shared_ptr<ProjectionHierarchy::Projection> projection;
};

// The tree is built at the first call and then kept for the whole run, so the nodes handed out in
// Picked are shared between tests.
const std::shared_ptr<ProjectionHierarchy::Root>& Catalogue() {
  static const auto root = ProjectionHierarchy::ConstructCurrent();
  return root;
}

// Takes the first projection whose shown name differs from its family's. The script finds outline
// rows by their text, so a projection named like its family could not be told from the family row.
Picked InFamily() {
  for (const auto& cls : Catalogue()->fChildren)
    for (const auto& child : cls->fChildren)
      if (const auto family = child->Family())
        for (const auto& projection : family->fChildren)
          if (projection->GetLocalizedName().Units() != family->GetLocalizedName().Units())
            return {cls, family, projection};
  return {};
}

// Looks at projections that hang directly under a class, which is why family stays null here and
// one Expand of the class is enough to reach the row.
Picked Renamed() {
  for (const auto& cls : Catalogue()->fChildren)
    for (const auto& child : cls->fChildren)
      if (const auto projection = child->Projection())
        if (projection->GetLocalizedName().Units() != projection->GetCanonicalName().Units())
          return {cls, nullptr, projection};
  return {};
}

class ChangeProjectionDialog : public HeadlessUI {
 protected:
  // Opens the dialog on the given name and returns its result, true for OK and false for Cancel.
  // The steps are queued first because the dialog takes them while it runs. The flags in input are
  // not reset, so a change made by a test carries over to its next run.
  bool Run(const UTF8String& name, std::vector<DialogStep> steps) {
    input.projectionName = name;
    Platform::QueueDialogSteps(steps);
    const bool result = RunChangeProjectionDialog(&input, &output);
    auto windows = Platform::TakeShownWindows();
    // An EXPECT, since a fatal ASSERT cannot be used in a function that returns a value. Without a
    // window record, window still holds the one from the previous run.
    EXPECT_EQ(windows.size(), 1u);
    if (!windows.empty()) window = windows[0];
    return result;
  }
  // The first test expects exactly two texts in each pass of its loop, so this relies on Alerts()
  // giving just the alerts raised since the last call.
  std::vector<std::string> Refusals() {
    std::vector<std::string> out;
    for (const auto& alert : Alerts()) out.push_back(alert.information.Units());
    return out;
  }

  ChangeProjectionDialogInput input;
  ChangeProjectionDialogOutput output;
  // The record has two states of the controls: "controls" as the dialog opened and "closing" as it
  // was when it closed.
  Platform::ShownWindow window;
};

TEST_F(ChangeProjectionDialog, UnknownNameOpensWithNothingSelected) {
  const Picked picked = InFamily();
  ASSERT_TRUE(picked.projection);
  for (const char* name : {"", "No Such"}) {
    SCOPED_TRACE(name);
    // The first OK comes with nothing selected and the second after a click on a class row, which
    // selects nothing, so both are refused. The third follows a click on a projection inside its
    // expanded family and closes the dialog.
    EXPECT_TRUE(Run(UTF8String(name),
                    {DialogStep::Okay(), DialogStep::Expand("projections", picked.cls->GetLocalizedName()),
                     DialogStep::Click("projections", picked.cls->GetLocalizedName()), DialogStep::Okay(),
                     DialogStep::Expand("projections", picked.family->GetLocalizedName()),
                     DialogStep::Click("projections", picked.projection->GetLocalizedName()), DialogStep::Okay()}));
    const auto& outline = Control(window.controls, "projections");
    EXPECT_TRUE(outline.selectedRows.empty());
    EXPECT_EQ(outline.rows.size(), 6u);  // the six classes, collapsed
    // With no projection to show, the blank page is the one load at opening.
    ASSERT_EQ(Control(window.controls, "webView").loads.size(), 1u);
    EXPECT_EQ(Control(window.controls, "webView").loads[0].target.Units(), "about:blank");
    EXPECT_EQ(Refusals(), (std::vector<std::string>{kSelect, kSelect}));
    EXPECT_EQ(output.projectionName.Units(), picked.projection->GetCanonicalName().Units());
  }
}

TEST_F(ChangeProjectionDialog, KnownNameOpensExpandedWithItsPage) {
  const Picked picked = InFamily();
  ASSERT_TRUE(picked.projection);
  const UTF8String name = picked.projection->GetCanonicalName();
  // The page is named after the first synonym of the name.
  auto& services = FrameworkServices::Get();
  // The slot is shared by the whole program, so the old function is kept and put back at the end.
  const auto synonyms = services.projectionSynonyms;
  services.projectionSynonyms = [name](const UTF8String& of, std::vector<UTF8String>& out) {
    out.clear();
    // "Page Name" stands before the real name on purpose: a dialog that built the file name from
    // the projection's own name would look for another file and fail the test.
    if (of.Units() == name.Units()) out = {UTF8String("Page Name"), name};
  };
  const UTF8String folder = File::GetSpecialFolder(File::kUserProjectionInfoFolder);
  const UTF8String page = File::Concat(folder, FrameworkUtils::CreateWebSafeName(UTF8String("Page Name")) + ".html");
  // The stream is a temporary that closes at the end of this statement, so the page is complete on
  // disk before the dialog looks for it.
  std::ofstream(page.c_str()) << "<html></html>";

  EXPECT_TRUE(Run(name, {DialogStep::Okay()}));
  const auto& outline = Control(window.controls, "projections");
  ASSERT_EQ(outline.selectedRows.size(), 1u);
  const int row = outline.selectedRows[0];
  // at() throws on an index outside the rows, so a wrong selection index fails the test rather
  // than reading past the end.
  EXPECT_EQ(outline.rows.at(row).Units(), picked.projection->GetLocalizedName().Units());
  EXPECT_EQ(outline.scrolledRow, row);
  const auto& loads = Control(window.controls, "webView").loads;
  ASSERT_FALSE(loads.empty());
  // The last load is compared, since other loads may come before the page.
  EXPECT_EQ(loads.back().target.Units(), page.Units());
  // Read access covers the whole folder and not just the page.
  EXPECT_EQ(loads.back().readAccess.Units(), folder.Units());
  std::remove(page.c_str());
  services.projectionSynonyms = synonyms;
}

TEST_F(ChangeProjectionDialog, OnlyProjectionRowsAreSelectable) {
  const Picked picked = InFamily();
  ASSERT_TRUE(picked.projection);
  const UTF8String family = picked.family->GetLocalizedName(), cls = picked.cls->GetLocalizedName();
  const UTF8String name = picked.projection->GetCanonicalName();
  // Clicks on the class and family rows leave the selection; a double click on the
  // family collapses it (the selection goes with its rows), a second expands it and
  // the row is selected again; a double click on the projection row does not close.
  EXPECT_FALSE(Run(name, {DialogStep::Click("projections", cls), DialogStep::Click("projections", family),
                          DialogStep::DoubleClick("projections", family), DialogStep::DoubleClick("projections", family),
                          DialogStep::DoubleClick("projections", picked.projection->GetLocalizedName()),
                          DialogStep::Cancel()}));
  // Reaching Cancel also shows that the double click on the projection row did not close the
  // dialog: had it done so, the result would not be a cancelled one.
  EXPECT_EQ(window.response, 0);
  EXPECT_EQ(Control(window.closing, "projections").text.Units(), picked.projection->GetLocalizedName().Units());
  EXPECT_EQ(output.projectionName.Units(), name.Units());

  // Collapsing the class and expanding it again (its family still expanded).
  EXPECT_TRUE(Run(name, {DialogStep::Collapse("projections", cls), DialogStep::Expand("projections", cls),
                         DialogStep::Okay()}));
  EXPECT_EQ(Control(window.closing, "projections").text.Units(), picked.projection->GetLocalizedName().Units());
}

TEST_F(ChangeProjectionDialog, OutputCarriesTheCanonicalName) {
  const Picked picked = Renamed();
  // The skip leaves the test at once, so the null pointers of an empty Picked are not followed
  // below.
  if (!picked.projection) GTEST_SKIP() << "every catalogued name is shown as it is";
  EXPECT_TRUE(Run(UTF8String(), {DialogStep::Expand("projections", picked.cls->GetLocalizedName()),
                                 DialogStep::Click("projections", picked.projection->GetLocalizedName()),
                                 DialogStep::Okay()}));
  // The click went by the shown name, which Renamed() guarantees to differ from the canonical one,
  // so returning the row's text would fail here.
  EXPECT_EQ(output.projectionName.Units(), picked.projection->GetCanonicalName().Units());
}

TEST_F(ChangeProjectionDialog, FlagsReachTheOutputOnlyThroughOk) {
  const UTF8String name = InFamily().projection->GetCanonicalName();
  // None clears the flags first and the check then sets one of them, so retainDatum alone is
  // expected to be true. In the other order None would clear it again.
  EXPECT_TRUE(Run(name, {DialogStep::Press("noneButton"), DialogStep::Check("retainDatum", true), DialogStep::Okay()}));
  EXPECT_FALSE(output.retainBoundaries);
  EXPECT_TRUE(output.retainDatum);
  EXPECT_FALSE(output.retainParameters);

  // Two flags start as false so that All has something to turn on; otherwise the input's own
  // values could satisfy the check.
  input.retainBoundaries = input.retainDatum = false;
  EXPECT_TRUE(Run(name, {DialogStep::Press("allButton"), DialogStep::Okay()}));
  EXPECT_TRUE(output.retainBoundaries && output.retainDatum && output.retainInterruptions &&
              output.retainProjectionCenter && output.retainParameters);

  EXPECT_FALSE(Run(name, {DialogStep::Press("noneButton"), DialogStep::Cancel()}));
  EXPECT_TRUE(output.retainInterruptions);  // the copy of the input; None never reached it
  EXPECT_TRUE(Refusals().empty());
}

}  // namespace

// With the program's own service slots the page is found through the registry's names.
TEST_F(ChangeProjectionDialog, ProgramSlotsFindTheInformationPageOfMollweide) {
  Platform::InstallServiceSlots();
  // The registry is set up before the slot is asked, because the synonyms come from its names.
  ProjectionRegistry::Current().EnsureSetup();
  std::vector<UTF8String> synonyms;
  FrameworkServices::Get().projectionSynonyms(UTF8String("Mollweide"), synonyms);
  ASSERT_FALSE(synonyms.empty());
  EXPECT_EQ(synonyms[0].Units(), "Mollweide");
  const UTF8String folder = File::GetSpecialFolder(File::kUserProjectionInfoFolder);
  const UTF8String page = File::Concat(folder, FrameworkUtils::CreateWebSafeName(UTF8String("Mollweide")) + ".html");
  UTF8String path;
  // The page must not be found before it is written; this ties the load checked below to the file
  // created here.
  EXPECT_FALSE(FrameworkUtils::GetProjectionInfoFilename(UTF8String("Mollweide"), path));
  std::ofstream(page.c_str()) << "<html></html>";

  EXPECT_TRUE(Run(UTF8String("Mollweide"), {DialogStep::Okay()}));
  const auto& loads = Control(window.controls, "webView").loads;
  // File and slots are put back before the ASSERT, which would leave the test on failure and skip
  // anything after it.
  std::remove(page.c_str());
  FrameworkServices::Reset();
  ASSERT_FALSE(loads.empty());
  EXPECT_EQ(loads.back().target.Units(), page.Units());
}
