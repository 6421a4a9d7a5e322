/*
 * Colours an image by how much a map projection distorts scale, area or angle at each pixel. The
 * NewContext functions measure the map and refuse oversized ones; Context::ImageImpl then has a
 * partials map feed Jacobians to a PixelPlacer, pixel by pixel or in rows. The placer reduces a
 * Jacobian to scale factors or Tissot semi-axes, an expression turns these into an intensity, and
 * the intensities are packed into a 64-bit CIELab key that is converted to RGB and written to the
 * model. A placer keeps unsynchronised caches of the last latitude, key and colour, so one
 * instance must not serve two threads at once.
 */
#include "DistortionMap.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "DistanceUnits.h"
#include "EllipticIntegrals.h"
#include "FullProjection.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionParameters.h"
#include "RangeMaps.h"
#include "SpecialSettings.h"
#include "ThreadStuff.h"
#include "Vector2Transform.h"

namespace DistortionMap {

const char* Error::what() const noexcept {
  switch (fCode) {
    case cannotAllocate:
      return "DistortionMap::Error: Cannot allocate; map is probably too large";
    case badParameter:
      return "DistortionMap::Error: Bad parameter for distortion transfer function";
    default:
      return "DistortionMap::Error: unknown error";
  }
}

namespace {

// Within [0, 1]; NaN stays NaN.
double Clamp(double x) { return x < 0 ? 0 : x > 1 ? 1 : x; }

// The measure a logarithmic expression takes the logarithm of.
double LogarithmicMeasure(Type type, double k0, double s, double r) {
  // For Scalar, S and 1/S count alike, as do R and 1/R, and subtracting 1 makes the undistorted
  // case S = R = 1 give 1, whose logarithm is 0. S = 2, R = 1 gives 2 + 1 - 1 = 2, and so does S =
  // 0.5. The Areal and Angular results may be below 1; the callers take the absolute value of the
  // logarithm.
  const double S = std::fabs(s * k0), R = std::fabs(r * k0);
  if (type == Type::Areal) return S;
  if (type == Type::Angular) return R;
  return std::max(S, 1 / S) + std::max(R, 1 / R) - 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Expressions

LinearAngular::LinearAngular(Type type, vrm::Radians w1, vrm::Radians w2)
    : fType(type), fW1(std::clamp(double(w1), 0.0, vrm::pi)), fW2(std::clamp(double(w2), 0.0, vrm::pi)) {
  // Written as a negated comparison so that NaN bounds are rejected along with equal or reversed
  // ones. Clamping comes first, so two bounds above pi both become pi and throw as well.
  if (!(fW1 < fW2)) throw Error(Error::badParameter);
  fK = 1 / (fW2 - fW1);
}

// The maximum angular deformation is 2 asin(|a - b| / (a + b)): 0 for equal axes, pi when one axis
// is 0. For a = 2, b = 1 it is 2 asin(1/3), about 0.68 rad, which bounds of 0 and pi/2 map to
// about 0.43.
double LinearAngular::Map(double a, double b) const {
  a = std::fabs(a), b = std::fabs(b);
  const double w = 2 * std::asin((std::max(a, b) - std::min(a, b)) / (a + b));
  return std::isnan(a) || std::isnan(b) ? vrm::Nan : Clamp((w - fW1) * fK);
}

// The bounds may come in either order and with either sign, since their absolute values are sorted
// here. If both are NaN, they stay NaN.
BoundedLinear::BoundedLinear(Type type, double p, double q) : fType(type) {
  // A NaN bound takes the other's value.
  p = std::fabs(p), q = std::fabs(q);
  if (std::isnan(p)) p = q;
  if (std::isnan(q)) q = p;
  fLower = std::min(p, q);
  fUpper = std::max(p, q);
  fK = 1 / (fUpper - fLower);
}

// With bounds 1 and 3, v = 2 gives 0.5 and anything from 3 up gives 1. Below the lower bound the
// result rises again, because the distance is taken without its sign: v = 0.5 gives 0.25. A NaN
// measure counts as the upper bound and so yields 1.
double BoundedLinear::Transfer(double v) const {
  v = std::isnan(v) ? fUpper : std::min(v, fUpper);
  return Clamp(std::fabs(v - fLower) * fK);
}

// The square root turns the area factor into a linear one, so the bounds are compared with the
// geometric mean of the axes and not with the area itself.
double LinearAreal::Map(double a, double b) const { return Transfer(std::sqrt(std::fabs(a * b))); }

double LinearScalar::Map(double a, double b) const { return Transfer(ComputeScaleAverage(a, b)); }

InverseProportional::InverseProportional(Type type, double p, double q)
    : fType(type), fL(std::fabs(p)), fInverseL(1 / fL), fU(std::fabs(q)) {
  if (fL > std::fabs(q)) fU = fL * fL / std::fabs(q);
  fK = std::isfinite(fU) ? 1 / (fU - fL) : fL;
}

double InverseProportional::MapAlt(double s, double r) const {
  double d;
  if (fType == Type::Scalar) {
    d = ComputeScaleAverage(std::sqrt(s * r), std::sqrt(s / r)) - 1;
  } else {
    // The measure is a ratio of at least 1 whichever side of fL the value lies on. With p = 1, q =
    // 3 and Type::Areal, s = 4 gives e = 2, d = 2 and a result of (2 - 1) / (3 - 1) = 0.5; s =
    // 0.25 gives e = 0.5 and again d = 2. A zero, negative or NaN value makes e infinite, so d is
    // capped at fU.
    const double v = fType == Type::Areal ? s : r;
    const double e = v > 0 ? std::sqrt(v) : vrm::Infinity;
    d = fL > e ? fL / e : e * fInverseL;
  }
  const double g = std::isnan(d) ? fU : std::min(d, fU);
  return std::isinf(fU) ? (1 - 1 / g) * fK : (g - 1) * fK;
}

FiniteLogarithmic::FiniteLogarithmic(Type type, double lower, double upper) : fType(type), fUpper(upper) {
  // Both bounds must be positive, because lower is inverted and the logarithm of their ratio
  // becomes the divisor.
  if (lower > upper || lower <= 0 || upper <= 0) throw Error(Error::badParameter);
  fK0 = 1 / lower;
  fKL = 1 / std::log(upper / lower);
}

// The result is the share of the way from lower to upper on a logarithmic scale. For Type::Areal
// with bounds 1 and 8, s = 2 gives ln 2 / ln 8 = 1/3, and s = 0.5 gives the same through the
// absolute value. An area of 0 has an infinite logarithm and is clamped to 1.
double FiniteLogarithmic::MapAlt(double s, double r) const {
  return Clamp(std::fabs(std::log(LogarithmicMeasure(fType, fK0, s, r))) * fKL);
}

InfiniteLogarithmic::InfiniteLogarithmic(Type type, double lower) : fType(type) {
  if (lower <= 0) throw Error(Error::badParameter);
  fK0 = 1 / lower;
}

// With no upper bound, the logarithm l is squeezed into [0, 1) by 1 - 1 / (1 + l / 2): l = 0 gives
// 0, l = 2 gives 0.5, and an infinite l reaches 1.
double InfiniteLogarithmic::MapAlt(double s, double r) const {
  return Clamp(1 - 1 / (1 + std::fabs(std::log(LogarithmicMeasure(fType, fK0, s, r))) / 2));
}

// Fewer than 3 steps are treated as 2. fW is the width of the blend between two steps before the
// local area is taken into account; it shrinks as the scale or the number of steps grows.
GradationMapper::GradationMapper(ExpressionPtr inner, double p, unsigned steps) : fInner(std::move(inner)) {
  fN = steps >= 3 ? steps : 2;
  fInverseN = 1 / fN;
  fW = 0.1 / (fN * std::sqrt(p * 180 / vrm::pi));
  fInverseW = 1 / fW;
}

double GradationMapper::Map(double a, double b) const { return GradeAtArea(fInner->Map(a, b), a * b); }

double GradationMapper::MapAlt(double s, double r) const {
  // The inner expression gets the axes back from their product s and quotient r: sqrt(s r) is a
  // and sqrt(s / r) is b. For s = 2, r = 2 these are 2 and 1.
  return GradeAtArea(fInner->Map(std::sqrt(s * r), std::sqrt(s / r)), s);
}

// Rounds c down to a step, with a linear ramp just below the next step so that the edge between
// two tones is not jagged. With 10 steps and e = 0.02, c = 0.47 lies 0.03 below 0.5 and gives 0.4,
// whereas c = 0.49 lies 0.01 below and gives 0.4 + 0.1 * 0.01 / 0.02 = 0.45. Dividing by the root
// of the area narrows the ramp where the map is enlarged.
double GradationMapper::GradeAtArea(double c, double area) const {
  const double g = std::trunc(c * fN);
  const double level = g * fInverseN;
  const double e = fW / std::sqrt(std::fabs(area));
  const double below = (g + 1) * fInverseN - c;
  return below < e ? level + fInverseN * (e - below) / e : level;
}

ExpressionPtr NewLinearAngular(Type type, vrm::Radians w1, vrm::Radians w2) {
  return std::make_shared<LinearAngular>(type, w1, w2);
}

ExpressionPtr NewLinearAreal(Type type, double p, double q) { return std::make_shared<LinearAreal>(type, p, q); }

ExpressionPtr NewLinearScalar(Type type, double p, double q) { return std::make_shared<LinearScalar>(type, p, q); }

ExpressionPtr NewInverseProportional(Type type, double p, double q) {
  return std::make_shared<InverseProportional>(type, p, q);
}

ExpressionPtr NewLogarithmic(Type type, double lower, double upper) {
  // An infinite upper bound needs its own form, since dividing by the logarithm of an infinite
  // ratio would turn every finite measure into 0.
  if (upper == vrm::Infinity) return std::make_shared<InfiniteLogarithmic>(type, lower);
  return std::make_shared<FiniteLogarithmic>(type, lower, upper);
}

ExpressionPtr NewGradationMapper(ExpressionPtr inner, unsigned steps, const GraphicsMatrix& m) {
  double sx, sy;
  m.GetScaleXY(&sx, &sy);
  sx = std::fabs(sx), sy = std::fabs(sy);
  // Unequal scales are replaced by their geometric mean, which keeps the area factor; 4 and 1
  // become 2. The factor pi / 180 passed on below is undone in the GradationMapper constructor.
  const double s = sx == sy ? sx : std::sqrt(sx * sy);
  return std::make_shared<GradationMapper>(std::move(inner), s * vrm::pi / 180, steps);
}

double ComputeScaleAverage(double a, double b) {
  a = std::fabs(a), b = std::fabs(b);
  const double high = std::max(a, b), low = std::min(a, b);
  const double r = high / low, kc = 1 / r;
  // A zero axis beside a non-zero one makes r infinite and kc 0. Returning r gives infinity
  // directly and keeps the infinite arguments out of the elliptic integral. Two zero axes give
  // NaN, which goes on through the formula.
  if (kc == 0) return r;
  return rPi2 * low * BulirschCElliptic(kc, r * r, r * r, 1);
}

ExpressionList NewExpressions(const DistortionSpec& spec, double scale) {
  const bool linear = spec.GetTransform() == DistortionSpec::linear;
  const double q1 = spec.GetMinimumArea(), q2 = spec.GetMaximumArea();
  ExpressionPtr only;
  switch (spec.GetType()) {
    case DistortionSpec::angular: {
      // The logarithmic expressions work on the axis ratio, so the deformation w is converted by
      // inverting sin(w / 2) = (a - b) / (a + b). For w = 60 degrees this is 1.5 / 0.5 = 3. For w
      // = pi the divisor is 0 and the ratio infinite, which makes NewLogarithmic choose the
      // unbounded form.
      const double w1 = spec.GetMinimumAngular(), w2 = spec.GetMaximumAngular();
      // Angle bounds as axis-ratio bounds.
      auto ratio = [](double w) { return (1 + std::sin(w / 2)) / (1 - std::sin(w / 2)); };
      only = linear ? NewLinearAngular(Type::Angular, vrm::Radians(w1), vrm::Radians(w2))
                    : NewLogarithmic(Type::Angular, ratio(w1), ratio(w2));
      break;
    }
    case DistortionSpec::areal:
      // The linear form sorts its bounds, so their order here does not matter. The logarithmic one
      // throws if the first exceeds the second.
      only = linear ? NewLinearAreal(Type::Areal, q2, q1) : NewLogarithmic(Type::Areal, q1, q2);
      break;
    case DistortionSpec::scalar:
      only = linear ? NewLinearScalar(Type::Scalar, q2, q1) : NewLogarithmic(Type::Scalar, q1, q2);
      break;
    default:
      // Three plain expressions without gradation. Their order matters: the placer takes the
      // lightness from the last expression it evaluates, here the scalar one, while the first two
      // set the colour balance.
      return {NewLogarithmic(Type::Areal, q1, q2), NewLogarithmic(Type::Angular, q1, q2),
              NewLogarithmic(Type::Scalar, q1, q2)};
  }
  return {NewGradationMapper(only, spec.GetGradations(), GraphicsMatrix() * scale)};
}

// ---------------------------------------------------------------------------
// Pixel placer

PixelPlacer::PixelPlacer(std::shared_ptr<IFullProjection> projection, const ExpressionList& expressions,
                         std::shared_ptr<IImageModel> model, double scale, uint16_t colorScheme)
    : fLab(NewCIELab(0, 0, 0, 0)),
      fRGB(NewRGB(0, 0, 0, 0)),
      fProjection(std::move(projection)),
      fAnalyzer(fProjection->GetAnalyzer()),
      fAnalyzerPointer(fAnalyzer.get()),
      fExpressions(expressions),
      fModel(std::move(model)),
      fS(scale),
      fQ(1 / scale),
      fLabSpace(GetDefaultCIELabSpace()),
      fRGBSpace(GetDefaultRGBSpace()),
      fToRGB(std::dynamic_pointer_cast<const CIEXYZToRGB>(fRGBSpace->GetCIEXYZConverter())),
      fColorScheme(colorScheme),
      fConvertedColours(std::size_t(1) << kConvertedSlotBits) {
  for (const ExpressionPtr& e : fExpressions) {
    fTypes.push_back(e->GetType());
    // An exact type match, not a dynamic_cast, because MapAlt later calls these classes' own
    // functions without virtual dispatch.
    const std::type_info& form = typeid(*e);
    fForms.push_back(form == typeid(InfiniteLogarithmic) ? Form::infinite
                     : form == typeid(FiniteLogarithmic) ? Form::finite
                                                         : Form::other);
  }
  const std::shared_ptr<const Datum> datum = fProjection->GetDatum();
  // Without a datum the eccentricity is 0, so the metric below becomes that of a sphere.
  fESquared = datum ? datum->ESquared() : 0;
  // The general analyzer's metric factors follow from the latitude alone.
  fLatitudeOnly = fAnalyzer && typeid(*fAnalyzer) == typeid(ProjectionAnalyzer);
  fConformal = fProjection->IsConformal();
  fAuthalic = fProjection->IsAuthalic();
  if (!fToRGB) throw IColorSpace::Error(IColorSpace::Error::nullConverter);
  if (const auto* lab = dynamic_cast<const CIELabClass*>(fLab.get()); lab && lab->GetConverter() &&
                                                                      typeid(*lab->GetConverter()) ==
                                                                          typeid(DefaultCIELabConverter))
    fDirectLab = static_cast<const DefaultCIELabConverter*>(lab->GetConverter().get());
  // As with the Lab converter, the exact type is required: Convert calls this class's ToRGB by
  // qualified name, which would bypass an override in a derived class.
  if (typeid(*fToRGB) == typeid(DefaultRGBConverter)) fDirectRGB = static_cast<const DefaultRGBConverter*>(fToRGB.get());
  // Pairing needs metric factors that two pixels of one latitude can share, and expressions that
  // all have a two-lane form in PairedLogarithms.
  fPairs = fLatitudeOnly && std::find(fForms.begin(), fForms.end(), Form::other) == fForms.end();
  for (Type t : fTypes)
    fNeedsAxes = fNeedsAxes || t == Type::Scalar || (!fConformal && !fAuthalic);
  // A trial call finds out whether the model can express a colour as a raw pixel value. RowImpl
  // uses the answer to choose between writing whole rows and writing single pixels.
  fScratch = NewRGB(0, 0, 0, 0);
  uint64_t value;
  fRawRows = fModel && fModel->RawPixelValue(*fScratch, value);
}

// Neither logarithmic class overrides Map, which is MapAlt(a b, a / b).
inline double PixelPlacer::MapAlt(std::size_t n, double s, double r) const {
  // The static casts are valid because fForms was filled from the exact dynamic types. The
  // qualified calls let the compiler inline the logarithm code into the pixel loop.
  const IExpression* const e = fExpressions[n].get();
  switch (fForms[n]) {
    case Form::infinite:
      return static_cast<const InfiniteLogarithmic*>(e)->InfiniteLogarithmic::MapAlt(s, r);
    case Form::finite:
      return static_cast<const FiniteLogarithmic*>(e)->FiniteLogarithmic::MapAlt(s, r);
    default:
      return e->MapAlt(s, r);
  }
}

inline double PixelPlacer::Map(std::size_t n, double a, double b) const {
  if (fForms[n] == Form::other) return fExpressions[n]->Map(a, b);
  return MapAlt(n, a * b, a / b);
}

// Intensities come from the Jacobian if p is valid, otherwise from the analyzer's axes at p2; with
// neither point valid, v is returned as initialised. EvaluatePair repeats the first branch for two
// pixels with the operations in the same order, so a change to one must be made in the other, or a
// pixel's colour would depend on how it was paired.
PixelPlacer::Intensities PixelPlacer::Evaluate(const Matrix22& j, const SphericalCycle& p,
                                                const SphericalCycle& p2, bool inverse) const {
  Intensities v;
  if (IRangeMap::ValidPoint(p)) {
    // The forward Jacobian (x_lambda, x_phi; y_lambda, y_phi) in pixels per radian.
    Matrix22 f = j;
    if (inverse) {
      // The inverse of a 2 by 2 matrix: swap the diagonal, negate the rest and divide by the
      // determinant.
      const double det = j.Determinant();
      f = Matrix22(j.d / det, -j.b / det, -j.c / det, j.a / det);
    }
    const double q2 = fQ * fQ;
    // h2 and k2 are the squared lengths of the phi and lambda columns, that is the scale along the
    // meridian and along the parallel, with the pixel scale divided out through q2. The metric
    // factors below complete them.
    double h2 = (f.b * f.b + f.d * f.d) * q2, k2 = (f.a * f.a + f.c * f.c) * q2;
    // The negated equality also holds for a NaN latitude, so the cached factors are then computed
    // afresh. If the analyzer's factors may depend on more than the latitude, the cache is not
    // used at all.
    if (!fLatitudeOnly || !(p.phi == fMetricPhi)) {
      fMetricLphi2 = fAnalyzerPointer->LphiSquare(p);
      fMetricLlambda2 = fAnalyzerPointer->LlambdaSquare(p);
      fMetricPhi = p.phi;
    }
    const double lphi2 = fMetricLphi2, llambda2 = fMetricLlambda2;
    if (lphi2 != 1) h2 /= lphi2;
    if (llambda2 != 1) k2 /= llambda2;
    const double A = h2 + k2;
    double a = vrm::Nan, b = vrm::Nan;
    bool axes = false;
    // Finds the semi-axes on first need. A is a² + b² and T is 2ab, so sqrt(A + T) is a + b and
    // sqrt(A - T) is a - b. With A = 5 and T = 4 these are 3 and 1, giving a = 2 and b = 1.
    auto tissot = [&] {
      if (axes) return;
      axes = true;
      if (!(p.phi == fTissotPhi)) {
        const double s = std::sin(p.phi), w = 1 - fESquared * s * s;
        fTissotW = w;
        fTissotCos = std::cos(p.phi);
        fTissotPhi = p.phi;
      }
      // The determinant is divided by the ellipsoid's area element for a unit semi-major axis, (1
      // - e²) cos(phi) / w². With e² = 0 this leaves cos(phi), as on a sphere.
      const double T = 2 * std::fabs(f.Determinant()) * q2 * fTissotW * fTissotW / ((1 - fESquared) * fTissotCos);
      // Rounding can push A - T slightly below 0 when the axes are equal, and the maximum keeps
      // the root real. It would also turn a NaN into 0, which the next line reverses.
      const double ap = std::sqrt(A + T), bp = std::sqrt(std::max(0.0, A - T));
      const double bq = std::isnan(A - T) ? vrm::Nan : bp;
      a = (ap + bq) / 2;
      b = (ap - bq) / 2;
    };
    for (std::size_t n = 0; n < fExpressions.size(); ++n) {
      switch (fTypes[n]) {
        case Type::Areal:
          if (fConformal) {
            // A conformal map has the same scale in all directions, so h2 alone is the area factor
            // and the axes are not needed.
            v.areal = v.last = MapAlt(n, h2, 1);
          } else if (!fAuthalic) {
            tissot();
            v.areal = v.last = Map(n, a, b);
          }
          break;
        case Type::Angular:
          if (fAuthalic) {
            // The axis ratio a map of areal scale 1 would have.
            const double r1 = (A + std::sqrt(std::max(0.0, A * A - 4))) / 2;
            v.angular = v.last = MapAlt(n, 1, r1);
          } else if (!fConformal) {
            tissot();
            v.angular = v.last = Map(n, a, b);
          }
          break;
        case Type::Scalar:
          tissot();
          v.last = Map(n, a, b);
          break;
      }
    }
  } else if (IRangeMap::ValidPoint(p2)) {
    for (const ExpressionPtr& e : fExpressions) {
      double a, b;
      // The Jacobian is not used here; the analyzer supplies both semi-axes at the second point.
      fAnalyzerPointer->TissotAB(p2, a, b);
      if (e->GetType() == Type::Areal) v.areal = e->Map(a, b);
      if (e->GetType() == Type::Angular) v.angular = e->Map(a, b);
    }
  }
  return v;
}

namespace {

typedef __m128d Pair;
inline double Low(Pair v) { return _mm_cvtsd_f64(v); }
inline double High(Pair v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
inline Pair Both(double x) { return _mm_set1_pd(x); }
// _mm_set_pd takes the high lane first, hence the swapped arguments.
inline Pair Lanes(double low, double high) { return _mm_set_pd(high, low); }
// -0.0 has just the sign bit set, so the and-not clears the sign and leaves the rest of the number
// alone.
inline Pair Abs(Pair v) { return _mm_andnot_pd(_mm_set1_pd(-0.0), v); }
// std::max(x, y) lane by lane: y where x < y, else x.
inline Pair Max(Pair x, Pair y) {
  // _mm_max_pd would return its second operand whenever either is NaN. The explicit comparison
  // keeps x in that case, as std::max does, so that paired and single pixels agree.
  const Pair less = _mm_cmplt_pd(x, y);
  return _mm_or_pd(_mm_and_pd(less, y), _mm_andnot_pd(less, x));
}
// SSE2 has no logarithm instruction, so each lane goes through the same std::log as the scalar
// code.
inline Pair Log(Pair v) { return Lanes(std::log(Low(v)), std::log(High(v))); }

// Clamp lane by lane: 0 below 0, 1 above 1, NaN stays NaN.
inline Pair ClampPair(Pair x) {
  const Pair zero = _mm_setzero_pd(), one = Both(1);
  // Both comparisons are false for NaN, so NaN survives in kept. Lanes out of range are zeroed
  // there, and those above 1 then get their 1 back.
  const Pair below = _mm_cmplt_pd(x, zero), above = _mm_cmpgt_pd(x, one);
  const Pair kept = _mm_andnot_pd(_mm_or_pd(below, above), x);
  return _mm_or_pd(kept, _mm_and_pd(above, one));
}

// LogarithmicMeasure lane by lane.
inline Pair MeasurePair(Type type, double k0, Pair s, Pair r) {
  const Pair S = Abs(_mm_mul_pd(s, Both(k0))), R = Abs(_mm_mul_pd(r, Both(k0)));
  if (type == Type::Areal) return S;
  if (type == Type::Angular) return R;
  const Pair one = Both(1);
  return _mm_sub_pd(_mm_add_pd(Max(S, _mm_div_pd(one, S)), Max(R, _mm_div_pd(one, R))), one);
}

}  // namespace

// The final logarithmic classes' MapAlt lane by lane, through their own members.
struct PairedLogarithms {
  __attribute__((always_inline)) static Pair Infinite(const InfiniteLogarithmic& e, Pair s, Pair r) {
    const Pair one = Both(1);
    const Pair l = Abs(Log(MeasurePair(e.fType, e.fK0, s, r)));
    return ClampPair(_mm_sub_pd(one, _mm_div_pd(one, _mm_add_pd(one, _mm_div_pd(l, Both(2))))));
  }
  __attribute__((always_inline)) static Pair Finite(const FiniteLogarithmic& e, Pair s, Pair r) {
    return ClampPair(_mm_mul_pd(Abs(Log(MeasurePair(e.fType, e.fK0, s, r))), Both(e.fKL)));
  }
};

bool PixelPlacer::EvaluatePair(const Matrix22* j, const SphericalCycle* p, const bool* inverse,
                               Intensities* v) const {
  // Two pixels can go together only if both are valid, lie on exactly the same latitude, so that
  // one set of metric factors serves both, and have Jacobians in the same direction. Otherwise
  // false is returned before v or a cache is touched, and the caller evaluates one pixel alone.
  if (!(fPairs && IRangeMap::ValidPoint(p[0]) && IRangeMap::ValidPoint(p[1]) && p[0].phi == p[1].phi &&
        inverse[0] == inverse[1]))
    return false;
  Pair fa = Lanes(j[0].a, j[1].a), fb = Lanes(j[0].b, j[1].b), fc = Lanes(j[0].c, j[1].c),
       fd = Lanes(j[0].d, j[1].d);
  if (inverse[0]) {
    const Pair det = _mm_sub_pd(_mm_mul_pd(fa, fd), _mm_mul_pd(fb, fc));
    // Flipping the sign bit negates exactly as the unary minus in Evaluate does, including for
    // zeros.
    const Pair negative = _mm_set1_pd(-0.0);
    const Pair a = _mm_div_pd(fd, det), b = _mm_div_pd(_mm_xor_pd(fb, negative), det);
    const Pair c = _mm_div_pd(_mm_xor_pd(fc, negative), det), d = _mm_div_pd(fa, det);
    fa = a, fb = b, fc = c, fd = d;
  }
  const double q2 = fQ * fQ;
  Pair h2 = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(fb, fb), _mm_mul_pd(fd, fd)), Both(q2));
  Pair k2 = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(fa, fa), _mm_mul_pd(fc, fc)), Both(q2));
  if (!(p[0].phi == fMetricPhi)) {
    fMetricLphi2 = fAnalyzerPointer->LphiSquare(p[0]);
    fMetricLlambda2 = fAnalyzerPointer->LlambdaSquare(p[0]);
    fMetricPhi = p[0].phi;
  }
  if (fMetricLphi2 != 1) h2 = _mm_div_pd(h2, Both(fMetricLphi2));
  if (fMetricLlambda2 != 1) k2 = _mm_div_pd(k2, Both(fMetricLlambda2));
  const Pair A = _mm_add_pd(h2, k2);
  Pair a = Both(vrm::Nan), b = Both(vrm::Nan);
  // When no expression will read the axes, the square roots and the sine and cosine are skipped
  // and a and b stay NaN.
  if (fNeedsAxes) {
    if (!(p[0].phi == fTissotPhi)) {
      const double s = std::sin(p[0].phi), w = 1 - fESquared * s * s;
      fTissotW = w;
      fTissotCos = std::cos(p[0].phi);
      fTissotPhi = p[0].phi;
    }
    const Pair det = _mm_sub_pd(_mm_mul_pd(fa, fd), _mm_mul_pd(fb, fc));
    const Pair T = _mm_div_pd(
        _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_mul_pd(Both(2), Abs(det)), Both(q2)), Both(fTissotW)), Both(fTissotW)),
        Both((1 - fESquared) * fTissotCos));
    const Pair difference = _mm_sub_pd(A, T);
    const Pair ap = _mm_sqrt_pd(_mm_add_pd(A, T)), bp = _mm_sqrt_pd(Max(_mm_setzero_pd(), difference));
    // NaN where A - T is.
    const Pair bq = _mm_or_pd(_mm_and_pd(_mm_cmpunord_pd(difference, difference), Both(vrm::Nan)),
                              _mm_andnot_pd(_mm_cmpunord_pd(difference, difference), bp));
    a = _mm_div_pd(_mm_add_pd(ap, bq), Both(2));
    b = _mm_div_pd(_mm_sub_pd(ap, bq), Both(2));
  }
  auto mapAlt = [&](std::size_t n, Pair s, Pair r) __attribute__((always_inline)) {
    const IExpression* const e = fExpressions[n].get();
    // fPairs rules out Form::other, so whatever is not infinite here must be finite.
    return fForms[n] == Form::infinite ? PairedLogarithms::Infinite(*static_cast<const InfiniteLogarithmic*>(e), s, r)
                                       : PairedLogarithms::Finite(*static_cast<const FiniteLogarithmic*>(e), s, r);
  };
  auto map = [&](std::size_t n) __attribute__((always_inline)) { return mapAlt(n, _mm_mul_pd(a, b), _mm_div_pd(a, b)); };
  Pair areal = _mm_setzero_pd(), angular = _mm_setzero_pd(), last = _mm_setzero_pd();
  for (std::size_t n = 0; n < fExpressions.size(); ++n) {
    switch (fTypes[n]) {
      case Type::Areal:
        if (fConformal) {
          areal = last = mapAlt(n, h2, Both(1));
        } else if (!fAuthalic) {
          areal = last = map(n);
        }
        break;
      case Type::Angular:
        if (fAuthalic) {
          const Pair r1 = _mm_div_pd(
              _mm_add_pd(A, _mm_sqrt_pd(Max(_mm_setzero_pd(), _mm_sub_pd(_mm_mul_pd(A, A), Both(4))))), Both(2));
          angular = last = mapAlt(n, Both(1), r1);
        } else if (!fConformal) {
          angular = last = map(n);
        }
        break;
      case Type::Scalar:
        last = map(n);
        break;
    }
  }
  // The low lane belongs to the left pixel and the high lane to the right one, as loaded by Lanes
  // above.
  v[0] = Intensities{Low(areal), Low(angular), Low(last)};
  v[1] = Intensities{High(areal), High(angular), High(last)};
  return true;
}

