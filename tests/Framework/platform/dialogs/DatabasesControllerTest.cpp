// The map databases dialog, answered from the script: adding in the panel's order,
// the recent files, moving rows, the control states and the nested datum and
// assign-coverage dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "DatumDialogCore.h"
#include "DatabaseAttr.h"
#include "Datum.h"
#include "Ellipsoid.h"
#include "File.h"
#include "MapDialogs.h"
#include "ShownControls.h"
#include "StyleHierarchy.h"

namespace {

using DatabaseAttr::Class;
using Platform::DialogStep;

// The middle part of the message for an unreadable file; the test adds the file's path in front
// and the full stop behind.
const char kNotRecognized[] = "The file is not a recognized database or image format, or is inaccessible";
// The buttons that act on selected rows. The longest name, "removeAssignedDatum", has 19
// characters and fills the 20 with its closing null, so a longer name needs a larger bound.
const char kSelectionButtons[][20] = {"activate",        "deactivate",       "remove",      "relink",
                                      "up",              "down",             "assignDatum", "enableFiltering",
                                      "disableFiltering", "removeAssignedDatum", "assignCoverage", "revertCoverage"};

// Plain strings let whole lists be compared in one EXPECT_EQ, which prints both on failure.
std::vector<std::string> Texts(const std::vector<UTF8String>& texts) {
  std::vector<std::string> out;
  for (const UTF8String& text : texts) out.push_back(text.Units());
  return out;
}

// The 100-byte header of a polyline shapefile (or its index) without shapes.
std::string EmptyShapefileHeader() {
  // Starts with zeros throughout, so just the bytes that differ from zero are set below.
  std::string header(100, '\0');
  // The code fills bytes 0 to 3 with the high byte first: 0x27 * 256 + 0x0a = 9984 + 10 = 9994.
  header[2] = '\x27';  // file code 9994, big-endian
  header[3] = '\x0a';
  // 50 words of two bytes are the 100 bytes of the header itself, which is what makes the file one
  // without shapes.
  header[27] = 50;  // length in 16-bit words, big-endian
  // The byte order changes from here on: 0xe8 + 0x03 * 256 = 232 + 768 = 1000.
  header[28] = '\xe8';  // version 1000, little-endian
  header[29] = '\x03';
  header[32] = 3;  // polylines
  return header;
}

class DatabasesDialog : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    folder = std::filesystem::temp_directory_path() / "databasesdialog";
    // Clears what an interrupted earlier run may have left, so each test starts with an empty
    // folder.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The recent list is stored outside this folder and outlives a dialog, so it is emptied here
    // and again in TearDown. Otherwise files from one test would turn up in the next one's menu.
    SaveRecentDatabases({});
  }
  void TearDown() override {
    SaveRecentDatabases({});
    std::filesystem::remove_all(folder);
    HeadlessUI::TearDown();
  }

  // An empty file: ".smsb" is a vector database drawn with one coverage path.
  UTF8String Write(const std::string& name, const std::string& bytes = std::string()) {
    // An existing file of that name is overwritten, and it is closed before the path is returned,
    // so a dialog can read it straight away.
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return UTF8String(path);
  }
  // Makes the record the way a real file is read, with its type and default coverage path. A
  // failure is reported with the reader's message, but the record is still returned.
  Class Database(const std::string& name) {
    Class record;
    UTF8String message;
    EXPECT_TRUE(DatabaseAttr::CreateFromFile(Write(name), record, message)) << message.Units();
    return record;
  }
  // A plate carrée image whose file is missing: no reader is needed to show it.
  static Class Image(const std::string& path, bool filtering) {
    Class record;
    record.fileLink = File::Link(UTF8String(path));
    // The fields are set by hand because CreateFromFile would need the file to exist. An active
    // row starts with "+" in the list.
    record.active = true;
    record.databaseType = DatabaseAttr::kPlateCarreeImage;
    record.filtering = filtering;
    return record;
  }

  // Runs the dialog on the steps and then OK, with these open panel answers; the
  // outer window's record goes to window, nested ones to nested.
  bool Run(std::vector<DialogStep> steps, const std::vector<std::vector<UTF8String>>& panels = {}) {
    // This OK closes the outer dialog. A nested dialog needs its own OK among the steps, or it
    // would use up this one.
    steps.push_back(DialogStep::Okay());
    Platform::QueueDialogSteps(steps);
    // Each inner list answers one open panel, in the order in which the panels appear; an empty
    // list stands for Cancel.
    for (const auto& answer : panels) Platform::QueueOpenPanelAnswer(answer);
    const bool ok = RunDatabasesDialog(&input, &output);
    // Drops steps and answers that were not used, so they cannot reach the next run.
    Platform::ClearScript();
    auto windows = Platform::TakeShownWindows();
    EXPECT_FALSE(windows.empty());
    if (!windows.empty()) {
      // The outer window is the last record, after the nested ones, so taking it off the end
      // leaves the nested windows in their own order.
      window = windows.back();
      windows.pop_back();
    }
    nested = windows;
    input.databases = output.databases;  // the next run goes on from here
    return ok;
  }
  // Rows are zero-based and separated by commas, as in "0,1,3".
  static DialogStep Select(const char* rows) { return DialogStep::SelectRows(UTF8String("mapDatabases"), rows); }
  static DialogStep Press(const char* button) { return DialogStep::Press(UTF8String(button)); }

  // Reads the dialog's output, not the rows on screen, and gives file names without the temporary
  // folder.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Class& d : output.databases) names.push_back(d.fileLink.GetDisplayName().Units());
    return names;
  }
  // Reads the stored list back, so it shows what was really saved and not what a dialog holds in
  // memory.
  static std::vector<std::string> Recent() {
    std::vector<UTF8String> paths;
    LoadRecentDatabases(paths);
    std::vector<std::string> names;
    for (const UTF8String& path : paths) names.push_back(File::Link::GetDisplayName(path).Units());
    return names;
  }
  // The state when the outer dialog of the last run closed, so after its steps had taken effect.
  bool Enabled(const char* button) const { return Control(window.closing, button).enabled; }
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& alert : Alerts()) out.push_back(alert.information.Units());
    return out;
  }

  std::filesystem::path folder;
  DatabasesDialogInput input;
  DatabasesDialogOutput output;
  Platform::ShownWindow window;
  std::vector<Platform::ShownWindow> nested;
};

