#pragma once
// The miscellaneous family: pseudorthographic, the flex-projector tables of A4 and
// Natural Earth, van der Grinten I to IV, TsNIIGAiK, lateral equidistant, Larrivée,
// the Gilbert two-world perspective, Denoyer semi-elliptical and the armadillo.
// Shared helpers first, then each projection's classes and its descriptor in
// registration order; the family's one registration table is in Miscellaneous.cpp.
#include <memory>
#include <utility>
#include <vector>

#include "AspectList.h"
#include "Coordinates.h"
#include "GeographicRange.h"
#include "NumericalMethods.h"
#include "ParametricCurve.h"
#include "Projection.h"
#include "ProjectionClass.h"
#include "ProjectionDescriptor.h"
#include "ProjectionParameters.h"
#include "Transcendental.h"
#include "VrmBase.h"

// ===========================================================================
// Shared helpers

// The two constructors of a family class, each ending with Initialize(), and its clone.
#define VRM_MISCELLANEOUS_PROJECTION(Self, Base)                                                          \
 public:                                                                                                  \
  Self(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,                          \
       const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters, \
       ProjectionTraitsSet traits)                                                                        \
      : Base(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {              \
    Initialize();                                                                                         \
  }                                                                                                       \
  Self(const Self& source) : Base(source) { Initialize(); }                                               \
                                                                                                          \
 protected:                                                                                               \
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<Self>(*this); }       \
                                                                                                          \
 public:

// A family class given by its forward formula and an outline, inverted numerically.
#define VRM_MISCELLANEOUS_FORMULA(Self)                    \
  class Self : public miscellaneous::FamilyProjection {    \
    VRM_MISCELLANEOUS_PROJECTION(Self, FamilyProjection)   \
                                                           \
   protected:                                              \
    Vector2 FImpl(const SphericalCycle& p) const override; \
    using Projection::FImpl;                               \
    void SetBoundariesImpl() override;                     \
                                                           \
   private:                                                \
    void Initialize() { SetBoundariesImpl(); }             \
  }

namespace miscellaneous {

inline constexpr IProjectionDescriptor::Version kVersion = 768;
// The traits bit of a closed-form inverse.
inline constexpr unsigned kHasInverse = 1;

inline Vector2 NoPoint() { return Vector2(vrm::Nan, vrm::Nan); }

// The longitude wrapped into [-pi, pi) when it lies outside [-pi, pi]; NaN stays NaN.
double WrappedLongitude(double lambda);

// The base of the family's projections: the generic domain test of latitude and
// longitude range.
class FamilyProjection : public Projection {
 public:
  using Projection::Projection;

 protected:
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
};

inline ProjectionCenter OriginCentre() {
  return ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));
}
inline std::shared_ptr<ProjectionParameterArray> NoParameters() { return std::make_shared<ProjectionParameterArray>(); }

// The base of the family's descriptors: version 768 and one equatorial aspect on the
// spherical datum model, over the whole globe, uninterrupted, boundary policy 0 and
// prime meridian 0.
class FamilyDescriptor : public ProjectionDescriptor {
 protected:
  FamilyDescriptor(const char* fullName, const char* menuName, const char* familyName,
                   std::shared_ptr<const IProjectionClass> projectionClass);

  // Traits bits: 1 HasInverse, 2 HasPartials, 4 IsConformal, 8 IsAuthalic, 16 IsEquidistant.
  template <class T>
  void AddEquatorial(ProjectionNameListPtr monikers, ProjectionNameListPtr menuMonikers, unsigned traits,
                     const ProjectionCenter& centre = OriginCentre(),
                     std::shared_ptr<const ProjectionParameterArray> parameters = NoParameters());
};

template <class D>
ProjectionDescriptorMaker Maker() {
  return [] { return ProjectionDescriptorPtr(std::make_shared<D>()); };
}

}  // namespace miscellaneous

// The family's descriptor makers, in registration order.
const ProjectionDescriptorMakers& MiscellaneousMakers();

// ===========================================================================
// Pseudorthographic: x = 2 cos phi sin(lambda / 2), y = sin phi, inside the ellipse of
// semi-axes 2 and 1.

// The forward's point, both sines from one pass: Sin's and Cos's bits.
inline Vector2 PseudorthographicPoint(double phi, double lambda) {
  double sinPhi, cosPhi, sinHalf, cosHalf;
  vrm::SinCosPair(phi, lambda / 2, &sinPhi, &cosPhi, &sinHalf, &cosHalf);
  return Vector2(2 * vrm::CosOf(phi, cosPhi) * sinHalf, sinPhi);
}

