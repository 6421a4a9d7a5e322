/*
 * Filters the calls on their way to a target port: it reports broken rules and drops calls that
 * would change nothing. OptimizingGraphicsPort sends each call to fImpl, which compares it with
 * the state in fTracker, and to fTracker, which records it. Translations never reach the target
 * but are added to the coordinates; group beginnings and the first move of a path are held until
 * something needs them. Code after a report must cope with the report returning, as most
 * operations then carry on. The self-test at the end compares the target's log with a hand-written
 * one.
 */
#include "OptimizingGraphicsPort.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "GraphicsPortRules.h"
#include "LoggingGraphicsPort.h"
#include "TestStuff.h"
#include "VrmAssert.h"

// A macro, so that __LINE__ names the place of the check and not a shared helper.
#define REPORT(text) ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, text)
// A broken rule's report, after the operation's name where the rule's text needs one.
#define REPORT_RULE(operation, rule) REPORT(RuleReport(operation, rule).c_str())
// Evaluates the test once. The do/while makes it a single statement, which the unbraced if and for
// bodies below rely on.
#define CHECK_RULE(operation, test)                                       \
  do {                                                                    \
    if (const GraphicsPortRules::Rule* broken = (test)) REPORT_RULE(operation, *broken); \
  } while (0)

namespace {
// Set only around the report in ReportNoCurrentPoint, and per thread, so ports on other threads do
// not disturb it.
thread_local bool tSegmentAfterNanPoint = false;
bool IsNan(double v) { return v != v; }
// NaN marks a component that was never set. It also compares unequal to everything, so the first
// setter call gets past the comparison with the current state.
bool UndefinedColour(const GStateTracker::GState& s) {
  return IsNan(s.fRed) || IsNan(s.fGreen) || IsNan(s.fBlue) || IsNan(s.fAlpha);
}
// "with infinite argument" for move_to becomes "move_to with infinite argument", while
// "set_line_width bad argument" already names its operation and stays as it is.
std::string RuleReport(const char* operation, const GraphicsPortRules::Rule& rule) {
  const std::string text = rule.report;
  return text.rfind("with ", 0) == 0 || text.rfind("from ", 0) == 0 ? operation + (" " + text) : text;
}
}  // namespace

// The translation stack starts with one zero entry that is never popped, so back() is valid
// throughout. The target is held by pointer and must outlive its use here.
OptimizingGraphicsPortImpl::OptimizingGraphicsPortImpl(const GStateTracker& tracker, IGraphicsPort* target)
    : fTracker(tracker), fTarget(target), fTranslations(1, Vector2(0, 0)), fUncaught(std::uncaught_exceptions()) {}

OptimizingGraphicsPortImpl::~OptimizingGraphicsPortImpl() {
  // An exception thrown since construction may have cut a drawing short, so an open path is then
  // no fault of its own. Comparing counts, instead of testing for any exception, keeps the checks
  // for a port created and destroyed during an unwinding already under way.
  if (std::uncaught_exceptions() > fUncaught) return;
  if (ActivePath()) REPORT("Destroying a graphics port with an active path");
  if (!fPendingGroups.empty()) REPORT(GraphicsPortRules::kOpenGroup.report);
}

// Begins the held groups in the target, outermost first. Every operation except the two group ones
// calls this first, before deciding whether to drop the call, so even a setter that changes
// nothing makes its group real.
void OptimizingGraphicsPortImpl::FlushPendingTransparencyGroups() {
  if (fPendingGroups.empty()) return;
  std::vector<float> pending;
  // The list is emptied before the target is called, so a group is not begun twice if one of these
  // calls throws.
  pending.swap(fPendingGroups);
  for (float alpha : pending) fTarget->begin_transparency_group(alpha);
}

// Reads the held point from fCurrent, so it has to run before SetCurrent stores the end of the new
// segment.
void OptimizingGraphicsPortImpl::FlushPendingMoveTo() {
  if (fPathState != kMoveHeld) return;
  fTarget->move_to(fCurrent.x, fCurrent.y);
  fPathState = kSegmentsPassed;
}

