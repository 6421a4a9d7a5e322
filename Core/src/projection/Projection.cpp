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

namespace {

// Samples of each outer meridian from the equator to a pole, and the most steps that close in on
// an ordinate between two of them (a few where the meridian is smooth).
constexpr int kMeridianSamples = 64;
constexpr int kMeridianSteps = 60;

}  // namespace

OuterMeridians::Sample OuterMeridians::At(double latitude, double sign) const {
  const double phi = sign * latitude;
  const Vector2 east = fProjection(SphericalCycle(phi, vrm::pi)), west = fProjection(SphericalCycle(phi, -vrm::pi));
  return Sample{latitude, std::max(sign * east.y, sign * west.y), std::max(std::fabs(east.x), std::fabs(west.x))};
}

std::shared_ptr<const OuterMeridians> OuterMeridians::Of(const Projection& projection) {
  if (!projection.BoundedByTheOuterMeridians()) return nullptr;
  std::shared_ptr<OuterMeridians> m(new OuterMeridians(projection));
  for (int h = 0; h < 2; ++h) {
    const double sign = h == 0 ? 1 : -1;
    std::vector<Sample>& half = m->fHalves[h];
    for (int k = 0; k <= kMeridianSamples; ++k) {
      const Sample s = m->At(k == kMeridianSamples ? vrm::piHalf : vrm::piHalf * k / kMeridianSamples, sign);
      // The equator's image on y = 0, y growing toward the pole and |x| never growing, to rounding:
      // a sample's ordinate tells the latitudes of the outline above it.
      const bool bears = std::isfinite(s.y) && std::isfinite(s.x) &&
                         (k == 0 ? std::fabs(s.y) <= 1e-15 * std::max(1.0, s.x)
                                 : s.y > half.back().y && s.x <= half.back().x * (1 + 1e-14) + 1e-15);
      if (!bears) return nullptr;
      half.push_back(s);
    }
  }
  // The pole lines end the outline, and a coarse grid of the sphere lies within it: the
  // parameters of a class may bend its outline otherwise.
  for (int i = 0; i <= kMeridianSamples; ++i) {
    const double lambda = vrm::pi * (2.0 * i / kMeridianSamples - 1);
    for (int j = 0; j <= kMeridianSamples / 2; ++j) {
      const double phi = vrm::piHalf * (4.0 * j / kMeridianSamples - 1);
      const Vector2 v = projection(SphericalCycle(phi, lambda));
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || m->Beyond(v, 1e-9 * std::max(1.0, v.Length()))) return nullptr;
    }
  }
  return m;
}

double OuterMeridians::EquatorWidth() const {
  return std::max(fHalves[0][0].x, fHalves[1][0].x) * (1 + kRowWidthSlack);
}

std::vector<OuterMeridians::Sample>::const_iterator OuterMeridians::Above(const std::vector<Sample>& half, double a) {
  return std::upper_bound(half.begin(), half.end(), a, [](double t, const Sample& s) { return t < s.y; });
}

double OuterMeridians::WidestWithin(double y, double reach) const {
  if (!std::isfinite(y) || !(reach >= 0)) return vrm::Nan;
  if (std::fabs(y) <= reach) return EquatorWidth();
  const int h = y > 0 ? 0 : 1;
  const double sign = h == 0 ? 1 : -1;
  const std::vector<Sample>& half = fHalves[h];
  // The ordinate within reach nearest the equator, where the outline is widest.
  const double a = std::fabs(y) - reach;
  if (a > half.back().y) return -1;
  const auto above = Above(half, a);
  if (above == half.begin()) return EquatorWidth();
  Sample lo = *(above - 1);
  if (above != half.end()) {
    // Regula falsi (Illinois) between the samples about a, keeping lo's image at or below a: the
    // outline at a lies at or beyond lo's latitude, where it is no wider than at lo.
    Sample hi = *above;
    double fLo = lo.y - a, fHi = hi.y - a;
    int kept = 0;
    for (int k = 0; k < kMeridianSteps && hi.latitude - lo.latitude > 1e-13 && fLo < 0; ++k) {
      double t = (lo.latitude * fHi - hi.latitude * fLo) / (fHi - fLo);
      if (!(t > lo.latitude && t < hi.latitude)) t = 0.5 * (lo.latitude + hi.latitude);
      const Sample s = At(t, sign);
      if (!std::isfinite(s.y) || !std::isfinite(s.x)) break;
      if (s.y <= a) {
        lo = s, fLo = s.y - a;
        if (kept < 0) fHi *= 0.5;
        kept = -1;
      } else {
        hi = s, fHi = s.y - a;
        if (kept > 0) fLo *= 0.5;
        kept = 1;
      }
    }
  }
  // Its latitude moved a little toward the equator, which only widens it, for the forward's rounding.
  const double phi = std::max(0.0, lo.latitude - kRowLatitudeSlack);
  const double width = phi == lo.latitude ? lo.x : std::max(lo.x, At(phi, sign).x);
  return std::isfinite(width) ? width * (1 + kRowWidthSlack) : vrm::Nan;
}

bool OuterMeridians::Beyond(const Vector2& v, double reach) const {
  if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
  const std::vector<Sample>& half = fHalves[v.y > 0 ? 0 : 1];
  const double a = std::fabs(v.y) - reach;
  if (a > 0 && a <= half.back().y) {
    const auto above = Above(half, a);
    if (above != half.begin()) {
      // Within the narrower of the samples about a the point is inside; beyond the sample before
      // the wider it is outside: only between them is the outline searched.
      if (above != half.end() && std::fabs(v.x) <= above->x) return false;
      const Sample& before = above - 1 == half.begin() ? half.front() : *(above - 2);
      if (std::fabs(v.x) > before.x * (1 + kRowWidthSlack) + reach) return true;
    }
  }
  return BeyondTheWidestRow(v, reach, WidestWithin(v.y, reach));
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
