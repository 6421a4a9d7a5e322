// Document handlers and files: saving, failed saves, opening by type, reverting, the
// export as a general reprojection database, and the recent files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "HeadlessFixture.h"
#include "DocumentFileFixtures.h"
#include "DocumentFileHandler.h"
#include "GeneralReprojectionDatabaseFixtures.h"
#include "MessageOf.h"
#include "PendingMessages.h"
#include "PersistBuffers.h"
#include "Preferences.h"
#include "Varmolt2Writer.h"
#include "VrmDocumentFile.h"

namespace {

using namespace GeneralReprojectionDatabaseFixtures;
using Varmolt2Writer::OldMap;

// One instance serves all the tests, so its recent files outlive a test unless they are cleared.
DocumentFileHandlerManager& Manager() { return *DocumentFileHandlerManager::Instance(); }

// Keeps the manager's own order, which is newest first.
std::vector<std::string> Recents() {
  std::vector<std::string> out;
  for (const auto& path : *Manager().AccessRecentFiles()) out.push_back(path.Units());
  return out;
}

// The operation of each persist-history entry ("Operation:Save" gives "Save").
std::vector<std::string> Operations(const std::shared_ptr<Model>& model) {
  std::vector<std::string> out;
  for (const auto& entry : model->GetPersistHistory()) {
    const std::string& details = entry.second;
    // The first line of the details ends at a carriage return. For "Operation:Save\r" the end is
    // 14 and the prefix is 10 long, so 4 characters are taken. Without a carriage return, find
    // gives npos, the count stays huge and substr takes the rest.
    const std::size_t end = details.find('\r');
    out.push_back(details.substr(std::strlen("Operation:"), end - std::strlen("Operation:")));
  }
  return out;
}

// Gives each test its own scratch folder, an empty recent files list and no pending messages, so
// tests can compare folder contents, recents and messages as whole lists.
class DocumentFiles : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    // Taking the messages also removes them, so anything posted earlier cannot show up in a test's
    // own comparison.
    TakePosted();
    Manager().ClearRecents();
  }
  void TearDown() override {
    // The hook is static; left set, it would make the saves of later tests fail as well.
    HookedItem::sWriteHook = nullptr;
    TakePosted();
    HeadlessUI::TearDown();
  }
  UTF8String Path(const char* name) const { return UTF8String(folder.Path(name).c_str()); }
  ScratchFolder folder;
};

TEST_F(DocumentFiles, SavingMakesCleanAndKeepsOneFile) {
  const auto handler = DocumentFileHandlerManager::New();
  EXPECT_FALSE(handler->IsDirty());
  EXPECT_EQ(Operations(handler->GetModel()), std::vector<std::string>{"New"});
  // A new handler has no filename, so Save throws before anything reaches the folder.
  EXPECT_EQ(MessageOf([&] { handler->Save(); }), "Can't save untitled document.");
  EXPECT_TRUE(folder.Names().empty());

  handler->SaveAs(Path("a.vrm3"), DocumentFileHandler::kDocument);
  EXPECT_EQ(handler->GetFilename(), Path("a.vrm3"));
  EXPECT_EQ(Recents(), std::vector<std::string>{Path("a.vrm3").Units()});
  InTransaction(handler->GetModel(), [&] {
    std::dynamic_pointer_cast<IVrmDocument>(handler->GetModel()->GetRootObject())->SetSize({100, 200});
  });
  EXPECT_TRUE(handler->IsDirty());
  handler->Save();
  EXPECT_FALSE(handler->IsDirty());
  // This second save has no changes to write, yet the history in the file must still hold a single
  // "Save". Each save adds its entry to what is written and not to the model, so entries do not
  // pile up.
  handler->Save();
  // The exact list also shows that saving leaves no temporary file beside the document.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"a.vrm3"});
  // The file's history ends with one "Save"; the model's keeps its length.
  EXPECT_EQ(Operations(handler->GetModel()), std::vector<std::string>{"New"});
  const auto read = VrmDocumentUtils::ReconstituteDocumentFromFile(Path("a.vrm3"));
  ASSERT_TRUE(read);
  EXPECT_EQ(Operations(read), (std::vector<std::string>{"New", "Save"}));

  // The name kept is the name written.
  handler->SaveAs(Path("b.vrm3.vrm3"), DocumentFileHandler::kDocument);
  EXPECT_EQ(handler->GetFilename(), Path("b.vrm3.vrm3"));
  // A plain Save after SaveAs goes to the new name, so the folder holds two files and no third one
  // with a shortened name.
  handler->Save();
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.vrm3", "b.vrm3.vrm3"}));

  // SetFileType takes a value outside the known types without complaint; the refusal comes when
  // saving.
  handler->SetFileType(DocumentFileHandler::FileType(7));
  // The unary plus turns each lambda into a plain function pointer. Without it the three would
  // have different closure types, and the braced list would have no common element type. SaveAs
  // and SaveACopy pass a valid type here and still fail, because the handler's own type is
  // unknown.
  for (auto save : {+[](DocumentFileHandler& h, const UTF8String&) { h.Save(); },
                    +[](DocumentFileHandler& h, const UTF8String& n) { h.SaveAs(n, DocumentFileHandler::kDocument); },
                    +[](DocumentFileHandler& h, const UTF8String& n) {
                      h.SaveACopy(n, DocumentFileHandler::kDocument);
                    }})
    EXPECT_EQ(MessageOf([&] { save(*handler, Path("c.vrm3")); }), "Unknown file type");
  handler->SetFileType(DocumentFileHandler::kDocument);
  // The reverse case: the handler's type is valid and the type passed in is not.
  EXPECT_EQ(MessageOf([&] { handler->SaveACopy(Path("c.vrm3"), DocumentFileHandler::FileType(2)); }),
            "Unknown file type");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.vrm3", "b.vrm3.vrm3"}));
}

