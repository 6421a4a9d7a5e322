#pragma once
// The base class of every projection implementation: its constant configuration,
// its outline, a cached analyzer and a numerical inverse built on first use.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Datum.h"
#include "GeographicRange.h"
#include "IProjection.h"
#include "NumericalInverse.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionParameters.h"
#include "ProjectionShared.h"
#include "ThreadStuff.h"

// The constant configuration of a projection.
struct ProjectionConst {
  std::shared_ptr<const Datum> datum;
  ProjectionCenter aspectCenter;
  ProjectionCenter centerSetting;
  std::shared_ptr<const ProjectionParameterArray> parameters;
  ProjectionTraitsSet traits;
};

class Projection;

// What a projection's forward computes from the latitude alone, in the class's own terms: the
// same for every point of one parallel.
struct LatitudePart {
  double a = 0, b = 0;
};

// Hands a projection's numerical inverse the tree of its density-tree client.
class DTFactory : public SharedTreeFactory {
 public:
  using SharedTreeFactory::SharedTreeFactory;
};

// The same outline list, also keeping `owner` (whose transformation its curves trace) alive.
PlanePathListPtr SharingOwner(const PlanePathListPtr& list, std::shared_ptr<const void> owner);

// Projections are owned by std::shared_ptr (their factories and clones make them so).
class Projection : public virtual IProjection, public std::enable_shared_from_this<Projection> {
 public:
  Projection(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
             const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
             ProjectionTraitsSet traits);
  // Shares the configuration, outline and density tree; not analyzer or inverse.
  Projection(const Projection& source);
  Projection& operator=(const Projection&) = delete;
  ~Projection() override = default;

  using IProjection::operator();
  Vector2 operator()(const SphericalCycle& p) const override { return FImpl(p); }
  // An answer that rounding left just beyond a bound of the standard geographic range (the image
  // of the +-180 degree meridian a longitude a unit beyond +-pi, a pole's image a latitude beyond
  // +-pi/2) is the bound.
  SphericalCycle operator()(const Vector2& p) const override { return WithinRange(FImpl(p)); }
  static SphericalCycle WithinRange(SphericalCycle s) {
    s.phi = SnappedWithin(s.phi, vrm::piHalf, kLongitudeSlack);
    s.lambda = SnappedWithin(s.lambda, vrm::pi, kLongitudeSlack);
    return s;
  }

  // The inverses of the plane points (x[i], y), i < count, into out[i]: each what operator() answers.
  void InverseRow(const double* x, double y, uint32_t count, SphericalCycle* out) const {
    InverseRowImpl(x, y, count, out);
  }

  // The latitude's part of the forward; false (part untouched) for a class whose forward does
  // not split so.
  bool ForwardLatitudePart(double phi, LatitudePart& part) const { return LatitudePartImpl(phi, part); }
  // operator()(p) to the bit, from the part ForwardLatitudePart gave for p.phi.
  Vector2 ForwardAtLatitude(const SphericalCycle& p, const LatitudePart& part) const {
    return ForwardAtLatitudeImpl(p, part);
  }
  // On points of the standard geographic range the forward's x depends on the longitude (and
  // cycle) alone and its y on the latitude alone, to the bit, ForwardAtLatitude's too.
  bool ForwardSeparates() const { return ForwardSeparatesImpl(); }
  // The inverse's longitude depends on x alone and its latitude on y alone, to the bit, its
  // point lies outside the standard geographic range exactly where either coordinate's does, and
  // its points inside have height 0 and cycle 0.
  bool InverseSeparates() const { return InverseSeparatesImpl(); }

  const ProjectionConst& Const() const { return fConst; }
  // The client of the density tree shared with copies.
  const std::shared_ptr<ProjectionShared>& GetProjectionShared() const { return fShared; }

