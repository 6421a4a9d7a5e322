// The paste attributes dialog, answered from the script: toggling clicks, All and
// None, the choice remembered in "lastPasteAttributesKeys" and its stored bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeadlessFixture.h"
#include "HexBytes.h"
#include "MapDialogs.h"
#include "PersistBuffers.h"
#include "Preferences.h"

namespace {

using Platform::DialogStep;

const char kKey[] = "lastPasteAttributesKeys";

class PasteAttributesDialog : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    Forget();
  }
  void TearDown() override {
    Forget();
    HeadlessUI::TearDown();
  }
  static void Forget() { Preferences::Default()->SetInternal(UTF8String(kKey), PersistMemIOBuffer()); }
  static std::vector<unsigned> Stored() { return Preferences::Default()->Get<std::vector<unsigned>>(kKey, {}); }

  // Runs the steps, then OK; answers the rows selected as the window closed.
  std::vector<int> Run(const PasteAttributesDialogInput& in, std::vector<DialogStep> steps, bool expected) {
    steps.push_back(DialogStep::Okay());
    Platform::QueueDialogSteps(steps);
    output.keys = {99};
    EXPECT_EQ(RunPasteAttributesDialog(&in, &output), expected);
    auto windows = Platform::TakeShownWindows();
    EXPECT_EQ(windows.size(), 1u);
    if (!windows.empty())
      for (const auto& c : windows[0].closing)
        if (c.outlet.Units() == "attributes") return c.selectedRows;
    return {};
  }

  const PasteAttributesDialogInput input{{1, 9, 20, 21, 23},
                                         {"Boundaries", "Datum", "Distortion Visualization", "Graticule", "Nominal Scale"}};
  PasteAttributesDialogOutput output;
};

TEST_F(PasteAttributesDialog, FirstUseSelectsNothingAndOkStoresAnEmptyList) {
  Preferences::Default()->Set<std::vector<unsigned>>(kKey, {7});  // replaced at OK
  Forget();
  EXPECT_TRUE(Run(input, {}, false).empty());
  EXPECT_EQ(output.keys, std::vector<unsigned>{99});  // left alone
  PersistMemIOBuffer record;
  ASSERT_TRUE(Preferences::Default()->GetInternal(UTF8String(kKey), record));
  EXPECT_TRUE(Stored().empty());
}

TEST_F(PasteAttributesDialog, ChoiceComesBackInRowOrder) {
  // Clicks toggle: Graticule off again; the output is in row order.
  EXPECT_EQ(Run(input,
                {DialogStep::Click("attributes", "Nominal Scale"), DialogStep::Click("attributes", "Graticule"),
                 DialogStep::Click("attributes", "Boundaries"), DialogStep::Click("attributes", "Graticule"),
                 DialogStep::Click("attributes", "Datum")},
                true),
            (std::vector<int>{0, 1, 4}));
  EXPECT_EQ(output.keys, (std::vector<unsigned>{1, 9, 23}));
  EXPECT_EQ(Stored(), (std::vector<unsigned>{1, 9, 23}));
  // Reopened without Boundaries on offer: the two others come back.
  const PasteAttributesDialogInput fewer{{9, 21, 23}, {"Datum", "Graticule", "Nominal Scale"}};
  EXPECT_EQ(Run(fewer, {}, true), (std::vector<int>{0, 2}));
  EXPECT_EQ(output.keys, (std::vector<unsigned>{9, 23}));
  // All, then None and one click.
  EXPECT_EQ(Run(input, {DialogStep::Press("allButton")}, true), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Run(input, {DialogStep::Press("noneButton"), DialogStep::Click("attributes", "Graticule")}, true),
            (std::vector<int>{3}));
  EXPECT_EQ(output.keys, std::vector<unsigned>{21});
}

TEST_F(PasteAttributesDialog, CancelKeepsTheStoredChoice) {
  Preferences::Default()->Set<std::vector<unsigned>>(kKey, {20});
  Platform::QueueDialogSteps({DialogStep::Press("allButton"), DialogStep::Cancel()});
  EXPECT_FALSE(RunPasteAttributesDialog(&input, &output));
  EXPECT_EQ(Stored(), std::vector<unsigned>{20});
}

TEST_F(PasteAttributesDialog, StoredLayout) {
  Preferences::Default()->Set<std::vector<unsigned>>(kKey, {1, 23});
  PersistMemIOBuffer record;
  ASSERT_TRUE(Preferences::Default()->GetInternal(UTF8String(kKey), record));
  // The typed stream, little-endian: the version (tag 0x11) and type 0 (tag 0x12), then
  // the container: tag 1, the version, element tag 10, the count in 64 bits, the
  // untagged flag 0 and the values.
  EXPECT_EQ(BytesOf(record),
            Hex("1100 00000003 1200 00000000 0100 1100 00000003 0a00 0200000000000000 00 01000000 17000000"));
}

// Damaged values read as empty: the dialog opens with nothing selected.
TEST_F(PasteAttributesDialog, DamagedValuesReadAsEmpty) {
  const std::string head = "1100 00000003 1200 00000000 0100 1100 00000003 0a00 ";
  const std::string good = head + "0100000000000000 00 09000000";
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"the intact value", good},
      {"another version", "1100 00000004" + good.substr(13)},
      {"another type", "1100 00000003 1200 03000000" + good.substr(27)},
      {"a count beyond its bytes", head + "ffffffffffffff7f 00 09000000"},
      {"cut short", good.substr(0, good.size() - 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Preferences::Default()->SetInternal(UTF8String(kKey), BufferOf(Hex(c.bytes)));
    Platform::QueueDialogSteps({DialogStep::Cancel()});
    EXPECT_FALSE(RunPasteAttributesDialog(&input, &output));
    const auto windows = Platform::TakeShownWindows();
    ASSERT_EQ(windows.size(), 1u);
    std::vector<int> selected;
    for (const auto& control : windows[0].controls)
      if (control.outlet.Units() == "attributes") selected = control.selectedRows;
    EXPECT_EQ(selected, c.bytes == good ? std::vector<int>{1} : std::vector<int>{});
  }
  EXPECT_TRUE(Alerts().empty());
}

}  // namespace
