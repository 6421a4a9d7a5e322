/*
 * Turns a candidate boundary and a crop rectangle into a finished range map and answers pixel
 * questions from it. The factory clones both projections when it is made and again for each
 * request, so a request's crop rectangle reaches neither the caller's objects nor another request.
 * The range state built from those clones forwards its queries to the map.
 */
#include "RangeState.h"

#include "Formatting.h"
#include "FullProjection.h"
#include "UserPath.h"
#include "UserPathSpec.h"

namespace {

// Null in gives null out, so the factory can be built from null projections; the failure shows
// only when NewRangeState is called.
std::shared_ptr<IFullProjection> FullClone(const std::shared_ptr<IFullProjection>& p) {
  return p ? std::dynamic_pointer_cast<IFullProjection>(p->Clone()) : nullptr;
}

}  // namespace

RangeState::RangeState(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                       std::shared_ptr<const UserPath> path, unsigned pixels) {
  // Read before the next statement moves boundary away.
  const Rect2 crop = boundary->CropRect();
  fMap = IRangeMap::New(std::move(boundary), std::move(content), std::move(path), pixels, crop);
  // A view into the object fMap owns, so it is valid only while fMap holds that map.
  fSquare = dynamic_cast<const IRangeMap::IFinitized*>(fMap.get());
  if (!fSquare) throw IRangeMap::Error(IRangeMap::Error::UnknownTerior);
}

void RangeState::GetPixels(std::vector<unsigned char>& v) const { fSquare->QueryWholeMap(v); }

IRangeMap::PixelIndex RangeState::WtoP(const Vector2& point) const { return fSquare->TransformWtoP(point); }

Vector2 RangeState::PtoW(unsigned x, unsigned y) const { return fSquare->TransformPtoW(x, y); }

unsigned RangeState::PixelsWide() const { return fSquare->MapDiameter(); }

RangeStateFactory::RangeStateFactory(std::shared_ptr<IFullProjection> boundary,
                                     std::shared_ptr<IFullProjection> content,
                                     std::shared_ptr<const SphericalTransform> transform)
    : fBoundary(FullClone(boundary)), fContent(FullClone(content)), fTransform(std::move(transform)) {}

std::shared_ptr<IRangeState> RangeStateFactory::NewRangeState(unsigned pixels, std::shared_ptr<const UserPathSpec> spec,
                                                              BoundaryPolicy policy, const Rect2& rect) const {
  if (!spec) throw Formatting::Exception("The preview has no boundary to show.");
  // Without a transform every policy falls back to the fixed path.
  std::shared_ptr<const UserPath> path =
      policy != 0 && fTransform ? spec->GetUserPath(*fTransform) : spec->GetUserPath();
  std::shared_ptr<IFullProjection> boundary = FullClone(fBoundary), content = FullClone(fContent);
  if (!boundary || !content) throw Formatting::Exception("The map's projection cannot be previewed.");
  // Both clones get the same rectangle, but RangeState reads the crop from the boundary clone
  // alone.
  boundary->SetCropRect(rect);
  content->SetCropRect(rect);
  return std::make_shared<RangeState>(std::move(boundary), std::move(content), std::move(path), pixels);
}

std::shared_ptr<IRangeStateFactory> NewRangeStateFactory(std::shared_ptr<IFullProjection> boundary,
                                                         std::shared_ptr<IFullProjection> content,
                                                         std::shared_ptr<const SphericalTransform> transform) {
  return std::make_shared<RangeStateFactory>(std::move(boundary), std::move(content), std::move(transform));
}
