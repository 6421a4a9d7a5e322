#include "FullProjection.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <typeinfo>
#include <vector>

#include "GeographicRange.h"
#include "IPlanePath.h"
#include "IRegionMap.h"
#include "Projection.h"
#include "Transcendental.h"

namespace {

// The whole globe's region map, built once and shared by every projection.
std::shared_ptr<const IRegionMap::Map> GlobalRegionMap() {
  static const std::shared_ptr<const IRegionMap::Map> map = IRegionMap::New(GlobalBoundary());
  return map;
}

PlanePathListPtr TransformBounds(const PlanePathListPtr& bounds, const Vector2TransformPtr& transform) {
  if (!bounds || !transform) return bounds;
  return IPlanePath::Transform(bounds, transform);
}

// The linear map l (x' = l0 x + l1 y, y' = l2 x + l3 y) whose derivative a plane transform
// has everywhere; false for one that is not linear or not known here.
bool LinearPart(const Vector2Transform& t, double l[4]) {
  if (t.IsNull()) {
    l[0] = 1, l[1] = 0, l[2] = 0, l[3] = 1;
    return true;
  }
  if (const auto* s = dynamic_cast<const ScaleTransform*>(&t)) {
    l[0] = s->Factor(), l[1] = 0, l[2] = 0, l[3] = s->Factor();
    return true;
  }
  if (const auto* s = dynamic_cast<const AxisScaleTransform<0>*>(&t)) {
    l[0] = s->Factor(), l[1] = 0, l[2] = 0, l[3] = 1;
    return true;
  }
  if (const auto* s = dynamic_cast<const AxisScaleTransform<1>*>(&t)) {
    l[0] = 1, l[1] = 0, l[2] = 0, l[3] = s->Factor();
    return true;
  }
  if (const auto* r = dynamic_cast<const RotateTransform*>(&t)) {
    l[0] = r->Cosine(), l[1] = -r->Sine(), l[2] = r->Sine(), l[3] = r->Cosine();
    return true;
  }
  if (const auto* a = dynamic_cast<const AffineTransform*>(&t)) {
    const GraphicsMatrix& m = a->Matrix();
    l[0] = m.a, l[1] = m.c, l[2] = m.b, l[3] = m.d;
    return true;
  }
  if (const auto* c = dynamic_cast<const ComposedVector2Transform*>(&t)) {
    double f[4], b[4];
    if (!c->Front() || !c->Back() || !LinearPart(*c->Front(), f) || !LinearPart(*c->Back(), b)) return false;
    l[0] = f[0] * b[0] + f[1] * b[2], l[1] = f[0] * b[1] + f[1] * b[3];
    l[2] = f[2] * b[0] + f[3] * b[2], l[3] = f[2] * b[1] + f[3] * b[3];
    return true;
  }
  return false;
}

inline bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// Whether a rotation only turns about the polar axis, where its derivative is the identity.
bool TurnsAboutTheAxis(const Matrix33& m) { return m.m2 == 0 && m.m5 == 0 && m.m6 == 0 && m.m7 == 0 && m.m8 == 1; }

const ScaleTransform* PlainScale(const Vector2TransformPtr& t) {
  return t && typeid(*t) == typeid(ScaleTransform) ? static_cast<const ScaleTransform*>(t.get()) : nullptr;
}

inline Vector2 Scaled(const ScaleTransform& s, const Vector2& p) {
  return Unpaired(Vector2(s.Factor() * p.x, s.Factor() * p.y));
}

// Closed-form first partials of a full projection's forward chain: a rotation (or none), the
// wrapped projection's own closed-form partials and a linear plane transform (or none). Each
// evaluation gives the image with the partials, the rotation's trigonometry done once.
class ChainPartials : public ClosedFormPartials {
 public:
  // `inner` analyses the projection itself, so that its images are the projection's.
  ChainPartials(const ForwardTransformation& full, double eSquared, std::shared_ptr<const IProjection> projection,
                std::shared_ptr<const ClosedFormPartials> inner, std::shared_ptr<const RotationTransform> rotation,
                Vector2TransformPtr back, const double linear[4])
      : ClosedFormPartials(full, eSquared),
        fProjection(std::move(projection)),
        fInner(std::move(inner)),
        fRotation(std::move(rotation)),
        fBack(std::move(back)),
        fScale(PlainScale(fBack)) {
    std::copy(linear, linear + 4, fLinear);
    fTurnsOnly = !fRotation || fRotation->IsNull() || TurnsAboutTheAxis(fRotation->Matrix());
  }
  ChainPartials(const ChainPartials& other)
      : ClosedFormPartials(other),
        fProjection(other.fProjection),
        fInner(std::static_pointer_cast<const ClosedFormPartials>(other.fInner->Clone())),
        fRotation(other.fRotation),
        fBack(other.fBack),
        fScale(other.fScale),
        fTurnsOnly(other.fTurnsOnly) {
    std::copy(other.fLinear, other.fLinear + 4, fLinear);
  }
  std::shared_ptr<IProjectionAnalyzer> Clone() const override { return std::make_shared<ChainPartials>(*this); }