// Lets code that handles a missing-point report tell whether the last point given was NaN or there
// was none.
bool ReportingSegmentAfterNanPoint() { return tSegmentAfterNanPoint; }

void OptimizingGraphicsPortImpl::SetCurrent(const Vector2& p) {
  fCurrent = p;
  fNanPoint = IsNan(p.x);
}

// Forgets the path after a stroke or fill, which use it up; the next segment needs a new move_to.
void OptimizingGraphicsPortImpl::EndPath() {
  fCurrent = Vector2();
  fNanPoint = false;
  fPathState = kNoPath;
}

void OptimizingGraphicsPortImpl::ReportNoCurrentPoint(const char* operation) const {
  tSegmentAfterNanPoint = fNanPoint;
  REPORT_RULE(operation, GraphicsPortRules::kNoCurrentPoint);
  tSegmentAfterNanPoint = false;
}

void OptimizingGraphicsPortImpl::set_source_rgba(float red, float green, float blue, float alpha) {
  FlushPendingTransparencyGroups();
  CHECK_RULE("set_source_rgba", GraphicsPortRules::Colour(red, green, blue, alpha));
  const GStateTracker::GState& s = fTracker.Current();
  // Exact comparison with the state before this call. A value that broke the rule is still passed
  // on if the report returns.
  if (red != s.fRed || green != s.fGreen || blue != s.fBlue || alpha != s.fAlpha)
    fTarget->set_source_rgba(red, green, blue, alpha);
}

void OptimizingGraphicsPortImpl::set_line_width(float width) {
  FlushPendingTransparencyGroups();
  CHECK_RULE("set_line_width", GraphicsPortRules::LineWidth(width));
  if (width != fTracker.Current().fLineWidth) fTarget->set_line_width(width);
}

void OptimizingGraphicsPortImpl::set_font_face(const UTFString<UTF8StringTraits>& name) {
  FlushPendingTransparencyGroups();
  CHECK_RULE("set_font_face", GraphicsPortRules::FontFace(name));
  if (name != fTracker.Current().fFontFace) fTarget->set_font_face(name);
}

void OptimizingGraphicsPortImpl::set_font_size(float size) {
  FlushPendingTransparencyGroups();
  CHECK_RULE("set_font_size", GraphicsPortRules::FontSize(size));
  if (size != fTracker.Current().fFontSize) fTarget->set_font_size(size);
}

void OptimizingGraphicsPortImpl::set_tracking(float tracking) {
  FlushPendingTransparencyGroups();
  CHECK_RULE("set_tracking", GraphicsPortRules::Tracking(tracking));
  if (tracking != fTracker.Current().fTracking) fTarget->set_tracking(tracking);
}

void OptimizingGraphicsPortImpl::set_dash(const std::vector<float>& dashes_points, float offset_points) {
  FlushPendingTransparencyGroups();
  // NaN has its own reports, and the general rule is then skipped so that one fault is not
  // reported twice.
  if (IsNan(offset_points)) REPORT("set_dash with Nan offset_points");
  bool nan = IsNan(offset_points);
  for (float length : dashes_points)
    if (IsNan(length)) {
      REPORT("set_dash with Nan dashes_points element");
      nan = true;
    }
  if (!nan) CHECK_RULE("set_dash", GraphicsPortRules::Dash(dashes_points, offset_points));
  const GStateTracker::GState& s = fTracker.Current();
  // The sizes are compared first, because the loop indexes both lists and may run only when they
  // are equally long.
  bool differs = offset_points != s.fDashOffset || dashes_points.size() != s.fDashes.size();
  for (std::size_t i = 0; !differs && i < dashes_points.size(); ++i) differs = dashes_points[i] != s.fDashes[i];
  if (differs) fTarget->set_dash(dashes_points, offset_points);
}

void OptimizingGraphicsPortImpl::move_to(double x, double y) {
  FlushPendingTransparencyGroups();
  const Vector2 p = Translated(x, y);
  if (IsNan(p.x) || IsNan(p.y)) REPORT("move_to with Nan argument");
  CHECK_RULE("move_to", GraphicsPortRules::Point(p.x, p.y));
  // Moving to the current point changes nothing, whether the move is still held or segments have
  // been passed.
  if (SameAsCurrent(p)) return;
  SetCurrent(p);
  // Once segments have been passed, the move starts a further sub-path and goes straight on.
  // Before that it is only held, and a later move replaces it: (10, 10) then (20, 20) gives the
  // target just (20, 20).
  if (fPathState == kSegmentsPassed)
    fTarget->move_to(p.x, p.y);
  else
    fPathState = kMoveHeld;
}

