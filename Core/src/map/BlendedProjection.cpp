/*
 * Builds a projection that lies between two parent projections by mixing their plane coordinates,
 * and supplies the datum, curve and record hooks that go with it. NewBlend creates the object; its
 * forward call runs both parents and mixes the results, while its inverse is numerical and is set
 * up on first use. Clones get their own parents and inverse but share the immutable datum and
 * parameters. BlendedCurve and PopulateVector turn sampled paths into plane curves. The hooks at
 * the end store a blend as its two component records and rebuild it through Make.
 */
#include "BlendedProjection.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "Datum.h"
#include "Ellipsoid.h"
#include "FullProjection.h"
#include "MapPageItemChurnDescriptor.h"
#include "NumericalInverse.h"
#include "NumericalMethods.h"
#include "Projection.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionParameters.h"
#include "ProjectionSetup.h"
#include "ThreadStuff.h"

namespace BlendedProjection {

const char* Error::what() const noexcept {
  // The order follows the error codes from 2 upwards, so a new code needs its text at the matching
  // place: code 11 reads entry 9, the one about parameters.
  static const char* const kTexts[] = {
      "Blended projection: The two projections are incompatible.",
      "Blended projection: The boundaries of the two projections are incompatible.",
      "Blended projection: The auxiliary latitudes of the two projections differ.",
      "Blended projection: The databases of the two projections differ.",
      "Blended projection: The linestyles of the two projections differ.",
      "Blended projection: The interruption schemes of the two projections differ.",
      "Blended projection: The raster versus distortion schemes of the two projections differ.",
      "Blended projection: The render quality settings of the two projections differ.",
      "Blended projection: The Tissot settings of the two projections differ.",
      "Blended projection: The parameters of the two projections are incompatible in count, type, or value.",
      "Blended projection: The blend proportion results in non-integer values for integer parameters.",
      "Blended projection: The graticules of the two projections have incompatible settings.",
      "Blended projection: The distortion settings of the two projections are incompatible.",
      "Blended projection: The cropping settings of the two projections are incompatible.",
  };
  // The lower bound matters because fCode is unsigned: codes 0 and 1 would wrap round to a huge
  // index.
  if (fCode < 2 || fCode > 15) return "Blended projection: unknown error";
  return kTexts[fCode - 2];
}

std::shared_ptr<const Datum> BlendDatums(const Datum& first, double w1, const Datum& second, double w2) {
  auto mix = [&](double a, double b) { return w1 * a + w2 * b; };
  const GeodeticTransform& t1 = first.Get();
  const GeodeticTransform& t2 = second.Get();
  Ellipsoid ellipsoid;
  // One ellipsoidal datum is enough to mix by flattening; a sphere then contributes its own
  // flattening to the mix. Two spheres mix both semi-axes instead and need no flattening.
  if (first.IsEllipsoidal() || second.IsEllipsoidal()) {
    const DistanceUnits a = first.SemimajorAxis() * w1 + second.SemimajorAxis() * w2;
    const UnitInterval flattening(mix(first.Flattening(), second.Flattening()));
    ellipsoid = Ellipsoid(UTF8String(), a, flattening, kNoEPSGCode);
  } else {
    const DistanceUnits a = first.SemimajorAxis() * w1 + second.SemimajorAxis() * w2;
    const DistanceUnits b = first.SemiminorAxis() * w1 + second.SemiminorAxis() * w2;
    ellipsoid = Ellipsoid(UTF8String(), a, b, kNoEPSGCode);
  }
  // The blend matches no registered datum, so the ellipsoid, datum and transform all carry
  // kNoEPSGCode.
  const GeodeticDatum datum(UTF8String(), ellipsoid,
                            vrm::Longitude(mix(t1.PrimeMeridian().Value(), t2.PrimeMeridian().Value())), kNoEPSGCode);
  const GeodeticTransform transform(UTF8String(), datum, mix(t1.DX(), t2.DX()), mix(t1.DY(), t2.DY()),
                                    mix(t1.DZ(), t2.DZ()), vrm::Radians(mix(t1.RX().Value(), t2.RX().Value())),
                                    vrm::Radians(mix(t1.RY().Value(), t2.RY().Value())),
                                    vrm::Radians(mix(t1.RZ().Value(), t2.RZ().Value())),
                                    mix(t1.ScaleFactor(), t2.ScaleFactor()), kNoEPSGCode);
  return std::make_shared<const Datum>(transform);
}

namespace {

// Comparisons with NaN are false, so a NaN latitude or longitude already fails the range tests;
// the height has no range and needs its own NaN test. Angles are in radians, with both ends
// included.
bool Valid(const SphericalCycle& p) {
  return p.phi >= -vrm::pi / 2 && p.phi <= vrm::pi / 2 && p.lambda >= -vrm::pi && p.lambda <= vrm::pi &&
         !std::isnan(p.height);
}

// Holds the two parents and the fraction fT, the weight of the second one. It has to be owned by a
// shared_ptr for weak_from_this to work, which the analyzer, the bounds and the inverse's tree
// factory rely on.
class ClassImpl : public Class, public std::enable_shared_from_this<ClassImpl> {
 public:
  ClassImpl(UnitInterval t, double s, bool implementsSphericalDatum, const ProjectionCenter& center,
            const ScaledProjectionComponents& first, const ScaledProjectionComponents& second,
            std::shared_ptr<IFullProjection> firstProjection, std::shared_ptr<IFullProjection> secondProjection)
      : fFirst(std::move(firstProjection)),
        fSecond(std::move(secondProjection)),
        fT(t),
        fS(s),
        fImplementedCenter(center),
        fCenterSetting(center),
        fAspectCenter(center),
        fFirstComponents(first),
        fSecondComponents(second),
        fImplementsSphericalDatum(implementsSphericalDatum) {
    // Tests the members, because the constructor arguments have been moved from. A null parent
    // raises the same code as differing cycle counts, and CycleCountImpl relies on the counts
    // being equal.
    if (!fFirst || !fSecond || fFirst->CycleCount() != fSecond->CycleCount())
      throw Error(Error::eIncompatibleProjections);
    fShared = NewProjectionShared();
    const std::shared_ptr<const Datum> d1 = first.datum, d2 = second.datum;
    // A component without a datum of its own falls back to the datum its projection reports. The
    // weights are 1 - fT and fT, as in the forward mix.
    fDatum = BlendDatums(d1 ? *d1 : *fFirst->GetDatum(), 1 - fT, d2 ? *d2 : *fSecond->GetDatum(), fT);
    auto parameters = std::make_shared<ProjectionParameterArray>();
    // The blend reports its fraction as its single parameter; the parents' parameters stay with
    // their components.
    parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("Parent’s ratio 0 ≤ p ≤ 1: "), fT.Value(),
                                                               std::make_shared<ParametricFilter>()),
                          true, true);
    fParameters = parameters;
  }

