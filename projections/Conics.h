#pragma once
// The projection classes of the conic family and the helpers they share.
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "AspectList.h"
#include "Datum.h"
#include "GeographicRange.h"
#include "Geodesics.h"
#include "Interruption.h"
#include "Moduli.h"
#include "NumericalInverse.h"
#include "NumericalMethods.h"
#include "AuxiliaryLatitude.h"
#include "Projection.h"
#include "ProjectionDescriptor.h"
#include "ProjectionOutlines.h"
#include "ProjectionParameters.h"
#include "Transcendental.h"
#include "UserPathSpec.h"

// Initialize(moduli) with the datum's moduli; a copy keeps its source's.
#define VRM_ELLIPSOIDAL_PROJECTION(Self) \
  VRM_PROJECTION_CONSTRUCTORS(Self, Initialize(Const().datum->Eccentricity()), Initialize(source.fModuli))

namespace conics {

inline constexpr double kDegree = 0.017453292519943295;
inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr IProjectionDescriptor::Version kVersion = 768;

// ---------------------------------------------------------------------------
// Shared helpers

// Latitude of origin and the two standard parallels, in radians.
struct ConicParallels {
  double phi0, phi1, phi2;
  // The standard parallel of larger absolute value (phi2 on a tie).
  double Extreme() const { return std::fabs(phi2) < std::fabs(phi1) ? phi1 : phi2; }
  bool Cylindric() const { return phi1 == -phi2; }
  bool Tangent() const { return phi1 == phi2; }
};

inline double ParameterDegrees(const ProjectionParameterArray& parameters, unsigned long index) {
  return dynamic_cast<const LatitudeParameterValue&>(*parameters[index]).Get().Value();
}

// A stored document may carry any number: a non-finite one cannot be used.
inline double FiniteDegrees(const ProjectionParameterArray& parameters, unsigned long index) {
  const double d = ParameterDegrees(parameters, index);
  if (!std::isfinite(d)) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  return d;
}

inline double ParameterReal(const ProjectionParameterArray& parameters, unsigned long index) {
  return dynamic_cast<const RealParameterValue&>(*parameters[index]).Get();
}

// The parameters of a projection, refusing fewer than `count`.
inline const ProjectionParameterArray& Parameters(const Projection& projection, unsigned long count) {
  if (!projection.Const().parameters || projection.Const().parameters->size() < count)
    throw ProjectionError(ProjectionError::eBadParameterCount);
  return *projection.Const().parameters;
}

// The first N latitude parameters in radians.
template <unsigned long N>
std::array<double, N> ReadLatitudes(const Projection& projection) {
  const ProjectionParameterArray& parameters = Parameters(projection, N);
  std::array<double, N> latitudes;
  for (unsigned long i = 0; i < N; ++i) latitudes[i] = FiniteDegrees(parameters, i) * kDegree;
  return latitudes;
}

inline ConicParallels ReadParallels(const Projection& projection) {
  const std::array<double, 3> p = ReadLatitudes<3>(projection);
  return ConicParallels{p[0], p[1], p[2]};
}


// Constants that come out non-finite make no map.
inline void RequireFinite(std::initializer_list<double> constants) {
  for (double c : constants)
    if (!std::isfinite(c)) throw ProjectionError(ProjectionError::eIncompatibleParameters);
}

// The square root of a cone radius term; rounding can leave it a little below 0 at a pole that is the apex.
inline double ApexSqrt(double v) { return std::sqrt(v < 0 && v > -1e-14 ? 0 : v); }

// The plane point at radius rho of a cone whose origin parallel has radius rho0, at the cone angle
// of the given sine and cosine.
inline Vector2 ConePointAt(double rho0, double rho, double sine, double cosine) {
  return Vector2(rho * sine, rho0 - rho * cosine);
}
// The same at longitude lambda of a cone n.
inline Vector2 ConePoint(double n, double rho0, double rho, double lambda) {
  double s, c;
  vrm::SinCosInline(vrm::Radians(n * lambda), &s, &c);
  return ConePointAt(rho0, rho, s, c);
}

// A spherical Albers cone of constant n, its C and its origin's radius rho0: the forward and the
// inverse, their trig inline, for the conic and the chains that take it as a link.
struct AlbersCone {
  // The point of the latitude: its sine (given back) and the sine and cosine of n lambda from one
  // vrm::SinCosPair.
  Vector2 Forward(double phi, double lambda, double& sinPhi) const {
    double cosPhi, s, c;
    vrm::SinCosPair(vrm::Radians(phi), vrm::Radians(n * lambda), &sinPhi, &cosPhi, &s, &c);
    return Point(sinPhi, s, c);
  }
  // The point of the latitude's sine.
  Vector2 FromSine(double sinPhi, double lambda) const {
    double s, c;
    vrm::SinCosInline(vrm::Radians(n * lambda), &s, &c);
    return Point(sinPhi, s, c);
  }
  // The point at the latitude's sine and the sine and cosine of n lambda.
  Vector2 Point(double sinPhi, double s, double c) const {
    return ConePointAt(rho0, ApexSqrt(this->c - 2 * n * sinPhi) * nInv, s, c);
  }
  // Both coordinates, or neither; the arctangents paired. Rounding leaves the poles' sines and the
  // bounding meridians a few ulps beyond their bounds.
  SphericalCycle Inverse(const Vector2& p) const {
    const double dy = rho0 - p.y;
    const double r2 = n * n * (p.x * p.x + dy * dy);
    const double u = InverseUnit((c - r2) * nInv * 0.5);
    double theta, phi;
    if (n > 0)
      vrm::Atan2AndAsin(p.x, rho0 - p.y, u, &theta, &phi);
    else
      vrm::Atan2AndAsin(-p.x, p.y - rho0, u, &theta, &phi);
    const double lambda = InverseLongitude(theta * nInv);
    return std::isnan(phi) || std::isnan(lambda) ? SphericalCycle(NAN, NAN) : SphericalCycle(phi, lambda);
  }

