#pragma once
// The retroazimuthal family: maps on which the direction from any point to a target
// (at the latitude of origin on the central meridian) is shown true. Craig, Littrow and
// the two hemispheres of Hammer's retroazimuthal projection, each in the equatorial
// frame of the map's centre; the family's one registration table is in Retroazimuthals.cpp.
#include <memory>

#include "Azimuthals.h"
#include "NumericalMethods.h"
#include "ParametricCurve.h"

// ===========================================================================
// Shared helpers

namespace retroazimuthals {

// The latitude of origin (radians) of parameter 0: its value when it is a latitude, which
// must be one that the standard-parallel filter accepts (else ProjectionFactoryError 5);
// `fallback` for any other kind of parameter, or none.
double LatitudeOfOrigin(const ProjectionParameterArray* parameters, double fallback);

}  // namespace retroazimuthals

// ===========================================================================
// Craig retroazimuthal

// c tan(lambda) - lambda: zero where the image of the pole on the target's side,
// y = lambda cot(lambda), meets the limit c.
class CraigFindLforY : public ScalarFunction {
 public:
  explicit CraigFindLforY(double c) : fC(c) {}
  double operator()(double lambda) const override;

 private:
  double fC;
};

// Zero where the fold curve meets the limit c: (lambda / sin lambda) sqrt(T^2 + cos^2 lambda) = -c.
class CraigFindLforMin : public ScalarFunction {
 public:
  CraigFindLforMin(double c, double absT) : fC(c), fAbsT(absT), fInverseAbsT(1 / absT), fInverseT2(1 / (absT * absT)) {}
  double operator()(double lambda) const override;

 private:
  double fC, fAbsT, fInverseAbsT, fInverseT2;
};

// The fold: the extreme y over latitude at each longitude, from `start` through `span`.
class CraigBound : public IParametricCurve {
 public:
  CraigBound(double T, double span, double start) : fT(T), fInverseT(1 / T), fSpan(span), fStart(start) {}
  double InverseT() const { return fInverseT; }
  double Start() const { return fStart; }
  double End() const { return fStart + fSpan; }

 protected:
  Vector2 FImpl(UnitParameter t) const override;

 private:
  double fT, fInverseT, fSpan, fStart;
};

// x = lambda, y = lambda (sin phi cos lambda - cos phi tan phi0) / sin lambda, short of the
// fold in latitude and, beyond the fold's ends, of the limit y = -8 phi0. Inverted numerically.
class Craig : public Projection {
  VRM_PROJECTION(Craig)

  double Phi0() const { return fPhi0; }
  double T() const { return fT; }
  double YLimit() const { return fYLimit; }
  // The longitudes where the pole's image and the fold meet the limit.
  double Lambda1() const { return fLambda1; }
  double Lambda2() const { return fLambda2; }
  const std::shared_ptr<const CraigBound>& Fold() const { return fFold; }

  // x is the longitude; the latitude solves cos lambda sin phi - T cos phi = y sin lambda / lambda
  // on the fold's near side.
  VRM_EXACT_START_INVERSE(Craig)
  // Where the forward gives a point.
  bool InDomainImpl(const SphericalCycle& p) const override;

 private:
  double fYLimit = vrm::Nan, fT = vrm::Nan, fPhi0 = vrm::Nan;
  double fLambda1 = vrm::Nan, fLambda2 = vrm::Nan;
  std::shared_ptr<const CraigBound> fFold;
};

class CraigDescriptor : public azimuthals::FamilyDescriptor {
 public:
  CraigDescriptor();
};

// ===========================================================================
// Littrow

// The conformal retroazimuthal map of the hemisphere within 90° of the central meridian:
// x = sin lambda / cos phi, y = tan phi cos lambda; the poles lie at infinity.
class Littrow : public Projection {
  VRM_INITIALIZED_PROJECTION(Littrow)

  // The domain ends at latitudes L * 90°.
  static constexpr double kLatitudeLimit = 0.999999999999;
  // The default boundary: |phi| <= 60°, |lambda| <= 89.999999999999° about the map's centre.
  static const char* const kBoundaryXML;

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize() {
    fL = kLatitudeLimit;
    SetBoundariesImpl();
  }