  bool ImageAndPartials(const SphericalCycle& p, Vector2& image, double d[4]) const override {
    double r[4];  // phi' and lambda' of the rotated point, each by phi and lambda
    Vector2 i;
    double e[4];
    bool finite;
    if (fTurnsOnly) {
      r[0] = 1, r[1] = 0, r[2] = 0, r[3] = 1;
      finite = fInner->ImageAndPartials(fRotation ? (*fRotation)(p) : p, i, e);
    } else {
      // The rotated point first, so that the wrapped projection's image waits on nothing else.
      double sinP, cosP, sinL, cosL;
      vrm::SinCosPair(vrm::Radians(p.phi), vrm::Radians(p.lambda), &sinP, &cosP, &sinL, &cosL);
      Vector3 v;
      finite = fInner->ImageAndPartials(RotatedBy(fRotation->Matrix(), p, sinP, cosP, sinL, cosL, v), i, e);
      RotationPartials(sinP, cosP, sinL, cosL, v, r);
    }
    image = fScale ? Scaled(*fScale, i) : fBack ? (*fBack)(i) : i;
    if (!finite) return false;
    // The wrapped projection's partials by the rotation's, then the plane's linear map.
    const double m[4] = {e[0] * r[0] + e[1] * r[2], e[0] * r[1] + e[1] * r[3], e[2] * r[0] + e[3] * r[2],
                         e[2] * r[1] + e[3] * r[3]};
    d[0] = fLinear[0] * m[0] + fLinear[1] * m[2];
    d[1] = fLinear[0] * m[1] + fLinear[1] * m[3];
    d[2] = fLinear[2] * m[0] + fLinear[3] * m[2];
    d[3] = fLinear[2] * m[1] + fLinear[3] * m[3];
    return std::isfinite(d[0]) && std::isfinite(d[1]) && std::isfinite(d[2]) && std::isfinite(d[3]);
  }

 protected:
  void FirstPartials(const Spherical& p, double d[4]) const override {
    Vector2 image;
    if (!ImageAndPartials(SphericalCycle(p, 0), image, d)) d[0] = d[1] = d[2] = d[3] = vrm::Nan;
  }

 private:
  // The partials r of the rotated point (phi', lambda', each by phi and lambda) from p's sines and
  // cosines and the rotated vector v; infinite at the rotated poles.
  void RotationPartials(double sinP, double cosP, double sinL, double cosL, const Vector3& v, double r[4]) const {
    const Matrix33& m = fRotation->Matrix();
    const Vector3 vPhi = Times(m, -sinP * sinL, sinP * cosL, cosP), vLambda = Times(m, cosP * cosL, cosP * sinL, 0);
    // phi' = asin z, lambda' = atan2(x, -y), with x^2 + y^2 = cos^2 phi'
    const double c2 = v.x * v.x + v.y * v.y;
    const __m128d c = _mm_set1_pd(std::sqrt(c2)), sq = _mm_set1_pd(c2);
    _mm_storeu_pd(r, _mm_div_pd(_mm_set_pd(vLambda.z, vPhi.z), c));
    _mm_storeu_pd(r + 2, _mm_div_pd(_mm_set_pd(v.x * vLambda.y - v.y * vLambda.x, v.x * vPhi.y - v.y * vPhi.x), sq));
  }

  std::shared_ptr<const IProjection> fProjection;  // keeps the inner analyzer's transformation
  std::shared_ptr<const ClosedFormPartials> fInner;
  std::shared_ptr<const RotationTransform> fRotation;
  Vector2TransformPtr fBack;
  const ScaleTransform* fScale;  // fBack, when it is a plain scale
  double fLinear[4];
  bool fTurnsOnly;
};

// The inverse of a matrix, in long double, rounded.
Matrix33 InverseOf(const Matrix33& m) {
  const long double a = m.m0, b = m.m1, c = m.m2, d = m.m3, e = m.m4, f = m.m5, g = m.m6, h = m.m7, i = m.m8;
  const long double A = e * i - f * h, B = f * g - d * i, C = d * h - e * g;
  const long double det = a * A + b * B + c * C;
  return Matrix33(double(A / det), double((c * h - b * i) / det), double((b * f - c * e) / det), double(B / det),
                  double((a * i - c * g) / det), double((c * d - a * f) / det), double(C / det),
                  double((b * g - a * h) / det), double((a * e - b * d) / det));
}

// Within this distance of the wrapped projection's antimeridian an answer stands only where the
// chain's image of it meets the target: the rotation's round trip may carry the answer across.
constexpr double kCutMargin = 1e-6;
// Nearer the rotated poles than this cosine of the rotated latitude the inverter's own steps along
// the scan line answer: the rotation turned back loses what the chain's image pins there.
constexpr double kStartCosine = 0.1;
// The rounding of the rotation turned back and forward again, in the rotated angles (radians).
constexpr double kRoundTrip = vrm::granularity;
// How far beyond a projection's rows (relative to the point's distance from the origin) a point
// must lie for its refusal to stand without the inverter.
constexpr double kRowsReach = 1e-8;

// The last answer of a chain inverse on this thread, which its inverter asks again for a start.
struct ChainAnswer {
  uint64_t owner = 0;  // the chain inverse's id
  Vector2 target;
  SphericalCycle answer;
  bool settled = false, starts = false;
};
thread_local ChainAnswer tChainAnswer;

// The rotation by the inverse m of a rotation's matrix, from the turned point u, with the cosine of
// u's latitude.
SphericalCycle TurnedBack(const Matrix33& m, const SphericalCycle& u, double& cosP) {
  SphericalCycle p(u.phi, u.lambda, 0, 0);
  double sinP, sinL, cosL;
  vrm::SinCosPair(vrm::Radians(u.phi), vrm::Radians(u.lambda), &sinP, &cosP, &sinL, &cosL);
  // The forward's row vector times the matrix, undone by the inverted matrix.
  const Vector3 b = Times(m, cosP * sinL, -cosP * cosL, sinP);
  if (std::fabs(b.z) <= 0.5) {
    vrm::Atan2AndAsin(b.x, -b.y, b.z, &p.lambda, &p.phi);
  } else {
    // Toward the poles the arcsine magnifies the rounding of z: the arctangent over the
    // parallel's radius does not.
    p.lambda = vrm::Atan2Inline(b.x, -b.y);
    p.phi = vrm::AsinInline(b.z, std::sqrt(b.x * b.x + b.y * b.y));
  }
  return p;
}

}  // namespace