  // The lazy members fInverseOnce, fTreeFetched and fInverse are left out on purpose: an inverse
  // is built around one particular object, so the copy must build its own. It also gets a new
  // shared object for the density tree. The weak self pointer is not copied either; make_shared in
  // CloneImpl sets it.
  ClassImpl(const ClassImpl& source)
      : Class(),
        std::enable_shared_from_this<ClassImpl>(),
        fBounds(source.fBounds),
        fFirst(std::dynamic_pointer_cast<IFullProjection>(source.fFirst->Clone())),
        fSecond(std::dynamic_pointer_cast<IFullProjection>(source.fSecond->Clone())),
        fT(source.fT),
        fS(source.fS),
        fImplementedCenter(source.fImplementedCenter),
        fCenterSetting(source.fCenterSetting),
        fAspectCenter(source.fAspectCenter),
        fShared(NewProjectionShared()),
        fFirstComponents(source.fFirstComponents),
        fSecondComponents(source.fSecondComponents),
        fImplementsSphericalDatum(source.fImplementsSphericalDatum),
        fDatum(source.fDatum),
        fParameters(source.fParameters) {}

  using Class::operator();
  // Both parents are evaluated at the same point, whatever the fraction. With fT = 0.25, fS = 2
  // and parent x values 4 and 8 the result is 2 * (0.75 * 4 + 0.25 * 8) = 10.
  Vector2 operator()(const SphericalCycle& p) const override {
    const Vector2 a = (*fFirst)(p), b = (*fSecond)(p);
    const double u = 1 - fT.Value(), t = fT.Value();
    return Vector2(fS * (u * a.x + t * b.x), fS * (u * a.y + t * b.y));
  }

  SphericalCycle operator()(const Vector2& v) const override {
    // The order matters: SetupInverse fills fInverse, the tree is fetched next, and only then is
    // the inverse run. The members involved are mutable because this call is const.
    fInverseOnce.execute([this] { SetupInverse(); });
    FetchTreeFirst(fTreeFetched, *fShared, this);
    return (*fInverse)(v);
  }

