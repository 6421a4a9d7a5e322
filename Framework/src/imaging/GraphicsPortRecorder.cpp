/*
 * Records port calls as a byte stream and plays them back. Each call becomes a 16-bit operation
 * code followed by its operands; ReplayStream reads a code, finds the replay function in a table
 * and lets it read those operands and call the target port. The writing method and the replay
 * function of an operation must agree on operand order and types, since the stream holds no
 * operand lengths. CheckRecording sends the same replay into a checker that draws nothing, to find
 * broken rules before a list is drawn.
 */
#include "GraphicsPortRecorder.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "Formatting.h"
#include "GStateTracker.h"
#include "GraphicsPortRules.h"
#include "LoggingGraphicsPort.h"
#include "NullGraphicsPort.h"
#include "PersistTypeID.h"
#include "TestStuff.h"
#include "ThreadStuff.h"
#include "VrmAssert.h"

namespace {
// Passed both when a dash list is saved and when it is loaded; the two sides must name the same
// kind.
const PersistTypeID kVectorKind(PersistTypes::kVector);
}

// Takes the list's writer once and keeps it as a member, so the calls append to one stream until
// the recorder is destroyed.
GraphicsPortRecorder::GraphicsPortRecorder(const std::shared_ptr<DisplayList>& list)
    : fList(list), fWriter(*list) {}

// Returns the stream so that the caller can append the operands right behind the code.
// ReplayStream reads a uint16_t, so another width here would shift everything that follows.
PersistOStream& GraphicsPortRecorder::Op(uint16_t code) {
  PersistOStream& os = fWriter.get();
  os << code;
  return os;
}

void GraphicsPortRecorder::set_source_rgba(float red, float green, float blue, float alpha) {
  Op(kOpcode_set_source_rgba) << red << green << blue << alpha;
}
void GraphicsPortRecorder::set_line_width(float width) { Op(kOpcode_set_line_width) << width; }
void GraphicsPortRecorder::move_to(double x, double y) { Op(kOpcode_move_to) << x << y; }
void GraphicsPortRecorder::line_to(double x, double y) { Op(kOpcode_line_to) << x << y; }
void GraphicsPortRecorder::curve_to(double x1, double y1, double x2, double y2, double x3, double y3) {
  Op(kOpcode_curve_to) << x1 << y1 << x2 << y2 << x3 << y3;
}
void GraphicsPortRecorder::stroke() { Op(kOpcode_stroke); }
void GraphicsPortRecorder::transform(const GraphicsMatrix& m) { WriteCompressedMatrix(Op(kOpcode_transform), m); }
void GraphicsPortRecorder::save() { Op(kOpcode_save); }
void GraphicsPortRecorder::restore() { Op(kOpcode_restore); }
void GraphicsPortRecorder::show_text(double x, double y, const UTFString<UTF8StringTraits>& text) {
  Op(kOpcode_show_text) << x << y << text;
}
void GraphicsPortRecorder::set_dash(const std::vector<float>& dashes_points, float offset_points) {
  PersistOStream& os = Op(kOpcode_set_dash);
  PersistIOHelpers::SaveStandardContainer(os, dashes_points, kVectorKind);
  os << offset_points;
}
void GraphicsPortRecorder::set_font_size(float size) { Op(kOpcode_set_font_size) << size; }
void GraphicsPortRecorder::set_font_face(const UTFString<UTF8StringTraits>& name) {
  Op(kOpcode_set_font_face) << name;
}
void GraphicsPortRecorder::fill() { Op(kOpcode_fill); }
void GraphicsPortRecorder::begin_transparency_group(float alpha) {
  Op(kOpcode_begin_transparency_group) << alpha;
}
void GraphicsPortRecorder::end_transparency_group() { Op(kOpcode_end_transparency_group); }
void GraphicsPortRecorder::set_tracking(float tracking) { Op(kOpcode_set_tracking) << tracking; }

// ---------------------------------------------------------------------------
// Compressed matrices

namespace {
// The diagonal elements a and d have two bits each, as both 0 and 1 can be left out; the other
// four can be left out only when they are 0.
enum : uint8_t {
  kAIsOne = 0x80,
  kDIsOne = 0x40,
  kAIsZero = 0x20,
  kBIsZero = 0x10,
  kCIsZero = 0x08,
  kDIsZero = 0x04,
  kTxIsZero = 0x02,
  kTyIsZero = 0x01,
};
}  // namespace

