#pragma once
// The lenticular family: world maps with elliptical or lens-shaped outlines.
// Generalized Wagner with its presets Wagner VIII and VII, the four Ginzburg
// projections, Dravec 1995 and Dravec asymmetric, the Gott and Gott-Mugnolo
// equal-area ellipticals, the six Dravec equal-areas, Winkel tripel, tri-optimal,
// Hammer with the preset Eckert-Greifendorff, Briesemeister, Aitoff-Wagner and
// Aitoff. Shared helpers first, then each projection's classes, filters and
// descriptor; the family's one registration table is in Lenticulars.cpp.
// Dietrich-Kitada, the Dietrich-Hammer homotopy, hamusoidal and kiss are in
// LenticularHomotopies.h.
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

#include "IPersistable.h"
#include "ProjectionFactory.h"
#include "ProjectionParameters.h"
#include "Pseudocylindrics.h"

// ===========================================================================
// Shared helpers

namespace lenticulars {

inline constexpr IProjectionDescriptor::Version kVersion = 768;
// The longitude step of the unregistered experiments: 2 pi / 1000.
inline constexpr double longInc = vrm::twoPi * 0.001;

using pseudocylindrics::AspectRecipe;

// +1 for a clear sign bit, -1 for a set one.
double SignOf(double v);
std::shared_ptr<RealParameterValue> Real(const char* title, double value,
                                         std::shared_ptr<RealFilter> filter = nullptr);
// An enumeration of these choices with the first picked.
std::shared_ptr<EnumerationParameterValue> Choices(const char* title, std::initializer_list<const char*> names);
// The real value of parameter i, when it is one.
const RealParameterValue* RealAt(const ProjectionParameterArray* parameters, uint64_t i);

// The Aitoff construction on the latitude phi and the reduced longitude a:
// D = acos(cos phi cos a) and s = sin phi / sin D give (D sqrt(1 - s^2), D s),
// (0, 0) where D is 0. The root is taken as |cos phi sin a| / sin D, which keeps
// its digits beside the central meridian where 1 - s^2 loses them.
Vector2 AitoffHalf(double phi, double a);
// The Aitoff projection: x = 2 sign(lambda) D sqrt(1 - s^2), y = D s on a = lambda/2.
Vector2 AitoffPoint(double phi, double lambda);

// The circle of radius 2 about the origin from (2, 0), clockwise: the outline at
// curvature 1.
PlanePathListPtr CircleOfRadiusTwo();

// The base of the family's descriptors: version 768, one equatorial aspect on
// the spherical datum model, filed under "Lenticular" unless told otherwise.
class FamilyDescriptor : public ProjectionDescriptor {
 protected:
  FamilyDescriptor(const char* fullName, const char* menuName, const char* familyName = "",
                   std::shared_ptr<const IProjectionClass> projectionClass = NewLenticular());

  template <class T>
  void AddEquatorial(const AspectRecipe& r) {
    const uint64_t count = r.parameters ? r.parameters->size() : 0;
    const ProjectionInvariants invariants = r.invariants.value_or(
        ProjectionInvariants(false, false, false, ProjectionParameterArray(), std::vector<bool>(count, false)));
    AddAspect<T>(AspectsToFill(), Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Spherical),
                 r.parameters, r.monikers, r.menuMonikers, invariants, r.boundary, r.centre,
                 ProjectionTraitsSet::FromBits(static_cast<unsigned char>(r.traits)), r.interruption, 0,
                 vrm::Longitude(0), nullptr);
  }
};

// The base's default factory cloned and re-initialised as a preset's: the base's
// aspect, boundary, policy, interruption and prime meridian, with these
// parameters, names, invariants (none prohibit anything when absent), centre
// and traits bits.
std::shared_ptr<IProjectionFactory> PresetFactory(const IProjectionDescriptor& base,
                                                  std::shared_ptr<const ProjectionParameterArray> parameters,
                                                  ProjectionNameListPtr monikers,
                                                  const std::optional<ProjectionInvariants>& invariants,
                                                  const ProjectionCenter& centre, unsigned traits);

