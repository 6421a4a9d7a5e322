#pragma once
// The pseudocylindric family: equatorial spherical projections whose parallels are
// straight lines. Shared helpers first, then each projection's classes and its
// descriptor in registration order; the family's one registration table is in
// Pseudocylindrics.cpp.
#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "AspectList.h"
#include "Coordinates.h"
#include "GeographicRange.h"
#include "Interruption.h"
#include "Projection.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionClass.h"
#include "ProjectionDescriptor.h"
#include "ProjectionOutlines.h"
#include "ProjectionParameters.h"
#include "Transcendental.h"
#include "UserPathSpec.h"
#include "VrmBase.h"

// ===========================================================================
// Shared helpers

namespace pseudocylindrics {

inline constexpr IProjectionDescriptor::Version kVersion = 768;
// The relative tolerance of the auxiliary-angle iterations: sqrt(2^-53).
inline constexpr double kTolerance = 1.0536712127723509e-8;
// No auxiliary-angle iteration takes more steps than this.
inline constexpr int kNewtonStepCap = 100;
inline constexpr double kInverseTwoPi = 1 / vrm::twoPi;
inline constexpr double kSqrt2 = 1.4142135623730951;
inline constexpr double kHalfSqrt2 = 0.7071067811865476;

// What a row of ordinate y shares where the latitude is the ordinate's alone and x is the
// longitude times the parallel's scale: its latitude (NaN off the map) and that scale.
struct ScaledRow {
  double phi, xScale;
};

// Defines the started inverse and the row inverse of a class whose `RowAt(y)` gives its
// ScaledRow: the latitude once a row, each longitude x / xScale, then the closed-form finish.
#define VRM_INVERSE_FROM_SCALED_ROWS(Self)                                                           \
  SphericalCycle Self::InverseStart(const Vector2& p) const {                                        \
    const pseudocylindrics::ScaledRow row = RowAt(p.y);                                              \
    return Location(row.phi, InverseLongitude(p.x / row.xScale));                                    \
  }                                                                                                  \
  void Self::InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const {  \
    const pseudocylindrics::ScaledRow row = RowAt(y);                                                \
    for (uint32_t i = 0; i < count; ++i) {                                                           \
      const SphericalCycle start = Location(row.phi, InverseLongitude(x[i] / row.xScale));           \
      out[i] = WithinRange(ClosedFormInverse(start, Vector2(x[i], y)));                              \
    }                                                                                                \
  }

// The longitude a forward formula evaluates: wrapped into [-pi, pi) when outside
// [-pi, pi], then moved by whole turns for the cycle count. For lambda > 0 the
// counts 0, 1, 2, 3, 4 give lambda, lambda - 2pi, lambda + 2pi, lambda - 4pi, ...;
// for lambda <= 0 the signs are the other way round.
inline double CycleLongitude(double lambda, int32_t cycle) {
  if (lambda < -vrm::pi || lambda > vrm::pi) lambda -= std::floor((lambda + vrm::pi) * kInverseTwoPi) * vrm::twoPi;
  const uint32_t k = (uint32_t(cycle) + 1u) >> 1;
  const bool odd = (uint32_t(cycle) & 1u) != 0;
  const double shift = vrm::twoPi * double(k);
  return odd == (lambda <= 0) ? lambda + shift : lambda - shift;
}

// The three forward conventions of the family.
// Wrapping forward: no domain test; the longitude wrapped and shifted for its cycle.
inline double WrappingLongitude(const SphericalCycle& p) { return CycleLongitude(p.lambda, p.cycle); }
// Domain-checked forward: outside the generic domain the point maps to NoPoint();
// inside, the longitude is used as given and the cycle ignored.
inline bool InDomain(const SphericalCycle& p) { return InStandardGeographicRange(p); }
// Domain-checked forward with cycle shift: false outside the domain, else the
// shifted longitude in lambda.
inline bool DomainCheckedLongitude(const SphericalCycle& p, double& lambda) {
  if (!InStandardGeographicRange(p)) return false;
  lambda = CycleLongitude(p.lambda, p.cycle);
  return true;
}

inline Vector2 NoPoint() { return Vector2(vrm::Nan, vrm::Nan); }
inline SphericalCycle NoLocation() { return SphericalCycle(vrm::Nan, vrm::Nan, 0, 0); }
// An inverse result: both coordinates, or NaN for both when either is NaN.
inline SphericalCycle Location(double phi, double lambda) {
  if (std::isnan(phi) || std::isnan(lambda)) return NoLocation();
  return SphericalCycle(phi, lambda, 0, 0);
}

// The family's Newton rule: theta <- theta - step(theta) from theta0, where step
// returns f(theta)/f'(theta). One more step is taken after the first whose
// previous step was within tolerance * |theta|; a NaN ends the loop after its
// step, and so does the step cap.
template <class Step>
double NewtonRule(double theta0, double tolerance, Step&& step) {
  double delta = HUGE_VAL, theta = theta0;
  for (int i = 0; i < kNewtonStepCap; ++i) {
    const bool more = std::fabs(delta) > tolerance * std::fabs(theta);
    delta = step(theta);
    theta -= delta;
    if (!more) break;
  }
  return theta;
}

// The rule with steps that take the sine and cosine of theta into s and c: afterwards s and c
// are those of the answer, the last step's moved by that step to first order (exact to
// rounding for a converged rule, whose last step is far below the tolerance), else computed.
// The steps' sines and cosines come inline.
template <class Step>
double NewtonRuleSinCos(double theta0, double tolerance, double& s, double& c, Step&& step) {
  double last = vrm::Nan;
  const double theta = NewtonRule(theta0, tolerance, [&](double t) {
    vrm::SinCosInline(vrm::Radians(t), &s, &c);
    last = t;
    return step(t, s, c);
  });
  const double d = last - theta;
  if (std::fabs(d) < 1e-8) {
    const double s0 = s;
    s = s0 - c * d;
    c += s0 * d;
  } else {
    vrm::SinCosInline(vrm::Radians(theta), &s, &c);
  }
  return theta;
}

// The sine and cosine of a + d from those of a, to second order in d (exact to rounding for
// |d| below about 1e-7, where d^3 / 6 lies below it).
inline void TurnSinCos(double d, double& s, double& c) {
  const double h = 0.5 * d * d, s0 = s;
  s = s0 + (c * d - s0 * h);
  c = c - (s0 * d + c * h);
}

// NewtonRuleSinCos where a step's sine and cosine come from the previous step's, turned through
// the step d to second order, when |d| < 1e-7 (so that what is left, d^3 / 6, lies below
// rounding), else computed; s and c of the answer likewise.
template <class Step>
double NewtonRuleTurning(double theta0, double tolerance, double& s, double& c, Step&& step) {
  double last = vrm::Nan;
  const auto turn = [&](double t) {
    const double d = t - last;
    if (std::fabs(d) < 1e-7) {
      TurnSinCos(d, s, c);
    } else {
      vrm::SinCosInline(vrm::Radians(t), &s, &c);
    }
    last = t;
  };
  const double theta = NewtonRule(theta0, tolerance, [&](double t) {
    turn(t);
    return step(t, s, c);
  });
  turn(theta);
  return theta;
}

// The rule with steps that take the sine and cosine of 2 theta, turned from the previous step's
// as in NewtonRuleTurning where the double angle moved by less than 1e-7: afterwards s and c are
// those of the answer theta, in [-pi/2, pi/2], from the last step's double angle by the
// half-angle formulas (the larger of the two from its root, the other from sin 2 theta), moved
// by that step to first order; else, or beyond pi/2, computed.
template <class Step>
double NewtonRuleHalfAngle(double theta0, double tolerance, double& s, double& c, Step&& step) {
  double last = vrm::Nan, s2 = vrm::Nan, c2 = vrm::Nan;
  const double theta = NewtonRule(theta0, tolerance, [&](double t) {
    const double d2 = 2 * (t - last);
    if (std::fabs(d2) < 1e-7) {
      TurnSinCos(d2, s2, c2);
    } else {
      vrm::SinCosInline(vrm::Radians(2 * t), &s2, &c2);
    }
    last = t;
    return step(t, s2, c2);
  });
  const double d = last - theta;
  if (std::fabs(d) < 1e-8 && std::fabs(last) <= vrm::piHalf) {
    double s0, c0;
    if (c2 >= 0) {
      c0 = std::sqrt((1 + c2) / 2);
      s0 = s2 / (2 * c0);
    } else {
      s0 = std::copysign(std::sqrt((1 - c2) / 2), last);
      c0 = s2 / (2 * s0);
    }
    s = s0 - c0 * d;
    c = c0 + s0 * d;
  } else {
    vrm::SinCos(theta, &s, &c);
  }
  return theta;
}

// A start for Newton's rule on f(theta) = target, f odd and increasing on [0, top]: f's inverse
// read from a table computed once, in w = (f(top) - |target|)^(1/order), where order is that of
// the zero of f(top) - f at top (1 where f'(top) > 0, 3 where f' has a double zero there), so
// that the table is smooth in w, by the cubic through the four nodes about w; near 0,
// target / f'(0). Within some 1e-10 of the root, so that the rule mostly ends in two steps.
class NewtonStartTable {
 public:
  NewtonStartTable(const std::function<double(double)>& f, double top, int order);
  inline double operator()(double target) const;
  static double OrderRoot(double w, int order) {
    return order == 1 ? w : order == 2 ? std::sqrt(w) : std::cbrt(w);
  }