  double n = NAN, nInv = NAN, c = NAN, rho0 = NAN;
};

// The outline from the extreme standard parallel: a pole there is the apex.
inline PlanePathListPtr ConicOutline(const ForwardTransformation* f, double extreme) {
  if (extreme == kHalfPi) return GetConicPath(f);
  if (extreme == -kHalfPi) return GetInvertedConicPath(f);
  return GetCylindricPath(f);
}

// Appends a visible, enabled latitude parameter in degrees.
inline void PushLatitude(ProjectionParameterArray& parameters, const char* title, double degrees,
                         std::shared_ptr<DegreesFilter> filter) {
  parameters.push_back(std::make_shared<LatitudeParameterValue>(UTF8String(title), vrm::Degrees(degrees), std::move(filter)),
                       true, true);
}

struct LatitudeSetting {
  const char* title;
  double degrees;
};

// Latitude parameters, each with its own filter, visible and enabled.
inline std::shared_ptr<ProjectionParameterArray> LatitudeParameters(std::initializer_list<LatitudeSetting> settings) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  for (const LatitudeSetting& s : settings)
    PushLatitude(*parameters, s.title, s.degrees, std::make_shared<StandardParallelWithPolesFilter>());
  return parameters;
}

inline std::shared_ptr<ProjectionParameterArray> ConicParameters(double phi0, double phi1, double phi2) {
  return LatitudeParameters(
      {{"Latitude of origin", phi0}, {"Standard parallel 1", phi1}, {"Standard parallel 2", phi2}});
}

inline ProjectionCenter OriginCenter() {
  return ProjectionCenter(vrm::DegreesLatitude(0), vrm::DegreesLongitude(0), vrm::Degrees(0));
}

// An equatorial aspect centred on (0, 0); the whole globe unless a boundary is given.
template <class T>
void AddConicAspect(const std::shared_ptr<AspectList>& aspects, DatumModels model,
                    std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionNameListPtr monikers,
                    ProjectionNameListPtr menuMonikers, ProjectionTraitsSet traits,
                    IProjectionFactory::InterruptionPtr interruption = IInterruption::NewNil(),
                    std::shared_ptr<const UserPathSpec> boundary = nullptr) {
  if (!boundary) boundary = std::make_shared<GlobalUserPathSpec>();
  AddAspect<T>(aspects, Aspect::ProjectionAspects::Equatorial, AspectDatum(model), std::move(parameters),
               std::move(monikers), std::move(menuMonikers), std::move(boundary), OriginCenter(), traits,
               std::move(interruption), 0, vrm::Longitude(0), nullptr);
}

