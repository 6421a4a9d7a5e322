// The order of every registry, as "registry-order.txt" records it: how the source files
// are grouped into libraries and linked must not change it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "IPersistable.h"
#include "LineStyles.h"
#include "Model.h"
#include "ProjectionManager.h"
#include "TestStuff.h"

namespace {

// VARMOLT_SOURCE_DIR has to be a string literal for this concatenation to compile. The path is
// fixed at build time, so the record is found in the source tree whatever directory the test runs
// from.
const char* const kRecordPath = VARMOLT_SOURCE_DIR "/tests/app/registry-order.txt";

// The registries, one "# heading" and one line an entry each.
std::string CurrentOrder() {
  // This text is both what gets recorded and what gets compared, so a change to a heading, a
  // separator or the order of the sections makes the existing record fail until it is recorded
  // again. Entries are written in the order the registries hand them out; sorting them here would
  // hide the very changes the test looks for.
  std::ostringstream out;
  out << "# projection makers\n";
  std::vector<ProjectionDescriptorPtr> descriptors;
  ProjectionRegistry::Instance().GetAllProjectionDescriptors(descriptors);
  for (const ProjectionDescriptorPtr& descriptor : descriptors) out << descriptor->FullName().Units() << "\n";
  out << "# persistable classes\n";
  for (const ClassID& id : IPersistable::RegisteredClassIDs()) out << id.Units() << "\n";
  out << "# model-object classes\n";
  for (const ClassID& id : ModelObject::RegisteredClassIDs()) out << id.Units() << "\n";
  out << "# self-tests\n";
  // The file goes beside the name because a name alone need not be unique: "TestInt", for one, is
  // registered twice, and a swap of its two entries shows only in the file column.
  for (const TestCollector::Entry& entry : TestCollector::Registered()) out << entry.name << "\t" << entry.file << "\n";
  out << "# benchmarks\n";
  for (const BenchmarkCollector::Entry& entry : BenchmarkCollector::Registered())
    out << entry.name << "\t" << entry.file << "\n";
  return out.str();
}

}  // namespace

TEST(Registries, EveryRegistryKeepsItsRecordedOrder) {
  const std::string current = CurrentOrder();
  // Setting the variable to any value, even an empty one, rewrites the record. The temporary
  // stream is flushed and closed at the end of this statement, so the read below sees the new
  // text. Binary mode on both sides keeps "\n" untranslated on every platform.
  if (std::getenv("VARMOLT_RECORD_REGISTRY_ORDER")) std::ofstream(kRecordPath, std::ios::binary) << current;
  std::ifstream in(kRecordPath, std::ios::binary);
  ASSERT_TRUE(in) << kRecordPath;
  std::ostringstream recorded;
  recorded << in.rdbuf();
  // Line by line, so that a failure names the first entry out of place.
  std::istringstream want(recorded.str()), got(current);
  std::string wantLine, gotLine;
  for (int line = 1; std::getline(want, wantLine); ++line) {
    ASSERT_TRUE(std::getline(got, gotLine)) << "missing from line " << line << ": " << wantLine;
    ASSERT_EQ(gotLine, wantLine) << "line " << line;
  }
  // The loop ends when the record runs out, before it takes another current line, so whatever is
  // left here is an unrecorded entry. Only the first such entry is named.
  EXPECT_FALSE(std::getline(got, gotLine)) << "not recorded: " << gotLine;
}

TEST(Registries, StockStylePathsAreInternedOnce) {
  using StyleHierarchy::PathStringManager;
  namespace S = StockStylePath;
  // Pointers are held so that the checks look at the shared constants themselves, not at copies.
  // The texts are spelled out because a constant's name doesn't always give its path:
  // kMetricLineFlationIsocol stands for "Metric line/Areal inflation isocol".
  const std::pair<const StyleHierarchy::Path*, const char*> stock[] = {
      {&S::kCoverage, "Coverage"},
      {&S::kCoverageCity, "Coverage/City"},
      {&S::kCoverageDrainage, "Coverage/Drainage"},
      {&S::kCoverageDrainageLake, "Coverage/Drainage/Lake"},
      {&S::kCoverageDrainageRiver, "Coverage/Drainage/River"},
      {&S::kCoverageGraticule, "Coverage/Graticule"},
      {&S::kCoverageOcean, "Coverage/Ocean"},
      {&S::kCoverageOceanCoast, "Coverage/Ocean/Coast"},
      {&S::kCoveragePoliticalBoundaryInternationalDeFacto, "Coverage/Political boundary/International de facto"},
      {&S::kCoveragePoliticalBoundaryProvincial, "Coverage/Political boundary/Provincial"},
      {&S::kCoveragePoliticalBoundarySubprovincial, "Coverage/Political boundary/Subprovincial"},
      {&S::kCoverageUnspecified, "Coverage/Unspecified"},
      {&S::kGraticule, "Graticule"},
      {&S::kGraticuleMeridian, "Graticule/Meridian"},
      {&S::kGraticuleMeridianAdditional, "Graticule/Meridian/Additional"},
      {&S::kGraticuleMeridianNormal, "Graticule/Meridian/Normal"},
      {&S::kGraticuleMeridianPrimeMeridian, "Graticule/Meridian/Prime meridian"},
      {&S::kGraticuleParallel, "Graticule/Parallel"},
      {&S::kGraticuleParallelAdditional, "Graticule/Parallel/Additional"},
      {&S::kGraticuleParallelEquator, "Graticule/Parallel/Equator"},
      {&S::kGraticuleParallelNormal, "Graticule/Parallel/Normal"},
      {&S::kGraticuleParallelPolarCircle, "Graticule/Parallel/Polar circle"},
      {&S::kGraticuleParallelTropic, "Graticule/Parallel/Tropic"},
      {&S::kMap, "Map"},
      {&S::kMapBoundary, "Map/Boundary"},
      {&S::kMetricLine, "Metric line"},
      {&S::kMetricLineSmallCircle, "Metric line/Small circle"},
      {&S::kMetricLineGreatCircle, "Metric line/Great circle"},
      {&S::kMetricLineGeodesic, "Metric line/Geodesic"},
      {&S::kMetricLineRhumb, "Metric line/Rhumb"},
      {&S::kMetricLinePointLocation, "Metric line/Point location"},
      {&S::kMetricLineTissotEllipse, "Metric line/Tissot ellipse"},
      {&S::kMetricLineFlationIsocol, "Metric line/Areal inflation isocol"},
      {&S::kMetricLineDeformationIsocol, "Metric line/Angular deformation isocol"},
      {&S::kMetricLineScalarIsocol, "Metric line/Scale isocol"}};
  std::vector<PathStringManager::Token> tokens;
  for (const auto& [path, text] : stock) {
    // A null token ends the test here, since two null tokens would compare equal below and prove
    // nothing.
    ASSERT_NE(path->GetToken(), nullptr) << text;
    EXPECT_EQ(path->GetString().Units(), text);
    // The token is the interned copy of the text, which every later path of it shares.
    EXPECT_EQ(path->GetToken(), PathStringManager::StringToToken(UTF8String(text))) << text;
    EXPECT_EQ(StyleHierarchy::Path(text).GetToken(), path->GetToken()) << text;
    // Different texts must have different tokens. The equality checks above would still pass if
    // every text were given one and the same token.
    for (PathStringManager::Token earlier : tokens) EXPECT_NE(earlier, path->GetToken()) << text;
    tokens.push_back(path->GetToken());
  }
}
