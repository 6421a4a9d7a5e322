#pragma once
// Cylindric projections: plate carrée (spherical, ellipsoidal and the exact
// transverse aspect, Cassini-Soldner), the equidistant cylindric with its preset
// "Gall isographic", the geographic projection, the cylindric equal-area with its
// eight presets, the central cylindric with "Vetch", and the simple cylindrics
// (Miller, Braun, Gall stereographic, BSAM, Patterson, Pavlov, Karchenko-Shabanova,
// Urmayev III).
#include <functional>
#include <memory>
#include <optional>

#include "AuxiliaryLatitude.h"
#include "Moduli.h"
#include "NumericalMethods.h"
#include "ParametricCurve.h"
#include "Projection.h"
#include "ProjectionAnalyzer.h"
#include "GeographicRange.h"
#include "ProjectionDescriptor.h"
#include "ProjectionOutlines.h"
#include "Transcendental.h"

// ---- shared helpers ----

// The longitude normalised into [-pi, pi) when outside [-pi, pi], then moved by whole
// turns: odd cycles repeat the opposite hemisphere beyond the edge, even ones the same.
double CycleShiftedLongitudeOf(double lambda, int32_t cycle);
inline double CycleShiftedLongitude(double lambda, int32_t cycle) {
  // The first cycle of a longitude within [-pi, pi] is the longitude itself, zeros' signs too.
  if (cycle == 0 && std::fabs(lambda) <= vrm::pi) return lambda;
  return CycleShiftedLongitudeOf(lambda, cycle);
}

// ---- plate carrée ----

class PlateCarreeEquatorial : public Projection {
 public:
  PlateCarreeEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                        const ProjectionCenter& centerSetting,
                        std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  PlateCarreeEquatorial(const PlateCarreeEquatorial& source);

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  bool ForwardSeparatesImpl() const override { return true; }
  bool InverseSeparatesImpl() const override { return true; }
  void SetBoundariesImpl() override;
  std::shared_ptr<const IProjectionAnalyzer> MakeAnalyzerImpl() const override;
  std::shared_ptr<IProjection> CloneImpl() const override;
};

class PlateCarreeEllipsoidalEquatorial : public Projection {
 public:
  PlateCarreeEllipsoidalEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                   const ProjectionCenter& centerSetting,
                                   std::shared_ptr<const ProjectionParameterArray> parameters,
                                   ProjectionTraitsSet traits);
  PlateCarreeEllipsoidalEquatorial(const PlateCarreeEllipsoidalEquatorial& source);

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<const IProjectionAnalyzer> MakeAnalyzerImpl() const override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  Moduli fModuli;
  double fKp2;
  MeridianArcTable fRectifying;
  double fMuScale;
};

// The length, from the foot point at phi1, of the geodesic leaving the meridian at
// right angles until it reaches latitude phi.
double PhiIntegral(double phi, double phi1, const Moduli& moduli);
// The longitude difference between the foot point and where that geodesic reaches sin phi.
double LambdaIntegral(double phi1, double sinPhi, double e);
// The length from the foot point at phi1 to where its perpendicular geodesic meets the equator.
double CassiniQuarterLength(double phi1, double e2, double kp);

