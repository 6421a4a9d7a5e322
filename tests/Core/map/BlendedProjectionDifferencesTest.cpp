// What differs between two maps, and which differences forbid their blend.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Framework/MapRenderingFixtures.h"
#include "BlendedProjection.h"
#include "Formatting.h"
#include "Interruption.h"
#include "MapPageItemChurnDescriptor.h"
#include "MapSettings.h"
#include "ProjectionParameters.h"
#include "ProjectionManager.h"
#include "UserPathSpec.h"

using BlendedProjection::DifferenceMap;
using MapPageItemChurnDescriptor::Class;
namespace MS = MapSettings;

namespace {

// Tests compare the whole map, so a finding that was not expected fails them just as a missing one
// does.
typedef std::map<MS::Key, uint32_t> Found;

// Records every finding by key.
class Recorder : public BlendedProjection::DifferenceCallback {
 public:
  // A second code for the same key would replace the first.
  void operator()(DifferenceMap::const_iterator entry, uint32_t code) override { found[entry->first] = code; }
  Found found;
};

// The two difference maps, the error codes by key, and the projection flag as the error check left
// it.
struct Analysis {
  DifferenceMap a, b;
  Found errors;
  bool sameProjection;
  // Lists the keys of a only, in the order of the map, so expected lists must be sorted by key.
  std::vector<MS::Key> Keys() const {
    std::vector<MS::Key> keys;
    for (const auto& [k, v] : a) keys.push_back(k);
    return keys;
  }
};

// Differences, then the errors at t, sameProjection from the names.
Analysis Analyze(const Class& a, const Class& b, double t = 0.5) {
  Analysis r;
  BlendedProjection::Differences(a, b, r.a, r.b);
  // This must be set before the error check, which reads the flag and may clear it when the
  // parameters cannot blend.
  r.sameProjection = SameProjection(a.name, b.name);
  Recorder recorder;
  BlendedProjection::DifferenceErrors(r.a, r.b, UnitInterval(t), recorder, r.sameProjection);
  r.errors = recorder.found;
  return r;
}

Class Sinusoidal() { return WorldMapRecordOf("sinusoidal"); }

// Two arrays from here agree in the name and count of their parameters and differ at most in the
// value.
std::shared_ptr<const ProjectionParameterArray> OneBoolean(bool value) {
  auto p = std::make_shared<ProjectionParameterArray>();
  p->push_back(std::make_shared<BooleanParameterValue>(UTF8String("Flag"), value), true, true);
  return p;
}

// Croppings from here differ only in the right edge, so one number decides whether two are equal.
std::shared_ptr<const PostProjectionCropping> Crop(double right) {
  auto c = std::make_shared<PostProjectionCropping>();
  c->crop = Rect2(Vector2(0, 0), Vector2(right, 1));
  return c;
}

// Line styles other than the default ones.
std::shared_ptr<const LineStyles> WideLines() {
  // Starts from the default root style and changes its width alone, which is enough to make the
  // styles differ.
  auto styles = std::make_shared<LineStyles>();
  LineStyle root = styles->Root();
  root.SetWidth(3);
  styles->SetRoot(root);
  return styles;
}

}  // namespace

TEST(BlendedProjectionDifferences, IdenticalMapsAndSynonyms) {
  const Class a = Sinusoidal();
  // The same record on both sides must give no entries at all.
  const Analysis same = Analyze(a, a);
  EXPECT_TRUE(same.a.empty());
  EXPECT_TRUE(same.b.empty());
  EXPECT_TRUE(same.errors.empty());
  EXPECT_TRUE(same.sameProjection);

  // A synonym differs by name only and still counts as the one projection.
  std::vector<UTF8String> synonyms;
  ProjectionRegistry::Current().EnsureSetup();
  for (const char* name : {"sinusoidal", "plate carrée", "Mercator", "Lambert azimuthal equal-area"}) {
    ProjectionRegistry::Current().ProjectionSynonyms(UTF8String(name), synonyms);
    for (const UTF8String& s : synonyms) {
      // The list can contain the name itself, which would make two identical maps.
      if (s == UTF8String(name)) continue;
      Class x = WorldMapRecordOf(name), y = x;
      y.name = s;
      const Analysis r = Analyze(x, y);
      EXPECT_EQ(r.Keys(), std::vector<MS::Key>{MS::Projection}) << name;
      // Values are stored as boost::any, so the cast must name the exact stored type or it throws.
      EXPECT_EQ(boost::any_cast<UTF8String>(r.b.at(MS::Projection)), s);
      EXPECT_TRUE(r.sameProjection);
      EXPECT_TRUE(r.errors.empty());
      // One real synonym is enough. If none of the names has one, the loop ends at the failure
      // below, so the test cannot pass without having compared anything.
      return;
    }
  }
  ADD_FAILURE() << "no synonym registered among the projections tried";
}