void OptimizingGraphicsPortImpl::line_to(double x, double y) {
  FlushPendingTransparencyGroups();
  const Vector2 p = Translated(x, y);
  if (IsNan(p.x) || IsNan(p.y)) REPORT("line_to with Nan argument");
  CHECK_RULE("line_to", GraphicsPortRules::Point(p.x, p.y));
  if (!ActivePath()) ReportNoCurrentPoint("line_to");
  // Tested before the held move is flushed, so a path of zero-length segments leaves the target
  // untouched and its stroke is dropped as well.
  if (SameAsCurrent(p)) return;
  FlushPendingMoveTo();
  // FlushPendingMoveTo sets this only if a move was held, so it is set here for the other cases.
  fPathState = kSegmentsPassed;
  SetCurrent(p);
  fTarget->line_to(p.x, p.y);
}

void OptimizingGraphicsPortImpl::curve_to(double x1, double y1, double x2, double y2, double x3, double y3) {
  FlushPendingTransparencyGroups();
  for (const auto& [x, y] : {std::pair(x1, y1), std::pair(x2, y2), std::pair(x3, y3)})
    CHECK_RULE("curve_to", GraphicsPortRules::Point(x, y));
  if (!ActivePath()) ReportNoCurrentPoint("curve_to");
  const Vector2 c1 = Translated(x1, y1), c2 = Translated(x2, y2), p = Translated(x3, y3);
  // Only the end point is compared; the control points do not count.
  if (SameAsCurrent(p)) return;
  FlushPendingMoveTo();
  fTarget->curve_to(c1.x, c1.y, c2.x, c2.y, p.x, p.y);
  fPathState = kSegmentsPassed;
  SetCurrent(p);
}

void OptimizingGraphicsPortImpl::stroke() {
  FlushPendingTransparencyGroups();
  const GStateTracker::GState& s = fTracker.Current();
  if (UndefinedColour(s)) REPORT_RULE("stroke", GraphicsPortRules::kUndefinedColour);
  if (IsNan(s.fLineWidth)) REPORT_RULE("stroke", GraphicsPortRules::kUndefinedLineWidth);
  if (IsNan(s.fDashOffset)) REPORT_RULE("stroke", GraphicsPortRules::kUndefinedDash);
  // A path that is empty or has only a held move was never passed to the target, so there is
  // nothing to stroke there.
  if (fPathState == kSegmentsPassed) fTarget->stroke();
  EndPath();
}

void OptimizingGraphicsPortImpl::fill() {
  FlushPendingTransparencyGroups();
  const GStateTracker::GState& s = fTracker.Current();
  // A fill depends on neither line width nor dash, so only the colour has to be set.
  if (UndefinedColour(s)) REPORT_RULE("fill", GraphicsPortRules::kUndefinedColour);
  if (fPathState == kSegmentsPassed) fTarget->fill();
  EndPath();
}

void OptimizingGraphicsPortImpl::show_text(double x, double y, const UTFString<UTF8StringTraits>& text) {
  FlushPendingTransparencyGroups();
  const Vector2 p = Translated(x, y);
  const GStateTracker::GState& s = fTracker.Current();
  if (IsNan(p.x) || IsNan(p.y)) REPORT("show_text with Nan argument");
  CHECK_RULE("show_text", GraphicsPortRules::Point(p.x, p.y));
  if (ActivePath()) REPORT_RULE("show_text", GraphicsPortRules::kActivePath);
  if (UndefinedColour(s)) REPORT_RULE("show_text", GraphicsPortRules::kUndefinedColour);
  if (s.fFontFace.empty()) REPORT_RULE("show_text", GraphicsPortRules::kUndefinedFontFace);
  if (IsNan(s.fFontSize)) REPORT_RULE("show_text", GraphicsPortRules::kUndefinedFontSize);
  // Comes after the checks, so an empty text in a bad state is still reported.
  if (text.empty()) return;
  fTarget->show_text(p.x, p.y, text);
}