// Cassini-Soldner's roots are sought in an angle theta in [0, pi/2], in which both ends are
// regular: the integrals grow with the square root of the gap d = sin^2 phi1 - sin^2 phi.
namespace cassini {
struct FootGap {
  double sinPhi1, cosPhi1, sinPhi, cosPhi, d;
};
// The foot latitude fixed: sin phi = sin phi1 cos theta; theta = 0 is the foot point, pi/2 the
// equator (on the sphere theta is the distance itself).
FootGap InverseGap(double sinPhi1, double cosPhi1, double theta);
// PhiIntegral by the gap d, formed by the caller without cancellation.
double DistanceOfGap(double sinPhi, double sinPhi1, double d, const Moduli& moduli);
// The theta at which the foot point's perpendicular geodesic has run the distance (at most r,
// the length to the equator), by a series in e^2 where it serves (e^2 <= 0.015); NaN elsewhere
// and where the steps do not settle.
double InverseAngle(double sinPhi1, double cosPhi1, double distance, double r, const Moduli& moduli);
// The same theta by a root search on the distance itself, for every ellipsoid; NaN where the
// residual stays above 1e-9.
double SearchedAngle(double sinPhi1, double cosPhi1, double distance, double r, const Moduli& moduli);

// Forward, the point's latitude A fixed: sin^2 phi1 = sin^2 A + cos^2 A sin^2 theta, so that
// cos phi1 = cos A cos theta; theta = 0 is the point's own latitude, pi/2 the pole.
FootGap ForwardGap(double sinA, double cosA, double theta);
// The forward's theta for the point at latitude a (0 < a < pi/2, its sine and cosine given) and
// longitude lambda in (0, pi/2) by a root search on the longitude integral, for every
// ellipsoid; NaN where the residual stays above 1e-9.
double SearchedFootAngle(double a, double sinA, double cosA, double lambda, double e);

// The forward's theta by Newton's method on the longitude of the geodesic through the foot
// point, lambda = omega - f cos beta1 J(tau): omega and tau the longitude and arc on the auxiliary
// sphere (beta the reduced latitude), J the integral of (2 - f) / (1 + (1 - f) sqrt(1 + k^2 cos^2 t))
// from the foot point, k^2 = e'^2 sin^2 beta1, as a cosine series through k^14. Serves e^2 <= 0.015.
class LongitudeSeries {
 public:
  static constexpr int kOrder = 7;
  explicit LongitudeSeries(const Moduli& moduli);
  bool Serves() const { return fServes; }
  // ForwardGap's theta for the point at latitude A (sine and cosine, 0 < A < pi/2) and longitude
  // lambda in (0, pi/2); NaN where the series does not serve or the steps do not settle.
  double Angle(double sinA, double cosA, double lambda) const;

 private:
  bool fServes;
  double fE2, fKp, fF;
  // The cosine series' coefficients of k^(2m): [l][m - l], l = 0 ... kOrder; and the sine sum's
  // (a_l / 2l) in the same layout for l >= 1.
  double fCosine[kOrder + 1][kOrder + 1] = {}, fSine[kOrder + 1][kOrder + 1] = {};
};
}  // namespace cassini

class LambdaDifference : public ScalarFunction {
 public:
  LambdaDifference(double e, double sinA, double lambda) : fE(e), fSinA(sinA), fLambda(lambda) {}
  double operator()(double phi1) const override { return LambdaIntegral(phi1, fSinA, fE) - fLambda; }

 private:
  double fE, fSinA, fLambda;
};

class PhiDifference : public ScalarFunction {
 public:
  PhiDifference(double phi1, double d, const Moduli& moduli) : fPhi1(phi1), fD(d), fModuli(moduli) {}
  double operator()(double phi) const override { return PhiIntegral(phi, fPhi1, fModuli) - fD; }

 private:
  double fPhi1, fD;
  Moduli fModuli;
};

// The upper (sign +1) or lower (-1) edge of the Cassini-Soldner outline; keeps its own
// converter so that it outlives its projection.
class CassiniBound : public IParametricCurve {
 public:
  CassiniBound(double sign, double e2, double kp, const RectifyingLatitude& rectifying)
      : fSign(sign), fE2(e2), fKp(kp), fRectifying(rectifying) {}

 protected:
  Vector2 FImpl(UnitParameter t) const override;

 private:
  double fSign, fE2, fKp;
  RectifyingLatitude fRectifying;
};

class PlateCarreeCassini : public Projection {
 public:
  PlateCarreeCassini(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                     const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                     ProjectionTraitsSet traits);
  PlateCarreeCassini(const PlateCarreeCassini& source);

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  Moduli fModuli;
  double fE2;
  double fR0;
  RectifyingLatitude fRectifying;
  cassini::LongitudeSeries fLongitude;
};

