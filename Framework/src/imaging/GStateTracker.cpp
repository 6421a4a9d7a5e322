/*
 * Follows the graphics state that a sequence of port calls produces, without drawing. Setters and
 * transform change the top stack entry alone; save and begin_transparency_group push a copy of it,
 * and the matching end call pops it, which brings the earlier state back. Each entry records why
 * it was pushed, so saves and groups must close in strict nesting order.
 */
#include "GStateTracker.h"

#include <exception>
#include <limits>
#include <utility>

#include "Formatting.h"
#include "VrmAssert.h"

GStateTracker::GState GStateTracker::GState::Default() {
  return GState(0, 0, 0, 1, 1, 10, 0, UTFString<UTF8StringTraits>("Helvetica"), std::vector<float>(), 0,
                GraphicsMatrix());
}

GStateTracker::GState GStateTracker::GState::Uninitialized() {
  // NaN compares unequal even to itself, so comparing a property with this state reports a
  // difference. The dash list holds one NaN because an empty list would equal that of a solid
  // line.
  const float f = std::numeric_limits<float>::quiet_NaN();
  const double d = std::numeric_limits<double>::quiet_NaN();
  return GState(f, f, f, f, f, f, f, UTFString<UTF8StringTraits>(), std::vector<float>(1, f), f,
                GraphicsMatrix(d, d, d, d, d, d));
}

// Remembers how many exceptions are in flight now, so that a tracker made during unwinding can
// still tell in its destructor whether a new one arose.
GStateTracker::GStateTracker(const GState& initial) : fUncaught(std::uncaught_exceptions()) {
  // CheckPush keeps the stack within this capacity, so a push doesn't move the entries.
  fStack.reserve(kMaxDepth);
  fStack.emplace_back(initial, kInitial);
}

GStateTracker::~GStateTracker() {
  if (std::uncaught_exceptions() > fUncaught) return;
  if (!fGroupAlphas.empty())
    ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__,
                     "GStateTracker: more begin_transparency_group()s than end_transparency_group()s");
  // The initial entry and one entry per open group are accounted for; anything beyond is an open
  // save. With one save and one group open, 3 > 1 + 1 holds.
  if (fStack.size() > 1 + fGroupAlphas.size())
    ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, "GStateTracker: more save()s than restore()s");
}

void GStateTracker::CheckPush() const {
  // With 65 entries at most, the 64th nested push succeeds and the 65th throws.
  if (fStack.size() >= kMaxDepth)
    throw Formatting::Exception("GStateTracker too many nested save()s or begin_transparency_group()s");
}

void GStateTracker::CheckRestore() const {
  // Looks at the top entry alone: after save and begin_transparency_group, a restore is refused
  // until the group has ended. The initial entry is neither kind and can't be popped.
  if (fStack.empty() || fStack.back().second != kSave)
    throw Formatting::Exception("GStateTracker restore() without matching save()");
}

void GStateTracker::CheckEndTransparencyGroup() const {
  if (fStack.empty() || fStack.back().second != kTransparencyGroup)
    throw Formatting::Exception(
        "GStateTracker end_transparency_group() without matching begin_transparency_group()");
  if (fGroupAlphas.empty()) throw Formatting::Exception("GStateTracker internal error");
}

void GStateTracker::set_source_rgba(float red, float green, float blue, float alpha) {
  GState& s = Top();
  s.fRed = red;
  s.fGreen = green;
  s.fBlue = blue;
  s.fAlpha = alpha;
}

void GStateTracker::set_line_width(float width) { Top().fLineWidth = width; }

void GStateTracker::transform(const GraphicsMatrix& m) {
  GraphicsMatrix& current = Top().fMatrix;
  // After a move by (10, 0), a scaling by 2 takes the point (1, 0) to (2, 0) and then to (12, 0).
  current = m * current;  // m first, then what was there
}

void GStateTracker::save() {
  CheckPush();
  GState copy = fStack.back().first;
  fStack.emplace_back(std::move(copy), kSave);
}

void GStateTracker::restore() {
  CheckRestore();
  fStack.pop_back();
}

void GStateTracker::begin_transparency_group(float alpha) {
  CheckPush();
  GState copy = fStack.back().first;
  fStack.emplace_back(std::move(copy), kTransparencyGroup);
  fGroupAlphas.push_back(alpha);
}

void GStateTracker::end_transparency_group() {
  CheckEndTransparencyGroup();
  fStack.pop_back();
  fGroupAlphas.pop_back();
}

void GStateTracker::set_font_face(const UTFString<UTF8StringTraits>& name) { Top().fFontFace = name; }
void GStateTracker::set_font_size(float size) { Top().fFontSize = size; }
void GStateTracker::set_tracking(float tracking) { Top().fTracking = tracking; }

void GStateTracker::set_dash(const std::vector<float>& dashes_points, float offset_points) {
  GState& s = Top();
  s.fDashes = dashes_points;
  s.fDashOffset = offset_points;
}
