#pragma once
// Pseudocylindric family, fifth group: Kavrayskiy V and VII, Eckert I to VI with
// Eckert III+IV, HEALPix, Cabot, the equal-area polynomial, sinucyli, Tobler-Mercator,
// the simple equal-area homotopy, Equal Earth, Hölzel and Gall-Bomford, in
// registration order.
#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "Pseudocylindrics.h"

// ===========================================================================
// Kavrayskiy V: x = lambda cos phi / (c k cos c phi), y = k sin c phi, with
// cos(c 35 degrees) = 0.9. Kavrayskiy VII: x = 1.5 (lambda / pi) sqrt(pi^2/3 - phi^2), y = phi.

class KavrayskiyVEquatorial : public Projection {
  VRM_PROJECTION(KavrayskiyVEquatorial)
  bool RowsNarrowTowardThePoles() const override { return true; }

  double Scale() const { return fK; }
  double LatitudeFactor() const { return fC; }

 protected:
  VRM_CLOSED_FORM_INVERSE(KavrayskiyVEquatorial)

 private:
  double fK = vrm::Nan;
  double fC = vrm::Nan;
};

class KavrayskiyVIIEquatorial : public Projection {
  VRM_PROJECTION(KavrayskiyVIIEquatorial)

 public:
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_CLOSED_FORM_INVERSE(KavrayskiyVIIEquatorial)

 private:
  double fInversePi = vrm::Nan;
  double fPiSquaredThird = vrm::Nan;
};

class KavrayskiyVDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  KavrayskiyVDescriptor();
};
class KavrayskiyVIIDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  KavrayskiyVIIDescriptor();
};

// ===========================================================================
// Eckert I to VI and Eckert III+IV, the mean of III and IV. IV alone has a
// closed-form inverse; I and II share an outline whose meridians bend at the equator.

class EckertVIEquatorial : public Projection {
  VRM_PROJECTION(EckertVIEquatorial)

 public:
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  // 1 + cos theta and y.
  bool LatitudePartImpl(double phi, LatitudePart& part) const override;
  Vector2 ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const override;
  // A row shares theta and its latitude.
  void InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const override;

  VRM_CLOSED_FORM_INVERSE(EckertVIEquatorial)

 private:
  pseudocylindrics::ScaledRow RowAt(double y) const;

  double fC = vrm::Nan;
  double fC2 = vrm::Nan;
  double fK = vrm::Nan;
  double fTolerance = vrm::Nan;
};

class EckertVEquatorial : public Projection {
  VRM_PROJECTION(EckertVEquatorial)

 public:
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_CLOSED_FORM_INVERSE(EckertVEquatorial)

 private:
  double fC = vrm::Nan;
  double fC2 = vrm::Nan;
};

class EckertIVEquatorial : public Projection {
  VRM_PROJECTION(EckertIVEquatorial)

  // x factor, y factor, right-hand factor, pole band, tolerance, inverse y factor, inverse factor.
  std::array<double, 7> Constants() const { return {fCx, fCy, fK, fPoleBand, fTolerance, fInverseY, fInverseK}; }

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;
  // A row shares theta and its latitude.
  void InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const override;
  // 1 + cos theta and y.
  bool LatitudePartImpl(double phi, LatitudePart& part) const override;
  Vector2 ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const override;

 private:
  pseudocylindrics::ScaledRow RowAt(double y) const;
  static SphericalCycle InverseInRow(double x, const pseudocylindrics::ScaledRow& row);

  double fCx = vrm::Nan;
  double fCy = vrm::Nan;
  double fK = vrm::Nan;
  double fPoleBand = vrm::Nan;
  double fTolerance = vrm::Nan;
  double fInverseY = vrm::Nan;
  double fInverseK = vrm::Nan;
};

class EckertIIIpIVEquatorial : public Projection {
 public:
  bool BoundedByTheOuterMeridians() const override { return true; }

  VRM_PROJECTION(EckertIIIpIVEquatorial)

 private:
  double fC3 = vrm::Nan;
  double fC4 = vrm::Nan;
  double fC3y = vrm::Nan;
  double fCy = vrm::Nan;
  double fK = vrm::Nan;
  double fPoleBand = vrm::Nan;
  double fTolerance = vrm::Nan;
};

class EckertIIIEquatorial : public Projection {
  VRM_PROJECTION(EckertIIIEquatorial)
  bool RowsNarrowTowardThePoles() const override { return true; }

  double Scale() const { return fC; }

 protected:
  VRM_CLOSED_FORM_INVERSE(EckertIIIEquatorial)