// Writes one flag byte, then just the elements that no flag implies. The identity has the flags
// 0x80, 0x40, 0x10, 0x08, 0x02 and 0x01, so it is the single byte 0xDB; (2, 3, 4, 5, 0, 0) is 0x03
// followed by four values. NaN equals neither 0 nor 1 and is written out in full.
void WriteCompressedMatrix(PersistOStream& os, const GraphicsMatrix& m) {
  uint8_t flags = 0;
  if (m.a == 1) flags |= kAIsOne;
  if (m.d == 1) flags |= kDIsOne;
  if (m.a == 0) flags |= kAIsZero;
  if (m.b == 0) flags |= kBIsZero;
  if (m.c == 0) flags |= kCIsZero;
  if (m.d == 0) flags |= kDIsZero;
  if (m.tx == 0) flags |= kTxIsZero;
  if (m.ty == 0) flags |= kTyIsZero;
  // Goes first, because the reader needs it to know which elements follow.
  os << static_cast<unsigned char>(flags);
  if (!(flags & (kAIsOne | kAIsZero))) os << m.a;
  if (!(flags & kBIsZero)) os << m.b;
  if (!(flags & kCIsZero)) os << m.c;
  if (!(flags & (kDIsOne | kDIsZero))) os << m.d;
  if (!(flags & kTxIsZero)) os << m.tx;
  if (!(flags & kTyIsZero)) os << m.ty;
}

GraphicsMatrix ReadCompressedMatrix(PersistIStream& is) {
  unsigned char flags = 0;
  is >> flags;
  // Starts from the values that the flags imply; the reads below fill in the rest, in the order in
  // which the writer put them. These conditions must mirror the writer's, or the next operation
  // code would be read from the wrong place.
  GraphicsMatrix m((flags & kAIsOne) ? 1 : 0, 0, 0, (flags & kDIsOne) ? 1 : 0, 0, 0);
  if (!(flags & (kAIsOne | kAIsZero))) is >> m.a;
  if (!(flags & kBIsZero)) is >> m.b;
  if (!(flags & kCIsZero)) is >> m.c;
  if (!(flags & (kDIsOne | kDIsZero))) is >> m.d;
  if (!(flags & kTxIsZero)) is >> m.tx;
  if (!(flags & kTyIsZero)) is >> m.ty;
  return m;
}

// ---------------------------------------------------------------------------
// Replay

// Stored operands the ports would refuse are the stream's error, as a damaged tag is.
void GraphicsPortRules::ThrowHeld(const char* held) {
  // The text passed in completes the sentence, so a rule's held text has to read well after
  // "holds".
  throw Formatting::Exception(std::string("Error reading object stream.  The display list holds ") + held + ".");
}

namespace {

// The value starts zeroed and is returned by value, so a read can stand inside an initialiser or a
// call.
template <class T>
T ReadValue(PersistIStream& is) {
  T v{};
  is >> v;
  return v;
}

// The rule functions return the broken rule, or null when the operands are acceptable.
void Refuse(const GraphicsPortRules::Rule* broken) {
  if (broken) GraphicsPortRules::ThrowHeld(broken->held);
}


}  // namespace