namespace {
// The balance and the lightness as 16-bit channels in two lanes, without branches: each
// times 65535, held within [0, 65535] (NaN to 0), rounded to nearest, ties to even (adding
// and taking away 2^52 rounds a smaller positive number to a whole one).
__attribute__((always_inline)) inline uint64_t KeyOf(const PixelPlacer::Intensities& v, uint16_t colorScheme) {
  // Equal areal and angular intensities give a balance of 0.5, or 32767.5 after scaling; the tie
  // rounds to the even 32768, which is exactly the neutral value below. Lightness falls as v.last
  // rises: 0.25 gives 0.75 * 65535 = 49151.25, rounded to 49151.
  const Pair t = _mm_mul_pd(Lanes((v.angular - v.areal) / 2 + 0.5, 1 - v.last), Both(65535));
  // The operand order matters: _mm_max_pd returns its second operand when the first is NaN, which
  // is how NaN becomes 0.
  const Pair held = _mm_min_pd(_mm_max_pd(t, _mm_setzero_pd()), Both(65535));
  const Pair whole = _mm_sub_pd(_mm_add_pd(held, Both(0x1p52)), Both(0x1p52));
  const __m128i channels = _mm_cvttpd_epi32(whole);
  const uint64_t balance = uint32_t(_mm_cvtsi128_si32(channels));
  const uint64_t l = uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(channels, 1)));
  constexpr uint64_t neutral = 32768, opaque = uint64_t(65535) << 48;
  // Lightness takes bits 0 to 15, the two colour channels bits 16 to 47 and opacity the top 16.
  // The colour scheme decides which colour channel carries the balance and which stays neutral.
  // RecordOfKey unpacks in the same order, so the two must change together.
  return colorScheme == 0 ? l | balance << 16 | neutral << 32 | opaque : l | neutral << 16 | balance << 32 | opaque;
}
}  // namespace