// An unspecified latitude matches every choice tried here; only two different specified ones count
// as a difference.
TEST(BlendedProjectionDifferences, AuxiliaryLatitudes) {
  struct Case {
    AuxiliaryLatitudes a, b;
    bool differs;
  } cases[] = {{AuxiliaryLatitudes::Unspecified, AuxiliaryLatitudes::Conformal, false},
               {AuxiliaryLatitudes::Conformal, AuxiliaryLatitudes::Unspecified, false},
               {AuxiliaryLatitudes::Conformal, AuxiliaryLatitudes::Authalic, true}};
  for (const Case& c : cases) {
    // b keeps the projection of a while other has a different one, so each case is tried with one
    // projection and with two.
    Class a = Sinusoidal(), b = a, other = WorldMapRecordOf("plate carrée");
    a.auxiliaryLatitude = c.a;
    b.auxiliaryLatitude = other.auxiliaryLatitude = c.b;
    const Analysis same = Analyze(a, b), different = Analyze(a, other);
    EXPECT_EQ(same.a.count(MS::AuxiliaryLatitude), c.differs ? 1u : 0u);
    // The difference is listed for two projections as well; only the error depends on there being
    // one.
    EXPECT_EQ(different.a.count(MS::AuxiliaryLatitude), c.differs ? 1u : 0u);
    EXPECT_EQ(same.errors, (c.differs ? Found{{MS::AuxiliaryLatitude, 4}} : Found{}));
    EXPECT_EQ(different.errors.count(MS::AuxiliaryLatitude), 0u);
  }
}

TEST(BlendedProjectionDifferences, Croppings) {
  Class a = Sinusoidal(), b = a;
  // Cropped against not cropped is error 15, because only one side has a rectangle.
  a.cropping = Crop(1);
  Analysis r = Analyze(a, b);
  EXPECT_EQ(r.Keys(), std::vector<MS::Key>{MS::Cropping});
  EXPECT_EQ(r.errors, (Found{{MS::Cropping, 15}}));
  // The side without cropping still has an entry, which holds a null pointer.
  EXPECT_FALSE(boost::any_cast<std::shared_ptr<const PostProjectionCropping>>(r.b.at(MS::Cropping)));

  // Two different rectangles are a difference but no error.
  b.cropping = Crop(2);
  r = Analyze(a, b);
  EXPECT_EQ(r.Keys(), std::vector<MS::Key>{MS::Cropping});
  EXPECT_TRUE(r.errors.empty());
  // A NaN in the rectangle differs from itself.
  a.cropping = b.cropping = Crop(vrm::Nan);
  // Both maps share one cropping object here, so this also shows that the rectangles are compared
  // by value: equal pointers do not end the comparison early.
  EXPECT_EQ(Analyze(a, b).Keys(), std::vector<MS::Key>{MS::Cropping});
}

