/*
 * Draws a saved document as the document window would show it and writes the picture as a PNG.
 * View checks the zoom, loads the model through Open, lets WaitForMaps run the caller's main loop
 * until the maps are ready, then draws and writes. The order matters, since a view drawn earlier
 * could show unfinished maps.
 */
#include "DocumentViewCommands.h"

#include <memory>

#include "ErrorMessages.h"
#include "File.h"
#include "Formatting.h"
#include "MapPageItemWait.h"
#include "Model.h"
#include "VrmDocumentFile.h"
#include "VrmDocumentView.h"

namespace DocumentCommands {

namespace {

constexpr double kRenderTimeoutSeconds = 3600;

// A missing file is told apart here so the message can name the path; otherwise the loader's
// result is passed on, null included, and View treats both nulls alike.
std::shared_ptr<Model> Open(const UTF8String& path) {
  if (!File::Exist(path)) {
    ErrorMessages::Pending::Post(Formatting::Substitute(UTF8String("There is no document at ^1."), path));
    return nullptr;
  }
  return VrmDocumentUtils::ReconstituteDocumentFromFile(path);
}

bool WaitForMaps(const std::shared_ptr<Model>& model, const MainLoopStep& runMainLoopFor) {
  if (MapPageItemWait::UntilNoItemRenders(model, runMainLoopFor, kRenderTimeoutSeconds)) return true;
  ErrorMessages::Pending::Post(UTF8String("The maps did not finish rendering."));
  return false;
}

}  // namespace

int View(const UTF8String& path, const UTF8String& out, double zoom, const MainLoopStep& runMainLoopFor) {
  // Checked before the file is opened, so a bad zoom costs neither a load nor a wait.
  if (!VrmDocumentView::IsZoomStep(zoom)) {
    ErrorMessages::Pending::Post(Formatting::Substitute(UTF8String("^1 is not one of the view's zoom steps."),
                                                        Formatting::StringPrintf("%g", zoom)));
    return 1;
  }
  const std::shared_ptr<Model> model = Open(path);
  // The null test comes first, so WaitForMaps never gets a null model.
  if (!model || !WaitForMaps(model, runMainLoopFor)) return 1;
  try {
    VrmDocumentView view(model, nullptr, zoom);
    view.Draw(true);
    view.WritePNG(out);
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
    return 1;
  }
  return 0;
}

}  // namespace DocumentCommands
