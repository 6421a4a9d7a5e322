// The document lines of "varmolt app": File > New ("new"), File > Open ("open PATH"),
// File > Save As ("save PATH", a general reprojection database when PATH ends in
// ".vrm3db"), File > Revert ("revert", answered from the alert script), File > Close
// ("close") and Window > New View ("newView:"). They act on the document opened last
// that is still open.
#include <cstdio>
#include <memory>
#include <string>

#include "MyDocument.h"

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

bool RunLine(const std::string& word, const std::string& argument) {
  SharedDocumentController& documents = SharedDocumentController::Shared();
  if (word == "new") return documents.OpenUntitledDocument(true) != nullptr;
  if (word == "open") {
    if (argument.empty()) return Fail("open needs a file");
    return documents.OpenDocumentWithContentsOfURL(DocumentURL::FileURLWithPath(argument), true) != nullptr ||
           Fail("cannot open ", argument);
  }
  const std::shared_ptr<MyDocument> document = CurrentAppDocument();
  if (!document) return Fail("no document is open for ", word);
  if (word == "save") {
    if (argument.empty()) return Fail("save needs a file");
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
void CloseAppDocuments() { SharedDocumentController::Shared().CloseAll(); }
