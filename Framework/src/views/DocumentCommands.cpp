#include "DocumentCommands.h"

#include <functional>
#include <memory>

#include "DocumentController.h"
#include "DocumentFileHandler.h"
#include "ErrorMessages.h"
#include "File.h"
#include "Formatting.h"
#include "MapPageItemChurnDescriptor.h"
#include "MapPageItemWait.h"
#include "Model.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"
#include "VrmDocumentPersist.h"
#include "VrmDocumentView.h"

namespace DocumentCommands {

bool SaveDocument(const std::shared_ptr<Model>& model, const UTF8String& path, bool made) {
  const PersistHistorySaver saver(model);
  VrmDocumentUtils::AppendPersistHistory(model, made ? "Save As" : "Save", "Document");
  return VrmDocumentUtils::PersistDocumentToFile(model, path);
}

std::shared_ptr<Model> MakeDocument() {
  const std::shared_ptr<Model> model = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
  VrmDocumentUtils::AppendPersistHistory(model, "New", nullptr);
  return model;
}

namespace {

// Long enough for any map of the default databases; a hung renderer still ends.
constexpr double kRenderTimeoutSeconds = 3600;

int Run(const std::shared_ptr<Model>& model, const UTF8String& path, const MainLoopStep& runMainLoopFor,
        const std::function<bool(DocumentController&)>& command, bool made = false) {
  if (!model) return 1;  // the reason is posted
  DocumentController controller(model);
  if (!command(controller)) return 1;
  if (!MapPageItemWait::UntilNoItemRenders(model, runMainLoopFor, kRenderTimeoutSeconds)) {
    ErrorMessages::Pending::Post(UTF8String("The maps did not finish rendering."));
    return 1;
  }
  return SaveDocument(model, path, made) ? 0 : 1;
}

}  // namespace

int NewMap(const UTF8String& path, const UTF8String& projection, const MainLoopStep& runMainLoopFor) {
  const bool made = !File::Exist(path);
  const std::shared_ptr<Model> model = made ? MakeDocument() : VrmDocumentUtils::ReconstituteDocumentFromFile(path);
  return Run(
      model, path, runMainLoopFor,
      [&](DocumentController& controller) {
        return controller.DoPlaceTestMap(MapPageItemChurnDescriptor::kRasterReprojection, projection, 0, 2.0);
      },
      made);
}

int SizeToContent(const UTF8String& path, double margin, const MainLoopStep& runMainLoopFor) {
  if (!File::Exist(path)) {
    ErrorMessages::Pending::Post(Formatting::Substitute(UTF8String("There is no document at ^1."), path));
    return 1;
  }
  return Run(VrmDocumentUtils::ReconstituteDocumentFromFile(path), path, runMainLoopFor,
             [&](DocumentController& controller) {
               // The menu action with its margin given: the dialog's remembered one stays.
               VrmDocumentView view(controller.GetModel(), nullptr);
               return view.SizeDocumentToContentAction(margin);
             });
}

}  // namespace DocumentCommands