// Re-initialises a clone of a base's factory as a preset: version 768, the base's aspect,
// policy, centre, interruption and prime meridian, and the preset's own rest.
void InitializePreset(IProjectionFactory& factory, std::shared_ptr<ProjectionParameterArray> parameters,
                      const ProjectionInvariants& invariants, ProjectionNameListPtr monikers,
                      ProjectionNameListPtr menuMonikers, ProjectionTraitsSet traits,
                      std::shared_ptr<const UserPathSpec> boundary);

// m(phi) = cos phi / sqrt(1 - e^2 sin^2 phi), written with e' to keep cos phi's precision.
inline double EllipsoidM(const Moduli& e, double phi) {
  const double c = vrm::Cos(vrm::Radians(phi));
  return c / std::sqrt(e.kp * e.kp + e.k * e.k * c * c);
}

}  // namespace conics

// ===========================================================================
// Tissot conic

class TissotConicEquatorial : public Projection {
 public:
  TissotConicEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                        const ProjectionCenter& centerSetting,
                        std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    Initialize();
  }
  TissotConicEquatorial(const TissotConicEquatorial& source) : Projection(source) { Initialize(); }

  double N() const { return fN; }
  double C() const { return fC; }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override {
    if (!InStandardGeographicRange(p)) return Vector2(NAN, NAN);
    return Point(p.phi, p.lambda);
  }
  void SetBoundariesImpl() override { SetBounds(GetCylindricPath(this)); }
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<TissotConicEquatorial>(*this); }
  VRM_IMAGED_START_INVERSE(TissotConicEquatorial)

 private:
  void Initialize() {
    const std::array<double, 2> limits = conics::ReadLatitudes<2>(*this);
    fN = vrm::Sin(vrm::Radians((limits[0] + limits[1]) / 2));
    fNInv = 1 / fN;
    const double c = vrm::Cos(vrm::Radians((limits[0] - limits[1]) / 2));
    fC = (c / fN + fN / c) / 2;
    // Limits symmetric about the equator make no cone.
    conics::RequireFinite({fN, fNInv, fC});
    SetBoundariesImpl();
  }

  // The forward's point of a point in range; both sines from one pass, with SinCos's bits.
  Vector2 Point(double phi, double lambda) const {
    double sinPhi, cosPhi, s, c;
    vrm::SinCosPair(vrm::Radians(phi), vrm::Radians(fN * lambda), &sinPhi, &cosPhi, &s, &c);
    const double rho = conics::ApexSqrt(2 * fNInv * (fC - sinPhi));
    return conics::ConePointAt(0, rho, s, c);
  }
  double fN = 0, fNInv = 0, fC = 0;
};

// The cone angle n lambda from the point's direction, then sin phi = C - n rho^2 / 2.
inline SphericalCycle TissotConicEquatorial::StartWithImage(const Vector2& p, Vector2& image) const {
  const double u = InverseUnit(fC - (p.x * p.x + p.y * p.y) * fN * 0.5);
  double theta, phi;
  vrm::Atan2AndAsin(p.x, -p.y, u, &theta, &phi);
  const double lambda = InverseLongitude(theta * fNInv);
  if (std::isnan(phi) || std::isnan(lambda)) return SphericalCycle();
  image = Point(phi, lambda);
  return SphericalCycle(phi, lambda, 0, 0);
}

// ===========================================================================
// Bipolar oblique conic conformal

namespace conics {

// One great-circle segment of a ring and its latitude band.
struct Info {
  std::shared_ptr<IGeodesic> geodesic;
  vrm::Latitude northernmost, southernmost;
  Spherical start, end;
};

// Adds the vertex to the ring: the first vertex starts it, each later one makes
// the segment from the previous one, and the first vertex again closes it.
void SetInfo(std::vector<Info>& ring, vrm::Degrees lat, vrm::Degrees lon, bool& started, vrm::Degrees& firstLat,
             vrm::Degrees& firstLon, vrm::Degrees& prevLat, vrm::Degrees& prevLon);

}  // namespace conics

class BipolarOblique : public Projection {
 public:
  // The fixed constants, angles in radians.
  struct Constants {
    double sinPhiA = NAN, cosPhiA = NAN, sinPhiB = NAN, cosPhiB = NAN;
    double lambdaB = NAN, n = NAN, F0 = NAN, k0 = NAN, F = NAN, alphaAB = NAN, alphaBA = NAN, T = NAN, rhoC = NAN,
           zC = NAN, phi0 = NAN, beta = NAN, sinBeta = NAN, cosBeta = NAN;
  };