void GraphicsPortRecorderReplay_set_source_rgba(PersistIStream& is, IGraphicsPort& port) {
  // The reads are separate initialisers because those run from left to right. As arguments of one
  // call their order would be unspecified, and the components could be swapped.
  const float r = ReadValue<float>(is), g = ReadValue<float>(is), b = ReadValue<float>(is);
  const float a = ReadValue<float>(is);
  // Colour, line width and font face are checked in their replay functions, and so in both kinds
  // of replay. RecordingChecker ignores these values and notes merely that they were set.
  Refuse(GraphicsPortRules::Colour(r, g, b, a));
  port.set_source_rgba(r, g, b, a);
}
void GraphicsPortRecorderReplay_set_line_width(PersistIStream& is, IGraphicsPort& port) {
  const float width = ReadValue<float>(is);
  Refuse(GraphicsPortRules::LineWidth(width));
  port.set_line_width(width);
}
void GraphicsPortRecorderReplay_move_to(PersistIStream& is, IGraphicsPort& port) {
  const double x = ReadValue<double>(is), y = ReadValue<double>(is);
  port.move_to(x, y);
}
void GraphicsPortRecorderReplay_line_to(PersistIStream& is, IGraphicsPort& port) {
  const double x = ReadValue<double>(is), y = ReadValue<double>(is);
  port.line_to(x, y);
}
void GraphicsPortRecorderReplay_curve_to(PersistIStream& is, IGraphicsPort& port) {
  double v[6];
  // Reads the three points as x, y pairs in the order in which curve_to wrote them.
  for (double& x : v) x = ReadValue<double>(is);
  port.curve_to(v[0], v[1], v[2], v[3], v[4], v[5]);
}
void GraphicsPortRecorderReplay_stroke(PersistIStream&, IGraphicsPort& port) { port.stroke(); }
void GraphicsPortRecorderReplay_transform(PersistIStream& is, IGraphicsPort& port) {
  port.transform(ReadCompressedMatrix(is));
}
void GraphicsPortRecorderReplay_save(PersistIStream&, IGraphicsPort& port) { port.save(); }
void GraphicsPortRecorderReplay_restore(PersistIStream&, IGraphicsPort& port) { port.restore(); }
void GraphicsPortRecorderReplay_show_text(PersistIStream& is, IGraphicsPort& port) {
  const double x = ReadValue<double>(is), y = ReadValue<double>(is);
  // One read inside the call is fine: x and y were read by the statement before it.
  port.show_text(x, y, ReadValue<UTFString<UTF8StringTraits>>(is));
}
void GraphicsPortRecorderReplay_set_dash(PersistIStream& is, IGraphicsPort& port) {
  std::vector<float> dashes;
  PersistIOHelpers::LoadStandardRandomAccessContainer(is, dashes, kVectorKind);
  // The offset follows the dash list in the stream, so the list has to be loaded before this call
  // reads it.
  port.set_dash(dashes, ReadValue<float>(is));
}
void GraphicsPortRecorderReplay_set_font_size(PersistIStream& is, IGraphicsPort& port) {
  port.set_font_size(ReadValue<float>(is));
}
void GraphicsPortRecorderReplay_set_font_face(PersistIStream& is, IGraphicsPort& port) {
  const UTFString<UTF8StringTraits> name = ReadValue<UTFString<UTF8StringTraits>>(is);
  Refuse(GraphicsPortRules::FontFace(name));
  port.set_font_face(name);
}
void GraphicsPortRecorderReplay_fill(PersistIStream&, IGraphicsPort& port) { port.fill(); }
void GraphicsPortRecorderReplay_begin_transparency_group(PersistIStream& is, IGraphicsPort& port) {
  port.begin_transparency_group(ReadValue<float>(is));
}
void GraphicsPortRecorderReplay_end_transparency_group(PersistIStream&, IGraphicsPort& port) {
  port.end_transparency_group();
}
void GraphicsPortRecorderReplay_set_tracking(PersistIStream& is, IGraphicsPort& port) {
  port.set_tracking(ReadValue<float>(is));
}

