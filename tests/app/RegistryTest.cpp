// The static registrations of every source file reach the test binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "IPersistable.h"
#include "Model.h"
#include "TestStuff.h"

namespace {
// Counts the entries with exactly this name, so that callers can tell a registration that is
// missing (0) from one made twice (2). The characters are compared, not the pointers, because
// equal literals in different source files may have different addresses.
std::size_t Registrations(const char* name) {
  std::size_t n = 0;
  for (const auto& e : TestCollector::Registered())
    if (std::strcmp(e.name, name) == 0) ++n;
  return n;
}
}  // namespace

// Checks that the self-tests are registered, without running them and without regard to their
// order. The checks don't stop at a failure, so one run lists every name that is missing.
TEST(Registries, SelfTestsOfTheBuiltFilesAreRegistered) {
  const char* expected[] = {
      "TestArchiveFile", "testJacobiPolynomial", "SphericalCartesianConversionTest", "LoadedDatumsTest",
      "TestFindMatchingDatum", "TestConvertDatum", "TestFile", "TestReadOnlyMemFile", "GraphicMatrixTester",
      "Matrix22Tester", "Testset", "TestSmallPRNG", "TestHash", "TestIPersistable", "TestToXML", "TestFromXML",
      "TestLink", "PolynomialCoefficientsTest", "testJacobiPolynomialZero", "testBeta", "testBinet",
      "testGammaRatio", "testStirling", "testBesselzeros", "testGaussJacobiWeights", "exp2 vs vrm::Exp2",
      "log1p vs vrm::Ln1PlusX", "expm1 vs vrm::ExpXMinus1", "log2 vs vrm::Log2", "log vs vrm::Ln",
      "log10 vs vrm::Log10", "exp vs vrm::Exp", "sin vs vrm::Sin", "cos vs vrm::Cos", "tan vs vrm::Tan",
      "asin vs vrm::Asin", "acos vs vrm::Acos", "atan vs vrm::Atan", "sinh vs vrm::Sinh", "cosh vs vrm::Cosh",
      "acosh vs vrm::Acosh", "TestMakeUTF8BasedOnBOM", "TestWKT", "TestStringPrintf", "TestFormattingSubstitute",
      "TestList", "TestRemoveWhitespace", "TestSplit", "TestDMSLatitude", "TestDMSLongitude",
      "TestPersistIsLittleEndian", "TestPersistScalarsAsDoubles", "TestRoundTripPersistTypes", "TestPixelArchive",
      "TestLZJB", "TypesetTest",
      "Varmolt2DocumentTest",
      "TestPathStringManager", "TestPath", "TestCoverageDefinitionSimple", "TestNameMatchesPattern",
      "TestRewriteBadWildcardSequences",
      "TestTileBackingFile", "TestTileCache", "TestHilbert", "TestOptimal", "TestDecimateSSE2<unsigned char,2>",
      "TestDecimateSSE2<unsigned char,4>", "TestDecimateSSE2<unsigned short,2>", "TestDecimateSSE2<unsigned short,4>",
      "TestRotationsAndCartesianSphericalConversions", "TestGenerateClockwisePointsAroundSphericalOrigin",
      "TestExplicitBoundaryForDebugging", "TestRegularBoundaryGeometries", "TestIrregularBoundaryGeometries",
      "TestTouchingBoundaryGeometries", "TestUserPathSpecs",
      "TestBilinearComputeGoodMapping", "TestBilinearComputeBoxMapping", "TestSSE2Bilinear8888Resize",
      "TestRasterDatabaseReader", "TestMemoizedUnaryFunction", "TestTissotAndJacobian", "TiltTest"};
  // Exactly one is required: 0 means that the registration didn't reach this binary, and 2 that it
  // was made twice or that another test took the same name.
  for (const char* name : expected) EXPECT_EQ(Registrations(name), 1u) << name;
  // Registered by both the formatting and the parsing tests.
  for (const char* name : {"TestInt", "TestUnsigned", "TestDouble", "TestDMS"}) EXPECT_EQ(Registrations(name), 2u) << name;
  // The graphics-port and display-list tests.
  for (const char* name : {"TestDisplayList", "TestGraphicsPortRecorder", "TestOptimizingGraphicsPort", "TestTextMeasurer"})
    EXPECT_EQ(Registrations(name), 1u) << name;
}

