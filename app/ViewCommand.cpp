// Stands in for looking at the document window: varmolt view DOC OUT.png [--zoom Z].
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DocumentViewCommands.h"
#include "Platform.h"
#include "VrmDocumentView.h"

int RunView(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "varmolt view: DOC and OUT.png are needed\n");
    return 2;
  }
  double zoom = 1;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--zoom") == 0 && i + 1 < argc) {
      char* end = nullptr;
      zoom = std::strtod(argv[++i], &end);
      if (end != argv[i] && *end == 0 && VrmDocumentView::IsZoomStep(zoom)) continue;
      std::fprintf(stderr,
                   "varmolt view: %s is not one of the zoom steps 0.05, 0.12, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4, "
                   "6, 8, 12, 16, 24, 32, 40\n",
                   argv[i]);
      return 2;
    }
    std::fprintf(stderr, "varmolt view: bad option %s\n", argv[i]);
    return 2;
  }
  const int status =
      DocumentCommands::View(UTF8String(argv[2]), UTF8String(argv[3]), zoom, &Platform::RunMainLoopFor);
  Platform::RunMainLoopFor(0);
  return status;
}
