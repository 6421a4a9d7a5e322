/*
 * Takes documents through writing, reading, converting, page setup, printing, reverting and
 * closing without a screen. A document holds a file handler and reaches its model through it; a
 * transaction on the model sends a notification, from which the document updates the edited mark
 * of its window controllers. Dialog steps and alert answers are queued before the call that asks
 * for them, and the alerts and posted messages are read back afterwards. Files go into the
 * fixture's scratch folder.
 */
#include "MyDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "DocumentFileHandler.h"
#include "HeadlessFixture.h"
#include "Framework/DocumentFileFixtures.h"
#include "Framework/GeneralReprojectionDatabaseFixtures.h"
#include "Framework/Varmolt2Writer.h"
#include "HeadlessUI.h"
#include "NotificationManager.h"
#include "VrmDocument.h"

using Platform::DocumentURL;
using Platform::MyDocument;

namespace {

// Keeps the marks in the order they arrive, so a repeated or missing one shows up and not just the
// final state.
class RecordingWindow : public Platform::DocumentWindowController {
 public:
  void SetDocumentEdited(bool edited) override { fMarks.push_back(edited); }
  std::vector<bool> fMarks;
};

// Wraps a given model in a handler of the plain document type, so a test can start from prepared
// content and not from an untitled document.
std::shared_ptr<DocumentFileHandler> HandlerOf(const std::shared_ptr<Model>& model) {
  return std::make_shared<DocumentFileHandler>(model, DocumentFileHandler::kDocument, UTF8String(), false);
}

// The change is made in a transaction, which is what gives undo and the edited mark something to
// act on. The model's root object must be an IVrmDocument. The height is fixed, so calls differ by
// width.
void Resize(const std::shared_ptr<Model>& model, double width) {
  InTransaction(model, [&] {
    std::dynamic_pointer_cast<IVrmDocument>(model->GetRootObject())->SetSize(Vector2(width, 100));
  });
}

class MyDocumentTest : public HeadlessUI {
 protected:
  DocumentURL URL(const std::string& name) const { return DocumentURL::FileURLWithPath(fFolder.Path(name)); }
  ScratchFolder fFolder;
};

}  // namespace

TEST_F(MyDocumentTest, TypeNamesChooseTheFileType) {
  const auto model = GeneralReprojectionDatabaseFixtures::ValidDocument(fFolder.Path("grey.tif"));
  // The document asks this function for its handler, in place of the untitled one it makes without
  // it.
  auto document = std::make_shared<MyDocument>([&] { return HandlerOf(model); });
  EXPECT_TRUE(document->WriteToURL(URL("a.vrm3db"), "Varmolt Database"));
  EXPECT_EQ(document->GetHandler()->GetFileType(), DocumentFileHandler::kGeneralReprojectionDatabase);
  // Opened again through the manager, the file itself gives the type that was asked for, not just
  // the handler that wrote it.
  EXPECT_EQ(DocumentFileHandlerManager::Instance()->Open(UTF8String(fFolder.Path("a.vrm3db")))->GetFileType(),
            DocumentFileHandler::kGeneralReprojectionDatabase);
  // The same handler changes back to the plain type on the next write and takes over the new file
  // name.
  EXPECT_TRUE(document->WriteToURL(URL("a.vrm3"), "Varmolt Document"));
  EXPECT_EQ(document->GetHandler()->GetFileType(), DocumentFileHandler::kDocument);
  EXPECT_EQ(document->GetHandler()->GetFilename().Units(), fFolder.Path("a.vrm3"));

  // A third type name and a URL that is no file write nothing and say nothing.
  EXPECT_FALSE(document->WriteToURL(URL("b.vrm3"), "Varmolt Picture"));
  // The paths are usable ones, and a.vrm3 was written above, so only the scheme can be the reason
  // for the refusals.
  EXPECT_FALSE(document->WriteToURL(DocumentURL{"https", fFolder.Path("c.vrm3")}, "Varmolt Document"));
  EXPECT_FALSE(document->ReadFromURL(DocumentURL{"https", fFolder.Path("a.vrm3")}, "Varmolt Document"));
  EXPECT_FALSE(std::filesystem::exists(fFolder.Path("b.vrm3")));
  EXPECT_FALSE(std::filesystem::exists(fFolder.Path("c.vrm3")));
  EXPECT_TRUE(TakePosted().empty());
  document->Close();
}