// "plate carrée": the spherical and ellipsoidal equatorial aspects and Cassini-Soldner.
class PlateCarreeDescriptor : public ProjectionDescriptor {
 public:
  PlateCarreeDescriptor();
};

// ---- equidistant cylindric ----

// x = cos(phi_s) lambda, y = phi: the standard parallels +-phi_s keep their length.
class EquirectangularEquatorial : public Projection {
 public:
  EquirectangularEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                            const ProjectionCenter& centerSetting,
                            std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  EquirectangularEquatorial(const EquirectangularEquatorial& source);

 protected:
  // Its closed-form inverse decides, whatever traits a preset's factory stores.
  bool HasInverseImpl() const override { return true; }
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  double fCos;
  double fInverseCos;
};

// x = m(phi_s) lambda, y = the rectifying latitude (the poles at +-pi/2); inverted from the
// rectifying latitude's series and one Newton step on it.
class EquirectangularEllipsoidal : public Projection {
 public:
  EquirectangularEllipsoidal(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                             const ProjectionCenter& centerSetting,
                             std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  EquirectangularEllipsoidal(const EquirectangularEllipsoidal& source);

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;
  VRM_EXACT_START(EquirectangularEllipsoidal)
  // Where the start met the target it is taken without a second check.
  SphericalCycle FImpl(const Vector2& p) const override;

 private:
  void Initialize(const Moduli& moduli);
  // The start, and whether its image was found to meet the target.
  SphericalCycle CheckedStart(const Vector2& p, bool& met) const;

  double fParallelFactor = 1;
  double fInverseParallelFactor = 1;
  double fSlopeFactor = 0;  // dmu/dphi = fSlopeFactor / (1 - e^2 sin^2)^(3/2)
  Moduli fModuli;
  RectifyingLatitude fRectifying;
};

// The standard parallel of parameter 0 in radians, clamped short of the poles;
// ProjectionFactoryError 5 for a value that is not finite.
double StandardParallelOf(const ProjectionParameterArray* parameters);

class EquirectangularDescriptor : public ProjectionDescriptor {
 public:
  EquirectangularDescriptor();
};

class GallIsographicDescriptor : public SpecializationDescriptor {
 public:
  using SpecializationDescriptor::SpecializationDescriptor;
};

typedef std::function<ProjectionDescriptorPtr(const UTF8String&)> ProjectionLookup;
// The preset of "equidistant cylindric" at 45 degrees, found through the lookup
// (the process-wide registry by default), whose errors pass through.
ProjectionDescriptorPtr GetGallIsographic(const ProjectionLookup& lookup = nullptr);

// ---- geographic projection ----

// x = lambda, y = phi in radians whatever the datum; the inverse takes exactly
// [-pi, pi) x [-pi/2, pi/2].
class GeographicProjection : public Projection {
 public:
  GeographicProjection(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                       const ProjectionCenter& centerSetting,
                       std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  GeographicProjection(const GeographicProjection& source);

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;
};

class GeographicDescriptor : public ProjectionDescriptor {
 public:
  GeographicDescriptor();
};

// ---- shared helpers of the later projections ----

// A normal-aspect cylindric on the standard geographic range whose outline is the
// whole-world rectangle through its own forward transformation. Its formulas F are
// built from the projection's configuration and give Forward, Inverse where the
// inverse is in closed form (else the numerical inverse is used), and PlaneVersion
// where the version depends on the parameters. Copies rebuild F and the outline.
template <class F>
class SimpleCylindric final : public Projection {
 public:
  SimpleCylindric(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                  const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                  ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits), fF(Const()) {
    SetBoundariesImpl();
  }
  SimpleCylindric(const SimpleCylindric& source) : Projection(source), fF(Const()) { SetBoundariesImpl(); }

  const F& Formulas() const { return fF; }