class PseudorthographicEquatorial : public miscellaneous::FamilyProjection {
  VRM_MISCELLANEOUS_PROJECTION(PseudorthographicEquatorial, FamilyProjection)

 protected:
  // Both coordinates NaN beyond |y| = 1; only the longitude beyond the ellipse.
  SphericalCycle FImpl(const Vector2& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  bool InRangeImpl(const Vector2& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize() { SetBoundariesImpl(); }
};

class PseudorthographicDescriptor : public miscellaneous::FamilyDescriptor {
 public:
  PseudorthographicDescriptor();
};

// ===========================================================================
// Flex-projector tables: splines, every 15 degrees of longitude and 5 degrees of
// latitude, of the meridians' sideways shift, the parallels' length, their distance
// from the equator and their bend. A4 and Natural Earth pick the tables.

// The cubic spline through (i, y[i]) for i = 0 ... n - 1, built and evaluated with Spline's
// own operations (so with its values to the bit), its interval found without a search.
// NumericalError for fewer than two values.
class TableSpline {
 public:
  TableSpline(const std::vector<double>& y, double slopeStart, double slopeEnd);

  // The interval of x with its weights, as Spline finds and weighs it: the last interval
  // beyond the table (and for NaN), the first below it.
  struct Weights {
    int lo;
    double A, B, A3, B3;
  };
  Weights Locate(double x) const {
    int lo = static_cast<int>(fNodes.size()) - 2;
    if (x < lo) lo = x < 1 ? 0 : static_cast<int>(x);
    const double A = double(lo + 1) - x, B = x - double(lo);
    return Weights{lo, A, B, A * A * A - A, B * B * B - B};
  }
  // The value at the located x, for any spline with as many nodes.
  double operator()(const Weights& w) const {
    const Node& a = fNodes[w.lo];
    const Node& b = fNodes[w.lo + 1];
    return w.A * a.y + w.B * b.y + (w.A3 * a.second + w.B3 * b.second) / 6;
  }
  double operator()(double x) const { return (*this)(Locate(x)); }
  std::size_t Size() const { return fNodes.size(); }
  // Every value zero, so that the spline is +0 at every finite x.
  bool IsZero() const { return fZero; }

 private:
  struct Node {
    double y, second;
  };
  std::vector<Node> fNodes;
  bool fZero = true;
};

typedef std::shared_ptr<const TableSpline> SplinePtr;

// The spline through (i, table[i]) for i = 0, 1, ... up to the entry before the first
// NaN, with these end slopes (NaN for a natural end).
SplinePtr SetupSpline(const double* table, double slopeStart, double slopeEnd);

class FlexProjectorEquatorial : public miscellaneous::FamilyProjection {
 public:
  enum BendShape : int { kCubic = 0, kQuadratic = 1, kCosine = 2 };

  // ratio: the pole line's distance from the equator over half the equator's length.
  FlexProjectorEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                          const ProjectionCenter& centerSetting,
                          std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits,
                          double ratio, double scale, SplinePtr shift, SplinePtr length, SplinePtr distance,
                          SplinePtr bend, int bendShape);
  // Shares the splines.
  FlexProjectorEquatorial(const FlexProjectorEquatorial& source);

  double HeightFactor() const { return fHeightFactor; }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override { return TableForward(p); }
  using Projection::FImpl;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

  // The table-driven forward, whatever a subclass puts in its place.
  Vector2 TableForward(const SphericalCycle& p) const;

 private:
  void Initialize();

  // The latitude tables have the same nodes, so that one search serves them all.
  bool fSameNodes = false;
  double fLongitudeIndexScale = vrm::Nan, fLatitudeIndexScale = vrm::Nan, fMeridianStep = vrm::Nan;
  double fRatio, fHeightFactor = 1, fScale;
  int fBendShape;
  SplinePtr fShift, fLength, fDistance, fBend;
};

class A4 : public FlexProjectorEquatorial {
 public:
  A4(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter, const ProjectionCenter& centerSetting,
     std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  A4(const A4& source) = default;

 protected:
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<A4>(*this); }
};

class NaturalEarth : public FlexProjectorEquatorial {
 public:
  enum Style : int { kSpline = 0, kPolynomial = 1 };

  NaturalEarth(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
               const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
               ProjectionTraitsSet traits);
  NaturalEarth(const NaturalEarth& source) : FlexProjectorEquatorial(source) { Initialize(); }

