#include "Projection.h"

#include <algorithm>
#include <cmath>

#include "NumericalInverse.h"

namespace {

// How far a row's latitude is moved toward the equator (radians), and the relative widening of its
// width, beyond any rounding of the start and the forward.
constexpr double kRowLatitudeSlack = 1e-9;
constexpr double kRowWidthSlack = 1e-12;

}  // namespace

Projection::Projection(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                       const ProjectionCenter& centerSetting,
                       std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
    : fConst{std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits},
      fShared(NewProjectionShared()),
      fBounds(std::make_shared<const PlanePathList>()) {}

Projection::Projection(const Projection& source)
    : IProjection(),
      std::enable_shared_from_this<Projection>(),
      fConst(source.fConst),
      fShared(NewProjectionSharedClient(source.fShared)),
      fBounds(source.fBounds),
      fBoundsOwner(source.fBoundsOwner ? source.fBoundsOwner : source.weak_from_this().lock()) {}

PlanePathListPtr SharingOwner(const PlanePathListPtr& list, std::shared_ptr<const void> owner) {
  if (!owner || !list) return list;
  struct Holder {
    PlanePathListPtr list;
    std::shared_ptr<const void> owner;
  };
  const auto holder = std::make_shared<const Holder>(Holder{list, std::move(owner)});
  return PlanePathListPtr(holder, holder->list.get());
}

PlanePathListPtr Projection::GetBoundsImpl() const {
  return SharingOwner(fBounds, fBoundsOwner ? fBoundsOwner : weak_from_this().lock());
}

bool Projection::InRangeImpl(const Vector2& p) const { return InStandardGeographicRange((*this)(p)); }

bool Projection::InDomainImpl(const SphericalCycle& p) const { return !(*this)(p).IsNan(); }

std::shared_ptr<const IProjectionAnalyzer> Projection::GetAnalyzerImpl() const {
  fAnalyzerOnce.execute([this] { fAnalyzer = MakeAnalyzer(); });
  const std::shared_ptr<const Projection> self = weak_from_this().lock();
  if (!self) return fAnalyzer;
  return std::shared_ptr<const IProjectionAnalyzer>(self, fAnalyzer.get());
}

std::shared_ptr<const IProjectionAnalyzer> Projection::MakeAnalyzerImpl() const {
  return NewProjectionAnalyzer(*this, fConst.datum ? fConst.datum->ESquared() : 0.0);
}

std::shared_ptr<const DensityTreeFactory> Projection::NewDTFactory() const {
  return std::make_shared<DTFactory>(fShared, weak_from_this());
}

// An analyzer of closed-form partials gives the Newton steps their Jacobian.
void Projection::SetupInverse() const {
  SetInverse(NewNumericalInverse(*this, NewDTFactory(), ClosedFormPartialsOf(MakeAnalyzer()), NewInverseStart()));
}

SphericalCycle Projection::FImpl(const Vector2& p) const {
  fInverseOnce.execute([this] { SetupInverse(); });
  FetchTreeFirst(fTreeFetched, *fShared, this);
  return (*fInverse)(p);
}

double WidestRowWithin(const Projection& projection, const InverseTransformation& start, double y, double reach) {
  if (!projection.RowsNarrowTowardThePoles() || !std::isfinite(y) || !(reach >= 0)) return vrm::Nan;
  const Vector2 origin = projection(SphericalCycle(0, 0));
  const double top = projection(SphericalCycle(vrm::piHalf, 0)).y, bottom = projection(SphericalCycle(-vrm::piHalf, 0)).y;
  if (!(origin.x == 0 && origin.y == 0 && bottom < 0 && 0 < top)) return vrm::Nan;
  if (y > top + reach || y < bottom - reach) return -1;
  // Within reach the widest row is the one nearest the equator; its latitude is moved a little
  // toward the equator, which only widens it, for the start's rounding.
  double phi = 0;
  if (std::fabs(y) > reach) {
    const double row = start(Vector2(0, std::clamp(y > 0 ? y - reach : y + reach, bottom, top))).phi;
    if (!(std::fabs(row) <= vrm::piHalf)) return vrm::Nan;
    phi = std::copysign(std::max(0.0, std::fabs(row) - kRowLatitudeSlack), row);
  }
  const double width = std::max(std::fabs(projection(SphericalCycle(phi, vrm::pi)).x),
                                std::fabs(projection(SphericalCycle(phi, -vrm::pi)).x));
  return std::isfinite(width) ? width * (1 + kRowWidthSlack) : vrm::Nan;
}

bool BeyondTheRows(const Projection& projection, const InverseTransformation& start, const Vector2& p,
                   double reach) {
  return BeyondTheWidestRow(p, reach, WidestRowWithin(projection, start, p.y, reach));
}

SphericalCycle Projection::StartedInverse(const SphericalCycle& start, const Vector2& p) const {
  if (!InStandardGeographicRange(start) || !ExactImage(FImpl(start), p)) return Projection::FImpl(p);
  return PoleWhereItMeets(start, p);
}

SphericalCycle Projection::PoleWhereItMeets(const SphericalCycle& start, const Vector2& p) const {
  if (vrm::piHalf - std::fabs(start.phi) < kPoleBand) {
    const SphericalCycle pole(std::copysign(vrm::piHalf, start.phi), start.lambda, 0, 0);
    if (ExactImage(FImpl(pole), p)) return pole;
  }
  return start;
}

void Projection::InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const {
  for (uint32_t i = 0; i < count; ++i) out[i] = (*this)(Vector2(x[i], y));
}