TEST_F(DatabasesDialog, AddedFilesStandAtTheTopInThePanelsOrderAndSelected) {
  input.databases = {Database("old.smsb")};
  const UTF8String a = Write("a.smsb"), b = Write("b.smsb"), c = Write("c.smsb");
  ASSERT_TRUE(Run({Press("addAny")}, {{a, b, c}}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.smsb", "b.smsb", "c.smsb", "old.smsb"}));
  EXPECT_EQ(Control(window.closing, "mapDatabases").selectedRows, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Control(window.closing, "mapDatabases").rows[0].Units(), "+ a.smsb");
  // Adding goes from the last file to the first and puts each new one in front: c, then b c, then
  // a b c. The recent list thus ends in the panel's order too.
  EXPECT_EQ(Recent(), (std::vector<std::string>{"a.smsb", "b.smsb", "c.smsb"}));
  const auto panels = Platform::TakeShownOpenPanels();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].request.title.Units(), "Add database");
  EXPECT_EQ(panels[0].request.message.Units(), "Select database to add:");
  EXPECT_TRUE(panels[0].request.allowsMultipleSelection);
  // This button leaves the starting folder open, unlike addInstalled, which the next test checks.
  EXPECT_TRUE(panels[0].request.folder.empty());

  // A file already listed is passed over without a word; a companion file of a
  // shapefile stands for its ".shp".
  Write("roads.shp", EmptyShapefileHeader());
  // The index has the same header as the shapes, so one function serves for both files.
  Write("roads.shx", EmptyShapefileHeader());
  // b is already in the list, and "roads.dbf" leads to "roads.shp", so one row is new. The new
  // selection is that row alone, not the row of b.
  ASSERT_TRUE(Run({Press("addAny")}, {{b, Write("roads.dbf")}}));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Names(), (std::vector<std::string>{"roads.shp", "a.smsb", "b.smsb", "c.smsb", "old.smsb"}));
  EXPECT_EQ(Control(window.closing, "mapDatabases").selectedRows, std::vector<int>{0});
}