  BipolarOblique(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                 const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                 ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    Initialize();
  }
  BipolarOblique(const BipolarOblique& source) : Projection(source) { Initialize(); }

  const Constants& GetConstants() const { return fK; }
  const std::vector<conics::Info>& Ring() const { return fRing; }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  using Projection::FImpl;
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<BipolarOblique>(*this); }

 private:
  // A part of a ring segment along which the latitude only grows (or only falls).
  struct Piece {
    const IGeodesic* geodesic;
    Spherical from, to;
  };

  void Initialize();
  // The longitude where the piece meets the parallel phi.
  static double Crossing(const Piece& piece, double phi);

  Constants fK;
  std::vector<conics::Info> fRing;
  std::vector<Piece> fPieces;
  bool fStarted = false;
  vrm::Degrees fFirstLat, fFirstLon, fPrevLat, fPrevLon;
};

// ===========================================================================
// Braun stereographic conic

class BraunConicEquatorial : public Projection {
 public:
  BraunConicEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                       const ProjectionCenter& centerSetting,
                       std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    SetBoundariesImpl();
  }
  BraunConicEquatorial(const BraunConicEquatorial& source) : Projection(source) { SetBoundariesImpl(); }

  // The cone's radius and angle solved for the latitude and longitude.
  VRM_EXACT_START_INVERSE(BraunConicEquatorial)
  Vector2 FImpl(const SphericalCycle& p) const override {
    if (!InStandardGeographicRange(p)) return Vector2(NAN, NAN);
    const double rho = 1.5 * (fTanApex - vrm::Tan(vrm::Radians((p.phi + fTangentLatitude) * 0.5)));
    return conics::ConePoint(0.5, 0, rho, p.lambda);
  }
  using Projection::FImpl;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<BraunConicEquatorial>(*this); }

 private:
  const double fTanApex = 1.7320508075688772;
  const double fTangentLatitude = vrm::pi / 6;
};

// ===========================================================================
// Perspective conic

class PerspectiveConicEquatorial : public Projection {
 public:
  PerspectiveConicEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                             const ProjectionCenter& centerSetting,
                             std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    Initialize();
  }
  PerspectiveConicEquatorial(const PerspectiveConicEquatorial& source) : Projection(source) { Initialize(); }

  double N() const { return fN; }
  double CotPhiC() const { return fCot; }
  double CosDelta() const { return fCosDelta; }
  double Rho0() const { return fRho0; }
  double XScale() const { return fXScale; }
  double YScale() const { return fYScale; }
  vrm::Latitude LimitingLatitude() const { return fL; }
  bool IsCone() const { return fCone; }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override {
    if (!fCone) return Vector2(fXScale * p.lambda, fYScale * vrm::Tan(vrm::Radians(p.phi)) - fRho0);
    if ((fPhiC > 0 && p.phi <= fPhiC - conics::kHalfPi) || (fPhiC < 0 && p.phi >= fPhiC + conics::kHalfPi))
      return Vector2(NAN, NAN);
    const double rho = (fCot - vrm::Tan(vrm::Radians(p.phi - fPhiC))) * fCosDelta;
    return conics::ConePoint(fN, fRho0, rho, p.lambda);
  }
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override {
    if (!InStandardGeographicRange(p)) return false;
    if (!fCone) return std::fabs(p.phi) <= -fL;
    return fN >= 0 ? p.phi > fL : p.phi < -fL;
  }
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override {
    return std::make_shared<PerspectiveConicEquatorial>(*this);
  }

 private:
  void Initialize();

  double fN = 0, fXScale = 0, fYScale = 0, fCot = 0, fCosDelta = 0, fRho0 = 0;
  vrm::Latitude fPhiC = NAN, fL = NAN;
  bool fCone = true;
};

// ===========================================================================
// Albers equal-area conic

class AlbersEquatorial : public Projection {
  VRM_INITIALIZED_PROJECTION(AlbersEquatorial)