  SphericalCycle InverseStart(const Vector2& p) const
    requires requires(const F& f) { f.InverseStart(p); }
  {
    return fF.InverseStart(p);
  }
  std::shared_ptr<const InverseTransformation> NewInverseStart() const override {
    if constexpr (requires(const F& f, const Vector2& v) { f.InverseStart(v); })
      return std::make_shared<ClassStart<SimpleCylindric>>(*this);
    else
      return nullptr;
  }
  // Every row is the equator's, and a start gives its latitude from the ordinate.
  bool RowsNarrowTowardThePoles() const override {
    return requires(const F& f, const Vector2& v) { f.InverseStart(v); };
  }

 protected:
  Version GetVersionImpl() const override {
    if constexpr (requires(const F& f) { f.PlaneVersion(); })
      return fF.PlaneVersion();
    else
      return Projection::GetVersionImpl();
  }
  // Formulas with a closed-form inverse decide, whatever traits a preset's factory stores.
  bool HasInverseImpl() const override {
    if constexpr (requires(const F& f, const Vector2& v) { f.Inverse(v); })
      return true;
    else
      return Projection::HasInverseImpl();
  }
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  Vector2 FImpl(const SphericalCycle& p) const override { return fF.Forward(p); }
  // Formulas that split their forward by latitude say so with these two.
  bool LatitudePartImpl(double phi, LatitudePart& part) const override {
    if constexpr (requires(const F& f, LatitudePart& l) { f.LatitudePart(phi, l); }) {
      fF.LatitudePart(phi, part);
      return true;
    } else {
      return false;
    }
  }
  Vector2 ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const override {
    if constexpr (requires(const F& f) { f.ForwardAtLatitude(p, part); })
      return fF.ForwardAtLatitude(p, part);
    else
      return fF.Forward(p);
  }
  // Every cylindric's x is its longitude's image and y its latitude's.
  bool ForwardSeparatesImpl() const override { return true; }
  // Formulas with a start (NaN where they have none) invert by it where its image meets the
  // target, else numerically from it; a start that says it met the target is not checked again.
  SphericalCycle FImpl(const Vector2& p) const override {
    if constexpr (requires(const F& f) { f.Inverse(p); })
      return fF.Inverse(p);
    else if constexpr (requires(const F& f, bool& met) { f.CheckedStart(p, met); }) {
      bool met = false;
      const SphericalCycle start = fF.CheckedStart(p, met);
      return met ? ClosedFormInverse(start, p) : StartedInverse(start, p);
    } else if constexpr (requires(const F& f) { f.InverseStart(p); })
      return StartedInverse(fF.InverseStart(p), p);
    else
      return Projection::FImpl(p);
  }
  void SetBoundariesImpl() override { SetBounds(GetCylindricPath(this)); }
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<SimpleCylindric>(*this); }

 private:
  const F fF;
};

// The parent's default factory, cloned and re-initialised at version 768 with the
// names, parameter 0 set to `parallel` degrees when one is given, the invariants
// made from the new parameters, the centre (the factory's own when none is given),
// the traits, and the factory's own boundary, policy, interruption and prime meridian.
std::shared_ptr<IProjectionFactory> PresetFactory(
    const ProjectionDescriptorPtr& parent, std::optional<double> parallel, ProjectionNameListPtr monikers,
    ProjectionNameListPtr menuMonikers,
    const std::function<ProjectionInvariants(const ProjectionParameterArray&)>& invariants,
    std::optional<ProjectionCenter> centre, ProjectionTraitsSet traits);

// ---- cylindric equal-area ----

// x = c lambda, y = sin(phi) / c with c = cos(phi_s); no point beyond the polar lines.
struct EqualAreaSphereFormulas {
  explicit EqualAreaSphereFormulas(const ProjectionConst& configuration);
  Vector2 Forward(const SphericalCycle& p) const;
  SphericalCycle Inverse(const Vector2& p) const;
  // y, and x from the longitude: Forward's bits.
  void LatitudePart(double phi, ::LatitudePart& part) const { part.a = vrm::SinInline(phi) * inverseC; }
  Vector2 ForwardAtLatitude(const SphericalCycle& p, const ::LatitudePart& part) const {
    return Vector2(CycleShiftedLongitude(p.lambda, p.cycle) * c, part.a);
  }