TEST_F(DatabasesDialog, TheFirstFailureEndsAddingFromTheLastFile) {
  const UTF8String bad = Write("notes.dat", "nothing here");
  // Working from the end, c is added, notes.dat fails and a is not tried any more. What was added
  // before the failure stays in the list and in the recent files.
  ASSERT_TRUE(Run({Press("addAny")}, {{Write("a.smsb"), bad, Write("c.smsb")}}));
  EXPECT_EQ(Names(), std::vector<std::string>{"c.smsb"});
  EXPECT_EQ(Messages(), std::vector<std::string>{bad.Units() + " could not be added.  " + kNotRecognized + "."});
  EXPECT_EQ(Recent(), std::vector<std::string>{"c.smsb"});
  // Cancel in the panel adds nothing.
  ASSERT_TRUE(Run({Press("addInstalled")}, {{}}));
  EXPECT_EQ(Names(), std::vector<std::string>{"c.smsb"});
  const auto panels = Platform::TakeShownOpenPanels();
  // The panels were not taken after the first run, so this holds both: index 0 from addAny and
  // index 1 from addInstalled.
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_FALSE(panels[1].request.folder.empty());
}

TEST_F(DatabasesDialog, RecentFilesMoveToTheFrontAndKeepAtMostEleven) {
  std::vector<UTF8String> files;
  // Twelve files, r0 to r11, are one more than the list keeps, so the last case can overflow it.
  for (int i = 0; i < 12; ++i) files.push_back(Write("r" + std::to_string(i) + ".smsb"));
  const auto names = [&](std::initializer_list<int> indices) {
    std::vector<std::string> out;
    for (int i : indices) out.push_back("r" + std::to_string(i) + ".smsb");
    return out;
  };
  // before and added are indices into files, while after holds display names as Recent() returns
  // them. With ten entries a new file makes eleven and none is lost; with eleven, r11 goes in
  // front and r10 drops off the end.
  struct Case {
    std::vector<int> before;
    int added;
    std::vector<std::string> after;
  } cases[] = {
      {{0, 1, 2, 3}, 0, names({0, 1, 2, 3})},  // already first
      {{0, 1, 2, 3}, 3, names({3, 1, 2, 0})},  // the fourth changes places with the first
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, names({10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11, names({11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
  };
  for (const Case& k : cases) {
    std::vector<UTF8String> recent;
    for (int i : k.before) recent.push_back(files[std::size_t(i)]);
    SaveRecentDatabases(recent);
    // A file that is already in the dialog's list is passed over, so the list must be empty for
    // the addition to happen.
    input.databases.clear();
    // Cancelled: the recent list is stored at each addition all the same.
    Platform::QueueDialogSteps({Press("addAny"), DialogStep::Cancel()});
    Platform::QueueOpenPanelAnswer({files[std::size_t(k.added)]});
    EXPECT_FALSE(RunDatabasesDialog(&input, &output));
    Platform::ClearScript();
    // Throws the window record away so that records do not pile up over the cases.
    Platform::TakeShownWindows();
    EXPECT_EQ(Recent(), k.after) << k.added;
  }
}

TEST_F(DatabasesDialog, RecentMenuOffersTheFilesNotListed) {
  const UTF8String a = Write("a.smsb"), b = Write("b.smsb"), notes = Write("notes.dat", "nothing here");
  input.databases = {Database("a.smsb")};
  SaveRecentDatabases({a, notes, b});
  Platform::QueueContextMenuAnswer(UTF8String("b.smsb"));
  ASSERT_TRUE(Run({Press("addRecent")}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.smsb", "a.smsb"}));
  EXPECT_EQ(Control(window.closing, "mapDatabases").selectedRows, std::vector<int>{0});
  // The list was a, notes, b. The chosen b changes places with the first entry, which gives b,
  // notes, a; the file between them does not move.
  EXPECT_EQ(Recent(), (std::vector<std::string>{"b.smsb", "notes.dat", "a.smsb"}));
  auto menus = Platform::TakeShownContextMenus();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].title.Units(), "RecentDatabasesMenu");
  // a is left out because the dialog already lists it; the others keep their order from the recent
  // list.
  EXPECT_EQ(Texts(menus[0].items), (std::vector<std::string>{"notes.dat", "b.smsb"}));

  // A recent file that cannot be read is reported; nothing changes.
  Platform::QueueContextMenuAnswer(UTF8String("notes.dat"));
  ASSERT_TRUE(Run({Press("addRecent")}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.smsb", "a.smsb"}));
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Recent(), (std::vector<std::string>{"b.smsb", "notes.dat", "a.smsb"}));
  // notes.dat is still a recent file that is not listed, so the menu has something to offer.
  EXPECT_TRUE(Enabled("addRecent"));

  SaveRecentDatabases({a, b});
  ASSERT_TRUE(Run({}));
  EXPECT_FALSE(Enabled("addRecent"));  // every recent file is listed
}

TEST_F(DatabasesDialog, UpAndDownLeaveTheEndBlocksInPlace) {
  input.databases = {Database("a.smsb"), Database("b.smsb"), Database("c.smsb"), Database("d.smsb")};
  // Rows 0 and 1 already fill the top, so no selected row can go up, but both can go down.
  ASSERT_TRUE(Run({Select("0,1")}));
  EXPECT_FALSE(Enabled("up"));
  EXPECT_TRUE(Enabled("down"));
  // a and b are at the top and stay, while d passes c: a b c d becomes a b d c. The selection
  // follows its files to rows 0, 1 and 2, now a block at the top, so "up" goes off.
  ASSERT_TRUE(Run({Select("0,1,3"), Press("up")}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.smsb", "b.smsb", "d.smsb", "c.smsb"}));
  EXPECT_EQ(Control(window.closing, "mapDatabases").selectedRows, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(Enabled("up"));
  // The mirror case, starting from a b d c: d and c stay at the bottom and a passes b, which gives
  // b a d c with rows 1 to 3 selected.
  ASSERT_TRUE(Run({Select("0,2,3"), Press("down")}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.smsb", "a.smsb", "d.smsb", "c.smsb"}));
  EXPECT_EQ(Control(window.closing, "mapDatabases").selectedRows, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(Enabled("down"));
  // Rows 1 and 3 are a and c, so b and d remain. Removing by index one at a time from the top
  // would shift the later row.
  ASSERT_TRUE(Run({Select("1,3"), Press("remove")}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.smsb", "d.smsb"}));
}

TEST_F(DatabasesDialog, WithoutASelectionTheSelectionsButtonsAreOff) {
  input.databases = {Database("a.smsb"), Image("/nowhere/world.jpg", true)};
  ASSERT_TRUE(Run({}));
  // Read from the opening state, before any step could select a row.
  for (const char* button : kSelectionButtons) EXPECT_FALSE(Control(window.controls, button).enabled) << button;
  EXPECT_EQ(Control(window.controls, "information").text.Units(), "");
  EXPECT_EQ(Control(window.controls, "mapDatabases").rows[1].Units(), "+ world.jpg (missing) (filtered)");

  ASSERT_TRUE(Run({Select("0,1")}));
  // Each is off for its own reason: both rows are active already, two rows are selected for
  // relinking, together they fill the list so neither can move, the image is filtered already, and
  // no row has an assigned datum.
  for (const char* button : {"activate", "relink", "up", "down", "enableFiltering", "removeAssignedDatum"})
    EXPECT_FALSE(Enabled(button)) << button;
  for (const char* button : {"deactivate", "remove", "assignDatum", "disableFiltering", "assignCoverage"})
    EXPECT_TRUE(Enabled(button)) << button;
  EXPECT_FALSE(Enabled("revertCoverage"));  // the path is the file's default
  const std::string info = Control(window.closing, "information").text.Units();
  // The texts of the selected rows follow each other in list order, each beginning with its name.
  EXPECT_EQ(info.find("Name: a.smsb"), 0u);
  EXPECT_NE(info.find("\nName: world.jpg"), std::string::npos);
}

TEST_F(DatabasesDialog, FilteringChangesOnlyPlateCarreeImages) {
  input.databases = {Database("a.smsb"), Image("/nowhere/world.jpg", true)};
  // With just the vector database selected, neither filtering button has a row to work on.
  ASSERT_TRUE(Run({Select("0")}));
  EXPECT_FALSE(Enabled("enableFiltering"));
  EXPECT_FALSE(Enabled("disableFiltering"));
  ASSERT_TRUE(Run({Select("0,1"), Press("disableFiltering"), Press("deactivate")}));
  EXPECT_FALSE(output.databases[1].filtering);
  // The vector database was selected as well; its flag must still be false, while deactivating
  // applies to both rows.
  EXPECT_FALSE(output.databases[0].filtering);
  EXPECT_FALSE(output.databases[0].active);
  EXPECT_TRUE(Enabled("enableFiltering"));
  EXPECT_TRUE(Enabled("activate"));
  EXPECT_EQ(Control(window.closing, "mapDatabases").rows[1].Units(), "- world.jpg (missing) (not filtered)");
}

// The user's coverage definitions declare the path for the test's length.
struct DeclaredCoverage {
  // The set is copied before the path goes in, so the copy does not contain it.
  explicit DeclaredCoverage(const char* path) : kept(Paths()) { Paths().insert(StyleHierarchy::Path(path)); }
  // Puts the whole set back, also when a failed ASSERT leaves the test early. The object needs a
  // name in the test, as an unnamed one would be destroyed at the end of its own statement.
  ~DeclaredCoverage() { Paths() = kept; }
  // Returns a reference to the program's shared set; a copy would hide the added path from the
  // dialog.
  static std::set<StyleHierarchy::Path>& Paths() {
    return StyleHierarchy::CoverageDefinition::GetUserDefinitions().coveragePaths;
  }
  std::set<StyleHierarchy::Path> kept;
};

TEST_F(DatabasesDialog, AssignCoverageStartsFromTheSharedPathOrCoverage) {
  const DeclaredCoverage ocean("Coverage/Ocean");
  input.databases = {Database("a.smsb"), Database("b.smsb"), Database("c.mcam")};
  input.databases[0].coveragePath = UTF8String("Coverage/Ocean");
  input.databases[1].coveragePath = UTF8String("Coverage/Drainage/River");
  const UTF8String tree("tree");
  // The first OK closes the nested dialog, and the one added by Run() closes the outer.
  ASSERT_TRUE(Run({Select("0,1,2"), Press("assignCoverage"), DialogStep::Click(tree, UTF8String("Ocean")),
                   DialogStep::Okay()}));
  ASSERT_EQ(nested.size(), 1u);
  EXPECT_EQ(nested[0].nibName.Units(), "AssignCoverage");
  // The two paths, "Coverage/Ocean" and "Coverage/Drainage/River", have just the top level
  // "Coverage" in common, so that is where the tree starts.
  EXPECT_EQ(Control(nested[0].controls, "tree").text.Units(), "Coverage");
  for (int row : {0, 1}) EXPECT_EQ(output.databases[std::size_t(row)].coveragePath.Units(), "Coverage/Ocean");
  EXPECT_EQ(output.databases[2].coveragePath.Units(), "");  // draws its own coverages
  EXPECT_TRUE(Enabled("revertCoverage"));

  ASSERT_TRUE(Run({Select("0,1"), Press("assignCoverage"), DialogStep::Okay()}));
  ASSERT_EQ(nested.size(), 1u);
  // After the first run both rows have the path "Coverage/Ocean", so the tree now opens on "Ocean"
  // itself.
  EXPECT_EQ(Control(nested[0].controls, "tree").text.Units(), "Ocean");

  ASSERT_TRUE(Run({Select("0"), Press("revertCoverage")}));
  // The default path of this kind of file. Row 1 was not selected and keeps its own.
  EXPECT_EQ(output.databases[0].coveragePath.Units(), "Coverage/Unspecified");
  EXPECT_EQ(output.databases[1].coveragePath.Units(), "Coverage/Ocean");
}

TEST_F(DatabasesDialog, AssignDatumGivesEachRowItsOwnCopy) {
  input.databases = {Database("a.smsb"), Database("b.smsb")};
  input.datum = std::make_shared<const Datum>(DefaultEllipsoidalDatum());
  ASSERT_TRUE(Run({Select("0,1"), Press("assignDatum"),
                   DialogStep::Choose(UTF8String("ellipsoid"), UTF8String("Airy 1830")), DialogStep::Okay()}));
  ASSERT_EQ(nested.size(), 1u);
  EXPECT_EQ(nested[0].nibName.Units(), "Datum");
  EXPECT_FALSE(Control(nested[0].controls, "noAuxiliary").enabled);
  ASSERT_TRUE(output.databases[0].assignedDatum && output.databases[1].assignedDatum);
  // Compares the pointers, not the values: with one shared datum, a change to one row's datum
  // would also change the other's.
  EXPECT_NE(output.databases[0].assignedDatum, output.databases[1].assignedDatum);
  // An ellipsoid built from the assigned datum must equal the one built from the chosen name, so
  // this checks the values and not the menu text.
  EXPECT_TRUE(Ellipsoid(*output.databases[0].assignedDatum) == Ellipsoid(UTF8String("Airy 1830")));
  EXPECT_EQ(Control(window.closing, "mapDatabases").rows[0].Units(), "+ a.smsb (assigned datum)");
  EXPECT_TRUE(Enabled("removeAssignedDatum"));

  ASSERT_TRUE(Run({Select("1"), Press("removeAssignedDatum")}));
  EXPECT_TRUE(output.databases[0].assignedDatum);
  EXPECT_FALSE(output.databases[1].assignedDatum);
}

TEST_F(DatabasesDialog, RelinkToAnotherKindIsRefused) {
  input.databases = {Database("a.smsb")};
  // The refusal is about the kind of database, so this file has to be one that is recognised; an
  // unreadable file would not test the comparison of kinds.
  const UTF8String labels = Write("labels.txt", "Varmolt Typesetting Data Base Version 1\n");
  ASSERT_TRUE(Run({Select("0"), Press("relink")}, {{labels}}));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Cannot relink because the new file isn't the same type of database "
                                                 "as the original file was.  Consider removing the old database and "
                                                 "then adding the new one."});
  EXPECT_EQ(Names(), std::vector<std::string>{"a.smsb"});
  // The refused file leaves no trace: the row keeps its old link and the recent list stays empty.
  EXPECT_TRUE(Recent().empty());
  const auto panels = Platform::TakeShownOpenPanels();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].request.title.Units(), "Relink");
  EXPECT_EQ(panels[0].request.message.Units(), "Find the database's new location:");

  // A file of the same kind replaces the link of the selected row, so the list still has one
  // entry, and the new path goes into the recent list.
  ASSERT_TRUE(Run({Select("0"), Press("relink")}, {{Write("moved.smsb")}}));
  EXPECT_EQ(Names(), std::vector<std::string>{"moved.smsb"});
  EXPECT_EQ(Recent(), std::vector<std::string>{"moved.smsb"});
}

}  // namespace
