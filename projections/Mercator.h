#pragma once
// The Mercator family: Gauss-Schreiber, the ellipsoidal transverse Mercator, Hotine,
// Thompson, Wallis 1 and 2, the web maps Mercator, UTM and the normal Mercator.
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "Moduli.h"
#include "Projection.h"
#include "ProjectionDescriptor.h"
#include "AuxiliaryLatitude.h"
#include "EllipsoidalMercatorOrdinate.h"
#include "Complex.h"
#include "ProjectionParameters.h"
#include "Geodesics.h"
#include "SphericalTransform.h"

// Zone texts: 1 to 60 followed by a band letter C to X without I and O, in either case,
// except 32X, 34X and 36X. The fallback is "10T".
class MercatorZoneFilter : public StringFilter {
  VRM_PARAMETER_FILTER_CLASS(MercatorZoneFilter, StringFilter)
  bool operator==(const StringFilter& other) const override;
  bool Verify(const UTF8String& value) const override;
  bool Verify(const UTF8String& value, UTF8String* corrected) const override;
};

// Scale factors above 0; the fallback is 1.
class MercatorNominalScale : public RealFilter {
  VRM_PARAMETER_FILTER_CLASS(MercatorNominalScale, RealFilter)
  bool operator==(const RealFilter& other) const override;
  bool Verify(const double& value) const override;
  bool Verify(const double& value, double* corrected) const override;
};

// The core of the Gauss-Schreiber forward, for latitude and longitude in [0, π/2]: (ξ, η).
std::pair<double, double> GaussSchreiberGuts(const SphericalCycle& p, const Moduli& moduli);

// The transverse Mercator of the conformal sphere; plane units are the semi-major axis,
// x along the central meridian (positive south), y across it (positive east).
class GaussSchreiber : public Projection {
  VRM_PROJECTION(GaussSchreiber)

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;

 private:
  double fXLimit = 0;
  double fYLimit = 0;
  double fTolerance = 0;
  Moduli fModuli;
  std::shared_ptr<const SphericalTransform> fInverseConformal;
};

class GaussSchreiberDescriptor : public ProjectionDescriptor {
 public:
  GaussSchreiberDescriptor();
};

// Newton solver for the sine and cosine of the amplitude ψ with k'·sin ψ = z·G(ψ), for a real
// or complex z. Returns (sine, cosine, last squared Newton step).
struct SinCosPsiFunc {
  double k = 0, kp = 1, invKp = 1, k2 = 0, lnKp = 0;

  SinCosPsiFunc() = default;
  explicit SinCosPsiFunc(const Moduli& moduli);
  std::tuple<double, double, double> operator()(double z) const;
  std::tuple<Complex, Complex, double> operator()(const Complex& z) const;
};

// The conformal polar stereographic coordinate of a point and its inverse.
class Stereo {
 public:
  Stereo() = default;
  explicit Stereo(const Moduli& moduli) : fModuli(moduli), fSolver(moduli) {}
  Complex operator()(const SphericalCycle& p) const;
  SphericalCycle operator()(const Complex& z) const;

 private:
  Moduli fModuli;
  SinCosPsiFunc fSolver;
};

// The stereographic coordinate of the amplitude whose tangent is w.
Complex InvEllTMCommon(const Complex& w, const Moduli& moduli);

// The ellipsoidal transverse Mercator: Krüger's series near the central meridian, an exact
// method through elliptic integrals elsewhere. Plane axes as for Gauss-Schreiber.
class MercatorTransverseEllipsoidal : public Projection {
  VRM_INITIALIZED_PROJECTION(MercatorTransverseEllipsoidal)