TEST_F(DocumentFiles, AFailedSaveLeavesTheOldFileAndTheHandler) {
  const auto model = MakeTestDocument({1, 2});
  const auto handler =
      std::make_shared<DocumentFileHandler>(model, DocumentFileHandler::kDocument, Path("doc.vrm3"), false);
  handler->Save();
  // Kept as the reference for the failed saves below, which must leave these bytes as they are.
  const std::vector<uint8_t> before = FileBytes(folder.Path("doc.vrm3"));
  InTransaction(model, [&] { std::dynamic_pointer_cast<IVrmDocument>(model->GetRootObject())->SetSize({5, 5}); });
  const std::size_t history = model->GetPersistHistory().size();

  // Throws while an item is being written, so the save fails after it has begun and not at an
  // early check.
  HookedItem::sWriteHook = [] { throw Formatting::Exception("the item cannot be written"); };
  // The reason is posted as a message, and the caller gets only a cancel_exception, so it need not
  // report the failure again.
  EXPECT_THROW(handler->Save(), cancel_exception);
  EXPECT_EQ(TakePosted(), std::vector<std::string>{"the item cannot be written"});
  EXPECT_THROW(handler->SaveAs(Path("doc.vrm3"), DocumentFileHandler::kDocument), cancel_exception);
  // Uses another name and another type, so a handler that took either of them before the write
  // succeeded would fail the filename and type checks below.
  EXPECT_THROW(handler->SaveAs(Path("other.vrm3"), DocumentFileHandler::kGeneralReprojectionDatabase),
               cancel_exception);
  EXPECT_EQ(FileBytes(folder.Path("doc.vrm3")), before);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"doc.vrm3"});
  EXPECT_EQ(handler->GetFilename(), Path("doc.vrm3"));
  EXPECT_EQ(handler->GetFileType(), DocumentFileHandler::kDocument);
  EXPECT_TRUE(handler->IsDirty());
  EXPECT_EQ(model->GetPersistHistory().size(), history);
  // The successful Save at the start added nothing either: a plain Save does not touch the recent
  // files.
  EXPECT_EQ(Recents(), std::vector<std::string>{});
}

TEST_F(DocumentFiles, SaveACopyLeavesTheHandler) {
  const auto handler = DocumentFileHandlerManager::New();
  handler->SaveAs(Path("mine.vrm3"), DocumentFileHandler::kDocument);
  InTransaction(handler->GetModel(), [&] {
    std::dynamic_pointer_cast<IVrmDocument>(handler->GetModel()->GetRootObject())->SetSize({1, 2});
  });
  handler->SaveACopy(Path("copy.vrm3"), DocumentFileHandler::kDocument);
  EXPECT_EQ(handler->GetFilename(), Path("mine.vrm3"));
  // The change is now stored in the copy but not in the handler's own file, so the handler must
  // stay dirty.
  EXPECT_TRUE(handler->IsDirty());
  // The copy enters the recent files, in front, although the handler does not switch to it.
  EXPECT_EQ(Recents(), (std::vector<std::string>{Path("copy.vrm3").Units(), Path("mine.vrm3").Units()}));
  const auto copy = VrmDocumentUtils::ReconstituteDocumentFromFile(Path("copy.vrm3"));
  ASSERT_TRUE(copy);
  EXPECT_EQ(Operations(copy).back(), "Save A Copy");
}