// A filter of Base (RealFilter or DegreesFilter) that accepts [minimum, maximum] and
// puts its default in place of any other value, NaN included.
template <class Base>
class RangeFilter : public Base {
 public:
  using value_type = typename Base::value_type;

  bool Verify(const value_type& value) const override {
    return double(value) >= fMinimum && double(value) <= fMaximum;
  }
  bool Verify(const value_type& value, value_type* corrected) const override {
    const bool ok = Verify(value);
    *corrected = ok ? value : value_type(fDefault);
    return ok;
  }

  double Minimum() const { return fMinimum; }
  double Maximum() const { return fMaximum; }
  double Default() const { return fDefault; }

 protected:
  RangeFilter(double minimum, double maximum, double fallback)
      : fMinimum(minimum), fMaximum(maximum), fDefault(fallback) {}
  RangeFilter(const RangeFilter&) = default;

  double fMinimum = vrm::Nan, fMaximum = vrm::Nan, fDefault = vrm::Nan;
};

// The first aspect of the registered `name` made for the datum, centred at the
// origin, with that factory's default parameters. ProjectionManagerError 1 when
// the name is not registered.
std::shared_ptr<IProjection> GetThisProjection(const UTF8String& name, std::shared_ptr<const Datum> datum);
// The aspect of the registered `name` that the name stands for first, made from
// these values (the traits are the factory's own).
std::shared_ptr<IProjection> GenericProjectionSetup(const UTF8String& name, std::shared_ptr<const Datum> datum,
                                                    const ProjectionCenter& aspectCenter,
                                                    const ProjectionCenter& centerSetting,
                                                    std::shared_ptr<const ProjectionParameterArray> parameters,
                                                    ProjectionTraitsSet traits);

}  // namespace lenticulars

// The family's descriptor makers, in registration order.
const ProjectionDescriptorMakers& LenticularMakers();

// ===========================================================================
// Generalized Wagner: sin psi = m sin(m2 phi), gamma = n lambda, cos alpha =
// cos psi cos gamma; x = a cos psi sin gamma / cos(alpha/2), y = b sin psi /
// cos(alpha/2). Equal-area when m2 = 1 and a b m n = 1. Inverted numerically,
// from the azimuthal equal-area projection's inverse of (x / a, y / b).

class GeneralizedWagnerEquatorial : public Projection {
 public:
  // ProjectionFactoryError 5 for an a or b that is not a finite positive number.
  VRM_PROJECTION(GeneralizedWagnerEquatorial)
  bool BoundedByTheOuterMeridians() const override { return true; }
  VRM_EXACT_START(GeneralizedWagnerEquatorial)

 public:

  double A() const { return fA; }
  double B() const { return fB; }
  double M() const { return fM; }
  double M2() const { return fM2; }
  double N() const { return fN; }

 private:
  double fA = vrm::Nan, fB = vrm::Nan, fM = vrm::Nan, fM2 = vrm::Nan, fN = vrm::Nan;
};

class GeneralizedWagnerDescriptor : public lenticulars::FamilyDescriptor {
 public:
  GeneralizedWagnerDescriptor();
};

// The presets' seven parameters: the five numbers and their note hidden, the
// "Variant" choice visible.
std::shared_ptr<ProjectionParameterArray> DefaultWagnerVIIIParameters();
std::shared_ptr<ProjectionParameterArray> DefaultWagnerVIIParameters();

// Turn a preset's Variant into the five numbers; a stored array not of the
// defaults' shape gives the defaults.
class WagnerVIIIParameterInjections : public ParameterInjections {
 public:
  std::shared_ptr<const ProjectionParameterArray> operator()(
      std::shared_ptr<const ProjectionParameterArray> parameters) const override;
};
class WagnerVIIParameterInjections : public ParameterInjections {
 public:
  std::shared_ptr<const ProjectionParameterArray> operator()(
      std::shared_ptr<const ProjectionParameterArray> parameters) const override;
};