uint64_t PixelPlacer::RecordKey(const Intensities& v, uint16_t colorScheme) { return KeyOf(v, colorScheme); }

namespace {
inline ColorCIELab RecordOfKey(uint64_t key) {
  return ColorCIELab(uint16_t(key), uint16_t(key >> 16), uint16_t(key >> 32), uint16_t(key >> 48));
}
}  // namespace

ColorCIELab PixelPlacer::Record(const Intensities& v, uint16_t colorScheme) {
  return RecordOfKey(RecordKey(v, colorScheme));
}

void PixelPlacer::CallbackImpl(double coverage, uint32_t column, uint32_t row, const Matrix22& jacobian,
                               const SphericalCycle& point, const Vector2&, const SphericalCycle& point2,
                               bool inverse) {
  check_current_thread_cancel_flag();
  Place(coverage, column, row, jacobian, point, point2, inverse);
}

void PixelPlacer::RowImpl(const PartialsRow& r) {
  // The flag's address is fetched once, so that the check inside the loops costs just a read.
  const volatile bool* cancel = get_current_thread_cancel_flag_address();
  const SphericalCycle none = IRangeMap::NoPoint();
  if (!fRawRows) {
    for (uint32_t i = 0; i < r.count; ++i) {
      if (read_cancel_flag(cancel)) clear_current_thread_cancel_flag_and_throw_cancel_exception();
      Place(r.coverage[i], i, r.row, r.jacobian[i], r.point[i], none, r.inverse[i]);
    }
    return;
  }
  fRowValues.resize(r.count);
  fRowKeys.resize(r.count);
  uint64_t* values = fRowValues.data();
  uint64_t* keys = fRowKeys.data();
  // The row's records as keys first, then their colours: neither pass waits on the other's work.
  for (uint32_t i = 0; i < r.count; ++i) {
    if (read_cancel_flag(cancel)) clear_current_thread_cancel_flag_and_throw_cancel_exception();
    // A pixel evaluates its right neighbour with it where it can.
    Intensities pair[2];
    // The second key advances i past the neighbour. A row of 5 whose pixels all pair is handled as
    // (0, 1), (2, 3) and 4 alone. If a pair is refused, only pixel i is evaluated and its
    // neighbour may still pair with the one after it.
    if (i + 1 < r.count && EvaluatePair(r.jacobian + i, r.point + i, r.inverse + i, pair)) {
      keys[i] = KeyOf(pair[0], fColorScheme);
      keys[++i] = KeyOf(pair[1], fColorScheme);
    } else {
      keys[i] = KeyOf(Evaluate(r.jacobian[i], r.point[i], none, r.inverse[i]), fColorScheme);
    }
  }
  for (uint32_t i = 0; i < r.count; ++i) {
    const uint64_t key = keys[i];
    // fConverted guards the first pixel, when fLastKey does not yet stand for a colour.
    if (!fConverted || key != fLastKey) Convert(key);
    const double coverage = r.coverage[i];
    if (coverage == 1) {
      values[i] = fLastValue;
    } else {
      // What the pixel write makes of the colour scaled to the coverage.
      if (!(key == fCoveredKey && coverage == fCoveredCoverage)) {
        // fLastRGB already belongs to this key, since Convert has run if the key changed. The
        // result is kept for the next pixel with the same key and coverage.
        fScratch->ChangeColor(fLastRGB);
        *fScratch *= UnitInterval(coverage);
        fModel->RawPixelValue(*fScratch, fCoveredValue);
        fCoveredKey = key;
        fCoveredCoverage = coverage;
      }
      values[i] = fCoveredValue;
    }
  }
  fModel->WriteRawRow(0, r.row, values, r.count);
}