 protected:
  Version GetVersionImpl() const override { return Version(kBaseVersion); }
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<ClassImpl>(*this); }
  // Tells callers that there is no closed-form inverse; the operator taking a Vector2 still
  // answers numerically.
  bool HasInverseImpl() const override { return false; }
  bool HasPartialsImpl() const override { return false; }
  // Over a common datum, conformal maps are analytic functions of the same complex variable, and a
  // weighted sum of them is analytic too. Equal area has no such rule, as the area factor is not
  // linear in the coordinates, hence the plain false below.
  bool IsConformalImpl() const override { return fFirst->IsConformal() && fSecond->IsConformal(); }
  bool IsAuthalicImpl() const override { return false; }
  bool IsEquidistantImpl() const override { return fFirst->IsEquidistant() && fSecond->IsEquidistant(); }
  std::shared_ptr<const Datum> GetDatumImpl() const override { return fDatum; }
  const ProjectionCenter& GetCenterSettingImpl() const override { return fCenterSetting; }
  const ProjectionCenter& GetAspectCenterImpl() const override { return fAspectCenter; }
  std::shared_ptr<const ProjectionParameterArray> GetParametersImpl() const override { return fParameters; }
  PlanePathListPtr GetBoundsImpl() const override { return SharingOwner(fBounds, weak_from_this().lock()); }
  int32_t CycleCountImpl() const override { return fFirst->CycleCount(); }
  // Runs the full numerical inverse, so the first query also pays for its set-up; a NaN result
  // counts as out of range.
  bool InRangeImpl(const Vector2& v) const override { return Valid((*this)(v)); }
  // Both parents must accept the point, since the forward call evaluates both.
  bool InDomainImpl(const SphericalCycle& p) const override { return fFirst->InDomain(p) && fSecond->InDomain(p); }
  std::shared_ptr<const IProjectionAnalyzer> GetAnalyzerImpl() const override {
    const std::shared_ptr<const IProjectionAnalyzer> analyzer =
        NewProjectionAnalyzer(*this, fDatum ? fDatum->ESquared() : 0.0);
    // The lock is empty when no shared_ptr owns this object; the analyzer is then returned without
    // a hold on the projection, and the caller has to keep the projection alive.
    const std::shared_ptr<const ClassImpl> self = weak_from_this().lock();
    if (!self) return analyzer;
    // The analyzer differentiates this projection, which it keeps alive.
    return std::shared_ptr<const IProjectionAnalyzer>(analyzer.get(), [analyzer, self](const IProjectionAnalyzer*) {});
  }

  ProjectionCenter ImplementsCenterImpl() const override { return fImplementedCenter; }
  bool ImplementsSphericalDatumImpl() const override { return fImplementsSphericalDatum; }
  // Changes only the centre that is reported as the setting. The aspect centre, the implemented
  // centre and the forward mapping stay as constructed.
  void SetCenterImpl(const ProjectionCenter& center) override { fCenterSetting = center; }
  void GetComponentsImpl(ScaledProjectionComponents& first, ScaledProjectionComponents& second) const override {
    first = fFirstComponents;
    second = fSecondComponents;
  }
  void SetupInverse() const override {
    // The factory gets a weak pointer because this object owns fInverse; a strong one would let
    // the projection keep itself alive for ever.
    fInverse = NewNumericalInverse(*this, std::make_shared<DTFactory>(fShared, weak_from_this()));
  }
  void SetBoundsImpl(PlanePathListPtr bounds) override { fBounds = std::move(bounds); }

 private:
  PlanePathListPtr fBounds;
  std::shared_ptr<IFullProjection> fFirst, fSecond;
  UnitInterval fT;
  // Factor applied to both mixed coordinates after the weighting.
  double fS;
  ProjectionCenter fImplementedCenter, fCenterSetting, fAspectCenter;
  mutable execute_once fInverseOnce;
  mutable std::atomic<bool> fTreeFetched{false};  // the shared tree is built
  mutable std::shared_ptr<InverseTransformation> fInverse;
  std::shared_ptr<ProjectionShared> fShared;
  ScaledProjectionComponents fFirstComponents, fSecondComponents;
  bool fImplementsSphericalDatum;
  std::shared_ptr<const Datum> fDatum;
  std::shared_ptr<const ProjectionParameterArray> fParameters;
};

}  // namespace

std::shared_ptr<Class> NewBlend(UnitInterval t, double s, bool implementsSphericalDatum,
                                const ProjectionCenter& center, const ScaledProjectionComponents& first,
                                const ScaledProjectionComponents& second,
                                std::shared_ptr<IFullProjection> firstProjection,
                                std::shared_ptr<IFullProjection> secondProjection) {
  // Creation through make_shared is what makes weak_from_this usable in the new object.
  return std::make_shared<ClassImpl>(t, s, implementsSphericalDatum, center, first, second,
                                     std::move(firstProjection), std::move(secondProjection));
}

// ---------------------------------------------------------------------------
// The smooth curve through a polyline