class WagnerVIIIDescriptor : public SpecializationDescriptor {
 public:
  WagnerVIIIDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory);
};
class WagnerVIIDescriptor : public SpecializationDescriptor {
 public:
  WagnerVIIDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory);
};

// Look "generalized Wagner" up: ProjectionManagerError 1 while it is not built.
ProjectionDescriptorPtr GetWagnerVIII();
ProjectionDescriptorPtr GetWagnerVII();

// ===========================================================================
// Ginzburg 1966, V, IV and BSE: each parallel is the circular arc through
// (0, M(phi)) on the central meridian and (+-X(phi), Y(phi)) on the bounding
// meridians, the longitude spread along it in proportion to the angle, with
// X = c0 + c1 u + c2 u^2 + c3 u^3, Y = |phi| (c4 + c5 u + c6 u^2) and
// M = |phi| (1 + c7 u), u = phi^2. Near the equator, where the arc is nearly
// straight, a series in Y - M takes its place. Inverted numerically.

class GinzburgBaseEquatorial : public Projection {
 public:
  bool BoundedByTheOuterMeridians() const override { return true; }
  struct Coefficients {
    double c[8];
  };

  const Coefficients& GetCoefficients() const { return fC; }

 protected:
  GinzburgBaseEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                         const ProjectionCenter& centerSetting,
                         std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits,
                         const Coefficients& c)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits), fC(c) {}
  GinzburgBaseEquatorial(const GinzburgBaseEquatorial& source) = default;

  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  // Builds the outline.
  virtual void Initialize() { SetBoundariesImpl(); }

 private:
  Coefficients fC;
};

// One coefficient set: Self gives kCoefficients.
template <class Self>
class GinzburgSet : public GinzburgBaseEquatorial {
 public:
  GinzburgSet(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
              const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
              ProjectionTraitsSet traits)
      : GinzburgBaseEquatorial(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits,
                               Self::kCoefficients) {
    Initialize();
  }
  GinzburgSet(const GinzburgSet& source) : GinzburgBaseEquatorial(source) { Initialize(); }

 protected:
  std::shared_ptr<IProjection> CloneImpl() const override {
    return std::make_shared<Self>(static_cast<const Self&>(*this));
  }
};

// Declares a coefficient set, c0 to c7.
#define VRM_GINZBURG_SET(Self, ...)                              \
  class Self : public GinzburgSet<Self> {                        \
   public:                                                       \
    using GinzburgSet::GinzburgSet;                              \
    static constexpr Coefficients kCoefficients{{__VA_ARGS__}}; \
  }
VRM_GINZBURG_SET(Ginzburg1966Equatorial, 2.6516, -0.76534, 0.19123, -0.047094, 1.36289, -0.13965, 0.031762, 0);
VRM_GINZBURG_SET(GinzburgVEquatorial, 2.5838, -0.83584, 0.17037, -0.038097, 1.54331, -0.41143, 0.082742, 0);
VRM_GINZBURG_SET(GinzburgIVEquatorial, 2.8284, -1.6988, 0.75432, -0.18071, 1.76003, -0.38914, 0.042555, 0);
VRM_GINZBURG_SET(GinzburgBSEEquatorial, vrm::pi * 0.8333333333333334, -0.62636, -0.0344, 0, 1.3493, -0.05524, 0,
                 0.045);
#undef VRM_GINZBURG_SET

class Ginzburg1966Descriptor : public lenticulars::FamilyDescriptor {
 public:
  Ginzburg1966Descriptor();
};
class GinzburgVDescriptor : public lenticulars::FamilyDescriptor {
 public:
  GinzburgVDescriptor();
};
class GinzburgIVDescriptor : public lenticulars::FamilyDescriptor {
 public:
  GinzburgIVDescriptor();
};
class GinzburgBSEDescriptor : public lenticulars::FamilyDescriptor {
 public:
  GinzburgBSEDescriptor();
};