TEST_F(DocumentFiles, OpeningByType) {
  // A document, then reverting to it.
  const auto saved = DocumentFileHandlerManager::New();
  saved->SaveAs(Path("doc.vrm3"), DocumentFileHandler::kDocument);
  // Drops the entry that SaveAs made, so the list compared further down comes from the Open calls
  // alone.
  Manager().ClearRecents();
  const auto doc = Manager().Open(Path("doc.vrm3"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->GetFileType(), DocumentFileHandler::kDocument);
  EXPECT_FALSE(doc->WasConverted());
  // Holding the old model keeps its address in use, so the comparison after Revert cannot pass or
  // fail by a reused address.
  const auto before = doc->GetModel();
  InTransaction(before, [&] { std::dynamic_pointer_cast<IVrmDocument>(before->GetRootObject())->SetSize({3, 3}); });
  doc->Revert();
  EXPECT_NE(doc->GetModel(), before);
  EXPECT_FALSE(doc->IsDirty());
  // The size comes from the file again: the 3 by 3 set above is gone, and the size the document
  // was saved with is back.
  EXPECT_EQ(std::dynamic_pointer_cast<IVrmDocument>(doc->GetModel()->GetRootObject())->GetSize(),
            Vector2(1275, 1275));

  // A database.
  ASSERT_TRUE(GeneralReprojectionDatabase::SaveModel(ValidDocument("files-db.tif"), Path("db.vrm3db")));
  const auto db = Manager().Open(Path("db.vrm3db"));
  ASSERT_TRUE(db);
  EXPECT_EQ(db->GetFileType(), DocumentFileHandler::kGeneralReprojectionDatabase);
  EXPECT_TRUE(GeneralReprojectionDatabase::IsValidModel(db->GetModel()));

  // A previous-version document.
  std::ofstream(folder.Path("old"), std::ios::binary) << Varmolt2Writer::Document({Varmolt2Writer::OldMap()});
  // The temporary stream above closes at the end of its statement, so the file is complete before
  // it is opened. The name has no extension, so the contents must tell what it is.
  const auto old = Manager().Open(Path("old"));
  ASSERT_TRUE(old);
  EXPECT_EQ(old->GetFileType(), DocumentFileHandler::kDocument);
  // The converted document counts as an ordinary document by type; this flag and the last history
  // entry are what record the conversion.
  EXPECT_TRUE(old->WasConverted());
  EXPECT_EQ(Operations(old->GetModel()).back(), "Convert");

  // Nothing readable.
  const std::vector<std::string> recents = Recents();
  EXPECT_EQ(recents, (std::vector<std::string>{Path("old").Units(), Path("db.vrm3db").Units(),
                                               Path("doc.vrm3").Units()}));
  std::ofstream(folder.Path("junk")) << "not a document";
  // An unreadable file gives a null handler and one posted message, and stays out of the recent
  // files. A missing file, below, throws instead.
  EXPECT_FALSE(Manager().Open(Path("junk")));
  EXPECT_EQ(TakePosted(), std::vector<std::string>{"Not a valid Varmolt document file"});
  EXPECT_EQ(Recents(), recents);
  EXPECT_THROW(Manager().Open(Path("missing")), File::Exception);
  for (const auto& handler : {doc, db, old})
    VrmDocumentUtils::DestroyDocument(handler->GetModel());
}

// A file that a reader has recognised gives that reader's one message, with the true
// reason (a database cut short ends early, a newer body names its version); a file
// named as a database that no reader recognises is a damaged database.
TEST_F(DocumentFiles, ADamagedFileGivesOneMessageNamingWhatItIs) {
  const std::string invalid =
      "Invalid general reprojection database; doesn't contain one placed image to reproject and one reference map.";
  const std::string kEndsEarly = "The file ends early and may have been damaged.";
  ASSERT_TRUE(GeneralReprojectionDatabase::SaveModel(ValidDocument("damaged-db.tif"), Path("good.vrm3db")));
  const std::vector<uint8_t> db = FileBytes(folder.Path("good.vrm3db"));
  // The body of the "document" sub-file, with a version no reader knows.
  std::vector<uint8_t> newerBody = db;
  // A two-byte tag, then the version 0x03000002 with its lowest byte first.
  const uint8_t bodyVersion[] = {0x11, 0x00, 0x02, 0x00, 0x00, 0x03};
  const auto body = std::search(newerBody.begin(), newerBody.end(), std::begin(bodyVersion), std::end(bodyVersion));
  ASSERT_NE(body, newerBody.end());
  // Changes the lowest version byte from 2 to 9, which the message prints as 3.0.0.9.
  body[2] = 0x09;
  // Its persist history with a count that runs past the end of the sub-file.
  std::vector<uint8_t> cutBody = db;
  // The offset is found in one copy and used in the other, which works because both have the
  // layout of db. Two versions of 6 bytes each, tag included, make the 12.
  const std::size_t count = std::size_t(body - newerBody.begin()) + 12;  // after both versions: tag, uint32
  // Stops the test if the layout has shifted, before the loop overwrites bytes that are not the
  // count.
  ASSERT_EQ(cutBody[count], 0x0a);
  // Skips the two tag bytes and writes ff ff ff 7f, which is 2147483647 with the lowest byte
  // first, far more entries than the file can hold.
  for (std::size_t i = 2; i < 6; ++i) cutBody[count + i] = i < 5 ? 0xff : 0x7f;
  // Only the first half of the file remains, so whatever is stored towards its end is lost.
  const std::vector<uint8_t> noTable(db.begin(), db.begin() + db.size() / 2);

  OldMap unknownScheme;
  unknownScheme.interruption = 9;
  OldMap endless;
  // Announces far more lines than the file supplies, so the reader runs off its end.
  endless.metricLineCount = 100000;
  // The names matter as much as the bytes. The two junk rows are both unreadable, and the database
  // extension alone changes their message, while "cut-body.db" lacks that extension and is still
  // recognised by its contents.
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
  } rows[] = {
      {"newer.vrm3db", std::string(newerBody.begin(), newerBody.end()),
       "Found unexpected object version 3.0.0.9.  You may need a newer version of Varmolt to read this data."},
      {"cut-body.db", std::string(cutBody.begin(), cutBody.end()), kEndsEarly},
      {"no-table.vrm3db", std::string(noTable.begin(), noTable.end()), kEndsEarly},
      {"junk.vrm3db", "not a database", invalid},
      {"junk", "not a document", "Not a valid Varmolt document file"},
      {"scheme", Varmolt2Writer::Document({unknownScheme}), "Varmolt2: Document contains an unknown interruption scheme"},
      {"endless", Varmolt2Writer::Document({endless}), "Varmolt2: The file ended unexpectedly"},
  };
  for (const auto& row : rows) {
    std::ofstream(folder.Path(row.name), std::ios::binary) << row.bytes;
    EXPECT_FALSE(Manager().Open(Path(row.name))) << row.name;
    // Comparing the whole list shows that no second reader adds a message of its own, and taking
    // it empties the list for the next row.
    EXPECT_EQ(TakePosted(), std::vector<std::string>{row.message}) << row.name;
  }
}

