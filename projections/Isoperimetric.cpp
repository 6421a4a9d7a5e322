// The isoperimetric family: the isoperimetric cordiform and the isoperimetric
// pseudoazimuthal, with the family's registration table.
#include "Isoperimetric.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "AspectList.h"
#include "BoundingPlaneCurves.h"
#include "GeographicRange.h"
#include "IPlanePath.h"
#include "Interruption.h"
#include "NumericalInverse.h"
#include "NumericalMethods.h"
#include "ParametricCurve.h"
#include "ProjectionFactory.h"
#include "Pseudocylindrics.h"
#include "Transcendental.h"
#include "UserPathSpec.h"

using BoundingPlaneCurves::NewMeridian;
using BoundingPlaneCurves::NewParallel;
using pseudocylindrics::Maker;
using pseudocylindrics::NoPoint;

namespace {

constexpr IProjectionDescriptor::Version kVersion = 768;
// Degrees to radians as the grid's construction takes them: times 1/180, then pi.
constexpr double kOneOver180 = 1.0 / 180;

// The nearest grid index of a value in degrees, ties to even.
int GridIndex(double degrees, double step) { return static_cast<int>(std::nearbyint(degrees / step)); }

// One closed path of these curves as the projection's outline.
PlanePathListPtr ClosedOutline(std::initializer_list<IPlanePath::CurvePtr> curves) {
  const std::shared_ptr<IPlanePath::IWritable> path = IPlanePath::NewWritable();
  for (const auto& curve : curves) path->Add(curve);
  path->EndPath();
  return IPlanePath::ConvertToReadable(
      std::make_shared<const std::vector<std::shared_ptr<IPlanePath::IWritable>>>(1, path));
}

// The one spherical aspect of a descriptor of this family: no parameters, the
// whole globe, no traits.
template <class T>
void AddSphericalAspect(const std::shared_ptr<AspectList>& aspects, Aspect::ProjectionAspects kind, const char* moniker,
                        const char* menuMoniker, const ProjectionCenter& centre) {
  AddAspect<T>(aspects, kind, AspectDatum(DatumModels::Spherical), std::make_shared<ProjectionParameterArray>(),
               AltNames(moniker), AltNames(menuMoniker), std::make_shared<GlobalUserPathSpec>(), centre,
               ProjectionTraitsSet(), IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
}

// Neville's scheme of InterExtrapolate for S value sets on the same n <= 5 nodes at once, in the
// same operations and order: each set's value is the one InterExtrapolate gives it. False, as
// there, when two nodes coincide.
template <int S>
bool NevilleSets(const double* xa, int n, double x, const double (*ya)[S], double* y) {
  double c[5][S], d[5][S];
  int ns = 0;
  double dif = std::fabs(x - xa[0]);
  for (int i = 0; i < n; ++i) {
    const double dift = std::fabs(x - xa[i]);
    if (dift < dif) {
      ns = i;
      dif = dift;
    }
    for (int s = 0; s < S; ++s) c[i][s] = d[i][s] = ya[i][s];
  }
  for (int s = 0; s < S; ++s) y[s] = ya[ns][s];
  int k = ns;
  bool ok = true;
  for (int m = 1; m < n; ++m) {
    for (int i = 0; i < n - m; ++i) {
      const double ho = xa[i] - x, hp = xa[i + m] - x;
      double den = ho - hp;
      if (den == 0) {
        den = 1e-19;
        ok = false;
      }
      for (int s = 0; s < S; ++s) {
        const double q = (c[i + 1][s] - d[i][s]) / den;
        d[i][s] = hp * q;
        c[i][s] = ho * q;
      }
    }
    if (2 * k < n - m) {
      for (int s = 0; s < S; ++s) y[s] = y[s] + c[k][s];
    } else {
      for (int s = 0; s < S; ++s) y[s] = y[s] + d[k - 1][s];
      --k;
    }
  }
  return ok;
}

// NevilleSets on five nodes a whole step apart for one set whose x and y are two SSE2 lanes,
// where the nodes' offsets from x are exact (x beyond about 6 steps): every divisor but those
// three steps apart is then -1, -2 or -4, whose quotients are products with exact reciprocals.
// Each lane takes NevilleSets' operations in its order and gets its bits.
class FiveWholeNodes {
 public:
  FiveWholeNodes(const double* xa, double x) {
    double h[5];
    for (int i = 0; i < 5; ++i) h[i] = xa[i] - x;
    // |x - xa[i]| is |h[i]|: a difference and its reverse round alike.
    double dif = std::fabs(h[0]);
    for (int i = 1; i < 5; ++i) {
      const double dift = std::fabs(h[i]);
      const bool nearer = dift < dif;
      fNearest = nearer ? i : fNearest;
      dif = nearer ? dift : dif;
    }
    bool exact = h[0] - h[4] == -4;
    for (int i = 0; i < 4; ++i) exact &= h[i] - h[i + 1] == -1;
    for (int i = 0; i < 3; ++i) exact &= h[i] - h[i + 2] == -2;
    fExact = exact;
    for (int i = 0; i < 5; ++i) fH[i] = _mm_set1_pd(h[i]);
    fThree[0] = _mm_set1_pd(h[0] - h[3]);
    fThree[1] = _mm_set1_pd(h[1] - h[4]);
  }
  bool Exact() const { return fExact; }

  // The values at x of `sets` sets of five nodes each, load(r, i) the r-th set's i-th.
  template <class Load>
  void operator()(const Load& load, int sets, __m128d* out) const {
    switch (fNearest) {
      case 0: return Run<0>(load, sets, out);
      case 1: return Run<1>(load, sets, out);
      case 2: return Run<2>(load, sets, out);
      case 3: return Run<3>(load, sets, out);
      default: return Run<4>(load, sets, out);
    }
  }

 private:
  template <int Nearest, class Load>
  void Run(const Load& load, int sets, __m128d* out) const {
    for (int r = 0; r < sets; ++r) {
      __m128d c[5], d[5];
#pragma GCC unroll 5
      for (int i = 0; i < 5; ++i) c[i] = d[i] = load(r, i);
      __m128d y = c[Nearest];
      int k = Nearest;
#pragma GCC unroll 4
      for (int m = 1; m < 5; ++m) {
#pragma GCC unroll 4
        for (int i = 0; i < 5 - m; ++i) {
          const __m128d w = _mm_sub_pd(c[i + 1], d[i]);
          const __m128d q = m == 3 ? _mm_div_pd(w, fThree[i]) : _mm_mul_pd(w, _mm_set1_pd(-1.0 / m));
          d[i] = _mm_mul_pd(fH[i + m], q);
          c[i] = _mm_mul_pd(fH[i], q);
        }
        // The correction c[k], or d[k - 1] with k stepping back.
        if (2 * k < 5 - m) {
          y = _mm_add_pd(y, c[k]);
        } else {
          y = _mm_add_pd(y, d[k - 1]);
          --k;
        }
      }
      out[r] = y;
    }
  }

  __m128d fH[5], fThree[2];
  int fNearest = 0;
  bool fExact = true;
};

// FiveWholeNodes on the nodes first, first + 1, ... first + 4 for an x in [first + 2, first + 3),
// x >= 2: the offsets are exact (each a multiple of x's ulp below 2^53 of them), so the divisors
// are -1 ... -4 and need no test; the nearest node is the third or the fourth, so each lane
// takes its correction by a mask instead of a branch. Same operations, same bits.
class InteriorFiveNodes {
 public:
  InteriorFiveNodes(double first, double x) {
    const __m128d X = _mm_set1_pd(x);
    const __m128d h01 = _mm_sub_pd(_mm_set_pd(first + 1, first), X);
    const __m128d h23 = _mm_sub_pd(_mm_set_pd(first + 3, first + 2), X);
    // |h3| < |h2|: the fourth node is the nearer, ties going to the third.
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), h23);
    const __m128d fourth = _mm_cmplt_pd(_mm_shuffle_pd(magnitude, magnitude, 1), magnitude);
    fFourth = _mm_unpacklo_pd(fourth, fourth);
    fH[0] = _mm_unpacklo_pd(h01, h01);
    fH[1] = _mm_unpackhi_pd(h01, h01);
    fH[2] = _mm_unpacklo_pd(h23, h23);
    fH[3] = _mm_unpackhi_pd(h23, h23);
    fH[4] = _mm_set1_pd((first + 4) - x);
  }

