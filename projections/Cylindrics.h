#pragma once
// Cylindric projections: plate carrée (spherical, ellipsoidal and the exact
// transverse aspect, Cassini-Soldner), the equidistant cylindric with its preset
// "Gall isographic", and the geographic projection.
#include <functional>
#include <memory>

#include "AuxiliaryLatitude.h"
#include "Moduli.h"
#include "NumericalMethods.h"
#include "ParametricCurve.h"
#include "Projection.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionDescriptor.h"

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