// Boundary policy, auxiliary latitude and interruption matter only when both maps have one
// projection. The test first gives two projections all of these differences, then repeats them
// under one.
TEST(BlendedProjectionDifferences, OneProjectionChecksAreSkippedForTwo) {
  Class a = Sinusoidal(), b = WorldMapRecordOf("plate carrée");
  b.boundaryPolicy = 1;
  b.interruption = IInterruption::NewBoggs();
  a.auxiliaryLatitude = AuxiliaryLatitudes::Conformal;
  b.auxiliaryLatitude = AuxiliaryLatitudes::Authalic;
  Analysis r = Analyze(a, b);
  for (MS::Key k : {MS::Projection, MS::BoundaryPolicy, MS::Interruptions, MS::AuxiliaryLatitude})
    EXPECT_EQ(r.a.count(k), 1u) << k;
  EXPECT_FALSE(r.sameProjection);
  // All four differences are listed above, yet none is an error between two projections.
  EXPECT_TRUE(r.errors.empty());

  // The same differences under one projection are errors.
  Class c = b;
  // Name, parameters and center are taken from a, so that the codes 3, 4 and 7 come from the other
  // settings alone.
  c.name = a.name;
  c.parameters = a.parameters;
  c.center = a.center;
  r = Analyze(a, c);
  EXPECT_EQ(r.errors, (Found{{MS::BoundaryPolicy, 3}, {MS::AuxiliaryLatitude, 4}, {MS::Interruptions, 7}}));

  // Distortion maps whose specifications differ cannot become a blended projection.
  a.kind = b.kind = MapPageItemChurnDescriptor::kDistortionMap;
  b.distortionSpec = std::make_shared<DistortionSpec>(DistortionSpec::areal, DistortionSpec::logarithmic, 7, 1,
                                                      vrm::Radians(0), vrm::Radians(1), 0.5, 2);
  r = Analyze(a, b);
  EXPECT_EQ(r.errors, (Found{{MS::DistortionSpec, 14}}));
}

// Parameters that cannot blend turn one projection into two for the checks that follow. Each case
// has both a boundary difference, an error only for one projection, and a distortion difference,
// an error only for two, so the code found tells which way the analysis went.
TEST(BlendedProjectionDifferences, ParametersThatCannotBlendMakeTwoProjections) {
  Class a = Sinusoidal(), b = a;
  b.boundarySpec = std::make_shared<NullUserPathSpec>();  // a global against none would be error 3
  a.kind = b.kind = MapPageItemChurnDescriptor::kDistortionMap;
  b.distortionSpec = std::make_shared<DistortionSpec>(DistortionSpec::mixed, DistortionSpec::linear, 3, 0,
                                                      vrm::Radians(0), vrm::Radians(1), 0.5, 2);
  struct Case {
    std::shared_ptr<const ProjectionParameterArray> pa, pb;
    double t;
    // True if the analysis must clear the flag, which starts as true because the names are equal.
    bool cleared;
  } cases[] = {
      {OneBoolean(true), OneBoolean(false), 0.5, true},            // a Boolean at a fraction: 12
      {OneBoolean(true), std::make_shared<ProjectionParameterArray>(), 0.5, true},  // counts: 11
      {OneBoolean(true), OneBoolean(false), 1.0, false},           // a Boolean at an end blends
  };
  for (const Case& c : cases) {
    a.parameters = c.pa;
    b.parameters = c.pb;
    const Analysis r = Analyze(a, b, c.t);
    EXPECT_EQ(r.a.count(MS::ProjectionParameters), 1u);
    // At 0.5 a Boolean has no value between true and false, so the flag is cleared; at 1.0 one end
    // is taken and the flag stays.
    EXPECT_EQ(r.sameProjection, !c.cleared) << c.t;
    if (c.cleared)
      EXPECT_EQ(r.errors, (Found{{MS::DistortionSpec, 14}}));
    else
      EXPECT_EQ(r.errors, (Found{{MS::BoundarySpec, 3}}));
  }
}

