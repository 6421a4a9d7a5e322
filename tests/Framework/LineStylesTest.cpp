/*
 * Checks how a line style merges, intersects, compares, draws to a graphics port and is stored.
 * Each property of a style is either present or absent, and an absent one still has a value that
 * can be read, so the tests look at presence and value separately. Drawing is checked through the
 * text log of a port, storing through buffers in memory that are compared byte for byte or read
 * back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GraphicsPortTestSupport.h"
#include "HexBytes.h"
#include "LineStyles.h"
#include "LoggingGraphicsPort.h"
#include "MessageOf.h"
#include "PersistBuffers.h"
#include "PersistIOStream.h"

namespace {

// Present reports in this order, and a property left out here would go unnoticed by the tests that
// use it.
const LineStyle::Property kAll[] = {LineStyle::kDraw,  LineStyle::kRed,   LineStyle::kGreen, LineStyle::kBlue,
                                    LineStyle::kAlpha, LineStyle::kWidth, LineStyle::kDash};

std::vector<LineStyle::Property> Present(const LineStyle& s) {
  std::vector<LineStyle::Property> present;
  for (auto p : kAll)
    if (s.Has(p)) present.push_back(p);
  return present;
}

PersistMemIOBuffer Stored(const LineStyle& style) {
  return Written([&](PersistOStream& os) { os << style; });
}

// The port calls one operation makes.
template <class Fn>
std::vector<std::string> Calls(Fn&& fn) {
  // The port is new for each call, and its log is read only after fn has returned. What the
  // destructors of fn's locals send to the port is therefore in the log too.
  StringLogGraphicsPort port;
  fn(port);
  return Lines(port.GetLog());
}

// Every property but the dash is present.
LineStyle Drawn(float alpha, float width) {
  return LineStyle().SetDraw(true).SetColor(0.25f, 0.5f, 0.75f).SetAlpha(alpha).SetWidth(width);
}

}  // namespace

TEST(LineStyle, MergeAndIntersection) {
  LineStyle merged;
  merged.MergeFrom(LineStyle().SetWidth(2));
  EXPECT_EQ(Present(merged), std::vector<LineStyle::Property>{LineStyle::kWidth});
  // Only the width came over; the rest read as the defaults of a new style.
  EXPECT_EQ(merged.Width(), 2);
  EXPECT_EQ(merged.Red(), 0);
  EXPECT_EQ(merged.Alpha(), 1);
  EXPECT_FALSE(merged.Draw());
  EXPECT_TRUE(merged.Dash().empty());

  // Merging from the root down: later present properties win, absent ones change nothing.
  LineStyle path = LineStyle().SetDraw(true).SetColor(1, 0, 0).SetDash({3, 1});
  // Red alone is replaced, so (1, 0, 0) becomes (0.5, 0, 0), and the dash stays. Draw shows that a
  // present false wins over an earlier true. Merging the style with itself must then change
  // nothing.
  path.MergeFrom(LineStyle().SetRed(0.5f).SetDraw(false));
  path.MergeFrom(path);
  EXPECT_EQ(path, LineStyle().SetDraw(false).SetColor(0.5f, 0, 0).SetDash({3, 1}));

  LineStyle both = LineStyle().SetRed(1).SetWidth(1);
  // Red is equal on both sides and stays; the widths 1 and 2 differ, so the width becomes absent.
  both.Intersection(LineStyle().SetRed(1).SetWidth(2));
  EXPECT_EQ(Present(both), std::vector<LineStyle::Property>{LineStyle::kRed});
  EXPECT_EQ(both.Width(), 1);  // absent, its value as it was
  // NaN equals nothing, itself included, so the alpha is dropped although both sides have one. The
  // dashes differ in length only.
  LineStyle nan = LineStyle().SetAlpha(std::nanf("")).SetDash({1, 2});
  nan.Intersection(LineStyle().SetAlpha(std::nanf("")).SetDash({1, 2, 3}));
  EXPECT_TRUE(Present(nan).empty());
}

TEST(LineStyle, EqualityLooksAtPresentValuesOnly) {
  LineStyle a, b;
  a.SetWidth(4);
  a.Clear(LineStyle::kWidth);
  EXPECT_EQ(a, b);  // they differ only in an absent value
  // A property present with its default value is not the same as an absent one.
  EXPECT_NE(LineStyle().SetDraw(false), b);
  EXPECT_NE(LineStyle().SetDash({1, 2}), LineStyle().SetDash({1, 2, 1}));
  EXPECT_NE(LineStyle().SetGreen(std::nanf("")), LineStyle().SetGreen(std::nanf("")));
  EXPECT_EQ(LineStyle().SetBlue(0.5f).SetDash({}), LineStyle().SetDash({}).SetBlue(0.5f));
}

TEST(LineStyle, PortOperations) {
  // The style has no dash, yet an empty one is sent, which replaces any dash set on the port
  // before.
  const std::vector<std::string> opaque = {"set_source_rgba (0.250000, 0.500000, 0.750000, 1.000000)",
                                           "set_line_width (0.750000)", "set_dashes ({}, 0.000000)"};
  const LineStyle half = Drawn(0.5f, 0.75f);
  // The group carries the alpha of 0.5, so the colour inside it is set with alpha 1; otherwise the
  // alpha would count twice.
  std::vector<std::string> group = {"begin_transparency_group (0.500000)"};
  group.insert(group.end(), opaque.begin(), opaque.end());
  // The returned holder is a temporary that dies within the check, so the end of the group
  // directly follows the settings.
  EXPECT_EQ(Calls([&](IGraphicsPort& p) { EXPECT_TRUE(half.ScopedTransparencyGroupInGraphicsPort(p)); }), [&] {
    auto lines = group;
    lines.push_back("end_transparency_group()");
    return lines;
  }());
  EXPECT_EQ(Calls([&](IGraphicsPort& p) {
              const auto holder = half.ScopedTransparencyGroupInGraphicsPort(p);
              const auto copy = holder;
              p.stroke();
            }).back(),
            "end_transparency_group()");  // the group ends with the last copy
  // Without a group the alpha goes into the source colour itself.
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
  // The exact bytes are compared because a round trip alone would still pass if writing and
  // reading changed together.
  EXPECT_EQ(std::vector<uint8_t>(buffer.fBuffer.begin(), buffer.fBuffer.end()),
            Hex("11 00 01 00 00 03  0F 00 00  0F 00 00  0F 00 00  0F 00 00  0F 00 00  0F 00 00  0F 00 01 "
                "01 00 11 00 00 00 00 03 0D 00 02 00 00 00 00 00 00 00 00 00 00 00 40 00 00 80 3F"));
  LineStyle back = LineStyle().SetWidth(3);
  PersistMemIStream is(buffer);
  is >> back;
  // Equality ignores the width, which is absent in both, so the next check reads its value
  // directly.
  EXPECT_EQ(back, dashed);
  EXPECT_EQ(back.Width(), 3);  // read as absent: the value stays

  const LineStyle full = Drawn(0.5f, 0.25f).SetDash({4, 2, 1, 2});
  LineStyle fullBack;
  const PersistMemIOBuffer fullBuffer = Stored(full);
  PersistMemIStream fullIs(fullBuffer);
  fullIs >> fullBack;
  EXPECT_EQ(fullBack, full);
  // Reading must use up exactly what was written, or whatever follows a style in a stream would be
  // misread.
  EXPECT_TRUE(fullIs.AtEnd());
}

TEST(LineStyle, RefusedStoredForms) {
  const std::string versionText =
      "Found unexpected object version 3.0.0.0.  You may need a newer version of Varmolt to read this data.";
  const std::string badText =
      "Error reading object stream.  A line style has a width or dash length that is negative or not finite, or a "
      "dash of zero lengths only.";
  const float inf = std::numeric_limits<float>::infinity();
  // The bad values are written by the ordinary operator, which accepts them; the refusal comes
  // from reading.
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
    LineStyle target = LineStyle().SetRed(1);
    PersistMemIStream is(row.bytes);
    EXPECT_EQ(MessageOf([&] { is >> target; }), row.message) << row.what;
    // A refused read leaves the target with the properties it had, even where the fault lies in a
    // value stored after others.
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
