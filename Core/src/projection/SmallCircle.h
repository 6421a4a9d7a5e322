#pragma once
// Arcs of small circles on the unit sphere (the edges of boundary rings) with
// their crossing test against great-circle segments, and whole or partial
// small circles about a centre on the sphere or the ellipsoid.
#include <exception>
#include <memory>

#include "Coordinates.h"
#include "DistanceUnits.h"
#include "Geodesics.h"
#include "IntRange.h"
#include "Moduli.h"
#include "VrmBase.h"

class PersistIStream;
class PersistOStream;

// An arc from a start through a middle to an end point. The centre is the pole
// of the arc's circle on the arc's side, so the radius is at most pi/2.
class SmallCircle {
 public:
  class Error : public std::exception {
   public:
    enum { eCoincidentPoints = 0, eUnorderedPoints = 1, ePointNotOnSphere = 2 };
    explicit Error(int code) : fCode(code) {}
    const char* what() const noexcept override;
    int Code() const { return fCode; }

   private:
    int fCode;
  };

  SmallCircle(const Spherical& start, const Spherical& middle, const Spherical& end);

  Spherical PointOnPath(UnitInterval t) const;
  // How often the great-circle segment from p to q (length d, azimuth theta at p)
  // meets the arc: 0, 1 or 2. The flags tell a counted point on the start or end.
  int Crossings(const Spherical& p, const Spherical& q, double d, vrm::Radians theta, bool& hitStart,
                bool& hitEnd) const;
  int CrossingsGuts(const Vector3& x, const Spherical& p, double d, vrm::Radians theta, bool& hitStart,
                    bool& hitEnd) const;
  // Whether an azimuth about the centre lies on the arc, given the point's cosines
  // against the start and end chords.
  bool Between(vrm::Radians alpha, double cosStart, double cosEnd, bool& hitStart, bool& hitEnd) const;

  bool operator==(const SmallCircle& o) const;
  bool operator!=(const SmallCircle& o) const { return !(*this == o); }

  const Spherical& Start() const { return fStart; }
  const Spherical& End() const { return fEnd; }
  const Spherical& Center() const { return fCenter; }
  double Radius() const { return fRadius; }
  double PlaneOffset() const { return fPlaneOffset; }
  bool Increasing() const { return fIncreasing; }

  // The arc from a to b: along the great circle, the shorter way in longitude,
  // eastward or westward from a.
  static SmallCircle GreatCircle(const Spherical& a, const Spherical& b);
  static SmallCircle SimplePath(const Spherical& a, const Spherical& b);
  static SmallCircle EastwardPath(const Spherical& a, const Spherical& b);
  static SmallCircle WestwardPath(const Spherical& a, const Spherical& b);

  friend SmallCircle ReadSmallCircle(PersistIStream& is);
  friend void WriteSmallCircle(PersistOStream& os, const SmallCircle& arc);

 private:
  SmallCircle() = default;
  void Derive();  // centre geodesics, chords and their reciprocal lengths
  bool WithinSpan(double alpha) const;

  std::shared_ptr<IGeodesicsFromOrigin> fCenterGeodesics;
  Spherical fStart, fEnd, fCenter;
  Vector3 fStartVector, fEndVector, fCenterVector;
  Vector3 fStartChord, fEndChord;
  double fRStartChord = vrm::Nan, fREndChord = vrm::Nan;
  double fStartAzimuth = vrm::Nan, fEndAzimuth = vrm::Nan;
  double fPlaneOffset = vrm::Nan;
  double fRadius = vrm::Nan;
  bool fIncreasing = false;
};

SmallCircle ReadSmallCircle(PersistIStream& is);
void WriteSmallCircle(PersistOStream& os, const SmallCircle& arc);

// A whole or partial small circle about a centre; the selector of the last two
// operations chooses between the two points of the circle.
class ISmallCircle {
 public:
  virtual Moduli GetEccentricity() const = 0;
  virtual EllipsoidalUnits Distance() const = 0;
  virtual Spherical CoordinateAt(UnitInterval t) const = 0;
  virtual Spherical CoordinateAt(vrm::Radians azimuth) const = 0;
  virtual vrm::Latitude LatitudeGivenLongitude(vrm::Longitude lambda, int selector) const = 0;
  virtual vrm::Longitude LongitudeGivenLatitude(vrm::Latitude phi, int selector) const = 0;
  virtual ~ISmallCircle() = default;
};

class SphericalSmallCircle : public ISmallCircle {
 public:
  SphericalSmallCircle(const Spherical& center, EllipsoidalUnits radius, vrm::Radians startAzimuth,
                       vrm::Radians span);
  SphericalSmallCircle(const Spherical& center, const Spherical& point, vrm::Radians span);

  Moduli GetEccentricity() const override { return Moduli(0, 1); }
  EllipsoidalUnits Distance() const override { return fRadius; }
  Spherical CoordinateAt(UnitInterval t) const override;
  Spherical CoordinateAt(vrm::Radians azimuth) const override;
  // The latitude of the point of the circle at the longitude.
  vrm::Latitude LatitudeGivenLongitude(vrm::Longitude lambda, int selector) const override;
  // Not wrapped; an odd selector gives the western point.
  vrm::Longitude LongitudeGivenLatitude(vrm::Latitude phi, int selector) const override;

 private:
  void SetTrigonometry();

  Spherical fCenter;
  EllipsoidalUnits fRadius;
  double fStartAzimuth, fSpan;
  std::shared_ptr<IGeodesicsFromOrigin> fCenterGeodesics;
  double fSinRadius = vrm::Nan, fCosRadius = vrm::Nan;
  double fSinPhi0 = vrm::Nan, fCosPhi0 = vrm::Nan;
};

class EllipsoidalSmallCircle : public ISmallCircle {
 public:
  EllipsoidalSmallCircle(const Spherical& center, EllipsoidalUnits radius, vrm::Radians startAzimuth,
                         vrm::Radians span, Moduli moduli);
  EllipsoidalSmallCircle(const Spherical& center, const Spherical& point, vrm::Radians span, Moduli moduli);

  Moduli GetEccentricity() const override { return Moduli(fK, fKp); }
  EllipsoidalUnits Distance() const override { return fRadius; }
  Spherical CoordinateAt(UnitInterval t) const override;
  Spherical CoordinateAt(vrm::Radians azimuth) const override;
  vrm::Latitude LatitudeGivenLongitude(vrm::Longitude, int) const override { return 0; }
  vrm::Longitude LongitudeGivenLatitude(vrm::Latitude, int) const override { return 0; }

 private:
  Spherical fCenter;
  EllipsoidalUnits fRadius;
  double fK, fKp;
  double fStartAzimuth, fSpan;
  std::shared_ptr<IGeodesicsFromOrigin> fCenterGeodesics;
};

// The ellipsoidal circle when k > 0, else the spherical one.
std::shared_ptr<ISmallCircle> NewSmallCircle(const Spherical& center, const Spherical& point, Moduli moduli);
std::shared_ptr<ISmallCircle> NewSmallCircle(const Spherical& center, const Spherical& point, vrm::Radians span,
                                             Moduli moduli);
std::shared_ptr<ISmallCircle> NewSmallCircle(const Spherical& center, EllipsoidalUnits radius, Moduli moduli);
std::shared_ptr<ISmallCircle> NewSmallCircle(const Spherical& center, EllipsoidalUnits radius,
                                             vrm::Radians startAzimuth, Moduli moduli);
std::shared_ptr<ISmallCircle> NewSmallCircle(const Spherical& center, EllipsoidalUnits radius,
                                             vrm::Radians startAzimuth, vrm::Radians span, Moduli moduli);