TEST_F(DocumentFiles, ExportAsADatabase) {
  Document d;
  d.AddMap();
  const auto handler = std::make_shared<DocumentFileHandler>(d.model, DocumentFileHandler::kDocument,
                                                             Path("source.vrm3"), false);
  // The document has a map but no placed image, so the export stops at an alert, before a save
  // panel is shown.
  handler->RunExportDatabaseUI();
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message, UTF8String("Export as general reprojection database"));
  EXPECT_EQ(alerts[0].information,
            UTF8String("Make a document with one placed image to reproject, and a one reference map over the image, "
                       "and select export again."));
  EXPECT_TRUE(Platform::TakeShownSavePanels().empty());
  EXPECT_TRUE(folder.Names().empty());

  const auto image = d.AddImage(PlacedImageFixtures::GrayTIFF("files-export.tif", 8, 4));
  // The answer must be queued before the export runs, since the panel is shown and answered within
  // that call. It has no extension, and the file written is "out.vrm3db".
  Platform::QueueSavePanelAnswer(Path("out"));
  handler->RunExportDatabaseUI();
  const auto panels = Platform::TakeShownSavePanels();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].request.title, UTF8String("Export as general reprojection database"));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.vrm3db"});
  EXPECT_TRUE(GeneralReprojectionDatabase::CanRead(Path("out.vrm3db")));
  // The export writes a separate file and leaves the handler on its own document.
  EXPECT_EQ(handler->GetFilename(), Path("source.vrm3"));
  image->SetCurrentChurn(nullptr);
}