  // The quotients by -1, -2 and -4 are exact: their factors are carried to the corrections (a
  // power of two commutes with each rounding) rather than taken at every step.
  template <int Sets, class Load>
  void Run(const Load& load, __m128d* out) const {
#pragma GCC unroll 5
    for (int r = 0; r < Sets; ++r) {
      __m128d c[5], d[5];
#pragma GCC unroll 5
      for (int i = 0; i < 5; ++i) c[i] = d[i] = load(r, i);
      __m128d y = Select(c[3], c[2]);
#pragma GCC unroll 4
      for (int m = 1; m < 5; ++m) {
#pragma GCC unroll 4
        for (int i = 0; i < 5 - m; ++i) {
          __m128d q = _mm_sub_pd(c[i + 1], d[i]);
          if (m == 3) q = _mm_div_pd(q, _mm_set1_pd(-3.0));
          d[i] = _mm_mul_pd(fH[i + m], q);
          c[i] = _mm_mul_pd(fH[i], q);
        }
        // The corrections of the paths from the fourth node and from the third, with the
        // factors -1, 1/2, 1/2 and -1/8 carried so far.
        if (m == 1) y = _mm_sub_pd(y, Select(d[2], d[1]));
        if (m == 2) y = _mm_add_pd(y, _mm_mul_pd(Select(d[1], c[1]), _mm_set1_pd(0.5)));
        if (m == 3) y = _mm_add_pd(y, _mm_mul_pd(d[0], _mm_set1_pd(0.5)));
        if (m == 4) y = _mm_add_pd(y, _mm_mul_pd(c[0], _mm_set1_pd(-0.125)));
      }
      out[r] = y;
    }
  }