  double N() const { return fK.n; }
  double C() const { return fK.c; }
  double Rho0() const { return fK.rho0; }
  bool IsCone() const { return fCone; }
  // The cone's constants, its forward and inverse; meaningful where IsCone().
  const conics::AlbersCone& Cone() const { return fK; }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override {
    double sinPhi;
    if (fCone) return fK.Forward(p.phi, p.lambda, sinPhi);
    sinPhi = vrm::Sin(vrm::Radians(p.phi));
    return Vector2(fK.n * p.lambda, sinPhi * fK.nInv - fK.rho0);
  }
  SphericalCycle FImpl(const Vector2& p) const override {
    if (fCone) return fK.Inverse(p);
    const double phi = vrm::Asin(InverseUnit((p.y + fK.rho0) * fK.n)), lambda = InverseLongitude(p.x * fK.nInv);
    return std::isnan(phi) || std::isnan(lambda) ? SphericalCycle(NAN, NAN) : SphericalCycle(phi, lambda);
  }
  void SetBoundariesImpl() override { SetBounds(conics::ConicOutline(this, fExtreme)); }

 private:
  void Initialize() {
    const conics::ConicParallels p = conics::ReadParallels(*this);
    double s1, c1, s2, c2;
    vrm::SinCos(vrm::Radians(p.phi1), &s1, &c1);
    vrm::SinCos(vrm::Radians(p.phi2), &s2, &c2);
    fCone = !p.Cylindric();
    fK = conics::AlbersCone();
    if (fCone) {
      fK.n = (s1 + s2) / 2;
      fK.c = c1 * c1 + 2 * fK.n * s1;
      fK.nInv = 1 / fK.n;
      fK.rho0 = conics::ApexSqrt(fK.c - 2 * fK.n * vrm::Sin(vrm::Radians(p.phi0))) / fK.n;
    } else {
      fK.n = c1;
      fK.c = 0;
      fK.nInv = 1 / fK.n;
      fK.rho0 = vrm::Tan(vrm::Radians(p.phi0));
    }
    conics::RequireFinite({fK.n, fK.nInv, fK.c, fK.rho0});
    fExtreme = p.Extreme();
    SetBoundariesImpl();
  }

  conics::AlbersCone fK;
  double fExtreme = NAN;
  bool fCone = true;
};

class EllipsoidalAlbersEquatorial : public Projection {
  VRM_ELLIPSOIDAL_PROJECTION(EllipsoidalAlbersEquatorial)

  double N() const { return fN; }
  double C() const { return fC; }
  double Rho0() const { return fRho0; }
  bool IsCone() const { return fCone; }

  double calcm(vrm::Latitude phi) const { return conics::EllipsoidM(fModuli, phi); }
  double calcq(vrm::Latitude phi) const { return QOfSine(vrm::SinInline(phi)); }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override {
    if (!fCone) return Vector2(fN * p.lambda, calcq(vrm::Latitude(p.phi)) * fNInv * 0.5 - fRho0);
    // sin phi beside the cone angle's sine and cosine; the sine lane has Sin's bits.
    double s, c, sn, cn;
    vrm::SinCosPair(p.phi, fN * p.lambda, &s, &c, &sn, &cn);
    const double rho = conics::ApexSqrt(fC - fN * QOfSine(s)) * fNInv;
    return conics::ConePointAt(fRho0, rho, sn, cn);
  }
  // From rho and theta: q = (C - (rho n)^2) / n, and the latitude of q by Snyder's iteration.
  SphericalCycle FImpl(const Vector2& p) const override;
  void SetBoundariesImpl() override { SetBounds(conics::ConicOutline(this, fExtreme)); }

 private:
  double QOfSine(double s) const {
    const double e = fModuli.k;
    return fModuli.kp * fModuli.kp * (s / (1 - e * e * s * s) + vrm::Ln1PlusX1MinusX(e * s) * (0.5 / e));
  }
  void Initialize(const Moduli& moduli) {
    fModuli = moduli;
    fAuthalic = AuthalicLatitude(moduli);
    fQp = calcq(vrm::Latitude(conics::kHalfPi));
    const conics::ConicParallels p = conics::ReadParallels(*this);
    fCone = !p.Cylindric();
    const double m1 = calcm(vrm::Latitude(p.phi1));
    if (fCone) {
      if (p.Tangent()) {
        fN = vrm::Sin(vrm::Radians(p.phi1));
      } else {
        const double m2 = calcm(vrm::Latitude(p.phi2));
        fN = (m1 * m1 - m2 * m2) / (calcq(vrm::Latitude(p.phi2)) - calcq(vrm::Latitude(p.phi1)));
      }
      fC = m1 * m1 + fN * calcq(vrm::Latitude(p.phi1));
      fNInv = 1 / fN;
      fRho0 = conics::ApexSqrt(fC - fN * calcq(vrm::Latitude(p.phi0))) / fN;
    } else {
      fN = m1;
      fNInv = 1 / fN;
      // As the spherical class, so that the two agree as e goes to 0.
      fRho0 = vrm::Tan(vrm::Radians(p.phi0));
    }
    conics::RequireFinite({fN, fNInv, fC, fRho0});
    fExtreme = p.Extreme();
    SetBoundariesImpl();
  }

