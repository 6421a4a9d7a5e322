/*
 * Declares rhumb calculations in two forms: a line fixed by its start and an end or bearing, and a
 * fixed origin from which distances and bearings to other points are asked. RhumbBase carries the
 * questions common to both surfaces and leaves the curve formulas to protected virtual hooks,
 * which the spherical and the ellipsoidal rhumb supply. Each from-origin class holds a rhumb of
 * its own surface behind a shared pointer. Callers that need only the interfaces go through the
 * factory functions, which take the moduli and return shared pointers.
 */
#pragma once
// Rhumb lines (loxodromes): lines of constant bearing, straight in the Mercator
// plane of isometric latitude, on the sphere and on the ellipsoid. Angles are
// radians, bearings clockwise from north, distances in semi-major axes.
#include <memory>

#include "AuxiliaryLatitude.h"
#include "Coordinates.h"
#include "DistanceUnits.h"
#include "IntRange.h"
#include "Moduli.h"
#include "VrmBase.h"

// The three Distance overloads, and the two of CoordinateAt, differ only in argument type, so the
// wrapper picks the meaning: 0.5 is a latitude to reach as vrm::Latitude, but a span from the
// start as vrm::Longitude.
class IRhumb {
 public:
  virtual Spherical Origin() const = 0;
  virtual Moduli Eccentricity() const = 0;
  virtual vrm::Radians Bearing() const = 0;
  // The length from the start to the latitude reached.
  virtual EllipsoidalUnits Distance(vrm::Latitude reached) const = 0;
  // The length over a longitude span from the start.
  virtual EllipsoidalUnits Distance(vrm::Longitude span) const = 0;
  virtual EllipsoidalUnits Distance(UnitInterval t) const = 0;
  virtual Spherical CoordinateAt(EllipsoidalUnits distance) const = 0;
  virtual Spherical CoordinateAt(UnitInterval t) const = 0;
  // The latitude reached after a signed, possibly multi-turn, longitude span.
  virtual vrm::Latitude LatitudeGivenLongitudinalSpan(vrm::Longitude span) const = 0;
  virtual vrm::Longitude LongitudeGivenLatitude(vrm::Latitude phi) const = 0;
  // Clone hands out a unique_ptr<RhumbBase>, which deletes through the base type; without a
  // virtual destructor here, destroying a clone would be undefined behaviour.
  virtual ~IRhumb() = default;
};

// Here the bearing is an argument or a result, not part of the object as in IRhumb, so one object
// serves many points.
class IRhumbsFromOrigin {
 public:
  virtual Spherical Origin() const = 0;
  virtual Moduli Eccentricity() const = 0;
  virtual void DistanceAndBearing(const Spherical& point, EllipsoidalUnits& distance, vrm::Radians& bearing) const = 0;
  virtual Spherical CoordinateAt(EllipsoidalUnits distance, vrm::Radians bearing) const = 0;
  virtual EllipsoidalUnits Distance(const Spherical& point) const = 0;
  virtual vrm::Radians Bearing(const Spherical& point) const = 0;
  virtual ~IRhumbsFromOrigin() = default;
};

// What the spherical and the ellipsoidal rhumb share; each supplies its isometric
// latitude and its meridian arc.
class RhumbBase : public IRhumb {
 public:
  // The third component is passed as 0, so one given with the start does not come back; End does
  // the same.
  Spherical Origin() const override { return Spherical(fPhi1, fLambda1, 0); }
  vrm::Radians Bearing() const override { return fBeta; }
  EllipsoidalUnits Distance(vrm::Latitude reached) const override;
  EllipsoidalUnits Distance(vrm::Longitude span) const override;
  EllipsoidalUnits Distance(UnitInterval t) const override;
  Spherical CoordinateAt(EllipsoidalUnits distance) const override;
  Spherical CoordinateAt(UnitInterval t) const override;
  vrm::Latitude LatitudeGivenLongitudinalSpan(vrm::Longitude span) const override;
  vrm::Longitude LongitudeGivenLatitude(vrm::Latitude phi) const override;