void PixelPlacer::Convert(uint64_t key) {
  // A direct-mapped cache: multiplying by a large odd constant mixes the key, and the top
  // kConvertedSlotBits bits pick the slot. Different keys can share a slot, so the full key is
  // compared below, and a miss simply overwrites the older colour.
  ConvertedColour& slot = fConvertedColours[(key * 0x9E3779B97F4A7C15ull) >> (64 - kConvertedSlotBits)];
  if (slot.key != key) {
    ColorRGB rgb;
    if (fDirectLab && fDirectRGB) {
      // What GetRGB does through these two converters, without dispatch.
      const ColorCIELab lab = RecordOfKey(key);
      ColorCIEXYZ xyz = fDirectLab->DefaultCIELabConverter::FromCIELab(lab);
      xyz.transparency = lab.transparency;
      rgb = fDirectRGB->DefaultRGBConverter::ToRGB(xyz);
      rgb.transparency = lab.transparency;
    } else {
      fLab->ChangeColor(RecordOfKey(key));
      rgb = fLab->GetRGB(*fToRGB);
    }
    uint64_t value = 0;
    // The raw value is stored for full coverage; RowImpl scales partly covered pixels separately.
    // Without raw rows it remains 0 and is not read.
    if (fRawRows) {
      fScratch->ChangeColor(rgb);
      fModel->RawPixelValue(*fScratch, value);
    }
    slot = ConvertedColour{key, rgb.red, rgb.green, rgb.blue, rgb.transparency, value};
  }
  fLastRGB = ColorRGB(slot.red, slot.green, slot.blue, slot.transparency);
  fLastValue = slot.value;
  fLastKey = key;
  fConverted = true;
  // fRGB may still hold the previous colour at its coverage, so Place has to set it again even if
  // the coverage is unchanged.
  fScaled = false;
}