 private:
  double fC = vrm::Nan;
  double fD = vrm::Nan;
};

class EckertIIEquatorial : public Projection {
  VRM_PROJECTION(EckertIIEquatorial)

 public:
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_CLOSED_FORM_INVERSE(EckertIIEquatorial)

 private:
  double fA = vrm::Nan;
  double fB = vrm::Nan;
};

class EckertIEquatorial : public Projection {
  VRM_PROJECTION(EckertIEquatorial)

 public:
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_CLOSED_FORM_INVERSE(EckertIEquatorial)

 private:
  double fC = vrm::Nan;
};

class EckertVIDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  EckertVIDescriptor();
};
class EckertVDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  EckertVDescriptor();
};
class EckertIVDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  EckertIVDescriptor();
};
class EckertIIIpIVDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  EckertIIIpIVDescriptor();
};
class EckertIIIDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  EckertIIIDescriptor();
};
class EckertIIDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  EckertIIDescriptor();
};
class EckertIDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  EckertIDescriptor();
};

// ===========================================================================
// HEALPix: cylindric equal-area between +-asin(2/3), H triangular peaks in each
// polar cap, scaled to be equal-area on the unit sphere.

// Peak counts from 1 to 12; the fallback is 4.
class HEALPixFilter : public WholeFilter {
  VRM_PARAMETER_FILTER_CLASS(HEALPixFilter, WholeFilter)
  bool operator==(const WholeFilter& other) const override;
  bool Verify(const uint32_t& value) const override;
  bool Verify(const uint32_t& value, uint32_t* corrected) const override;
};

struct RPOC_HEALPixFilter {
  // Accepts only version 3.0.0.0.
  static IPersistable* Factory(PersistIStream& is) { return new HEALPixFilter(is); }
};

class HEALPixEquatorial : public Projection {
  VRM_PROJECTION(HEALPixEquatorial)

  uint32_t Peaks() const { return fH; }
  double PolarLatitude() const { return fPhiP; }
  double Scale() const { return fS; }

 protected:
  VRM_EXACT_START_INVERSE(HEALPixEquatorial)

 private:
  uint32_t fH = 4;
  double fInverseH = vrm::Nan;
  double fPhiP = vrm::Nan;
  double fA = vrm::Nan;
  double fB = vrm::Nan;
  double fS = vrm::Nan;
};

class HEALPixDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  HEALPixDescriptor();
};

// ===========================================================================
// Cabot: x = K (lambda / pi) (sqrt(1 - (2 phi / pi)^2) + 1/3), y = 2 K phi / pi, as
// inferred (3:4) or stretched as the map appears in Pellow.

class CabotEquatorial : public Projection {
 public:
  bool BoundedByTheOuterMeridians() const override { return true; }

  VRM_PROJECTION(CabotEquatorial)

 private:
  double fK = vrm::Nan;
  double fInversePi = vrm::Nan;
  double fXStretch = vrm::Nan;
  double fYStretch = vrm::Nan;
};

class CabotDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  CabotDescriptor();
};

// ===========================================================================
// Equal-area polynomial: y = a phi + b phi^2 + c phi^3 + d phi^4 + e phi^5 and
// x = lambda cos phi / y'(phi). ProjectionError 2 unless y' > 0 from pole to pole.

class PolynomialEquatorial : public Projection {
  VRM_PROJECTION(PolynomialEquatorial)
  bool BoundedByTheOuterMeridians() const override { return true; }

 private:
  double fA = vrm::Nan;
  double fB = vrm::Nan;
  double fC = vrm::Nan;
  double fD = vrm::Nan;
  double fE = vrm::Nan;
};

class PolynomialDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  PolynomialDescriptor();
};

namespace pseudocylindrics {
// Whether a0 + a1 t + a2 t^2 + a3 t^3 + a4 t^4 is positive from pole to pole (t in
// [-pi/2, pi/2]): at the whole degrees, at the poles and at its local minima.
bool PositiveBetweenPoles(const double (&a)[5]);
}  // namespace pseudocylindrics

// ===========================================================================
// Sinucyli: the equal-area blend of a vertically stretched sinusoidal (weight w)
// and the cylindric equal-area with standard parallel phi1, averaging the widths
// (horizontal axis) or the ordinates (vertical axis).

class SinuCyliEquatorial : public Projection {
 public:
  bool BoundedByTheOuterMeridians() const override { return true; }
  // ProjectionFactoryError 5 for a weight outside [0, 1] or a zero or non-finite
  // stretch; ProjectionError 2 for phi1 at a pole with w < 1.
  VRM_PROJECTION(SinuCyliEquatorial)