// How a chain's links in front of the wrapped projection are undone, innermost first: a rotation
// by its inverted matrix, another transform by the inverse that its full projection keeps behind.
struct ChainStep {
  Matrix33 turn;
  SphericalTransformPtr inverse;  // null for a rotation
  // A turn about the polar axis alone, undone by the shift it adds to the longitudes; NaN for others.
  double shift = vrm::Nan;
};

// The links of a chain around a projection's own inverse: the steps on the sphere, innermost
// first, and the plane map behind it (offset, linear part), which `mapped` says is not the identity.
struct ChainLinks {
  std::shared_ptr<const IProjection> projection;
  // The projection's closed-form start, or null where it has none: its answers, unlike a
  // numerical inverse's, never depend on what was asked before, and beyond the map it gives
  // no location at once, where the projection's own inverter would search in vain.
  std::shared_ptr<const InverseTransformation> start;
  // The interceptor around the projection, undone around its start; null where there is none.
  ForwardInterceptorPtr interceptor;
  std::vector<ChainStep> steps;
  Vector2 offset{0, 0};
  double linear[4] = {1, 0, 0, 1};
  bool mapped = false;
};

// The inverse through a chain whose links but the wrapped projection invert in closed form: the
// plane map undone, the wrapped projection's own inverse (one Newton step on its partials after
// it), the rotation turned back by its inverted matrix. Where the wrapped projection's image of its
// answer meets the target to rounding, away from the rotated poles and antimeridian, and where the
// round trip through the rotation moves the chain's image by less than the exactness bound, the
// answer stands without the chain's forward; on the antimeridian it stands where the chain's image
// of it meets the target; elsewhere away from the rotated poles it is the inverter's start, and
// near them the inverter answers alone. Without the projection's closed-form partials (`inner`
// null) the projection's closed-form start takes the place of its inverse (undone with the
// interceptor around it, an interruption's lobes), the links may be any the chain undoes, nested
// full projections' too, and an answer stands only where the chain's image of it meets the
// target; beyond the rows of a projection whose rows narrow toward the poles, or the outline of one
// bounded by its outer meridians, farther than any image the inverter takes may miss, the refusal
// stands; the inverter answers alone elsewhere, and within the outline of a projection without a
// start.
class ChainInverse : public InverseTransformation {
 public:
  ChainInverse(const FullProjection& chain, std::shared_ptr<const IProjection> projection,
               std::shared_ptr<const ClosedFormPartials> inner, std::shared_ptr<const RotationTransform> rotation,
               Vector2TransformPtr back, const double linear[4])
      : fChain(chain), fProjection(std::move(projection)), fInner(std::move(inner)), fRotation(std::move(rotation)) {
    if (fRotation && fRotation->IsNull()) fRotation.reset();
    if (fRotation) fBackMatrix = InverseOf(fRotation->Matrix());
    SetPlaneMap(back && !back->IsNull() ? (*back)(Vector2(0, 0)) : Vector2(0, 0), linear, back && !back->IsNull());
  }
  ChainInverse(const FullProjection& chain, ChainLinks links)
      : fChain(chain),
        fProjection(std::move(links.projection)),
        fStart(std::move(links.start)),
        fInterceptor(std::move(links.interceptor)),
        fSteps(std::move(links.steps)) {
    SetPlaneMap(links.offset, links.linear, links.mapped);
    const auto* rows = dynamic_cast<const Projection*>(fProjection.get());
    if (rows && fStart && rows->RowsNarrowTowardThePoles())
      fRows = rows;
    else if (rows && (!fInterceptor || typeid(*fInterceptor) == typeid(NullForwardInterceptor)))
      // Lobes split rows, not an outline of outer meridians.
      fMeridians = OuterMeridians::Of(*rows);
  }
  // Without a start only an outline can tell: the refusals beyond it.
  bool Usable() const {
    return fInvertible && std::isfinite(fOffset.x) && std::isfinite(fOffset.y) && (fInner || fStart || fMeridians);
  }
  // Whether the inverter's scan-line prediction takes the settled answers. Without the closed-form
  // start the inverter answers the others from its own history alone, as it would on its own.
  bool Predicts() const { return fInner != nullptr; }