// Maps an operation code to its replay function. The function-local static is built once, on the
// first call, and is not changed afterwards, so replays on several threads can share it.
const std::vector<GraphicsPortReplayFunction>& ReplayCollector::gReplayVector() {
  static const std::vector<GraphicsPortReplayFunction> table = [] {
    // The size relies on set_tracking having the highest code. An operation added with a higher
    // one must enlarge the table, or its entry would lie past the end. Codes without a function
    // stay null, which ReplayStream refuses.
    std::vector<GraphicsPortReplayFunction> t(kOpcode_set_tracking + 1, nullptr);
    t[kOpcode_set_source_rgba] = &GraphicsPortRecorderReplay_set_source_rgba;
    t[kOpcode_set_line_width] = &GraphicsPortRecorderReplay_set_line_width;
    t[kOpcode_move_to] = &GraphicsPortRecorderReplay_move_to;
    t[kOpcode_line_to] = &GraphicsPortRecorderReplay_line_to;
    t[kOpcode_curve_to] = &GraphicsPortRecorderReplay_curve_to;
    t[kOpcode_stroke] = &GraphicsPortRecorderReplay_stroke;
    t[kOpcode_transform] = &GraphicsPortRecorderReplay_transform;
    t[kOpcode_save] = &GraphicsPortRecorderReplay_save;
    t[kOpcode_restore] = &GraphicsPortRecorderReplay_restore;
    t[kOpcode_show_text] = &GraphicsPortRecorderReplay_show_text;
    t[kOpcode_set_dash] = &GraphicsPortRecorderReplay_set_dash;
    t[kOpcode_set_font_size] = &GraphicsPortRecorderReplay_set_font_size;
    t[kOpcode_set_font_face] = &GraphicsPortRecorderReplay_set_font_face;
    t[kOpcode_fill] = &GraphicsPortRecorderReplay_fill;
    t[kOpcode_begin_transparency_group] = &GraphicsPortRecorderReplay_begin_transparency_group;
    t[kOpcode_end_transparency_group] = &GraphicsPortRecorderReplay_end_transparency_group;
    t[kOpcode_set_tracking] = &GraphicsPortRecorderReplay_set_tracking;
    return t;
  }();
  return table;
}

// Builds the table during start-up, before any replay runs on another thread.
static const bool sReplayTableBuilt = !ReplayCollector::gReplayVector().empty();

namespace {

// The shared loop of drawing and checking. It returns when the stream ends; any refusal leaves it
// as an exception, after the earlier operations have already reached the port.
void ReplayStream(PersistIStream& is, IGraphicsPort& port) {
  const std::vector<GraphicsPortReplayFunction>& table = ReplayCollector::gReplayVector();
  for (;;) {
    // Checked before each operation, so that a long list can be cancelled between two port calls.
    check_current_thread_cancel_flag();
    // The end is accepted only here, between operations, before a code is read.
    if (is.AtEnd()) return;
    uint16_t code = 0;
    is >> code;
    // An unknown operation can't be skipped, since nothing in the stream tells how long its
    // operands are. The size test has to come first, as it guards the index.
    if (code >= table.size() || !table[code])
      throw Formatting::Exception(
          "Unknown operation in display list.  You may need a newer version of Varmolt to use this file.");
    table[code](is, port);
  }
}

// Draws nothing: keeps the nesting of saves and groups as the state tracker does, the
// path, which properties are set, the font size and the transformation, and refuses
// what the state tracker refuses and what breaks a rule every port draws by. A list may
// end inside a path or with saves still open, as the program's own lists may; every
// group it begins it ends.
class RecordingChecker : public NullGraphicsPort {
 public:
  // The initial level is neither a save nor a group, so restore and end_transparency_group refuse
  // to pop it, and Top has a level to return at any time.
  RecordingChecker() { fLevels.push_back(Level{}); }

  void set_source_rgba(float, float, float, float) override { Top().fColour = true; }
  void set_line_width(float) override { Top().fLineWidth = true; }
  void set_dash(const std::vector<float>& dashes, float offset) override {
    Refuse(GraphicsPortRules::Dash(dashes, offset));
    // Needed even for a solid line: stroke refuses a level on which no set_dash was seen.
    Top().fDash = true;
  }
  void set_font_face(const UTFString<UTF8StringTraits>&) override { Top().fFontFace = true; }
  void set_font_size(float size) override {
    Refuse(GraphicsPortRules::FontSize(size));
    // The size itself is kept, not just a flag, because show_text checks it together with the
    // transformation.
    Top().fFontSize = size;
  }
  void set_tracking(float tracking) override { Refuse(GraphicsPortRules::Tracking(tracking)); }