 private:
  static constexpr int kNodes = 1024;
  double fTop, fFTop, fInverseStep, fInverseSlope, fLinearBound;
  int fOrder;
  double fB[kNodes + 2];  // top - theta at w = i / fInverseStep
};

// Inline, for the iterations' chains of latency.
double NewtonStartTable::operator()(double target) const {
  const double a = std::fabs(target);
  if (!(a >= fLinearBound)) return target * fInverseSlope;  // NaN stays NaN
  // Not fmax, which is a library call here.
  const double gap = fFTop - a;
  const double u = OrderRoot(gap > 0 ? gap : 0.0, fOrder) * fInverseStep;
  const int j = std::clamp(int(u) - 1, 0, kNodes - 2);
  const double t = u - j, t1 = t - 1, t2 = t - 2, t3 = t - 3;
  const double b = (fB[j + 3] * t * t1 * t2 - fB[j] * t1 * t2 * t3) / 6 +
                   (fB[j + 1] * t * t2 * t3 - fB[j + 2] * t * t1 * t3) / 2;
  return std::copysign(fTop - b, target);
}

// The table of the Mollweide auxiliary angle, 2 theta + sin 2 theta = pi sin phi.
const NewtonStartTable& MollweideStartTable();
// The table of theta + sin theta on [0, pi/2] (Eckert VI, Nell).
const NewtonStartTable& SineSumStartTable();

// 2 theta + sin 2 theta for the auxiliary angle theta whose sine is s (NaN beyond +-1, past
// rounding's slack), with theta's sine and cosine: the closed form the inverses start from.
inline double MollweideRightHandSide(double s, double& sine, double& cosine) {
  sine = InverseUnit(s);
  cosine = std::sqrt((1 - sine) * (1 + sine));
  return 2 * (std::asin(sine) + sine * cosine);
}

// Where the iterations of the Mollweide auxiliary angle start (target = pi sin phi): from the
// table; beside the poles, where 2 theta + sin 2 theta is pi - (4/3)(pi/2 - |theta|)^3 to
// leading order and f' vanishes, at that cube root (1 - sin|phi| = 2 sin^2((pi/2 - |phi|)/2)),
// which keeps its precision there.
inline double MollweideStart(double phi, double target) {
  const double a = vrm::piHalf - std::fabs(phi);
  if (!(a < 1e-3)) return MollweideStartTable()(target);
  const double s = vrm::Sin(a / 2);
  return std::copysign(vrm::piHalf - std::cbrt(1.5 * vrm::pi * s * s), phi);
}

// The Mollweide auxiliary angle, 2 theta + sin 2 theta = pi sin phi with f' = 4 cos^2 theta (the
// poles are theta = phi), with its sine and cosine in s and c: each step takes sin 2 theta and
// cos 2 theta from the sine and cosine of theta, turned from the previous step's as in
// NewtonRuleTurning, and 4 cos^2 theta from the cosine where 2 + 2 cos 2 theta would cancel.
inline double MollweideSinCos(double phi, double tolerance, double& s, double& c) {
  if (std::fabs(phi) == vrm::piHalf) {
    vrm::SinCos(phi, &s, &c);
    return phi;
  }
  const double target = vrm::pi * vrm::SinInline(phi);
  return NewtonRuleTurning(MollweideStart(phi, target), tolerance, s, c,
                           [target](double theta, double sn, double cs) {
                             const double c2 = (cs - sn) * (cs + sn);
                             const double slope = c2 > -0.5 ? 2 + 2 * c2 : 4 * cs * cs;
                             return (2 * theta + 2 * sn * cs - target) / slope;
                           });
}

// The same angle as the sinusoid-Mollweide composites compute it, with
// f' = cos 2 theta + 2 + cos 2 theta.
inline double CompositeMollweideTheta(double phi, double tolerance) {
  if (std::fabs(phi) == vrm::piHalf) return phi;
  const double target = vrm::pi * vrm::SinInline(phi);
  return NewtonRule(MollweideStart(phi, target), tolerance, [target](double theta) {
    double s2, c2;
    vrm::SinCosInline(vrm::Radians(2 * theta), &s2, &c2);
    // Within some 1e-11 of a pole cos 2 theta rounds to -1; the start is the answer there.
    const double slope = c2 + 2 + c2;
    return slope == 0 ? 0.0 : (2 * theta + s2 - target) / slope;
  });
}

// The composite's angle short of the poles, for the latitude's sine, with the sine and cosine
// of the angle from the rule's last double angle.
inline double CompositeMollweideSinCos(double phi, double sinPhi, double tolerance, double& s, double& c) {
  const double target = vrm::pi * sinPhi;
  return NewtonRuleHalfAngle(MollweideStart(phi, target), tolerance, s, c,
                             [target](double theta, double s2, double c2) {
                               const double slope = c2 + 2 + c2;
                               return slope == 0 ? 0.0 : (2 * theta + s2 - target) / slope;
                             });
}

// The constants of the sinusoid-Mollweide composites, from the joint of the two.
struct JointConstants {
  double joint = vrm::Nan;  // the joint latitude (negated for the southern joint)
  double sqrt2 = vrm::Nan;
  double xFactor = vrm::Nan;  // 2 sqrt 2 / pi
  double offset = vrm::Nan;   // the Mollweide ordinate at the joint less the joint latitude
  double tolerance = vrm::Nan;
};
// From SinusoidalMollweideJoint, computed anew on every call.
JointConstants ComputeJointConstants(bool southern);

inline ProjectionCenter OriginCentre() {
  return ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));
}
inline ProjectionCenter DegreesCentre(double phi, double lambda, double spin) {
  return ProjectionCenter(vrm::DegreesLatitude(phi), vrm::DegreesLongitude(lambda), vrm::Degrees(spin));
}
inline std::shared_ptr<ProjectionParameterArray> NoParameters() { return std::make_shared<ProjectionParameterArray>(); }