inline void PixelPlacer::Place(double coverage, uint32_t column, uint32_t row, const Matrix22& jacobian,
                               const SphericalCycle& point, const SphericalCycle& point2, bool inverse) {
  // Neighbouring pixels (all those off the map, for one) often share their colour.
  const uint64_t key = KeyOf(Evaluate(jacobian, point, point2, inverse), fColorScheme);
  if (!fConverted || key != fLastKey) Convert(key);
  // The colour at this coverage unless the last pixel left it so.
  if (!fScaled || coverage != fLastCoverage) {
    // The flag is lowered while fRGB changes, so an exception halfway does not leave a half-made
    // colour marked as ready.
    fScaled = false;
    fRGB->ChangeColor(fLastRGB);
    if (coverage != 1) *fRGB *= UnitInterval(coverage);
    fLastCoverage = coverage;
    fScaled = true;
  }
  fModel->WritePixelToRawCoordinate(*fRGB, column, row, fPending);
}

// Place passes the same fPending to each pixel write, and this call hands it back to the model
// once the band is done.
void PixelPlacer::EndBandImpl() { fModel->FlushMark(fPending); }

std::shared_ptr<PartialsCallback> PlacerGenerator::CreateImpl(std::shared_ptr<IFullProjection> projection) {
  // Each call makes a new placer with caches of its own, while the image model is shared between
  // them.
  return std::make_shared<PixelPlacer>(std::move(projection), fExpressions, fModel, fScale, fColorScheme);
}