  // The exact forward of a folded point (0 <= φ, 0 <= λ <= π/2), unscaled; err is the solver's last squared step.
  virtual Vector2 FImpl(const SphericalCycle& p, double& err) const;
  // Unscaled (across, along) of a folded point by the series, and its reverse.
  virtual Vector2 KarneySeries(const SphericalCycle& p) const;
  virtual SphericalCycle KarneySeriesReverse(const Vector2& p) const;
  // Whether the forward of the point takes the series.
  bool UsesSeries(const SphericalCycle& p) const;
  double QuarterMeridian() const { return fE; }
  double ScaleFactor() const { return fK0; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<const IProjectionAnalyzer> MakeAnalyzerImpl() const override;
  virtual void Initialize();

 private:
  Moduli fModuli;
  double fL1 = vrm::Nan;
  double fAlpha[6] = {vrm::Nan, vrm::Nan, vrm::Nan, vrm::Nan, vrm::Nan, vrm::Nan};
  double fBeta[6] = {vrm::Nan, vrm::Nan, vrm::Nan, vrm::Nan, vrm::Nan, vrm::Nan};
  double fChi[6] = {vrm::Nan, vrm::Nan, vrm::Nan, vrm::Nan, vrm::Nan, vrm::Nan};
  double fPhi[6] = {vrm::Nan, vrm::Nan, vrm::Nan, vrm::Nan, vrm::Nan, vrm::Nan};
  double fESquared = vrm::Nan;
  double fK0 = vrm::Nan, fInvK0 = vrm::Nan;
  double fE = vrm::Nan, fInvA = vrm::Nan, f2E = vrm::Nan;
  double fTolerance = vrm::Nan;
  double fKarneyThreshold = vrm::Nan;
  SinCosPsiFunc fSolver;
  Stereo fStereo;
};

// The Hotine oblique Mercator about the aspect centre, the central line leaving it at the
// azimuth spin + π/2; x runs along the central line. Inverted from the rectified skew plane
// back to the conformal latitude, then the geodetic one; numerical analyzer.
class MercatorHotine : public Projection {
  VRM_PROJECTION(MercatorHotine)
  VRM_EXACT_START_INVERSE(MercatorHotine)

 public:
  double HalfWidth() const { return fHalfWidth; }

 private:
  double fK0 = vrm::Nan, fE = vrm::Nan, fESquared = vrm::Nan;
  double fB = vrm::Nan, fAOverB = vrm::Nan, fA = vrm::Nan;
  double fT0 = vrm::Nan, fD = vrm::Nan, fF = vrm::Nan, fEE = vrm::Nan, fG = vrm::Nan;
  double fSinGamma0 = vrm::Nan, fGamma0 = vrm::Nan, fCosGamma0 = vrm::Nan;
  double fLambda0 = vrm::Nan, fUc = vrm::Nan, fHalfWidth = vrm::Nan, fVLimit = vrm::Nan;
  double fLogE = vrm::Nan;
  ConformalLatitude fConformal{Moduli(0, 1)};
};

// The conformal transverse Mercator of the whole ellipsoid by elliptic integrals of the first
// kind: the map lies in |x| < 2K, |y| < K'; the equator beyond ±(1 − k)·π/2 is its cut.
class ThompsonTransverseMercator : public Projection {
  VRM_PROJECTION(ThompsonTransverseMercator)

  double CutEnd() const { return fL; }
  double QuarterPeriod() const { return fK; }
  double ComplementaryQuarterPeriod() const { return fKp; }

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override;

 private:
  Moduli fModuli;
  double fL = vrm::Nan;
  SinCosPsiFunc fPsi;
  Stereo fStereo;
  double fK = vrm::Nan, fKp = vrm::Nan;
};

class ThompsonDescriptor : public ProjectionDescriptor {
 public:
  ThompsonDescriptor();
};

// The spherical Mercator on the WGS 84 semi-major axis, between 85° south and north.
class WebmapsMercator : public Projection {
 public:
  WebmapsMercator(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                  const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                  ProjectionTraitsSet traits);
  WebmapsMercator(const WebmapsMercator& source);

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;
};

class WebmapsMercatorDescriptor : public ProjectionDescriptor {
 public:
  WebmapsMercatorDescriptor();
};

// Wallis 1 ("complex latitude plane"): the plane is the complex arctangent of Q/(k'P), the
// amplitude pair of the stereographic coordinate. Its cut is the equator beyond ±(1 − k)·π/2,
// and four small discs about the singular points at ±(1 ∓ k)·π/2 are left out.
class Wallis1TransverseMercator : public Projection {
 public:
  Wallis1TransverseMercator(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                            const ProjectionCenter& centerSetting,
                            std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  Wallis1TransverseMercator(const Wallis1TransverseMercator& source);

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;
  virtual void Initialize();

 private:
  Moduli fModuli;
  double fAngle = vrm::Nan;
  SinCosPsiFunc fPsi;
  Stereo fStereo;
  double fDiscTolerance = 3e-7;
  std::vector<SphericalDistance> fSingular;
};

// Wallis 2: the complex arctangent of P/Q; its cut is the equator beyond ±(1 − k)·π/2.
class Wallis2TransverseMercator : public Projection {
  VRM_INITIALIZED_PROJECTION(Wallis2TransverseMercator)

