// The program's own service slots: a document's persist history reaches its report.
#include "ServiceSlots.h"

#include <gtest/gtest.h>

#include <string>

#include "File.h"
#include "Framework/DocumentFileFixtures.h"
#include "FrameworkServices.h"
#include "FrameworkUtils.h"
#include "Model.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"
#include "VrmDocumentPersist.h"

TEST(ServiceSlots, PersistHistoryReportOfASavedAndReopenedDocument) {
  ScratchFolder folder;
  const UTF8String path(folder.Path("History.vrm3"));
  const std::shared_ptr<Model> model = VrmDocumentUtils::MakeNewDocument(Vector2(100, 100));
  // The entry is appended before saving, so it has to pass through the file to be found in the
  // reopened model.
  VrmDocumentUtils::AppendPersistHistory(model, "Save As", "Varmolt 3 document");
  ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(model, path));
  const std::shared_ptr<Model> reopened = VrmDocumentUtils::ReconstituteDocumentFromFile(path);
  ASSERT_TRUE(reopened);
  const auto& entries = reopened->GetPersistHistory();
  // An empty history would let the comparison loop below pass without checking anything.
  ASSERT_FALSE(entries.empty());

  // Installing comes first because the next line calls through a slot, and the dialog slot is
  // replaced only afterwards so that the test's version is the one in force.
  Platform::InstallServiceSlots();
  const FrameworkServices::PersistHistory history = FrameworkServices::Get().persistHistoryOf(reopened);
  ASSERT_EQ(history.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(history[i].first.Units(), entries[i].first);
    EXPECT_EQ(history[i].second.Units(), entries[i].second);
  }
  std::string shown;
  // Stands in for the dialog and reads the page during the call, keeping its text for the checks
  // below. It captures a local string by reference, so it must not be called after this test ends.
  FrameworkServices::Get().runCreditsDialogWithAbsolutePath = [&](const UTF8String& page, const UTF8String&) {
    File::ReadToString(page, shown);
  };
  FrameworkUtils::ShowPersistHistory(reopened);
  FrameworkServices::Reset();
  EXPECT_EQ(shown, FrameworkUtils::PersistHistoryPage(history));
  EXPECT_NE(shown.find("<td>Operation</td>"), std::string::npos) << shown;
}