  void move_to(double x, double y) override {
    Refuse(GraphicsPortRules::Point(x, y));
    // Opens the path. line_to and curve_to need one, while state changes such as save, transform
    // and show_text are refused until stroke or fill ends it.
    fPath = true;
  }
  void line_to(double x, double y) override {
    Refuse(GraphicsPortRules::Point(x, y));
    Segment();
  }
  void curve_to(double x1, double y1, double x2, double y2, double x3, double y3) override {
    // Control points are held to the same rule as the end point.
    for (const auto& [x, y] : {std::pair(x1, y1), std::pair(x2, y2), std::pair(x3, y3)})
      Refuse(GraphicsPortRules::Point(x, y));
    Segment();
  }
  void stroke() override {
    Need(Top().fColour, GraphicsPortRules::kUndefinedColour);
    Need(Top().fLineWidth, GraphicsPortRules::kUndefinedLineWidth);
    Need(Top().fDash, GraphicsPortRules::kUndefinedDash);
    fPath = false;
  }
  void fill() override {
    Need(Top().fColour, GraphicsPortRules::kUndefinedColour);
    // Unlike stroke, fill asks for a colour alone; line width and dash play no part in it.
    fPath = false;
  }
  void show_text(double x, double y, const UTFString<UTF8StringTraits>&) override {
    Refuse(GraphicsPortRules::Point(x, y));
    OutsidePath();
    Need(Top().fColour, GraphicsPortRules::kUndefinedColour);
    Need(Top().fFontFace, GraphicsPortRules::kUndefinedFontFace);
    // NaN marks a size that was never set. This must come before TextMatrix, so that the missing
    // size is reported as such.
    Need(!std::isnan(Top().fFontSize), GraphicsPortRules::kUndefinedFontSize);
    Refuse(GraphicsPortRules::TextMatrix(Top().fFontSize, Top().fMatrix));
  }
  void transform(const GraphicsMatrix& m) override {
    OutsidePath();
    // Both the new matrix and the product are checked, as harmless steps can add up: three
    // scalings by 1000 give a factor of 1e9. The multiplication order is that of
    // GStateTracker::transform.
    Refuse(GraphicsPortRules::Matrix(m));
    Top().fMatrix = m * Top().fMatrix;
    Refuse(GraphicsPortRules::Matrix(Top().fMatrix));
  }

  void save() override {
    OutsidePath();
    Push(kSave);
  }
  void restore() override {
    OutsidePath();
    // Only the innermost level counts: save, begin_transparency_group, restore is refused here
    // because the top level is a group.
    if (fLevels.back().fKind != kSave) throw Formatting::Exception("GStateTracker restore() without matching save()");
    fLevels.pop_back();
  }
  void begin_transparency_group(float alpha) override {
    OutsidePath();
    Refuse(GraphicsPortRules::GroupAlpha(alpha));
    Push(kGroup);
    // Counts the groups still open, so that Finish needn't search the levels.
    ++fGroups;
  }
  void end_transparency_group() override {
    OutsidePath();
    if (fLevels.back().fKind != kGroup)
      throw Formatting::Exception(
          "GStateTracker end_transparency_group() without matching begin_transparency_group()");
    fLevels.pop_back();
    --fGroups;
  }

  // At the list's end.
  void Finish() const {
    // Open saves pass and open groups don't: a list with two saves and a closed group leaves three
    // levels but a count of 0, and is accepted.
    if (fGroups) GraphicsPortRules::ThrowHeld(GraphicsPortRules::kOpenGroup.held);
  }

 private:
  enum Kind : char { kInitial, kSave, kGroup };
  // Push copies a level whole and a pop drops it, so what was set inside a save is undone by
  // restore. If a colour is first set after save, a stroke after the matching restore is refused
  // for want of one.
  struct Level {
    Kind fKind = kInitial;
    GraphicsMatrix fMatrix;
    bool fColour = false, fLineWidth = false, fDash = false, fFontFace = false;
    float fFontSize = std::numeric_limits<float>::quiet_NaN();  // NaN until set
  };

  // The counterpart of Refuse for conditions the checker tests itself: the rule is fixed and the
  // flag tells whether it is kept.
  static void Need(bool set, const GraphicsPortRules::Rule& rule) {
    if (!set) GraphicsPortRules::ThrowHeld(rule.held);
  }
  void OutsidePath() const { Need(!fPath, GraphicsPortRules::kActivePath); }
  void Segment() const { Need(fPath, GraphicsPortRules::kNoCurrentPoint); }
  Level& Top() { return fLevels.back(); }
  void Push(Kind kind) {
    // The tracker's initial entry and 64 pushed ones.
    if (fLevels.size() >= GStateTracker::kMaxDepth)
      throw Formatting::Exception("GStateTracker too many nested save()s or begin_transparency_group()s");
    // The new level inherits the properties and the matrix; its kind alone differs, and decides
    // which call may close it.
    Level copy = fLevels.back();
    copy.fKind = kind;
    fLevels.push_back(copy);
  }