// What one descriptor gives its equatorial aspect beyond the recipe's defaults
// (no parameters, centre 0, 0, 0, no interruption, no invariants, the whole globe):
//   AspectRecipe(AltNames(...), AltNames(...), 9).Centre(...).Invariants(...)
class AspectRecipe {
 public:
  // Traits bits: 1 HasInverse, 2 HasPartials, 4 IsConformal, 8 IsAuthalic, 16 IsEquidistant.
  AspectRecipe(ProjectionNameListPtr monikers, ProjectionNameListPtr menuMonikers, unsigned traits)
      : monikers(std::move(monikers)), menuMonikers(std::move(menuMonikers)), traits(traits) {}
  AspectRecipe& Parameters(std::shared_ptr<const ProjectionParameterArray> p) {
    parameters = std::move(p);
    return *this;
  }
  AspectRecipe& Interruption(std::shared_ptr<const IInterruption::Base> i) {
    interruption = std::move(i);
    return *this;
  }
  AspectRecipe& Centre(const ProjectionCenter& c) {
    centre = c;
    return *this;
  }
  AspectRecipe& Invariants(const ProjectionInvariants& i) {
    invariants = i;
    return *this;
  }
  AspectRecipe& Boundary(std::shared_ptr<const UserPathSpec> b) {
    boundary = std::move(b);
    return *this;
  }

