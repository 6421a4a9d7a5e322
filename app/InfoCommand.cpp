// varmolt info DOC --at X,Y [--zoom Z]: the info panel's text for the front-most page
// item under the document point, as the pointer over the document window at zoom Z (1)
// would show it; an empty line when nothing is there.
#include <cstdio>

#include "CommandLine.h"
#include "ErrorMessages.h"
#include "ExportTarget.h"
#include "MapPageItemWait.h"
#include "MyDocument.h"
#include "MyDocumentView.h"
#include "Panels.h"
#include "Platform.h"
#include "PostedFailures.h"
#include "VrmDocumentView.h"
#include "VrmPageItem.h"

namespace {

class InfoCommand : public CommandLine::Command {
  void Define(CLI::App& app) override {
    AddDocument(app, fDocument);
    CommandLine::AddPoint(app, "--at", fPoint, "the document point under the pointer")->required();
    CommandLine::AddZoom(app, fZoom, "the window's zoom, 1 without it");
  }

  int Run() override {
    if (const int failed = FailDatabaseDocument(fDocument)) return failed;
    Platform::MyDocument document;
    if (!document.ReadFromURL(Platform::DocumentURL::FileURLWithPath(fDocument.Units()),
                              Platform::MyDocument::kDocumentTypeName))
      return CommandLine::kFailed;
    // A map answers from its rendered projection.
    if (!MapPageItemWait::UntilNoItemRenders(document.GetModel(), &CommandLine::Loop, MapPageItemWait::kRenderTimeoutSeconds))
      return Say(CommandLine::kFailed, "the maps did not finish rendering");
    const bool ok = ErrorMessages::Pending::PostFailuresOf([&] {
      Platform::MyDocumentView view;
      view.SetDocument(&document);
      view.SetZoomFactor(fZoom);
      const Platform::CocoaViewBaseCPP& cpp = view.Cpp();
      UTF8String text;
      if (cpp.enclosingGroup && view.Cpp2().documentView) {
        const auto object = view.Cpp2().documentView->HitTest(cpp.enclosingGroup, fPoint);
        if (const auto item = QueryInterface<IVrmPageItem>(object))
          text = item->GetInfoPanelContentFor(view.PointToView(fPoint), cpp.view->GetDocumentToViewMatrix());
      }
      Platform::InfoPanel().SetInfoData(text);
      std::printf("%s\n", Platform::InfoPanel().InfoData().Units().c_str());
    });
    return ok ? CommandLine::kSucceeded : CommandLine::kFailed;
  }

  UTF8String fDocument;
  Vector2 fPoint{0, 0};
  double fZoom = 1;
};

const CommandLine::Registration kRegistration{
    {"info", CommandLine::Group::kWindow,
     "print the info panel's text for the front-most page item at a document point, as the pointer over the "
     "window at zoom Z would show it (an empty line when nothing is there)",
     &CommandLine::Make<InfoCommand>}};

}  // namespace
