// Stands in for File > Open followed by File > Save As: opens IN by its content and
// saves it as OUT, a general reprojection database when OUT ends in ".vrm3db", else a
// document. What went wrong is printed as the main loop shows posted errors.
#include <cstdio>
#include <exception>
#include <string>

#include "DocumentFileHandler.h"
#include "ErrorMessages.h"
#include "Platform.h"
#include "ThreadStuff.h"

int RunSaveAs(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "varmolt save-as: give IN and OUT\n");
    return 2;
  }
  const std::string out = argv[3];
  const std::string databaseExtension = ".vrm3db";
  const bool database = out.size() >= databaseExtension.size() &&
                        out.compare(out.size() - databaseExtension.size(), databaseExtension.size(),
                                    databaseExtension) == 0;
  int status = 1;
  try {
    const std::shared_ptr<DocumentFileHandler> handler =
        DocumentFileHandlerManager::Instance()->Open(UTF8String(argv[2]));
    if (handler) {
      handler->SaveAs(UTF8String(argv[3]), database ? DocumentFileHandler::kGeneralReprojectionDatabase
                                                    : DocumentFileHandler::kDocument);
      status = 0;
    }
  } catch (const cancel_exception&) {
    // the writer has posted its reason
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
  }
  Platform::RunMainLoopFor(0);
  return status;
}