 private:
  __m128d Select(__m128d fromFourth, __m128d fromThird) const {
    return _mm_or_pd(_mm_and_pd(fFourth, fromFourth), _mm_andnot_pd(fFourth, fromThird));
  }

  __m128d fH[5], fFourth;
};

// The nodes that TwoDPolynomialInterpolation takes of five about v: the four or five from the
// window of degree 4 around the interval holding v. Its search of the ascending nodes starts
// the window at the second node exactly when the fourth is not above v.
void FiveNodeWindow(const double* nodes, double v, int& start, int& count) {
  start = nodes[3] > v ? 0 : 1;
  count = 5 - start;
}

}  // namespace

// ---- isoperimetric cordiform ----

IsoperimetricEquatorial::IsoperimetricEquatorial(std::shared_ptr<const Datum> datum,
                                                 const ProjectionCenter& aspectCenter,
                                                 const ProjectionCenter& centerSetting,
                                                 std::shared_ptr<const ProjectionParameterArray> parameters,
                                                 ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
  fGrid = Preinit();
  SetBoundariesImpl();
}

IsoperimetricEquatorial::IsoperimetricEquatorial(const IsoperimetricEquatorial& source)
    : Projection(source), fGrid(source.fGrid) {
  SetBoundariesImpl();
}

std::shared_ptr<const IsoperimetricEquatorial::Grid> IsoperimetricEquatorial::Preinit() const {
  auto grid = std::make_shared<Grid>(std::size_t(fRows) * fColumns);
  const auto at = [&](double latitude, double longitude) -> Vector2& {
    return (*grid)[GridIndex(latitude, fLatitudeStep) + fRows * GridIndex(longitude, fLongitudeStep)];
  };
  // The central meridian, straight and true to length.
  for (double l = 90; l >= 0; l -= fLatitudeStep) at(l, 0) = Vector2(0, l * kOneOver180 * vrm::pi);
  // Every meridian ends in the one pole point.
  for (double h = 0; h <= 180; h += fLongitudeStep) at(90, h) = Vector2(0, vrm::piHalf);
  // Column by column eastwards, each from the pole down: the new point lies at the
  // true parallel step from its western neighbour and the true meridian step from
  // its northern one, to the right of the way from the first to the second.
  const double meridianStep = fLatitudeStep * vrm::pi * kOneOver180;
  for (double h = fLongitudeStep; h <= 180; h += fLongitudeStep)
    for (double l = 90 - fLatitudeStep; l >= 0; l -= fLatitudeStep) {
      const double parallelStep = fLongitudeStep * vrm::pi * kOneOver180 * vrm::Cos(l * vrm::toRadians);
      const Vector2 K = at(l, h - fLongitudeStep), N = at(l + fLatitudeStep, h);
      const Vector2 L = N - K;
      const double D = L.Length();
      const Vector2 u = L / D;
      const double Dp = L.Dot(u);
      const double a = (Dp * Dp + parallelStep * parallelStep - meridianStep * meridianStep) / (2 * Dp);
      const double q = parallelStep * parallelStep - a * a;
      const double b = std::sqrt(q > 0 ? q : 0);
      at(l, h) = K + a * u + b * Vector2(u.y, -u.x);
    }
  return grid;
}

