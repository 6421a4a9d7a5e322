/*
 * Backs an open document with a replaceable file handler and keeps the list of open documents. The
 * model, the dirty state, saving and reverting are reached through the handler in fRecord, so
 * opening a file comes down to ChangeHandler, and an empty record or handler makes those calls
 * answer false or empty. Steps that can fail run under PostFailuresOf, which posts the failure and
 * lets the method return normally. Closing runs in a fixed order: the model is destroyed, the
 * handler released, the windows dropped, and last the shared controller forgets the document.
 */
#include "MyDocument.h"

#include <algorithm>
#include <exception>

#include "AutoTest.h"
#include "CoreUIAlerts.h"
#include "DocumentFileHandler.h"
#include "ErrorMessages.h"
#include "NotificationManager.h"
#include "PostedFailures.h"
#include "PrintingView.h"
#include "ThreadStuff.h"

namespace Platform {

namespace {

// A function-local static is built on first use, so a maker can be installed during another file's
// static initialization. Until then it is an empty function, which MakeWindowControllers tests
// for.
MyDocument::WindowControllerMaker& WindowControllerMakerSlot() {
  static MyDocument::WindowControllerMaker maker;
  return maker;
}

}  // namespace

MyDocument::MyDocument() : MyDocument(&DocumentFileHandlerManager::New) {}

// The record must exist before ChangeHandler, which returns at once without one. If makeUntitled
// throws, the record stays with an empty handler and the registration below is skipped.
MyDocument::MyDocument(const HandlerMaker& makeUntitled) {
  ErrorMessages::Pending::PostFailuresOf([&] {
    fRecord = std::make_unique<Record>();
    ChangeHandler(makeUntitled());
    NotificationManager::Global().Register("manageChangeCounts", this, [this] { ManageChangeCounts(); });
  });
  // Undo belongs to the model's transactions: the platform keeps no undo manager.
}

// The registered callback holds a bare this, so it is withdrawn before anything is torn down.
MyDocument::~MyDocument() {
  NotificationManager::Global().Unregister(this);
  CleanUp();
}

std::shared_ptr<Model> MyDocument::GetModel() const {
  return fRecord && fRecord->handler ? fRecord->handler->GetModel() : nullptr;
}

std::shared_ptr<DocumentFileHandler> MyDocument::GetHandler() const {
  return fRecord ? fRecord->handler : nullptr;
}

// The old handler is unregistered while the record still holds it; if that throws, the method
// returns and the new handler is not installed. An empty handler just leaves the record without
// one, as CleanUp needs.
void MyDocument::ChangeHandler(const std::shared_ptr<DocumentFileHandler>& handler) {
  if (!fRecord) return;
  if (fRecord->handler) {
    if (!ErrorMessages::Pending::PostFailuresOf([&] {
          DocumentFileHandlerManager::Instance()->UnregisterHandler(fRecord->handler);
          fRecord->handler.reset();
        }))
      return;
  }
  fRecord->handler = handler;
  if (handler) ErrorMessages::Pending::PostFailuresOf([&] { DocumentFileHandlerManager::Instance()->RegisterHandler(handler); });
}

// fChangeCountSaysDirty remembers the last state sent, so repeated notifications cost nothing: two
// in a row while dirty push one kChangeDone, and the first after a save pushes one kChangeCleared.
void MyDocument::ManageChangeCounts() {
  const bool edited = IsDocumentEdited();
  if (edited == fChangeCountSaysDirty) return;
  UpdateChangeCount(edited ? kChangeDone : kChangeCleared);
  fChangeCountSaysDirty = edited;
  // Walks a copy, so a controller that changes fWindowControllers during the call cannot
  // invalidate the loop.
  for (const auto& controller : std::vector<std::shared_ptr<DocumentWindowController>>(fWindowControllers))
    controller->SetDocumentEdited(edited);
}

// The edited state follows the latest update; it is not a running count, so one kChangeCleared
// undoes several kChangeDone.
void MyDocument::UpdateChangeCount(ChangeCountUpdate update) {
  fChangeCountUpdates.push_back(update);
  fPlatformEdited = update == kChangeDone;
}

bool MyDocument::IsDocumentEdited() const {
  const auto handler = GetHandler();
  return handler && handler->IsDirty();
}

// The model is reached through the handler, so it is destroyed before the handler is released. A
// failure in the first step returns with the record in place, and a later call tries again.
void MyDocument::CleanUp() {
  if (!fRecord) return;
  if (!ErrorMessages::Pending::PostFailuresOf([&] { VrmDocumentUtils::DestroyDocument(GetModel()); })) return;
  if (!ErrorMessages::Pending::PostFailuresOf([&] { ChangeHandler(nullptr); })) return;
  fRecord.reset();
}

void MyDocument::Close() {
  if (fClosed) return;
  const std::shared_ptr<MyDocument> keep = weak_from_this().lock();  // the controller may hold the last share
  ErrorMessages::Pending::PostFailuresOf([&] { AutoTest::Stop(GetModel()); });
  CleanUp();
  // Set before the controllers are released, so a Close reached from one of their destructors
  // returns at once.
  fClosed = true;
  fWindowControllers.clear();
  SharedDocumentController::Shared().RemoveDocument(this);
}

void MyDocument::SetWindowControllerMaker(WindowControllerMaker maker) {
  WindowControllerMakerSlot() = std::move(maker);
}

void MyDocument::MakeWindowControllers() {
  const WindowControllerMaker& maker = WindowControllerMakerSlot();
  if (maker)
    ErrorMessages::Pending::PostFailuresOf([&] {
      if (auto controller = maker(*this)) AddWindowController(controller);
    });
}

// Empty pointers and controllers already listed are ignored, so each one is shown and marked once
// per pass.
void MyDocument::AddWindowController(const std::shared_ptr<DocumentWindowController>& controller) {
  if (controller && std::find(fWindowControllers.begin(), fWindowControllers.end(), controller) ==
                        fWindowControllers.end())
    fWindowControllers.push_back(controller);
}

void MyDocument::ShowWindows() {
  for (const auto& controller : std::vector<std::shared_ptr<DocumentWindowController>>(fWindowControllers))
    controller->ShowWindow();
}

// ShowWindows covers the earlier windows too, not just the new one.
void MyDocument::NewView() {
  MakeWindowControllers();
  ShowWindows();
}

// The type name is settled before the handler is touched, so an unknown one writes nothing.
// fFileURL is not changed here: DisplayName and Revert go on using the old URL until SetFileURL is
// called.
bool MyDocument::WriteToURL(const DocumentURL& url, const std::string& typeName) {
  const auto handler = GetHandler();
  if (!handler || !url.IsFileURL()) return false;
  DocumentFileHandler::FileType type;
  if (typeName == kDocumentTypeName)
    type = DocumentFileHandler::kDocument;
  else if (typeName == kDatabaseTypeName)
    type = DocumentFileHandler::kGeneralReprojectionDatabase;
  else
    return false;
  return ErrorMessages::Pending::PostFailuresOf([&] { handler->SaveAs(UTF8String(url.path), type); });
}

// The type name is ignored. The new handler is opened before the current one is given up, so a
// file that fails to open leaves the document as it was.
bool MyDocument::ReadFromURL(const DocumentURL& url, const std::string&) {
  if (!GetHandler() || !url.IsFileURL()) return false;
  bool opened = false;
  ErrorMessages::Pending::PostFailuresOf([&] {
    const std::shared_ptr<DocumentFileHandler> handler =
        DocumentFileHandlerManager::Instance()->Open(UTF8String(url.path));
    if (!handler) return;
    if (handler->WasConverted()) {
      // "/a/Plan" becomes "/a/Plan (converted)" in both the handler and the URL. Opening "/a/Plan"
      // again therefore does not match this document and reads the file anew.
      const UTF8String name = handler->GetFilename() + " (converted)";
      handler->SetFilename(name);
      SetFileURL(DocumentURL::FileURLWithPath(name.Units()));
    } else {
      SetFileURL(url);
    }
    ChangeHandler(handler);
    opened = true;
  });
  return opened;
}

bool MyDocument::ValidateMenuItem(const std::string& action) const {
  if (action == "newView:") return true;
  if (action == "revert:") {
    const auto handler = GetHandler();
    return handler && handler->CanRevert();
  }
  return true;
}

bool MyDocument::AnswersAction(const std::string& action) {
  return action == "runPageLayout:" || action == "exportDatabase:" || action == "revert:" || action == "newView:";
}

// The last branch stands for "newView:" because AnswersAction has refused other names. An action
// added there needs its own branch here, or it would open a window.
bool MyDocument::PerformAction(const std::string& action) {
  if (!AnswersAction(action)) return false;
  if (action == "runPageLayout:")
    RunPageLayout();
  else if (action == "exportDatabase:")
    ExportDatabase();
  else if (action == "revert:")
    Revert();
  else
    NewView();
  return true;
}

// The panel edits a copy, so Cancel leaves fPrintInfo untouched.
bool MyDocument::RunPageLayout() {
  PrintSettings settings = fPrintInfo;
  bool accepted = false;
  ErrorMessages::Pending::PostFailuresOf([&] {
    accepted = RunPageLayoutPanel(settings);
    if (accepted) SetPrintInfo(settings);
  });
  return accepted;
}

void MyDocument::SetPrintInfo(const PrintSettings& settings) {
  fPrintInfo = settings;
  NotificationManager::Global().Notify("redrawAllModelViews");
}

Vector2 MyDocument::EffectivePageArea() const {
  const double f = fPrintInfo.Factor();
  return Vector2(fPrintInfo.imageableBounds.width * f, fPrintInfo.imageableBounds.height * f);
}

Vector2 MyDocument::EffectivePaperSize() const {
  const double f = fPrintInfo.Factor();
  return Vector2(fPrintInfo.paperSize.x * f, fPrintInfo.paperSize.y * f);
}

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the name;
// "/a/b" gives "b".
UTF8String MyDocument::DisplayName() const {
  if (!fFileURL) return UTF8String("Untitled");
  const std::string& path = fFileURL->path;
  return UTF8String(path.substr(path.find_last_of('/') + 1));
}

// The imageable rectangle is measured from the bottom of the paper, the result from the top. With
// paper height 792, b.y 18 and height 734, y is 792 - 752 = 40 at factor 1.
Vector2 MyDocument::EffectiveImageableOrigin() const {
  const double f = fPrintInfo.Factor();
  const PrintRect& b = fPrintInfo.imageableBounds;
  return Vector2(b.x * f, (fPrintInfo.paperSize.y - (b.y + b.height)) * f);
}

bool MyDocument::PrintDocument(const std::string& pdfPath) {
  if (!GetHandler()) return false;
  bool printed = false;
  ErrorMessages::Pending::PostFailuresOf([&] {
    const PrintRect& b = fPrintInfo.imageableBounds;
    // Stored straight into fPrintInfo, without SetPrintInfo, so printing triggers no redraw of the
    // views. With paper width 612, b.x 18 and width 576, the right margin is 612 - 594 = 18.
    fPrintInfo.leftMargin = b.x;
    fPrintInfo.bottomMargin = b.y;
    fPrintInfo.rightMargin = fPrintInfo.paperSize.x - (b.x + b.width);
    fPrintInfo.topMargin = fPrintInfo.paperSize.y - (b.y + b.height);
    fPrintInfo.horizontalPagination = fPrintInfo.verticalPagination = 0;
    const auto view = std::make_unique<PrintingView>(PrintRect{0, 0, 72, 72});
    if (!view->SetDocument(this)) return;
    PrintOperation(*view, fPrintInfo).RunToPDF(pdfPath);
    printed = true;
  });
  return printed;
}

void MyDocument::ExportDatabase() {
  if (const auto handler = GetHandler()) ErrorMessages::Pending::PostFailuresOf([&] { handler->RunExportDatabaseUI(); });
}

std::shared_ptr<MyDocument> MyDocument::Revert() {
  if (!ValidateMenuItem("revert:")) return nullptr;
  std::shared_ptr<MyDocument> reopened;
  ErrorMessages::Pending::PostFailuresOf([&] {
    if (!CoreUI::YesNoDialog(UTF8String("Revert?"),
                             UTF8String("Reverting to the last saved state is a change that cannot be undone.  "
                                        "Are you sure?"),
                             false))
      return;
    const std::shared_ptr<MyDocument> keep = weak_from_this().lock();
    // A copy, because FileURL returns a reference into the document about to be closed.
    const std::optional<DocumentURL> url = FileURL();
    // Must come before the reopening: while this document is still listed under the URL,
    // OpenDocumentWithContentsOfURL would return it without reading the file.
    Close();
    if (url) reopened = SharedDocumentController::Shared().OpenDocumentWithContentsOfURL(*url, true);
  });
  return reopened;
}

SharedDocumentController& SharedDocumentController::Shared() {
  static SharedDocumentController* controller = new SharedDocumentController;  // lives to the process's end
  return *controller;
}

std::shared_ptr<MyDocument> SharedDocumentController::OpenUntitledDocument(bool display) {
  auto document = std::make_shared<MyDocument>();
  fDocuments.push_back(document);
  if (display) {
    document->MakeWindowControllers();
    document->ShowWindows();
  }
  return document;
}

std::shared_ptr<MyDocument> SharedDocumentController::OpenDocumentWithContentsOfURL(const DocumentURL& url,
                                                                                     bool display) {
  // One already open comes to the front, its windows shown.
  for (auto open = fDocuments.begin(); open != fDocuments.end(); ++open)
    if ((*open)->FileURL() && *(*open)->FileURL() == url) {
      // Moves the match to the end and keeps the order of the rest: opening A in [A, B, C] gives
      // [B, C, A].
      std::rotate(open, open + 1, fDocuments.end());
      const std::shared_ptr<MyDocument> document = fDocuments.back();
      if (display) document->ShowWindows();
      return document;
    }
  // Starts as an untitled document, since ReadFromURL refuses one without a handler. It joins the
  // list after a successful read, so a failed one is simply destroyed here.
  auto document = std::make_shared<MyDocument>();
  if (!document->ReadFromURL(url, MyDocument::kDocumentTypeName)) return nullptr;
  fDocuments.push_back(document);
  if (display) {
    document->MakeWindowControllers();
    document->ShowWindows();
  }
  return document;
}

void SharedDocumentController::RemoveDocument(const MyDocument* document) {
  fDocuments.erase(std::remove_if(fDocuments.begin(), fDocuments.end(),
                                  [&](const std::shared_ptr<MyDocument>& d) { return d.get() == document; }),
                   fDocuments.end());
}

// Ends because Close takes the document out of fDocuments through RemoveDocument. The last one
// goes first.
void SharedDocumentController::CloseAll() {
  while (!fDocuments.empty()) fDocuments.back()->Close();
}

}  // namespace Platform
