/*
 * Rasterises a display list on a renderer thread and hands the result to its edition in stages.
 * ActivateEdition starts the thread, whose run publishes copies of its working layer under a
 * mutex. Nothing reaches the edition by itself: IsStillRendering has to be polled, and it adopts
 * the published layer and retires a thread that has ended. Deactivating and cancelling poll first
 * and then stop what still runs.
 */
#include "VectorTestItemChurn.h"

#include <stdexcept>

#include "AIParser.h"
#include "DisplayList.h"
#include "DisplayListUtils.h"
#include "Formatting.h"
#include "ThreadRenderedObjectManager.h"
#include "TiledMipMappedImage.h"

namespace {

constexpr uint32_t kVectorTestItemChurnVersion = 0x03000000;
constexpr uint32_t kVectorTestItemChurnDescriptorVersion = 0x03000000;
const char* const kLayerName = "layer";

}  // namespace

// ---------------------------------------------------------------------------
// Descriptor

void VectorTestItemChurnDescriptor::PersistTo(PersistOStream& os) const {
  os << PersistObjectVersion(kVectorTestItemChurnDescriptorVersion) << bounds;
  list->PersistTo(os);
}

void VectorTestItemChurnDescriptor::InitializeFrom(PersistIStream& is) {
  ReadAndCheckVersion(is, kVectorTestItemChurnDescriptorVersion);
  // Read into a local and copied over at the end; this is what leaves the descriptor unchanged
  // when a read throws.
  VectorTestItemChurnDescriptor d;
  is >> d.bounds;
  // Checked before the list is read, so unusable bounds end the reading early.
  if (!ArtworkPixelSize(d.bounds, d.pixelWidth, d.pixelHeight))
    throw Formatting::Exception("Error reading object stream.  The vector record holds an image size out of range.");
  d.list = std::make_shared<DisplayList>();
  d.list->InitializeFrom(is);
  *this = d;
}

// ---------------------------------------------------------------------------
// Renderer

VectorTestItemRenderer::VectorTestItemRenderer(const VectorTestItemChurnDescriptor& descriptor)
    : fResult(UTF8String(kLayerName)), fWorking(UTF8String(kLayerName)), fDescriptor(descriptor) {}

// The wait belongs in this destructor: run uses the layers, the mutex and the descriptor, which
// are destroyed as soon as the body ends.
VectorTestItemRenderer::~VectorTestItemRenderer() { wait_until_ended(); }

PageItemLayer VectorTestItemRenderer::GetResultLayer() const {
  mutex::scoped_lock lock(fMutex);
  return fResult;
}

// fWorking is touched by the renderer thread alone and needs no lock; only the copy into fResult
// is shared with GetResultLayer.
void VectorTestItemRenderer::PublishWorkingLayer() {
  mutex::scoped_lock lock(fMutex);
  fResult = fWorking;
}

void VectorTestItemRenderer::run() {
  // Taken before the image is made, so a renderer waiting its turn holds no image, and kept until
  // run ends.
  ThreadRenderedImageItemRenderGate gate;
  const std::shared_ptr<ITiledMipMappedImage> image =
      TiledMipMappedImageFactory(1, 4, fDescriptor.pixelWidth, fDescriptor.pixelHeight);
  if (!image) throw std::runtime_error("VectorTestItem: cannot make the artwork image");
  fWorking.SetRasterPart(std::make_shared<PageItemLayerRasterPart>(image));
  // Published before any drawing, so that a poll can already adopt the image while it fills.
  PublishWorkingLayer();
  TiledMipMappedImageUtils::MakeChangesVisibleContext publisher(image);
  auto anchored = std::make_shared<AnchoredDisplayList>(fDescriptor.list, fDescriptor.bounds.Corner0(),
                                                        fDescriptor.bounds.Corner1());
  fWorking.SetVectorPart(std::make_shared<PageItemLayerVectorPart>(anchored));
  DisplayListUtils::DrawIntoTiledImage(anchored, image->GetMutablePart0(), 1);
  // The vector part was set before the drawing but is published only here, so the edition gets it
  // once the raster is complete.
  PublishWorkingLayer();
  // Reached only when the drawing ended without an exception.
  publisher.Commit();
}

// ---------------------------------------------------------------------------
// Edition

VectorTestItemChurn::VectorTestItemChurn(const VectorTestItemChurnDescriptor& descriptor,
                                         const std::shared_ptr<VectorTestItemChurn>& previous)
    : Churn(previous), fDescriptor(descriptor) {
  fLayers.push_back(PageItemLayer(UTF8String(kLayerName)));
}

VectorTestItemChurn::VectorTestItemChurn(PersistIStream& is) : Churn(is) {
  ReadAndCheckVersion(is, kVectorTestItemChurnVersion);
  fDescriptor.InitializeFrom(is);
}

VectorTestItemChurn::~VectorTestItemChurn() {
  if (fRenderer) {
    fRenderer->cancel();
    fRenderer->acquire();
  }
}

void VectorTestItemChurn::ActivateEdition() {
  // A second call while a renderer exists, or after an image was adopted, does nothing.
  if (fRenderer || fLayers.empty() || fLayers[0].GetRasterPart() || CancelledOrErrored()) return;
  auto renderer = std::make_shared<VectorTestItemRenderer>(fDescriptor);
  renderer->release();
  // Stored after the start, so if release throws, the edition still has no renderer.
  fRenderer = renderer;
  fHasRenderer = true;
}

bool VectorTestItemChurn::IsStillRendering() {
  if (fRenderer) {
    if (AdoptResultLayer(0, fRenderer->GetResultLayer())) SetLayerImagesHaveChangedFlag(true);
    // Does not block; it succeeds once the thread has ended. The first copy above may hold only
    // the raster part, with the vector part published just after it, hence the second adoption
    // before the renderer is dropped.
    if (fRenderer->try_acquire()) {
      // The last adoption may predate the end of the drawing.
      if (AdoptResultLayer(0, fRenderer->GetResultLayer())) SetLayerImagesHaveChangedFlag(true);
      if (fRenderer->get_state() != thread_base::kFinished) SetCancelledOrErrored(*fRenderer);
      fRenderer.reset();
      fHasRenderer = false;
    }
  }
  return fRenderer != nullptr;
}

void VectorTestItemChurn::StopRenderer() {
  // Requires a renderer; both callers have just had true from IsStillRendering. Cancelling comes
  // first, as the wait would otherwise last for the whole drawing.
  fRenderer->cancel();
  fRenderer->acquire();
  fRenderer.reset();
  fHasRenderer = false;
}

void VectorTestItemChurn::DeactivateEdition() {
  // The poll may find that the renderer has just ended. Its picture is then adopted and kept
  // instead of being cleared.
  if (!IsStillRendering()) return;
  StopRenderer();
  fLayers[0].ClearParts();
}

void VectorTestItemChurn::CancelRendering() {
  if (!IsStillRendering()) return;
  StopRenderer();
  // From here on ActivateEdition refuses to start another renderer for this edition.
  SetCancelledOrErrored();
}

void VectorTestItemChurn::PersistTo(PersistOStream& os) const {
  Churn::PersistTo(os);
  os << PersistObjectVersion(kVectorTestItemChurnVersion);
  fDescriptor.PersistTo(os);
}

bool VectorTestItemChurn::LayerImageIsCompletelyRendered(unsigned) const {
  // Reads the atomic flag instead of fRenderer, which the polling thread may be resetting. The
  // index is ignored because the edition draws into layer 0 only.
  return !fHasRenderer && !fLayers.empty() && fLayers[0].GetRasterPart() != nullptr;
}
