// Rotations, datum shifts and compositions of spherical transforms.
#include "SphericalTransform.h"

#include <cmath>
#include <typeinfo>

#include "Datum.h"
#include "Transcendental.h"

namespace {

// asin with its argument clamped to [-1, 1]; NaN stays NaN.
double ClampedAsin(double z) {
  if (z > 1) z = 1;
  if (z < -1) z = -1;
  return vrm::Asin(z);
}

// For row vectors the turns apply in the order lambda0, phi0, gamma. The matrix is orthogonal, so
// its transpose is its inverse; the code below relies on this.
Matrix33 RotationMatrix(double lambda0, double phi0, double gamma) {
  double sL, cL, sP, cP, sG, cG;
  vrm::SinCos(vrm::Radians(lambda0), &sL, &cL);
  vrm::SinCos(vrm::Radians(phi0), &sP, &cP);
  vrm::SinCos(vrm::Radians(gamma), &sG, &cG);
  return Matrix33(cL * cG + sP * sL * sG, sL * cP, cL * sG - sP * sL * cG,  //
                  -sL * cG + sP * cL * sG, cL * cP, -sL * sG - sP * cL * cG,  //
                  -sG * cP, sP, cP * cG);
}

Matrix33 Transpose(const Matrix33& m) { return Matrix33(m.m0, m.m3, m.m6, m.m1, m.m4, m.m7, m.m2, m.m5, m.m8); }

// The general two-centre product: second to (0, 0) turned by its spin, then
// (0, 0) to first with first's spin undone.
Matrix33 TwoCentreMatrix(const ProjectionCenter& first, const ProjectionCenter& second) {
  const Matrix33 r = RotationMatrix(-second.Lambda(), -second.Phi(), second.Spin());
  const Matrix33 q = Transpose(RotationMatrix(-first.Lambda(), -first.Phi(), first.Spin()));
  // With row vectors the left factor acts first, so r * q takes second to the origin and then the
  // origin to first; swapping the factors gives another rotation.
  return r * q;
}

// Whether the two-centre constructors may use Set: same latitude and spin, or
// first exactly (0, 0, 0).
bool TwoCentreShortcut(const ProjectionCenter& first, const ProjectionCenter& second) {
  // With equal latitude and spin those turns cancel and only a longitude shift is left: first at
  // 10 degrees and second at 30 give -20.
  if (first.Phi() == second.Phi() && first.Spin() == second.Spin()) return true;
  // With first at the origin q is the identity, and r alone has the order of turns that Set
  // builds. A second centre at the origin gets no such shortcut, because its product turns by the
  // spin first.
  return first.Spin() == 0 && first.Phi() == 0 && first.Lambda() == 0;
}

}  // namespace

// ---------------------------------------------------------------- rotations

void RotationTransform::SetShortcuts(vrm::Longitude shift, vrm::Latitude phi0, vrm::Radians gamma) {
  // Set may be called again on the same object, so what an earlier call left is cleared first.
  fIsIdentity = false;
  fIsLongitudeOnly = false;
  fLongitudeShift = vrm::Nan;
  if (phi0 == 0 && gamma == 0) {
    fIsLongitudeOnly = true;
    // The shift is compared before any wrapping, so a full turn of 2 pi counts as longitude-only,
    // not as the identity.
    if (shift == 0)
      fIsIdentity = true;
    else
      fLongitudeShift = shift;
  }
}

SphericalCycle RotationTransform::operator()(const SphericalCycle& p) const {
  // This test must come before the longitude-only one: the identity sets both flags but leaves the
  // shift NaN, which would spoil the longitude. The point is returned as it is, even with a
  // longitude outside [-pi, pi].
  if (fIsIdentity) return p;
  SphericalCycle r(p);
  if (fIsLongitudeOnly) {
    r.lambda = TurnedLongitude(p.lambda, fLongitudeShift);
    return r;
  }
  double sinP, cosP, sinL, cosL;
  vrm::SinCosPair(vrm::Radians(p.phi), vrm::Radians(p.lambda), &sinP, &cosP, &sinL, &cosL);
  Vector3 v;
  // RotatedBy also hands back the rotated vector, which is not needed here.
  return RotatedBy(fMatrix, p, sinP, cosP, sinL, cosL, v);
}

const RotationTransform* PlainRotation(const SphericalTransform* t) {
  // The null test comes first because typeid of a dereferenced null pointer throws. Exact types
  // are compared, so a class derived from either rotation, which might override the call, is
  // turned down.
  if (!t || (typeid(*t) != typeid(CoordinateRotation) && typeid(*t) != typeid(InverseCoordinateRotation)))
    return nullptr;
  return static_cast<const RotationTransform*>(t);
}