// Splits m into a linear part for the target and a translation kept here. The current point is
// stored in the target's coordinates, which a new linear part would change, so no path may be
// open.
void OptimizingGraphicsPortImpl::transform(const GraphicsMatrix& m) {
  FlushPendingTransparencyGroups();
  if (IsNan(m.a) || IsNan(m.b) || IsNan(m.c) || IsNan(m.d) || IsNan(m.tx) || IsNan(m.ty))
    REPORT("transform with Nan matrix element");
  else
    CHECK_RULE("transform", GraphicsPortRules::Matrix(m));
  if (ActivePath()) REPORT_RULE("transform", GraphicsPortRules::kActivePath);
  if (m == GraphicsMatrix()) return;
  // The target gets the linear part L alone, so the translation moves in front of it:
  // L (p + T') + 0 = L p + (T + t) for T' = L^-1 (T + t).
  const Vector2 v(fTranslations.back().x + m.tx, fTranslations.back().y + m.ty);
  // The matrix rule above excludes a determinant of 0. Example: with (10, 30) pending, the matrix
  // (2, 0, 0, -3, 4, 6) gives v = (14, 36) and det = -6, so the new translation is (-42 / -6, 72 /
  // -6) = (7, -12).
  const double det = m.a * m.d - m.b * m.c;
  fTranslations.back() = Vector2((m.d * v.x - m.c * v.y) / det, (m.a * v.y - m.b * v.x) / det);
  const GraphicsMatrix linear(m.a, m.b, m.c, m.d, 0, 0);
  // For a pure translation the linear part is the identity and the target hears nothing.
  if (linear != GraphicsMatrix()) fTarget->transform(linear);
}

void OptimizingGraphicsPortImpl::save() {
  FlushPendingTransparencyGroups();
  if (ActivePath()) REPORT_RULE("save", GraphicsPortRules::kActivePath);
  // The target knows nothing of the translation, so its own save cannot keep it. The copy on top
  // takes the changes until restore drops it.
  const Vector2 t = fTranslations.back();
  fTranslations.push_back(t);
  fTarget->save();
}

void OptimizingGraphicsPortImpl::restore() {
  FlushPendingTransparencyGroups();
  if (ActivePath()) REPORT_RULE("restore", GraphicsPortRules::kActivePath);
  // The bottom entry stays even on an unmatched restore, because later calls read back().
  if (fTranslations.size() > 1)
    fTranslations.pop_back();
  else
    REPORT("save/restore stack underflow");
  fTarget->restore();
}

void OptimizingGraphicsPortImpl::begin_transparency_group(float alpha) {
  CHECK_RULE("begin_transparency_group", GraphicsPortRules::GroupAlpha(alpha));
  if (ActivePath()) REPORT_RULE("begin_transparency_group", GraphicsPortRules::kActivePath);
  // Ending the group brings back the matrix of its beginning, and so the translation.
  const Vector2 t = fTranslations.back();
  fTranslations.push_back(t);
  // The target is not told yet; if the group ends before another operation flushes it, it never
  // hears of it.
  fPendingGroups.push_back(alpha);
}

void OptimizingGraphicsPortImpl::end_transparency_group() {
  if (ActivePath()) REPORT_RULE("end_transparency_group", GraphicsPortRules::kActivePath);
  if (fTranslations.size() > 1) fTranslations.pop_back();
  // A flush empties the whole list, so any group still in it was begun after those the target
  // knows. The innermost group is therefore the last held one, and removing it is all its end
  // needs.
  if (!fPendingGroups.empty()) {
    fPendingGroups.pop_back();
    return;
  }
  fTarget->end_transparency_group();
}

OptimizingGraphicsPort::OptimizingGraphicsPort(IGraphicsPort* target)
    : fTracker(GStateTracker::GState::Uninitialized()), fImpl(fTracker, target) {
  // fImpl comes ahead of the tracker because it has to compare a call with the state before that
  // call. With the tracker updated first, each new value would look unchanged and be dropped.
  AddImpl(&fImpl);
  AddImpl(&fTracker);
}