 protected:
  Version GetVersionImpl() const override { return Version(kBaseVersion); }
  bool HasInverseImpl() const override { return fConst.traits.Contains(ProjectionTraits::HasInverse); }
  bool HasPartialsImpl() const override { return fConst.traits.Contains(ProjectionTraits::HasPartials); }
  bool IsConformalImpl() const override { return fConst.traits.Contains(ProjectionTraits::IsConformal); }
  bool IsAuthalicImpl() const override { return fConst.traits.Contains(ProjectionTraits::IsAuthalic); }
  bool IsEquidistantImpl() const override { return fConst.traits.Contains(ProjectionTraits::IsEquidistant); }
  std::shared_ptr<const Datum> GetDatumImpl() const override { return fConst.datum; }
  const ProjectionCenter& GetAspectCenterImpl() const override { return fConst.aspectCenter; }
  const ProjectionCenter& GetCenterSettingImpl() const override { return fConst.centerSetting; }
  std::shared_ptr<const ProjectionParameterArray> GetParametersImpl() const override { return fConst.parameters; }
  // The outline shares the ownership of the projection whose transformation it traces.
  PlanePathListPtr GetBoundsImpl() const override;
  int32_t CycleCountImpl() const override { return 0; }
  bool InRangeImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override;
  // Shares the projection's ownership; filled once.
  std::shared_ptr<const IProjectionAnalyzer> GetAnalyzerImpl() const override;
  std::shared_ptr<const IProjectionAnalyzer> MakeAnalyzer() const { return MakeAnalyzerImpl(); }

  // The numerical inverse; implementations with a closed-form inverse override it.
  virtual SphericalCycle FImpl(const Vector2& p) const;
  virtual Vector2 FImpl(const SphericalCycle& p) const = 0;
  virtual void SetBoundariesImpl() = 0;
  virtual std::shared_ptr<const IProjectionAnalyzer> MakeAnalyzerImpl() const;
  // Builds the numerical inverse; runs at most once per object.
  virtual void SetupInverse() const;
  // One call of operator() a point; classes whose inverse shares work along a row override it.
  virtual void InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const;
  // Overridden together by classes whose forward splits into a latitude's part and the rest.
  virtual bool LatitudePartImpl(double, LatitudePart&) const { return false; }
  virtual Vector2 ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart&) const { return FImpl(p); }
  virtual bool ForwardSeparatesImpl() const { return false; }
  virtual bool InverseSeparatesImpl() const { return false; }

 public:
  // A closed-form guess the numerical inverse starts from, where the class has one.
  virtual std::shared_ptr<const InverseTransformation> NewInverseStart() const { return nullptr; }
  // Pseudocylindric rows: y depends on the latitude alone and grows with it, x is the longitude
  // times the row's width, which does not grow away from the equator, and the start at x = 0
  // gives the row's latitude. The classes whose rows are so say true.
  virtual bool RowsNarrowTowardThePoles() const { return false; }
  // An outline of outer meridians: the image lies between the images of the meridians +-pi, each
  // running from the equator's image on y = 0 to the poles', along which y grows with the latitude
  // and |x| never grows away from the equator, and the poles' images, no farther from the equator
  // than the meridians' ends, close it. The classes whose outline is so say true; the samples of
  // OuterMeridians check it for their parameters.
  virtual bool BoundedByTheOuterMeridians() const { return false; }

 protected:

  // For SetBoundariesImpl and constructors: replaces the outline.
  void SetBounds(PlanePathListPtr bounds) {
    fBounds = std::move(bounds);
    fBoundsOwner.reset();
  }
  // The inverse from a class's closed-form start (NaN where it has none): the start where its
  // forward image meets the target to rounding, else the numerical inverse, which tries it first.
  SphericalCycle StartedInverse(const SphericalCycle& start, const Vector2& p) const;
  // The inverse from a closed-form start that inverts the forward wherever it gives a location:
  // the start as it is (the pole where the parallels crowd at it and the pole's image meets the
  // target), the numerical inverse where it gives none.
  SphericalCycle ClosedFormInverse(const SphericalCycle& start, const Vector2& p) const {
    if (!InStandardGeographicRange(start)) return Projection::FImpl(p);
    // Only near a pole may the pole itself answer.
    if (vrm::piHalf - std::fabs(start.phi) >= kPoleBand) return start;
    return PoleWhereItMeets(start, p);
  }
  // The inverse from a start that gives its forward image from the forward's own terms: the
  // start where that image meets the target to rounding, else the numerical inverse.
  SphericalCycle ImagedStartInverse(const SphericalCycle& start, const Vector2& image, const Vector2& p) const {
    if (!InStandardGeographicRange(start) || !ExactImage(image, p)) return Projection::FImpl(p);
    return ClosedFormInverse(start, p);
  }
  // For SetupInverse overrides.
  void SetInverse(std::shared_ptr<InverseTransformation> inverse) const { fInverse = std::move(inverse); }
  std::shared_ptr<const DensityTreeFactory> NewDTFactory() const;

 private:
  // Where the parallels crowd at a pole, latitudes within about 1e-8 of it share its image:
  // the pole itself, where its image meets the target too; else the start.
  static constexpr double kPoleBand = 1e-6;
  SphericalCycle PoleWhereItMeets(const SphericalCycle& start, const Vector2& p) const;

  const ProjectionConst fConst;
  std::shared_ptr<ProjectionShared> fShared;
  PlanePathListPtr fBounds;
  // The projection whose forward transformation the shared outline traces.
  std::shared_ptr<const IProjection> fBoundsOwner;
  mutable execute_once fAnalyzerOnce;
  mutable std::shared_ptr<const IProjectionAnalyzer> fAnalyzer;
  mutable execute_once fInverseOnce;
  mutable std::shared_ptr<InverseTransformation> fInverse;
  mutable std::atomic<bool> fTreeFetched{false};  // the shared tree is built
};