Vector2 IsoperimetricEquatorial::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  const double A = std::fabs(p.phi) * vrm::toDegrees, B = std::fabs(p.lambda) * vrm::toDegrees;
  // The 5 x 5 window of grid points about the point, kept inside the grid.
  const int wholeA = static_cast<int>(A / fLatitudeStep), wholeB = static_cast<int>(B / fLongitudeStep);
  const auto start = [](int whole, int count) { return std::min(whole < 3 ? 0 : whole - 2, count - 5); };
  const int r0 = start(wholeA, fRows), c0 = start(wholeB, fColumns);
  if (wholeA >= 3 && wholeA <= fRows - 3 && wholeB >= 3 && wholeB <= fColumns - 3) {
    // The point in the window's middle cell.
    const InteriorFiveNodes alongRows(c0 * fLongitudeStep, B), alongColumn(r0 * fLatitudeStep, A);
    __m128d column[5], xy;
    alongRows.Run<5>([&](int k, int m) { return _mm_loadu_pd(&GridPoint(r0 + k, c0 + m).x); }, column);
    alongColumn.Run<1>([&](int, int k) { return column[k]; }, &xy);
    double x = _mm_cvtsd_f64(xy), y = _mm_cvtsd_f64(_mm_unpackhi_pd(xy, xy));
    if (p.lambda < 0) x = -x;
    if (p.phi < 0) y = -y;
    return Vector2(x, y);
  }
  double latitudes[5], longitudes[5];
  latitudes[0] = r0 * fLatitudeStep;
  longitudes[0] = c0 * fLongitudeStep;
  for (int k = 1; k < 5; ++k) {
    latitudes[k] = latitudes[k - 1] + fLatitudeStep;
    longitudes[k] = longitudes[k - 1] + fLongitudeStep;
  }
  // TwoDPolynomialInterpolation of x and of y, both at once: along each latitude node's row
  // of the window, then along the latitudes.
  if (B < longitudes[0] || B > longitudes[4] || A < latitudes[0] || A > latitudes[4]) return NoPoint();
  int first, count;
  FiveNodeWindow(longitudes, B, first, count);
  if (count == 5) {
    int latitudeFirst, latitudeCount;
    FiveNodeWindow(latitudes, A, latitudeFirst, latitudeCount);
    const FiveWholeNodes alongRows(longitudes, B), alongColumn(latitudes, A);
    if (latitudeCount == 5 && alongRows.Exact() && alongColumn.Exact()) {
      // The window's rows straight from the grid, then the column of their values.
      __m128d column[5], xy;
      alongRows([&](int k, int m) { return _mm_loadu_pd(&GridPoint(r0 + k, c0 + m).x); }, 5, column);
      alongColumn([&](int, int k) { return column[k]; }, 1, &xy);
      double x = _mm_cvtsd_f64(xy), y = _mm_cvtsd_f64(_mm_unpackhi_pd(xy, xy));
      if (p.lambda < 0) x = -x;
      if (p.phi < 0) y = -y;
      return Vector2(x, y);
    }
  }
  double rows[5][10], rowValues[5][2], xy[2];
  for (int m = 0; m < count; ++m)
    for (int k = 0; k < 5; ++k) {
      const Vector2& v = GridPoint(r0 + k, c0 + first + m);
      rows[m][2 * k] = v.x;
      rows[m][2 * k + 1] = v.y;
    }
  if (!NevilleSets<10>(longitudes + first, count, B, rows, &rowValues[0][0])) return NoPoint();
  FiveNodeWindow(latitudes, A, first, count);
  if (!NevilleSets<2>(latitudes + first, count, A, rowValues + first, xy)) return NoPoint();
  double x = xy[0], y = xy[1];
  if (p.lambda < 0) x = -x;
  if (p.phi < 0) y = -y;
  return Vector2(x, y);
}

