/*
 * Checks how recorded drawing calls are kept as bytes in a DisplayList and turned back into calls.
 * The helpers record calls, take out the raw bytes, build lists from handwritten hex, and replay
 * lists into a logging port whose text the cases compare. Lists also go through their persisted
 * form, where bad input must be refused and leave the target list as it was. Read and write
 * streams on a list are held by getter objects, so the scopes of these objects decide what may be
 * done with the list at each point.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <cairo.h>
#include <podofo/podofo.h>

#include "CairoGraphicsPort.h"
#include "DisplayList.h"
#include "GraphicsPortRecorder.h"
#include "GraphicsPortTestSupport.h"
#include "HexBytes.h"
#include "LoggingGraphicsPort.h"
#include "MessageOf.h"
#include "OptimizingGraphicsPortRecorder.h"
#include "PDFGraphicsPort.h"
#include "PersistBuffers.h"
#include "ThreadStuff.h"

namespace {

// Both replaying a list and reading a stored one are expected to give this same text.
const char* const kUnknownOperation =
    "Unknown operation in display list.  You may need a newer version of Varmolt to use this file.";
// A stored list is checked as it was written to its own file.
const char* const kEndsEarly = "The file ends early and may have been damaged.";

// Copies out everything recorded so far. The read stream is held until the return, so the call
// fails while a write stream on the list is outstanding. An empty list gives an empty vector
// without a Read, as data() of an empty vector may be null.
std::vector<uint8_t> ListBytes(const DisplayList& list) {
  DisplayList::ReadStreamGetter reader(list);
  uint64_t n = 0;
  reader.get().GetRemainingBytes(n);
  std::vector<uint8_t> bytes(n);
  if (n) reader.get().Read(bytes.data(), n);
  return bytes;
}

// Puts the bytes into the list unchecked, so a case can build content that no recorder would
// write; any damage shows up only at replay. The writer goes out of scope on return, which leaves
// the list free for readers.
std::shared_ptr<DisplayList> ListOf(const std::vector<uint8_t>& bytes) {
  auto list = std::make_shared<DisplayList>();
  DisplayList::WriteStreamGetter writer(*list);
  if (!bytes.empty()) writer.get().Write(bytes.data(), bytes.size());
  return list;
}

// The recorder is gone by the time the caller gets the list. Values are recorded as given:
// out-of-range colours or NaN widths go in without an error, which the cases on stored lists
// depend on.
std::shared_ptr<DisplayList> Record(const std::function<void(IGraphicsPort&)>& calls) {
  auto list = std::make_shared<DisplayList>();
  GraphicsPortRecorder recorder(list);
  calls(recorder);
  return list;
}

// Each replay gets a log of its own, so two lists can be compared by their text. Numbers are
// logged with six decimals, so a smaller difference would not show. An exception from the replay
// passes to the caller and the partial log is lost.
std::string Replayed(const std::shared_ptr<DisplayList>& list) {
  auto log = std::make_shared<StringLogGraphicsPort>();
  GraphicsPortRecorder::DangerousReplay(list, log);
  return log->GetLog().Units();
}

// Every operation, with the identity and a string and dash patterns: what every port draws.
void DrawnEverywhere(IGraphicsPort& p) {
  // Every property is set before the first drawing call, because a stored list that draws with an
  // unset property is refused. This function has to stay acceptable to that check: the "every
  // operation" case expects it to be kept.
  p.setup_default_gstate();
  p.set_source_rgba(0.1f, 0.2f, 0.3f, 0.4f);
  p.set_tracking(1.5f);
  // A circle needs no current point, unlike line_to and curve_to, so no move_to comes before it.
  p.circle(3, 4, 5);
  p.fill();
  p.transform(GraphicsMatrix(2, 3, 4, 5, 6, 7));
  p.transform(GraphicsMatrix());
  p.save();
  // The group sits inside the save and ends before the restore. The path is opened after the group
  // begins and stroked before it ends, since group and state calls may not come inside an open
  // path.
  p.begin_transparency_group(0.5f);
  p.move_to(1, 2);
  p.line_to(3, 4);
  p.stroke();
  p.end_transparency_group();
  p.restore();
  p.show_text(7, 8, UTF8String("bl\xc3\xa4h"));
  p.set_dash({36.5f, 18.5f}, 9.5f);
  // A zero length beside a positive one and a negative offset are both valid. What gets refused is
  // a negative length, or a pattern made of zeros alone.
  p.set_dash({0, 2}, -1);
  p.set_tracking(-3);
}

// And the zero matrix, which no port can draw.
void Drawing(IGraphicsPort& p) {
  // Kept apart from DrawnEverywhere because the zero matrix can be recorded and logged, but cannot
  // be inverted: a stored list holding it is refused. Use this function for recording and logging
  // cases, and the other where a real port draws or a stored list is read.
  DrawnEverywhere(p);
  p.transform(GraphicsMatrix(0, 0, 0, 0, 0, 0));
}

// The recorded bytes of the calls after every property is set.
std::vector<uint8_t> Drawn(const std::function<void(IGraphicsPort&)>& calls) {
  // Setting the defaults first rules out errors about unset properties, so a refusal must come
  // from the calls under test.
  return ListBytes(*Record([&](IGraphicsPort& p) {
    p.setup_default_gstate();
    calls(p);
  }));
}

}  // namespace

TEST(DisplayList, RecordedBytes) {
  struct Case {
    const char* name;
    std::function<void(IGraphicsPort&)> call;
    const char* bytes;
  };
  // Each case pins the exact bytes of a single call, so a change to the recorder that breaks lists
  // already stored fails here. In the matrix cases, entries of 0 and 1 take no room of their own:
  // the identity ends after one byte, while the translation by (0, 2) adds a single tagged double
  // for the 2.
  const Case cases[] = {
      {"opaque black", [](IGraphicsPort& p) { p.set_source_rgba(0, 0, 0, 1); },
       "0800 0200 0D00 00000000 0D00 00000000 0D00 00000000 0D00 0000803F"},
      {"zero matrix", [](IGraphicsPort& p) { p.transform(GraphicsMatrix(0, 0, 0, 0, 0, 0)); }, "0800 0900 0600 3F"},
      {"identity", [](IGraphicsPort& p) { p.transform(GraphicsMatrix()); }, "0800 0900 0600 DB"},
      {"translation", [](IGraphicsPort& p) { p.transform(GraphicsMatrix(1, 0, 0, 1, 0, 2)); },
       "0800 0900 0600 DA 0E00 0000000000000040"},
      {"stroke", [](IGraphicsPort& p) { p.stroke(); }, "0800 0800"},
      {"dash", [](IGraphicsPort& p) { p.set_dash({2}, 1); },
       "0800 0D00 0100 1100 00000003 0D00 0100000000000000 00 00000040 0D00 0000803F"},
      {"font", [](IGraphicsPort& p) { p.set_font_face(UTF8String("Ab")); },
       "0800 0F00 1500 1100 00000003 0A00 00000000 0200000000000000 4162"},
  };
  for (const Case& c : cases) EXPECT_EQ(ListBytes(*Record(c.call)), Hex(c.bytes)) << c.name;
  // Two codes of two bytes, then four components of a two-byte tag and a four-byte float: 4 + 4 *
  // 6 = 28.
  EXPECT_EQ(ListBytes(*Record([](IGraphicsPort& p) { p.set_source_rgba(0, 0, 0, 1); })).size(), 28u);
}

TEST(DisplayList, ReplayGivesTheRecordedCalls) {
  // The same calls made straight on a logging port give the expected text, so nothing has to be
  // spelled out by hand.
  StringLogGraphicsPort direct;
  Drawing(direct);
  auto list = Record(Drawing);
  EXPECT_EQ(Replayed(list), direct.GetLog().Units());
  // -0 is stored as a flag and comes back as +0.
  EXPECT_EQ(Replayed(Record([](IGraphicsPort& p) { p.transform(GraphicsMatrix(-0.0, 0, 0, 1, 0, -0.0)); })),
            "transform(0.000000, 0.000000, 0.000000, 1.000000, 0.000000, 0.000000)\n");

  // A second recorder appends.
  { GraphicsPortRecorder(list).set_line_width(4); }
  // The direct log gets the extra call as well. Comparing the whole text then shows that the
  // second recorder added to the end and kept what was there.
  direct.set_line_width(4);
  EXPECT_EQ(Replayed(list), direct.GetLog().Units());

  EXPECT_EQ(Replayed(std::make_shared<DisplayList>()), "");
}

TEST(DisplayList, ElementsWithTheirOwnTagsAreAccepted) {
  // In the recorded dash above, a 00 byte after the count is followed by the bare length. Here
  // that byte is 01 and each of the two lengths carries its own tag, a form the recorder does not
  // write for a dash there but replay must still read.
  auto list = ListOf(Hex("0800 0D00 0100 1100 00000003 0D00 0200000000000000 01 0D00 0000803F 0D00 00000040"
                         "0D00 00000000"));
  EXPECT_EQ(Replayed(list), "set_dashes ({1, 2}, 0.000000)\n");
}

TEST(DisplayList, UnknownOperations) {
  // The codes lie at both ends of the range and in a gap within it: 0700 falls between 0400 and
  // 0800, which other cases here use. A mere comparison with the highest known code would let it
  // through.
  for (const char* bytes : {"0800 0000", "0800 0100", "0800 0700", "0800 1400", "0800 FFFF"})
    EXPECT_EQ(MessageOf([&] { Replayed(ListOf(Hex(bytes))); }), kUnknownOperation) << bytes;
  // The read stream is given back on the error path.
  auto list = ListOf(Hex("0800 0700"));
  EXPECT_ANY_THROW(Replayed(list));
  // A write stream is refused while a read stream is outstanding, so getting one here proves that
  // the failed replay released its own.
  EXPECT_NO_THROW(DisplayList::WriteStreamGetter w(*list));
}

TEST(DisplayList, DamagedBytesReplayToAnErrorOrToTheirEnd) {
  const std::vector<uint8_t> bytes = ListBytes(*Record(Drawing));
  // Every length from 0 to one byte short of the whole is tried as a cut, and every single byte is
  // overwritten in turn. Whether a replay throws is left open, as a cut between two operations
  // leaves a valid shorter list.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);
    try {
      // Returning and throwing a std::exception are both accepted. A crash, an endless loop or an
      // exception of another type would bring the test down.
      Replayed(ListOf(cut));
    } catch (const std::exception&) {
    }
    // A fresh copy each time, so that exactly one position differs from the recorded bytes.
    std::vector<uint8_t> spoiled = bytes;
    spoiled[n] = 0xFF;
    try {
      Replayed(ListOf(spoiled));
    } catch (const std::exception&) {
    }
  }
  // A count claiming more than is there is refused before anything is allocated.
  EXPECT_EQ(MessageOf([] { Replayed(ListOf(Hex("0800 0F00 1500 1100 00000003 0A00 00000000 FFFFFFFFFFFFFF7F"))); }),
            "Read past end of memory stream");
}

TEST(DisplayList, ThreadsReplayOneListAtOnce) {
  auto list = Record(Drawing);
  const std::string expected = Replayed(list);
  // One slot per thread, created before the first thread starts: no thread touches another's
  // string, and the vector does not grow while references into it are in use.
  std::vector<std::string> logs(4);
  std::vector<std::thread> threads;
  for (std::string& log : logs)
    threads.emplace_back([&] {
      // An empty slot means that no replay has differed so far. The first differing text is stored
      // and ends the loop, so the comparison after the join can show it.
      for (int i = 0; i < 20 && log.empty(); ++i) {
        const std::string once = Replayed(list);
        if (once != expected) log = once;
      }
      if (log.empty()) log = expected;
    });
  // The logs may be read only after the joins; before that the threads may still be writing them.
  for (std::thread& t : threads) t.join();
  for (const std::string& log : logs) EXPECT_EQ(log, expected);
  EXPECT_NO_THROW(DisplayList::WriteStreamGetter w(*list));  // every reader gave its stream back
}

TEST(DisplayList, CancellationStopsTheReplay) {
  // Recording is finished before the cancel flag is put in force, so the exception can only come
  // from the replay.
  auto list = Record(Drawing);
  volatile bool cancel = true;
  // The flag is declared before the scope object that points to it, so it is destroyed after it.
  scoped_thread_cancel_flag scope(&cancel);
  EXPECT_THROW(Replayed(list), cancel_exception);
}

TEST(DisplayList, StreamMisuseIsRefused) {
  // The rules for a list's streams: a writer excludes other writers, readers, saving and
  // initializing, while a reader excludes writers and initializing. Several readers at once are
  // allowed, as the threaded replay shows.
  DisplayList list, other;
  PersistMemIOBuffer buffer;
  PersistMemOStream out(buffer);
  PersistMemIStream in(buffer);
  {
    DisplayList::WriteStreamGetter w(list);
    EXPECT_EQ(MessageOf([&] { DisplayList::ReadStreamGetter r(list); }),
              "You may not acquire a DisplayList read stream while there is an outstanding write stream");
    EXPECT_EQ(MessageOf([&] { DisplayList::WriteStreamGetter w2(list); }),
              "You may not acquire multiple outstanding DisplayList write streams");
    EXPECT_EQ(MessageOf([&] { list.PersistTo(out); }),
              "You may not save a DisplayList while there is an outstanding write stream");
    // The buffer is still empty, so reading it would fail with a different message. Getting this
    // one shows that outstanding streams are checked before any input is read.
    EXPECT_EQ(MessageOf([&] { list.InitializeFrom(in); }),
              "You may not (re)initialize a DisplayList while there is an outstanding write stream");
  }
  // The block above has released the writer; with it still held, this line would throw.
  DisplayList::ReadStreamGetter r(list);
  EXPECT_EQ(MessageOf([&] { DisplayList::WriteStreamGetter w(list); }),
            "You may not acquire a DisplayList write stream while there are outstanding read streams");
  EXPECT_EQ(MessageOf([&] { list.InitializeFrom(in); }),
            "You may not (re)initialize a DisplayList while there are outstanding reads streams");
}

TEST(DisplayList, PersistedForm) {
  auto list = Record([](IGraphicsPort& p) { p.save(); });
  PersistMemIOBuffer buffer;
  {
    // The stream gets a block of its own so that it is finished before the buffer's bytes are
    // compared.
    PersistMemOStream out(buffer);
    list->PersistTo(out);
  }
  // The eight bytes before the content hold its length, 4, lowest byte first; the content is the
  // save call exactly as it was recorded.
  EXPECT_EQ(std::vector<uint8_t>(buffer.fBuffer.begin(), buffer.fBuffer.end()),
            Hex("1A00 1100 00000003 0C00 0400000000000000 0800 0A00"));
  PersistMemIOBuffer untyped;
  {
    PersistMemOStream out(untyped);
    out.SetTyped(false);
    list->PersistTo(out);
  }
  // Untyped output drops the three two-byte tags 1A00, 1100 and 0C00, so 22 bytes become 16. The
  // recorded content keeps its own codes, because it is copied as plain bytes.
  EXPECT_EQ(std::vector<uint8_t>(untyped.fBuffer.begin(), untyped.fBuffer.end()),
            Hex("00000003 0400000000000000 0800 0A00"));

  auto copy = std::make_shared<DisplayList>();
  PersistMemIStream in(buffer);
  copy->InitializeFrom(in);
  // Everything written must also be consumed, or whatever follows a list in a larger stream would
  // be read from the wrong place.
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(Replayed(copy), "save()\n");
}

TEST(DisplayList, RefusedInputLeavesTheListUnchanged) {
  const std::string before = "set_line_width (2.000000)\n";
  struct Case {
    const char* name;
    const char* bytes;
    const char* message;
  };
  // A null message means that the wording is left open and some exception is enough. In the third
  // case the count claims 5 bytes where 4 follow.
  const Case cases[] = {
      {"tag", "1B00 1100 00000003 0C00 0400000000000000 0800 0800", nullptr},
      {"version", "1A00 1100 01000003 0C00 0400000000000000 0800 0800", nullptr},
      {"count beyond the input", "1A00 1100 00000003 0C00 0500000000000000 0800 0800",
       "Read past end of memory stream"},
      {"header cut short", "1A00 1100 0000", "Read past end of memory stream"},
  };
  for (const Case& c : cases) {
    auto list = Record([](IGraphicsPort& p) { p.set_line_width(2); });
    PersistMemIOBuffer buffer;
    const std::vector<uint8_t> bytes = Hex(c.bytes);
    buffer.fBuffer.assign(bytes.begin(), bytes.end());
    // The bytes were put straight into fBuffer and not through a stream, so the buffer's own
    // variables have to be brought up to date before it is read.
    buffer.UpdateBufferVariables();
    PersistMemIStream in(buffer);
    const std::string message = MessageOf([&] { list->InitializeFrom(in); });
    if (c.message) {
      EXPECT_EQ(message, c.message) << c.name;
    }
    // MessageOf gives this text when nothing was thrown, so this is the check that each input was
    // refused, including those whose message is left open.
    EXPECT_NE(message, "(no exception)") << c.name;
    // A failed read must not leave a half-replaced list: the line width recorded beforehand still
    // replays, and nothing else does.
    EXPECT_EQ(Replayed(list), before) << c.name;
  }
}

// A stored list is read as a replay would read it: what replay cannot carry out, or
// would hand to a port that refuses it, is refused when the list is read; what the
// program itself records (NaN points, a list ending inside a path or a save) is kept.
// The rules are those every port draws by: values out of range or not finite, a
// transformation cairo cannot invert, segments without a current point, calls inside
// an open path, drawing with a property never set, and a group never ended.
TEST(DisplayList, StoredListsAreCheckedWhenRead) {
  // Wraps recorded bytes in the header that PersistTo writes. The length goes out lowest byte
  // first: 300 becomes 2C 01 and six zero bytes. Widening to 64 bits before the shift matters, as
  // shifting a 32-bit size by 32 or more is undefined.
  const auto persisted = [](const std::vector<uint8_t>& recorded) {
    std::vector<uint8_t> bytes = Hex("1A00 1100 00000003 0C00");
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(uint64_t(recorded.size()) >> (8 * i)));
    bytes.insert(bytes.end(), recorded.begin(), recorded.end());
    return bytes;
  };
  // Reads the bytes into a list that already holds a line width of 2 and returns the message.
  // Either outcome is checked on the way: after a success the list replays like the recorded
  // bytes, after a refusal it still replays the old line width.
  const auto read = [&](const std::vector<uint8_t>& recorded) {
    const std::vector<uint8_t> bytes = persisted(recorded);
    PersistMemIOBuffer buffer;
    buffer.fBuffer.assign(bytes.begin(), bytes.end());
    buffer.UpdateBufferVariables();
    PersistMemIStream in(buffer);
    auto list = Record([](IGraphicsPort& p) { p.set_line_width(2); });
    const std::string message = MessageOf([&] { list->InitializeFrom(in); });
    EXPECT_EQ(Replayed(list), message == "(no exception)" ? Replayed(ListOf(recorded)) : "set_line_width (2.000000)\n");
    return message;
  };
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  std::deque<std::string> texts;  // keeps the messages' characters where they are
  // Returns a pointer into a string held by texts. Adding at the end of a deque leaves the
  // existing elements in place, whereas a growing vector would move them and could leave the
  // earlier pointers dangling.
  const auto kHeld = [&](const char* what) {
    return texts.emplace_back(std::string("Error reading object stream.  The display list holds ") + what + ".").c_str();
  };
  const char* const kTracking = kHeld("a tracking that is not finite");
  const char* const kFontSize = kHeld("a font size that is not above 0 and at most 65535");
  const char* const kAlpha = kHeld("a transparency group alpha outside the range 0 to 1");
  const char* const kMatrix = kHeld("a transformation that is not finite or cannot be inverted");
  const char* const kDash = kHeld("a dash with a negative, infinite or NaN length or offset, or of zero lengths only");
  const char* const kNoPoint = kHeld("a segment without a current point");
  const char* const kInPath = kHeld("a call that may not come inside an open path");
  struct Case {
    const char* name;
    std::vector<uint8_t> recorded;
    const char* message;
  };
  // A null message marks a list that must be kept. Drawn is used where the defaults have to be set
  // first, while ListBytes with Record is used where a property has to stay unset or the setting
  // itself is at fault.
  const Case cases[] = {
      {"colour above 1", ListBytes(*Record([](IGraphicsPort& p) { p.set_source_rgba(0, 1.5f, 0, 1); })),
       "Error reading object stream.  The display list holds a colour component outside the range 0 to 1."},
      {"negative colour", ListBytes(*Record([](IGraphicsPort& p) { p.set_source_rgba(0, 0, 0, -0.5f); })),
       "Error reading object stream.  The display list holds a colour component outside the range 0 to 1."},
      {"negative line width", ListBytes(*Record([](IGraphicsPort& p) { p.set_line_width(-1); })),
       "Error reading object stream.  The display list holds a bad line width."},
      {"NaN line width", ListBytes(*Record([](IGraphicsPort& p) { p.set_line_width(float(nan)); })),
       "Error reading object stream.  The display list holds a bad line width."},
      {"empty font face", ListBytes(*Record([](IGraphicsPort& p) { p.set_font_face(UTF8String()); })),
       "Error reading object stream.  The display list holds a font face without a name."},
      {"unknown operation", Hex("0800 0A00 0800 0B00 0800 1400"), kUnknownOperation},
      {"restore without save", Hex("0800 0A00 0800 0B00 0800 0B00"), "GStateTracker restore() without matching save()"},
      {"restore closing a group", Hex("0800 1100 0D00 0000003F 0800 0B00"),
       "GStateTracker restore() without matching save()"},
      {"group end without its beginning", Hex("0800 0A00 0800 1200"),
       "GStateTracker end_transparency_group() without matching begin_transparency_group()"},
      {"operand of the wrong type", Hex("0800 0300 0E00 000000000000F03F"),
       "Error reading object stream.  Found type(double) but expected type(float)."},
      {"ending inside an operation", Hex("0800 0400 0E00 0000000000000000"), kEndsEarly},
      {"ending inside a code", Hex("0800 0A00 0800"), kEndsEarly},
      {"65 saves", std::vector<uint8_t>(), "GStateTracker too many nested save()s or begin_transparency_group()s"},
      {"infinite line width", Drawn([](IGraphicsPort& p) { p.set_line_width(float(inf)); }), kHeld("a bad line width")},
      {"infinite coordinate", Drawn([](IGraphicsPort& p) { p.move_to(inf, 50); }), kHeld("an infinite coordinate")},
      {"infinite control point", Drawn([](IGraphicsPort& p) {
         // The move_to supplies a current point, so the curve is refused for its infinite control
         // point and not for lacking a start.
         p.move_to(0, 0);
         p.curve_to(1, -inf, 2, 2, 3, 3);
       }),
       kHeld("an infinite coordinate")},
      {"infinite text position", Drawn([](IGraphicsPort& p) { p.show_text(0, inf, UTF8String("a")); }),
       kHeld("an infinite coordinate")},
      {"NaN tracking", Drawn([](IGraphicsPort& p) { p.set_tracking(float(nan)); }), kTracking},
      {"infinite tracking", Drawn([](IGraphicsPort& p) { p.set_tracking(float(-inf)); }), kTracking},
      {"font size 0", Drawn([](IGraphicsPort& p) { p.set_font_size(0); }), kFontSize},
      {"negative font size", Drawn([](IGraphicsPort& p) { p.set_font_size(-10); }), kFontSize},
      {"NaN font size", Drawn([](IGraphicsPort& p) { p.set_font_size(float(nan)); }), kFontSize},
      {"font size 4.3e10", Drawn([](IGraphicsPort& p) { p.set_font_size(4.3e10f); }), kFontSize},
      {"font size above 65535", Drawn([](IGraphicsPort& p) { p.set_font_size(65536); }), kFontSize},
      {"group alpha above 1", Drawn([](IGraphicsPort& p) { p.begin_transparency_group(1.5f); }), kAlpha},
      {"negative group alpha", Drawn([](IGraphicsPort& p) { p.begin_transparency_group(-0.5f); }), kAlpha},
      {"NaN group alpha", Drawn([](IGraphicsPort& p) { p.begin_transparency_group(float(nan)); }), kAlpha},
      {"zero matrix", Drawn([](IGraphicsPort& p) { p.transform(GraphicsMatrix(0, 0, 0, 0, 0, 0)); }), kMatrix},
      {"singular matrix", Drawn([](IGraphicsPort& p) { p.transform(GraphicsMatrix(1, 2, 2, 4, 0, 0)); }), kMatrix},
      {"NaN matrix", Drawn([](IGraphicsPort& p) { p.transform(GraphicsMatrix(nan, 0, 0, 1, 0, 0)); }), kMatrix},
      {"infinite translation", Drawn([](IGraphicsPort& p) { p.transform(GraphicsMatrix(1, 0, 0, 1, inf, 0)); }),
       kMatrix},
      {"overflowing matrix", Drawn([](IGraphicsPort& p) { p.transform(GraphicsMatrix(1e200, 0, 0, 1e200, 0, 0)); }),
       kMatrix},
      {"overflowing product", Drawn([](IGraphicsPort& p) {
         // Each matrix passes alone, its determinant being 1e200. Together they scale by 1e200,
         // whose determinant of 1e400 is beyond a double's range of about 1.8e308, so the check
         // has to follow the accumulated transformation.
         p.transform(GraphicsMatrix(1e100, 0, 0, 1e100, 0, 0));
         p.transform(GraphicsMatrix(1e100, 0, 0, 1e100, 0, 0));
       }),
       kMatrix},
      // cairo inverts a diagonal entry by entry: 1/3.59e-312 overflows, though the
      // determinant is 3.6e-162. Text must invert its size times the transformation too.
      {"a diagonal whose inverse overflows",
       Drawn([](IGraphicsPort& p) { p.transform(GraphicsMatrix(3.59e-312, 0, 0, 1e150, 0, 0)); }), kMatrix},
      {"text too small for its transformation", Drawn([](IGraphicsPort& p) {
         // The transformation can be inverted by itself, since 1/1e-307 is 1e307. With the font
         // size it scales by 0.01 * 1e-307 = 1e-309, whose inverse of 1e309 overflows, so the
         // refusal comes at the text.
         p.transform(GraphicsMatrix(1e-307, 0, 0, 1e300, 0, 0));
         p.set_font_size(0.01f);
         p.show_text(0, 0, UTF8String("a"));
       }),
       kMatrix},
      {"negative dash", Drawn([](IGraphicsPort& p) { p.set_dash({2, -1}, 0); }), kDash},
      {"dash of zeros", Drawn([](IGraphicsPort& p) { p.set_dash({0, 0}, 0); }), kDash},
      {"infinite dash", Drawn([](IGraphicsPort& p) { p.set_dash({float(inf)}, 0); }), kDash},
      {"NaN dash offset", Drawn([](IGraphicsPort& p) { p.set_dash({1}, float(nan)); }), kDash},
      {"line_to first", Drawn([](IGraphicsPort& p) { p.line_to(1, 1); }), kNoPoint},
      {"curve_to after a stroke", Drawn([](IGraphicsPort& p) {
         // A stroke uses up the path and its current point, so the earlier move_to does not serve
         // the curve.
         p.move_to(0, 0);
         p.line_to(1, 1);
         p.stroke();
         p.curve_to(1, 2, 3, 4, 5, 6);
       }),
       kNoPoint},
      {"text inside a path", Drawn([](IGraphicsPort& p) {
         // A move_to is enough to open a path; no segment has to follow it for the text to be
         // refused.
         p.move_to(0, 0);
         p.show_text(0, 0, UTF8String("a"));
       }),
       kInPath},
      {"save inside a path", Drawn([](IGraphicsPort& p) {
         p.move_to(0, 0);
         p.save();
       }),
       kInPath},
      {"transform inside a path", Drawn([](IGraphicsPort& p) {
         p.move_to(0, 0);
         p.transform(GraphicsMatrix(2, 0, 0, 2, 0, 0));
       }),
       kInPath},
      {"group inside a path", Drawn([](IGraphicsPort& p) {
         p.move_to(0, 0);
         p.begin_transparency_group(0.5f);
       }),
       kInPath},
      {"stroke before a colour", ListBytes(*Record([](IGraphicsPort& p) {
         // Line width and dash are set, an empty dash being a valid setting, and the path is
         // complete. That leaves the colour as the missing property named in the message.
         p.set_line_width(1);
         p.set_dash({}, 0);
         p.move_to(0, 0);
         p.line_to(1, 1);
         p.stroke();
       })),
       kHeld("drawing before a colour is set")},
      {"text before a font size", ListBytes(*Record([](IGraphicsPort& p) {
         // Colour and font face are given so that the missing size is what the check runs into.
         p.set_source_rgba(0, 0, 0, 1);
         p.set_font_face(UTF8String("Helvetica"));
         p.show_text(0, 0, UTF8String("a"));
       })),
       kHeld("text before a font size is set")},
      {"a group never ended", Drawn([](IGraphicsPort& p) {
         // An open group at the end is refused although an open save or path is not, as the case
         // further down shows.
         p.begin_transparency_group(0.5f);
         p.move_to(1, 2);
         p.line_to(3, 4);
         p.stroke();
       }),
       kHeld("a transparency group that is never ended")},
      // Kept: the program records these (the ports report NaN points and carry on).
      {"NaN points", Drawn([&](IGraphicsPort& p) {
         // NaN is let through where infinity is refused, and the line after a NaN move_to does not
         // count as a segment without a current point.
         p.move_to(nan, 1);
         p.line_to(2, nan);
         p.stroke();
       }),
       nullptr},
      {"a list ending inside a path and a save", ListBytes(*Record([](IGraphicsPort& p) {
         // Recorded without the defaults, which does no harm here: the path is never stroked or
         // filled, so no property is needed.
         p.save();
         p.move_to(1, 2);
         p.line_to(3, 4);
       })),
       nullptr},
      {"a group ended after its save is restored", Drawn([](IGraphicsPort& p) {
         p.begin_transparency_group(0.5f);
         p.save();
         p.restore();
         p.end_transparency_group();
       }),
       nullptr},
      {"sheared text", Drawn([](IGraphicsPort& p) {
         // The shear moves x by 700 times y, yet its determinant is 1 * 1 - 0 * 700 = 1, so it can
         // be inverted and is kept.
         p.transform(GraphicsMatrix(1, 0, 700, 1, 0, 0));
         p.show_text(0, 0, UTF8String("a"));
       }),
       nullptr},
      {"64 saves", std::vector<uint8_t>(), nullptr},
      {"every operation", ListBytes(*Record(DrawnEverywhere)), nullptr},
      {"empty", std::vector<uint8_t>(), nullptr},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> recorded = c.recorded;
    const std::string name = c.name;
    // These two cases carry empty bytes in the table and are picked out by name, so renaming one
    // means changing this test too; otherwise an empty list would be read instead. They lie on
    // either side of the limit: 64 nested saves are kept, even unrestored, and the 65th is
    // refused.
    if (name == "65 saves" || name == "64 saves")
      recorded = ListBytes(*Record([&](IGraphicsPort& p) {
        for (int i = 0; i < (name == "65 saves" ? 65 : 64); ++i) p.save();
      }));
    EXPECT_EQ(read(recorded), c.message ? c.message : "(no exception)") << c.name;
  }
}

// Replay raises the same errors, so a port never meets a stored value it refuses.
TEST(DisplayList, ReplayRefusesStoredValuesThePortsRefuse) {
  auto log = std::make_shared<StringLogGraphicsPort>();
  auto list = Record([](IGraphicsPort& p) {
    p.set_line_width(3);
    p.set_source_rgba(2, 0, 0, 1);
  });
  EXPECT_EQ(
      MessageOf([&] { OptimizingGraphicsPortRecorder::SafeReplayWithTranslation(list, log, Vector2(0, 0)); }),
      "Error reading object stream.  The display list holds a colour component outside the range 0 to 1.");
  // The call before the bad colour reached the port and the colour did not. A replay is therefore
  // not all or nothing: what precedes the error has already been drawn.
  EXPECT_EQ(log->GetLog().Units(), "set_line_width (3.000000)\n");
  // The error goes to the caller as an exception and is not reported a second time.
  EXPECT_TRUE(TakeReports().empty());
}

// What the check keeps draws in every port as the exports draw it, through an
// optimizing port: with no report, no cairo error and no failed PDF drawing.
TEST(DisplayList, ListsTheCheckKeepsDrawInEveryPort) {
  // The second list sits on the limits of what the check keeps: a group alpha of exactly 1, a font
  // size of 65535, where 65536 is refused, and text that is not valid UTF-8.
  const std::vector<std::shared_ptr<DisplayList>> lists = {
      Record(DrawnEverywhere), Record([](IGraphicsPort& p) {
        p.setup_default_gstate();
        p.begin_transparency_group(1);
        p.save();
        p.set_font_size(65535);
        p.show_text(1, 2, UTF8String("\xff"));
        p.restore();
        p.end_transparency_group();
      })};
  for (const auto& list : lists) {
    {
      PersistMemIOBuffer buffer = Written([&](PersistOStream& os) { list->PersistTo(os); });
      PersistMemIStream in(buffer);
      DisplayList checked;
      // The list has to pass the check first, or drawing it would prove nothing about kept lists;
      // ASSERT ends the test otherwise. The copy is dropped, and the replays below use the
      // original list.
      ASSERT_NO_THROW(checked.InitializeFrom(in));
    }
    OptimizingGraphicsPortRecorder::SafeReplayWithTranslation(list, std::make_shared<StringLogGraphicsPort>(),
                                                              Vector2(1, 2));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* context = cairo_create(surface);
    OptimizingGraphicsPortRecorder::SafeReplayWithTranslation(
        list, std::make_shared<CairoGraphicsPort>(context, false), Vector2(1, 2));
    // A cairo context keeps its first error until it is destroyed, so a single look after the
    // replay covers every call made on it.
    EXPECT_EQ(cairo_status(context), CAIRO_STATUS_SUCCESS);
    cairo_destroy(context);
    cairo_surface_destroy(surface);
    PoDoFo::PdfMemDocument document;
    auto painter = std::make_shared<PoDoFo::PdfPainter>();
    // The painter needs a page before the port draws on it, and the page is finished after the
    // replay while the document still exists.
    painter->SetPage(document.CreatePage(PoDoFo::PdfPage::CreateStandardPageSize(PoDoFo::ePdfPageSize_A4)));
    PDFCache cache;
    EXPECT_NO_THROW(OptimizingGraphicsPortRecorder::SafeReplayWithTranslation(
        list, std::make_shared<PDFGraphicsPort>(document, painter, nullptr, cache, false), Vector2(1, 2)));
    painter->FinishPage();
    // Comparing with an empty vector makes a failure print the reports themselves. It covers the
    // replays into all three ports for this list.
    EXPECT_EQ(TakeReports(), std::vector<std::string>());
  }
}

TEST(DisplayList, AnchoredListsPersistTheirCorners) {
  // The opposite corner lies below zero in y. Corners must come back as they were given, not
  // sorted into a minimum and a maximum, because their order carries the mirroring.
  AnchoredDisplayList anchored(Record(DrawnEverywhere), Vector2(0, 0), Vector2(100, -50));
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream out(buffer);
    anchored.PersistTo(out);
  }
  PersistMemIStream in(buffer);
  AnchoredDisplayList back(in);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(back.GetOrigin(), Vector2(0, 0));
  EXPECT_EQ(back.GetOpposite(), Vector2(100, -50));
  EXPECT_EQ(Replayed(back.GetList()), Replayed(anchored.GetList()));
  // The anchored form has a header of its own, directly followed by the 1A00 that opens a
  // persisted list, so the list is stored ahead of the corners.
  EXPECT_EQ(std::vector<uint8_t>(buffer.fBuffer.begin(), buffer.fBuffer.begin() + 8), Hex("1100 00000003 1A00"));
}

// An anchor maps onto its item's rectangle, and onto one pixel and the most pixels an
// export draws, finitely and invertibly; a negative size in y mirrors.
TEST(DisplayList, AnchorsThatMapOntoTheirItems) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const Rect2 label(10, 10, 210, 30);
  // The scale along each axis is the item's extent over the anchor's. The map's anchor is 464 by
  // -236 on an item of 464 by 236, giving 1 and -1; a width of 2e-9 under an item 200 wide gives
  // 1e11, which is still fine. Finite corners can fail too: from -1.7e308 to 1.7e308 the extent
  // overflows to infinity. An item without width gives a scale of 0, which has no inverse.
  const struct {
    Vector2 origin, opposite;
    Rect2 item;
    bool maps;
  } cases[] = {
      {{0, 0}, {200, 20}, label, true},
      {{0, 20}, {200, 0}, label, true},  // a text item's, mirrored
      {{-232, 118}, {232, -118}, Rect2(10, 10, 474, 246), true},  // a map's
      {{0, 0}, {200, 20}, Rect2(210, 30, 10, 10), true},
      {{0, 0}, {2e-9, 20}, label, true},
      {{0, 0}, {200, 1.4e-307}, label, false},
      {{0, 0}, {200, 4e-300}, label, false},  // 2^32 pixels over it overflow
      {{0, 0}, {1e300, 1e300}, label, false},  // one pixel over it underflows
      {{0, 0}, {200, 0}, label, false},
      {{5, 5}, {5, 5}, label, false},
      {{nan, 0}, {200, 20}, label, false},
      {{0, 0}, {inf, 20}, label, false},
      {{-1.7e308, 0}, {1.7e308, 20}, label, false},
      {{0, 0}, {200, 20}, Rect2(10, 10, 10, 30), false},  // an item of no width
      {{0, 0}, {200, 20}, Rect2(10, 10, nan, 30), false},
      {{0, 0}, {200, 20}, Rect2(-1e308, 10, 1e308, 30), false},
  };
  for (const auto& c : cases) {
    // The list is empty because the outcome is meant to depend on the corners and the item alone.
    const AnchoredDisplayList anchored(std::make_shared<DisplayList>(), c.origin, c.opposite);
    EXPECT_EQ(anchored.MapsOnto(c.item), c.maps)
        << c.origin.x << "," << c.origin.y << " " << c.opposite.x << "," << c.opposite.y << " onto " << c.item.x0
        << "," << c.item.y0 << " " << c.item.x1 << "," << c.item.y1;
  }
}

TEST(OptimizingGraphicsPortRecorder, RecordsFilteredAndReplaysWithATranslation) {
  auto list = std::make_shared<DisplayList>();
  {
    // The block ends the recorder before the list is replayed.
    OptimizingGraphicsPortRecorder recorder(list);
    recorder.setup_default_gstate();
    recorder.setup_default_gstate();
    recorder.move_to(1, 1);
    recorder.move_to(2, 2);
    recorder.line_to(3, 3);
    recorder.stroke();
  }
  const std::vector<std::string> recorded = Lines(UTF8String(Replayed(list)));
  // The repeated setup and the first move_to are dropped. Five lines for the defaults plus
  // move_to, line_to and stroke make eight, which puts the surviving move_to at index 5.
  ASSERT_EQ(recorded.size(), 8u);
  EXPECT_EQ(recorded[5], "move_to (2.000000, 2.000000)");

  auto log = std::make_shared<StringLogGraphicsPort>();
  OptimizingGraphicsPortRecorder::SafeReplayWithTranslation(list, log, Vector2(-2, 10));
  const std::vector<std::string> replayed = Lines(log->GetLog());
  // Still eight lines, so the translation adds no transform call. It is folded into the
  // coordinates: (2, 2) moved by (-2, 10) becomes (0, 12), and (3, 3) becomes (1, 13).
  ASSERT_EQ(replayed.size(), 8u);
  EXPECT_EQ(replayed[5], "move_to (0.000000, 12.000000)");
  EXPECT_EQ(replayed[6], "line_to (1.000000, 13.000000)");
  EXPECT_TRUE(TakeReports().empty());
}