TEST_F(MyDocumentTest, EditedMarkFollowsTheModel) {
  auto a = std::make_shared<MyDocument>(), b = std::make_shared<MyDocument>();
  auto window = std::make_shared<RecordingWindow>();
  // Only the first document gets a window; the second is there to hear notifications that do not
  // concern it.
  a->AddWindowController(window);
  // The save sets the state that counts as clean, and the undo below returns to it.
  ASSERT_TRUE(a->WriteToURL(URL("a.vrm3"), "Varmolt Document"));
  const auto model = a->GetModel();
  Resize(model, 200);
  EXPECT_TRUE(a->PlatformEdited());
  EXPECT_TRUE(a->IsDocumentEdited());
  // Undoing back to the saved state clears the mark without a save; redoing sets it.
  model->GetTransactionManager()->Undo();
  EXPECT_FALSE(a->PlatformEdited());
  model->GetTransactionManager()->Redo();
  EXPECT_TRUE(a->PlatformEdited());
  EXPECT_EQ(window->fMarks, (std::vector<bool>{true, false, true}));
  // The updates match the window's marks one for one; the undo counts as cleared and not as a
  // further change.
  EXPECT_EQ(a->ChangeCountUpdates(),
            (std::vector<MyDocument::ChangeCountUpdate>{MyDocument::kChangeDone, MyDocument::kChangeCleared,
                                                       MyDocument::kChangeDone}));
  // The other document heard every notification and sent nothing.
  EXPECT_TRUE(b->ChangeCountUpdates().empty());
  a->Close();
  b->Close();
}

TEST_F(MyDocumentTest, ConvertedDocumentGetsANewName) {
  const std::string old = fFolder.Path("Old Map");
  const std::string bytes = Varmolt2Writer::Document({Varmolt2Writer::OldMap()});
  // The temporary stream closes at the end of the statement, so the whole file is on disk before
  // it is read.
  std::ofstream(old, std::ios::binary) << bytes;
  auto document = std::make_shared<MyDocument>();
  // A weak pointer, so that watching the untitled model does not keep it alive.
  const std::weak_ptr<Model> untitled = document->GetModel();
  ASSERT_TRUE(document->ReadFromURL(DocumentURL::FileURLWithPath(old), "Varmolt Document"));
  EXPECT_TRUE(untitled.expired());  // the untitled document went with its handler
  // The handler's name and the document's URL must both move to the new name; if either kept the
  // old one, a later save could overwrite the old file.
  EXPECT_EQ(document->GetHandler()->GetFilename().Units(), old + " (converted)");
  ASSERT_TRUE(document->FileURL());
  EXPECT_EQ(document->FileURL()->path, old + " (converted)");
  ASSERT_TRUE(document->WriteToURL(*document->FileURL(), "Varmolt Document"));
  EXPECT_TRUE(std::filesystem::exists(old + " (converted)"));
  std::ifstream in(old, std::ios::binary);
  // The old file still has its bytes after the converted document has been saved next to it.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
  document->Close();
}

TEST_F(MyDocumentTest, PageGeometryFromPrintSettings) {
  MyDocument document;
  struct Case {
    std::optional<double> scaling;
    double factor;
  };
  // Lengths in the document are paper lengths divided by the scale: at 0.5 the factor is 2 and a
  // 612-point sheet is 1224 wide. A scale that is absent, zero or negative counts as 1.
  for (const Case& c : {Case{std::nullopt, 1}, Case{0.0, 1}, Case{-2.0, 1}, Case{0.5, 2}, Case{2.0, 0.5}}) {
    Platform::PrintSettings settings(612, 792);
    settings.imageableBounds = {18, 18, 576, 756};
    settings.scalingFactor = c.scaling;
    document.SetPrintInfo(settings);
    EXPECT_EQ(document.EffectivePaperSize(), Vector2(612 * c.factor, 792 * c.factor));
    EXPECT_EQ(document.EffectivePageArea(), Vector2(576 * c.factor, 756 * c.factor));
    EXPECT_EQ(document.EffectiveImageableOrigin(), Vector2(18 * c.factor, 18 * c.factor));
  }
  // An imageable area off centre: its top edge is measured down from the sheet's top.
  Platform::PrintSettings settings(612, 792);
  settings.imageableBounds = {10, 20, 500, 700};
  document.SetPrintInfo(settings);
  // The bounds are measured up from the bottom, so the distance from the top is 792 - (20 + 700) =
  // 72. The areas above have equal margins at both ends, 792 - (18 + 756) = 18, and could not tell
  // top from bottom.
  EXPECT_EQ(document.EffectiveImageableOrigin(), Vector2(10, 72));
  // The default: A4 with 18-point margins.
  const Platform::PrintSettings a4;
  EXPECT_NEAR(a4.paperSize.x, 595.276, 1e-3);
  EXPECT_NEAR(a4.paperSize.y, 841.890, 1e-3);
  EXPECT_EQ(a4.imageableBounds.x, 18);
  EXPECT_EQ(a4.imageableBounds.y, 18);
  EXPECT_DOUBLE_EQ(a4.imageableBounds.width, a4.paperSize.x - 36);
  document.Close();
}

