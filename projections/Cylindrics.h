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

// ---- shared helpers ----

// The longitude normalised into [-pi, pi) when outside [-pi, pi], then moved by whole
// turns: odd cycles repeat the opposite hemisphere beyond the edge, even ones the same.
double CycleShiftedLongitude(double lambda, int32_t cycle);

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
  RectifyingLatitude fRectifying;
  double fMuScale;
};

// The length, from the foot point at phi1, of the geodesic leaving the meridian at
// right angles until it reaches latitude phi.
double PhiIntegral(double phi, double phi1, const Moduli& moduli);
// The longitude difference between the foot point and where that geodesic reaches sin phi.
double LambdaIntegral(double phi1, double sinPhi, double e);
// The length from the foot point at phi1 to where its perpendicular geodesic meets the equator.
double CassiniQuarterLength(double phi1, double e2, double kp);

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
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  double fCos;
  double fInverseCos;
};

// x = m(phi_s) lambda, y = the rectifying latitude (the poles at +-pi/2); inverted numerically.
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

 private:
  void Initialize(const Moduli& moduli);

  double fParallelFactor = 1;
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
// whole-world rectangle through its own forward transformation. Derived classes
// compute their constants and call SetBoundariesImpl in their constructors.
template <class Derived>
class WholeWorldCylindric : public Projection {
 public:
  using Projection::Projection;

 protected:
  using Projection::FImpl;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  void SetBoundariesImpl() override { SetBounds(GetCylindricPath(this)); }
  std::shared_ptr<IProjection> CloneImpl() const override {
    return std::make_shared<Derived>(static_cast<const Derived&>(*this));
  }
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

// x = c lambda, y = sin(phi) / c with c = cos(phi_s).
class EqualAreaEquatorial : public WholeWorldCylindric<EqualAreaEquatorial> {
 public:
  EqualAreaEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                      const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                      ProjectionTraitsSet traits);
  EqualAreaEquatorial(const EqualAreaEquatorial& source);

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;

 private:
  void Initialize();

  double fCos = 1;
  double fInverseCos = 1;
};

// x = k0 lambda, y = q(phi) / (2 k0), with the authalic function q; inverted numerically.
// A datum with e = 0 takes the spherical limit q = 2 sin(phi).
class EqualAreaEllipsoidal : public WholeWorldCylindric<EqualAreaEllipsoidal> {
 public:
  EqualAreaEllipsoidal(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                       const ProjectionCenter& centerSetting,
                       std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  EqualAreaEllipsoidal(const EqualAreaEllipsoidal& source);

  double CalcQ(vrm::Latitude phi) const;

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;

 private:
  void Initialize(const Moduli& moduli);

  Moduli fModuli;
  double fK0 = 1;
  double fInverseK0 = 1;
  double fKp2 = 1;
  double fHalfInverseE = 0;
};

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
};

class CentralCylindricDescriptor : public ProjectionDescriptor {
 public:
  CentralCylindricDescriptor();
};

// The preset of "central cylindric" turned by 90 degrees.
ProjectionDescriptorPtr GetVetch();

// ---- simple cylindrics ----

// x = lambda, y = 1.25 ln tan(pi/4 + 0.4 phi).
class MillerEquatorial : public WholeWorldCylindric<MillerEquatorial> {
 public:
  MillerEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                   const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                   ProjectionTraitsSet traits);
  MillerEquatorial(const MillerEquatorial& source);

  // y at the poles.
  static double LargestY();

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;

 private:
  double fLargestY = 0;
};

// x = lambda, y = 2 tan(phi/2) from the antipodal point, or 1.4 sin(phi) / (cos(phi) + 0.4)
// from 2/5 of the radius beyond the centre. With the "Perspective" parameter it is version 769.
class BraunEquatorial : public WholeWorldCylindric<BraunEquatorial> {
 public:
  BraunEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                  const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                  ProjectionTraitsSet traits);
  BraunEquatorial(const BraunEquatorial& source);

 protected:
  Version GetVersionImpl() const override { return fVersion; }
  Vector2 FImpl(const SphericalCycle& p) const override;

 private:
  void Initialize();

  bool fAntipodal = true;
  Version fVersion = Version(kBaseVersion);
};

// x = cos 45 lambda, y = (1 + cos 45) tan(phi/2).
class GallStereographicEquatorial : public WholeWorldCylindric<GallStereographicEquatorial> {
 public:
  GallStereographicEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                              const ProjectionCenter& centerSetting,
                              std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  GallStereographicEquatorial(const GallStereographicEquatorial& source);

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;

 private:
  void Initialize();

  double fCos = 0;
  double fInverseCos = 0;
  double fInverseOnePlusCos = 0;
};

// x = cos 30 lambda, y = (1 + cos 30) tan(phi/2).
class BSAMEquatorial : public WholeWorldCylindric<BSAMEquatorial> {
 public:
  BSAMEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                 const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                 ProjectionTraitsSet traits);
  BSAMEquatorial(const BSAMEquatorial& source);

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;

 private:
  void Initialize();

  double fCos = 0;
  double fOnePlusCos = 0;
};

// x = lambda, y an odd polynomial of phi; (NaN, NaN) outside the standard geographic range.
class PattersonEquatorial : public WholeWorldCylindric<PattersonEquatorial> {
 public:
  PattersonEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                      const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                      ProjectionTraitsSet traits);
  PattersonEquatorial(const PattersonEquatorial& source);

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
};

// x = lambda, y = phi - 0.0510214 phi^3 - 0.0053457 phi^5.
class PavlovEquatorial : public WholeWorldCylindric<PavlovEquatorial> {
 public:
  PavlovEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                   const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                   ProjectionTraitsSet traits);
  PavlovEquatorial(const PavlovEquatorial& source);

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
};

// x = cos 10 lambda, y = 0.99 phi + 0.0026263 phi^3 + 0.10734 phi^5.
class KarchenkoShabanovaEquatorial : public WholeWorldCylindric<KarchenkoShabanovaEquatorial> {
 public:
  KarchenkoShabanovaEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                               const ProjectionCenter& centerSetting,
                               std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  KarchenkoShabanovaEquatorial(const KarchenkoShabanovaEquatorial& source);

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;

 private:
  void Initialize();

  double fCos = 0;
};

// x = lambda, y = 0.92813 phi + 0.37142 phi^3.
class UrmayevIIIEquatorial : public WholeWorldCylindric<UrmayevIIIEquatorial> {
 public:
  UrmayevIIIEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                       const ProjectionCenter& centerSetting,
                       std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  UrmayevIIIEquatorial(const UrmayevIIIEquatorial& source);

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
};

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