  // The answer for v, with `settled` set where it stands unchecked.
  SphericalCycle Inverse(const Vector2& v, bool& settled) const {
    settled = false;
    ChainAnswer& last = tChainAnswer;
    if (last.owner == fId.value && v.x == last.target.x && v.y == last.target.y) {
      settled = last.settled;
      return last.answer;
    }
    // The answer is returned from registers, not loaded back from the record just stored; each
    // mode keeps its own return, which a join of the two would assemble through the stack.
    if (!fInner) {
      const SphericalCycle answer = Checked(v, settled);
      Record(last, v, answer, settled, false);
      return answer;
    }
    bool starts = false;
    const SphericalCycle answer = Answer(v, settled, starts);
    Record(last, v, answer, settled, starts);
    return answer;
  }
  SphericalCycle operator()(const Vector2& v) const override {
    bool settled;
    const SphericalCycle p = Inverse(v, settled);
    return settled || tChainAnswer.starts ? p : SphericalCycle();
  }

 private:
  void Record(ChainAnswer& last, const Vector2& v, const SphericalCycle& answer, bool settled, bool starts) const {
    last.owner = fId.value;
    last.target = v;
    // Field by field: a copy of the whole record would load across the answer's separate stores,
    // which the processor cannot forward.
    last.answer.phi = answer.phi;
    last.answer.lambda = answer.lambda;
    last.answer.height = answer.height;
    last.answer.cycle = answer.cycle;
    last.settled = settled;
    last.starts = starts;
  }
  void SetPlaneMap(const Vector2& offset, const double linear[4], bool mapped) {
    const double det = linear[0] * linear[3] - linear[1] * linear[2];
    fInvertible = det != 0 && std::isfinite(det);
    if (mapped) {
      fOffset = offset;
      fInverse[0] = linear[3] / det, fInverse[1] = -linear[1] / det;
      fInverse[2] = -linear[2] / det, fInverse[3] = linear[0] / det;
      fPlaneMap = true;
    }
    // The plane map's largest stretch, by its rows, and its inverse's bound on lengths.
    fStretch = std::max(std::fabs(linear[0]) + std::fabs(linear[1]), std::fabs(linear[2]) + std::fabs(linear[3]));
    fInverseNorm = mapped ? std::hypot(std::hypot(fInverse[0], fInverse[1]), std::hypot(fInverse[2], fInverse[3])) : 1;
  }
  Vector2 Unmapped(const Vector2& v) const {
    if (!fPlaneMap) return v;
    const Vector2 r = v - fOffset;
    return Vector2(fInverse[0] * r.x + fInverse[1] * r.y, fInverse[2] * r.x + fInverse[3] * r.y);
  }

  // The projection's closed-form start with the links undone, settled where the chain's image of
  // it meets the target.
  [[gnu::always_inline]] SphericalCycle Checked(const Vector2& v, bool& settled) const {
    const Vector2 w = Unmapped(v);
    const SphericalCycle u = !fStart ? SphericalCycle() : fInterceptor ? fInterceptor->Undone(w, *fStart) : (*fStart)(w);
    if (!InStandardGeographicRange(u)) {
      // Beyond the rows by more than any answer's image may miss, carried back through the plane
      // map, there is nothing for the inverter to find: the refusal stands.
      if (fRows || fMeridians) {
        const double miss = kInverseBound * std::max(1.0, v.Length()) * fInverseNorm;
        const double reach = 4 * miss + kRowsReach * std::max(1.0, w.Length());
        if (!fRows)
          settled = fMeridians->Beyond(w, reach);
        else if (fInterceptor)
          settled = fInterceptor->Beyond(w, reach, WidestRowWithin(*fRows, *fStart, w.y, reach));
        else
          settled = BeyondTheRows(*fRows, *fStart, w, reach);
      }
      return SphericalCycle();
    }
    SphericalCycle p(u.phi, u.lambda, 0, 0);
    double cosP;
    for (const ChainStep& step : fSteps) {
      if (step.inverse)
        p = (*step.inverse)(p);
      else if (!std::isnan(step.shift))
        p.lambda = RotationTransform::TurnedLongitude(p.lambda, -step.shift);
      else
        p = TurnedBack(step.turn, p, cosP);
      if (!InStandardGeographicRange(p)) return SphericalCycle();
    }
    settled = ExactImage(fChain(p, false), v);
    return p;
  }