  Moduli fModuli{0, 1};
  AuthalicLatitude fAuthalic{Moduli{0, 1}};
  double fN = 0, fC = 0, fNInv = 0, fRho0 = 0, fQp = 0;
  double fExtreme = NAN;
  bool fCone = true;
};


// ===========================================================================
// Equidistant conic

class EquidistantConicEquatorial : public Projection {
  VRM_INITIALIZED_PROJECTION(EquidistantConicEquatorial)

  double N() const { return fN; }
  double G() const { return fG; }
  double Rho0() const { return fRho0; }
  bool IsCone() const { return fCone; }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override {
    if (!fCone) return Vector2(fN * p.lambda, p.phi - fRho0);
    const double rho = fG - p.phi;
    return conics::ConePoint(fN, fRho0, rho, p.lambda);
  }
  SphericalCycle FImpl(const Vector2& p) const override {
    if (!fCone) return SphericalCycle(p.y + fRho0, p.x * fNInv);
    const double theta = fN > 0 ? vrm::Atan2(p.x, fRho0 - p.y) : vrm::Atan2(-p.x, p.y - fRho0);
    const double dy = fRho0 - p.y;
    const double rho = std::copysign(std::sqrt(p.x * p.x + dy * dy), fN);
    return SphericalCycle(fG - rho, theta * fNInv);
  }
  void SetBoundariesImpl() override { SetBounds(conics::ConicOutline(this, fExtreme)); }

 private:
  void Initialize() {
    const conics::ConicParallels p = conics::ReadParallels(*this);
    double s1, c1, s2, c2;
    vrm::SinCos(vrm::Radians(p.phi1), &s1, &c1);
    vrm::SinCos(vrm::Radians(p.phi2), &s2, &c2);
    fCone = !p.Cylindric();
    if (fCone) {
      fN = p.Tangent() ? s1 : (c1 - c2) / (p.phi2 - p.phi1);
      fG = c1 / fN + p.phi1;
      fNInv = 1 / fN;
      fRho0 = fG - p.phi0;
    } else {
      fN = c1;
      fNInv = 1 / fN;
      // The latitude of origin lies at y = 0, as in the cone.
      fRho0 = p.phi0;
    }
    conics::RequireFinite({fN, fNInv, fG, fRho0});
    fExtreme = p.Extreme();
    SetBoundariesImpl();
  }

  double fN = 0, fNInv = 0, fG = 0, fRho0 = 0;
  double fExtreme = NAN;
  bool fCone = true;
};

class EllipsoidalEquidistantConicEquatorial : public Projection {
  VRM_ELLIPSOIDAL_PROJECTION(EllipsoidalEquidistantConicEquatorial)

  double N() const { return fN; }
  double G() const { return fG; }
  double Rho0() const { return fRho0; }
  bool IsCone() const { return fCone; }
  double calcm(vrm::Latitude phi) const { return conics::EllipsoidM(fModuli, phi); }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override {
    if (!fCone) return Vector2(fN * p.lambda, fRectifying.M(vrm::Radians(p.phi)) - fRho0);
    // The arc's latitude and the cone's angle side by side.
    double s, c, st, ct;
    vrm::SinCosPair(vrm::Radians(p.phi), vrm::Radians(fN * p.lambda), &s, &c, &st, &ct);
    const double rho = fG - fRectifying.M(vrm::Radians(p.phi), s, c);
    return Vector2(rho * st, fRho0 - rho * ct);
  }
  // As on the sphere, with the meridian arc's inverse; no latitude beyond a quarter meridian.
  SphericalCycle FImpl(const Vector2& p) const override {
    double m, lambda;
    if (!fCone) {
      m = p.y + fRho0;
      lambda = p.x / fN;
    } else {
      const double theta = fN > 0 ? vrm::Atan2(p.x, fRho0 - p.y) : vrm::Atan2(-p.x, p.y - fRho0);
      const double dy = fRho0 - p.y;
      m = fG - std::copysign(std::sqrt(p.x * p.x + dy * dy), fN);
      lambda = theta / fN;
    }
    // The poles' arcs within rounding.
    m = SnappedWithin(m, fRectifying.Mp(), kLongitudeSlack);
    if (!(std::fabs(m) <= fRectifying.Mp())) return SphericalCycle();
    return SphericalCycle(fRectifying.MInv(m), lambda);
  }
  void SetBoundariesImpl() override { SetBounds(conics::ConicOutline(this, fExtreme)); }