  double YLimit() const { return fYLimit; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  virtual void Initialize();

 private:
  Moduli fModuli;
  double fL = vrm::Nan;
  SinCosPsiFunc fPsi;
  Stereo fStereo;
  double fXLimit = vrm::Nan, fYLimit = vrm::Nan;
};

class Wallis1Descriptor : public ProjectionDescriptor {
 public:
  Wallis1Descriptor();
};

class Wallis2Descriptor : public ProjectionDescriptor {
 public:
  Wallis2Descriptor();
};

// The "Gauss-Krüger" projection of a UTM zone (0-based), scale 0.9996 on its central meridian.
std::shared_ptr<IProjection> GetGauss(std::shared_ptr<const Datum> datum, std::pair<uint32_t, uint32_t> zoneAndBand);

// One UTM zone: eastings and northings over the semi-major axis, false easting 500 km and,
// in the southern bands, false northing 10 000 km. The domain is the zone's cell widened by
// 0.5° on every side, with the Norway and Svalbard exceptions.
class UTM : public Projection {
 public:
  UTM(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter, const ProjectionCenter& centerSetting,
      std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  UTM(const UTM& source);

  uint32_t ZoneIndex() const { return fZone; }
  uint32_t BandIndex() const { return fBand; }
  double CentralMeridian() const { return fCentralMeridian; }
  double SouthLimit() const { return fSouth; }
  double NorthLimit() const { return fNorth; }
  double WestLimit() const { return fWest; }
  double EastLimit() const { return fEast; }
  const std::shared_ptr<IProjection>& Inner() const { return fInner; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<const IProjectionAnalyzer> MakeAnalyzerImpl() const override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  UTM(std::pair<uint32_t, uint32_t> zoneAndBand, std::shared_ptr<const Datum> datum,
      std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  void Initialize();

  uint32_t fZone = 0, fBand = 0;
  double fInvA = vrm::Nan;
  double fCentralMeridian = vrm::Nan;
  double fSouth = vrm::Nan, fNorth = vrm::Nan, fWest = vrm::Nan, fEast = vrm::Nan;
  std::shared_ptr<IProjection> fInner;
};

// The numerical analyzer of a UTM zone's own forward.
class UTMAnalyzer : public ProjectionAnalyzer {
 public:
  using ProjectionAnalyzer::ProjectionAnalyzer;
  std::shared_ptr<IProjectionAnalyzer> Clone() const override;
};

class UTMDescriptor : public ProjectionDescriptor {
 public:
  UTMDescriptor();
};

// The normal Mercator of the sphere. Poles are outside its domain (margin 1e-6).
class MercatorEquatorial : public Projection {
 public:
  MercatorEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                     const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                     ProjectionTraitsSet traits);
  MercatorEquatorial(const MercatorEquatorial& source);

  double PoleMargin() const { return fEpsilon; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  bool ForwardSeparatesImpl() const override { return true; }
  bool InverseSeparatesImpl() const override { return true; }
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<const IProjectionAnalyzer> MakeAnalyzerImpl() const override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  double fEpsilon;
};

// The normal Mercator of the ellipsoid, through the conformal latitude.
class MercatorEllipsoidal : public Projection {
 public:
  MercatorEllipsoidal(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                      const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                      ProjectionTraitsSet traits);
  MercatorEllipsoidal(const MercatorEllipsoidal& source);

  double PoleMargin() const { return fEpsilon; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  bool ForwardSeparatesImpl() const override { return true; }
  bool InverseSeparatesImpl() const override { return true; }
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  double fEpsilon;
  ConformalLatitude fConformal;
  EllipsoidalMercatorOrdinate fOrdinate;
};

// "Mercator": spherical and ellipsoidal normal aspects, Hotine and the ellipsoidal transverse Mercator.
class MercatorDescriptor : public ProjectionDescriptor {
 public:
  MercatorDescriptor();
};