  SphericalCycle Answer(const Vector2& v, bool& settled, bool& starts) const {
    starts = false;
    const Vector2 w = Unmapped(v);
    // The wrapped projection's inverter leaves its answer's image and partials on the thread.
    KeptInversion& kept = ThisThreadsKeptInversion();
    kept.partials = nullptr;
    SphericalCycle u = (*fProjection)(w);
    if (!InStandardGeographicRange(u)) return SphericalCycle();
    Vector2 image;
    double d[4];
    bool imaged;
    if (kept.partials && Equivalent(kept.partials) && SameBits(kept.phi, u.phi) && SameBits(kept.lambda, u.lambda) &&
        SameBits(kept.height, u.height) && kept.cycle == u.cycle) {
      image = Vector2(kept.image[0], kept.image[1]);
      std::copy(kept.d, kept.d + 4, d);
      imaged = true;
    } else {
      imaged = fInner->ImageAndPartials(u, image, d);
    }
    const bool exact = imaged && ExactImage(image, w);
    if (exact) {
      // One step of the wrapped projection's Newton iteration takes its answer to rounding.
      const double det = d[0] * d[3] - d[1] * d[2];
      const Vector2 r = w - image;
      if (det != 0 && std::isfinite(det) && (r.x != 0 || r.y != 0)) {
        const SphericalCycle q(u.phi + (d[3] * r.x - d[1] * r.y) / det, u.lambda + (d[0] * r.y - d[2] * r.x) / det,
                               0, 0);
        if (InStandardGeographicRange(q)) u = q;
      }
    }
    double cosP;
    SphericalCycle p = Back(u, cosP);
    if (!exact || !InStandardGeographicRange(p) || !(std::fabs(cosP) >= kStartCosine)) return p;
    if (!(vrm::pi - std::fabs(u.lambda) >= kCutMargin)) {
      // On the cut the rotation's round trip may carry the image to the other edge: the answer
      // stands where the chain's image of it meets the target, moved inward by a few units if need be.
      for (int k = 0; k <= 4; ++k) {
        const double inward = k == 0 ? 0 : std::ldexp(vrm::pi * vrm::granularity, k);
        const SphericalCycle w(u.phi, std::copysign(std::min(std::fabs(u.lambda), vrm::pi - inward), u.lambda), 0, 0);
        const SphericalCycle q = Back(w, cosP);
        if (InStandardGeographicRange(q) && ExactImage(fChain(q, false), v)) {
          settled = true;
          return q;
        }
      }
      return p;
    }
    starts = true;
    // The round trip moves the rotated point by a few units of rounding, the longitude by their
    // quotient by the parallel's radius; the wrapped projection's partials and the plane map carry
    // that to the image.
    const double turn = fRotation ? 1 + 1 / std::fabs(cosP) : 1;
    const double spread =
        fStretch * turn * std::max(std::fabs(d[0]) + std::fabs(d[1]), std::fabs(d[2]) + std::fabs(d[3]));
    if (!(spread * kRoundTrip <= kExactImageBound * std::max(1.0, v.Length()))) return p;
    settled = true;
    return p;
  }

  // Whether an analyzer's images and partials are fInner's: of the same class and transformation.
  bool Equivalent(const ClosedFormPartials* a) const {
    return &a->Transformation() == &fInner->Transformation() && typeid(*a) == typeid(*fInner) &&
           SameBits(a->ESquared(), fInner->ESquared());
  }

  // The rotation turned back from the wrapped projection's answer u, with the cosine of u's latitude.
  SphericalCycle Back(const SphericalCycle& u, double& cosP) const {
    if (fRotation) return TurnedBack(fBackMatrix, u, cosP);
    cosP = std::cos(u.phi);
    return SphericalCycle(u.phi, u.lambda, 0, 0);
  }

  const FullProjection& fChain;  // the projection that holds this inverse
  std::shared_ptr<const IProjection> fProjection;
  std::shared_ptr<const ClosedFormPartials> fInner;
  std::shared_ptr<const RotationTransform> fRotation;
  std::shared_ptr<const InverseTransformation> fStart;  // without fInner, the projection's start, if any
  ForwardInterceptorPtr fInterceptor;                   // without fInner, around the start
  std::vector<ChainStep> fSteps;                        // without fInner
  const Projection* fRows = nullptr;  // fProjection where its rows tell
  std::shared_ptr<const OuterMeridians> fMeridians;  // else fProjection's outline, where it tells
  Matrix33 fBackMatrix;  // the rotation's matrix inverted
  Vector2 fOffset{0, 0};
  double fInverse[4] = {1, 0, 0, 1};
  double fStretch = 1;
  double fInverseNorm = 1;  // the Frobenius norm of the plane map's inverse
  bool fPlaneMap = false;
  bool fInvertible = true;
  const InstanceId fId;  // keys the threads' last answers
};

namespace {

// The links of a chain that the wrapped projection's own inverse inverts with them undone: at each
// level a rotation, a transform with its inverse behind or nothing in front, a linear plane map or
// nothing behind, down through nested full projections, and an interceptor only around the
// projection itself; false for others.
bool CheckedLinks(const FullProjection& chain, ChainLinks& links) {
  std::vector<ChainStep> fronts;  // outermost first
  // The plane maps behind, composed outermost first.
  double l[4] = {1, 0, 0, 1};
  Vector2 o(0, 0);
  bool mapped = false;
  for (const FullProjection* level = &chain;;) {
    ForwardInterceptorPtr interceptor = level->ForwardComputation();
    if (const SphericalTransformPtr front = level->ForwardFrontTransform(); front && !front->IsNull()) {
      if (const RotationTransform* rotation = PlainRotation(front.get()))
        fronts.push_back({InverseOf(rotation->Matrix()), nullptr, rotation->LongitudeShift()});
      else if (SphericalTransformPtr inverse = level->InverseBackTransform())
        fronts.push_back({Matrix33(), std::move(inverse)});
      else
        return false;
    }
    if (const Vector2TransformPtr back = level->ForwardBackTransform(); back && !back->IsNull()) {
      double b[4];
      if (!LinearPart(*back, b)) return false;
      const Vector2 c = (*back)(Vector2(0, 0));
      o = Vector2(l[0] * c.x + l[1] * c.y + o.x, l[2] * c.x + l[3] * c.y + o.y);
      const double n[4] = {l[0] * b[0] + l[1] * b[2], l[0] * b[1] + l[1] * b[3], l[2] * b[0] + l[3] * b[2],
                           l[2] * b[1] + l[3] * b[3]};
      std::copy(n, n + 4, l);
      mapped = true;
    }
    const std::shared_ptr<IProjection> wrapped = level->Get();
    const auto* inner = dynamic_cast<const IFullProjection*>(wrapped.get());
    if (!inner) {
      links.projection = wrapped;
      if (const auto* own = dynamic_cast<const Projection*>(wrapped.get())) links.start = own->NewInverseStart();
      links.interceptor = std::move(interceptor);
      break;
    }
    if (interceptor) return false;
    level = dynamic_cast<const FullProjection*>(inner);
    if (!level || typeid(*level) != typeid(FullProjection)) return false;
  }
  links.steps.assign(fronts.rbegin(), fronts.rend());
  links.offset = o;
  std::copy(l, l + 4, links.linear);
  links.mapped = mapped;
  return true;
}

}  // namespace