const RotationTransform* LongitudeTurn(const SphericalTransform* t) {
  const RotationTransform* r = PlainRotation(t);
  // The identity passes too, with a NaN shift, so callers should ask IsNull before using
  // LongitudeShift.
  return r && r->IsLongitudeOnly() ? r : nullptr;
}

ProjectionCenter RotationTransform::CenterOf(const Matrix33& m) {
  const double m00 = m.m0, m01 = m.m1, m02 = m.m2, m10 = m.m3, m11 = m.m4, m12 = m.m5, m20 = m.m6,
               m21 = m.m7, m22 = m.m8;
  // These four entries all carry the factor cos phi0. When it vanishes, neither arctangent below
  // can recover its angle, and only the combination of longitude and spin is fixed. For example,
  // phi0 = 90, lambda0 = 50 and gamma = 20 degrees come back as longitude 30 with spin 0.
  if (std::fabs(m01) + std::fabs(m11) + std::fabs(m20) + std::fabs(m22) < 4e-14 &&
      std::fabs(std::fabs(m21) - 1) < 1e-14 && std::fabs(std::fabs(m00 * m12 - m02 * m10) - 1) < 1e-14) {
    // At a pole the spin folds into the longitude.
    return ProjectionCenter(vrm::Latitude(m21 >= 0 ? vrm::piHalf : -vrm::piHalf),
                            vrm::Longitude(vrm::Atan2(-m10, m00)), vrm::Radians(0.0));
  }
  // A product of rotations can leave m21 just beyond 1.
  return ProjectionCenter(vrm::Latitude(ClampedAsin(m21)), vrm::Longitude(vrm::Atan2(m01, m11)),
                          vrm::Radians(-vrm::Atan2(m20, m22)));
}

CoordinateRotation::CoordinateRotation(vrm::Longitude lambda0, vrm::Latitude phi0, vrm::Radians gamma) {
  Set(lambda0, phi0, gamma);
}

CoordinateRotation::CoordinateRotation(const ProjectionCenter& first, const ProjectionCenter& second) {
  if (TwoCentreShortcut(first, second)) {
    Set(first.Lambda() - second.Lambda(), first.Phi() - second.Phi(), second.Spin() - first.Spin());
    return;
  }
  // The shortcut flags keep their false defaults, so points go through the matrix and IsNull stays
  // false.
  fMatrix = TwoCentreMatrix(first, second);
}

void CoordinateRotation::Set(vrm::Longitude lambda0, vrm::Latitude phi0, vrm::Radians gamma) {
  SetShortcuts(lambda0, phi0, gamma);
  // The matrix is filled even when a shortcut applies, since Matrix() hands it out.
  fMatrix = RotationMatrix(lambda0, phi0, gamma);
}

CoordinateRotation::operator ProjectionCenter() const {
  if (fIsIdentity) return ProjectionCenter(vrm::Latitude(0.0), vrm::Longitude(0.0), vrm::Radians(0.0));
  if (fIsLongitudeOnly)
    return ProjectionCenter(vrm::Latitude(0.0), vrm::Longitude(fLongitudeShift), vrm::Radians(0.0));
  return CenterOf(fMatrix);
}

InverseCoordinateRotation::InverseCoordinateRotation(vrm::Longitude lambda0, vrm::Latitude phi0,
                                                     vrm::Radians gamma) {
  Set(lambda0, phi0, gamma);
}

InverseCoordinateRotation::InverseCoordinateRotation(const ProjectionCenter& first,
                                                     const ProjectionCenter& second) {
  if (TwoCentreShortcut(first, second)) {
    Set(first.Lambda() - second.Lambda(), first.Phi() - second.Phi(), second.Spin() - first.Spin());
    return;
  }
  fMatrix = !Matrix33::Determinant(TwoCentreMatrix(first, second));
}

void InverseCoordinateRotation::Set(vrm::Longitude lambda0, vrm::Latitude phi0, vrm::Radians gamma) {
  // The inverse subtracts lambda0, hence the negated shift; phi0 and gamma are only tested for
  // zero, so their signs don't matter.
  SetShortcuts(vrm::Longitude(-lambda0), phi0, gamma);
  fMatrix = Transpose(RotationMatrix(lambda0, phi0, gamma));
}

InverseCoordinateRotation::operator ProjectionCenter() const {
  if (fIsIdentity) return ProjectionCenter(vrm::Latitude(0.0), vrm::Longitude(0.0), vrm::Radians(0.0));
  if (fIsLongitudeOnly)
    return ProjectionCenter(vrm::Latitude(0.0), vrm::Longitude(-fLongitudeShift), vrm::Radians(0.0));
  // Transposing back gives the forward matrix, so the centre returned holds the arguments for Set,
  // not those of a forward rotation equal to this one.
  return CenterOf(Transpose(fMatrix));
}

