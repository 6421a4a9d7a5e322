/*
 * Works out the rectangle for a within action and hands it to the stored view method, inside the
 * base class's RunAction so that the usual enabling check applies.
 */
#include "ViewActionCommand.h"

#include <algorithm>

#include "UIBackend.h"
#include "Model.h"
#include "VrmDocument.h"

void WithinCommand::Define(CLI::App& app) {
  ViewActionCommand::Define(app);
  CommandLine::AddChoice(app, "--in", {"document", "window"}, fPlace, "the page, or the part of it the window shows");
}

int WithinCommand::Run() {
  return RunAction([this](VrmDocumentView& view) {
    const std::shared_ptr<IVrmDocument> document = QueryInterface<IVrmDocument>(view.GetModel()->GetRootObject());
    // A root object that is no IVrmDocument gives an empty rectangle.
    const Vector2 size = document ? document->GetSize() : Vector2(0, 0);
    Rect2 rect(0, 0, size.x, size.y);
    if (fPlace == 1) {
      const CoreUI::ScreenSize screen = CoreUI::GetBackend().MainScreenSize();
      // A 2000 by 500 page on a 1440 by 900 screen gives 1440 by 500.
      rect.x1 = std::min(rect.x1, screen.widthPoints);
      rect.y1 = std::min(rect.y1, screen.heightPoints);
    }
    (view.*fWithin)(rect);
  });
}
