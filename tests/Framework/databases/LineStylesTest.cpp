/*
 * Tests a line style, a set of seven optional properties, and the map that assigns such styles to
 * style paths. The first half covers merging, comparing, drawing and storing one style; the second
 * half covers how a path's effective style is put together from its ancestors, and how a whole map
 * is stored. Drawing is checked through a port that logs its calls as text, and storage through
 * memory buffers compared by byte or read back. A recurring point is that a property's value and
 * its presence are separate: an absent property still has a readable value, but comparison ignores
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GraphicsPortTestSupport.h"
#include "HexBytes.h"
#include "IPersistable.h"
#include "LineStyles.h"
#include "LoggingGraphicsPort.h"
#include "MessageOf.h"
#include "PersistBuffers.h"
#include "PersistIOStream.h"

namespace {

// Present() reports in this order, and ExpectEffective() requires each entry, so a property left
// out here would go unchecked in both.
const LineStyle::Property kAll[] = {LineStyle::kDraw,  LineStyle::kRed,   LineStyle::kGreen, LineStyle::kBlue,
                                    LineStyle::kAlpha, LineStyle::kWidth, LineStyle::kDash};

std::vector<LineStyle::Property> Present(const LineStyle& s) {
  std::vector<LineStyle::Property> present;
  for (auto p : kAll)
    if (s.Has(p)) present.push_back(p);
  return present;
}

// Writing does not validate: a negative or NaN width can be stored, which the tests of refused
// input rely on. The check comes on reading.
PersistMemIOBuffer Stored(const LineStyle& style) {
  return Written([&](PersistOStream& os) { os << style; });
}

// The port calls one operation makes.
template <class Fn>
std::vector<std::string> Calls(Fn&& fn) {
  // A fresh port for each call keeps the log to this one operation. Holders that fn drops have
  // ended their groups by the time the log is read.
  StringLogGraphicsPort port;
  fn(port);
  return Lines(port.GetLog());
}

// The dash is left absent, which is why the expected port calls set an empty one.
LineStyle Drawn(float alpha, float width) {
  return LineStyle().SetDraw(true).SetColor(0.25f, 0.5f, 0.75f).SetAlpha(alpha).SetWidth(width);
}

}  // namespace

TEST(LineStyle, MergeAndIntersection) {
  LineStyle merged;
  // Only the width becomes present. The other getters answer with defaults: colour 0, alpha 1, not
  // drawn, no dash.
  merged.MergeFrom(LineStyle().SetWidth(2));
  EXPECT_EQ(Present(merged), std::vector<LineStyle::Property>{LineStyle::kWidth});
  EXPECT_EQ(merged.Width(), 2);
  EXPECT_EQ(merged.Red(), 0);
  EXPECT_EQ(merged.Alpha(), 1);
  EXPECT_FALSE(merged.Draw());
  EXPECT_TRUE(merged.Dash().empty());

  // Merging from the root down: later present properties win, absent ones change nothing.
  LineStyle path = LineStyle().SetDraw(true).SetColor(1, 0, 0).SetDash({3, 1});
  // Red goes from 1 to 0.5 and draw from true to false, while green, blue and the dash stay as
  // they were.
  path.MergeFrom(LineStyle().SetRed(0.5f).SetDraw(false));
  // Merging a style into itself must change nothing, even though source and target are the same
  // object.
  path.MergeFrom(path);
  EXPECT_EQ(path, LineStyle().SetDraw(false).SetColor(0.5f, 0, 0).SetDash({3, 1}));

  LineStyle both = LineStyle().SetRed(1).SetWidth(1);
  // A property survives only if both sides have it with equal values: red 1 and 1 stays, width 1
  // and 2 goes.
  both.Intersection(LineStyle().SetRed(1).SetWidth(2));
  EXPECT_EQ(Present(both), std::vector<LineStyle::Property>{LineStyle::kRed});
  EXPECT_EQ(both.Width(), 1);  // absent, its value as it was
  // NaN is not equal to itself, so alpha drops out even though both sides have it. Dashes compare
  // as whole lists, so a common beginning is not enough.
  LineStyle nan = LineStyle().SetAlpha(std::nanf("")).SetDash({1, 2});
  nan.Intersection(LineStyle().SetAlpha(std::nanf("")).SetDash({1, 2, 3}));
  EXPECT_TRUE(Present(nan).empty());
}

TEST(LineStyle, EqualityLooksAtPresentValuesOnly) {
  LineStyle a, b;
  // Clear() takes away the presence but leaves the 4 behind, so this comparison would fail if it
  // looked at raw values.
  a.SetWidth(4);
  a.Clear(LineStyle::kWidth);
  EXPECT_EQ(a, b);  // they differ only in an absent value
  // Draw() is false on both sides, yet a property set to false is not the same as one never set.
  EXPECT_NE(LineStyle().SetDraw(false), b);
  EXPECT_NE(LineStyle().SetDash({1, 2}), LineStyle().SetDash({1, 2, 1}));
  EXPECT_NE(LineStyle().SetGreen(std::nanf("")), LineStyle().SetGreen(std::nanf("")));
  // A dash that is present but empty counts as a property, and the order of the setters plays no
  // part.
  EXPECT_EQ(LineStyle().SetBlue(0.5f).SetDash({}), LineStyle().SetDash({}).SetBlue(0.5f));
}

TEST(LineStyle, PortOperations) {
  // These are the calls for the colour at full opacity. The tests below reuse them wherever alpha
  // must not reach the colour itself.
  const std::vector<std::string> opaque = {"set_source_rgba (0.250000, 0.500000, 0.750000, 1.000000)",
                                           "set_line_width (0.750000)", "set_dashes ({}, 0.000000)"};
  const LineStyle half = Drawn(0.5f, 0.75f);
  std::vector<std::string> group = {"begin_transparency_group (0.500000)"};
  group.insert(group.end(), opaque.begin(), opaque.end());
  // Alpha goes to the group, and the colour inside is set with alpha 1; otherwise 0.5 would be
  // applied twice, giving 0.25. The returned holder is a temporary that dies within the statement,
  // so the end of the group is in the log already.
  EXPECT_EQ(Calls([&](IGraphicsPort& p) { EXPECT_TRUE(half.ScopedTransparencyGroupInGraphicsPort(p)); }), [&] {
    auto lines = group;
    lines.push_back("end_transparency_group()");
    return lines;
  }());
  // Both holders live until the lambda returns, so the stroke falls inside the group and the end
  // comes after it.
  EXPECT_EQ(Calls([&](IGraphicsPort& p) {
              const auto holder = half.ScopedTransparencyGroupInGraphicsPort(p);
              const auto copy = holder;
              p.stroke();
            }).back(),
            "end_transparency_group()");  // the group ends with the last copy
  // Without a group, alpha becomes the fourth component of the colour.
  EXPECT_EQ(Calls([&](IGraphicsPort& p) { EXPECT_TRUE(half.ApplyColorWithAlphaInGraphicsPort(p)); }),
            (std::vector<std::string>{"set_source_rgba (0.250000, 0.500000, 0.750000, 0.500000)",
                                      "set_line_width (0.750000)", "set_dashes ({}, 0.000000)"}));
  EXPECT_EQ(Calls([&](IGraphicsPort& p) { EXPECT_TRUE(half.ApplyColorIgnoringAlphaInGraphicsPort(p)); }), opaque);

  // Alpha 0 still applies the opaque colour; the other two set nothing.
  const LineStyle clear = Drawn(0, 0.75f);
  EXPECT_EQ(Calls([&](IGraphicsPort& p) { EXPECT_TRUE(clear.ApplyColorIgnoringAlphaInGraphicsPort(p)); }), opaque);
  EXPECT_TRUE(Calls([&](IGraphicsPort& p) { EXPECT_FALSE(clear.ScopedTransparencyGroupInGraphicsPort(p)); }).empty());
  EXPECT_TRUE(Calls([&](IGraphicsPort& p) { EXPECT_FALSE(clear.ApplyColorWithAlphaInGraphicsPort(p)); }).empty());

  // Not drawn, or width 0: nothing anywhere. A NaN alpha or width is not 0.
  for (const LineStyle& none : {Drawn(1, 0), Drawn(1, 1).SetDraw(false)}) {
    // The three calls share one port, so an empty log proves that none of them set even a width or
    // a dash before giving up.
    EXPECT_TRUE(Calls([&](IGraphicsPort& p) {
                  EXPECT_FALSE(none.ScopedTransparencyGroupInGraphicsPort(p));
                  EXPECT_FALSE(none.ApplyColorIgnoringAlphaInGraphicsPort(p));
                  EXPECT_FALSE(none.ApplyColorWithAlphaInGraphicsPort(p));
                }).empty());
  }
  StringLogGraphicsPort port;
  EXPECT_TRUE(Drawn(std::nanf(""), std::nanf("")).ScopedTransparencyGroupInGraphicsPort(port));
}

TEST(LineStyle, StoredForm) {
  // Only a dash of (2, 1): seven flags, the dash as a standard vector of floats.
  const LineStyle dashed = LineStyle().SetDash({2, 1});
  const PersistMemIOBuffer buffer = Stored(dashed);
  // A round trip would not notice a layout changed in reader and writer alike; comparing bytes
  // does.
  EXPECT_EQ(std::vector<uint8_t>(buffer.fBuffer.begin(), buffer.fBuffer.end()),
            Hex("11 00 01 00 00 03  0F 00 00  0F 00 00  0F 00 00  0F 00 00  0F 00 00  0F 00 00  0F 00 01 "
                "01 00 11 00 00 00 00 03 0D 00 02 00 00 00 00 00 00 00 00 00 00 00 40 00 00 80 3F"));
  // The target starts with a width present. Reading takes away the presence, so the styles compare
  // equal although the 3 is still there.
  LineStyle back = LineStyle().SetWidth(3);
  PersistMemIStream is(buffer);
  is >> back;
  EXPECT_EQ(back, dashed);
  EXPECT_EQ(back.Width(), 3);  // read as absent: the value stays

  const LineStyle full = Drawn(0.5f, 0.25f).SetDash({4, 2, 1, 2});
  LineStyle fullBack;
  const PersistMemIOBuffer fullBuffer = Stored(full);
  PersistMemIStream fullIs(fullBuffer);
  fullIs >> fullBack;
  EXPECT_EQ(fullBack, full);
  // The reader has to stop exactly where the writer did, or whatever follows a style in a longer
  // stream would be misread.
  EXPECT_TRUE(fullIs.AtEnd());
}

TEST(LineStyle, RefusedStoredForms) {
  const std::string versionText =
      "Found unexpected object version 3.0.0.0.  You may need a newer version of Varmolt to read this data.";
  const std::string badText =
      "Error reading object stream.  A line style has a width or dash length that is negative or not finite, or a "
      "dash of zero lengths only.";
  const float inf = std::numeric_limits<float>::infinity();
  // Each row has its bytes ready, so building them cannot be mistaken for the read that is
  // expected to throw.
  struct Row {
    const char* what;
    PersistMemIOBuffer bytes;
    std::string message;
  } rows[] = {
      {"version 3.0.0.0", BufferOf(Hex("11 00 00 00 00 03 0F 00 00")), versionText},
      {"negative width", Stored(LineStyle().SetWidth(-1)), badText},
      {"NaN width", Stored(LineStyle().SetWidth(std::nanf(""))), badText},
      {"infinite dash", Stored(LineStyle().SetDash({2, inf})), badText},
      {"negative dash", Stored(LineStyle().SetDash({2, -1})), badText},
      {"zero dash", Stored(LineStyle().SetDash({0, 0})), badText},
  };
  for (const Row& row : rows) {
    // A refused read must leave the target as it was, so it starts with a value that a partial
    // read would disturb.
    LineStyle target = LineStyle().SetRed(1);
    PersistMemIStream is(row.bytes);
    EXPECT_EQ(MessageOf([&] { is >> target; }), row.message) << row.what;
    EXPECT_EQ(target, LineStyle().SetRed(1)) << row.what;
  }
  // Zero lengths among others, and a width of 0, are fine.
  for (const LineStyle& fine : {LineStyle().SetDash({0, 2}), LineStyle().SetWidth(0)}) {
    LineStyle back;
    const PersistMemIOBuffer buffer = Stored(fine);
    PersistMemIStream is(buffer);
    is >> back;
    EXPECT_EQ(back, fine);
  }
}

// ---------------------------------------------------------------------------
// The line styles of a map

namespace {

using namespace StockStylePath;

// Expected values after all inheritance is resolved. The rows below fill the fields by position,
// so their order matters.
struct Effective {
  float red, green, blue, alpha, width;
  std::vector<float> dash;
  bool draw;
};

// Floats are compared exactly, so expected values have to be computed the same way as the stock
// ones, such as 225 / 255.0f.
void ExpectEffective(const LineStyle& s, const Effective& e, const std::string& what) {
  EXPECT_EQ(s.Red(), e.red) << what;
  EXPECT_EQ(s.Green(), e.green) << what;
  EXPECT_EQ(s.Blue(), e.blue) << what;
  EXPECT_EQ(s.Alpha(), e.alpha) << what;
  EXPECT_EQ(s.Width(), e.width) << what;
  EXPECT_EQ(s.Dash(), e.dash) << what;
  EXPECT_EQ(s.Draw(), e.draw) << what;
  for (auto p : kAll) EXPECT_TRUE(s.Has(p)) << what;  // the root supplies every property
}

// InitializeFrom() creates the object from the class name in the stream and the caller owns it.
// The cast throws if it is some other class, and the result is copied out before the object is
// destroyed.
LineStyles ReadStyles(const PersistMemIOBuffer& buffer) {
  PersistMemIStream is(buffer);
  std::unique_ptr<IPersistable> object(IPersistable::InitializeFrom(is));
  EXPECT_TRUE(is.AtEnd());
  return dynamic_cast<const LineStyles&>(*object);
}

}  // namespace

TEST(LineStyles, StockEffectiveStyles) {
  // A default-constructed map is not empty: it holds the stock definitions.
  const LineStyles stock;
  const float a225 = 225 / 255.0f;
  // The rows cover different depths of inheritance. The river has no stock definition of its own
  // and takes its blue from above, and the normal meridian likewise gets its grey from an
  // ancestor.
  const struct {
    const StyleHierarchy::Path* path;
    Effective expected;
  } rows[] = {
      {&kGraticuleParallelEquator, {0.8f, 0, 0, a225, 1.0f, {}, true}},
      {&kGraticuleParallelTropic, {178 / 255.0f, 0, 0, a225, 0.5f, {3, 3}, true}},
      {&kCoverageDrainageRiver, {0, 0, 0.8f, 1, 0.5f, {}, true}},
      {&kGraticuleMeridianNormal, {a225, a225, a225, a225, 0.5f, {}, true}},
      {&kMetricLineRhumb, {0, 0, 0, 1, 0.75f, {}, true}},  // no ancestor defined: the root
  };
  for (const auto& row : rows)
    ExpectEffective(stock.StyleForPath(*row.path), row.expected, row.path->GetString().Units());
  // Shows that 204 / 255 gives the very float written as 0.8f, so the rows above may use the short
  // form with exact comparison.
  EXPECT_EQ(204 / 255.0f, 0.8f);
}

TEST(LineStyles, HiddenCategoryHidesEverythingBelow) {
  LineStyles styles;
  // Draw does not follow the rule that the nearest definition wins: one ancestor that is off
  // switches off the whole branch. Other branches are not touched.
  styles.AddDefinition(kCoverage, LineStyle().SetDraw(false));
  EXPECT_FALSE(styles.StyleForPath(kCoverageDrainageRiver).Draw());  // "Coverage/Drainage" says on
  EXPECT_TRUE(styles.StyleForPath(kGraticule).Draw());
  // A definition's flag counts even when it is not marked present.
  LineStyles colourOnly;
  // This style sets red only, so its draw flag is absent and reads false, and that is enough to
  // hide the coast below it.
  colourOnly.AddDefinition(kCoverage, LineStyle().SetRed(1));
  EXPECT_FALSE(colourOnly.StyleForPath(kCoverageOceanCoast).Draw());
}

TEST(LineStyles, DefinitionsAndComparison) {
  LineStyles styles;
  // A failed lookup must not touch the output, so it starts with a width that no definition
  // supplies.
  LineStyle found = LineStyle().SetWidth(9);
  EXPECT_FALSE(styles.FindDefinition(kCoverageDrainageRiver, found));
  EXPECT_EQ(found, LineStyle().SetWidth(9));
  styles.AddDefinition(kCoverageDrainageRiver, LineStyle().SetWidth(2));
  // Adding to a path that already has a definition replaces it, so the width found is 3.
  styles.AddDefinition(kCoverageDrainageRiver, LineStyle().SetWidth(3));
  ASSERT_TRUE(styles.FindDefinition(kCoverageDrainageRiver, found));
  EXPECT_EQ(found, LineStyle().SetWidth(3));
  EXPECT_NE(styles, LineStyles());
  styles.RemoveDefinition(kCoverageDrainageRiver);
  // Removing a path without a definition does nothing. After that the map equals the stock one
  // again, since this path had no definition at the start.
  styles.RemoveDefinition(kCoverageDrainageRiver);
  EXPECT_EQ(styles, LineStyles());

  // Letter case of a path does not matter.
  LineStyles lower, upper;
  lower.AddDefinition(StyleHierarchy::Path("Coverage/drainage/river"), LineStyle().SetWidth(2));
  upper.AddDefinition(StyleHierarchy::Path("COVERAGE/Drainage/River"), LineStyle().SetWidth(2));
  EXPECT_EQ(lower, upper);

  // This is a copy, so the static function edits the local map and not a LineStyles object.
  LineStyles::Definitions definitions = LineStyles().GetDefinitions();
  // The parallels below this path go as well. "Coverage/Graticule" stays, because descent counts
  // from the root and not by a name in the middle.
  LineStyles::RemoveDefinitionAndChildren(kGraticuleParallel, definitions);
  std::vector<std::string> left;
  for (const auto& [path, style] : definitions) left.push_back(path.GetString().Units());
  EXPECT_EQ(left, (std::vector<std::string>{"Coverage/Drainage", "Coverage/Graticule", "Graticule",
                                            "Graticule/Meridian/Prime meridian", "Map/Boundary"}));
}

TEST(LineStyles, GraticuleAlphaConsistency) {
  EXPECT_FALSE(LineStyles().HasInconsistentGraticuleAlpha());
  LineStyles changed;
  LineStyle prime;
  ASSERT_TRUE(changed.FindDefinition(kGraticuleMeridianPrimeMeridian, prime));
  // Raising just one graticule definition to alpha 1 while the rest keep theirs is enough to be
  // inconsistent.
  changed.AddDefinition(kGraticuleMeridianPrimeMeridian, prime.SetAlpha(1));
  EXPECT_TRUE(changed.HasInconsistentGraticuleAlpha());
  LineStyles nan;
  // NaN equals no other alpha, so a single one makes the set inconsistent.
  nan.AddDefinition(kGraticule, LineStyle().SetDraw(true).SetAlpha(std::nanf("")));
  EXPECT_TRUE(nan.HasInconsistentGraticuleAlpha());
  LineStyles none;
  // With these five definitions gone there are no alphas left to disagree, so the answer is false
  // and not an error.
  for (const auto* path : {&kGraticule, &kGraticuleMeridianPrimeMeridian, &kGraticuleParallelPolarCircle,
                           &kGraticuleParallelTropic, &kGraticuleParallelEquator})
    none.RemoveDefinition(*path);
  EXPECT_FALSE(none.HasInconsistentGraticuleAlpha());
}

TEST(LineStyles, StoredForms) {
  LineStyles styles;
  styles.AddDefinition(StyleHierarchy::Path("Coverage/Ocean/Coast"), LineStyle().SetWidth(4).SetDash({1, 2}));
  const PersistMemIOBuffer written = Written([&](PersistOStream& os) { styles.PersistTo(os); });
  EXPECT_EQ(ReadStyles(written), styles);
  const std::vector<uint8_t> bytes = BytesOf(written);
  // Class "LineStyles", then version 3.0.0.2.
  const std::vector<uint8_t> head =
      Hex("10 00 11 00 00 00 00 03 0A 4C 69 6E 65 53 74 79 6C 65 73  11 00 02 00 00 03");
  // Guards the next line, which would run past the end of a shorter buffer.
  ASSERT_GT(bytes.size(), head.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + head.size()), head);

  // A numbered set of the first version reads as the stock set, whatever it holds.
  const PersistMemIOBuffer numbered = Written([](PersistOStream& os) {
    // Built by hand, because PersistTo() writes the newer version. ReadStyles() also requires the
    // stream to be at its end, so the old entries have to be read through even though they are
    // dropped.
    os << ClassID(LineStyles::ClassName()) << PersistObjectVersion(0x03000001) << LineStyle().SetWidth(5);
    std::map<uint32_t, LineStyle> entries{{7, LineStyle().SetRed(1)}, {9, LineStyle().SetDraw(false)}};
    PersistIOHelpers::SaveStandardAssociativeContainer(os, entries, PersistTypeID(PersistTypes::kMap));
  });
  EXPECT_EQ(ReadStyles(numbered), LineStyles());

  const PersistMemIOBuffer future = Written([](PersistOStream& os) {
    os << ClassID(LineStyles::ClassName()) << PersistObjectVersion(0x03000003);
  });
  PersistMemIStream is(future);
  // The delete only matters if the read succeeds against expectation; the object would then be
  // released and the missing message would fail the test.
  EXPECT_EQ(MessageOf([&] { delete IPersistable::InitializeFrom(is); }),
            "Found unexpected object version 3.0.0.3.  You may need a newer version of Varmolt to read this data.");
}

TEST(StockStylePath, PathsAlwaysInTheLineStylesDialog) {
  // The two spellings of the map boundary are one entry, and it and the graticule are among the 21
  // already. Only the city adds to them, hence 22.
  std::set<StyleHierarchy::Path> paths{kGraticule, kMapBoundary, kCoverageCity, StyleHierarchy::Path("Map/boundary")};
  StockStylePath::AddPathsThatShouldAlwaysAppearInLineStylesUI(paths);
  EXPECT_EQ(paths.size(), 22u);  // the 21, and the coverage path that was there
  // The parents of listed paths are not added along with them.
  EXPECT_EQ(paths.count(kMap) + paths.count(kMetricLine) + paths.count(kCoverage), 0u);
  for (const auto* path : {&kGraticuleParallelPolarCircle, &kMetricLineSmallCircle, &kMetricLineScalarIsocol})
    EXPECT_EQ(paths.count(*path), 1u);
  std::set<StyleHierarchy::Path> fresh;
  StockStylePath::AddPathsThatShouldAlwaysAppearInLineStylesUI(fresh);
  EXPECT_EQ(fresh.size(), 21u);
}