BlendedCurve::BlendedCurve(const std::shared_ptr<const std::vector<Vector2>>& points) : fPoints(points) {
  if (!fPoints || fPoints->size() < 2)
    throw ParametricCurveError(ParametricCurveError::ConstructionParameterOutOfRange);
  const std::vector<Vector2>& p = *fPoints;
  fChords.resize(p.size());
  fChords[0] = 0;
  // Running length up to each point, divided by the total below. Points (0,0), (3,4) and (3,10)
  // give 0, 5 and 11, stored as 0, 0.4545 and 1.
  for (std::size_t i = 1; i < p.size(); ++i) fChords[i] = fChords[i - 1] + std::hypot(p[i - 1].x - p[i].x, p[i - 1].y - p[i].y);
  const double total = fChords.back();
  for (double& c : fChords) c /= total;
  fChords.back() = 1;
}

// Finds k, the first sample whose chord parameter is not below t, then interpolates x and y
// separately over the same chord values. The linear search relies on fChords never decreasing.
Vector2 BlendedCurve::FImpl(UnitParameter parameter) const {
  const double t = parameter.Value();
  const std::vector<Vector2>& p = *fPoints;
  const std::size_t n = p.size();
  std::size_t k = 0;
  while (k + 1 < n && fChords[k] < t) ++k;
  // Must come before the window is chosen, since n - 4 is unsigned and would wrap round for fewer
  // than four points.
  if (n < 4) {
    // Too few samples for a cubic: linear along the chord that holds t.
    if (k == 0) return p[0];
    const double span = fChords[k] - fChords[k - 1];
    // t lies above the parameter of sample k - 1 and not above that of sample k, so f is in (0,
    // 1].
    const double f = span > 0 ? (t - fChords[k - 1]) / span : 1;
    return Vector2(p[k - 1].x + f * (p[k].x - p[k - 1].x), p[k - 1].y + f * (p[k].y - p[k - 1].y));
  }
  // Takes samples k - 2 to k + 1, so that t falls in the middle chord, and shifts the window
  // inwards at the ends. With 10 points, k = 5 uses samples 3 to 6, and k = 9 uses 6 to 9 instead
  // of running past the last.
  const std::size_t w = std::min<std::size_t>(k >= 2 ? k - 2 : 0, n - 4);
  double xs[4], ys[4], cs[4];
  for (int j = 0; j < 4; ++j) {
    cs[j] = fChords[w + j];
    xs[j] = p[w + j].x;
    ys[j] = p[w + j].y;
  }
  double x = vrm::Nan, y = vrm::Nan, dy = 0;
  // x and y are only used together: if either interpolation fails, neither value is returned.
  if (!InterExtrapolate(cs, xs, 4, t, &x, &dy) || !InterExtrapolate(cs, ys, 4, t, &y, &dy)) return Vector2();
  return Vector2(x, y);
}

// Appends to out and leaves its earlier entries in place. An empty path still yields an empty
// plane path, so the new entries match the input one to one, and each point goes through f without
// a domain test.
void PopulateVector(const SphericalPaths& in, PlanePaths& out, const ForwardTransformation& f) {
  out.reserve(out.size() + in.size());
  for (const std::vector<SphericalCycle>& path : in) {
    auto plane = std::make_shared<std::vector<Vector2>>();
    plane->reserve(path.size());
    for (const SphericalCycle& p : path) plane->push_back(f(p));
    out.push_back(plane);
  }
}

}  // namespace BlendedProjection

namespace {

// The two maps of a blend in a projection record, each a full record of its own.
[[maybe_unused]] const bool gBlendedRecordHooks = [] {
  BlendedRecordHooks hooks;
  hooks.writer = [](const IProjection& blend) {
    // The components are copied out now, so the returned function can write later without touching
    // the blend. They sit behind a shared_ptr, so copies of that function share one pair.
    auto maps = std::make_shared<std::pair<ScaledProjectionComponents, ScaledProjectionComponents>>();
    // The reference cast throws std::bad_cast when the projection is not a blend.
    dynamic_cast<const BlendedProjection::Class&>(blend).GetComponents(maps->first, maps->second);
    return std::function<void(PersistOStream&)>([maps](PersistOStream& os) {
      maps->first << os;
      maps->second << os;
    });
  };
  hooks.reader = [](PersistIStream& is, const ProjectionCenter& center, UnitInterval t) {
    // Must read in the order the writer uses, first map then second, because swapped maps would
    // reverse the meaning of t. Both are refreshed before Make uses them, and Make also traces the
    // outline anew.
    ScaledProjectionComponents first, second;
    first >> is;
    second >> is;
    first.RefreshFromPersist();
    second.RefreshFromPersist();
    return BlendedProjection::Make(first, second, center, t);
  };
  SetBlendedRecordHooks(std::move(hooks));
  return true;
}();

}  // namespace