  int GetStyle() const { return fStyle; }
  // The polynomial's rows: x is the longitude times a width of the latitude alone.
  bool RowsNarrowTowardThePoles() const override { return fStyle == kPolynomial; }

 protected:
  // The polynomial makes no domain test.
  Vector2 FImpl(const SphericalCycle& p) const override;
  using Projection::FImpl;
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<NaturalEarth>(*this); }
  // The polynomial's; the spline's bend depends on the longitude, and it has none.
  VRM_EXACT_START_INVERSE(NaturalEarth)

 private:
  // The style: the first parameter's pick when it is an enumeration, else the spline.
  void Initialize();

  int fStyle = kSpline;
};

class A4Descriptor : public miscellaneous::FamilyDescriptor {
 public:
  A4Descriptor();
};
class NaturalEarthDescriptor : public miscellaneous::FamilyDescriptor {
 public:
  NaturalEarthDescriptor();
};

// ===========================================================================
// van der Grinten I to IV, in arithmetic and square roots only. I, II and III fill the
// circle of radius pi; IV a shape whose poles lie at +-pi/2. III inverts in closed form.

class vanDerGrintenIEquatorial : public miscellaneous::FamilyProjection {
  VRM_MISCELLANEOUS_PROJECTION(vanDerGrintenIEquatorial, FamilyProjection)

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  using Projection::FImpl;
  void SetBoundariesImpl() override;
  VRM_EXACT_START_INVERSE(vanDerGrintenIEquatorial)

 public:
  bool BoundedByTheOuterMeridians() const override { return true; }

 private:
  void Initialize();

  double fInversePi = vrm::Nan, fInversePi2 = vrm::Nan, fInversePi3 = vrm::Nan, fInversePi4 = vrm::Nan;
};

class vanDerGrintenIIEquatorial : public miscellaneous::FamilyProjection {
 public:
  bool BoundedByTheOuterMeridians() const override { return true; }

  VRM_MISCELLANEOUS_PROJECTION(vanDerGrintenIIEquatorial, FamilyProjection)

  // The three formulas of the forward, for |phi| <= pi/2 and |lambda| <= pi: the series
  // near the equator, the series near the central meridian, and the general one.
  Vector2 LatitudeSeries(double phi, double lambda) const;
  Vector2 LongitudeSeries(double phi, double lambda) const;
  Vector2 General(double phi, double lambda) const;

 protected:
  // (NaN, NaN) outside the generic domain.
  Vector2 FImpl(const SphericalCycle& p) const override;
  using Projection::FImpl;
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  double fInversePi = vrm::Nan, fInversePi2 = vrm::Nan, fPi2 = vrm::Nan, fPi3 = vrm::Nan, fPi4 = vrm::Nan,
         fSqrt2 = vrm::Nan;
};

class vanDerGrintenIIIEquatorial : public miscellaneous::FamilyProjection {
  VRM_MISCELLANEOUS_PROJECTION(vanDerGrintenIIIEquatorial, FamilyProjection)

 protected:
  // NaN outside the circle of radius pi.
  SphericalCycle FImpl(const Vector2& p) const override;
  // No domain test: latitudes beyond +-90 degrees give the pole.
  Vector2 FImpl(const SphericalCycle& p) const override;
  bool InRangeImpl(const Vector2& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  double fInversePi = vrm::Nan;
};

class vanDerGrintenIVEquatorial : public miscellaneous::FamilyProjection {
  VRM_MISCELLANEOUS_PROJECTION(vanDerGrintenIVEquatorial, FamilyProjection)

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  using Projection::FImpl;
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  double fInversePi = vrm::Nan;
};

class VanDerGrintenIVDescriptor : public miscellaneous::FamilyDescriptor {
 public:
  VanDerGrintenIVDescriptor();
};
class VanDerGrintenIIIDescriptor : public miscellaneous::FamilyDescriptor {
 public:
  VanDerGrintenIIIDescriptor();
};
class VanDerGrintenIIDescriptor : public miscellaneous::FamilyDescriptor {
 public:
  VanDerGrintenIIDescriptor();
};
class VanDerGrintenIDescriptor : public miscellaneous::FamilyDescriptor {
 public:
  VanDerGrintenIDescriptor();
};

// ===========================================================================
// TsNIIGAiK (Ginzburg VIII), lateral equidistant and Larrivée: closed formulas,
// inverted numerically.

VRM_MISCELLANEOUS_FORMULA(TsNIIGAiKEquatorial);

// x: the great-circle distance from the point of the same latitude on the central
// meridian, signed by the longitude; y = phi.
VRM_MISCELLANEOUS_FORMULA(LateralEquidistantEquatorial);

// Repeats beyond the antimeridian by the point's cycle count; (NaN, NaN) for a
// negative count.
VRM_MISCELLANEOUS_FORMULA(LarriveeEquatorial);

class TsNIIGAiKDescriptor : public miscellaneous::FamilyDescriptor {
 public:
  TsNIIGAiKDescriptor();
};
class LateralEquidistantDescriptor : public miscellaneous::FamilyDescriptor {
 public:
  LateralEquidistantDescriptor();
};
class LarriveeDescriptor : public miscellaneous::FamilyDescriptor {
 public:
  LarriveeDescriptor();
};

// ===========================================================================
// Gilbert two-world perspective: the sphere mapped conformally onto a hemisphere
// (longitudes halved, sin phi' = tan(phi / 2)), seen orthographically from above 5N.
// The far side of that hemisphere is hidden.

// The file's constants, set by its static initialiser before any registration.
struct GilbertConstants {
  double sinPhi1Prime, cosPhi1Prime, tan5Halves, beta, sqrt2Halves, maxPhi;
};
const GilbertConstants& GetGilbertConstants();

class GilbertTwoWorld : public miscellaneous::FamilyProjection {
  VRM_MISCELLANEOUS_PROJECTION(GilbertTwoWorld, FamilyProjection)

