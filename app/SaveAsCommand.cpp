// varmolt save-as IN OUT: File > Open followed by File > Save As: opens IN by its
// content and saves it as OUT, a general reprojection database when OUT ends in
// ".vrm3db", else a document.
#include <string>

#include "CommandLine.h"
#include "DocumentFileHandler.h"

namespace {

using namespace CommandLine;

class SaveAsCommand : public Command {
  void Define(CLI::App& app) override {
    AddDocument(app, fIn, "the document or database to open", false, "IN");
    AddPath(app, "OUT", fOut, "the file to write (a database when it ends in .vrm3db)")->required();
  }
  int Run() override {
    const std::string& out = fOut.Units();
    const std::string databaseExtension = ".vrm3db";
    const bool database = out.size() >= databaseExtension.size() &&
                          out.compare(out.size() - databaseExtension.size(), databaseExtension.size(),
                                      databaseExtension) == 0;
    const std::shared_ptr<DocumentFileHandler> handler = DocumentFileHandlerManager::Instance()->Open(fIn);
    if (!handler) return kFailed;
    handler->SaveAs(fOut, database ? DocumentFileHandler::kGeneralReprojectionDatabase : DocumentFileHandler::kDocument);
    return kSucceeded;
  }
  UTF8String fIn, fOut;
};

const Registration kRegistration{{"save-as", Group::kDocuments,
                                  "open IN and save it as OUT (a database when OUT ends in .vrm3db)",
                                  &Make<SaveAsCommand>}};

}  // namespace
