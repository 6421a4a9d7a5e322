#pragma once
// The lenticular family's blends and shears: Dietrich-Kitada and the
// Dietrich-Hammer homotopy, hamusoidal and kiss, and two unregistered
// experiments (the hamusoidal mean homotopy and the Smyth-Hammer blend). All
// equal-area; inverted numerically.
#include <array>
#include <memory>
#include <vector>

#include "Lenticulars.h"

// ===========================================================================
// Dietrich-Kitada: h solves (h - sin h cos h) / sin^2 h = |lambda|, v solves
// sin v - v cos h = (sin h - h cos h) sin|phi|; x = sqrt2 (cos v - cos h) / sin h,
// y = sqrt2 sin v / sin h. Below 2^-8 of longitude both equations become series;
// on the central meridian y = 2 sqrt2 sin(phi/3).

class DietrichKitada : public Projection {
  VRM_PROJECTION(DietrichKitada)

  // Newton's step cap of the first three searches; beyond it the point has no image.
  static constexpr int kStepCap = 100;
  // The cap of the latitude search, which ends it beside the poles.
  static constexpr int kLatitudeStepCap = 30;

  double SeriesThreshold() const { return fThreshold; }
  // The forward with the series on (below the threshold) or off, whatever the longitude.
  Vector2 Forward(double phi, double lambda, bool series) const;

 private:
  static Vector2 Point(double phi, double lambda, double r, double h, double u);

  double fThreshold = vrm::Nan, fThird = vrm::Nan, fTolerance = vrm::Nan;
  double fF[4] = {vrm::Nan, vrm::Nan, vrm::Nan, vrm::Nan};
  double fDF[4] = {vrm::Nan, vrm::Nan, vrm::Nan, vrm::Nan};
  double fSqrt2 = vrm::Nan;
  double fSixth = vrm::Nan, fThirtieth = vrm::Nan, fTwentyFourth = vrm::Nan, fHundredTwentieth = vrm::Nan;
  double fNinePi = vrm::Nan;
};

class DietrichKitadaDescriptor : public lenticulars::FamilyDescriptor {
 public:
  DietrichKitadaDescriptor();
};

// ===========================================================================
// The Dietrich-Hammer homotopy: the initial end's image shrunk by W, read back
// through that end's inverse, projected by the terminal end and enlarged by 1/W,
// then a unit-determinant matrix fitting the centre. Weight 0 is the initial
// end, 1 the terminal one.

class DietrichHammer : public Projection {
 public:
  VRM_PROJECTION_CONSTRUCTORS(DietrichHammer, Initialize(Const().datum), Initialize(Const().datum))

  double W() const { return fW; }
  // t1, t2, t3, t4 column by column: (x, y) becomes (t1 x + t3 y, t2 x + t4 y).
  const std::array<double, 4>& Matrix() const { return fT; }
  bool InitialIsDietrichKitada() const { return fInitialIsDK; }
  const std::shared_ptr<IProjection>& Initial() const { return fInitial; }
  const std::shared_ptr<IProjection>& Terminal() const { return fTerminal; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize(const std::shared_ptr<const Datum>& datum);

  std::shared_ptr<IProjection> fInitial, fTerminal;
  double fW = vrm::Nan, fInvW = vrm::Nan;
  std::array<double, 4> fT{vrm::Nan, vrm::Nan, vrm::Nan, vrm::Nan};
  bool fInitialIsDK = true;
};

class DietrichHammerDescriptor : public lenticulars::FamilyDescriptor {
 public:
  DietrichHammerDescriptor();
};

// ===========================================================================
// Hamusoidal: the Hammer point of curvature W, then area-keeping shears that
// make the equator (horizontal: x' = 2 asin(W|x|/2)/W, y' = y sqrt(4 - W^2 x^2)/2),
// the central meridian (vertical: y' = 2 asin(|y|/2), x' = x sqrt(4 - y^2)/2) or
// both true to length. Below W = 0.0001 series in W stand in for the formulas.

class HamusoidalEquatorial : public Projection {
  VRM_INITIALIZED_PROJECTION(HamusoidalEquatorial)

