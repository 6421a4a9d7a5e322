/*
 * Checks the stored projection record ProjectionComponents: how it is written and read back, how
 * its Setup method turns it into a base and a map projection, and the helpers for names, scales
 * and auxiliary latitudes around it. Two small cylindric projections with known formulas stand
 * behind a private registry, so expected radii, scales and coordinates can be computed by hand.
 * Most records start in Choice. Serialization cases pass through a memory buffer and collect the
 * reader's exception as text, while set-up cases call Setup and then inspect the caches it fills
 * in the record. Warnings go to a queue shared between tests, which has to be drained before its
 * content is compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AuxiliaryLatitude.h"
#include "FactoryFixtures.h"
#include "IPlanePath.h"
#include "PendingMessages.h"
#include "PersistIOStream.h"
#include "ProjectionSetup.h"

namespace {

// Mercator of the unit sphere (conformal) or Lambert's cylindric equal-area.
template <bool kConformal>
class SphereCylinder : public Projection {
 public:
  SphereCylinder(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                 const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                 ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    // Its constructor refuses a "Scale" above 100, as real projections refuse unusable values.
    if (dynamic_cast<const RealParameterValue&>(*(*GetParameters())[0]).Get() > 100)
      throw ProjectionError(ProjectionError::eIncompatibleParameters);
  }

 protected:
  // Both variants give up at the poles, although only the conformal formula diverges there. The
  // undistorted-location test depends on this: latitude 90 must count as off the map. The results
  // are in radii of the sphere, for example y = sin(0.5) = 0.479 for latitude 0.5 in the
  // equal-area case.
  Vector2 FImpl(const SphericalCycle& p) const override {
    if (!InStandardGeographicRange(p) || std::fabs(p.phi) >= vrm::piHalf) return Vector2();
    return Vector2(p.lambda, kConformal ? std::log(std::tan(vrm::pi / 4 + p.phi / 2)) : std::sin(p.phi));
  }
  using Projection::FImpl;
  void SetBoundariesImpl() override {}
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<SphereCylinder>(*this); }
};

// Offers one equatorial aspect of the cylinder. The template flag picks the formula and the
// matching trait together, so a recommendation of an auxiliary latitude based on the trait agrees
// with what the projection really preserves.
template <bool kConformal>
class CylinderDescriptor : public ProjectionDescriptor {
 public:
  CylinderDescriptor(const char* name, DatumModels model)
      : ProjectionDescriptor(768, UTF8String(name), UTF8String(name), UTF8String("fixtures"), NewMiscellaneous(),
                             std::make_shared<AspectList>()) {
    // Gives each fixture a second name, such as "conformal fixture alias". Lookups by alias and
    // the fallback test, which expects the alias to survive Setup, rely on this exact suffix.
    const auto names = AltNames(name, (std::string(name) + " alias").c_str());
    // An ellipsoidal aspect refuses other datums.
    const ProjectionInvariants invariants(model == DatumModels::Ellipsoidal, false, false, *FixtureParameters(),
                                          {false, false});
    AddAspect<SphereCylinder<kConformal>>(
        AspectsToFill(), Aspect::ProjectionAspects::Equatorial, AspectDatum(model), FixtureParameters(), names,
        names, invariants, std::make_shared<GlobalUserPathSpec>(), CentreDeg(0, 0, 0),
        ProjectionTraitsSet(kConformal ? ProjectionTraits::IsConformal : ProjectionTraits::IsAuthalic),
        IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
  }
};

// Built on the first call and then shared by the tests in this process, so no test may depend on
// altering it. The strings given here are the names that Choice and the lookups must use.
ProjectionRegistry& Registry() {
  static ProjectionRegistry registry(ProjectionDescriptorMakers{
      [] { return std::make_shared<CylinderDescriptor<true>>("conformal fixture", DatumModels::Spherical); },
      [] { return std::make_shared<CylinderDescriptor<false>>("equal-area fixture", DatumModels::Spherical); },
      [] { return std::make_shared<CylinderDescriptor<true>>("ellipsoidal fixture", DatumModels::Ellipsoidal); }});
  return registry;
}

// Fills only what a plain record needs. The matrix, the undistorted location, the version and the
// cropping keep the record's own initial values, and the caches stay unfilled until Setup is
// called.
ProjectionComponents Choice(const char* name, std::shared_ptr<const Datum> datum, AuxiliaryLatitudes auxiliary) {
  ProjectionComponents r;
  r.name = UTF8String(name);
  r.parameters = FixtureParameters();
  r.datum = std::move(datum);
  r.auxiliaryLatitude = auxiliary;
  r.center = CentreDeg(0, 0, 0);
  r.interruption = IInterruption::NewNil();
  return r;
}

std::shared_ptr<const Datum> Wgs84() { return std::make_shared<Datum>(DefaultEllipsoidalDatum()); }
std::shared_ptr<const Datum> Sphere() { return std::make_shared<Datum>(DefaultSphericalDatum()); }

PersistMemIOBuffer Written(const ProjectionComponents& r) {
  PersistMemIOBuffer buffer;
  {
    // The inner block ends the stream's life before the buffer is returned, so no stream still
    // refers to the buffer when it leaves the function.
    PersistMemOStream out(buffer);
    r << out;
  }
  return buffer;
}

// The items of a record up to the matrix, under the given version word.
void WriteHead(PersistOStream& out, uint32_t version) {
  out << PersistObjectVersion(version) << UTF8String("conformal fixture");
  FixtureParameters()->PersistTo(out);
  DefaultSphericalDatum().PersistTo(out);
  // This is the auxiliary latitude code. The table of bad records uses the same 3 as its
  // acceptable value and 8 as a refused one.
  out << static_cast<unsigned short>(3);
  CentreDeg(10, 20, 30).PersistTo(out);
}

// Follows the matrix directly, so it suits the old form, which has no undistorted-location flag in
// between. The two flags at the end say that neither a cropping nor a blend follows; a true flag
// would need its data right after it.
void WriteTail(PersistOStream& out) {
  out << static_cast<unsigned short>(768);
  IInterruption::NewNil()->PersistTo(out);
  out << false << false;
}

// Reads into the caller's record and returns the exception's text, or an empty string on success.
// The record is passed by reference so that a test can look at its state after a failed read as
// well. Exceptions not derived from std::exception pass through.
std::string ErrorOf(const PersistMemIOBuffer& buffer, ProjectionComponents& r) {
  PersistMemIStream in(buffer);
  try {
    r >> in;
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(ProjectionComponents, RoundTripKeepsEveryField) {
  ProjectionComponents r = Choice("conformal fixture", Wgs84(), AuxiliaryLatitudes::Authalic);
  r.center = CentreDeg(10, -20, 5);
  r.matrix = Matrix22(1, 0.5, -0.25, 2);
  r.undistortedLocationSet = true;
  // Latitude and longitude differ in both size and sign, so reading them in swapped order would
  // fail the comparison.
  r.undistortedLatitude = 45;
  r.undistortedLongitude = -60;
  r.version = IProjection::Version(769);
  auto cropping = std::make_shared<PostProjectionCropping>();
  cropping->crop = Rect2(-1, -2, 3, 4);
  cropping->constrained = true;
  cropping->constrainedScale = 0.75;
  r.cropping = cropping;

  ProjectionComponents back;
  back.cropping = std::make_shared<PostProjectionCropping>();  // stale values of a reused record
  EXPECT_EQ(ErrorOf(Written(r), back), "");
  EXPECT_EQ(back.name, r.name);
  EXPECT_EQ(back.parameters->size(), 2u);
  EXPECT_TRUE(*back.datum == *r.datum);
  EXPECT_EQ(back.auxiliaryLatitude, AuxiliaryLatitudes::Authalic);
  EXPECT_TRUE(back.center == r.center);
  EXPECT_EQ(back.matrix, r.matrix);
  EXPECT_TRUE(back.undistortedLocationSet);
  EXPECT_EQ(back.undistortedLatitude, 45);
  EXPECT_EQ(back.undistortedLongitude, -60);
  EXPECT_EQ(back.version.Value(), 769);
  EXPECT_TRUE(back.interruption->empty());
  ASSERT_TRUE(back.cropping);
  EXPECT_EQ(back.cropping->crop.x1, 3);
  EXPECT_TRUE(back.cropping->constrained);
  EXPECT_EQ(back.cropping->constrainedScale, 0.75);

  // Without a cropping, the reused record's one is cleared.
  r.cropping.reset();
  EXPECT_EQ(ErrorOf(Written(r), back), "");
  EXPECT_FALSE(back.cropping);
}

TEST(ProjectionComponents, ReadClearsWhatWasBuiltFromTheReplacedRecord) {
  ProjectionComponents reused = Choice("conformal fixture", Sphere(), AuxiliaryLatitudes::Conformal);
  reused.center = CentreDeg(0, 30, 0);
  reused.Setup(Registry());
  // Confirms that the caches were really filled; without this, finding them empty after the read
  // would prove nothing.
  ASSERT_TRUE(reused.rotation && reused.inverseRotation && reused.baseFullProjection && reused.mapFullProjection);
  EXPECT_EQ(ErrorOf(Written(Choice("equal-area fixture", Sphere(), AuxiliaryLatitudes::Authalic)), reused), "");
  EXPECT_EQ(reused.name, UTF8String("equal-area fixture"));
  // Caches kept from the conformal record would now sit beside an equal-area name, and callers
  // would draw the wrong map. A new Setup is needed after each read.
  EXPECT_FALSE(reused.rotation || reused.inverseRotation || reused.baseFullProjection || reused.mapFullProjection);
}

TEST(ProjectionComponents, OldMatrixFormReadsAsLinearMap) {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream out(buffer);
    // Version 0x3000000 stores three numbers for the matrix, while 0x3000001 stores four entries
    // and a flag for the undistorted location.
    WriteHead(out, 0x3000000);
    out << 2.0 << 1.0 << 0.0;
    WriteTail(out);
  }
  ProjectionComponents r;
  r.undistortedLocationSet = true;
  ASSERT_EQ(ErrorOf(buffer, r), "");
  EXPECT_EQ(r.matrix, Matrix22(1, 0, 0, 2));
  // The flag was set before the read and the old form carries none, so the reader has to reset it
  // instead of leaving the stale value.
  EXPECT_FALSE(r.undistortedLocationSet);
}

TEST(ProjectionComponents, BadRecordsRaiseAndAssignNothing) {
  struct Row {
    const char* what;
    uint32_t version;
    uint32_t croppingVersion;
    unsigned short auxiliary;
    double matrixEntry;
    bool wrongDatumClass;
    bool blended;
    const char* message;
  };
  const Row rows[] = {
      {"old record", 0x2FFFFFF, 0x3000000, 3, 1, false, false, "Found unexpected object version 2.255.255.255"},
      {"cropping version", 0x3000001, 0x3000001, 3, 1, false, false, "Found unexpected object version 3.0.0.1"},
      {"auxiliary code", 0x3000001, 0x3000000, 8, 1, false, false, "auxiliary latitude"},
      {"infinite matrix", 0x3000001, 0x3000000, 3, INFINITY, false, false, "not finite"},
      {"datum class", 0x3000001, 0x3000000, 3, 1, true, false, "datum of another class"},
      {"blend fraction", 0x3000001, 0x3000000, 3, 1, false, true, "RangeError: rangeOverflow"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    PersistMemIOBuffer buffer;
    {
      PersistMemOStream out(buffer);
      out << PersistObjectVersion(row.version) << UTF8String("conformal fixture");
      FixtureParameters()->PersistTo(out);
      if (row.wrongDatumClass)
        FixtureParameters()->PersistTo(out);
      else
        DefaultSphericalDatum().PersistTo(out);
      out << row.auxiliary;
      CentreDeg(10, 20, 30).PersistTo(out);
      out << 1.0 << 0.0 << 0.0 << row.matrixEntry << false << static_cast<unsigned short>(768);
      IInterruption::NewNil()->PersistTo(out);
      out << true << PersistObjectVersion(row.croppingVersion) << Rect2(0, 0, 1, 1) << false << 1.0;
      // The blend comes last in the record, so the final row fails only after everything else has
      // been read. That makes it the strictest check that nothing is assigned before the whole
      // record is accepted.
      out << row.blended << 1.5;
    }
    ProjectionComponents r;
    r.name = UTF8String("kept");
    const std::string error = ErrorOf(buffer, r);
    EXPECT_NE(error.find(row.message), std::string::npos) << error;
    // The stream holds a different name and a parameter array, so these two checks would fail if
    // the reader wrote into the record while still parsing.
    EXPECT_EQ(r.name.Units(), "kept");
    EXPECT_FALSE(r.parameters);
  }
}

TEST(ProjectionComponents, CorrectProjectionName) {
  // The rows come in pairs that limit each rule. Only the first "Gauß" or "B.S.A.M." is replaced,
  // "Braun" is extended only when it is the entire name, as "Braun cylindric" would otherwise grow
  // a second "cylindric", and "equal-area cylindric" is swapped only without a suffix.
  const std::pair<const char*, const char*> rows[] = {
      {"Gauß-Krüger", "Gauss-Krüger"},
      {"Gauß Gauß conformal", "Gauss Gauß conformal"},
      {"B.S.A.M. B.S.A.M.", "BSAM B.S.A.M."},
      {"Б.С.А.М. Б.С.А.М.", "БСАМ Б.С.А.М."},
      {"Braun", "Braun cylindric"},
      {"Braun cylindric", "Braun cylindric"},
      {"Braun stereographic conic", "Braun stereographic conic"},
      {"Kavraiskiy VII", "Kavrayskiy VII"},
      {"Gott elliptical equal-area", "Gott equal-area elliptical"},
      {"Gott-Mugnolo elliptical equal-area", "Gott-Mugnolo equal-area elliptical"},
      {"isoperimetric azimuthal", "isoperimetric pseudoazimuthal"},
      {"AMSLunar", "AMS lunar"},
      {"equal-area cylindric", "cylindric equal-area"},
      {"equal-area cylindric (oblique)", "equal-area cylindric (oblique)"},
      {"Mercator", "Mercator"},
  };
  for (const auto& [from, to] : rows) {
    UTF8String name(from);
    // An arbitrary tag that must outlive the correction, whether or not the text changes.
    name.SetTag(7);
    CorrectProjectionName(name);
    EXPECT_EQ(name.Units(), to) << from;
    EXPECT_EQ(name.Tag(), 7u);
  }
}

TEST(ProjectionComponents, SameProjection) {
  // Equal names match even when the registry knows neither. The last case is the counterpart: two
  // failed lookups must not count as the same projection.
  EXPECT_TRUE(SameProjection(UTF8String("unregistered"), UTF8String("unregistered"), Registry()));
  EXPECT_TRUE(SameProjection(UTF8String("conformal fixture"), UTF8String("conformal fixture alias"), Registry()));
  EXPECT_FALSE(SameProjection(UTF8String("conformal fixture"), UTF8String("equal-area fixture"), Registry()));
  EXPECT_FALSE(SameProjection(UTF8String("unregistered"), UTF8String("other"), Registry()));
}

TEST(ProjectionComponents, ScaleConversionsAreInverse) {
  for (double scale : {1e-3, 1 / 25e6, 0.5}) {
    const double ppd = ComputePixelsPerDegree(scale, 6371007.2, 2);
    // Dividing by the scale makes the tolerance relative. For 1/25e6 = 4e-8, an absolute 1e-15
    // would let an error of 2.5e-8 of the value pass.
    EXPECT_NEAR(ComputeNominalScale(ppd, 6371007.2, 2) / scale, 1, 1e-15);
  }
  // One degree of a 1:1 map of a sphere of 360/(2 pi) m at 1 pixel per point: 1000 mm.
  EXPECT_NEAR(ComputePixelsPerDegree(1, 360 / (2 * vrm::pi), 25.4 / 72), 1000, 1e-9);
}

double Rq() { return AuthalicLatitude(DefaultEllipsoidalDatum().Eccentricity()).Rq(); }
// Expected sphere radius, in semi-major axes, for the row that leaves the auxiliary latitude
// unspecified.
double Mp() { return 2 * RectifyingLatitude(DefaultEllipsoidalDatum().Eccentricity()).Mp() / vrm::pi; }
double A() { return DefaultEllipsoidalDatum().SemimajorAxis(); }

TEST(ProjectionComponentsSetup, AuxiliaryLatitudesAndSphereRadius) {
  struct Row {
    const char* name;
    bool ellipsoidal;
    AuxiliaryLatitudes auxiliary;
    double radius;  // of the base projection's sphere, in semi-major axes
    double scale;   // of the matrix
    double latitude;  // the front transform's image of latitude 0.5, NaN for none
  };
  const Moduli moduli = DefaultEllipsoidalDatum().Eccentricity();
  // The authalic row changes the sphere's radius and the matrix by the same factor. The
  // unspecified row shows Setup choosing the conformal latitude for a conformal projection, with a
  // sphere of another radius but no scaling. With None, or with a datum that is already a sphere,
  // the radius stays one semi-major axis and no latitude transform is added.
  const Row rows[] = {
      {"equal-area fixture", true, AuxiliaryLatitudes::Authalic, Rq(), Rq(),
       AuthalicLatitude(moduli).To(vrm::Radians(0.5))},
      {"conformal fixture", true, AuxiliaryLatitudes::Unspecified, Mp(), 1,
       ConformalLatitude(moduli).To(vrm::Radians(0.5))},
      {"equal-area fixture", true, AuxiliaryLatitudes::None, 1, 1, vrm::Nan},
      {"conformal fixture", false, AuxiliaryLatitudes::Conformal, 1, 1, vrm::Nan},
      {"equal-area fixture", false, AuxiliaryLatitudes::Authalic, 1, 1, vrm::Nan},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " " + std::to_string(static_cast<int>(row.auxiliary)));
    ProjectionComponents r = Choice(row.name, row.ellipsoidal ? Wgs84() : Sphere(), row.auxiliary);
    r.Setup(Registry());
    ASSERT_TRUE(r.mapFullProjection && r.baseFullProjection);
    const auto base = r.baseFullProjection->Get();
    const double a = row.ellipsoidal ? A() : double(DefaultSphericalDatum().SemimajorAxis());
    EXPECT_NEAR(double(base->GetDatum()->SemimajorAxis()) / (a * row.radius), 1, 1e-15);
    EXPECT_TRUE(base->GetDatum()->IsSpherical());
    const auto back = r.baseFullProjection->ForwardBackTransform();
    // A scale of exactly 1 must leave the transform out altogether, not install an identity, so a
    // null pointer is expected here.
    if (row.scale == 1) {
      EXPECT_FALSE(back);
    } else {
      ASSERT_TRUE(back);
      const Vector2 q = (*back)(Vector2(1, 1));
      EXPECT_NEAR(q.x / row.scale, 1, 1e-15);
      EXPECT_NEAR(q.y / row.scale, 1, 1e-15);
    }
    const auto front = r.mapFullProjection->ForwardFrontTransform();
    // NaN marks the rows without a front transform. It needs isnan, because NaN compares unequal
    // even to itself.
    if (std::isnan(row.latitude)) {
      EXPECT_FALSE(front);
    } else {
      ASSERT_TRUE(front);
      EXPECT_NEAR((*front)(SphericalCycle(0.5, 0.25)).phi, row.latitude, 1e-15);
    }
  }
}

TEST(ProjectionComponentsSetup, LatitudeTransformRunsBeforeTheRotation) {
  ProjectionComponents r = Choice("equal-area fixture", Wgs84(), AuxiliaryLatitudes::Authalic);
  r.center = CentreDeg(0, 30, 0);
  r.Setup(Registry());
  const SphericalCycle p(0.5, 0.75);
  const double beta = AuthalicLatitude(DefaultEllipsoidalDatum().Eccentricity()).To(vrm::Radians(0.5));
  // The expected point is built by hand: first the authalic latitude, then the record's own
  // rotation.
  const SphericalCycle expected = (*r.rotation)(SphericalCycle(beta, 0.75));
  const SphericalCycle got = r.mapFullProjection->ApplyForwardTransforms(p);
  EXPECT_NEAR(got.phi, expected.phi, 1e-15);
  EXPECT_NEAR(got.lambda, expected.lambda, 1e-15);
  // This centre shifts longitude alone: 30° is 0.5236 radian, so 0.75 becomes about 0.2264.
  EXPECT_NEAR(got.lambda, 0.75 - 30 * vrm::toRadians, 1e-15);
}

TEST(ProjectionComponentsSetup, IdentityCentreMatrixAndNilInterruptionAddNothing) {
  ProjectionComponents r = Choice("conformal fixture", Sphere(), AuxiliaryLatitudes::Conformal);
  r.Setup(Registry());
  const auto& b = r.baseFullProjection;
  const auto& p = r.mapFullProjection;
  EXPECT_NE(p, b);  // a clone of B, not a further wrapping
  // The wrapped object is the plain projection itself. An interruption would put another full
  // projection in this place, as the interrupted case expects.
  EXPECT_FALSE(std::dynamic_pointer_cast<IFullProjection>(p->Get()));
  EXPECT_FALSE(std::dynamic_pointer_cast<IFullProjection>(b->Get()));
  EXPECT_FALSE(b->ForwardBackTransform());
  EXPECT_FALSE(b->InverseFrontTransform());
  EXPECT_FALSE(p->ForwardFrontTransform());
  EXPECT_FALSE(b->ForwardComputation());
  EXPECT_TRUE(r.rotation->IsNull());
  EXPECT_EQ(r.version.Value(), 768);
}

// Goode homolosine with its own interruption: the base wraps the interrupted projection, so
// the two sides of a cut land in different lobes, and the map inverts through the lobes.
TEST(ProjectionComponentsSetup, InterruptedProjection) {
  const ProjectionFactoryPtr f = GetProjectionByName(UTF8String("Goode homolosine"))->DefaultAspect();
  ProjectionComponents r;
  r.name = UTF8String("Goode homolosine");
  r.parameters = f->GetDefaultParameters();
  r.datum = Sphere();
  r.center = CentreDeg(0, 0, 0);
  r.interruption = f->DefaultInterruption();
  ASSERT_FALSE(r.interruption->empty());
  r.Setup();
  const auto inner = std::dynamic_pointer_cast<IFullProjection>(r.baseFullProjection->Get());
  ASSERT_TRUE(inner);
  EXPECT_TRUE(inner->ForwardComputation());
  EXPECT_FALSE(r.mapFullProjection->HasInverse());
  // The northern cut at 40° W: its sides lie a lobe apart; without the cut they touch.
  const auto& map = *r.mapFullProjection;
  const double d = vrm::toRadians;
  const Vector2 west = map(SphericalCycle(45 * d, -40.5 * d)), east = map(SphericalCycle(45 * d, -39.5 * d));
  EXPECT_GT(std::fabs(west.x - east.x), 0.5);
  const auto plain = f->New(Sphere(), f->DefaultCenter(), f->DefaultCenter(), f->GetDefaultParameters());
  // One degree of longitude is about 0.0175 radian, so the uncut sides stay within 0.02, whereas
  // the cut must part them by more than 0.5.
  EXPECT_LT(std::fabs((*plain)(SphericalCycle(45 * d, -40.5 * d)).x - (*plain)(SphericalCycle(45 * d, -39.5 * d)).x),
            0.02);
  for (const SphericalCycle& s : {SphericalCycle(45 * d, -40.5 * d), SphericalCycle(45 * d, -39.5 * d),
                                  SphericalCycle(-30 * d, 150 * d), SphericalCycle(-60 * d, -110 * d)}) {
    // The inner call projects to the plane and the outer one, chosen by its argument type,
    // inverts. The first two points lie on either side of the cut, so an inverse that picked the
    // wrong lobe would miss them.
    const SphericalCycle back = map(map(s));
    EXPECT_NEAR(back.phi, s.phi, 1e-9);
    EXPECT_NEAR(back.lambda, s.lambda, 1e-9);
  }
  // Counts the curves over all boundary paths and skips null entries, which would otherwise
  // inflate the number.
  const auto curves = [](const PlanePathListPtr& bounds) {
    std::size_t n = 0;
    for (const auto& path : *bounds)
      for (const auto& curve : *path) n += curve ? 1 : 0;
    return n;
  };
  EXPECT_GT(curves(map.GetBounds()), curves(plain->GetBounds()));  // the cuts are drawn
}

// A crop rectangle is set on the base, which the map's projection copies; one with a NaN edge
// crops nothing.
TEST(ProjectionComponentsSetup, CroppedProjection) {
  ProjectionComponents r = Choice("equal-area fixture", Sphere(), AuxiliaryLatitudes::Authalic);
  auto cropping = std::make_shared<PostProjectionCropping>();
  cropping->crop = Rect2(-1, -0.5, 2, 0.75);
  r.cropping = cropping;
  r.Setup(Registry());
  EXPECT_EQ(r.baseFullProjection->CropRect(), Rect2(-1, -0.5, 2, 0.75));
  EXPECT_EQ(r.mapFullProjection->CropRect(), Rect2(-1, -0.5, 2, 0.75));
  // The record shares this object, so the edit reaches it without a new assignment, but the
  // projections change only with the next Setup. Only the second edge is NaN here; finding x0 NaN
  // as well, instead of -1, shows that the whole rectangle was dropped.
  cropping->crop = Rect2(-1, vrm::Nan, 2, 0.75);
  r.Setup(Registry());
  EXPECT_TRUE(std::isnan(r.mapFullProjection->CropRect().x0));
  r.cropping.reset();
  r.Setup(Registry());
  EXPECT_TRUE(std::isnan(r.mapFullProjection->CropRect().x0));
}

TEST(ProjectionComponentsSetup, UnusableStoredChoiceFallsBackWithAWarning) {
  // Empties both queues first, so messages left by earlier tests cannot upset the exact
  // comparisons below.
  TakePosted();
  TakeWarnings();
  ProjectionComponents r = Choice("conformal fixture alias", Wgs84(), AuxiliaryLatitudes::Conformal);
  // One parameter where the fixture has two. Setup is expected to replace the array by the
  // defaults but to keep the alias as the record's name.
  auto one = std::make_shared<ProjectionParameterArray>();
  one->push_back(std::make_shared<RealParameterValue>(UTF8String("Scale"), 2.0), true, true);
  r.parameters = one;
  r.Setup(Registry());
  EXPECT_EQ(r.parameters->size(), 2u);
  EXPECT_EQ(r.name.Units(), "conformal fixture alias");
  EXPECT_EQ(TakeWarnings(), std::vector<std::string>{"The saved parameters of the projection conformal fixture alias "
                                                     "could not be used; its default parameters were taken."});

  ProjectionComponents big = Choice("equal-area fixture", Wgs84(), AuxiliaryLatitudes::Authalic);
  // The count is right this time, but 500 exceeds the limit of 100 in the SphereCylinder
  // constructor, which throws. Setup has to absorb that and fall back to the default scale of 1.
  big.parameters = FixtureParameters(500);
  big.Setup(Registry());
  EXPECT_EQ(dynamic_cast<const RealParameterValue&>(*(*big.parameters)[0]).Get(), 1);
  EXPECT_EQ(TakeWarnings().size(), 1u);

  // The fixture's invariants demand an ellipsoid, so Setup replaces the spherical datum in the
  // record itself and still delivers a map.
  ProjectionComponents s = Choice("ellipsoidal fixture", Sphere(), AuxiliaryLatitudes::None);
  s.Setup(Registry());
  EXPECT_TRUE(s.datum->IsEllipsoidal());
  ASSERT_TRUE(s.mapFullProjection);
  const auto posted = TakeWarnings();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_NE(posted[0].find("is not allowed for the projection ellipsoidal fixture"), std::string::npos) << posted[0];
  EXPECT_TRUE(TakePosted().empty());  // warnings, no errors
}

// Scales along the meridian and the parallel and the cosine of their angle, by central differences.
void LocalScales(const IFullProjection& p, const Datum& datum, double phi, double lambda, double out[3]) {
  const double h = 1e-5;
  const Vector2 n = p(SphericalCycle(phi + h, lambda)) - p(SphericalCycle(phi - h, lambda));
  const Vector2 e = p(SphericalCycle(phi, lambda + h)) - p(SphericalCycle(phi, lambda - h));
  const double e2 = datum.ESquared(), w = 1 / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
  const double mr = (1 - e2) * w * w * w, nc = w * std::cos(phi);
  out[0] = std::hypot(n.x, n.y) / (2 * h * mr);
  out[1] = std::hypot(e.x, e.y) / (2 * h * nc);
  out[2] = (n.x * e.x + n.y * e.y) / (std::hypot(n.x, n.y) * std::hypot(e.x, e.y));
}

TEST(ProjectionComponentsSetup, UndistortedLocation) {
  for (bool ellipsoidal : {false, true}) {
    SCOPED_TRACE(ellipsoidal);
    ProjectionComponents r = Choice("conformal fixture", ellipsoidal ? Wgs84() : Sphere(),
                                    AuxiliaryLatitudes::Conformal);
    // Turns the map and scales it by sqrt(10). On the sphere, the conformal cylinder already
    // enlarges by 1/cos(50°) = 1.556, so without a correction both scales would be about 4.92
    // instead of 1.
    r.matrix = Matrix22(3, 1, -1, 3);
    r.undistortedLocationSet = true;
    r.undistortedLatitude = 50;
    r.undistortedLongitude = 20;
    r.Setup(Registry());
    double s[3];
    LocalScales(*r.mapFullProjection, *r.datum, 50 * vrm::toRadians, 20 * vrm::toRadians, s);
    EXPECT_NEAR(s[0], 1, 1e-7);
    EXPECT_NEAR(s[1], 1, 1e-7);
    EXPECT_NEAR(s[2], 0, 1e-7);
  }
  // Puts the error code before the message so that one comparison covers both. Only
  // ProjectionError is caught; anything else fails the test.
  const auto setupError = [](ProjectionComponents& r) -> std::string {
    try {
      r.Setup(Registry());
    } catch (const ProjectionError& e) {
      return std::to_string(e.Code()) + " " + e.what();
    }
    return "";
  };
  ProjectionComponents off = Choice("conformal fixture", Sphere(), AuxiliaryLatitudes::Conformal);
  off.matrix = Matrix22(2, 0, 0, 2);
  off.Setup(Registry());
  const auto earlier = off.mapFullProjection;
  off.undistortedLocationSet = true;
  off.undistortedLatitude = 90;
  EXPECT_EQ(setupError(off),
            "4 ProjectionError: The location set to be undistorted is not on the map; please clear it or provide a "
            "location that is.");
  // The caches hold the pass-0 state of this set-up, not the earlier one.
  ASSERT_TRUE(off.mapFullProjection);
  EXPECT_NE(off.mapFullProjection, earlier);
  // The matrix still doubles coordinates, so the failed attempt left the uncorrected map in the
  // caches.
  EXPECT_EQ((*off.baseFullProjection->ForwardBackTransform())(Vector2(1, 1)).x, 2);

  // A singular matrix leaves no correction to make.
  ProjectionComponents flat = Choice("conformal fixture", Sphere(), AuxiliaryLatitudes::Conformal);
  // The determinant is 1 * 4 - 2 * 2 = 0, so the plane collapses to a line although latitude 10
  // itself is on the map.
  flat.matrix = Matrix22(1, 2, 2, 4);
  flat.undistortedLocationSet = true;
  flat.undistortedLatitude = 10;
  EXPECT_EQ(setupError(flat).substr(0, 2), "4 ");
}

TEST(ProjectionComponentsSetup, RecommendAuxiliaryLatitude) {
  const auto conformal = Registry().GetProjectionByName(UTF8String("conformal fixture"));
  const auto equalArea = Registry().GetProjectionByName(UTF8String("equal-area fixture"));
  const auto ellipsoidal = Registry().GetProjectionByName(UTF8String("ellipsoidal fixture"));
  const ProjectionCenter c = CentreDeg(0, 0, 0);
  // The recommendation follows the projection's trait even for a sphere, where Setup adds no
  // latitude transform. The ellipsoidal fixture gets None because it takes the ellipsoid directly.
  EXPECT_EQ(RecommendAuxiliaryLatitude(*conformal, c, DefaultSphericalDatum()), AuxiliaryLatitudes::Conformal);
  EXPECT_EQ(RecommendAuxiliaryLatitude(*equalArea, c, DefaultEllipsoidalDatum()), AuxiliaryLatitudes::Authalic);
  EXPECT_EQ(RecommendAuxiliaryLatitude(*ellipsoidal, c, DefaultEllipsoidalDatum()), AuxiliaryLatitudes::None);

  ProjectionComponents r = Choice("equal-area fixture", Sphere(), AuxiliaryLatitudes::None);
  r.Setup(Registry());
  // This overload judges the finished map. The record asked for None, yet Authalic comes back, so
  // the stored choice does not decide the answer.
  EXPECT_EQ(RecommendAuxiliaryLatitude(*r.mapFullProjection), AuxiliaryLatitudes::Authalic);
  ProjectionComponents s = Choice("ellipsoidal fixture", Wgs84(), AuxiliaryLatitudes::None);
  s.Setup(Registry());
  EXPECT_EQ(RecommendAuxiliaryLatitude(*s.mapFullProjection), AuxiliaryLatitudes::None);
}

}  // namespace