// The distortion specification is compared only if the first map is a distortion map, so swapping
// the arguments changes the result.
TEST(BlendedProjectionDifferences, DistortionOnlyForADistortionMapA) {
  Class a = Sinusoidal(), b = a;
  b.kind = MapPageItemChurnDescriptor::kDistortionMap;
  b.distortionSpec = std::make_shared<DistortionSpec>(DistortionSpec::areal, DistortionSpec::infinite, 9, 1,
                                                      vrm::Radians(0), vrm::Radians(1), 0.5, 2);
  Analysis r = Analyze(a, b);
  // b has a specification of its own, but a is no distortion map, so only the kind differs.
  EXPECT_EQ(r.Keys(), std::vector<MS::Key>{MS::DescriptorKind});
  EXPECT_EQ(r.errors, (Found{{MS::DescriptorKind, 8}}));
  // With the distortion map first, its specification is listed as well.
  r = Analyze(b, a);
  EXPECT_EQ(r.Keys(), (std::vector<MS::Key>{MS::DistortionSpec, MS::DescriptorKind}));
}

// Changes many settings at once to show which are compared and which of those are errors.
TEST(BlendedProjectionDifferences, SettingErrorsAndUncomparedKeys) {
  Class a = Sinusoidal(), b = a;
  b.databases.resize(1);
  b.quality = 2;
  b.tissotIndicatrices = 1;
  b.lineStyles = WideLines();
  // Different scales are listed as a difference but bring no error.
  b.SetScale(1 / 25e6);
  a.SetScale(1 / 50e6);
  // Size and undistorted location are no differences.
  b.requestedSize = Vector2(10, 10);
  b.undistortedLocationSet = true;
  const Analysis r = Analyze(a, b);
  // The keys stand in map order, not in the order of the assignments above.
  EXPECT_EQ(r.Keys(), (std::vector<MS::Key>{MS::NominalScale, MS::Databases, MS::LineStyles, MS::RenderQuality,
                                            MS::TissotIndicatrices}));
  EXPECT_EQ(r.errors, (Found{{MS::Databases, 5}, {MS::LineStyles, 6}, {MS::RenderQuality, 9}, {MS::TissotIndicatrices, 10}}));
  EXPECT_DOUBLE_EQ(boost::any_cast<double>(r.a.at(MS::NominalScale)), 1 / 50e6);
}

// The maps are filled by hand with plain integers, which are not what the check expects under the
// graticule key. The exception must say which key was at fault.
TEST(BlendedProjectionDifferences, AValueOfTheWrongTypeNamesItsKey) {
  DifferenceMap a{{MS::Graticule, 3}}, b{{MS::Graticule, 4}};
  Recorder recorder;
  // The flag is passed by reference, so it needs a variable.
  bool same = true;
  try {
    BlendedProjection::DifferenceErrors(a, b, UnitInterval(0.5), recorder, same);
    // Reached only if nothing was thrown.
    FAIL();
  } catch (const Formatting::Exception& e) {
    // The space after the 7 keeps a longer number such as 70 from matching.
    EXPECT_NE(std::string(e.what()).find("key 7 "), std::string::npos) << e.what();
  }
}

// Codes without a message of their own share one text. The two point comparisons are pinned
// between a distance that passes and one that does not.
TEST(BlendedProjectionDifferences, UnknownCodesAndClosePoints) {
  for (uint32_t code : {0u, 1u, 16u})
    EXPECT_STREQ(BlendedProjection::Error(code).what(), "Blended projection: unknown error");
  const Vector2 o(1, 2);
  // The limit of Close lies between 1e-8 and 1e-6, that of FairlyClose between 1.2 and 1.3.
  EXPECT_TRUE(BlendedProjection::Close(o, Vector2(1 + 1e-8, 2)));
  EXPECT_FALSE(BlendedProjection::Close(o, Vector2(1, 2 + 1e-6)));
  EXPECT_TRUE(BlendedProjection::FairlyClose(o, Vector2(1 + 1.2, 2)));
  EXPECT_FALSE(BlendedProjection::FairlyClose(o, Vector2(1, 2 - 1.3)));
}