// Benchmarks are looked up by name, and those that belong together must also stand next to each
// other. Persistable classes are only asked for by identifier, so their order doesn't matter here.
TEST(Registries, BenchmarksAndPersistableClassesAreRegistered) {
  // The names are copied into strings so that std::find compares text; on plain character pointers
  // it would compare addresses.
  std::vector<std::string> names;
  for (const auto& e : BenchmarkCollector::Registered()) names.push_back(e.name);
  for (const char* name : {"exp2", "vrm::Exp2", "atanh", "vrm::Atanh", "BenchSScanF", "BenchSpirit"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  // The tiled-image benchmarks, in this order.
  const auto memcpyBench = std::find(names.begin(), names.end(), "BenchMegaPixelMemCpy");
  // Both checks must come before the lookup at [1], and in this order: the end iterator may not be
  // advanced, and a match in the last place has no neighbour to read.
  ASSERT_NE(memcpyBench, names.end());
  ASSERT_NE(memcpyBench + 1, names.end());
  EXPECT_EQ(memcpyBench[1], "BenchMegaPixelGetRect");
  // The decimation benchmarks, scalar then vector, in layout order.
  const std::vector<std::string> decimation = {
      "BenchDecimateScalarInCache<unsigned char,2>",  "BenchDecimateScalarInCache<unsigned char,4>",
      "BenchDecimateScalarInCache<unsigned short,2>", "BenchDecimateScalarInCache<unsigned short,4>",
      "BenchDecimateSSE2InCache<unsigned char,2>",    "BenchDecimateSSE2InCache<unsigned char,4>",
      "BenchDecimateSSE2InCache<unsigned short,2>",   "BenchDecimateSSE2InCache<unsigned short,4>"};
  const auto first = std::find(names.begin(), names.end(), decimation.front());
  // One check covers two failures. If the first name is absent, first equals end() and the
  // distance is 0, which is less than 8; if the list stops partway through the run, the distance
  // is also too short. Either way the test ends before first + 8 could pass the end. The distance
  // is signed, hence the cast.
  ASSERT_LE(decimation.size(), std::size_t(names.end() - first));
  // Comparing the eight names as one block requires them to be adjacent: another benchmark
  // registered between two of them fails the test, as does a swap.
  EXPECT_EQ(std::vector<std::string>(first, first + decimation.size()), decimation);
  // The resize benchmarks, scalar then vector.
  const auto scalarResize = std::find(names.begin(), names.end(), "BenchScalarBilinear8888Resize");
  // The same two guards as for the copy benchmark, needed before the entry after the match is
  // read.
  ASSERT_NE(scalarResize, names.end());
  ASSERT_NE(scalarResize + 1, names.end());
  EXPECT_EQ(scalarResize[1], "BenchSSE2Bilinear8888Resize");
  for (const char* id : {"Graticule::Impl", "Datum", "LineStyles"}) EXPECT_TRUE(IPersistable::IsClassRegistered(ClassID(id))) << id;
  // The parameter filters, values and array, and the distortion specification: 31 classes.
  for (const char* id :
       {"BooleanFilter", "CharacterFilter", "WholeFilter", "IntegerFilter", "StringFilter", "RealFilter",
        "DegreesFilter", "RadiansFilter", "SphericalFilter", "CartesianFilter", "StandardParallelFilter",
        "StandardParallelWithPolesFilter", "NilParameterValue", "StaticTextParameterValue", "StringParameterValue",
        "BooleanParameterValue", "ArcDistanceParameterValue", "LatitudeParameterValue", "LongitudeParameterValue",
        "SphericalPointParameterValue", "CharacterParameterValue", "WholeParameterValue", "IntegerParameterValue",
        "DegreesParameterValue", "RadiansParameterValue", "RealParameterValue", "CartesianParameterValue",
        "EnumerationParameterValue", "UnionParameterValue", "ProjectionParameterArray", "DistortionSpec"})
    EXPECT_TRUE(IPersistable::IsClassRegistered(ClassID(id))) << id;
  // This identifier must stay unregistered. It also shows that the lookup can answer no, without
  // which the positive checks around it would mean little.
  EXPECT_FALSE(IPersistable::IsClassRegistered(ClassID("ParametricFilter")));
  // The pseudoconic and Mercator families' filters.
  for (const char* id : {"HeartFittingFilter", "GoresKFilter", "MercatorZoneFilter", "MercatorNominalScale"})
    EXPECT_TRUE(IPersistable::IsClassRegistered(ClassID(id))) << id;
  // The pseudocylindric family's filters built so far.
  EXPECT_TRUE(IPersistable::IsClassRegistered(ClassID("HEALPixFilter")));
  // The lenticular family's filters built so far.
  for (const char* id : {"EckertFittingFilter", "HammerFittingFilter", "DravecFittingFilter", "DravecCurvatureFilter"})
    EXPECT_TRUE(IPersistable::IsClassRegistered(ClassID(id))) << id;
  // The azimuthal family's filters, the polygon's under "PolyonFilter".
  for (const char* id : {"AiryRadiusFilter", "BreusingOptimFilter", "FisheyeMagnificationFilter",
                         "FisheyeSpreadFilter", "MillerRadiusFilter", "MillerEastWestFilter", "MillerNorthSouthFilter",
                         "StarFilter", "PolyonFilter"})
    EXPECT_TRUE(IPersistable::IsClassRegistered(ClassID(id))) << id;
  // The conformal family's filters.
  for (const char* id : {"EllipticModularFilter", "LagrangeMeridianFilter"})
    EXPECT_TRUE(IPersistable::IsClassRegistered(ClassID(id))) << id;
  // Rings, user paths and the five boundary specifications.
  for (const char* id : {"SmallCirclesPath", "UserPath", "GlobalUserPathSpec", "NullUserPathSpec", "CornersUserPathSpec",
                         "SmallCircleUserPathSpec", "XMLUserPathSpec"})
    EXPECT_TRUE(IPersistable::IsClassRegistered(ClassID(id))) << id;
  // The interruptions, the partial equatorial one under its own identifier.
  for (const char* id : {"IInterruption::Nil", "IInterruption::Equatorial", "IInterruption::Rosette",
                         "IInterruption::Philbrick", "IInterruption::PartialEquatorial"})
    EXPECT_TRUE(IPersistable::IsClassRegistered(ClassID(id))) << id;
}

// Requires the seven names to follow each other directly in the registry. Where the block starts
// is left open, so tests registered before or after it don't matter here.
TEST(Registries, BoundarySelfTestsInTheirOrder) {
  std::vector<std::string> names;
  for (const auto& e : TestCollector::Registered()) names.push_back(e.name);
  const std::vector<std::string> boundary = {
      "TestRotationsAndCartesianSphericalConversions", "TestGenerateClockwisePointsAroundSphericalOrigin",
      "TestExplicitBoundaryForDebugging", "TestRegularBoundaryGeometries", "TestIrregularBoundaryGeometries",
      "TestTouchingBoundaryGeometries", "TestUserPathSpecs"};
  const auto first = std::find(names.begin(), names.end(), boundary.front());
  // A missing first name gives a distance of 0 and fails here, as does a list that ends before
  // seven names; the range built below therefore stays within the vector.
  ASSERT_LE(boundary.size(), std::size_t(names.end() - first));
  // Whole vectors are compared, so a failure prints the order found beside the order expected.
  EXPECT_EQ(std::vector<std::string>(first, first + boundary.size()), boundary);
}

// Checks two pairs of neighbours and the absence of two names. Nothing is said about where the
// pairs stand relative to each other.
TEST(Registries, FoundationSelfTestsInTheirFilesOrder) {
  std::vector<std::string> names;
  for (const auto& e : TestCollector::Registered()) names.push_back(e.name);
  // Gives the first entry with this name, or end() if there is none. It refers to names directly,
  // so its iterators can be compared with names.end() and with one another as long as names isn't
  // changed after this point.
  auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name); };
  // Both elements deduce to a pair of const char*, which the braced list needs, since all its
  // elements must have one type.
  for (auto [first, second] : {std::pair{"TestSmallPRNG", "TestHash"}, std::pair{"TestPixelArchive", "TestLZJB"}}) {
    // The position must be a real entry before 1 is added to it below, because advancing end() is
    // undefined.
    ASSERT_NE(at(first), names.end()) << first;
    EXPECT_EQ(at(first) + 1, at(second)) << first << " then " << second;
  }
  // Kept in the code, run only by name.
  for (const char* name : {"testAcos", "TestGeodesics"}) EXPECT_EQ(Registrations(name), 0u) << name;
}

// These classes are looked up through ModelObject, whose list of identifiers is recorded
// separately from that of IPersistable.
TEST(Registries, DocumentClassesThatHaveLanded) {
  const char* classes[] = {"CPoly",    "DBSegmentPageItem", "DocPrefs",      "Document",      "Group",
                           "MapPageItem", "PImage",         "TextPageItem", "VectorTestItem"};
  // Identifiers are collected in the order of the array above, not in registry order, so this test
  // is about presence only.
  std::vector<std::string> landed;
  for (const char* id : classes)
    if (ModelObject::IsClassRegistered(ClassID(id))) landed.push_back(id);
  // The two lists are equal only if all nine classes were found. Comparing them whole, instead of
  // checking each class, makes a failure print which ones are there: without "Group", the left
  // side shows the other eight.
  EXPECT_EQ(landed, std::vector<std::string>(std::begin(classes), std::end(classes)));
}