namespace {

// The folded sheets lie within these bounds of the first quadrant (radians), north of the
// equator: below 0.5 degrees (at most about 0.25) between the longitudes 118 and 131 degrees, and
// below 0.01 degrees (at most about 0.008) east of 145 degrees.
constexpr double kFoldTop = 0.5 * vrm::toRadians;
constexpr double kFoldWest = 118 * vrm::toRadians, kFoldEast = 131 * vrm::toRadians;
constexpr double kEastFoldTop = 0.01 * vrm::toRadians, kEastFoldWest = 145 * vrm::toRadians;
bool OnAFoldsBounds(double phi, double lambda) {
  return (phi < kFoldTop && lambda > kFoldWest && lambda < kFoldEast) || (phi < kEastFoldTop && lambda > kEastFoldWest);
}
// Their images lie within these boxes of the first quadrant: {left, right, bottom, top}.
constexpr double kFoldImages[2][4] = {{1.27, 1.30, 1.32, 1.54}, {0.91, 1.23, 1.79, 2.32}};
constexpr double kDifferenceStep = 1e-7;
// The search keeps below this latitude, where the sheet north of the fold has no other fold.
constexpr double kSearchTop = 2 * vrm::toRadians;

}  // namespace

IsoperimetricEquatorial::QuadrantPartials IsoperimetricEquatorial::PartialsAt(double phi, double lambda,
                                                                              const Vector2& f0) const {
  // Westwards at the edge meridian.
  const double h = kDifferenceStep, k = lambda + h > vrm::pi ? -h : h;
  const Vector2 a = FImpl(SphericalCycle(phi + h, lambda)), b = FImpl(SphericalCycle(phi, lambda + k));
  return {(a.x - f0.x) / h, (a.y - f0.y) / h, (b.x - f0.x) / k, (b.y - f0.y) / k};
}

