/*
 * Holds the installed drawing backend and the graphics port and native context that drawing
 * currently targets. A CurrentGraphicsPortScope sets the port and context together for one drawing
 * pass, and the Current functions read them back. The GPU resizer at the end keeps no state and
 * forwards to the backend.
 */
#include "UIDrawing.h"

#include <stdexcept>

#include "VrmAssert.h"

namespace CoreUI {

namespace {

// Kept to the process's end: the rebuild queue's jobs may still hold bitmaps at exit.
std::shared_ptr<DrawingBackend>& Installed() {
  static auto* backend = new std::shared_ptr<DrawingBackend>;
  return *backend;
}

IGraphicsPort* gCurrentPort = nullptr;
void* gCurrentContext = nullptr;

}  // namespace

std::shared_ptr<DrawingBackend> InstallDrawingBackend(std::shared_ptr<DrawingBackend> backend) {
  // The old backend is moved out before the slot is overwritten, so the caller can install it
  // again later.
  std::shared_ptr<DrawingBackend> previous = std::move(Installed());
  Installed() = std::move(backend);
  return previous;
}

bool HasDrawingBackend() { return Installed() != nullptr; }

DrawingBackend& GetDrawingBackend() {
  DrawingBackend* backend = Installed().get();
  if (!backend) {
    VRM_ASSERT(backend != nullptr);
    throw std::logic_error("No drawing backend is installed");
  }
  return *backend;
}

IGraphicsPort* CurrentGraphicsPort() { return gCurrentPort; }
void* CurrentNativeContext() { return gCurrentContext; }

// The initializers save the outer pair before the body replaces it. Scopes can therefore nest,
// provided they end in reverse order.
CurrentGraphicsPortScope::CurrentGraphicsPortScope(IGraphicsPort* port, void* nativeContext)
    : fPreviousPort(gCurrentPort), fPreviousContext(gCurrentContext) {
  gCurrentPort = port;
  gCurrentContext = nativeContext;
}

CurrentGraphicsPortScope::~CurrentGraphicsPortScope() {
  gCurrentPort = fPreviousPort;
  gCurrentContext = fPreviousContext;
}

}  // namespace CoreUI

MetalBilinearResizer& MetalBilinearResizer::Shared() {
  static MetalBilinearResizer shared;
  return shared;
}

bool MetalBilinearResizer::IsAvailable() const {
  // The first test short-circuits, so asking without a backend answers false instead of throwing.
  return CoreUI::HasDrawingBackend() && CoreUI::GetDrawingBackend().GPUResizerAvailable();
}

void MetalBilinearResizer::Resize(const unsigned char* source, uint32_t sourceWidth, uint32_t sourceHeight,
                                  unsigned char* destination, uint32_t destinationWidth,
                                  uint32_t destinationHeight) const {
  // Nothing is checked here: without a backend this throws, so ask IsAvailable first.
  CoreUI::GetDrawingBackend().GPUResize(source, sourceWidth, sourceHeight, destination, destinationWidth,
                                        destinationHeight);
}