  double c;
  double inverseC;
};
typedef SimpleCylindric<EqualAreaSphereFormulas> EqualAreaEquatorial;

// x = k0 lambda, y = q(phi) / (2 k0), with the authalic function q; inverted from the
// authalic latitude's series and one Newton step on q.
// A datum with e = 0 takes the spherical limit q = 2 sin(phi).
struct EqualAreaEllipsoidFormulas {
  explicit EqualAreaEllipsoidFormulas(const ProjectionConst& configuration);
  Vector2 Forward(const SphericalCycle& p) const;
  double CalcQ(vrm::Latitude phi) const;
  // The series' latitude where its image meets the target (met), else that latitude after one
  // Newton step on q; NaN beyond the polar lines and the bounding meridians.
  SphericalCycle CheckedStart(const Vector2& p, bool& met) const;
  SphericalCycle InverseStart(const Vector2& p) const {
    bool met;
    return CheckedStart(p, met);
  }

  Moduli moduli;
  AuthalicLatitude authalic;
  double inverseQp;
  double k0;
  double inverseK0;
  double kp2;
  double halfInverseE;
};
typedef SimpleCylindric<EqualAreaEllipsoidFormulas> EqualAreaEllipsoidal;

class EqualAreaCylindricDescriptor : public ProjectionDescriptor {
 public:
  EqualAreaCylindricDescriptor();
};

// Presets of "cylindric equal-area", each fixing the standard parallel.
ProjectionDescriptorPtr GetBalthasart();
ProjectionDescriptorPtr GetBehrmannEA();
ProjectionDescriptorPtr GetCrasterRectangularEA();
ProjectionDescriptorPtr GetGallOrthographic();
ProjectionDescriptorPtr GetHoboDyer();
ProjectionDescriptorPtr GetLambertEACylindric();
ProjectionDescriptorPtr GetTobler();
ProjectionDescriptorPtr GetTrystanEdwards();

// ---- central cylindric ----

// x = lambda, y = tan(phi), on the latitudes within pi/2 - 0.1 of the equator.
class CentralEquatorial : public Projection {
 public:
  CentralEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                    const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                    ProjectionTraitsSet traits);
  CentralEquatorial(const CentralEquatorial& source);

  // pi/2 - 0.1
  static constexpr double kLimit = vrm::piHalf + -0.1;

 protected:
  using Projection::FImpl;
  bool InDomainImpl(const SphericalCycle& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;
  VRM_CLOSED_FORM_INVERSE(CentralEquatorial)

};

class CentralCylindricDescriptor : public ProjectionDescriptor {
 public:
  CentralCylindricDescriptor();
};

// The preset of "central cylindric" turned by 90 degrees.
ProjectionDescriptorPtr GetVetch();

// ---- simple cylindrics ----

// x = lambda, y = 1.25 ln tan(pi/4 + 0.4 phi); the inverse takes the map's rectangle only.
struct MillerFormulas {
  explicit MillerFormulas(const ProjectionConst&) {}
  // y at the poles.
  static double LargestY();
  Vector2 Forward(const SphericalCycle& p) const;
  SphericalCycle Inverse(const Vector2& p) const;

  double largestY = LargestY();
};
typedef SimpleCylindric<MillerFormulas> MillerEquatorial;

// x = lambda, y = 2 tan(phi/2) from the antipodal point, or 1.4 sin(phi) / (cos(phi) + 0.4)
// from 2/5 of the radius beyond the centre. With the "Perspective" parameter it is version 769.
struct BraunFormulas {
  explicit BraunFormulas(const ProjectionConst& configuration);
  IProjection::Version PlaneVersion() const { return version; }
  Vector2 Forward(const SphericalCycle& p) const;