void OptimizingGraphicsPort::save() {
  // Here and in the three overrides below, the tracker's check runs before the call is forwarded,
  // so a check that throws leaves the target as it was.
  fTracker.CheckPush();
  CompositeGraphicsPort::save();
}

void OptimizingGraphicsPort::restore() {
  fTracker.CheckRestore();
  CompositeGraphicsPort::restore();
}

void OptimizingGraphicsPort::begin_transparency_group(float alpha) {
  fTracker.CheckPush();
  CompositeGraphicsPort::begin_transparency_group(alpha);
}

void OptimizingGraphicsPort::end_transparency_group() {
  fTracker.CheckEndTransparencyGroup();
  CompositeGraphicsPort::end_transparency_group();
}

// ---------------------------------------------------------------------------
// Self-test

namespace OptimizingGraphicsPortTesting {

typedef std::shared_ptr<StringLogGraphicsPort> Log;

// Clearing both logs on a match lets each step compare its own lines only, while the state in the
// ports carries over. After a mismatch the lines stay and show up in the next comparison too.
void ExpectSameAndClear(const Log& result, const Log& expected) {
  if (result->GetLog() == expected->GetLog()) {
    result->ClearLog();
    expected->ClearLog();
    return;
  }
  std::printf("Result:\n%s\n", result->GetLog().c_str());
  std::printf("Expected:\n%s\n", expected->GetLog().c_str());
  // Flushed first, so the two logs are out even if the report ends the process.
  std::fflush(stdout);
  REPORT("TestOpimizingGraphicsPort mismatch.  See stdout for details");
  TestCollector::Fail("TestOpimizingGraphicsPort mismatch.  See stdout for details");
}

namespace {

// A property setter of both ports, called with one value of a state pattern.
template <class Set>
void StatePattern(OptimizingGraphicsPort& opt, IGraphicsPort& exp, Set set, const auto& v1, const auto& v2,
                  const auto& v3) {
  set(opt, v1);
  set(exp, v1);
  set(opt, v1);
  set(opt, v2);
  set(exp, v2);
  // The saved level inherits v2, so setting v2 again is dropped and only v3 is expected.
  opt.save();
  exp.save();
  set(opt, v2);
  set(opt, v3);
  set(exp, v3);
  // Restoring brings v2 back in the tracker as well, so the last set is dropped; a tracker still
  // at v3 would let it through.
  opt.restore();
  exp.restore();
  set(opt, v2);
}

// Leaves no open path behind, so transform, save and restore may follow directly.
void Segment(IGraphicsPort& p, double x0, double y0, double x1, double y1) {
  p.move_to(x0, y0);
  p.line_to(x1, y1);
  p.stroke();
}

}  // namespace

void TestOptimizingGraphicsPort() {
  auto result = std::make_shared<StringLogGraphicsPort>();
  auto expected = std::make_shared<StringLogGraphicsPort>();
  // Keeps only a pointer to result, which is declared earlier and so outlives it.
  OptimizingGraphicsPort opt(result.get());
  IGraphicsPort& exp = *expected;

  // 1: colour
  opt.set_source_rgba(0.1f, 0.2f, 0.3f, 0.4f);
  exp.set_source_rgba(0.1f, 0.2f, 0.3f, 0.4f);
  opt.set_source_rgba(0.1f, 0.2f, 0.3f, 0.4f);
  opt.set_source_rgba(0, 0.2f, 0.3f, 0.4f);
  exp.set_source_rgba(0, 0.2f, 0.3f, 0.4f);
  opt.set_source_rgba(0, 0, 0.3f, 0.4f);
  exp.set_source_rgba(0, 0, 0.3f, 0.4f);
  opt.set_source_rgba(0, 0, 0, 0.4f);
  exp.set_source_rgba(0, 0, 0, 0.4f);
  opt.set_source_rgba(0, 0, 0, 0);
  exp.set_source_rgba(0, 0, 0, 0);
  opt.save();
  exp.save();
  opt.set_source_rgba(0, 0, 0, 0);
  opt.set_source_rgba(0.1f, 0.2f, 0.3f, 0.4f);
  exp.set_source_rgba(0.1f, 0.2f, 0.3f, 0.4f);
  opt.restore();
  exp.restore();
  opt.set_source_rgba(0, 0, 0, 0);
  ExpectSameAndClear(result, expected);

  // 2 to 5: line width, font face, font size, tracking
  StatePattern(opt, exp, [](IGraphicsPort& p, float v) { p.set_line_width(v); }, 1.0f, 2.0f, 3.0f);
  ExpectSameAndClear(result, expected);
  StatePattern(
      opt, exp, [](IGraphicsPort& p, const char* v) { p.set_font_face(UTFString<UTF8StringTraits>(v)); },
      "Helvetica", "Courier", "Times");
  ExpectSameAndClear(result, expected);
  StatePattern(opt, exp, [](IGraphicsPort& p, float v) { p.set_font_size(v); }, 1.0f, 2.0f, 3.0f);
  ExpectSameAndClear(result, expected);
  StatePattern(opt, exp, [](IGraphicsPort& p, float v) { p.set_tracking(v); }, 1.0f, 2.0f, 3.0f);
  ExpectSameAndClear(result, expected);

  // 6: dash
  const std::vector<float> p1, p2{1, 2}, p3;
  opt.set_dash(p1, 0);
  exp.set_dash(p1, 0);
  opt.set_dash(p1, 0);
  // An empty dash is solid at any offset, yet a changed offset alone is passed on.
  opt.set_dash(p1, 1);
  exp.set_dash(p1, 1);
  opt.set_dash(p2, 1);
  exp.set_dash(p2, 1);
  opt.set_dash(p3, 1);
  exp.set_dash(p3, 1);
  opt.set_dash(p3, 2);
  exp.set_dash(p3, 2);
  opt.set_dash(p3, 2);
  opt.save();
  exp.save();
  opt.set_dash(p3, 2);
  opt.set_dash(p1, 0);
  exp.set_dash(p1, 0);
  opt.restore();
  exp.restore();
  opt.set_dash(p3, 2);
  ExpectSameAndClear(result, expected);

  // 7: transforms with a linear part
  opt.save();
  exp.save();
  opt.transform(GraphicsMatrix(1, 2, 3, 4, 5, 6));
  exp.transform(GraphicsMatrix(1, 2, 3, 4, 0, 0));
  // The identity is dropped, so exp has no matching call.
  opt.transform(GraphicsMatrix());
  opt.restore();
  exp.restore();
  ExpectSameAndClear(result, expected);

  // 8: translations folded into coordinates
  opt.save();
  exp.save();
  // The two translations add up to (10, 30), which moves the segment (0, 0) to (2, 3) onto (10,
  // 30) to (12, 33). Neither reaches the log.
  opt.transform(GraphicsMatrix(1, 0, 0, 1, 4, 9));
  opt.transform(GraphicsMatrix(1, 0, 0, 1, 6, 21));
  Segment(opt, 0, 0, 2, 3);
  Segment(exp, 10, 30, 12, 33);
  opt.save();
  exp.save();
  opt.transform(GraphicsMatrix(2, 0, 0, -3, 4, 6));
  exp.transform(GraphicsMatrix(2, 0, 0, -3, 0, 0));
  Segment(opt, 0, 0, 2, 3);
  // The pending translation is now (7, -12), and the segment's coordinates are added to it
  // unscaled, since the target scales them itself.
  Segment(exp, 7, -12, 9, -9);
  opt.restore();
  exp.restore();
  // Back at the outer level the translation is (10, 30) again.
  Segment(opt, 0, 0, 2, 3);
  Segment(exp, 10, 30, 12, 33);
  const GraphicsMatrix r90(0, 1, -1, 0, 0, 0);
  // Points are row vectors: x' = a x + c y + tx and y' = b x + d y + ty.
  TEST_EXPECT(Vector2(1, 0) * r90 == Vector2(0, 1));
  TEST_EXPECT(Vector2(0, 1) * r90 == Vector2(-1, 0));
  opt.transform(r90);
  exp.transform(r90);
  // The pending (10, 30) moves in front of the rotation: r90 (30, -10) = (10, 30).
  Segment(opt, 0, 0, 2, 3);
  Segment(exp, 30, -10, 32, -7);
  opt.restore();
  exp.restore();
  ExpectSameAndClear(result, expected);

  // 9: an empty group
  opt.set_line_width(0.1f);
  exp.set_line_width(0.1f);
  opt.begin_transparency_group(0.1f);
  opt.end_transparency_group();
  opt.set_line_width(0.2f);
  exp.set_line_width(0.2f);
  ExpectSameAndClear(result, expected);

  // 10: a group with content
  opt.begin_transparency_group(0.2f);
  opt.set_line_width(1);
  opt.end_transparency_group();
  exp.begin_transparency_group(0.2f);
  exp.set_line_width(1);
  exp.end_transparency_group();
  ExpectSameAndClear(result, expected);

  // 11: nested groups; the two innermost receive nothing and vanish
  opt.begin_transparency_group(0.3f);
  opt.begin_transparency_group(0.4f);
  // Ending the group of step 10 brought the width back to 0.2, so 1 counts as a change again. It
  // also makes the target begin groups 0.3 and 0.4.
  opt.set_line_width(1);
  opt.begin_transparency_group(0.5f);
  opt.begin_transparency_group(0.6f);
  opt.set_line_width(2);
  opt.begin_transparency_group(0.7f);
  opt.begin_transparency_group(0.8f);
  // The first two ends cancel the held groups 0.7 and 0.8; the other four reach the target.
  for (int i = 0; i < 6; ++i) opt.end_transparency_group();
  exp.begin_transparency_group(0.3f);
  exp.begin_transparency_group(0.4f);
  exp.set_line_width(1);
  exp.begin_transparency_group(0.5f);
  exp.begin_transparency_group(0.6f);
  exp.set_line_width(2);
  for (int i = 0; i < 4; ++i) exp.end_transparency_group();
  ExpectSameAndClear(result, expected);

  // 12: paths and text
  for (IGraphicsPort* p : {static_cast<IGraphicsPort*>(&opt), &exp}) {
    // exp logs all five setters, so each value must differ from what the earlier steps left in
    // opt, or the logs would not match.
    p->set_source_rgba(0.1f, 0.2f, 0.3f, 0.4f);
    p->set_line_width(1);
    p->set_font_face(UTFString<UTF8StringTraits>("Helvetica"));
    p->set_font_size(10);
    p->set_dash(std::vector<float>(), 0);
  }
  opt.move_to(10, 10);
  opt.move_to(10, 10);
  opt.move_to(20, 20);
  opt.line_to(30, 30);
  exp.move_to(20, 20);
  exp.line_to(30, 30);
  // This line and the move after it go to the current point (30, 30), so the curve follows the
  // first line directly.
  opt.line_to(30, 30);
  opt.move_to(30, 30);
  opt.curve_to(40, 40, 50, 50, 60, 60);
  exp.curve_to(40, 40, 50, 50, 60, 60);
  opt.line_to(60, 60);
  opt.curve_to(40, 40, 50, 50, 60, 60);
  opt.stroke();
  exp.stroke();
  // The path was used up by the stroke before, so this one is dropped.
  opt.stroke();
  // The move is held, the line has no length and the stroke finds no segments: nothing is logged.
  Segment(opt, 60, 60, 60, 60);
  opt.show_text(60, 60, UTFString<UTF8StringTraits>("Hello"));
  exp.show_text(60, 60, UTFString<UTF8StringTraits>("Hello"));
  opt.move_to(60, 60);
  opt.move_to(70, 70);
  // Drops the held move and also closes the path, which show_text and the destructor of opt would
  // otherwise report.
  opt.stroke();
  opt.show_text(10, 10, UTFString<UTF8StringTraits>(""));
  ExpectSameAndClear(result, expected);
}

}  // namespace OptimizingGraphicsPortTesting

// Registers the test during static initialization, before main runs.
static TestCollector::Registrar sRegTestOptimizingGraphicsPort("TestOptimizingGraphicsPort",
                                                              &OptimizingGraphicsPortTesting::TestOptimizingGraphicsPort);