// ===========================================================================
// Dravec 1995: Eckert IV, stretched by gamma/2 in x and 1/gamma in y, read back
// through the Mollweide inverse, its longitude doubled and projected with Hammer,
// then stretched by 1/gamma in x and gamma in y. Dravec asymmetric keeps the
// northern half of Dravec 1995 at gamma = 1.35 and redraws the southern half
// through the inverse sinusoidal projection and McBryde-Thomas II with its own
// gamma. Both equal-area, with closed-form inverses.

// The fitting factor gamma: accepts [minimum, maximum]; the fallback is the
// default. Equal to a filter of this class with the same three numbers.
class DravecFittingFilter : public lenticulars::RangeFilter<RealFilter> {
 public:
  DravecFittingFilter(double minimum, double fallback, double maximum) : RangeFilter(minimum, maximum, fallback) {}
  DravecFittingFilter(const DravecFittingFilter&) = default;
  // Version 3.0.0.0 holds no numbers and reads as the bounds of "Dravec 1995";
  // a later version holds minimum, default and maximum; an earlier one is refused.
  explicit DravecFittingFilter(PersistIStream& is);

  static const char* ClassName() { return "DravecFittingFilter"; }
  ClassID GetClassID() const override { return ClassName(); }
  // The version 3.0.0.1, then minimum, default and maximum.
  void PersistToImpl(PersistOStream& os) const override;
  bool operator==(const RealFilter& other) const override;
  std::shared_ptr<RealFilter> Clone() const override { return std::make_shared<DravecFittingFilter>(*this); }

  static constexpr uint32_t kWritten = 0x3000001;
};

struct RPOC_DravecFittingFilter {
  static IPersistable* Factory(PersistIStream& is) { return new DravecFittingFilter(is); }
};

// The parameters of "Dravec 1995": its fitting factor, 1.35 in [0.963, 2].
std::shared_ptr<ProjectionParameterArray> DravecParams();

class DravecEquatorial : public Projection {
 public:
  // ProjectionFactoryError 5 for a gamma that is zero or not a finite number.
  // Builds the constituents again.
  VRM_PROJECTION(DravecEquatorial)

  double Gamma() const { return fGamma; }
  const std::shared_ptr<IProjection>& EckertIV() const { return fEckertIV; }
  const std::shared_ptr<IProjection>& Mollweide() const { return fMollweide; }
  const std::shared_ptr<IProjection>& Hammer() const { return fHammer; }

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;

 private:
  double fGamma = vrm::Nan, fInverseGamma = vrm::Nan;
  std::shared_ptr<IProjection> fEckertIV, fMollweide, fHammer;
};

class DravecAsymmetric : public Projection {
 public:
  // ProjectionFactoryError 5 for a gamma that is zero or not a finite number.
  DravecAsymmetric(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                   const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                   ProjectionTraitsSet traits);
  // Shares the constituents.
  DravecAsymmetric(const DravecAsymmetric& source)
      : Projection(source), fNorth(source.fNorth), fMcBrydeThomas(source.fMcBrydeThomas) {
    Initialize();
  }

  double Gamma() const { return fGamma; }
  double S() const { return fS; }
  const std::shared_ptr<IProjection>& North() const { return fNorth; }
  const std::shared_ptr<IProjection>& McBrydeThomas() const { return fMcBrydeThomas; }