// ---------------------------------------------------------------------------
// Contexts

Context::Context(FullProjectionPtr boundary, FullProjectionPtr content, std::shared_ptr<const UserPath> path,
                 std::shared_ptr<const IRangeMap::Class> rangeMap, const GraphicsMatrix& matrix,
                 std::shared_ptr<IImageModel> model, double pixelsPerDegree, const Vector2& corner0,
                 const Vector2& corner1, uint16_t colorScheme)
    : fBoundary(std::move(boundary)),
      fContent(std::move(content)),
      fPath(std::move(path)),
      fRangeMap(std::move(rangeMap)),
      fMatrix(matrix),
      fModel(std::move(model)),
      fPixelsPerDegree(pixelsPerDegree),
      fCorner0(corner0),
      fCorner1(corner1),
      fColorScheme(colorScheme) {}

namespace {
// A new full projection over the projection, drawing through the plane transform.
FullProjectionPtr Rewrapped(const FullProjectionPtr& projection, const GraphicsMatrix& m) {
  if (!projection) return nullptr;
  FullProjectionPtr wrapped = NewFullProjection(projection, projection->GetDatum());
  wrapped->SetForwardBackTransform(NewMatrixTransform(m));
  return wrapped;
}
}  // namespace

void Context::ImageImpl(const ExpressionList& expressions) {
  if (!fModel) return;
  const uint32_t columns = uint32_t(fModel->Columns()), rows = uint32_t(fModel->Rows());
  GraphicsMatrix m = fMatrix;
  double sx, sy;
  m.GetScaleXY(&sx, &sy);
  sx = std::fabs(sx), sy = std::fabs(sy);
  const double det = m.a * m.d - m.b * m.c;
  // A similarity has equal scales on both axes and perpendicular directions. The dot product is
  // rarely exactly 0 after rounding, hence the small tolerance of a few units of 2^-53.
  const bool similarity = sx == sy && std::fabs(m.a * m.c + m.b * m.d) < 3 * 0x1p-53 * det * det;
  FullProjectionPtr boundary = fBoundary, content = fContent;
  double s = sx;
  if (!similarity) {
    // The placer divides by one scale for all directions, so an uneven transform is split: its
    // geometric mean s stays in the matrix and the remainder moves into the projection, where the
    // partial derivatives include it. Scales of 4 and 1 give s = 2 and leave 2 and 0.5.
    s = std::sqrt(sx * sy);
    m.ScaleX(1 / s);
    m.ScaleY(1 / s);
    boundary = Rewrapped(fBoundary, m);
    // If both projections were the same object, they stay the same object. Both must be wrapped
    // before m is replaced by the plain scaling below.
    content = fContent == fBoundary ? boundary : Rewrapped(fContent, m);
    m = GraphicsMatrix(s, 0, 0, s, 0, 0);
  }
  const std::shared_ptr<IPartialsMap> partials =
      NewPartialsMap(boundary, content, fPath, m, fRangeMap, s * vrm::pi / 180, fCorner0, fCorner1, columns, rows,
                     IPartialsMap::PositionInPixel::Center);
  partials->ComputePartials(std::make_shared<PlacerGenerator>(expressions, fModel, s, fColorScheme));
}