  double W() const { return fW; }
  bool Horizontal() const { return fHorizontal; }
  bool Vertical() const { return fVertical; }
  bool VerticalFirst() const { return fVerticalFirst; }
  // The forward, without dispatch.
  Vector2 Forward(const SphericalCycle& p) const;

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  // The circle of radius 2 above W = 0.999999, else the traced outline.
  void SetBoundariesImpl() override;

 private:
  void Initialize();
  Vector2 HorizontalStep(const Vector2& p) const;

  double fW = vrm::Nan, fW2 = vrm::Nan, fInvW = vrm::Nan;
  bool fHorizontal = true, fVertical = false, fVerticalFirst = false;
};

class HamusoidalDescriptor : public lenticulars::FamilyDescriptor {
 public:
  HamusoidalDescriptor();
};

// A registered "hamusoidal" making the equator true to length, of curvature 0.85
// when `fixed`, else `w`. The registry's error when the name is missing.
std::shared_ptr<IProjection> GrabHamusoidal(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                            const ProjectionCenter& centerSetting, bool fixed, double w);

// ===========================================================================
// Kiss: the northern hemisphere a hamusoidal of curvature 0.85, the southern one
// (the equator included) a hamusoidal of the "Southern lip cusp" curvature.

class KissEquatorial : public Projection {
  VRM_PROJECTION(KissEquatorial)

  double W() const { return fW; }
  const std::shared_ptr<IProjection>& North() const { return fNorth; }
  const std::shared_ptr<IProjection>& South() const { return fSouth; }

 private:
  double fW = vrm::Nan;
  std::shared_ptr<IProjection> fNorth, fSouth;
  // fNorth and fSouth as hamusoidals, when they are (as the registry makes them), else null.
  const HamusoidalEquatorial *fPlainNorth = nullptr, *fPlainSouth = nullptr;
};

class KissDescriptor : public lenticulars::FamilyDescriptor {
 public:
  KissDescriptor();
};

// ===========================================================================
// Unregistered experiments.

// Parameters of "hamusoidal" picking `choice`, of curvature 0.5.
std::shared_ptr<ProjectionParameterArray> MakeHamusoidalParameters(uint16_t choice);

// x the mean of two hamusoidals' ("Both, horizontal first" and "Vertical"), y
// integrated along the line of constant x so that the map keeps area. A table of
// the mean x on a 1001 x 1001 grid seeds the longitude searches; copies share it.
class ExperimentHomotopy : public Projection {
 public:
  static constexpr int kTableSize = 1001;
  using Table = std::vector<double>;

  ExperimentHomotopy(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                     const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                     ProjectionTraitsSet traits);
  // Shares the table.
  ExperimentHomotopy(const ExperimentHomotopy& source);

  const std::shared_ptr<const Table>& GetTable() const { return fTable; }
  // The area defect of the two ends' mean map, squared, at the five test points.
  std::array<double, 5> AreaDefects() const;
  static const std::array<Spherical, 5>& TestPoints();
  // The longitude at latitude phi where the mean x equals x; NaN when the search fails.
  double LongitudeAt(double phi, double x) const;

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  void Initialize(const std::shared_ptr<const Datum>& datum);
  double MeanX(double phi, double lambda) const;

  std::shared_ptr<IProjection> fA, fB;
  std::shared_ptr<const IProjectionAnalyzer> fAnalyzerA, fAnalyzerB;
  std::shared_ptr<const Table> fTable;
};

// The cylindric equal-area of standard parallel acos sqrt(2/pi) squeezed toward
// the Hammer projection by s, then projected by Hammer; s = 0 is Hammer itself.
class SmythHammer : public Projection {
 public:
  VRM_PROJECTION_CONSTRUCTORS(SmythHammer, Initialize(Const().datum), Initialize(Const().datum))

  double S() const { return fS; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize(const std::shared_ptr<const Datum>& datum);

  std::shared_ptr<IProjection> fHammer, fCylindric;
  double fS = vrm::Nan, fInverse = vrm::Nan;
};
