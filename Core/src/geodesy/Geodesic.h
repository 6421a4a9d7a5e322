#pragma once
// Geodesics on an ellipsoid of revolution, worked on the auxiliary sphere of
// parametric latitudes: distances and longitudes from the vertex are Bulirsch's
// elliptic integrals; the point at a distance interpolates a table of samples
// that the queries extend.
#include <cstdint>
#include <vector>

#include "Geodesics.h"

// What a geodesic keeps of its start point.
class GeodesicBase {
 public:
  GeodesicBase(const Spherical& start, const Moduli& moduli);

  Moduli fModuli;
  double fPhi0 = vrm::Nan;
  double fBeta0 = vrm::Nan;
  double fLambda0 = vrm::Nan;
  double fSinPhi0 = vrm::Nan, fCosPhi0 = vrm::Nan;
  double fSinBeta0 = vrm::Nan, fCosBeta0 = vrm::Nan;
  double fRCosPhi0 = vrm::Nan;
  double fK2 = vrm::Nan;
  bool fAtPole = false;
};

class Geodesic : public IGeodesic, public GeodesicBase {
 public:
  // From a start along an azimuth.
  Geodesic(const Spherical& start, vrm::Radians azimuth, double cyclesPerParameter, Moduli moduli);
  Geodesic(const GeodesicBase& base, vrm::Radians azimuth, double cyclesPerParameter, Moduli moduli);
  // From a start to an end.
  Geodesic(const Spherical& start, const Spherical& end, const Moduli& moduli);
  Geodesic(const GeodesicBase& base, const Spherical& end, const Moduli& moduli);

  Moduli GetEccentricity() const override { return fModuli; }
  vrm::Latitude Node() const override { return std::fabs(fPhiV); }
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

  // The inverse problem from the start; leaves the geodesic set up for the azimuth found.
  void DistanceAndAzimuth(const Spherical& end, EllipsoidalUnits& distance, vrm::Radians& azimuth);
  // The shooting fallback of the inverse problem.
  void DistanceAndAzimuthDravec(const Spherical& end, EllipsoidalUnits& distance, vrm::Radians& azimuth);
  // Re-aims the geodesic at another azimuth and answers the point at the distance.
  Spherical CoordinateAt(EllipsoidalUnits distance, vrm::Radians azimuth);
  // The parametric latitude after a number of cycles.
  double PhiPFromCycles(double cycles) const;

  // The sample table: distances from the vertex and the parametric sines there.
  uint64_t SampleCount() const { return fSampleCount; }
  uint64_t SampleCapacity() const { return fSampleCapacity; }
  static constexpr uint64_t kMaxSamples = 4096;

  // Inserts the samples that a refinement passes through into the table.
  class Recorder;

 private:
  class LambdaRoot;

  void SetUp(double alpha);
  void FreshTable();
  void SeedTable();
  void FinishDirect(double cyclesPerParameter);
  void FinishInverse(const Spherical& end);
  bool Equatorial() const { return fS == 0 && fC == 1; }
  // Distance from the vertex for a parametric sine.
  double DistanceFromVertex(double sinBeta) const;
  double DistanceFromVertex(double sinBeta, double cosBeta) const;
  // Longitude from the vertex for tan beta.
  double LongitudeFromVertex(double tanBeta) const;
  Spherical PoleCoordinateAt(double distance) const;
  double PoleMeridian() const;
  bool SolveInverse(const Spherical& end, double& distance, double& azimuth, bool& polish);
  void Shoot(const Spherical& end, double& azimuth, double& distance) const;
  // The angular distance by which the line along the azimuth misses the end.
  double Miss(const Spherical& end, double azimuth, double distance) const;

  double fDistance = vrm::Nan;
  double fQ = vrm::Nan;
  double fD0 = vrm::Nan;
  double fLambdaQ = vrm::Nan;
  double fLambda0V = vrm::Nan;
  double fPhiV = vrm::Nan;
  double fBetaV = vrm::Nan;
  double fPhi1 = vrm::Nan, fLambda1 = vrm::Nan;
  double fSinAlpha = vrm::Nan, fCosAlpha = vrm::Nan;
  double fC = vrm::Nan;
  double fS = vrm::Nan;
  double fG2 = vrm::Nan;
  double fKc = vrm::Nan, fKc2 = vrm::Nan;
  double fTanTheta0 = vrm::Nan;
  double fW = vrm::Nan;
  double fH = vrm::Nan;
  double fCyclesPerParameter = vrm::Nan;
  double fAlpha = vrm::Nan;
  // the longitude integral's constants
  double fN = vrm::Nan, fA = vrm::Nan, fB = vrm::Nan;
  bool fTowardEquator = false;
  bool fVertexPassed = false;
  // The point queries of a const geodesic extend the table.
  mutable uint64_t fSampleCapacity = 0, fSampleCount = 0;
  mutable std::vector<double> fSampleDistances, fSampleSines;
};

class GeodesicsFromOrigin : public IGeodesicsFromOrigin {
 public:
  GeodesicsFromOrigin(const Spherical& origin, const Moduli& moduli);

  Moduli GetEccentricity() const override { return fModuli; }
  Spherical GetCenter() const override { return fOrigin; }
  void DistanceAndAzimuth(const Spherical& point, EllipsoidalUnits& distance,
                          vrm::Radians& azimuth) const override;
  Spherical CoordinateAt(EllipsoidalUnits distance, vrm::Radians azimuth) const override;
  EllipsoidalUnits Distance(const Spherical& point) const override;
  vrm::Radians Azimuth(const Spherical& point) const override;

 private:
  Spherical fOrigin;
  Moduli fModuli;
  GeodesicBase fBase;
};

// Nine test lines of the international ellipsoid (a = 6378388 m, f = 1/297):
// angles in degrees, minutes and seconds, distances in metres, as
// GeodSolve -i -e 6378388 1/297 gives them. Point A is (latA, 0.7 rad), point B
// (latB, 0.7 rad + dLambda).
struct GeodesicTestLine {
  double latA[3], latB[3], dLambda[3];
  double distance;
  double azimuth[3], backAzimuth[3];
};
extern const GeodesicTestLine kGeodesicTestLines[9];

// Prints nine geodesics of the international ellipsoid with their reference
// distances and azimuths; checks nothing.
void TestGeodesics();
