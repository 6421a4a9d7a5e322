// The document lines of "varmolt app": File > New ("new"), File > Open ("open PATH"),
// File > Save As ("save PATH", a general reprojection database when PATH ends in
// ".vrm3db"), File > Revert ("revert", answered from the alert script), File > Close
// ("close") and Window > New View ("newView:"). They act on the document opened last
// that is still open. A save waits for the maps to render; one that failed since the
// document was opened or made is not saved.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DocumentCommands.h"
#include "ErrorMessages.h"
#include "FileFailures.h"
#include "MapPageItemWait.h"
#include "MyDocument.h"
#include "Platform.h"
#include "ThreadRenderedObjectManager.h"

using Platform::DocumentURL;
using Platform::MyDocument;
using Platform::SharedDocumentController;

std::shared_ptr<MyDocument> CurrentAppDocument() {
  const auto& documents = SharedDocumentController::Shared().Documents();
  return documents.empty() ? nullptr : documents.back();
}

namespace {

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool Fail(const char* what, const std::string& detail = std::string()) {
  std::fprintf(stderr, "varmolt app: %s%s\n", what, detail.c_str());
  return false;
}

// The renderings of each document the lines opened or made, since then.
std::vector<std::pair<std::weak_ptr<MyDocument>, std::unique_ptr<DocumentCommands::JobRenderings>>>& Sessions() {
  static std::vector<std::pair<std::weak_ptr<MyDocument>, std::unique_ptr<DocumentCommands::JobRenderings>>> sessions;
  return sessions;
}

bool Began(const std::shared_ptr<MyDocument>& document) {
  if (!document) return false;
  auto& sessions = Sessions();
  std::erase_if(sessions, [](const auto& session) { return session.first.expired(); });
  // Opened again, it keeps the renderings since it was first opened.
  for (const auto& session : sessions)
    if (session.first.lock() == document) return true;
  sessions.emplace_back(document, std::make_unique<DocumentCommands::JobRenderings>(document->GetModel(),
                                                                                     document->DisplayName()));
  return true;
}

// Whether the document's maps drew, once they no longer render: a map that failed since
// the document was opened or made fails the save to path, said in its one line.
bool Drew(const MyDocument& document, const std::string& path) {
  const std::shared_ptr<Model> model = document.GetModel();
  if (!model) return true;
  if (ThreadRenderedObjectManager::Instance()->ModelHasRegisteredObjects(model) &&
      !MapPageItemWait::UntilNoItemRenders(model, &Platform::RunMainLoopFor, MapPageItemWait::kRenderTimeoutSeconds)) {
    FileFailures::Print(FileFailures::CannotWrite(path, "The maps did not finish rendering."));
    return false;
  }
  for (const auto& [shown, job] : Sessions()) {
    if (shown.lock().get() != &document || !job->RenderingFailed()) continue;
    // The document's own failure: the errors posted since are every open document's.
    std::string reason = job->RenderingFailure();
    if (reason.empty()) reason = ErrorMessages::Pending::FirstPostedAfter(job->Mark()).Units();
    FileFailures::Print(FileFailures::CannotWrite(path, reason.empty() ? "A map failed to render." : reason));
    return false;
  }
  return true;
}

bool RunLine(const std::string& word, const std::string& argument) {
  SharedDocumentController& documents = SharedDocumentController::Shared();
  if (word == "new") return Began(documents.OpenUntitledDocument(true));
  if (word == "open") {
    if (argument.empty()) return Fail("open needs a file");
    return Began(documents.OpenDocumentWithContentsOfURL(DocumentURL::FileURLWithPath(argument), true)) ||
           Fail("cannot open ", argument);
  }
  const std::shared_ptr<MyDocument> document = CurrentAppDocument();
  if (!document) return Fail("no document is open for ", word);
  if (word == "save") {
    if (argument.empty()) return Fail("save needs a file");
    if (!Drew(*document, argument)) return false;
    const DocumentURL url = DocumentURL::FileURLWithPath(argument);
    if (!document->WriteToURL(url, EndsWith(argument, ".vrm3db") ? MyDocument::kDatabaseTypeName
                                                                  : MyDocument::kDocumentTypeName))
      return Fail("cannot save ", argument);
    document->SetFileURL(url);
    return true;
  }
  if (word == "revert") {
    if (!document->ValidateMenuItem("revert:")) return Fail("revert is disabled: the document is untitled or clean");
    document->Revert();
    return true;
  }
  if (word == "newView:") {
    document->NewView();
    std::printf("%s: %zu windows\n", document->DisplayName().Units().c_str(), document->WindowControllers().size());
    return true;
  }
  document->Close();  // "close"
  std::erase_if(Sessions(), [&](const auto& session) { return session.first.lock() == document; });
  return true;
}

}  // namespace

// Runs the line when it is a document line: true then, with *ok telling whether it went well.
bool RunAppDocumentLine(const std::string& line, bool* ok) {
  const std::size_t space = line.find(' ');
  const std::string word = line.substr(0, space);
  if (word != "new" && word != "open" && word != "save" && word != "revert" && word != "close" && word != "newView:")
    return false;
  std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
  argument.erase(0, argument.find_first_not_of(" \t"));
  if ((word == "new" || word == "revert" || word == "close" || word == "newView:") && !argument.empty()) {
    *ok = Fail("no argument is taken by ", word);
    return true;
  }
  *ok = RunLine(word, argument);
  return true;
}

// Every document still open closes (at the end of the session).
void CloseAppDocuments() {
  Sessions().clear();
  SharedDocumentController::Shared().CloseAll();
}