 protected:
  // In the south also where the forward took McBryde-Thomas II beyond its world.
  SphericalCycle FImpl(const Vector2& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  void Initialize();

  double fGamma = vrm::Nan, fInverseGamma = vrm::Nan, fInverseS = vrm::Nan, fS = vrm::Nan;
  std::shared_ptr<IProjection> fNorth, fMcBrydeThomas;
};

class DravecDescriptor : public lenticulars::FamilyDescriptor {
 public:
  DravecDescriptor();
};
class DravecAsymmetricDescriptor : public lenticulars::FamilyDescriptor {
 public:
  DravecAsymmetricDescriptor();
};

// ===========================================================================
// Gott equal-area elliptical: the point (phi, lambda/2) turned so that the central
// meridian is the equator, psi its distance from that meridian and mu its place
// along it; 2 theta + sin 2 theta = pi sin psi; x = (8/pi) sin theta, y = mu cos theta.
// Gott-Mugnolo scales a Gott projection by 1/sy and sy, sy = sqrt(16/pi^2 / 1.18).
// Both equal-area, inverted numerically.

class GottEllipticalEquatorial : public Projection {
 public:
  bool BoundedByTheOuterMeridians() const override { return true; }
  // The Newton iteration's step cap.
  static constexpr int kStepCap = 100;

  VRM_PROJECTION(GottEllipticalEquatorial)

  // theta from psi: Newton's method from 0.999 psi, one step more after the first
  // within tolerance |theta|; NaN when kStepCap steps do not get there. Counts
  // the steps taken.
  static double Theta(double psi, double tolerance, int* steps = nullptr);

 private:
  double fTolerance = vrm::Nan, fXScale = vrm::Nan;
};

class GottMugnoloEllipticalEquatorial : public Projection {
 public:
  // Makes a Gott projection of its own.
  VRM_PROJECTION(GottMugnoloEllipticalEquatorial)

  const std::shared_ptr<IProjection>& Base() const { return fBase; }
  double XScale() const { return fSx; }
  double YScale() const { return fSy; }

 private:
  double fSx = vrm::Nan, fSy = vrm::Nan;
  std::shared_ptr<IProjection> fBase;
};

class GottMugnoloEllipticalDescriptor : public lenticulars::FamilyDescriptor {
 public:
  GottMugnoloEllipticalDescriptor();
};
class GottEllipticalDescriptor : public lenticulars::FamilyDescriptor {
 public:
  GottEllipticalDescriptor();
};

// ===========================================================================
// The Dravec equal-areas: a registered equal-area base whose parallels are bent
// into arcs about (0, d), d = mu + cot mu, keeping every length along them; the
// equator straightened again by a shift in x alone unless the map is interrupted;
// then x stretched by t and y by 1/t. Equal-area for every curvature mu. Inverted
// numerically.

// The curvature mu (degrees): accepts [minimum, maximum]; the fallback is the
// default. Equal to every filter of this class.
class DravecCurvatureFilter : public lenticulars::RangeFilter<DegreesFilter> {
 public:
  DravecCurvatureFilter(double minimum, double maximum, double fallback) : RangeFilter(minimum, maximum, fallback) {}
  DravecCurvatureFilter(const DravecCurvatureFilter&) = default;
  // Only version 3.0.0.0, then minimum, maximum and default.
  explicit DravecCurvatureFilter(PersistIStream& is);

  static const char* ClassName() { return "DravecCurvatureFilter"; }
  ClassID GetClassID() const override { return ClassName(); }
  void PersistToImpl(PersistOStream& os) const override;
  bool operator==(const DegreesFilter& other) const override { return typeid(other) == typeid(DravecCurvatureFilter); }
  std::shared_ptr<DegreesFilter> Clone() const override { return std::make_shared<DravecCurvatureFilter>(*this); }
};

struct RPOC_DravecCurvatureFilter {
  static IPersistable* Factory(PersistIStream& is) { return new DravecCurvatureFilter(is); }
};

class DravecBase : public Projection {
 public:
  // Below this curvature (degrees) the map is the unbent limit x = t x_b, y = y_b / t.
  static constexpr double kUnbent = 1e-6;