  ProjectionNameListPtr monikers, menuMonikers;
  unsigned traits;
  std::shared_ptr<const ProjectionParameterArray> parameters = NoParameters();
  std::shared_ptr<const IInterruption::Base> interruption = IInterruption::NewNil();
  ProjectionCenter centre = OriginCentre();
  std::optional<ProjectionInvariants> invariants;
  std::shared_ptr<const UserPathSpec> boundary = std::make_shared<GlobalUserPathSpec>();
};

// The base of the family's descriptors: version 768, the "Pseudocylindric" class and
// one equatorial aspect on the spherical datum model.
class FamilyDescriptor : public ProjectionDescriptor {
 protected:
  FamilyDescriptor(const char* fullName, const char* menuName, const char* familyName = "")
      : ProjectionDescriptor(kVersion, UTF8String(fullName), UTF8String(menuName), UTF8String(familyName),
                             NewPseudocylindric(), std::make_shared<AspectList>()) {}

  template <class T>
  void AddEquatorial(const AspectRecipe& r) {
    const AspectDatum datum(DatumModels::Spherical);
    const ProjectionTraitsSet traits = ProjectionTraitsSet::FromBits(static_cast<unsigned char>(r.traits));
    if (r.invariants)
      AddAspect<T>(AspectsToFill(), Aspect::ProjectionAspects::Equatorial, datum, r.parameters, r.monikers,
                   r.menuMonikers, *r.invariants, r.boundary, r.centre, traits, r.interruption, 0, vrm::Longitude(0),
                   nullptr);
    else
      AddAspect<T>(AspectsToFill(), Aspect::ProjectionAspects::Equatorial, datum, r.parameters, r.monikers,
                   r.menuMonikers, r.boundary, r.centre, traits, r.interruption, 0, vrm::Longitude(0), nullptr);
  }
};