namespace {

// Lines for each map, split into the differences that forbid the blend and the others.
struct Report {
  std::vector<UTF8String> errorsA, othersA, errorsB, othersB;
};

Report ReportOf(const Class& a, const Class& b, double t = 0.5) {
  Report r;
  // The order of the output vectors is errors then others, first for a and then for b. All four
  // have the same type, so the compiler would not notice a swap.
  BlendedProjection::Difference(a, b, r.errorsA, r.othersA, r.errorsB, r.othersB, UnitInterval(t));
  return r;
}

typedef std::vector<UTF8String> Lines;

// This text is compared character by character, spacing included, and stands in the report of both
// maps because it shows no value.
const char* const kDatabases =
    "Databases: Due to the complexity of database descriptions, they are not shown here. Use Copy Attributesfrom "
    "the Map menu to copy the databases from one map, then Paste Attributes to copy them into theother map so that "
    "the two maps have the same databases.\n";
const char* const kLineStyles =
    "Line styles: Due to the complexity of line style descriptions, they are not shown here. Use Copy "
    "Attributesfrom the Map menu to copy the line styles from one map, then Paste Attributes to copy them into "
    "theother map so that the two maps have the same line styles.\n";

}  // namespace

TEST(BlendedProjectionReport, IdenticalMapsAndScales) {
  Class a = Sinusoidal(), b = a;
  Report r = ReportOf(a, b);
  EXPECT_TRUE(r.errorsA.empty() && r.othersA.empty() && r.errorsB.empty() && r.othersB.empty());

  a.SetScale(1 / 50e6);
  b.SetScale(1 / 25e6);
  r = ReportOf(a, b);
  EXPECT_TRUE(r.errorsA.empty() && r.errorsB.empty());
  // The scale is shown as the reciprocal with grouped digits: 1 / 50e6 becomes 1: 50,000,000. Each
  // list shows the value of its own map.
  EXPECT_EQ(r.othersA, Lines{UTF8String("Nominal scale = 1: 50,000,000")});
  EXPECT_EQ(r.othersB, Lines{UTF8String("Nominal scale = 1: 25,000,000")});
}

// Both error lists have the same lines in the same order. The database and line style texts are
// equal, while the other lines show the value of the map they belong to.
TEST(BlendedProjectionReport, ErrorsAndOtherDifferences) {
  Class a = Sinusoidal(), b = WorldMapRecordOf("plate carrée");
  b.databases.resize(1);
  b.lineStyles = WideLines();
  b.quality = 2;
  b.kind = MapPageItemChurnDescriptor::kDistortionMap;
  b.cropping = Crop(1);
  const Report r = ReportOf(a, b);
  const Lines errors{UTF8String(kDatabases), UTF8String(kLineStyles), UTF8String("Render quality: proof\n"),
                     UTF8String("Post-projection cropping: no"), UTF8String("Raster versus distortion map: raster\n")};
  EXPECT_EQ(r.errorsA, errors);
  const Lines errorsB{UTF8String(kDatabases), UTF8String(kLineStyles), UTF8String("Render quality: final\n"),
                      UTF8String("Post-projection cropping: yes"),
                      UTF8String("Raster versus distortion map: distortion map\n")};
  EXPECT_EQ(r.errorsB, errorsB);
  // Calling front() on an empty vector is undefined, so the test stops here if there is nothing to
  // look at.
  ASSERT_FALSE(r.othersA.empty());
  EXPECT_EQ(r.othersA.front(), UTF8String("Map projection: sinusoidal"));
  EXPECT_EQ(r.othersB.front(), UTF8String("Map projection: plate carrée"));
}

TEST(BlendedProjectionReport, ParametersShowWhatDiffers) {
  // Builds two named real parameters, so that a pair of arrays can agree in one and differ in the
  // other.
  auto two = [](double x, double y) {
    auto p = std::make_shared<ProjectionParameterArray>();
    p->push_back(std::make_shared<RealParameterValue>(UTF8String("Ratio"), x), true, true);
    p->push_back(std::make_shared<RealParameterValue>(UTF8String("Height"), y), true, true);
    return p;
  };
  UTF8String s;
  // Ratio is 1 on both sides, so its name stays and its value is left blank; Height differs and
  // shows the value of the first array.
  BlendedProjection::FormatParameters(*two(1, 2.5), *two(1, 3), s);
  EXPECT_EQ(s, UTF8String("Parameters:\n\tRatio: \n\tHeight: 2.5\n"));
  // Different counts show every value.
  BlendedProjection::FormatParameters(*two(1, 2.5), *OneBoolean(true), s);
  EXPECT_EQ(s, UTF8String("Parameters:\n\tRatio: 1\n\tHeight: 2.5\n"));
  // The first argument is the one that is written. The string is replaced on each call, so s can
  // be used again without clearing.
  BlendedProjection::FormatParameters(*OneBoolean(true), *two(1, 2), s);
  EXPECT_EQ(s, UTF8String("Parameters:\n\tFlag: true\n"));
}

