#pragma once
// Maps of the sphere (or ellipsoid) onto itself: rotations between projection
// centres, substitutions of auxiliary latitudes, datum shifts and their
// compositions. Transforms are immutable and shared as pointers to const.
#include <algorithm>
#include <cmath>
#include <memory>

#include "AuxiliaryLatitude.h"
#include "Coordinates.h"
#include "IntRange.h"
#include "Matrix33.h"
#include "Moduli.h"
#include "ProjectionClass.h"
#include "Transcendental.h"
#include "VrmBase.h"

class Datum;

class SphericalTransform {
 public:
  virtual ~SphericalTransform() = default;
  virtual SphericalCycle operator()(const SphericalCycle& p) const = 0;
  // True only when the transform is known to be the identity.
  virtual bool IsNull() const { return false; }
};
typedef std::shared_ptr<const SphericalTransform> SphericalTransformPtr;

// Replaces the latitude through one converter; longitude, height and cycle pass.
template <class Converter, bool kInverse>
class LatitudeTransform : public SphericalTransform {
 public:
  explicit LatitudeTransform(const Moduli& moduli) : fConverter(moduli) {}
  SphericalCycle operator()(const SphericalCycle& p) const override {
    SphericalCycle r(p);
    r.phi = kInverse ? fConverter.Converter::From(p.phi) : fConverter.Converter::To(p.phi);
    return r;
  }

 private:
  Converter fConverter;
};

#define VRM_LATITUDE_TRANSFORM(Name_, Converter_, Inverse_)             \
  class Name_ : public LatitudeTransform<Converter_, Inverse_> {        \
   public:                                                              \
    using LatitudeTransform::LatitudeTransform;                         \
  }

VRM_LATITUDE_TRANSFORM(ConformalLatitudeTransform, ConformalLatitude, false);
VRM_LATITUDE_TRANSFORM(AuthalicLatitudeTransform, AuthalicLatitude, false);
VRM_LATITUDE_TRANSFORM(RectifyingLatitudeTransform, RectifyingLatitude, false);
VRM_LATITUDE_TRANSFORM(ParametricLatitudeTransform, ParametricLatitude, false);
VRM_LATITUDE_TRANSFORM(GeocentricLatitudeTransform, GeocentricLatitude, false);
VRM_LATITUDE_TRANSFORM(InverseConformalLatitudeTransform, ConformalLatitude, true);
VRM_LATITUDE_TRANSFORM(InverseAuthalicLatitudeTransform, AuthalicLatitude, true);
VRM_LATITUDE_TRANSFORM(InverseRectifyingLatitudeTransform, RectifyingLatitude, true);
VRM_LATITUDE_TRANSFORM(InverseParametricLatitudeTransform, ParametricLatitude, true);
VRM_LATITUDE_TRANSFORM(InverseGeocentricLatitudeTransform, GeocentricLatitude, true);

#undef VRM_LATITUDE_TRANSFORM

// What the two rotation classes share: the matrix and the identity and
// longitude-only shortcuts. A point is the row vector
// (cos phi sin lambda, -cos phi cos lambda, sin phi) times the matrix.
class RotationTransform : public SphericalTransform {
 public:
  SphericalCycle operator()(const SphericalCycle& p) const override;
  bool IsNull() const override { return fIsIdentity; }
  // A turn about the polar axis alone: the latitude kept, the longitude shifted and wrapped.
  bool IsLongitudeOnly() const { return fIsLongitudeOnly; }
  // What such a turn adds to the longitudes (before wrapping them); NaN for other rotations and
  // the identity.
  double LongitudeShift() const { return fLongitudeShift; }
  // A longitude turned about the polar axis by shift and wrapped into [-pi, pi], as such a
  // turn takes it; by -shift, as its inverse does.
  static double TurnedLongitude(double lambda, double shift) {
    lambda += shift;
    if (lambda < -vrm::pi || lambda > vrm::pi) {
      // Within a turn beyond either bound the quotient's floor is -1 or 1, so one turn off or on
      // gives the same bits without the division.
      if (lambda > vrm::pi && lambda <= vrm::twoPi) return lambda - vrm::twoPi;
      if (lambda < -vrm::pi && lambda >= -vrm::twoPi) return lambda + vrm::twoPi;
      lambda -= vrm::twoPi * std::floor((lambda + vrm::pi) / vrm::twoPi);
    }
    return lambda;
  }

  // The centre (latitude, longitude, spin) whose Set gives this rotation.
  virtual operator ProjectionCenter() const = 0;

  const Matrix33& Matrix() const { return fMatrix; }
  // The centre of a rotation given by its forward matrix; the latitude entry is
  // clamped to [-1, 1], which a product of rotations can leave by rounding.
  static ProjectionCenter CenterOf(const Matrix33& m);