  // The plane scale: 1 along both the meridian and the parallel at 5N on the central meridian.
  double K() const { return fK; }

 protected:
  // (NaN, NaN) for a hidden point; longitudes are not wrapped.
  Vector2 FImpl(const SphericalCycle& p) const override;
  using Projection::FImpl;
  // The visible hemisphere; no latitude or longitude range test.
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize() {
    fK = 1.9942911395269496;
    SetBoundariesImpl();
  }

  double fK = vrm::Nan;
};

// One half of the Gilbert outline: the antimeridian north of the equator, the limb of
// the visible hemisphere south of it. The parameter runs the latitude a t + b.
class GilbertEdge : public IParametricCurve {
 public:
  // The transformation must outlive the curve.
  GilbertEdge(const ForwardTransformation* f, bool western, double slope, double offset)
      : fF(f), fWestern(western), fSlope(slope), fOffset(offset) {}

 protected:
  Vector2 FImpl(UnitParameter t) const override;

 private:
  const ForwardTransformation* fF;
  bool fWestern;
  double fSlope, fOffset;
};

class GilbertDescriptor : public miscellaneous::FamilyDescriptor {
 public:
  GilbertDescriptor();
};

// ===========================================================================
// Denoyer semi-elliptical: x = lambda cos(k (0.9 phi + 0.03 phi^5)), y = phi, with k
// a cubic in |lambda|.

VRM_MISCELLANEOUS_FORMULA(DenoyerSemielliptical);

class DenoyerSemiellipticalDescriptor : public miscellaneous::FamilyDescriptor {
 public:
  DenoyerSemiellipticalDescriptor();
};

// ===========================================================================
// Armadillo (Raisz): an oblique world map built on the angle 20 degrees; the pole is
// the curved top edge, and the south beyond the limit curve (70S on the central
// meridian, the equator at +-180) is hidden.

class ArmadilloOblique : public miscellaneous::FamilyProjection {
  VRM_MISCELLANEOUS_PROJECTION(ArmadilloOblique, FamilyProjection)

  double YOffset() const { return fYOffset; }

 protected:
  // (NaN, NaN) beyond the southern limit; longitudes are not wrapped.
  Vector2 FImpl(const SphericalCycle& p) const override;
  using Projection::FImpl;
  // North of the southern limit; no latitude or longitude range test.
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  double fCosPhi0 = vrm::Nan, fSinPhi0 = vrm::Nan, fCotPhi0 = vrm::Nan, fEpsilon = vrm::Nan, fYOffset = vrm::Nan;
};

// The southern edge of the armadillo outline, from pi - epsilon to -pi, just north of
// the southern limit.
class Bottom : public IParametricCurve {
 public:
  // The transformation must outlive the curve.
  Bottom(const ForwardTransformation* f, double epsilon, double cotPhi0);

 protected:
  Vector2 FImpl(UnitParameter t) const override;

 private:
  const ForwardTransformation* fF;
  double fEpsilon, fOneMinusEpsilon, fCotPhi0;
};

class ArmadilloDescriptor : public miscellaneous::FamilyDescriptor {
 public:
  ArmadilloDescriptor();
};