template <class D>
ProjectionDescriptorMaker Maker() {
  return [] { return ProjectionDescriptorPtr(std::make_shared<D>()); };
}

}  // namespace pseudocylindrics

// The family's descriptor makers, in registration order.
const ProjectionDescriptorMakers& PseudocylindricMakers();

// ===========================================================================
// Sinusoidal: x = lambda cos phi, y = phi.

class SinusoidalEquatorial : public Projection {
 public:
  VRM_OUTLINED_PROJECTION(SinusoidalEquatorial)

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;
  // A row shares its latitude and its parallel's cosine.
  void InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const override;
  // The parallel's cosine.
  bool LatitudePartImpl(double phi, LatitudePart& part) const override;
  Vector2 ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const override;
  std::shared_ptr<const IProjectionAnalyzer> MakeAnalyzerImpl() const override;
};

// Closed-form first partials and Tissot axes of the sinusoidal; the rest numerical.
class SinusoidalAnalyzer : public ProjectionAnalyzer {
 public:
  using ProjectionAnalyzer::ProjectionAnalyzer;
  std::shared_ptr<IProjectionAnalyzer> Clone() const override { return std::make_shared<SinusoidalAnalyzer>(*this); }

 protected:
  double XPartialPhiImpl(const Spherical& p) const override;
  double XPartialLambdaImpl(const Spherical& p) const override;
  double YPartialPhiImpl(const Spherical&) const override { return 1; }
  double YPartialLambdaImpl(const Spherical&) const override { return 0; }
  void PhiPartialsImpl(const Spherical& p, double& xphi, double& yphi) const override;
  void LambdaPartialsImpl(const Spherical& p, double& xlambda, double& ylambda) const override;
  void PartialsImpl(const Spherical& p, double& xphi, double& xlambda, double& yphi, double& ylambda) const override;
  double TissotAImpl(const Spherical& p) const override;
  double TissotBImpl(const Spherical& p) const override;
  void TissotABImpl(const Spherical& p, double& a, double& b) const override;
  // In (-pi, pi], unfolded. The area scale is constant, so both gradient outputs are 0.
  vrm::Radians ArealIsocolAzimuthImpl(const Spherical& p, double& north, double& east) const override;
};

class SinusoidalDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  SinusoidalDescriptor();
};

// ===========================================================================
// Mollweide: x = (2 sqrt 2 / pi) lambda cos theta, y = sqrt 2 sin theta, with
// 2 theta + sin 2 theta = pi sin phi. Bromley stretches it to the sinusoid's
// proportions; Atlantis turns it a quarter turn clockwise.

class MollweideEquatorial : public Projection {
  VRM_PROJECTION(MollweideEquatorial)

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;
  // A row shares theta and its latitude.
  void InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const override;
  // cos theta and y.
  bool LatitudePartImpl(double phi, LatitudePart& part) const override;
  Vector2 ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const override;
  // The Mollweide forward's own split, whatever a subclass makes of it.
  LatitudePart MollweidePart(double phi) const;
  Vector2 MollweideAtLatitude(const SphericalCycle& p, const LatitudePart& part) const;

 private:
  // What a row of ordinate y shares: sin theta (NaN off the map), cos theta and the latitude.
  struct Row {
    double s, c, phi;
  };
  Row RowAt(double y) const;
  SphericalCycle InverseInRow(double x, const Row& row) const;

  double fXFactor = vrm::Nan;
  double fYFactor = vrm::Nan;
  double fInverseYFactor = vrm::Nan;
  double fInversePi = vrm::Nan;
  double fTolerance = vrm::Nan;
};

class BromleyEquatorial : public MollweideEquatorial {
 public:
  BromleyEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                    const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                    ProjectionTraitsSet traits)
      : MollweideEquatorial(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    Initialize();
  }
  BromleyEquatorial(const BromleyEquatorial& source) : MollweideEquatorial(source) { Initialize(); }

  double XScale() const { return fXScale; }
  double YScale() const { return fYScale; }

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const override {
    Projection::InverseRowImpl(x, y, count, out);
  }
  Vector2 ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  void Initialize();

  double fXScale = vrm::Nan;
  double fYScale = vrm::Nan;
};

class AtlantisEquatorial : public MollweideEquatorial {
 public:
  AtlantisEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                     const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                     ProjectionTraitsSet traits)
      : MollweideEquatorial(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    SetBoundariesImpl();
  }
  AtlantisEquatorial(const AtlantisEquatorial& source) : MollweideEquatorial(source) { SetBoundariesImpl(); }

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  // Its rows are the Mollweide's columns.
  void InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const override {
    Projection::InverseRowImpl(x, y, count, out);
  }
  Vector2 ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;
};

class MollweideDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  MollweideDescriptor();
};
class BromleyDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  BromleyDescriptor();
};
class AtlantisDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  AtlantisDescriptor();
};

// ===========================================================================
// Sinusoid-Mollweide composites: Goode homolosine (sinusoidal between the joint
// latitudes, Mollweide beyond), Philbrick Sinu-Mollweide (Mollweide north of the
// southern joint, sinusoidal south of it) and Boggs eumorphic (mean ordinates).
// Inverted numerically.

class GoodeEquatorial : public Projection {
  VRM_PROJECTION(GoodeEquatorial)

 public:
  bool RowsNarrowTowardThePoles() const override { return true; }

  double JointLatitude() const { return fConstants.joint; }
  double Offset() const { return fConstants.offset; }
  // The largest |y| beyond the joints whose piece inverse is taken without its forward.
  double UncheckedOrdinate() const { return fUncheckedY; }
  // The inverses of the two pieces, where the Newton iteration starts; NaN off the map.
  std::shared_ptr<const InverseTransformation> NewInverseStart() const override;

 protected:
  // The sinusoid's inverse where its forward takes it back to the point to rounding; the Mollweide
  // piece's up to UncheckedOrdinate, its polar form beyond; else the start where the forward takes
  // it back, else the numerical inverse.
  SphericalCycle FImpl(const Vector2& p) const override;
  // Closed-form partials of both pieces; the Newton iteration starts from their inverses.
  std::shared_ptr<const IProjectionAnalyzer> MakeAnalyzerImpl() const override;

 private:
  pseudocylindrics::JointConstants fConstants;
  double fUncheckedY = vrm::Nan;
};