// ---------------------------------------------------------------- datum shift

namespace {

// s * [[1, rZ, -rY], [-rZ, 1, rX], [rY, -rX, 1]]: the position-vector form for row vectors.
Matrix33 Helmert(const GeodeticTransform& t) {
  // The angles enter linearly, without sines or cosines, so with nonzero angles this is not an
  // exact rotation and its transpose, even rescaled, is not its inverse.
  const double s = t.ScaleFactor(), rX = t.RX(), rY = t.RY(), rZ = t.RZ();
  return Matrix33(s, s * rZ, -s * rY, -s * rZ, s, s * rX, s * rY, -s * rX, s);
}

bool RotationFree(const GeodeticTransform& t) { return t.RX() == 0 && t.RY() == 0 && t.RZ() == 0; }
bool NoTranslation(const GeodeticTransform& t) { return t.DX() == 0 && t.DY() == 0 && t.DZ() == 0; }

}  // namespace

// Members are initialised in the order of their declaration, and the later flags read the earlier
// ones, so that order must be kept in the class. The scale-only flags say nothing about
// translation, which may still be present.
DatumShift::DatumShift(const Datum& source, const Datum& target)
    : fSameDatum(source == target),
      fSourceRotationFree(RotationFree(source.Get())),
      fTargetRotationFree(RotationFree(target.Get())),
      fSourceScaleOnly(fSourceRotationFree && source.Get().ScaleFactor() != 1),
      fTargetScaleOnly(fTargetRotationFree && target.Get().ScaleFactor() != 1),
      fSourceTranslationOnly(fSourceRotationFree && source.Get().ScaleFactor() == 1),
      fTargetTranslationOnly(fTargetRotationFree && target.Get().ScaleFactor() == 1),
      fSourceNull(fSourceTranslationOnly && NoTranslation(source.Get())),
      fTargetNull(fTargetTranslationOnly && NoTranslation(target.Get())),
      fSourceEccentricity(source.Eccentricity().k),
      fTargetEccentricity(target.Eccentricity().k),
      fSourceScale(source.Get().ScaleFactor()),
      fTargetScaleReciprocal(1 / target.Get().ScaleFactor()),
      fSourceSemiMajorMetres(source.SemimajorAxis().Canonize()),
      fTargetSemiMajorReciprocal(1 / target.SemimajorAxis().Canonize()),
      fSourceShift(source.Get().DX(), source.Get().DY(), source.Get().DZ()),
      fTargetShift(target.Get().DX(), target.Get().DY(), target.Get().DZ()),
      fSourceHelmert(Helmert(source.Get())),
      fTargetHelmertInverse(!Matrix33::Determinant(Helmert(target.Get()))) {}

SphericalCycle DatumShift::operator()(const SphericalCycle& p) const {
  if (fSameDatum) return p;
  // The vector is brought to metres because the datum translations are added in metres.
  Vector3 v = Vector3(p, fSourceEccentricity) * fSourceSemiMajorMetres;
  if (!fSourceNull) {
    // Scale and rotation come before the source translation; the target side undoes its own shift
    // in reverse order, translation first. With pure x translations of 100 m for the source and 30
    // m for the target, x grows by 70 m.
    if (!fSourceTranslationOnly) v = fSourceScaleOnly ? v * fSourceScale : v * fSourceHelmert;
    v += fSourceShift;
  }
  if (!fTargetNull) {
    v -= fTargetShift;
    if (!fTargetTranslationOnly) v = fTargetScaleOnly ? v * fTargetScaleReciprocal : v * fTargetHelmertInverse;
  }
  // Back to units of the target's semi-major axis, as the conversion to latitude and longitude
  // takes only the eccentricity.
  v *= fTargetSemiMajorReciprocal;
  return SphericalCycle(Spherical(v, fTargetEccentricity), p.cycle);
}

SphericalTransformPtr NewDatumShift(const Datum& source, const Datum& target) {
  return std::make_shared<DatumShift>(source, target);
}

// ---------------------------------------------------------------- composition

SphericalTransformPtr NewComposedSphericalTransform(SphericalTransformPtr front, SphericalTransformPtr back) {
  // If both are null the front one is returned, so the result still reports IsNull. A datum shift
  // between equal datums doesn't report it and is composed like any other.
  if (back->IsNull()) return front;
  if (front->IsNull()) return back;
  return std::make_shared<ComposedSphericalTransform>(std::move(front), std::move(back));
}