// A difference in the pruning latitude alone, 30 against 20 degrees, leaves just the heading.
TEST(BlendedProjectionReport, GraticulePruning) {
  const auto g = Graticule::New(15, 15);
  // Both are cloned before any pruning is set, so the three graticules differ only in the calls
  // below.
  auto h = g->Clone(), off = g->Clone();
  g->SetPrimaryPruningNorth(true, 3, vrm::DegreesLatitude(30));
  h->SetPrimaryPruningNorth(true, 3, vrm::DegreesLatitude(20));
  off->SetPrimaryPruningNorth(false, 3, vrm::DegreesLatitude(30));
  UTF8String s;
  BlendedProjection::FormatGraticule(*g, *h, s);
  EXPECT_EQ(s, UTF8String("Graticule:\n"));
  // Pruning on against off is shown, with count and latitude on the side that prunes.
  BlendedProjection::FormatGraticule(*off, *g, s);
  // The side that does not prune shows no count or latitude.
  EXPECT_EQ(s, UTF8String("Graticule:\n\tNorth primary pruning: off\n"));
  BlendedProjection::FormatGraticule(*g, *off, s);
  // Searching backwards from position 0 can match only at the start, so this tests a prefix and
  // leaves the wording of the latitude open.
  EXPECT_EQ(s.Units().rfind("Graticule:\n\tNorth primary pruning: on; retain every 3 meridians, pruning to ", 0), 0u)
      << s.Units();

  Class a = Sinusoidal(), b = a;
  a.graticule = g;
  b.graticule = h;
  const Report r = ReportOf(a, b);
  // The graticule line is still reported, although it has no details under its heading.
  EXPECT_EQ(r.othersA, Lines{UTF8String("Graticule:\n")});
}

TEST(BlendedProjectionReport, SmallValueTexts) {
  EXPECT_EQ(Formatting::Bool(true), UTF8String("true"));
  EXPECT_EQ(Formatting::YesNo(false), UTF8String("no"));
  EXPECT_EQ(Formatting::OnOff(true), UTF8String("on"));
  const char* kinds[] = {"none", "Douglas-Peucker", "Visvalingam-Whyatt", "Unknown"};
  // 3 stands for a value beyond the named kinds, which gives Unknown.
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(Formatting::GeneralizationKinds(k), UTF8String(kinds[k]));
  UTF8String s;
  BlendedProjection::FormatAuxiliaryLatitude(AuxiliaryLatitudes::Authalic, s);
  EXPECT_EQ(s, UTF8String("Auxiliary latitude: authalic\n"));
  // Only the elements that differ are written, with the values of the first matrix: b is 0 against
  // 0.5 and d is 1 against 2.
  BlendedProjection::FormatTransformation({1, 0, 0, 1}, {1, 0.5, 0, 2}, s);
  EXPECT_EQ(s, UTF8String("Scale and rotation: transformation matrix b = 0; transformation matrix d = 1\n"));
  BlendedProjection::FormatInterruption(IInterruption::NewBoggs(), s);
  EXPECT_EQ(s, UTF8String("Interruption: Boggs\n"));
  BlendedProjection::FormatUserBoundary(NullUserPathSpec(), s);
  EXPECT_EQ(s, UTF8String("User boundary: empty\n"));
}

namespace {

// V must be named by the caller, while T follows from the argument. The parameter name is the same
// for each type, so two arrays from here differ only in type or value.
template <class V, class T>
std::shared_ptr<const ProjectionParameterArray> OneOf(T value) {
  auto p = std::make_shared<ProjectionParameterArray>();
  p->push_back(std::make_shared<V>(UTF8String("Value"), value), true, true);
  return p;
}

}  // namespace