 private:
  void Initialize(const Moduli& moduli) {
    fModuli = moduli;
    fRectifying = RectifyingLatitude(moduli);
    const conics::ConicParallels p = conics::ReadParallels(*this);
    fCone = !p.Cylindric();
    const double m1 = calcm(vrm::Latitude(p.phi1));
    const double M1 = fRectifying.M(vrm::Radians(p.phi1));
    if (fCone) {
      fN = p.Tangent() ? vrm::Sin(vrm::Radians(p.phi1))
                       : (m1 - calcm(vrm::Latitude(p.phi2))) / (fRectifying.M(vrm::Radians(p.phi2)) - M1);
      fG = m1 / fN + M1;
      fRho0 = fG - fRectifying.M(vrm::Radians(p.phi0));
    } else {
      fN = m1;
      // The latitude of origin lies at y = 0, as in the cone.
      fRho0 = fRectifying.M(vrm::Radians(p.phi0));
    }
    conics::RequireFinite({fN, 1 / fN, fG, fRho0});
    fExtreme = p.Extreme();
    SetBoundariesImpl();
  }

  Moduli fModuli{0, 1};
  double fN = 0, fG = 0, fRho0 = 0;
  double fExtreme = NAN;
  RectifyingLatitude fRectifying{Moduli{0, 1}};
  bool fCone = true;
};

// ===========================================================================
// Lambert conformal conic

// The outline along the antimeridian and two bounding parallels chosen from the
// cone constant n; writes the drawable latitudes into lower and upper.
PlanePathListPtr ConformalBoundary(const ForwardTransformation* f, double n, vrm::Latitude& lower,
                                   vrm::Latitude& upper);

// Zero at the latitude whose isometric value is t.
class LambertPhiIter : public ScalarFunction {
 public:
  LambertPhiIter(double e, double t) : fE(e), fT(t) {}
  double operator()(double phi) const override {
    const double es = fE * vrm::SinInline(phi);
    return conics::kHalfPi - 2 * vrm::Atan(fT * vrm::Power((1 - es) / (1 + es), fE / 2)) - phi;
  }

 private:
  double fE, fT;
};

// What the two Lambert classes share: constants, the Mercator delegate, the domain and the outline.
class LambertBase : public Projection {
 public:
  double N() const { return fN; }
  double F() const { return fF; }
  double Rho0() const { return fRho0; }
  double LowerLatitude() const { return fLower; }
  double UpperLatitude() const { return fUpper; }
  const std::shared_ptr<IProjection>& Delegate() const { return fDelegate; }

 protected:
  using Projection::Projection;
  LambertBase(const LambertBase& source) : Projection(source) {}

  Vector2 ConePoint(double rho, double lambda) const { return conics::ConePoint(fN, fRho0, rho, lambda); }
  bool InDomainImpl(const SphericalCycle& p) const override {
    return InStandardGeographicRange(p) && fLower <= p.phi && p.phi <= fUpper;
  }
  void SetBoundariesImpl() override { SetBounds(ConformalBoundary(this, fN, fLower, fUpper)); }
  // The Mercator case: n = 0, a delegate, F given, rho0 the delegate's y of phi0.
  void SetMercator(std::shared_ptr<IProjection> delegate, double f, double phi0) {
    fDelegate = std::move(delegate);
    fN = 0;
    fNInv = INFINITY;
    fF = f;
    fFInv = 1 / f;
    fRho0 = (*fDelegate)(SphericalCycle(phi0, 0)).y;
    conics::RequireFinite({fF, fFInv, fRho0});
  }
  void SetCone(double n, double f, double rho0) {
    fN = n;
    fNInv = 1 / n;
    fF = f;
    fFInv = 1 / f;
    fRho0 = rho0;
    conics::RequireFinite({fN, fNInv, fF, fFInv, fRho0});
  }
  Vector2 MercatorForward(const SphericalCycle& p) const {
    const Vector2 m = (*fDelegate)(p);
    return Vector2(fF * m.x, fF * (m.y - fRho0));
  }
  SphericalCycle MercatorInverse(const Vector2& p) const {
    return (*fDelegate)(Vector2(p.x * fFInv, p.y * fFInv + fRho0));
  }
  // The cone's angle and signed radius (divided by F) of a plane point.
  void ConePolar(const Vector2& p, double* theta, double* r) const {
    const double dy = fRho0 - p.y;
    *theta = fN > 0 ? vrm::Atan2(p.x, dy) : vrm::Atan2(-p.x, -dy);
    *r = std::sqrt(p.x * p.x + dy * dy) * (fN > 0 ? 1 : -1) * fFInv;
  }