namespace {
bool WithinPixelLimit(const Vector2& corner0, const Vector2& corner1) {
  if (std::isnan(corner0.x) || std::isnan(corner0.y) || std::isnan(corner1.x) || std::isnan(corner1.y))
    return false;
  // The limit applies to the diagonal, not to the sides: 3000 by 4000 pixels counts as 5000. A
  // diagonal equal to the limit is refused, as is an infinite one.
  const double dx = corner1.x - corner0.x, dy = corner1.y - corner0.y;
  const double limit = SpecialSettings::GetMapMaxLinearPixels();
  return dx * dx + dy * dy < limit * limit;
}
}  // namespace

std::shared_ptr<IContext> NewContext(FullProjectionPtr boundary, FullProjectionPtr content,
                                     std::shared_ptr<const UserPath> path, const GraphicsMatrix& matrix,
                                     std::shared_ptr<IImageModel> model, std::shared_ptr<const IRangeMap::Class> rangeMap,
                                     const Vector2& corner0, const Vector2& corner1, double pixelsPerDegree,
                                     uint16_t colorScheme) {
  // Callers must expect a null context when the map is too large or a corner is NaN.
  if (!WithinPixelLimit(corner0, corner1)) return nullptr;
  return std::make_shared<Context>(std::move(boundary), std::move(content), std::move(path), std::move(rangeMap),
                                   matrix, std::move(model), pixelsPerDegree, corner0, corner1, colorScheme);
}