FullProjection::FullProjection(std::shared_ptr<IProjection> projection, std::shared_ptr<const Datum> datum)
    : fProjection(std::move(projection)),
      fRowProjection(dynamic_cast<const Projection*>(fProjection.get())),
      fDatum(std::move(datum)),
      fBounds(fProjection->GetBounds()),
      fGlobalRegionMap(GlobalRegionMap()),
      fRegionMap(fGlobalRegionMap),
      fShared(NewProjectionShared()),
      fAnalyticInverse(fProjection->HasInverse()),
      fNested(dynamic_cast<const IFullProjection*>(fProjection.get())) {}

FullProjection::FullProjection(const FullProjection& source)
    : IFullProjection(),
      std::enable_shared_from_this<FullProjection>(),
      fProjection(source.fProjection->Clone()),
      fRowProjection(dynamic_cast<const Projection*>(fProjection.get())),
      fDatum(source.fDatum ? std::shared_ptr<const Datum>(source.fDatum->Clone()) : nullptr),
      fForwardInterceptor(source.fForwardInterceptor ? source.fForwardInterceptor->Clone() : nullptr),
      fInverseInterceptor(source.fInverseInterceptor ? source.fInverseInterceptor->Clone() : nullptr),
      fForwardFront(source.fForwardFront),
      fForwardBack(source.fForwardBack),
      fInverseFront(source.fInverseFront),
      fInverseBack(source.fInverseBack),
      fBounds(source.GetBoundsImpl()),
      fGlobalRegionMap(source.fGlobalRegionMap),
      fRegionMap(source.fRegionMap),
      fRestrictionPath(source.fRestrictionPath),
      fShared(NewProjectionSharedClient(source.fShared)),
      fCrop(source.fCrop),
      fRestrictDomain(source.fRestrictDomain),
      fAnalyticInverse(source.fAnalyticInverse),
      fNested(dynamic_cast<const IFullProjection*>(fProjection.get())),
      fCropSet(source.fCropSet),
      fWholeSphere(source.fWholeSphere) {
  FindShortcuts();
}

void FullProjection::FindShortcuts() {
  fFrontRotation = PlainRotation(fForwardFront.get());
  // A rotation whose matrix leaves the polar axis is never one of its shortcuts.
  fFrontByMatrix = fFrontRotation && !TurnsAboutTheAxis(fFrontRotation->Matrix());
  fFrontShift = fFrontRotation ? fFrontRotation->LongitudeShift() : vrm::Nan;
  fBackScale = PlainScale(fForwardBack);
  const auto* inner = dynamic_cast<const FullProjection*>(fProjection.get());
  const bool turns = LongitudeTurn(fForwardFront.get()) && !fFrontByMatrix;
  fTurnedBase = turns && inner && typeid(*inner) == typeid(FullProjection) ? inner : nullptr;
}

void FullProjection::SetForwardFrontTransformImpl(SphericalTransformPtr t) {
  fForwardFront = std::move(t);
  FindShortcuts();
}

Vector2 FullProjection::Forward(const SphericalCycle& p, const IFullProjection* nestedChecked, bool check) const {
  const auto behind = [&](const SphericalCycle& q) {
    Vector2 r;
    if (nestedChecked)
      // The turned base's call is final: made without dispatch.
      r = nestedChecked == fTurnedBase ? (*fTurnedBase)(q, check) : (*nestedChecked)(q, check);
    else if (fForwardInterceptor)
      r = (*fForwardInterceptor)(q, *fProjection);
    else if (!fBackScale && !fForwardBack)
      return (*fProjection)(q);
    else
      r = (*fProjection)(q);
    if (fBackScale) return Scaled(*fBackScale, r);
    return fForwardBack ? (*fForwardBack)(r) : r;
  };
  // The turned point is made where it is kept, and the point passes on by reference where the
  // front leaves it as it is: a copy would load across the fields' separate stores, which the
  // processor cannot forward to it, and stall the loads of the projection behind.
  if (fFrontByMatrix) {
    double sinP, cosP, sinL, cosL;
    vrm::SinCosPair(vrm::Radians(p.phi), vrm::Radians(p.lambda), &sinP, &cosP, &sinL, &cosL);
    Vector3 v;
    const SphericalCycle turned = RotatedBy(fFrontRotation->Matrix(), p, sinP, cosP, sinL, cosL, v);
    return behind(turned);
  }
  if (!std::isnan(fFrontShift)) {
    const SphericalCycle turned(p.phi, RotationTransform::TurnedLongitude(p.lambda, fFrontShift), p.height, p.cycle);
    return behind(turned);
  }
  if (fFrontRotation ? !fFrontRotation->IsNull() : fForwardFront != nullptr) {
    const SphericalCycle turned =
        fFrontRotation ? fFrontRotation->RotationTransform::operator()(p) : (*fForwardFront)(p);
    return behind(turned);
  }
  return behind(p);
}