// The analysis agrees with the blend itself: no error and one projection exactly when
// the blend makes one projection's map, and parameters that cannot mix are the blend's
// own errors 11 or 12.
TEST(BlendedProjectionDifferences, AgreeWithTheBlend) {
  // Each case changes a fresh pair of equal maps and names no expected outcome: the analysis and
  // the blend only have to agree.
  struct Case {
    const char* what;
    std::function<void(Class&, Class&)> change;
    double t;
  };
  // Boxes differ only in their northern edge.
  auto box = [](double north) {
    return std::make_shared<CornersUserPathSpec>(vrm::DegreesLatitude(north), vrm::DegreesLatitude(-40),
                                                 vrm::DegreesLongitude(-60), vrm::DegreesLongitude(60));
  };
  // The blend of two projections traces both maps' outlines.
  Class base = Sinusoidal(), other = WorldMapRecordOf("plate carrée");
  // Refreshed before the loop, because the maps of each case are copied from these two.
  base.Refresh();
  other.Refresh();
  // The two integer cases differ in their midpoint at 0.5: 1 and 2 give 1.5, which is no integer,
  // while 1 and 3 give 2.
  const Case cases[] = {
      {"identical", [](Class&, Class&) {}, 0.5},
      {"Booleans at a fraction", [](Class& a, Class& b) { a.parameters = OneBoolean(true), b.parameters = OneBoolean(false); }, 0.5},
      {"Booleans at an end", [](Class& a, Class& b) { a.parameters = OneBoolean(true), b.parameters = OneBoolean(false); }, 1},
      {"integers between", [](Class& a, Class& b) { a.parameters = OneOf<IntegerParameterValue>(1), b.parameters = OneOf<IntegerParameterValue>(2); }, 0.5},
      {"integers meeting", [](Class& a, Class& b) { a.parameters = OneOf<IntegerParameterValue>(1), b.parameters = OneOf<IntegerParameterValue>(3); }, 0.5},
      {"reals", [](Class& a, Class& b) { a.parameters = OneOf<RealParameterValue>(1.0), b.parameters = OneOf<RealParameterValue>(2.0); }, 0.3},
      {"counts", [](Class& a, Class& b) { a.parameters = OneBoolean(true), b.parameters = OneOf<RealParameterValue>(2.0); }, 0.5},
      {"one cropping", [](Class& a, Class&) { a.cropping = Crop(1); }, 0.5},
      {"two croppings", [](Class& a, Class& b) { a.cropping = Crop(1), b.cropping = Crop(2); }, 0.5},
      {"globe against none", [](Class&, Class& b) { b.boundarySpec = std::make_shared<NullUserPathSpec>(); }, 0.5},
      {"two boxes", [&](Class& a, Class& b) { a.boundarySpec = box(40), b.boundarySpec = box(50); }, 0.5},
      {"other projection", [&](Class&, Class& b) { b = other; }, 0.5},
  };
  for (const Case& c : cases) {
    Class a = base, b = a;
    c.change(a, b);
    const Analysis r = Analyze(a, b, c.t);
    // Stays false if the blend throws, so a refused blend must match either an error or a cleared
    // flag in the analysis.
    bool oneProjection = false;
    try {
      const auto blended = BlendedProjection::Make(a, b, UnitInterval(c.t));
      // An empty blendedProjection means that the result is still a map of one projection.
      oneProjection = !blended->blendedProjection;
    } catch (const BlendedProjection::Error& e) {
      // Equal names with the flag cleared mean that the analysis found parameters that cannot mix,
      // so the blend has to fail for that same reason.
      if (!r.sameProjection && SameProjection(a.name, b.name)) {
        EXPECT_TRUE(e.Code() == 11 || e.Code() == 12) << c.what << " " << e.Code();
      }
    }
    // Checked after a throw too, so each case is compared whichever way the blend ended.
    EXPECT_EQ(r.errors.empty() && r.sameProjection, oneProjection) << c.what;
  }
}