class PhilbrickEquatorial : public Projection {
  VRM_PROJECTION(PhilbrickEquatorial)

 public:
  bool RowsNarrowTowardThePoles() const override { return true; }

  // The southern joint latitude.
  double JointLatitude() const { return fConstants.joint; }
  double Offset() const { return fConstants.offset; }
  // The Mollweide piece's inverse above the joint, the sinusoid's below.
  VRM_EXACT_START(PhilbrickEquatorial)

 private:
  pseudocylindrics::JointConstants fConstants;
};

class BoggsEquatorial : public Projection {
 public:
  bool BoundedByTheOuterMeridians() const override { return true; }

  VRM_PROJECTION(BoggsEquatorial)

  double YFactor() const { return fYFactor; }

 protected:
  // The parallel's divisor of x (none at a pole, where x is 0) and y.
  bool LatitudePartImpl(double phi, LatitudePart& part) const override;
  Vector2 ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const override;

 private:
  double fSqrt2 = vrm::Nan;
  double fSecantWeight = vrm::Nan;
  double fXFactor = vrm::Nan;
  double fYFactor = vrm::Nan;
  double fTolerance = vrm::Nan;
};

class GoodeDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  GoodeDescriptor();
};
class PhilbrickDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  PhilbrickDescriptor();
};
class BoggsDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  BoggsDescriptor();
};

// ===========================================================================
// Robinson: x = 0.8487 X(phi) lambda, y = 1.3523 Y(phi) from the 5-degree table,
// by local cubic interpolation (style 0), a cubic spline (1) or two polynomials (2).

class RobinsonEquatorial : public Projection {
 public:
  enum Style : int32_t { kInterpolation = 0, kSpline = 1, kPolynomial = 2 };

  // ProjectionFactoryError 5 for a style beyond the three.
  VRM_PROJECTION(RobinsonEquatorial)

  int32_t GetStyle() const { return fStyle; }
  // The interpolated table values (X, Y) at |phi| = a: one Neville pass over both tables, and
  // a pass over each; the same operations, so the same bits.
  static Vector2 InterpolatedXY(double a);
  static Vector2 InterpolatedXYByTables(double a);
  // The same cubics in power form, computed once per window: what the forward evaluates.
  static Vector2 WindowCubicXY(double a);

 protected:
  // Style 0 in closed form; the others numerically.
  SphericalCycle FImpl(const Vector2& p) const override;
  // Style 0's row shares its latitude and its parallel's length.
  void InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const override;
  // The parallel's x scale and y; none beyond the poles.
  bool LatitudePartImpl(double phi, LatitudePart& part) const override;
  Vector2 ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const override;

 private:
  // Style 0's latitude of ordinate y (NaN off the map) and its parallel's x scale.
  struct Row {
    double phi, xScale;
  };
  Row RowAt(double y) const;
  static SphericalCycle InverseInRow(double x, double y, const Row& row);
  // The cubic through the table window starting at node j (0 is -5 degrees), at phi.
  static double Window(const double* table, int j, double phi);

  int32_t fStyle = kInterpolation;
};

class RobinsonDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  RobinsonDescriptor();
};

// ===========================================================================
// Snyder's minimum-error equal-area pseudocylindricals: x = lambda / P(phi) and
// y = the integral of P cos (flat poles), or y = phi P(phi) and x = lambda cos phi / y'
// (pointed poles), P(phi) = a0 + a2 phi^2 + a4 phi^4.

class SnyderFlatPole : public Projection {
  VRM_PROJECTION(SnyderFlatPole)
  bool BoundedByTheOuterMeridians() const override { return true; }

 private:
  double fA0 = vrm::Nan, fA2 = vrm::Nan, fA4 = vrm::Nan;
};

class SnyderPointedPole : public Projection {
  VRM_PROJECTION(SnyderPointedPole)
  bool BoundedByTheOuterMeridians() const override { return true; }

 private:
  double fA0 = vrm::Nan, fA2 = vrm::Nan, fA4 = vrm::Nan;
};

class SnyderFlatDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  SnyderFlatDescriptor();
};
class SnyderPointedDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  SnyderPointedDescriptor();
};
