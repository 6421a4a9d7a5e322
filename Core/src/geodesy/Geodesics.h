#pragma once
// Geodesic lines and geodesics from a common origin, their spherical forms
// (great circles), and the entry points that choose the sphere or the ellipsoid
// from the modulus. Angles are radians, azimuths clockwise from north in
// (-pi, pi], distances in semi-major axes (angular distance on the sphere).
#include <memory>

#include "Coordinates.h"
#include "DistanceUnits.h"
#include "IntRange.h"
#include "Moduli.h"
#include "VrmBase.h"

// A geodesic that starts at a point and runs on, walked by distance, by cycles
// (full circuits) or by a parameter t in [0, 1].
class IGeodesic {
 public:
  virtual Moduli GetEccentricity() const = 0;
  // The absolute latitude of the vertex.
  virtual vrm::Latitude Node() const = 0;
  // The azimuth at the start.
  virtual vrm::Radians Azimuth() const = 0;
  virtual EllipsoidalUnits Distance(UnitInterval t) const = 0;
  virtual double CyclesPerParameter() const = 0;
  virtual Spherical CoordinateAt(EllipsoidalUnits distance) const = 0;
  virtual Spherical CoordinateAt(double cycles) const = 0;
  virtual Spherical CoordinateAt(UnitInterval t) const = 0;
  // Where the line crosses a meridian or a parallel; n selects the crossing.
  virtual vrm::Latitude LatitudeGivenLongitude(vrm::Longitude lambda, int n) const = 0;
  virtual vrm::Longitude LongitudeGivenLatitude(vrm::Latitude phi, int n) const = 0;
  // Extreme latitudes of the segment between the ends.
  virtual vrm::Latitude NorthernmostLatitude() const = 0;
  virtual vrm::Latitude SouthernmostLatitude() const = 0;
  virtual ~IGeodesic() = default;
};

// Distances, azimuths and destinations of the geodesics from one origin.
class IGeodesicsFromOrigin {
 public:
  virtual Moduli GetEccentricity() const = 0;
  virtual Spherical GetCenter() const = 0;
  virtual void DistanceAndAzimuth(const Spherical& point, EllipsoidalUnits& distance,
                                  vrm::Radians& azimuth) const = 0;
  virtual Spherical CoordinateAt(EllipsoidalUnits distance, vrm::Radians azimuth) const = 0;
  virtual EllipsoidalUnits Distance(const Spherical& point) const = 0;
  virtual vrm::Radians Azimuth(const Spherical& point) const = 0;
  virtual ~IGeodesicsFromOrigin() = default;
};

// The trigonometry of an origin, kept for repeated spherical distances,
// azimuths and destinations.
class SphericalDistance {
 public:
  explicit SphericalDistance(const Spherical& origin);
  SphericalDistance(double phi, double sinPhi, double cosPhi, double lambda)
      : fPhi(phi), fSinPhi(sinPhi), fCosPhi(cosPhi), fLambda(lambda) {}

  // The cosine of the angular distance to the point with these values.
  double CosC(double sinPhi, double cosPhi, double lambda) const;
  // The haversine term sin^2(c/2); a NaN cosPhi is computed from the point.
  double SquareSinCHalf(const Spherical& point, double cosPhi) const;
  vrm::Radians Azimuth(const Spherical& point) const;
  // The angular distance, 2 asin(sqrt(haversine)).
  double Distance(const Spherical& point) const;
  // The latitude and the longitude offset (from the origin, unwrapped) at the
  // distance D and azimuth alpha given by their sines and cosines.
  void PointAt(double sinD, double cosD, double sinAlpha, double cosAlpha, double* phi, double* dLambda) const;

 private:
  double fPhi, fSinPhi, fCosPhi, fLambda;
};

class GreatCircle : public IGeodesic {
 public:
  GreatCircle(const Spherical& start, double cyclesPerParameter);
  GreatCircle(const Spherical& start, vrm::Radians azimuth, double cyclesPerParameter);
  GreatCircle(const Spherical& start, const Spherical& end);