  std::vector<Level> fLevels;
  // One flag serves all levels, because no level can be pushed or popped while a path is open.
  bool fPath = false;
  int fGroups = 0;
};

}  // namespace

// Plays the list straight into the port, without a RecordingChecker pass. Errors of nesting, path
// or unset properties are therefore left to the port. The reader lives until the replay has ended,
// as the stream belongs to it.
void GraphicsPortRecorder::DangerousReplay(const std::shared_ptr<const DisplayList>& list,
                                           const std::shared_ptr<IGraphicsPort>& port) {
  DisplayList::ReadStreamGetter reader(*list);
  ReplayStream(reader.get(), *port);
}

// Reads from the stream's current position to its end. A normal return means that no rule was
// broken; otherwise the exception names the first one met.
void GraphicsPortRecorder::CheckRecording(PersistIStream& is) {
  RecordingChecker checker;
  ReplayStream(is, checker);
  // Comes after the replay because a group may be closed as late as the last operation.
  checker.Finish();
}

// ---------------------------------------------------------------------------
// Self-test

namespace GraphicsPortRecorderTesting {

// Makes the same calls on a recorder and on a logging port, replays the recording into a second
// logging port and compares the two logs as text. The sequence strokes before any set_dash, which
// CheckRecording would refuse, so it suits DangerousReplay alone.
void TestGraphicsPortRecorder() {
  auto list = std::make_shared<DisplayList>();
  auto recorder = std::make_shared<GraphicsPortRecorder>(list);
  auto direct = std::make_shared<StringLogGraphicsPort>();
  for (IGraphicsPort* p : {static_cast<IGraphicsPort*>(recorder.get()), static_cast<IGraphicsPort*>(direct.get())}) {
    p->set_source_rgba(0.1f, 0.2f, 0.3f, 0.4f);
    p->set_line_width(1);
    p->move_to(1, 2);
    p->line_to(3, 4);
    p->curve_to(1, 2, 3, 4, 5, 6);
    p->stroke();
    // The four matrices take different ways through the compression: their flag bytes are 0x00
    // with six values, 0x03 with four, then 0x3F and 0xDB with none.
    p->transform(GraphicsMatrix(2, 3, 4, 5, 6, 7));
    p->transform(GraphicsMatrix(2, 3, 4, 5, 0, 0));
    p->transform(GraphicsMatrix(0, 0, 0, 0, 0, 0));
    p->transform(GraphicsMatrix(1, 0, 0, 1, 0, 0));
    p->save();
    p->restore();
    p->begin_transparency_group(0.1f);
    p->end_transparency_group();
    p->show_text(7, 8, UTFString<UTF8StringTraits>("blah"));
    p->set_font_size(18);
    p->set_font_face(UTFString<UTF8StringTraits>("Helvetica"));
    p->set_dash(std::vector<float>{36.5f, 18.5f}, 9.5f);
  }
  // Drops the only reference to the recorder, which gives up its writer before the list is opened
  // for reading.
  recorder.reset();
  auto replayed = std::make_shared<StringLogGraphicsPort>();
  GraphicsPortRecorder::DangerousReplay(list, replayed);
  if (direct->GetLog() == replayed->GetLog()) return;
  // Both logs go to stdout in full, flushed before the assertion, so they are there even if the
  // process ends at it.
  std::printf("Direct:\n%s\n", direct->GetLog().c_str());
  std::printf("Replayed:\n%s\n", replayed->GetLog().c_str());
  std::fflush(stdout);
  ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__,
                   "GraphicsPortRecorder::DangerousReplay mismatch.  See stdout for details");
  TestCollector::Fail("GraphicsPortRecorder::DangerousReplay mismatch.  See stdout for details");
}

}  // namespace GraphicsPortRecorderTesting

// Constructed during start-up, which enters the test under this name without a call from
// elsewhere.
static TestCollector::Registrar sRegTestGraphicsPortRecorder("TestGraphicsPortRecorder",
                                                            &GraphicsPortRecorderTesting::TestGraphicsPortRecorder);