  double fL = vrm::Nan;
};

class LittrowDescriptor : public azimuthals::FamilyDescriptor {
 public:
  LittrowDescriptor();
};

// ===========================================================================
// Hammer retroazimuthal, back and front hemispheres

// Every point at its angular distance z from the target (phi0, 0) from the origin, with the
// direction from it to the origin the azimuth to the target: x = K cos phi0 sin lambda,
// y = -K (sin phi0 cos phi - cos phi0 sin phi cos lambda), K = z / sin z. The two hemispheres
// split the sphere at lambda = +-90°, where their images meet.
class HammerRetroazimuthal : public Projection {
 public:
  HammerRetroazimuthal(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                       const ProjectionCenter& centerSetting,
                       std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    Initialize();
  }
  HammerRetroazimuthal(const HammerRetroazimuthal& source) : Projection(source) { Initialize(); }

  double Phi0() const { return fPhi0; }
  // +1 for a latitude of origin with a clear sign bit, -1 otherwise.
  double Sign() const { return std::signbit(fPhi0) ? -1.0 : 1.0; }
  // The radii of the images of the pole farther from the target and the nearer one.
  double R1() const { return vrm::piHalf + std::fabs(fPhi0); }
  double R2() const { return vrm::piHalf - std::fabs(fPhi0); }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  using Projection::FImpl;
  // The point of the hemisphere whose cos lambda has the sign `side` (+1 front, -1 back): the
  // radius is z and the direction the azimuth to the target, so the latitude turns (sin phi0,
  // cos phi0 cos lambda) onto (cos z, sin z cos theta). NaN where there is none.
  SphericalCycle StartOn(const Vector2& p, double side) const;

 private:
  void Initialize();

  double fPhi0 = vrm::Nan, fSinPhi0 = vrm::Nan, fCosPhi0 = vrm::Nan;
};

// |lambda| >= 90°: the disc of radius pi less the front hemisphere's seam and the nearer pole's disc.
class HammerRetroazimuthalBack : public HammerRetroazimuthal {
 public:
  HammerRetroazimuthalBack(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                           const ProjectionCenter& centerSetting,
                           std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
      : HammerRetroazimuthal(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    SetBoundariesImpl();
  }
  HammerRetroazimuthalBack(const HammerRetroazimuthalBack& source) : HammerRetroazimuthal(source) {
    SetBoundariesImpl();
  }

 protected:
  bool InDomainImpl(const SphericalCycle& p) const override {
    return InStandardGeographicRange(p) && std::fabs(p.lambda) >= vrm::piHalf;
  }
  using HammerRetroazimuthal::FImpl;
  SphericalCycle FImpl(const Vector2& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<HammerRetroazimuthalBack>(*this); }
  VRM_EXACT_START(HammerRetroazimuthalBack)
};

// |lambda| <= 90°.
class HammerRetroazimuthalFront : public HammerRetroazimuthal {
 public:
  HammerRetroazimuthalFront(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                            const ProjectionCenter& centerSetting,
                            std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
      : HammerRetroazimuthal(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    SetBoundariesImpl();
  }
  HammerRetroazimuthalFront(const HammerRetroazimuthalFront& source) : HammerRetroazimuthal(source) {
    SetBoundariesImpl();
  }

 protected:
  bool InDomainImpl(const SphericalCycle& p) const override {
    return InStandardGeographicRange(p) && std::fabs(p.lambda) <= vrm::piHalf;
  }
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<HammerRetroazimuthalFront>(*this); }
  VRM_EXACT_START_INVERSE(HammerRetroazimuthalFront)
};

class HammerRetroazimuthalBackDescriptor : public azimuthals::FamilyDescriptor {
 public:
  HammerRetroazimuthalBackDescriptor();
};

class HammerRetroazimuthalFrontDescriptor : public azimuthals::FamilyDescriptor {
 public:
  HammerRetroazimuthalFrontDescriptor();
};

// The family's descriptor makers, in registration order.
const ProjectionDescriptorMakers& RetroazimuthalMakers();