TEST_F(DocumentFiles, RecentFiles) {
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) {
    names.push_back("/f/file" + std::to_string(i) + ".vrm3");
    Manager().AddToRecents(UTF8String(names.back().c_str()));
  }
  // Ten paths were added and nine are kept, newest first: file9 down to file1, with file0 pushed
  // out.
  std::vector<std::string> latest(names.rbegin(), names.rbegin() + 9);
  EXPECT_EQ(Recents(), latest);
  Manager().AddToRecents(UTF8String("/f/file4.vrm3"));
  const std::vector<std::string> moved = Recents();
  // Adding a path already in the list moves it to the front, so the length stays 9 and no other
  // path is lost.
  EXPECT_EQ(moved.size(), 9u);
  EXPECT_EQ(moved[0], "/f/file4.vrm3");
  EXPECT_EQ(std::count(moved.begin(), moved.end(), "/f/file4.vrm3"), 1);
  Manager().RemoveFromRecents(UTF8String("/f/file4.vrm3"));
  EXPECT_EQ(Recents().size(), 8u);

  Manager().ClearRecents();
  for (const char* path : {"/b/map.vrm3", "/a/map.vrm3", "/c/unique.vrm3"}) Manager().AddToRecents(UTF8String(path));
  std::vector<std::pair<UTF8String, UTF8String>> menu;
  Manager().GetRecents(menu);
  // The menu runs from newest to oldest: /c, /a, /b. A short name is shown only when no other
  // entry shares it, so both map files appear with their full paths.
  const std::vector<std::pair<UTF8String, UTF8String>> expected = {
      {UTF8String("unique"), UTF8String("/c/unique.vrm3")},
      {UTF8String("/a/map.vrm3"), UTF8String("/a/map.vrm3")},
      {UTF8String("/b/map.vrm3"), UTF8String("/b/map.vrm3")}};
  EXPECT_EQ(menu, expected);
  // Only the folder and the last extension are removed; the earlier dot stays.
  EXPECT_EQ(DocumentFileHandlerManager::ShortMenuNameOf(UTF8String("/x/a.b.vrm3")), UTF8String("a.b"));
}

TEST_F(DocumentFiles, TheStoredRecentFiles) {
  Manager().AddToRecents(UTF8String("/a"));
  PersistMemIOBuffer record;
  // AddToRecents has already stored the list in the default preferences, with no separate save
  // step.
  ASSERT_TRUE(Preferences::Default()->GetInternal(UTF8String("application.recentFiles"), record));
  // The bytes are compared exactly, since a change of layout would leave lists already stored
  // unreadable.
  const std::vector<uint8_t> expected = {
      0x11, 0x00, 0x00, 0x00, 0x00, 0x03,              // value version 0x03000000
      0x12, 0x00, 0x00, 0x00, 0x00, 0x00,              // value type 0
      0x02, 0x00,                                      // container: double-ended queue
      0x11, 0x00, 0x00, 0x00, 0x00, 0x03,              // its version
      0x15, 0x00,                                      // elements: UTF-8 strings
      0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // count, without a tag
      0x01,                                            // elements are typed
      0x15, 0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0x03,  // the string "/a"
      0x0a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2f, 0x61};
  EXPECT_EQ(BytesOf(record), expected);

  // A store of its own keeps the damaged record out of the default preferences.
  PreferenceStore damaged;
  std::vector<uint8_t> bytes = BytesOf(record);
  // Cuts off the final 'a' of "/a", so the string promises two bytes and only one is left. The
  // reader then gives an empty list and does not throw.
  bytes.resize(bytes.size() - 1);
  damaged.SetInternal(UTF8String("application.recentFiles"), BufferOf(bytes));
  EXPECT_TRUE(DocumentFileHandlerManager::ReadRecentFiles(damaged).empty());
  // The intact record in the same store gives its one path, so the empty list above was due to the
  // missing byte.
  damaged.SetInternal(UTF8String("application.recentFiles"), record);
  EXPECT_EQ(DocumentFileHandlerManager::ReadRecentFiles(damaged).size(), 1u);
}

}  // namespace