bool IsoperimetricEquatorial::CentreSheetPreimage(const Vector2& target, SphericalCycle& out) const {
  // The starts: the lattice points of the sheet north of the fold, nearest image first.
  struct Start {
    double distance, phi, lambda;
  };
  std::vector<Start> starts;
  const auto add = [&](double lat, double lon) {
    const double phi = lat * vrm::toRadians, lambda = lon * vrm::toRadians;
    starts.push_back({(FImpl(SphericalCycle(phi, lambda)) - target).Length(), phi, lambda});
  };
  for (double lat : {0.3, 0.4, 0.5})
    for (double lon = 118; lon <= 131; lon += 0.5) add(lat, lon);
  for (double lat : {0.01, 0.02})
    for (double lon = 140; lon < 180; lon += 0.5) add(lat, lon);
  std::sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) { return a.distance < b.distance; });
  for (size_t k = 0; k < 4; ++k) {
    double phi = starts[k].phi, lambda = starts[k].lambda;
    Vector2 f = FImpl(SphericalCycle(phi, lambda));
    double error = (target - f).Length();
    // The partials at the current point: those of the start, then those the accepted step's
    // sheet check found.
    QuadrantPartials d = PartialsAt(phi, lambda, f);
    for (int step = 0; step < 60 && !ExactImage(f, target); ++step) {
      if (!(d.Jacobian() > 0)) break;
      const double det = -d.Jacobian();
      const Vector2 e = target - f;
      const double dPhi = (e.x * d.yLambda - d.xLambda * e.y) / det, dLambda = (d.xPhi * e.y - d.yPhi * e.x) / det;
      // Halve the step until it gains and stays on the sheet.
      bool moved = false;
      for (double s = 1; s > 1e-4 && !moved; s *= 0.5) {
        const double np = phi + s * dPhi, nl = lambda + s * dLambda;
        if (!(np >= 0 && np <= kSearchTop && nl >= kFoldWest && nl <= vrm::pi)) continue;
        const Vector2 nf = FImpl(SphericalCycle(np, nl));
        const double ne = (target - nf).Length();
        if (!(ne < error)) continue;
        const QuadrantPartials nd = PartialsAt(np, nl, nf);
        if (!(nd.Jacobian() > 0)) continue;
        phi = np, lambda = nl, f = nf, error = ne, d = nd;
        moved = true;
      }
      if (!moved) break;
    }
    if (WithinInverseBound(f, target)) {
      out = SphericalCycle(phi, lambda, 0, 0);
      return true;
    }
  }
  return false;
}

SphericalCycle IsoperimetricEquatorial::FImpl(const Vector2& p) const {
  const SphericalCycle r = Projection::FImpl(p);
  const Vector2 quadrant(std::fabs(p.x), std::fabs(p.y));
  if (std::isnan(r.phi) || std::isnan(r.lambda)) {
    const auto inBox = [&](const double* b) {
      return quadrant.x >= b[0] && quadrant.x <= b[1] && quadrant.y >= b[2] && quadrant.y <= b[3];
    };
    if (!inBox(kFoldImages[0]) && !inBox(kFoldImages[1])) return r;
  } else {
    const double phi = std::fabs(r.phi), lambda = std::fabs(r.lambda);
    if (!OnAFoldsBounds(phi, lambda)) return r;
    if (!(PartialsAt(phi, lambda, FImpl(SphericalCycle(phi, lambda))).Jacobian() < 0)) return r;
  }
  SphericalCycle s;
  if (!CentreSheetPreimage(quadrant, s)) return r;
  return SphericalCycle(std::copysign(s.phi, p.y), std::copysign(s.lambda, p.x), 0, 0);
}

void IsoperimetricEquatorial::SetBoundariesImpl() {
  // Both copies of the equator, which meet at the centre, just off the equator.
  const double e = 4 * vrm::granularity, pi = vrm::pi, halfPi = vrm::piHalf;
  const auto meridian = [this](double lambda, double from, double to) {
    return NewMeridian(this, vrm::Longitude(lambda), vrm::Latitude(from), vrm::Latitude(to));
  };
  const auto parallel = [this](double phi, double from, double to, BoundingPlaneCurves::Directions direction) {
    return NewParallel(this, vrm::Latitude(phi), vrm::Longitude(from), vrm::Longitude(to), direction);
  };
  using BoundingPlaneCurves::East;
  using BoundingPlaneCurves::West;
  SetBounds(ClosedOutline({meridian(-pi, -halfPi, -e), parallel(-e, -pi, 0, East), meridian(0, -e, e),
                           parallel(e, 0, -pi, West), meridian(-pi, e, halfPi), meridian(pi - e, halfPi, e),
                           parallel(e, pi - e, 0, West), meridian(0, e, -e), parallel(-e, 0, pi - e, East),
                           meridian(pi - e, -e, -halfPi)}));
}

