/*
 * Checks the projection centre as a value and as a persisted record, the projection classes, and
 * the small types and interfaces around a projection. Records are written to a memory buffer and
 * read back, once through the centre's own PersistTo and once from a header built by hand, so that
 * foreign versions and class names can be tried. The interface tests use a projection that merely
 * swaps coordinates and reach it through its const base classes, which shows that the public
 * operations lead to the protected Impl overrides.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "IPersistable.h"
#include "IProjection.h"
#include "MessageOf.h"
#include "PersistIOStream.h"
#include "ProjectionClass.h"

namespace {

ProjectionCenter Radians(double phi, double lambda, double spin) {
  return ProjectionCenter(vrm::Latitude(phi), vrm::Longitude(lambda), vrm::Radians(spin));
}

// Longitudes pi and -pi are the same meridian and compare equal. A NaN anywhere makes two centres
// unequal, and so does a default-constructed centre, so == cannot be used to ask whether a centre
// is unset.
TEST(ProjectionCenter, Equality) {
  const struct {
    ProjectionCenter a, b;
    bool equal;
  } cases[] = {
      {Radians(0, vrm::pi, 0), Radians(0, -vrm::pi, 0), true},
      {Radians(0, -vrm::pi, 0), Radians(0, vrm::pi, 0), true},
      {Radians(0, 1, 0), Radians(0, -1, 0), false},
      {Radians(0.5, 1, 0.25), Radians(0.5, 1, 0.25), true},
      {Radians(0.5, 1, 0.25), Radians(0.5, 1, 0.5), false},
      {Radians(0.5, 1, 0.25), Radians(0.25, 1, 0.25), false},
      {Radians(0, vrm::Nan, 0), Radians(0, vrm::Nan, 0), false},
      {ProjectionCenter(), ProjectionCenter(), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.Phi() << " " << c.a.Lambda() << " " << c.a.Spin();
    EXPECT_EQ(c.a != c.b, !c.equal);
  }
  const ProjectionCenter none;
  // The same object stands on both sides, so a shortcut in == that compares addresses would fail
  // here.
  EXPECT_FALSE(none == none);
  EXPECT_TRUE(none != none);
}

TEST(ProjectionCenter, DegreesAndSetters) {
  const ProjectionCenter c(vrm::DegreesLatitude(90), vrm::DegreesLongitude(180), vrm::Degrees(0));
  // Exact equality: 90 and 180 degrees have to land on the very doubles of piHalf and pi, or
  // comparisons with the poles and the date line would miss.
  EXPECT_EQ(c.Phi(), vrm::piHalf);
  EXPECT_EQ(c.Lambda(), vrm::pi);
  EXPECT_EQ(c.Spin(), 0);

  ProjectionCenter d = Radians(0.1, 0.2, 0.3);
  // Each setter leaves the other part alone: the spin stays 0.3 here, and the centre stays put
  // when the spin is set below.
  d.SetCenter(vrm::DegreesLatitude(-45), vrm::DegreesLongitude(90));
  EXPECT_EQ(d.Phi(), -45 * vrm::toRadians);
  EXPECT_EQ(d.Lambda(), 90 * vrm::toRadians);
  EXPECT_EQ(d.Spin(), 0.3);
  d.SetSpin(vrm::Degrees(30));
  EXPECT_EQ(d.Spin(), 30 * vrm::toRadians);
  EXPECT_EQ(d.Phi(), -45 * vrm::toRadians);
  EXPECT_EQ(d.Center().second, 90 * vrm::toRadians);
}

PersistMemIOBuffer Record(uint32_t version, const char* classID = "ProjectionCenter") {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream out(buffer);
    // The order is the record's layout: class name, version, then latitude, longitude and spin.
    // The three values are exact in binary, so the reader's result can be compared with ==.
    out << ClassID(classID) << PersistObjectVersion(version) << 0.5 << -1.0 << 0.25;
  }
  return buffer;
}

TEST(ProjectionCenter, PersistedRecord) {
  for (bool typed : {true, false}) {
    PersistMemIOBuffer buffer;
    {
      PersistMemOStream out(buffer);
      // Writer and reader are set to the same mode, since the test expects a record to come back
      // in the mode it was written in.
      out.SetTyped(typed);
      Radians(0.5, -vrm::pi, vrm::Nan).PersistTo(out);
    }
    PersistMemIStream in(buffer);
    in.SetTyped(typed);
    const ProjectionCenter back(in);
    EXPECT_EQ(back.Phi(), 0.5);
    // The sign of -pi survives the round trip; only == treats it as pi. The fields are compared
    // one by one because the NaN spin would make the whole centres unequal.
    EXPECT_EQ(back.Lambda(), -vrm::pi);
    EXPECT_TRUE(std::isnan(back.Spin()));
    // Nothing is left over, so whatever is stored after a centre would be read from the right
    // place.
    EXPECT_TRUE(in.AtEnd());
  }
  {
    const PersistMemIOBuffer buffer = Record(0x03000001);
    PersistMemIStream in(buffer);
    EXPECT_TRUE(ProjectionCenter(in) == Radians(0.5, -1.0, 0.25));
  }
  for (uint32_t version : {0x03000000u, 0x03000002u}) {
    const PersistMemIOBuffer buffer = Record(version);
    PersistMemIStream in(buffer);
    EXPECT_EQ(MessageOf([&] { ProjectionCenter c(in); }).rfind("Found unexpected object version 3.0.0.", 0), 0u)
        << std::hex << version;
  }
  const PersistMemIOBuffer buffer = Record(0x03000001, "Datum");
  PersistMemIStream in(buffer);
  EXPECT_EQ(MessageOf([&] { ProjectionCenter c(in); }),
            "Error reading object stream.  Found ClassID(Datum) but expected ClassID(ProjectionCenter).");
}

TEST(ProjectionClass, NamesAndDistinctCodes) {
  const std::vector<std::shared_ptr<const IProjectionClass>> classes = {
      NewCylindric(), NewPseudocylindric(), NewConic(), NewAzimuthal(), NewLenticular(), NewMiscellaneous()};
  const char* names[] = {"Cylindric", "Pseudocylindric", "Conic", "Azimuthal", "Lenticular", "Miscellaneous"};
  for (size_t i = 0; i < classes.size(); ++i) {
    EXPECT_EQ(classes[i]->Name(), UTF8String(names[i]));
    for (size_t j = 0; j < classes.size(); ++j) EXPECT_EQ(*classes[i] == *classes[j], i == j) << names[i] << names[j];
  }
  // Two separately made objects are equal, so the comparison goes by the kind of class and not by
  // address.
  EXPECT_TRUE(*NewConic() == *NewConic());
  EXPECT_FALSE(*NewCylindric() == *NewConic());
}

TEST(ProjectionInterfaces, VersionTraitsAndErrors) {
  // A bare 16-bit integer would be promoted to int and give 65536, so Version needs its own + that
  // wraps round in both directions.
  EXPECT_EQ(IProjection::Version(65535) + 1, 0);
  EXPECT_EQ(IProjection::Version(768) + 1, 769);
  EXPECT_EQ(IProjection::Version(0) + -1, 65535);

  const ProjectionTraits members[] = {ProjectionTraits::HasInverse, ProjectionTraits::HasPartials,
                                      ProjectionTraits::IsConformal, ProjectionTraits::IsAuthalic,
                                      ProjectionTraits::IsEquidistant};
  // Ties each trait to a fixed bit, from HasInverse at 1 to IsEquidistant at 16. Together they
  // make 31 = 0x1F, which fits the single byte checked below.
  for (unsigned bit = 0; bit < 5; ++bit) EXPECT_EQ(ProjectionTraitsSet(members[bit]).Bits(), 1u << bit);
  EXPECT_EQ(ProjectionTraitsSet::All().Bits(), 0x1F);
  EXPECT_EQ(sizeof(ProjectionTraitsSet), 1u);

  const char* texts[] = {
      "ProjectionError: Bad parameter count.",
      "ProjectionError: Can't find dependent projection.",
      "ProjectionError: Projection parameters are not compatible with each other.",
      "ProjectionError: The projection calculation failed.",
      "ProjectionError: The location set to be undistorted is not on the map; please clear it or provide a "
      "location that is.",
      "ProjectionError: Unknown error.",
  };
  for (uint32_t code = 0; code < 6; ++code) EXPECT_STREQ(ProjectionError(code).what(), texts[code]);
  EXPECT_STREQ(ProjectionError(0xFFFFFFFF).what(), "ProjectionError: Unknown error.");
}

// A projection seen only through its interfaces: both call operators resolve, and
// the public operations reach the implementation.
class Swap : public IProjection {
 public:
  Vector2 operator()(const SphericalCycle& p) const override { return Vector2(p.lambda, p.phi); }
  // Undoes the forward swap: y is the latitude and x the longitude.
  SphericalCycle operator()(const Vector2& p) const override { return SphericalCycle(p.y, p.x); }

 protected:
  Version GetVersionImpl() const override { return 769; }
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<Swap>(*this); }
  bool HasInverseImpl() const override { return true; }
  bool HasPartialsImpl() const override { return false; }
  bool IsConformalImpl() const override { return false; }
  bool IsAuthalicImpl() const override { return false; }
  bool IsEquidistantImpl() const override { return true; }
  std::shared_ptr<const Datum> GetDatumImpl() const override { return nullptr; }
  // Returns a reference to a member, so the centre is valid only as long as the projection it came
  // from.
  const ProjectionCenter& GetCenterSettingImpl() const override { return fCentre; }
  const ProjectionCenter& GetAspectCenterImpl() const override { return fCentre; }
  std::shared_ptr<const ProjectionParameterArray> GetParametersImpl() const override { return nullptr; }
  // An empty list and not null, because the test dereferences the result to ask whether it is
  // empty.
  PlanePathListPtr GetBoundsImpl() const override { return std::make_shared<PlanePathList>(); }
  int32_t CycleCountImpl() const override { return 2; }
  bool InRangeImpl(const Vector2& p) const override { return !p.IsNan(); }
  bool InDomainImpl(const SphericalCycle& p) const override { return !p.IsNan(); }
  std::shared_ptr<const IProjectionAnalyzer> GetAnalyzerImpl() const override { return nullptr; }

 private:
  ProjectionCenter fCentre = Radians(0, 0, 0);
};

TEST(ProjectionInterfaces, ProjectionThroughItsBases) {
  const std::shared_ptr<const IProjection> p = std::make_shared<Swap>();
  // The argument type alone picks the direction. Both overloads must be visible in IProjection
  // itself, or the call would be ambiguous between its two bases.
  EXPECT_EQ((*p)(SphericalCycle(0.5, 1.5)), Vector2(1.5, 0.5));
  EXPECT_EQ((*p)(Vector2(1.5, 0.5)), SphericalCycle(0.5, 1.5));
  const ForwardTransformation& forward = *p;
  const InverseTransformation& inverse = *p;
  EXPECT_EQ(forward(SphericalCycle(0.25, 1.0)), Vector2(1.0, 0.25));
  EXPECT_EQ(inverse(Vector2(1.0, 0.25)), SphericalCycle(0.25, 1.0));
  EXPECT_EQ(p->GetVersion(), 769);
  EXPECT_EQ(p->Clone()->CycleCount(), 2);
  EXPECT_TRUE(p->IsEquidistant() && p->HasInverse() && !p->IsConformal());
  EXPECT_TRUE(p->GetCenterSetting() == Radians(0, 0, 0));
  EXPECT_TRUE(p->GetBounds()->empty());
  EXPECT_FALSE(p->InRange(Vector2(vrm::Nan, 0)));
}

}  // namespace