 private:
  double fW = vrm::Nan;
  bool fHorizontal = false;
  bool fCylindric = false;   // w is exactly 0
  bool fSinusoidal = false;  // w is exactly 1
  double fCosPhi1 = vrm::Nan;
  double fStretch = vrm::Nan;
  double fInverseCosPhi1 = vrm::Nan;
  double fInverseStretch = vrm::Nan;
};

class SinuCyliDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  SinuCyliDescriptor();
};

// ===========================================================================
// Tobler-Mercator: x = lambda cos^2 phi, y = ln tan(pi/4 + phi/2).

class ToblerMercatorEquatorial : public Projection {
 public:
  ToblerMercatorEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                           const ProjectionCenter& centerSetting,
                           std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    ToblerMercatorEquatorial::SetBoundariesImpl();
  }
  ToblerMercatorEquatorial(const ToblerMercatorEquatorial& source) : Projection(source) {
    ToblerMercatorEquatorial::SetBoundariesImpl();
  }

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;
};

class ToblerMercatorDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  ToblerMercatorDescriptor();
};

// ===========================================================================
// Simple equal-area homotopy: from the cylindric equal-area with a standard
// parallel (or the sinusoidal) at weight 0 to the other at weight 1.

class CylindricSinusoidal : public Projection {
 public:
  // ProjectionFactoryError 5 for a weight outside [0, 1]; ProjectionError 2 for a
  // standard parallel at a pole.
  CylindricSinusoidal(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                      const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                      ProjectionTraitsSet traits)
      : Projection(datum, aspectCenter, centerSetting, std::move(parameters), traits) {
    Initialize(datum);
  }
  CylindricSinusoidal(const CylindricSinusoidal& source) : Projection(source) { Initialize(source.Const().datum); }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  // The datum is not read.
  void Initialize(const std::shared_ptr<const Datum>& datum);

  bool fCylindricStart = false;
  double fS = vrm::Nan;
  double fInverseS = vrm::Nan;
  double fQ = vrm::Nan;
  double fInverseQ = vrm::Nan;
  double fCosPhi1 = vrm::Nan;
  double fInverseCosPhi1 = vrm::Nan;
};

class CylindricSinusoidalDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  CylindricSinusoidalDescriptor();
};

// ===========================================================================
// Equal Earth: y = theta (A1 + A2 theta^2 + theta^6 (A3 + A4 theta^2)) with
// sin theta = (sqrt 3 / 2) sin phi, x the equal-area abscissa.

class EqualEarthEquatorial : public Projection {
  VRM_PROJECTION(EqualEarthEquatorial)

  double PoleOrdinate() const { return fYMax; }
  double PoleParametricLatitude() const { return fThetaMax; }

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;

 private:
  double P(double theta) const;
  double PPrime(double theta) const;

  double fM = vrm::Nan;
  double fInverseM = vrm::Nan;
  double fA1 = vrm::Nan;
  double fA2 = vrm::Nan;
  double fA3 = vrm::Nan;
  double fA4 = vrm::Nan;
  double fYMax = vrm::Nan;
  double fThetaMax = vrm::Nan;
};

class EqualEarthDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  EqualEarthDescriptor();
};

// ===========================================================================
// Hölzel: y = phi; x = 0.441013 (1 + cos phi) lambda up to 1.39634, an elliptical
// arc beyond.

class HoelzelEquatorial : public Projection {
 public:
  bool BoundedByTheOuterMeridians() const override { return true; }
  HoelzelEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                    const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                    ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    SetBoundariesImpl();
  }
  HoelzelEquatorial(const HoelzelEquatorial& source) : Projection(source) { SetBoundariesImpl(); }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;
};

class HoelzelDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  HoelzelDescriptor();
};

// ===========================================================================
// Gall-Bomford: x = (1 - 0.01857755 phi^2 - 0.030077 phi^4) lambda / sqrt 2,
// y = (1 + 1/sqrt 2) tan(phi/2), with a closed-form inverse.

class GallBomfordEquatorial : public Projection {
  VRM_PROJECTION(GallBomfordEquatorial)

  double HalfWidth() const { return fXMax; }
  double PoleOrdinate() const { return fYMax; }

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;

 private:
  double fA = vrm::Nan;
  double fB = vrm::Nan;
  double fC = vrm::Nan;
  double fXMax = vrm::Nan;
  double fYMax = vrm::Nan;
};

class GallBomfordDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  GallBomfordDescriptor();
};