  bool antipodal = true;
  IProjection::Version version = IProjection::Version(IProjection::kBaseVersion);
};
typedef SimpleCylindric<BraunFormulas> BraunEquatorial;

// x = cos 45 lambda, y = (1 + cos 45) tan(phi/2); the inverse has no range test.
struct GallStereographicFormulas {
  explicit GallStereographicFormulas(const ProjectionConst&) {}
  Vector2 Forward(const SphericalCycle& p) const;
  SphericalCycle Inverse(const Vector2& p) const;

  double c = vrm::Cos(vrm::Radians(vrm::piFourth));
  double inverseC = 1 / c;
  double inverseOnePlusC = 1 / (1 + c);
};
typedef SimpleCylindric<GallStereographicFormulas> GallStereographicEquatorial;

// x = cos 30 lambda, y = (1 + cos 30) tan(phi/2).
struct BSAMFormulas {
  explicit BSAMFormulas(const ProjectionConst&) {}
  Vector2 Forward(const SphericalCycle& p) const;

  double c = vrm::Cos(vrm::Radians(vrm::pi / 6));
  double onePlusC = 1 + c;
};
typedef SimpleCylindric<BSAMFormulas> BSAMEquatorial;

// x = lambda, y an odd polynomial of phi; (NaN, NaN) outside the standard geographic range.
// Inverted by Newton's steps on the polynomial.
struct PattersonFormulas {
  explicit PattersonFormulas(const ProjectionConst&) {}
  Vector2 Forward(const SphericalCycle& p) const;
  // NaN beyond the polar lines and the bounding meridians.
  SphericalCycle InverseStart(const Vector2& p) const;
};
typedef SimpleCylindric<PattersonFormulas> PattersonEquatorial;

// x = lambda, y = phi - 0.0510214 phi^3 - 0.0053457 phi^5.
struct PavlovFormulas {
  explicit PavlovFormulas(const ProjectionConst&) {}
  Vector2 Forward(const SphericalCycle& p) const;
};
typedef SimpleCylindric<PavlovFormulas> PavlovEquatorial;

// x = cos 10 lambda, y = 0.99 phi + 0.0026263 phi^3 + 0.10734 phi^5.
struct KarchenkoShabanovaFormulas {
  explicit KarchenkoShabanovaFormulas(const ProjectionConst&) {}
  Vector2 Forward(const SphericalCycle& p) const;

  double c = vrm::Cos(vrm::Radians(0.17453292519943295));
};
typedef SimpleCylindric<KarchenkoShabanovaFormulas> KarchenkoShabanovaEquatorial;

// x = lambda, y = 0.92813 phi + 0.37142 phi^3.
struct UrmayevIIIFormulas {
  explicit UrmayevIIIFormulas(const ProjectionConst&) {}
  Vector2 Forward(const SphericalCycle& p) const;
};
typedef SimpleCylindric<UrmayevIIIFormulas> UrmayevIIIEquatorial;

class MillerDescriptor : public ProjectionDescriptor {
 public:
  MillerDescriptor();
};
class BraunDescriptor : public ProjectionDescriptor {
 public:
  BraunDescriptor();
};
class GallStereographicDescriptor : public ProjectionDescriptor {
 public:
  GallStereographicDescriptor();
};
class BSAMDescriptor : public ProjectionDescriptor {
 public:
  BSAMDescriptor();
};
class PattersonDescriptor : public ProjectionDescriptor {
 public:
  PattersonDescriptor();
};
class PavlovDescriptor : public ProjectionDescriptor {
 public:
  PavlovDescriptor();
};
class KarchenkoShabanovaDescriptor : public ProjectionDescriptor {
 public:
  KarchenkoShabanovaDescriptor();
};
class UrmayevIIIDescriptor : public ProjectionDescriptor {
 public:
  UrmayevIIIDescriptor();
};

// ---- registration ----

// The family's 23 makers, in registration order.
const ProjectionDescriptorMakers& CylindricMakers();