  // Makes the base from the registry: ProjectionManagerError 1 when it is not
  // registered, the base factory's error when it refuses the parameters; with
  // three parameters the first goes to the base. ProjectionFactoryError 5 for a
  // curvature that is not a finite number after its filter.
  DravecBase(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
             const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
             ProjectionTraitsSet traits, const UTF8String& baseName, bool flatPole, double t);
  // Shares the base.
  DravecBase(const DravecBase& source)
      : Projection(source),
        fBase(source.fBase),
        fT(source.fT),
        fInverseT(source.fInverseT),
        fFlatPole(source.fFlatPole) {
    Initialize();
  }

  const std::shared_ptr<IProjection>& Base() const { return fBase; }
  // The curvature in radians after its filter.
  double Mu() const { return fMu; }
  double D() const { return fD; }
  double T() const { return fT; }
  bool Interrupted() const { return fInterrupted; }
  bool FlatPole() const { return fFlatPole; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  // Not interrupted, the traced bounding meridians (and polar lines for a flat
  // pole); interrupted, both hemispheres joined beside the centre.
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  std::shared_ptr<IProjection> fBase;
  double fMu = vrm::Nan, fD = vrm::Nan, fInverseD = vrm::Nan, fCotMu = vrm::Nan;
  double fT = vrm::Nan, fInverseT = vrm::Nan;
  bool fFlatPole = false, fInterrupted = false, fUnbent = false;
};

// One member: Self gives kBaseName, kFlatPole and kStretch.
template <class Self>
class DravecMember : public DravecBase {
 public:
  DravecMember(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
               const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
               ProjectionTraitsSet traits)
      : DravecBase(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits,
                   UTF8String(Self::kBaseName), Self::kFlatPole, Self::kStretch) {}

 protected:
  std::shared_ptr<IProjection> CloneImpl() const override {
    return std::make_shared<Self>(static_cast<const Self&>(*this));
  }
};

// Declares a member: its base's registered name, its outline and its stretch t.
#define VRM_DRAVEC_MEMBER(Self, BaseName, FlatPole, Stretch) \
  class Self : public DravecMember<Self> {                   \
   public:                                                   \
    using DravecMember::DravecMember;                        \
    static constexpr const char* kBaseName = BaseName;       \
    static constexpr bool kFlatPole = FlatPole;              \
    static constexpr double kStretch = Stretch;              \
  }
VRM_DRAVEC_MEMBER(DravecSnyderFlat, "Snyder minimum-error flat-pole", true, 1.23);
VRM_DRAVEC_MEMBER(DravecSnyderPointed, "Snyder minimum-error pointed-pole", false, 1.185);
VRM_DRAVEC_MEMBER(DravecSinusoidal, "sinusoidal", false, 1.0);
VRM_DRAVEC_MEMBER(DravecMollweide, "Mollweide", true, 1.05);
VRM_DRAVEC_MEMBER(DravecKavrayskiy, "Kavrayskiy V", true, 1.08);
VRM_DRAVEC_MEMBER(DravecHammer, "Hammer", false, 1.0);
#undef VRM_DRAVEC_MEMBER

// A member's descriptor: the given parameters (none when null), then "Interrupt?"
// and the curvature with its filter; centre 0, 11 degrees; equal-area.
template <class T>
class DravecBaseDescriptor : public lenticulars::FamilyDescriptor {
 public:
  DravecBaseDescriptor(const char* fullName, const char* menuName, const char* curvatureTitle,
                       ProjectionNameListPtr monikers, ProjectionNameListPtr menuMonikers, vrm::Degrees minimum,
                       vrm::Degrees maximum, vrm::Degrees fallback,
                       std::shared_ptr<ProjectionParameterArray> parameters);
};

ProjectionDescriptorPtr GetDravecSnyderFlat();
ProjectionDescriptorPtr GetDravecSnyderPointed();
ProjectionDescriptorPtr GetDravecSinusoidal();
ProjectionDescriptorPtr GetDravecKavrayskiy();
ProjectionDescriptorPtr GetDravecHammer();
ProjectionDescriptorPtr GetDravecMollweide();

// "McBryde-Thomas flat-pole sinusoidal" with its equator respaced, by a
// polynomial B of degree N and its derivative C, to that of "Dravec-Snyder
// pointed-pole": x = B(|x2|) sign(x2), y = y2 / C(|x2|). Equal-area. No
// descriptor registers it.
class SmoothDravecSnyder : public Projection {
 public:
  static constexpr int kDegree = 6;