// The page-layout panel: a sheet and a scale the panel accepts become the print
// settings (at 50 % a letter sheet holds 1224 x 1584 document points); a refused value
// or Cancel leaves them.
TEST_F(MyDocumentTest, PageSetupTakesTheSheetAndScaleOfThePanel) {
  using Platform::DialogStep;
  MyDocument document;
  // Read before any change, so the last step can compare the named a4 sheet with the default.
  const Vector2 a4 = document.EffectivePaperSize();
  Platform::QueueDialogSteps({DialogStep::Type(UTF8String("Paper Size"), UTF8String("letter")),
                              DialogStep::Type(UTF8String("Scale (%)"), UTF8String("50")), DialogStep::Okay()});
  EXPECT_TRUE(document.PerformAction("runPageLayout:"));
  EXPECT_EQ(document.EffectivePaperSize(), Vector2(1224, 1584));
  EXPECT_EQ(document.GetPrintInfo().PaperName(), "letter");
  for (const char* scale : {"0", "-5", "10001", "half"}) {
    // Okay with a refused scale leaves the panel open, so a Cancel has to follow it. The sheet
    // typed along with it is dropped too: the a4 never replaces the letter sheet.
    Platform::QueueDialogSteps({DialogStep::Type(UTF8String("Paper Size"), UTF8String("a4")),
                                DialogStep::Type(UTF8String("Scale (%)"), UTF8String(scale)), DialogStep::Okay(),
                                DialogStep::Cancel()});
    EXPECT_FALSE(document.RunPageLayout()) << scale;
    EXPECT_EQ(document.EffectivePaperSize(), Vector2(1224, 1584)) << scale;
  }
  // A sheet can also be typed as width x height in points. With the scale field left alone, 700 /
  // 0.5 = 1400 and 500 / 0.5 = 1000.
  Platform::QueueDialogSteps({DialogStep::Type(UTF8String("Paper Size"), UTF8String("700x500")), DialogStep::Okay()});
  EXPECT_TRUE(document.RunPageLayout());
  EXPECT_EQ(document.EffectivePaperSize(), Vector2(1400, 1000));  // the scale stays 50 %
  Platform::QueueDialogSteps({DialogStep::Type(UTF8String("Paper Size"), UTF8String("a4")),
                              DialogStep::Type(UTF8String("Scale (%)"), UTF8String("100")), DialogStep::Okay()});
  EXPECT_TRUE(document.RunPageLayout());
  EXPECT_EQ(document.EffectivePaperSize(), a4);
  EXPECT_FALSE(document.PerformAction("printDocument:"));  // the print command's, not the menu's here
  document.Close();
}

TEST_F(MyDocumentTest, PrintingSetsTheMarginsToTheImageableArea) {
  MyDocument document;
  Platform::PrintSettings settings(612, 792);
  settings.imageableBounds = {18, 18, 576, 756};
  // The margins start at 72 and the pagination at 2, values that differ from the expected ones, so
  // the checks below can tell that printing has set them.
  settings.leftMargin = settings.rightMargin = settings.topMargin = settings.bottomMargin = 72;
  settings.horizontalPagination = 2;
  document.SetPrintInfo(settings);
  ASSERT_TRUE(document.PrintDocument(fFolder.Path("out.pdf")));
  // Printing changes the document's own settings, and they stay changed afterwards.
  const Platform::PrintSettings& used = document.GetPrintInfo();
  EXPECT_EQ(used.leftMargin, 18);
  EXPECT_EQ(used.bottomMargin, 18);
  // What the imageable area leaves of the sheet: 612 - (18 + 576) = 18 on the right and 792 - (18
  // + 756) = 18 at the top.
  EXPECT_EQ(used.rightMargin, 18);
  EXPECT_EQ(used.topMargin, 18);
  EXPECT_EQ(used.horizontalPagination, 0);
  EXPECT_TRUE(std::filesystem::exists(fFolder.Path("out.pdf")));
  document.Close();
}