Vector2 FullProjection::operator()(const SphericalCycle& p) const {
  if (fRestrictDomain && Outside(p)) return Vector2();
  return Forward(p, nullptr, false);
}

Vector2 FullProjection::operator()(const SphericalCycle& p, bool check) const {
  if (check && Outside(p)) return Vector2();
  return Forward(p, fForwardInterceptor ? nullptr : Nested(), check);
}

bool FullProjection::ForwardLatitudePart(double phi, LatitudePart& part) const {
  if (fForwardInterceptor) return false;
  // The turn keeps the latitude.
  if (fTurnedBase) return fTurnedBase->ForwardLatitudePart(phi, part);
  const Projection* row = PlainRow();
  return row && row->ForwardLatitudePart(phi, part);
}

Vector2 FullProjection::ForwardDirectAtLatitude(const SphericalCycle& p, const LatitudePart& part) const {
  if (fRestrictDomain && Outside(p)) return Vector2();
  auto at = [&] {
    return fTurnedBase ? fTurnedBase->ForwardDirectAtLatitude(fFrontRotation->RotationTransform::operator()(p), part)
                       : fRowProjection->ForwardAtLatitude(p, part);
  };
  // Without a plane transform the row projection's answer is returned as it comes, never
  // stored and loaded again as one vector.
  if (!fBackScale && !fForwardBack) return at();
  const Vector2 r = Unpaired(at());
  if (fBackScale) return Scaled(*fBackScale, r);
  return fForwardBack ? (*fForwardBack)(r) : r;
}

bool FullProjection::ForwardSeparates() const {
  // A restriction to the whole sphere, or without a region, leaves every valid point inside.
  const bool restricts = fRestrictDomain && fRegionMap && !fWholeSphere;
  if (fForwardInterceptor || restricts || (fForwardBack && !fBackScale)) return false;
  // A turn of the longitudes in front of a wrapped FullProjection, whose forward is its ForwardDirect.
  if (fTurnedBase) return fTurnedBase->ForwardSeparates();
  const Projection* row = PlainRow();
  return row && row->ForwardSeparates();
}

SphericalCycle FullProjection::ApplyForwardTransformsImpl(const SphericalCycle& p) const {
  if (fRestrictDomain && Outside(p)) return SphericalCycle();
  SphericalCycle q = fForwardFront ? (*fForwardFront)(p) : p;
  if (fForwardInterceptor) q = (*fForwardInterceptor)(q);
  if (const IFullProjection* nested = Nested()) q = nested->ApplyForwardTransforms(q);
  return q;
}

SphericalCycle FullProjection::operator()(const Vector2& v) const {
  if (fAnalyticInverse) {
    const Vector2 w = fInverseFront ? (*fInverseFront)(v) : v;
    const SphericalCycle s = fInverseInterceptor ? (*fInverseInterceptor)(w, *fProjection) : (*fProjection)(w);
    return fInverseBack ? (*fInverseBack)(s) : s;
  }
  fInverseOnce.execute([this] { SetupInverse(); });
  FetchTreeFirst(fTreeFetched, *fShared, this);
  if (fChainInverse) {
    bool settled;
    const SphericalCycle s = fChainInverse->Inverse(v, settled);
    if (settled) {
      // A refusal leaves the inverter's history as its own refusal would.
      if (fChainInverse->Predicts() || s.IsNan()) fChainInverter->Remember(v, s);
      return s;
    }
  }
  return (*fInverse)(v);
}

void FullProjection::InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const {
  if (!fAnalyticInverse || fInverseFront || fInverseInterceptor || !fRowProjection)
    return IFullProjection::InverseRowImpl(x, y, count, out);
  fRowProjection->InverseRow(x, y, count, out);
  if (fInverseBack)
    for (uint32_t i = 0; i < count; ++i) out[i] = (*fInverseBack)(out[i]);
}

void FullProjection::SetupInverse() const {
  const std::shared_ptr<const IProjectionAnalyzer> partials = ChainedPartials();
  std::shared_ptr<const RotationTransform> rotation;
  std::shared_ptr<const ClosedFormPartials> inner;
  double linear[4];
  ChainLinks links;
  if (ClosedFormLinks(rotation, inner, linear)) {
    auto chain = std::make_shared<ChainInverse>(*this, fProjection, inner, rotation, fForwardBack, linear);
    if (chain->Usable()) fChainInverse = std::move(chain);
  } else if (CheckedLinks(*this, links)) {
    auto chain = std::make_shared<ChainInverse>(*this, std::move(links));
    if (chain->Usable()) fChainInverse = std::move(chain);
  }
  fInverse = NewNumericalInverse(*this, std::make_shared<FPDTFactory>(fShared, weak_from_this()), partials,
                                 fChainInverse);
  if (fChainInverse) fChainInverter = static_cast<const TransformationInverter*>(fInverse.get());
}