  // The rhumb from this start to a point, or along a bearing; this rhumb is unchanged.
  EllipsoidalUnits Distance(const Spherical& point) const;
  vrm::Radians Bearing(const Spherical& point) const;
  void DistanceAndBearing(const Spherical& point, EllipsoidalUnits& distance, vrm::Radians& bearing) const;
  Spherical CoordinateAt(EllipsoidalUnits distance, vrm::Radians bearing) const;

  bool EastWest() const { return fEastWest; }
  bool NorthSouth() const { return fNorthSouth; }
  Spherical End() const { return Spherical(fPhi2, fLambda2, 0); }

 protected:
  // Isometric latitude.
  virtual double Psi(double phi) const = 0;
  virtual double LatitudeOfPsi(double psi) const = 0;
  // Meridian arc from the equator, its inverse and the quarter meridian.
  virtual double Arc(double phi) const = 0;
  virtual double ArcInverse(double arc) const = 0;
  virtual double QuarterArc() const = 0;
  // Length of one radian of longitude along the start parallel.
  virtual double ParallelScale() const = 0;
  virtual double LatitudeGivenSpan(double span) const = 0;
  // A constant of each class rather than state: false on the sphere, true on the ellipsoid.
  virtual bool BearingFromSinCos() const = 0;
  // Lets code that knows only RhumbBase copy the whole derived object. A new subclass must
  // override it with its own type, or the copy would lose the subclass's part.
  virtual std::unique_ptr<RhumbBase> Clone() const = 0;

  void InitializeStart(const Spherical& start);
  // Sets the end values from an end point; answers psi2.
  double SetTerminus(const Spherical& end);
  void SetBearing(double bearing);
  // The comparison is exact and covers both poles: a latitude one rounding step short of pi/2 does
  // not count, and an unset (NaN) latitude gives false.
  bool StartsAtPole() const { return std::fabs(fPhi1) == vrm::piHalf; }

  // NaN marks a value not set yet. It carries through arithmetic, so a result built on an unset
  // field shows up as NaN instead of as a plausible number.
  double fBeta = vrm::Nan;
  double fLambda1 = vrm::Nan, fLambda2 = vrm::Nan;
  double fPhi1 = vrm::Nan, fPhi2 = vrm::Nan;
  double fPsi1 = vrm::Nan, fPsi2 = vrm::Nan;
  double fTanBeta = vrm::Nan, fCosBeta = vrm::Nan, fSinBeta = vrm::Nan;
  // It is 1 at the equator. At 30 degrees north it is tan(60 degrees), about 1.732, whose
  // logarithm, about 0.549, is the spherical isometric latitude.
  double fTanHalf = vrm::Nan;  // tan(pi/4 + phi1/2)
  double fArc1 = vrm::Nan;
  // Unlike the NaN fields these start as false, so false alone does not show that a direction has
  // been set.
  bool fEastWest = false, fNorthSouth = false;
};

class SphericalRhumb : public RhumbBase {
 public:
  SphericalRhumb(const Spherical& start, const Spherical& end);
  SphericalRhumb(const Spherical& start, vrm::Radians bearing);
  // A start only.
  explicit SphericalRhumb(const Spherical& start);

  // Modulus 0 with complementary modulus 1, which satisfies k^2 + k'^2 = 1.
  Moduli Eccentricity() const override { return Moduli(0, 1); }

 protected:
  double Psi(double phi) const override;
  double LatitudeOfPsi(double psi) const override;
  // With radius 1 an arc has the same value as its angle: latitude 0.5 lies 0.5 from the equator,
  // and the pole at pi/2. Arc and its inverse are therefore both the identity.
  double Arc(double phi) const override { return phi; }
  double ArcInverse(double arc) const override { return arc; }
  double QuarterArc() const override { return vrm::piHalf; }
  double ParallelScale() const override;
  double LatitudeGivenSpan(double span) const override;
  bool BearingFromSinCos() const override { return false; }
  std::unique_ptr<RhumbBase> Clone() const override { return std::make_unique<SphericalRhumb>(*this); }
};

class EllipsoidalRhumb : public RhumbBase {
 public:
  EllipsoidalRhumb(const Spherical& start, const Spherical& end, const Moduli& moduli);
  EllipsoidalRhumb(const Spherical& start, vrm::Radians bearing, const Moduli& moduli);
  EllipsoidalRhumb(const Spherical& start, const Moduli& moduli);