namespace {
// The measured context, over the model that make builds for the map's pixel size.
// An 8-bit RGB model over a pixel map of its own, one model unit per pixel.
template <unsigned bits, bool alpha>
std::shared_ptr<IImageModel> NewRGBModel(unsigned width, unsigned height, const DistanceUnits& units) {
  // The unique_ptr frees the pixel map if building the model throws. Once the model exists,
  // release gives up ownership so that the map is not deleted here under the model.
  auto map = std::make_unique<PixelMap<bits>>(width, height);
  auto model = std::make_shared<ImageModelRaster<bits, alpha>>(map.get(), GetDefaultRGBSpace(), 8, Vector2(1, 1), units);
  map.release();
  return model;
}

template <class MakeModel>
std::shared_ptr<IContext> MeasuredContext(FullProjectionPtr boundary, FullProjectionPtr content,
                                          std::shared_ptr<const UserPath> path, const GraphicsMatrix& matrix,
                                          uint16_t colorScheme, MakeModel make) {
  double pixelsPerDegree = vrm::Nan;
  Vector2 corner0, corner1;
  unsigned width = 0, height = 0;
  std::shared_ptr<const IRangeMap::Class> rangeMap = MapDimensionsAndRangeMap(
      boundary, content, path, matrix.GetLinear(), &pixelsPerDegree, corner0, corner1, &width, &height, nullptr);
  // Checked before make runs, so that no pixel map is allocated for an oversized image. NewContext
  // repeats the check for callers who bring their own measurements.
  if (!WithinPixelLimit(corner0, corner1)) return nullptr;
  std::shared_ptr<IImageModel> model = make(width, height);
  // make may return null; the context is still created, and ImageImpl then does nothing.
  if (model) model->Postcatenate(matrix);
  return NewContext(std::move(boundary), std::move(content), std::move(path), matrix, std::move(model),
                    std::move(rangeMap), corner0, corner1, pixelsPerDegree, colorScheme);
}
}  // namespace

std::shared_ptr<IContext> NewContext(FullProjectionPtr boundary, FullProjectionPtr content,
                                     std::shared_ptr<const UserPath> path, const GraphicsMatrix& matrix,
                                     std::shared_ptr<IImageModel> model, uint16_t colorScheme) {
  // The caller's model is used as it is, so the measured width and height are ignored.
  return MeasuredContext(std::move(boundary), std::move(content), std::move(path), matrix, colorScheme,
                         [&](unsigned, unsigned) { return model; });
}

std::shared_ptr<IContext> NewContext(FullProjectionPtr boundary, FullProjectionPtr content,
                                     std::shared_ptr<const UserPath> path, const GraphicsMatrix& matrix,
                                     uint16_t colorScheme, bool alpha) {
  // A missing boundary or datum falls back to the units chosen without a datum.
  const std::shared_ptr<const Datum> datum = boundary ? boundary->GetDatum() : nullptr;
  const DistanceUnits units =
      datum ? NaturalDistanceUnits(*datum, EllipsoidalUnits(1)) : NaturalDistanceUnits(EllipsoidalUnits(1));
  return MeasuredContext(boundary, std::move(content), std::move(path), matrix, colorScheme,
                         [&](unsigned width, unsigned height) -> std::shared_ptr<IImageModel> {
                           // The alpha channel takes the additional 8 bits: 32 bits per pixel with
                           // it, 24 without.
                           if (alpha) return NewRGBModel<32, true>(width, height, units);
                           return NewRGBModel<24, false>(width, height, units);
                         });
}

}  // namespace DistortionMap