  Moduli GetEccentricity() const override { return Moduli(0, 1); }
  vrm::Latitude Node() const override { return std::fabs(fVertexLatitude); }
  vrm::Radians Azimuth() const override { return fAlpha; }
  EllipsoidalUnits Distance(UnitInterval t) const override;
  double CyclesPerParameter() const override { return fCyclesPerParameter; }
  Spherical CoordinateAt(EllipsoidalUnits distance) const override;
  Spherical CoordinateAt(double cycles) const override;
  Spherical CoordinateAt(UnitInterval t) const override;
  vrm::Latitude LatitudeGivenLongitude(vrm::Longitude lambda, int n) const override;
  vrm::Longitude LongitudeGivenLatitude(vrm::Latitude phi, int n) const override;
  vrm::Latitude NorthernmostLatitude() const override;
  vrm::Latitude SouthernmostLatitude() const override;

  // From the start to a point.
  void DistanceAndAzimuth(const Spherical& point, EllipsoidalUnits& distance, vrm::Radians& azimuth) const;
  vrm::Radians Azimuth(const Spherical& point) const;
  EllipsoidalUnits Distance(const Spherical& point) const;
  // The point at a distance along the given azimuth (mirrored for d < 0), with
  // the small-distance series.
  Spherical CoordinateAt(EllipsoidalUnits distance, vrm::Radians azimuth) const;

 private:
  void Initialize(const Spherical& start);
  void SetAzimuth(double alpha);
  Spherical PointAt(double distance, double sinAlpha, double cosAlpha) const;

  double fD = vrm::Nan;
  double fPhi0 = vrm::Nan;
  double fPhi1 = vrm::Nan;
  double fLambda0 = vrm::Nan;
  double fLambda1 = vrm::Nan;
  double fSinPhi0 = vrm::Nan, fCosPhi0 = vrm::Nan;
  double fSinAlpha = vrm::Nan, fCosAlpha = vrm::Nan;
  double fRCosPhi0 = vrm::Nan;
  double fCyclesPerParameter = vrm::Nan;
  double fAlpha = vrm::Nan;
  double fArc = vrm::Nan;
  double fVertexLatitude = vrm::Nan;
  bool fAtPole = false;
  bool fVertexBetween = false;
};

class GreatCirclesFromOrigin : public IGeodesicsFromOrigin {
 public:
  explicit GreatCirclesFromOrigin(const Spherical& origin);

  Moduli GetEccentricity() const override { return Moduli(0, 1); }
  Spherical GetCenter() const override { return fOrigin; }
  void DistanceAndAzimuth(const Spherical& point, EllipsoidalUnits& distance,
                          vrm::Radians& azimuth) const override;
  Spherical CoordinateAt(EllipsoidalUnits distance, vrm::Radians azimuth) const override;
  EllipsoidalUnits Distance(const Spherical& point) const override;
  vrm::Radians Azimuth(const Spherical& point) const override;

 private:
  Spherical fOrigin;
  std::unique_ptr<GreatCircle> fCircle;
};

// The highest (north) or lowest latitude of a segment from phi0 to phi1 (NaN when
// it has no end) that reaches the vertex latitude when it passes the vertex.
double SegmentExtremeLatitude(double phi0, double phi1, bool passesVertex, double vertex, bool north);

// Great circles when k is exactly 0, ellipsoidal geodesics otherwise (NaN included).
std::shared_ptr<IGeodesic> NewGeodesic(const Spherical& start, const Spherical& end, Moduli moduli);
std::shared_ptr<IGeodesic> NewGeodesic(const Spherical& start, vrm::Radians azimuth, double cyclesPerParameter,
                                       Moduli moduli);
std::shared_ptr<IGeodesicsFromOrigin> NewGeodesicsFromOrigin(const Spherical& origin, Moduli moduli);

Spherical CoordinateAt(const Spherical& start, EllipsoidalUnits distance, vrm::Radians azimuth, Moduli moduli);
vrm::Radians Azimuth(const Spherical& from, const Spherical& to, Moduli moduli);
EllipsoidalUnits Distance(const Spherical& from, const Spherical& to, Moduli moduli);
void DistanceAndAzimuth(const Spherical& from, const Spherical& to, EllipsoidalUnits& distance,
                        vrm::Radians& azimuth, Moduli moduli);