// Of a projection whose rows narrow toward the poles, with the equator's image at the origin: the
// widest of its rows within reach of the ordinate y, as the abscissa of longitude pi there a little
// widened for rounding; -1 where y lies farther than reach beyond the rows; NaN where the rows
// cannot tell, and for other projections. start is the projection's own.
double WidestRowWithin(const Projection& projection, const InverseTransformation& start, double y, double reach);
// Whether p lies farther than reach beyond such rows, so that no point of the sphere has an image
// within reach of p.
bool BeyondTheRows(const Projection& projection, const InverseTransformation& start, const Vector2& p,
                   double reach);

// The images of the meridians +-pi of a projection bounded by its outer meridians, sampled from
// the equator to each pole: the outline's widest within reach of an ordinate.
class OuterMeridians {
 public:
  // Null for other projections, and where the samples do not bear the outline out. The
  // projection outlives the answer.
  static std::shared_ptr<const OuterMeridians> Of(const Projection& projection);
  // The largest |x| of the outline within reach of the ordinate y, a little widened for rounding;
  // -1 where y lies farther than reach beyond the poles' images; NaN where it cannot tell.
  double WidestWithin(double y, double reach) const;
  // Whether v lies farther than reach beyond the outline, so that no point of the sphere has an
  // image within reach of v; within the samples' narrower about its ordinate, false at once.
  bool Beyond(const Vector2& v, double reach) const;

  struct Sample {
    double latitude, y, x;  // |phi|; y toward the pole and |x|, each the larger of the two meridians'
  };

 private:
  explicit OuterMeridians(const Projection& projection) : fProjection(projection) {}
  // The sample at the latitude sign * latitude.
  Sample At(double latitude, double sign) const;
  // The equator's width, a little widened for rounding.
  double EquatorWidth() const;
  // The first of a half's samples above the ordinate a.
  static std::vector<Sample>::const_iterator Above(const std::vector<Sample>& half, double a);

  const Projection& fProjection;
  std::vector<Sample> fHalves[2];  // north, south: from the equator to the pole
};

// A projection's InverseStart as the start of its numerical inverse; the projection outlives it.
template <class P>
class ClassStart : public InverseTransformation {
 public:
  explicit ClassStart(const P& p) : fP(p) {}
  SphericalCycle operator()(const Vector2& v) const override { return fP.InverseStart(v); }

 private:
  const P& fP;
};

// For a class with a closed-form start `InverseStart` (NaN where it has none), handed to the
// numerical inverse; VRM_EXACT_START_INVERSE also inverts by it wherever its forward image meets
// the target to rounding.
#define VRM_EXACT_START(Self)                                                      \
 public:                                                                           \
  SphericalCycle InverseStart(const Vector2& p) const;                             \
  std::shared_ptr<const InverseTransformation> NewInverseStart() const override {  \
    return std::make_shared<ClassStart<Self>>(*this);                              \
  }                                                                                \
                                                                                   \
 protected:
#define VRM_EXACT_START_INVERSE(Self) \
  VRM_EXACT_START(Self)               \
  SphericalCycle FImpl(const Vector2& p) const override { return StartedInverse(InverseStart(p), p); }
// VRM_IMAGED_START_INVERSE inverts by a start that also gives its forward image from the
// forward's own terms (`StartWithImage`, which the class defines), where that image meets the
// target: the check costs no second forward.
#define VRM_IMAGED_START_INVERSE(Self)                                             \
 public:                                                                           \
  SphericalCycle InverseStart(const Vector2& p) const {                            \
    Vector2 image;                                                                 \
    return StartWithImage(p, image);                                               \
  }                                                                                \
  std::shared_ptr<const InverseTransformation> NewInverseStart() const override {  \
    return std::make_shared<ClassStart<Self>>(*this);                              \
  }                                                                                \
                                                                                   \
 protected:                                                                        \
  SphericalCycle StartWithImage(const Vector2& p, Vector2& image) const;           \
  SphericalCycle FImpl(const Vector2& p) const override {                          \
    Vector2 image;                                                                 \
    const SphericalCycle start = StartWithImage(p, image);                         \
    return ImagedStartInverse(start, image, p);                                    \
  }
// VRM_CLOSED_FORM_INVERSE inverts by the start wherever it gives a location, without a check.
#define VRM_CLOSED_FORM_INVERSE(Self) \
  VRM_EXACT_START(Self)               \
  SphericalCycle FImpl(const Vector2& p) const override { return ClosedFormInverse(InverseStart(p), p); }

// Defines the pointwise forward of a class whose forward splits by latitude: its own part, then
// the rest, by named (not virtual) calls; no point where the latitude has no part.
#define VRM_FORWARD_FROM_LATITUDE_PART(Self)                                      \
  Vector2 Self::FImpl(const SphericalCycle& p) const {                            \
    LatitudePart part;                                                            \
    if (!Self::LatitudePartImpl(p.phi, part)) return Vector2(vrm::Nan, vrm::Nan); \
    return Self::ForwardAtLatitudeImpl(p, part);                                  \
  }

// The constructor from a factory's arguments, the copy constructor and CloneImpl of a projection
// class that computes all its state in `init` (the copy in `copyInit`, from the copied parameters).
#define VRM_PROJECTION_CONSTRUCTORS(Self, init, copyInit)                                                 \
 public:                                                                                                  \
  Self(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,                          \
       const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters, \
       ProjectionTraitsSet traits)                                                                        \
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {        \
    init;                                                                                                 \
  }                                                                                                       \
  Self(const Self& source) : Projection(source) { copyInit; }                                             \
                                                                                                          \
 protected:                                                                                               \
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<Self>(*this); }       \
                                                                                                          \
 public:

// Initialize() from the parameters alone.
#define VRM_INITIALIZED_PROJECTION(Self) VRM_PROJECTION_CONSTRUCTORS(Self, Initialize(), Initialize())

// A projection class that is its forward formula, its outline and the state Initialize() computes:
// the class defines FImpl, SetBoundariesImpl and Initialize, and declares what else it overrides.
#define VRM_PROJECTION_WITH_INITIALIZE(Self, initialize) \
  VRM_INITIALIZED_PROJECTION(Self)                       \
                                                         \
 protected:                                              \
  using Projection::FImpl;                               \
  Vector2 FImpl(const SphericalCycle& p) const override; \
  void SetBoundariesImpl() override;                     \
                                                         \
 private:                                                \
  void Initialize() initialize                           \
                                                         \
 public:
#define VRM_PROJECTION(Self) VRM_PROJECTION_WITH_INITIALIZE(Self, ;)
// One whose only state is its outline.
#define VRM_OUTLINED_PROJECTION(Self) VRM_PROJECTION_WITH_INITIALIZE(Self, { SetBoundariesImpl(); })
