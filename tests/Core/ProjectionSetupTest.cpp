/*
 * Tests the record that describes a chosen projection, ProjectionComponents: writing and reading
 * it, refusing bad data, mending old names and converting scales. Most tests fill a record or
 * write its items by hand into a memory buffer, then read it back through ErrorOf, which turns an
 * exception into its text. The hand-written streams depend on the exact order and width of the
 * items, so a change to the record's format must be followed here. A small registry of fixture
 * cylinders serves the comparison of names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AuxiliaryLatitude.h"
#include "FactoryFixtures.h"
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
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {}

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override {
    // Excludes the poles, where Mercator's logarithm has no finite value; the equal-area form
    // shares the limit although its sine is finite there.
    if (!InStandardGeographicRange(p) || std::fabs(p.phi) >= vrm::piHalf) return Vector2();
    return Vector2(p.lambda, kConformal ? std::log(std::tan(vrm::pi / 4 + p.phi / 2)) : std::sin(p.phi));
  }
  using Projection::FImpl;
  // Left empty, so these fixtures set no outline; the tests here compare names and records and do
  // not draw.
  void SetBoundariesImpl() override {}
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<SphereCylinder>(*this); }
};

template <bool kConformal>
class CylinderDescriptor : public ProjectionDescriptor {
 public:
  CylinderDescriptor(const char* name, DatumModels model)
      : ProjectionDescriptor(768, UTF8String(name), UTF8String(name), UTF8String("fixtures"), NewMiscellaneous(),
                             std::make_shared<AspectList>()) {
    // Every fixture is known by two names, its own and the same with " alias" added, which
    // SameProjection relies on.
    const auto names = AltNames(name, (std::string(name) + " alias").c_str());
    AddAspect<SphereCylinder<kConformal>>(
        AspectsToFill(), Aspect::ProjectionAspects::Equatorial, AspectDatum(model), FixtureParameters(), names,
        names, std::make_shared<GlobalUserPathSpec>(), CentreDeg(0, 0, 0),
        ProjectionTraitsSet(kConformal ? ProjectionTraits::IsConformal : ProjectionTraits::IsAuthalic),
        IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
  }
};

ProjectionRegistry& Registry() {
  // Built at the first call and shared by all later ones. Each maker creates one descriptor; they
  // differ in name, datum model and in whether the cylinder is conformal or equal-area.
  static ProjectionRegistry registry(ProjectionDescriptorMakers{
      [] { return std::make_shared<CylinderDescriptor<true>>("conformal fixture", DatumModels::Spherical); },
      [] { return std::make_shared<CylinderDescriptor<false>>("equal-area fixture", DatumModels::Spherical); },
      [] { return std::make_shared<CylinderDescriptor<true>>("ellipsoidal fixture", DatumModels::Ellipsoidal); }});
  return registry;
}

// Leaves the matrix, the undistorted location, the version and the cropping at the defaults of the
// record; a test sets those it needs.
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

// Makes a new object at each call, so two data are to be compared by value and not by pointer.
std::shared_ptr<const Datum> Wgs84() { return std::make_shared<Datum>(DefaultEllipsoidalDatum()); }
std::shared_ptr<const Datum> Sphere() { return std::make_shared<Datum>(DefaultSphericalDatum()); }

PersistMemIOBuffer Written(const ProjectionComponents& r) {
  PersistMemIOBuffer buffer;
  {
    // The stream writes into buffer, and the inner scope ends its life before the buffer is
    // returned.
    PersistMemOStream out(buffer);
    r << out;
  }
  return buffer;
}

// The items of a record up to the matrix, under the given version word.
void WriteHead(PersistOStream& out, uint32_t version) {
  // Items have no labels in the stream, so order and type are the format: version word, name,
  // parameters, datum, auxiliary latitude as a 16-bit code, centre. The matrix must follow at
  // once.
  out << PersistObjectVersion(version) << UTF8String("conformal fixture");
  FixtureParameters()->PersistTo(out);
  DefaultSphericalDatum().PersistTo(out);
  out << static_cast<unsigned short>(3);
  CentreDeg(10, 20, 30).PersistTo(out);
}

// Closes a record after its matrix: the projection's version, the interruption, then two flags
// that say there is no cropping and no blending. A record of the older form has no flag for the
// undistorted location between matrix and version.
void WriteTail(PersistOStream& out) {
  out << static_cast<unsigned short>(768);
  IInterruption::NewNil()->PersistTo(out);
  out << false << false;
}

// Answers an empty string if the record was read. The message is copied into the string before the
// exception that owns it goes away.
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
  // Four different entries, so a swapped or transposed one shows. All are exact binary fractions,
  // as are the crop's and the scale's values, and can be compared with equality.
  r.matrix = Matrix22(1, 0.5, -0.25, 2);
  r.undistortedLocationSet = true;
  r.undistortedLatitude = 45;
  r.undistortedLongitude = -60;
  r.version = IProjection::Version(769);
  auto cropping = std::make_shared<PostProjectionCropping>();
  cropping->crop = Rect2(-1, -2, 3, 4);
  cropping->constrained = true;
  cropping->constrainedScale = 0.75;
  r.cropping = cropping;

  ProjectionComponents back;
  // Filled beforehand so that the reading below has to replace it, not merely to create it.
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
  // Reads into the same record again; it still holds the cropping of the first reading, which must
  // not survive.
  EXPECT_EQ(ErrorOf(Written(r), back), "");
  EXPECT_FALSE(back.cropping);
}

TEST(ProjectionComponents, OldMatrixFormReadsAsLinearMap) {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream out(buffer);
    WriteHead(out, 0x3000000);
    // The older form holds three numbers in place of four entries: 2, 1 and 0 come back as the
    // diagonal matrix (1, 0, 0, 2).
    out << 2.0 << 1.0 << 0.0;
    WriteTail(out);
  }
  ProjectionComponents r;
  // Set to true so that the reader has to clear it, as the older record holds no such flag.
  r.undistortedLocationSet = true;
  ASSERT_EQ(ErrorOf(buffer, r), "");
  EXPECT_EQ(r.matrix, Matrix22(1, 0, 0, 2));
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
      {"blended", 0x3000001, 0x3000000, 3, 1, false, true, "blended"},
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
      // The newer form: four matrix entries, the flag for the undistorted location, then the
      // projection's version. A cropping with a version word of its own follows the interruption.
      out << 1.0 << 0.0 << 0.0 << row.matrixEntry << false << static_cast<unsigned short>(768);
      IInterruption::NewNil()->PersistTo(out);
      out << true << PersistObjectVersion(row.croppingVersion) << Rect2(0, 0, 1, 1) << false << 1.0;
      out << row.blended << 0.5;
    }
    ProjectionComponents r;
    r.name = UTF8String("kept");
    const std::string error = ErrorOf(buffer, r);
    EXPECT_NE(error.find(row.message), std::string::npos) << error;
    // Except in the first row, name and parameters come before the bad item in the stream, so they
    // have been read when the error is raised. Both must still be untouched, which means that the
    // reader may assign to the record only after its last check.
    EXPECT_EQ(r.name.Units(), "kept");
    EXPECT_FALSE(r.parameters);
  }
}

TEST(ProjectionComponents, CorrectProjectionName) {
  // The pairs fix how far each correction reaches. Where a word occurs twice only the first is
  // replaced, as in "Gauss Gauß conformal". "Braun" and "equal-area cylindric" count only as the
  // whole name, so longer names that contain them stay as they are, and a corrected name such as
  // "Braun cylindric" is not changed again.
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
    // A correction replaces the text but must carry the tag over.
    name.SetTag(7);
    CorrectProjectionName(name);
    EXPECT_EQ(name.Units(), to) << from;
    EXPECT_EQ(name.Tag(), 7u);
  }
}

TEST(ProjectionComponents, SameProjection) {
  // Equal names match without being registered; different names match only if the registry ties
  // them to the same projection, as with an alias.
  EXPECT_TRUE(SameProjection(UTF8String("unregistered"), UTF8String("unregistered"), Registry()));
  EXPECT_TRUE(SameProjection(UTF8String("conformal fixture"), UTF8String("conformal fixture alias"), Registry()));
  EXPECT_FALSE(SameProjection(UTF8String("conformal fixture"), UTF8String("equal-area fixture"), Registry()));
  EXPECT_FALSE(SameProjection(UTF8String("unregistered"), UTF8String("other"), Registry()));
}

TEST(ProjectionComponents, ScaleConversionsAreInverse) {
  for (double scale : {1e-3, 1 / 25e6, 0.5}) {
    const double ppd = ComputePixelsPerDegree(scale, 6371007.2, 2);
    // Compares the ratio with 1, not the difference with 0: for 1 / 25e6 = 4e-8 an absolute
    // tolerance of 1e-15 would let a relative error of 2.5e-8 pass.
    EXPECT_NEAR(ComputeNominalScale(ppd, 6371007.2, 2) / scale, 1, 1e-15);
  }
  // One degree of a 1:1 map of a sphere of 360/(2 pi) m at 1 pixel per point: 1000 mm.
  EXPECT_NEAR(ComputePixelsPerDegree(1, 360 / (2 * vrm::pi), 25.4 / 72), 1000, 1e-9);
}

}  // namespace