  SmoothDravecSnyder(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                     const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                     ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    Initialize(Const().datum);
  }
  SmoothDravecSnyder(const SmoothDravecSnyder& source) : Projection(source) { Initialize(Const().datum); }

  const std::vector<double>& Coefficients() const { return fB; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  void Initialize(const std::shared_ptr<const Datum>& datum);

  int fN = kDegree;
  std::shared_ptr<IProjection> fP1, fP2;
  double fK = vrm::Nan;
  std::vector<double> fSamples, fB, fC;
};

// ===========================================================================
// Winkel tripel: the mean of the equirectangular projection with standard
// parallel phi1 and the Aitoff projection; "Usage" picks cos phi1 = 2/pi
// ("Winkel") or phi1 = 40 degrees ("Bartholomew"). Inverted by Newton's steps with
// the forward's partials.

class WinkelTripelEquatorial : public Projection {
  VRM_PROJECTION(WinkelTripelEquatorial)
  VRM_EXACT_START_INVERSE(WinkelTripelEquatorial)

 public:
  double CosParallel() const { return fCosPhi1; }
  bool BoundedByTheOuterMeridians() const override { return true; }

 private:
  double fCosPhi1 = vrm::Nan;
};

class WinkelTripelDescriptor : public lenticulars::FamilyDescriptor {
 public:
  WinkelTripelDescriptor();
};

// ===========================================================================
// Tri-optimal: x = lambda (c0 + c1 phi^2 + c2 lambda^2 phi^2 + c3 phi^4),
// y = phi (c4 + c5 lambda^2 + c6 phi^2 + c7 lambda^4 + c8 lambda^2 phi^2 + c9 phi^4).
// Filed under "Miscellaneous". Inverted numerically.

class TriOptimalEquatorial : public Projection {
  VRM_PROJECTION(TriOptimalEquatorial)

 private:
  double fC[10] = {};
};

class TriOptimalDescriptor : public lenticulars::FamilyDescriptor {
 public:
  TriOptimalDescriptor();
};

// ===========================================================================
// Hammer, generalised by the parallel curvature W: the Lambert azimuthal
// equal-area projection of (phi, W lambda) stretched by 1/W in x. W = 1/2 is
// Hammer's projection, W = 1 the whole-sphere azimuthal one, W = 0 the limit
// x = lambda b cos phi, y = b sin phi with b = sqrt(2 / (1 + cos phi)).
// Equal-area for every W. Eckert-Greifendorff is its preset with W = 1/4;
// Briesemeister is its W = 1/2 stretched by sqrt(7/8) in x and sqrt(8/7) in y.

class HammerEquatorial : public Projection {
 public:
  // ProjectionFactoryError 5 for a curvature that is not a finite number.
  VRM_INITIALIZED_PROJECTION(HammerEquatorial)

  double W() const { return fW; }

 protected:
  // NaN beyond u^2 + v^2 = 1; for W < 1 a point beyond the outline may give a
  // longitude beyond +-pi (up to pi/W).
  SphericalCycle FImpl(const Vector2& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  // The circle of radius 2 above W = 0.999999, else the traced meridians.
  void SetBoundariesImpl() override;
  // Reads W (0.5 unless parameter 0 is a real) and builds the outline. The
  // constructors call it as the Hammer's own, also under a Briesemeister.
  virtual void Initialize();

 private:
  double fW = vrm::Nan;
  double fInvW = vrm::Nan;
};

class BriesemeisterEquatorial : public HammerEquatorial {
 public:
  static constexpr double kXScale = 0.9354143466934853;  // sqrt(7/8)
  static constexpr double kYScale = 1.0690449676496976;  // sqrt(8/7)

  BriesemeisterEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                          const ProjectionCenter& centerSetting,
                          std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
      : HammerEquatorial(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {}
  BriesemeisterEquatorial(const BriesemeisterEquatorial& source) : HammerEquatorial(source) {}

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  std::shared_ptr<IProjection> CloneImpl() const override;
};

// A curvature filter: accepts [0, Self::kMaximum]; the fallback is 0.25. Equal
// only to a filter of its own class.
template <class Self>
class CurvatureFilter : public RealFilter {
 public:
  bool operator==(const RealFilter& other) const override { return typeid(other) == typeid(Self); }
  bool Verify(const double& value) const override { return value >= 0 && value <= Self::kMaximum; }
  bool Verify(const double& value, double* corrected) const override {
    const bool ok = Verify(value);
    *corrected = ok ? value : 0.25;
    return ok;
  }

 protected:
  CurvatureFilter() = default;
  CurvatureFilter(const CurvatureFilter&) = default;
  explicit CurvatureFilter(PersistIStream& is) : RealFilter(is) {}
};

// The curvature of "Hammer".
class HammerFittingFilter : public CurvatureFilter<HammerFittingFilter> {
  VRM_PARAMETER_FILTER_CLASS(HammerFittingFilter, CurvatureFilter)
  static constexpr double kMaximum = 1;
};

// The curvature of "Eckert-Greifendorff" and "Briesemeister".
class EckertFittingFilter : public CurvatureFilter<EckertFittingFilter> {
  VRM_PARAMETER_FILTER_CLASS(EckertFittingFilter, CurvatureFilter)
  static constexpr double kMaximum = 0.5;
};

// Read a stored filter; only version 3.0.0.0.
struct RPOC_HammerFittingFilter {
  static IPersistable* Factory(PersistIStream& is) { return new HammerFittingFilter(is); }
};
struct RPOC_EckertFittingFilter {
  static IPersistable* Factory(PersistIStream& is) { return new EckertFittingFilter(is); }
};

class HammerDescriptor : public lenticulars::FamilyDescriptor {
 public:
  HammerDescriptor();
};

class EckertGreifendorffDescriptor : public SpecializationDescriptor {
 public:
  EckertGreifendorffDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory);
};

// Look "Hammer" up: ProjectionManagerError 1 while it is not built.
ProjectionDescriptorPtr GetEckertGreifendorff();

class BriesemeisterDescriptor : public lenticulars::FamilyDescriptor {
 public:
  BriesemeisterDescriptor();
};

// ===========================================================================
// Aitoff-Wagner (Wagner IX): the Aitoff construction on 7/9 phi and 5/18 lambda,
// stretched by 1.28571 in y and 3.6 in x. Inverted numerically.

class AitoffWagnerEquatorial : public Projection {
 public:
  bool BoundedByTheOuterMeridians() const override { return true; }

  VRM_PROJECTION(AitoffWagnerEquatorial)

 private:
  double fYScale = vrm::Nan, fXScale = vrm::Nan, fLambdaFactor = vrm::Nan, fPhiFactor = vrm::Nan;
};

class AitoffWagnerDescriptor : public lenticulars::FamilyDescriptor {
 public:
  AitoffWagnerDescriptor();
};

// ===========================================================================
// Aitoff: the azimuthal equidistant projection of (phi, lambda/2) doubled in x:
// D = acos(cos phi cos(lambda/2)), s = sin phi / sin D, x = 2 D sqrt(1 - s^2),
// y = D s. Inverted as the azimuthal equidistant projection of (x/2, y).

class AitoffEquatorial : public Projection {
 public:
  VRM_OUTLINED_PROJECTION(AitoffEquatorial)
  VRM_EXACT_START_INVERSE(AitoffEquatorial)

 public:
  bool BoundedByTheOuterMeridians() const override { return true; }
};

class AitoffDescriptor : public lenticulars::FamilyDescriptor {
 public:
  AitoffDescriptor();
};