  Moduli Eccentricity() const override { return fModuli; }
  void Initialize(const Spherical& start, const Moduli& moduli);
  // Gives outside callers the protected SetTerminus, so one rhumb object can be given another end;
  // it passes psi2 back.
  double InitializeByTerminus(const Spherical& end) { return SetTerminus(end); }

 protected:
  double Psi(double phi) const override;
  double LatitudeOfPsi(double psi) const override;
  // This and the next two hooks dereference fRectifying, which starts out null, so it must be set
  // before any of them is called.
  double Arc(double phi) const override { return fRectifying->M(phi); }
  double ArcInverse(double arc) const override { return fRectifying->MInv(arc); }
  double QuarterArc() const override { return fRectifying->Mp(); }
  double ParallelScale() const override;
  double LatitudeGivenSpan(double span) const override;
  bool BearingFromSinCos() const override { return true; }
  std::unique_ptr<RhumbBase> Clone() const override { return std::make_unique<EllipsoidalRhumb>(*this); }

 private:
  double fSinPhi1 = vrm::Nan;
  ConformalLatitude fConformal;
  // Copies, Clone's included, share this one object; as it is const, no copy can change it under
  // another through this pointer.
  std::shared_ptr<const RectifyingLatitude> fRectifying;
  Moduli fModuli;
};

class SphericalRhumbsFromOrigin : public IRhumbsFromOrigin {
 public:
  explicit SphericalRhumbsFromOrigin(const Spherical& origin);
  Spherical Origin() const override { return fOrigin; }
  Moduli Eccentricity() const override { return Moduli(0, 1); }
  void DistanceAndBearing(const Spherical& point, EllipsoidalUnits& distance, vrm::Radians& bearing) const override;
  Spherical CoordinateAt(EllipsoidalUnits distance, vrm::Radians bearing) const override;
  EllipsoidalUnits Distance(const Spherical& point) const override;
  vrm::Radians Bearing(const Spherical& point) const override;

 private:
  Spherical fOrigin;
  // Copying the outer object shares this rhumb rather than duplicating it. Constness stops at the
  // pointer, so a const method could still alter the rhumb for every sharer.
  std::shared_ptr<SphericalRhumb> fRhumb;
};

class EllipsoidalRhumbsFromOrigin : public IRhumbsFromOrigin {
 public:
  EllipsoidalRhumbsFromOrigin(const Spherical& origin, const Moduli& moduli);
  Spherical Origin() const override { return fOrigin; }
  Moduli Eccentricity() const override { return fModuli; }
  void DistanceAndBearing(const Spherical& point, EllipsoidalUnits& distance, vrm::Radians& bearing) const override;
  Spherical CoordinateAt(EllipsoidalUnits distance, vrm::Radians bearing) const override;
  EllipsoidalUnits Distance(const Spherical& point) const override;
  vrm::Radians Bearing(const Spherical& point) const override;

 private:
  // Members are initialised in the order declared, so an initialiser for fRhumb must use the
  // constructor's arguments and not fOrigin or fModuli, which do not exist yet.
  std::shared_ptr<EllipsoidalRhumb> fRhumb;
  Spherical fOrigin;
  Moduli fModuli;
};

// The spherical classes when k is exactly 0, the ellipsoidal ones otherwise (NaN included).
std::shared_ptr<IRhumb> NewRhumb(const Spherical& start, const Spherical& end, Moduli moduli);
std::shared_ptr<IRhumb> NewRhumb(const Spherical& start, vrm::Radians bearing, Moduli moduli);
std::shared_ptr<IRhumbsFromOrigin> NewRhumbsFromOrigin(const Spherical& origin, Moduli moduli);

Spherical RhumbCoordinateAt(const Spherical& start, EllipsoidalUnits distance, vrm::Radians bearing, Moduli moduli);
// Inside the rhumb classes an unqualified Bearing finds the member first, so a call to this
// function from there needs the :: prefix.
vrm::Radians Bearing(const Spherical& from, const Spherical& to, Moduli moduli);
EllipsoidalUnits RhumbDistance(const Spherical& from, const Spherical& to, Moduli moduli);
void DistanceAndBearing(const Spherical& from, const Spherical& to, EllipsoidalUnits& distance, vrm::Radians& bearing,
                        Moduli moduli);