 protected:
  RotationTransform() = default;
  // Steps shared by both Set functions: the shortcut flags and the shift.
  void SetShortcuts(vrm::Longitude shift, vrm::Latitude phi0, vrm::Radians gamma);
  Matrix33 fMatrix;
  double fLongitudeShift = vrm::Nan;
  bool fIsIdentity = false;
  bool fIsLongitudeOnly = false;
};

class CoordinateRotation : public RotationTransform {
 public:
  // Adds lambda0 to every longitude, moves meridian 0 north by phi0, then turns
  // by gamma about the point (0, 0): (-phi0, -lambda0) goes to (0, 0).
  CoordinateRotation(vrm::Longitude lambda0, vrm::Latitude phi0, vrm::Radians gamma);
  // The rotation that carries the centre second onto the centre first.
  CoordinateRotation(const ProjectionCenter& first, const ProjectionCenter& second);

  void Set(vrm::Longitude lambda0, vrm::Latitude phi0, vrm::Radians gamma);
  operator ProjectionCenter() const override;
};

// The exact inverse of the CoordinateRotation built from the same arguments.
class InverseCoordinateRotation : public RotationTransform {
 public:
  InverseCoordinateRotation(vrm::Longitude lambda0, vrm::Latitude phi0, vrm::Radians gamma);
  InverseCoordinateRotation(const ProjectionCenter& first, const ProjectionCenter& second);

  void Set(vrm::Longitude lambda0, vrm::Latitude phi0, vrm::Radians gamma);
  operator ProjectionCenter() const override;
};

// The row vector times the matrix, in the order of Vector3's operator.
inline Vector3 Times(const Matrix33& m, double x, double y, double z) {
  return Vector3(x * m.m0 + y * m.m3 + z * m.m6, x * m.m1 + y * m.m4 + z * m.m7, x * m.m2 + y * m.m5 + z * m.m8);
}

// The rotation by m of a point, as RotationTransform makes it, from p's sines and cosines sinP ...
// cosL, with the rotated unit vector v; the arcsine and arctangent from one kernel pass.
inline SphericalCycle RotatedBy(const Matrix33& m, const SphericalCycle& p, double sinP, double cosP, double sinL,
                                double cosL, Vector3& v) {
  v = Times(m, cosP * sinL, -cosP * cosL, sinP);
  SphericalCycle q(p);
  vrm::Atan2AndAsin(v.x, -v.y, std::clamp(v.z, -1.0, 1.0), &q.lambda, &q.phi);
  return q;
}

// The transform as one of the two rotation classes, whose call is RotationTransform's own and may
// be made without dispatch; else null.
const RotationTransform* PlainRotation(const SphericalTransform* t);
// PlainRotation's rotation when it turns the longitudes alone; else null.
const RotationTransform* LongitudeTurn(const SphericalTransform* t);

// Seven-parameter (position-vector Helmert) shift from one datum to another
// through WGS 84 geocentric metres.
class DatumShift : public SphericalTransform {
 public:
  DatumShift(const Datum& source, const Datum& target);
  SphericalCycle operator()(const SphericalCycle& p) const override;

 private:
  bool fSameDatum;
  bool fSourceRotationFree, fTargetRotationFree;
  bool fSourceScaleOnly, fTargetScaleOnly;
  bool fSourceTranslationOnly, fTargetTranslationOnly;
  bool fSourceNull, fTargetNull;
  UnitInterval fSourceEccentricity, fTargetEccentricity;
  double fSourceScale;
  double fTargetScaleReciprocal;
  double fSourceSemiMajorMetres;
  double fTargetSemiMajorReciprocal;
  Vector3 fSourceShift, fTargetShift;
  Matrix33 fSourceHelmert;
  Matrix33 fTargetHelmertInverse;
};

SphericalTransformPtr NewDatumShift(const Datum& source, const Datum& target);

// front(back(p)).
class ComposedSphericalTransform : public SphericalTransform {
 public:
  ComposedSphericalTransform(SphericalTransformPtr front, SphericalTransformPtr back)
      : fFront(std::move(front)), fBack(std::move(back)) {}
  SphericalCycle operator()(const SphericalCycle& p) const override { return (*fFront)((*fBack)(p)); }
  virtual SphericalTransformPtr Front() const { return fFront; }
  virtual SphericalTransformPtr Back() const { return fBack; }

 private:
  SphericalTransformPtr fFront, fBack;
};

// Applies back first, then front; a null rotation on either side is left out.
// Both must be non-empty.
SphericalTransformPtr NewComposedSphericalTransform(SphericalTransformPtr front, SphericalTransformPtr back);

// The identity, though it does not say so (IsNull is false).
class NullSphericalTransform : public SphericalTransform {
 public:
  SphericalCycle operator()(const SphericalCycle& p) const override { return p; }
};
