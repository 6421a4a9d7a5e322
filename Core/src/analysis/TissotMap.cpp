/*
 * Samples a projection's distortion ellipse at the nodes of a latitude-longitude grid and lets
 * iterators walk the result. The elements lie row by row from the north pole down, each row
 * running from 180 west to 180 east; the constructor's loops, Set and both Next methods depend on
 * that layout.
 */
#include "TissotMap.h"

#include <cmath>
#include <limits>

namespace {

// A zero or negative step would make no grid (or an endless one).
bool DividesEvenly(double range, double step) {
  const double n = range / step;
  return step > 0 && std::isfinite(n) && n == std::trunc(n);
}

int32_t TruncateToInt32(double v) {
  // The limits are exclusive because truncation goes towards zero: -2147483648.9 still fits. NaN
  // fails both comparisons and so also yields the minimum.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

void TissotMapIterator::First() {
  fIndex = 0;
  fDone = fElements.empty();
}

bool TissotMapIterator::Set(const Spherical& p) {
  if (!(p.phi >= -vrm::piHalf && p.phi <= vrm::piHalf && p.lambda >= -vrm::pi && p.lambda <= vrm::pi) ||
      std::isnan(p.height))
    return false;
  // Truncation picks the node at or to the north-west of p. With 10-degree steps, 45 N 25 E gives
  // row 4, column 20 and index 4 * 37 + 20 = 168, the node at 50 N 20 E.
  const int32_t row = TruncateToInt32((90 - p.phi * vrm::toDegrees) / fLatitudeStep);
  const int32_t column = TruncateToInt32((p.lambda * vrm::toDegrees + 180) / fLongitudeStep);
  fIndex = static_cast<int64_t>(row * (360 / fLongitudeStep + 1) + column);
  return true;
}

TissotElement* TissotMapIterator::Item() const {
  // The range test alone is not enough: a finished latitudinal walk leaves fIndex on an existing
  // element.
  if (fDone || fIndex < 0 || fIndex >= static_cast<int64_t>(fElements.size())) return nullptr;
  return &fElements[static_cast<size_t>(fIndex)];
}

void LongitudinalIterator::Next() {
  ++fIndex;
  if (fIndex >= static_cast<int64_t>(fElements.size())) fDone = true;
}

void LatitudinalIterator::Next() {
  const int64_t columns = static_cast<int64_t>(fColumns);
  fIndex += columns;
  if (fIndex >= static_cast<int64_t>(fElements.size())) {
    // Moves to the top of the next column. On a grid of 19 rows and 37 columns, index 666 steps to
    // 703 and wraps to 1; the last element, 702, wraps to 37, which ends the walk.
    fIndex = fIndex - static_cast<int64_t>(fColumns * fRows) + 1;
    if (fIndex >= columns) fDone = true;  // past the easternmost meridian
  }
}

TissotMap::TissotMap(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                     const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                     ProjectionTraitsSet traits, std::shared_ptr<const IProjection> projection, double latitudeStep,
                     double longitudeStep)
    : ITissotMap(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits),
      fProjection(std::move(projection)),
      fLatitudeStep(DividesEvenly(180, latitudeStep) ? latitudeStep : 10),
      fLongitudeStep(DividesEvenly(360, longitudeStep) ? longitudeStep : 10) {
  // The extra one counts both ends, so the meridian at 180 degrees is stored twice, as first and
  // last column.
  const double columns = 360 / fLongitudeStep + 1, rows = 180 / fLatitudeStep + 1;
  fElements.resize(static_cast<size_t>(columns * rows));
  if (!fProjection) return;
  // The projection's own analyzer may serve another thread: work on a copy.
  const std::shared_ptr<IProjectionAnalyzer> analyzer = fProjection->GetAnalyzer()->Clone();
  LongitudinalIterator it(fElements, fLatitudeStep, fLongitudeStep);
  it.First();
  // Nodes by whole rows and columns: no drift from repeated additions.
  for (int64_t i = 0; i < static_cast<int64_t>(rows); ++i) {
    // The iterator advances once per node, in step with i and j, so each element receives the
    // values of its own position.
    for (int64_t j = 0; j < static_cast<int64_t>(columns) && !it.IsDone(); ++j) {
      const Spherical p((90 - double(i) * fLatitudeStep) * vrm::toRadians,
                        (-180 + double(j) * fLongitudeStep) * vrm::toRadians, 0);
      double a, b;
      analyzer->TissotAB(p, a, b);
      it.Item()->SetElement(a, b, analyzer->ArealIsocolAzimuth(p));
      it.Next();
    }
  }
}

// The constructor fills the grid through such an iterator, so it refers to the map's own elements
// and must not outlive the map.
std::unique_ptr<ITissotMapIterator> TissotMap::GetLongitudinalIterator() {
  return std::make_unique<LongitudinalIterator>(fElements, fLatitudeStep, fLongitudeStep);
}

std::unique_ptr<ITissotMapIterator> TissotMap::GetLatitudinalIterator() {
  return std::make_unique<LatitudinalIterator>(fElements, fLatitudeStep, fLongitudeStep);
}

Vector2 TissotMap::F(const SphericalCycle&) const { return Vector2(vrm::Nan, vrm::Nan); }

void TissotMap::SetBoundaries() {
  if (fProjection) SetBounds(fProjection->GetBounds());
}