bool FullProjection::ClosedFormLinks(std::shared_ptr<const RotationTransform>& rotation,
                                     std::shared_ptr<const ClosedFormPartials>& inner, double linear[4]) const {
  if (fForwardInterceptor || fNested) return false;
  rotation = std::dynamic_pointer_cast<const RotationTransform>(fForwardFront);
  if (fForwardFront && !rotation) return false;
  linear[0] = 1, linear[1] = 0, linear[2] = 0, linear[3] = 1;
  if (fForwardBack && !LinearPart(*fForwardBack, linear)) return false;
  const std::shared_ptr<const IProjectionAnalyzer> analyzer = fProjection->GetAnalyzer();
  const auto* own = dynamic_cast<const ClosedFormPartials*>(analyzer.get());
  if (!own || &own->Transformation() != static_cast<const ForwardTransformation*>(fProjection.get())) return false;
  inner = std::static_pointer_cast<const ClosedFormPartials>(own->Clone());
  return true;
}

std::shared_ptr<const IProjectionAnalyzer> FullProjection::ChainedPartials() const {
  std::shared_ptr<const RotationTransform> rotation;
  std::shared_ptr<const ClosedFormPartials> inner;
  double linear[4];
  if (!ClosedFormLinks(rotation, inner, linear)) return nullptr;
  return std::make_shared<ChainPartials>(*this, fDatum ? fDatum->ESquared() : 0.0, fProjection, std::move(inner),
                                         std::move(rotation), fForwardBack, linear);
}

PlanePathListPtr FullProjection::GetBoundsImpl() const { return SharingOwner(fBounds, weak_from_this().lock()); }

bool FullProjection::InDomainImpl(const SphericalCycle& p) const {
  if (fRestrictDomain && fRestrictionPath && Outside(p)) return false;
  return fProjection->InDomain(fForwardFront ? (*fForwardFront)(p) : p);
}

std::shared_ptr<const IProjectionAnalyzer> FullProjection::GetAnalyzerImpl() const {
  fAnalyzerOnce.execute([this] {
    const bool configured = fForwardInterceptor || fInverseInterceptor || fForwardFront || fForwardBack ||
                            fInverseFront || fInverseBack || fNested;
    fAnalyzer = configured ? NewProjectionAnalyzer(*this, fDatum ? fDatum->ESquared() : 0.0)
                           : fProjection->GetAnalyzer();
  });
  const std::shared_ptr<const FullProjection> self = weak_from_this().lock();
  return self ? std::shared_ptr<const IProjectionAnalyzer>(self, fAnalyzer.get()) : fAnalyzer;
}

void FullProjection::SetForwardComputationImpl(ForwardInterceptorPtr f) {
  fForwardInterceptor = std::move(f);
  fAnalyticInverse = false;
}

void FullProjection::SetInverseComputationImpl(InverseInterceptorPtr i) {
  fInverseInterceptor = std::move(i);
  fAnalyticInverse = true;
}

void FullProjection::SetForwardBackTransformImpl(Vector2TransformPtr t) {
  fForwardBack = std::move(t);
  FindShortcuts();
  if (fForwardBack) fBounds = TransformBounds(fBounds, fForwardBack);
}

void FullProjection::SetBoundsImpl(PlanePathListPtr bounds) {
  fBounds = fForwardBack ? TransformBounds(bounds, fForwardBack) : std::move(bounds);
}

bool FullProjection::WarpsImpl() const {
  const IFullProjection* nested = Nested();
  return (nested && nested->Warps()) || (fForwardBack && fForwardBack->Warps()) ||
         (fForwardInterceptor && fForwardInterceptor->Warps());
}

bool FullProjection::ReversesImpl() const {
  const IFullProjection* nested = Nested();
  const bool a = nested && nested->Reverses(), b = fForwardBack && fForwardBack->Reverses(),
             c = fForwardInterceptor && fForwardInterceptor->Reverses();
  return a ^ b ^ c;
}

void FullProjection::SetDomainRestrictionPathImpl(std::shared_ptr<const UserPath> path) {
  fRestrictionPath = std::move(path);
  if (fRestrictionPath) {
    fRegionMap = IRegionMap::New(fRestrictionPath);
    // A boundary without rings about a valid point fills its map with interior.
    fWholeSphere =
        fRestrictionPath->GetRings().empty() && InStandardGeographicRange(fRestrictionPath->InsidePoint());
  } else {
    fRestrictDomain = false;
    fRegionMap.reset();
    fWholeSphere = false;
  }
}

bool FullProjection::RestrictDomainImpl(bool restrict) {
  const bool previous = fRestrictDomain;
  fRestrictDomain = restrict;
  return previous;
}

void FullProjection::SetCropRectImpl(const Rect2& r) {
  if (!std::isnan(r.x0) && !std::isnan(r.y0) && !std::isnan(r.x1) && !std::isnan(r.y1)) {
    fCrop = r;
    fCropSet = true;
  } else {
    fCropSet = false;
  }
}

std::shared_ptr<FullProjection> NewFullProjection(std::shared_ptr<IProjection> projection,
                                                  std::shared_ptr<const Datum> datum) {
  return std::make_shared<FullProjection>(std::move(projection), std::move(datum));
}
