// varmolt info DOC --at X,Y [--zoom Z]: the info panel's text for the front-most page
// item under the document point, as the pointer over the document window at zoom Z (1)
// would show it; an empty line when nothing is there.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ActionCommandSupport.h"
#include "ErrorMessages.h"
#include "File.h"
#include "Formatting.h"
#include "MapPageItemWait.h"
#include "MyDocument.h"
#include "MyDocumentView.h"
#include "Panels.h"
#include "Platform.h"
#include "PostedFailures.h"
#include "VrmDocumentView.h"
#include "VrmPageItem.h"

namespace {

bool ParseNumber(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == 0 && std::isfinite(out);
}

}  // namespace

int RunInfoCommand(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "varmolt info: DOC is needed\n");
    return 2;
  }
  bool hasPoint = false;
  Vector2 point(0, 0);
  double zoom = 1;
  for (int i = 3; i < argc; ++i) {
    const char* option = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "varmolt info: %s needs a value\n", option);
      return 2;
    }
    const char* value = argv[++i];
    bool ok = false;
    if (std::strcmp(option, "--at") == 0) {
      ok = hasPoint = ParsePoint(value, point);
    } else if (std::strcmp(option, "--zoom") == 0) {
      ok = ParseNumber(value, zoom) && zoom > 0;
    } else {
      std::fprintf(stderr, "varmolt info: bad option %s\n", option);
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "varmolt info: bad value %s for %s\n", value, option);
      return 2;
    }
  }
  if (!hasPoint) {
    std::fprintf(stderr, "varmolt info: --at X,Y is needed\n");
    return 2;
  }
  const UTF8String path(argv[2]);
  if (!File::Exist(path)) {
    ErrorMessages::Pending::Post(Formatting::Substitute(UTF8String("There is no document at ^1."), path));
    Platform::RunMainLoopFor(0);
    return 1;
  }
  int status = 1;
  {
    Platform::MyDocument document;
    if (document.ReadFromURL(Platform::DocumentURL::FileURLWithPath(path.Units()), Platform::MyDocument::kDocumentTypeName)) {
      // A map answers from its rendered projection.
      const bool rendered = MapPageItemWait::UntilNoItemRenders(document.GetModel(), &Platform::RunMainLoopFor, 3600);
      if (!rendered) ErrorMessages::Pending::Post(UTF8String("The maps did not finish rendering."));
      const bool ok = rendered && ErrorMessages::Pending::PostFailuresOf([&] {
        Platform::MyDocumentView view;
        view.SetDocument(&document);
        view.SetZoomFactor(zoom);
        const Platform::CocoaViewBaseCPP& cpp = view.Cpp();
        UTF8String text;
        if (cpp.enclosingGroup && view.Cpp2().documentView) {
          const auto object = view.Cpp2().documentView->HitTest(cpp.enclosingGroup, point);
          if (const auto item = QueryInterface<IVrmPageItem>(object))
            text = item->GetInfoPanelContentFor(view.PointToView(point), cpp.view->GetDocumentToViewMatrix());
        }
        Platform::InfoPanel().SetInfoData(text);
        std::printf("%s\n", Platform::InfoPanel().InfoData().Units().c_str());
      });
      status = ok ? 0 : 1;
    }
  }
  Platform::RunMainLoopFor(0);
  return status;
}