std::shared_ptr<IProjection> IsoperimetricEquatorial::CloneImpl() const {
  return std::make_shared<IsoperimetricEquatorial>(*this);
}

IsoperimetricDescriptor::IsoperimetricDescriptor()
    : ProjectionDescriptor(kVersion, UTF8String("isoperimetric cordiform"), UTF8String("isoperimetric"), UTF8String(),
                           NewConic(), std::make_shared<AspectList>()) {
  AddSphericalAspect<IsoperimetricEquatorial>(AspectsToFill(), Aspect::ProjectionAspects::Equatorial,
                                              "isoperimetric cordiform", "isoperimetric",
                                              pseudocylindrics::OriginCentre());
}

// ---- isoperimetric pseudoazimuthal ----

bool IsoperimetricAzimuthal::InDomainImpl(const SphericalCycle& p) const {
  return InStandardGeographicRange(p) && p.phi >= 0;
}

Vector2 IsoperimetricAzimuthal::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p) || p.phi < 0) return NoPoint();
  // x = cos phi cos(lambda - phi), y = cos phi sin(lambda - phi).
  double s1, c1, s2, c2;
  vrm::SinCos(vrm::pi - 2 * p.phi, &s1, &c1);
  const double P = 0.5 * c1 - 0.5, Q = 0.5 * s1;
  vrm::SinCos(vrm::pi + p.lambda, &s2, &c2);
  return Vector2(P * c2 - s2 * Q, P * s2 + Q * c2);
}

// phi = arccos r, by its arctangent (the arccosine loses half the digits beside the equator).
SphericalCycle IsoperimetricAzimuthal::InverseStart(const Vector2& p) const {
  const double r = std::hypot(p.x, p.y);
  if (!(r <= 1 + 8 * vrm::granularity)) return SphericalCycle();
  const double c = std::min(r, 1.0), phi = std::atan2(std::sqrt((1 - c) * (1 + c)), c);
  double lambda = std::atan2(p.y, p.x) + phi;
  if (lambda > vrm::pi) lambda -= vrm::twoPi;
  return SphericalCycle(phi, lambda, 0, 0);
}

void IsoperimetricAzimuthal::SetBoundariesImpl() {
  SetBounds(ClosedOutline({NewCircle(Vector2(1, 0), 1, vrm::Radians(0), vrm::Radians(-vrm::twoPi))}));
}

std::shared_ptr<IProjection> IsoperimetricAzimuthal::CloneImpl() const {
  return std::make_shared<IsoperimetricAzimuthal>(*this);
}

IsoperimetricAzimuthalDescriptor::IsoperimetricAzimuthalDescriptor()
    : ProjectionDescriptor(kVersion, UTF8String("isoperimetric pseudoazimuthal"), UTF8String("isoperimetric"),
                           UTF8String(), NewAzimuthal(), std::make_shared<AspectList>()) {
  AddSphericalAspect<IsoperimetricAzimuthal>(
      AspectsToFill(), Aspect::ProjectionAspects::Polar, "isoperimetric pseudoazimuthal", "isoperimetric",
      ProjectionCenter(vrm::Latitude(vrm::piHalf), vrm::Longitude(0), vrm::Radians(0)));
}

// ===========================================================================
// Registration: the family's one table, in registration order.

const ProjectionDescriptorMakers& IsoperimetricMakers() {
  static const ProjectionDescriptorMakers makers{
      Maker<IsoperimetricDescriptor>(),           // 1 "isoperimetric cordiform"
      Maker<IsoperimetricAzimuthalDescriptor>(),  // 2 "isoperimetric pseudoazimuthal"
  };
  return makers;
}

namespace {
const bool kRegistered = ProjectionDescriptors::RegisterFamily(IsoperimetricMakers());
}  // namespace