  double fN = 0, fNInv = 0, fF = 0, fFInv = 0, fRho0 = 0;
  vrm::Latitude fLower = NAN, fUpper = NAN;
  std::shared_ptr<IProjection> fDelegate;
};

class LambertEquatorial : public LambertBase {
 public:
  LambertEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                    const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                    ProjectionTraitsSet traits)
      : LambertBase(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    Initialize();
  }
  LambertEquatorial(const LambertEquatorial& source) : LambertBase(source) { Initialize(); }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override {
    if (!InStandardGeographicRange(p)) return Vector2(NAN, NAN);
    if (fDelegate) return MercatorForward(p);
    // The half-angle's and the cone angle's sines and cosines from one pass.
    double s, c, sn, cn;
    vrm::SinCosPair(vrm::Radians(p.phi / 2 + vrm::pi / 4), vrm::Radians(fN * p.lambda), &s, &c, &sn, &cn);
    const double rho = fF * vrm::Power(c / s, fN);
    return conics::ConePointAt(fRho0, rho, sn, cn);
  }
  SphericalCycle FImpl(const Vector2& p) const override {
    if (std::isnan(p.x) || std::isnan(p.y)) return SphericalCycle(NAN, NAN);
    if (fDelegate) return MercatorInverse(p);
    double theta, r;
    ConePolar(p, &theta, &r);
    return SphericalCycle(2 * (vrm::Atan(vrm::Exp(-vrm::Ln(r) * fNInv)) - vrm::pi / 4), theta * fNInv);
  }
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<LambertEquatorial>(*this); }

 private:
  void Initialize();
};

class LambertEllipsoidalEquatorial : public LambertBase {
 public:
  LambertEllipsoidalEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                               const ProjectionCenter& centerSetting,
                               std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
      : LambertBase(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    Initialize(Const().datum->Eccentricity());
  }
  LambertEllipsoidalEquatorial(const LambertEllipsoidalEquatorial& source) : LambertBase(source) {
    Initialize(source.fModuli);
  }

  // ln t(phi) = (ln((1 - s)/(1 + s)) + e ln((1 + e s)/(1 - e s))) / 2.
  double LnT(double phi) const { return LnTOfSine(vrm::Sin(vrm::Radians(phi))); }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override {
    if (!InStandardGeographicRange(p)) return Vector2(NAN, NAN);
    if (fDelegate) return MercatorForward(p);
    // sin phi beside the cone angle's sine and cosine; the sine lane has Sin's bits.
    double s, c, sn, cn;
    vrm::SinCosPair(vrm::Radians(p.phi), vrm::Radians(fN * p.lambda), &s, &c, &sn, &cn);
    const double rho = fF * vrm::Exp(fN * LnTOfSine(s));
    return conics::ConePointAt(fRho0, rho, sn, cn);
  }
  SphericalCycle FImpl(const Vector2& p) const override;
  std::shared_ptr<IProjection> CloneImpl() const override {
    return std::make_shared<LambertEllipsoidalEquatorial>(*this);
  }

 private:
  void Initialize(const Moduli& moduli);
  double LnTOfSine(double s) const {
    return 0.5 * (-vrm::Ln1PlusX1MinusX(s) + fModuli.k * vrm::Ln1PlusX1MinusX(fModuli.k * s));
  }

  Moduli fModuli{0, 1};
  ConformalLatitude fConformal{Moduli{0, 1}};
};
