/*
 * Checks that OptimizingGraphicsPort drops or rewrites calls without moving the drawing, and that
 * it reports misuse. Most tests put the port in front of a StringLogGraphicsPort and compare the
 * lines that arrive there; the tests of placement use DevicePoints instead and compare device
 * coordinates with those of an unfiltered run. Misuse is collected through TakeReports() or an
 * installed hook, whereas unmatched or too deeply nested stack calls throw. Several tests destroy
 * the port before they read the results, so that whatever its destructor does is included.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "GStateTracker.h"
#include "GraphicsPortTestSupport.h"
#include "LoggingGraphicsPort.h"
#include "MessageOf.h"
#include "OptimizingGraphicsPort.h"
#include "PlatformHooks.h"

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();

// A port that keeps where its path points land on the device, through the matrix
// that its own tracking composes.
struct DevicePoints : GStateTracker {
  DevicePoints() : GStateTracker(GState::Default()) {}
  void move_to(double x, double y) override { points.push_back(Current().fMatrix.Apply(Vector2(x, y))); }
  // Records the end point in the same way as a start point, so each Segment that arrives adds two
  // points.
  void line_to(double x, double y) override { move_to(x, y); }
  std::vector<Vector2> points;
};

void Segment(IGraphicsPort& p, double x0, double y0, double x1, double y1) {
  p.move_to(x0, y0);
  p.line_to(x1, y1);
  p.stroke();
}

}  // namespace

TEST(OptimizingGraphicsPort, ForwardsOnlyWhatChangesThePicture) {
  struct Case {
    const char* name;
    std::function<void(IGraphicsPort&)> calls;
    std::vector<std::string> forwarded;
  };
  const Case cases[] = {
      {"second default state", [](IGraphicsPort& p) { p.setup_default_gstate(); }, {}},
      {"later move replaces a held one",
       [](IGraphicsPort& p) {
         // This move draws nothing by itself, so it is held back and the move inside Segment takes
         // its place.
         p.move_to(1, 2);
         Segment(p, 3, 4, 5, 6);
       },
       {"move_to (3.000000, 4.000000)", "line_to (5.000000, 6.000000)", "stroke()"}},
      {"zero-length segment", [](IGraphicsPort& p) { Segment(p, 1, 1, 1, 1); }, {}},
      {"curve back to its start",
       [](IGraphicsPort& p) {
         p.move_to(0, 0);
         p.curve_to(5, 7, -3, 2, 0, 0);
         p.fill();
       },
       {}},
      {"translation folded",
       [](IGraphicsPort& p) {
         // A pure translation is not passed on; it is added to the points instead, so (1, 1)
         // arrives as (11, 21).
         p.transform(GraphicsMatrix(1, 0, 0, 1, 10, 20));
         Segment(p, 1, 1, 2, 2);
       },
       {"move_to (11.000000, 21.000000)", "line_to (12.000000, 22.000000)", "stroke()"}},
      {"scale passed without its translation",
       [](IGraphicsPort& p) {
         // The scale acts on the points after the folded translation, so the 10 has to be divided
         // by 2. The x values 0 and 1 arrive as 5 and 6, and the target's scale puts them at 10
         // and 12, where the original matrix would.
         p.transform(GraphicsMatrix(2, 0, 0, 2, 10, 0));
         Segment(p, 0, 0, 1, 0);
       },
       {"transform(2.000000, 0.000000, 0.000000, 2.000000, 0.000000, 0.000000)", "move_to (5.000000, 0.000000)",
        "line_to (6.000000, 0.000000)", "stroke()"}},
      {"translation ends with its save",
       [](IGraphicsPort& p) {
         p.save();
         // The folded translation belongs to the saved state. After restore() the points arrive
         // unshifted, although the target never saw a transform.
         p.transform(GraphicsMatrix(1, 0, 0, 1, 7, 7));
         p.restore();
         Segment(p, 1, 1, 2, 2);
       },
       {"save()", "restore()", "move_to (1.000000, 1.000000)", "line_to (2.000000, 2.000000)", "stroke()"}},
      {"empty group",
       [](IGraphicsPort& p) {
         p.begin_transparency_group(0.5f);
         p.end_transparency_group();
       },
       {}},
      {"group before its first drawing",
       [](IGraphicsPort& p) {
         // The start of a group is held back until something is drawn in it, which is how the
         // empty group above can vanish with both its calls.
         p.begin_transparency_group(0.5f);
         Segment(p, 0, 0, 1, 1);
         p.end_transparency_group();
       },
       {"begin_transparency_group (0.500000)", "move_to (0.000000, 0.000000)", "line_to (1.000000, 1.000000)",
        "stroke()", "end_transparency_group()"}},
      {"empty text and stroke of nothing",
       [](IGraphicsPort& p) {
         p.show_text(1, 2, UTF8String(""));
         p.stroke();
         p.fill();
       },
       {}},
  };
  for (const Case& c : cases) {
    StringLogGraphicsPort target;
    {
      OptimizingGraphicsPort opt(&target);
      opt.setup_default_gstate();
      // The first default state does reach the target, as five lines. They are cleared so that
      // each case compares only its own calls, and so that its second setup_default_gstate() can
      // be seen to forward nothing.
      EXPECT_EQ(Lines(target.GetLog()).size(), 5u) << c.name;
      target.ClearLog();
      c.calls(opt);
    }
    // Compared after the inner block, when the port is destroyed, so a line or report from its
    // destructor would fail the case.
    EXPECT_EQ(Lines(target.GetLog()), c.forwarded) << c.name;
    EXPECT_TRUE(TakeReports().empty()) << c.name;
  }
}

TEST(OptimizingGraphicsPort, FoldedTranslationsKeepTheDrawingInPlace) {
  // Every point must land on the device where the unfiltered calls put it.
  const std::vector<GraphicsMatrix> sequences[] = {
      {GraphicsMatrix(1, 0, 0, 1, 10, 30), GraphicsMatrix(0, 1, -1, 0, 0, 0)},
      {GraphicsMatrix(1, 0, 0, 1, 4, 9), GraphicsMatrix(2, 0, 0, -3, 4, 6), GraphicsMatrix(0, -1, 1, 0, 5, -2)},
      {GraphicsMatrix(1, 0.5, 0, 1, 3, -1), GraphicsMatrix(1, 0, 0, 1, 2, 2), GraphicsMatrix(0.5, 0.25, -2, 1, 1, 7)},
      {GraphicsMatrix(0.6, 0.8, -0.8, 0.6, 11, 13), GraphicsMatrix(3, 1, 2, 5, -4, 2)},
  };
  for (const auto& matrices : sequences) {
    DevicePoints direct, filtered;
    OptimizingGraphicsPort opt(&filtered);
    // Both ports get identical calls. The casts give the list one element type, which the
    // range-for needs.
    for (IGraphicsPort* p : {static_cast<IGraphicsPort*>(&direct), static_cast<IGraphicsPort*>(&opt)}) {
      p->setup_default_gstate();
      for (const GraphicsMatrix& m : matrices) {
        p->transform(m);
        Segment(*p, 1, 2, -3, 5);
      }
    }
    // No segment here has zero length, so none may be dropped and the points can be compared pair
    // by pair.
    ASSERT_EQ(filtered.points.size(), direct.points.size());
    for (std::size_t i = 0; i < direct.points.size(); ++i) {
      // Moving a translation in front of another matrix changes the order of the arithmetic, so
      // rounding may differ slightly; hence a tolerance instead of equality.
      EXPECT_NEAR(filtered.points[i].x, direct.points[i].x, 1e-9) << i;
      EXPECT_NEAR(filtered.points[i].y, direct.points[i].y, 1e-9) << i;
    }
  }
  // A transform inside a group ends with the group, as the group's state does.
  {
    DevicePoints direct, filtered;
    OptimizingGraphicsPort opt(&filtered);
    for (IGraphicsPort* p : {static_cast<IGraphicsPort*>(&direct), static_cast<IGraphicsPort*>(&opt)}) {
      p->setup_default_gstate();
      p->transform(GraphicsMatrix(1, 0, 0, 1, 5, 5));
      // The first round leaves the group without drawing, so its transforms must be forgotten even
      // though the group itself never has to be sent. The second draws inside it, so they must
      // take effect and then end.
      for (bool drawInside : {false, true}) {
        p->begin_transparency_group(0.5f);
        p->transform(GraphicsMatrix(1, 0, 0, 1, 100, 0));
        p->transform(GraphicsMatrix(0, 1, -1, 0, 3, 0));
        if (drawInside) Segment(*p, 1, 1, 2, 2);
        p->end_transparency_group();
        Segment(*p, 1, 2, 3, 4);
      }
    }
    // Two points from the first round, after its group, and four from the second, inside and after
    // its group.
    ASSERT_EQ(filtered.points.size(), 6u);
    // Exact equality holds here because the translations and quarter turns keep all coordinates
    // small whole numbers.
    for (std::size_t i = 0; i < direct.points.size(); ++i) EXPECT_EQ(filtered.points[i], direct.points[i]) << i;
  }

  // The rotation by 90 degrees after the translation (10, 30): the translation moves
  // in front of the rotation as (30, -10).
  StringLogGraphicsPort log;
  {
    OptimizingGraphicsPort opt(&log);
    opt.setup_default_gstate();
    log.ClearLog();
    opt.transform(GraphicsMatrix(1, 0, 0, 1, 10, 30));
    opt.transform(GraphicsMatrix(0, 1, -1, 0, 0, 0));
    // The rotation takes (x, y) to (-y, x), so (30, -10) lands on (10, 30), where the translation
    // alone would put the origin. The end point (2, 3) is sent as (32, -7).
    Segment(opt, 0, 0, 2, 3);
  }
  EXPECT_EQ(Lines(log.GetLog()),
            (std::vector<std::string>{"transform(0.000000, 1.000000, -1.000000, 0.000000, 0.000000, 0.000000)",
                                      "move_to (30.000000, -10.000000)", "line_to (32.000000, -7.000000)",
                                      "stroke()"}));
}

TEST(OptimizingGraphicsPort, ReportsMisuseAndCarriesOn) {
  // Discards earlier reports, because each case compares the complete list in order.
  TakeReports();
  struct Case {
    const char* name;
    std::function<void(IGraphicsPort&)> calls;
    std::vector<std::string> reports;
  };
  const Case cases[] = {
      {"stroke without state",
       [](IGraphicsPort& p) { Segment(p, 0, 0, 1, 1); },
       {"stroke with undefined color", "stroke with undefined line width", "stroke with undefined dash style"}},
      {"fill without colour",
       [](IGraphicsPort& p) {
         p.move_to(0, 0);
         p.line_to(1, 0);
         p.fill();
       },
       {"fill with undefined color"}},
      {"text without state",
       [](IGraphicsPort& p) { p.show_text(kNan, 0, UTF8String("x")); },
       {"show_text with Nan argument", "show_text with undefined color", "show_text with undefined font face",
        "show_text with undefined font size"}},
      {"bad values",
       [](IGraphicsPort& p) {
         p.set_source_rgba(0, 1.5f, 0, 1);
         p.set_line_width(-1);
         p.set_font_face(UTF8String());
         p.set_font_size(0);
         // The offset is reported before the dash element, although it is the later argument.
         p.set_dash({1, float(kNan)}, float(kNan));
         p.begin_transparency_group(2);
         p.end_transparency_group();
       },
       {"set_source_rgba with values outside range of 0 to 1", "set_line_width bad argument",
        "set_font_face without face name", "set_font_size bad argument", "set_dash with Nan offset_points",
        "set_dash with Nan dashes_points element", "begin_transparency_group with alpha outside range of 0 to 1"}},
      {"NaN points and no start point",
       [](IGraphicsPort& p) {
         p.setup_default_gstate();
         // This is reported, yet it leaves a current point behind: the curve that follows adds no
         // report.
         p.line_to(1, 1);
         p.curve_to(1, 1, 2, 2, 3, 3);
         p.move_to(kNan, 0);
         // Gives two reports, one for its own NaN and one because the NaN move left no current
         // point.
         p.line_to(0, kNan);
         p.stroke();
       },
       {"line_to from undefined initial point", "move_to with Nan argument", "line_to with Nan argument",
        "line_to from undefined initial point"}},
      {"active path",
       [](IGraphicsPort& p) {
         p.setup_default_gstate();
         // The path opened here stays active through all the calls up to stroke(), so each of them
         // is reported. The NaN transform gives two reports, one for the element and one for the
         // path. The closing stroke() ends the path, so destruction adds nothing.
         p.move_to(0, 0);
         p.transform(GraphicsMatrix(2, 0, 0, 2, 0, 0));
         p.save();
         p.restore();
         p.begin_transparency_group(1);
         p.end_transparency_group();
         p.show_text(0, 0, UTF8String("x"));
         p.transform(GraphicsMatrix(kNan, 0, 0, 1, 0, 0));
         p.stroke();
       },
       {"transform with an active path", "save with an active path", "restore with an active path",
        "begin_transparency_group with an active path", "end_transparency_group with an active path",
        "show_text with an active path", "transform with Nan matrix element", "transform with an active path"}},
      {"destroyed mid-path",
       [](IGraphicsPort& p) {
         p.setup_default_gstate();
         // The stroke in Segment ends its path; the report comes from the lone move_to after it,
         // which is enough to count as an active path.
         Segment(p, 0, 0, 1, 1);
         p.move_to(3, 3);
       },
       {"Destroying a graphics port with an active path"}},
  };
  for (const Case& c : cases) {
    StringLogGraphicsPort target;
    {
      OptimizingGraphicsPort opt(&target);
      c.calls(opt);
    }
    EXPECT_EQ(TakeReports(), c.reports) << c.name;
  }
  {
    StringLogGraphicsPort target;
    OptimizingGraphicsPort opt(&target);
    opt.begin_transparency_group(0.5f);
  }
  const std::vector<std::string> reports = TakeReports();
  ASSERT_FALSE(reports.empty());
  // Only the first report is fixed; others may follow it.
  EXPECT_EQ(reports[0], "Destroying a graphics port with pending transparency groups");
}

TEST(OptimizingGraphicsPort, UnmatchedStackCallsReachNothing) {
  StringLogGraphicsPort target;
  OptimizingGraphicsPort opt(&target);
  // Refused calls throw before anything is forwarded, which the line count at the end confirms.
  EXPECT_EQ(MessageOf([&] { opt.restore(); }), "GStateTracker restore() without matching save()");
  EXPECT_EQ(MessageOf([&] { opt.end_transparency_group(); }),
            "GStateTracker end_transparency_group() without matching begin_transparency_group()");
  opt.save();
  EXPECT_EQ(MessageOf([&] { opt.end_transparency_group(); }),
            "GStateTracker end_transparency_group() without matching begin_transparency_group()");
  opt.restore();
  for (int i = 0; i < 64; ++i) opt.save();
  EXPECT_EQ(MessageOf([&] { opt.save(); }), "GStateTracker too many nested save()s or begin_transparency_group()s");
  EXPECT_EQ(MessageOf([&] { opt.begin_transparency_group(1); }),
            "GStateTracker too many nested save()s or begin_transparency_group()s");
  for (int i = 0; i < 64; ++i) opt.restore();
  const std::vector<std::string> lines = Lines(target.GetLog());
  // One save and restore pair from the mismatch check, then 64 saves and 64 restores. The refused
  // calls would show up as extra lines.
  ASSERT_EQ(lines.size(), 2u + 128u);
  EXPECT_EQ(lines[0], "save()");
  EXPECT_EQ(lines[1], "restore()");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "save()"), 65);
  EXPECT_TRUE(TakeReports().empty());
}

TEST(OptimizingGraphicsPort, ImplementationAloneReportsStackUnderflow) {
  GStateTracker tracker(GStateTracker::GState::Uninitialized());
  StringLogGraphicsPort target;
  // Used without the port around it, the implementation does not throw on an unmatched restore():
  // it reports the underflow and still forwards the call.
  OptimizingGraphicsPortImpl impl(tracker, &target);
  TakeReports();
  impl.restore();
  EXPECT_EQ(TakeReports(), std::vector<std::string>{"save/restore stack underflow"});
  EXPECT_EQ(Lines(target.GetLog()), std::vector<std::string>{"restore()"});
}

// A segment without a current point is told apart by its cause: one whose point a NaN
// took (which stored lists keep) from one that never had a current point.
TEST(OptimizingGraphicsPort, TellsASegmentAfterANanPointByItsCause) {
  // Kept so that it can be put back at the end: the hook installed below refers to local variables
  // of this test.
  const PlatformHooks::Hooks installed = PlatformHooks::Get();
  std::vector<std::pair<std::string, bool>> reports;
  PlatformHooks::Hooks hooks = installed;
  hooks.assertionAnswer = [&](const UTF8String& message, const UTF8String&) {
    // The flag is read while the report is being made, since it describes the segment being
    // reported; after the last report it is false again.
    reports.emplace_back(message.Units(), ReportingSegmentAfterNanPoint());
    return 's';
  };
  PlatformHooks::Install(hooks);
  {
    StringLogGraphicsPort target;
    OptimizingGraphicsPort opt(&target);
    opt.setup_default_gstate();
    opt.line_to(1, 1);          // never had one
    opt.move_to(kNan, 0);
    opt.line_to(2, 2);          // taken by the NaN move
    opt.line_to(kNan, 5);
    opt.curve_to(1, 1, 2, 2, 3, 3);  // taken by the NaN line
    opt.stroke();
    // The stroke() after this NaN move ends the path and with it the memory of the NaN, so the
    // next curve counts as one that never had a current point.
    opt.move_to(kNan, 0);
    opt.stroke();
    opt.curve_to(1, 1, 2, 2, 3, 3);  // the NaN point's path was ended
    opt.stroke();
  }
  // Put back only after the port is destroyed, so that a report from its destructor would also be
  // recorded.
  PlatformHooks::Install(installed);
  EXPECT_FALSE(ReportingSegmentAfterNanPoint());
  const std::vector<std::pair<std::string, bool>> expected = {
      {"Assert: line_to from undefined initial point", false}, {"Assert: move_to with Nan argument", false},
      {"Assert: line_to from undefined initial point", true},  {"Assert: line_to with Nan argument", false},
      {"Assert: curve_to from undefined initial point", true}, {"Assert: move_to with Nan argument", false},
      {"Assert: curve_to from undefined initial point", false}};
  EXPECT_EQ(reports, expected);
}