TEST_F(MyDocumentTest, RevertAsksAndReopens) {
  // This controller is shared by the whole process, so the test has to close what it opens; the
  // last line checks that the list is empty again.
  auto& shared = Platform::SharedDocumentController::Shared();
  const auto document = shared.OpenUntitledDocument(false);
  EXPECT_FALSE(document->ValidateMenuItem("revert:"));  // untitled
  EXPECT_TRUE(document->ValidateMenuItem("newView:"));
  EXPECT_TRUE(document->ValidateMenuItem("printDocument:"));
  ASSERT_TRUE(document->WriteToURL(URL("r.vrm3"), "Varmolt Document"));
  // Revert is offered when the document has a file and unsaved changes. This supplies the file,
  // and the resize below the changes.
  document->SetFileURL(URL("r.vrm3"));
  EXPECT_FALSE(document->ValidateMenuItem("revert:"));  // clean
  // With nothing to revert it returns null without asking.
  EXPECT_EQ(document->Revert(), nullptr);
  EXPECT_TRUE(Alerts().empty());

  // Taken from the saved state, so that adding 100 is sure to be a real change and the reopened
  // document can be compared with it.
  const double savedWidth =
      std::dynamic_pointer_cast<IVrmDocument>(document->GetModel()->GetRootObject())->GetSize().x;
  Resize(document->GetModel(), savedWidth + 100);
  ASSERT_TRUE(document->ValidateMenuItem("revert:"));
  // Queued first, because the question is asked and answered inside Revert. After No the same
  // document stays open with its changes.
  Platform::QueueAlertAnswer(UTF8String("No"));
  EXPECT_EQ(document->Revert(), nullptr);
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message.Units(), "Revert?");
  EXPECT_EQ(alerts[0].information.Units(),
            "Reverting to the last saved state is a change that cannot be undone.  Are you sure?");
  ASSERT_GE(alerts[0].buttons.size(), 2u);
  // The button that changes nothing comes first.
  EXPECT_EQ(alerts[0].buttons[0].Units(), "No");
  EXPECT_FALSE(document->IsClosed());
  EXPECT_TRUE(document->IsDocumentEdited());

  Platform::QueueAlertAnswer(UTF8String("Yes"));
  // Revert does not reload in place: it closes this document and returns another one, which
  // callers have to use from here on.
  const auto reopened = document->Revert();
  ASSERT_NE(reopened, nullptr);
  EXPECT_TRUE(document->IsClosed());
  EXPECT_FALSE(reopened->IsDocumentEdited());
  EXPECT_EQ(std::dynamic_pointer_cast<IVrmDocument>(reopened->GetModel()->GetRootObject())->GetSize().x, savedWidth);
  // The reopened document takes the old one's place in the list and is not added beside it.
  ASSERT_EQ(shared.Documents().size(), 1u);
  EXPECT_EQ(shared.Documents()[0], reopened);
  reopened->Close();
  EXPECT_TRUE(shared.Documents().empty());
}

TEST_F(MyDocumentTest, CloseReleasesTheDocumentOnce) {
  // Weak pointers declared outside the block watch the model and the handler without holding them.
  std::weak_ptr<Model> model;
  std::weak_ptr<DocumentFileHandler> handler;
  {
    auto document = std::make_shared<MyDocument>();
    model = document->GetModel();
    handler = document->GetHandler();
    document->AddWindowController(std::make_shared<RecordingWindow>());
    document->Close();
    // Both are gone while the document object itself is still held, so it is Close that lets go of
    // them and not the destructor.
    EXPECT_TRUE(model.expired());
    EXPECT_TRUE(handler.expired());
    EXPECT_FALSE(document->HasRecord());
    EXPECT_TRUE(document->WindowControllers().empty());
    // A second Close must find nothing left to do.
    document->Close();
  }
  // Released after close: nothing is destroyed again, nothing still listens.
  NotificationManager::Global().Notify("manageChangeCounts");
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(MyDocumentTest, WithoutAHandlerEverythingFailsQuietly) {
  // The constructor catches what the handler function throws and posts its text. The object is
  // still made and has its record, but no handler and so no model, and the calls below must cope
  // with that.
  auto document = std::make_shared<MyDocument>(
      []() -> std::shared_ptr<DocumentFileHandler> { throw std::runtime_error("no memory for a document"); });
  EXPECT_EQ(TakePosted(), (std::vector<std::string>{"no memory for a document"}));
  EXPECT_TRUE(document->HasRecord());
  EXPECT_EQ(document->GetModel(), nullptr);
  EXPECT_FALSE(document->IsDocumentEdited());
  EXPECT_FALSE(document->WriteToURL(URL("x.vrm3"), "Varmolt Document"));
  // The file does exist, so the read does not fail merely for want of one.
  std::ofstream(fFolder.Path("y.vrm3")) << "junk";
  EXPECT_FALSE(document->ReadFromURL(URL("y.vrm3"), "Varmolt Document"));
  EXPECT_FALSE(document->PrintDocument(fFolder.Path("x.pdf")));
  EXPECT_FALSE(document->ValidateMenuItem("revert:"));
  EXPECT_EQ(document->Revert(), nullptr);
  // These two return nothing to check; they must simply not throw, post or ask, which the checks
  // after Close confirm.
  document->ExportDatabase();
  document->ManageChangeCounts();
  document->Close();
  EXPECT_FALSE(document->HasRecord());
  // The constructor's message was taken above, so the list would hold just what the later calls
  // had posted.
  EXPECT_TRUE(TakePosted().empty());
  EXPECT_TRUE(Alerts().empty());
  // The refused write and print must not leave even an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(fFolder.Path("x.vrm3")));
  EXPECT_FALSE(std::filesystem::exists(fFolder.Path("x.pdf")));
}
