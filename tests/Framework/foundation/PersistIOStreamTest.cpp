/*
 * Pins the bytes that the persist streams write and checks that the matching input streams read
 * them back or refuse them with the right message. Values pass through a memory buffer, a
 * recording file or a file on disk. Many tests are tables whose rows pair hex text with a lambda
 * that writes or reads one value. A typed stream puts a two-byte type number before a value, and
 * the reader compares it; the typed flag is stream state that must come back after a failure.
 * Writers mostly live in an inner block, so they are destroyed before the result is read.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ErrorMessages.h"
#include "File.h"
#include "Hash.h"
#include "HexBytes.h"
#include "PersistIOStream.h"
#include "Progress.h"
#include "TestStuff.h"
#include "MessageOf.h"

namespace {

std::vector<uint8_t> Bytes(const PersistMemIOBuffer& b) { return std::vector<uint8_t>(b.fBuffer.begin(), b.fBuffer.end()); }

PersistMemIOBuffer Buffer(const std::vector<uint8_t>& bytes) {
  PersistMemIOBuffer b;
  b.fBuffer.assign(bytes.begin(), bytes.end());
  b.UpdateBufferVariables();
  return b;
}

// Gives one write a fresh stream with the flag set beforehand. The stream is destroyed before the
// bytes are copied out, so whatever it does at its end is included.
std::vector<uint8_t> Written(const std::function<void(PersistOStream&)>& write, bool typed = true) {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    os.SetTyped(typed);
    write(os);
  }
  return Bytes(buffer);
}

// Type number 0x11 in two bytes, then the version 0x03000000 in four, low byte first. Error
// messages print such a version as 3.0.0.0.
const char* const kVersion = "11 00 00 00 00 03";
std::string Cat(std::initializer_list<std::string> parts) {
  std::string s;
  for (const auto& p : parts) s += p + " ";
  return s;
}

// An input stream that does not know how many bytes follow.
class OpaqueIStream : public PersistIStream {
 public:
  explicit OpaqueIStream(std::vector<uint8_t> bytes) : fBytes(std::move(bytes)) {}
  void Read(void* out, size_t count) override {
    // Comparing with the bytes left, not adding count to fNext, cannot overflow, because fNext
    // never passes the size. A refused read copies nothing and leaves the position alone.
    if (count > fBytes.size() - fNext) throw std::runtime_error("end");
    std::memcpy(out, fBytes.data() + fNext, count);
    fNext += count;
  }
  bool AtEnd() override { return fNext == fBytes.size(); }

 private:
  std::vector<uint8_t> fBytes;
  size_t fNext = 0;
};

}  // namespace

TEST(PersistIOStream, RegisteredSelfTestsPass) {
  for (const char* name : {"TestPersistIsLittleEndian", "TestPersistScalarsAsDoubles", "TestRoundTripPersistTypes"}) {
    std::vector<std::string> failures;
    EXPECT_EQ(TestCollector::RunTestsCounting(&failures, name), 0u) << name << ": " << (failures.empty() ? "" : failures[0]);
  }
}

TEST(PersistIOStream, ByteLayouts) {
  const std::vector<UTF8String> twoWords{UTF8String("ab"), UTF8String("c")};
  struct Row {
    const char* what;
    std::function<void(PersistOStream&)> write;
    bool typed;
    std::string bytes;
  };
  // String layout: type, version, typed 32-bit tag, then a 64-bit length, which is 2 + 6 + 6 + 8 =
  // 22 bytes before the text. Sizes in later tests build on this number.
  const std::string emptyString = Cat({"15 00", kVersion, "0A 00 00 00 00 00", "00 00 00 00 00 00 00 00"});
  // Numbers are stored low byte first: the short -1234 is 0xFB2E, so 2E FB follows the type 07 00.
  // An untyped stream drops the nested type numbers too, so ClassID A shrinks to version, length
  // 01 and 41. Geometry values have one type number and bare parts: Vector2 is 13 00 and two plain
  // doubles.
  const Row rows[] = {
      {"bool true", [](PersistOStream& os) { os << true; }, true, "0F 00 01"},
      {"bool untyped", [](PersistOStream& os) { os << true; }, false, "01"},
      {"unsigned 7", [](PersistOStream& os) { os << 7u; }, true, "0A 00 07 00 00 00"},
      {"int16", [](PersistOStream& os) { os << static_cast<short>(-1234); }, true, "07 00 2E FB"},
      {"int32", [](PersistOStream& os) { os << -12345678; }, true, "09 00 B2 9E 43 FF"},
      {"int64", [](PersistOStream& os) { os << -152415765279684LL; }, true, "0B 00 3C CC 73 F0 60 75 FF FF"},
      {"int64_t", [](PersistOStream& os) { os << static_cast<int64_t>(-152415765279684LL); }, true,
       "0B 00 3C CC 73 F0 60 75 FF FF"},
      {"uint64", [](PersistOStream& os) { os << 152415765279684ULL; }, true, "0C 00 C4 33 8C 0F 9F 8A 00 00"},
      {"float", [](PersistOStream& os) { os << 1.23456789f; }, true, "0D 00 52 06 9E 3F"},
      {"double", [](PersistOStream& os) { os << 1.2345678912345678; }, true, "0E 00 DB B4 D8 42 CA C0 F3 3F"},
      {"two doubles", [](PersistOStream& os) { os << 1.0 << 2.0; }, true,
       "0E 00 00 00 00 00 00 00 F0 3F 0E 00 00 00 00 00 00 00 00 40"},
      {"type id", [](PersistOStream& os) { os << PersistTypeID(5); }, true, "12 00 05 00 00 00"},
      {"version", [](PersistOStream& os) { os << PersistObjectVersion(0x03000001); }, true, "11 00 01 00 00 03"},
      {"ClassID A", [](PersistOStream& os) { os << ClassID("A"); }, true, "10 00 11 00 00 00 00 03 01 41"},
      {"ClassID untyped", [](PersistOStream& os) { os << ClassID("A"); }, false, "00 00 00 03 01 41"},
      {"empty string", [](PersistOStream& os) { os << UTF8String(); }, true, emptyString},
      {"empty string untyped", [](PersistOStream& os) { os << UTF8String(); }, false,
       "00 00 00 03 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"tagged string",
       [](PersistOStream& os) {
         UTF8String s("hi");
         // Four different bytes make the order visible: the tag is stored as 04 03 02 01. The
         // length after it counts code units, so the UTF-16 row below stores 2 for its four bytes
         // of text.
         s.SetTag(0x01020304);
         os << s;
       },
       true, Cat({"15 00", kVersion, "0A 00 04 03 02 01", "02 00 00 00 00 00 00 00 68 69"})},
      {"UTF-16", [](PersistOStream& os) { os << UTF16String(u"h\u00e9"); }, true,
       Cat({"16 00", kVersion, "0A 00 00 00 00 00", "02 00 00 00 00 00 00 00 68 00 E9 00"})},
      {"UTF-32", [](PersistOStream& os) { os << UTF32String(U"\U0001F600"); }, true,
       Cat({"17 00", kVersion, "0A 00 00 00 00 00", "01 00 00 00 00 00 00 00 00 F6 01 00"})},
      {"empty vector of int",
       [](PersistOStream& os) {
         // Container layout: type, version, element type, 64-bit count, then one byte that is 00
         // when the elements follow bare and 01 when they bring their own type numbers. The
         // element type is written even when the count is 0. An untyped stream leaves out the type
         // numbers but keeps the last byte.
         PersistIOHelpers::SaveStandardContainer(os, std::vector<int>(), PersistTypeID(PersistTypes::kVector));
       },
       true, Cat({"01 00", kVersion, "09 00 00 00 00 00 00 00 00 00 00"})},
      {"vector of three int",
       [](PersistOStream& os) {
         PersistIOHelpers::SaveStandardContainer(os, std::vector<int>{1, -1, 256}, PersistTypeID(1));
       },
       true, Cat({"01 00", kVersion, "09 00 03 00 00 00 00 00 00 00 00", "01 00 00 00 FF FF FF FF 00 01 00 00"})},
      {"untyped vector of int",
       [](PersistOStream& os) { PersistIOHelpers::SaveStandardContainer(os, std::vector<int>{2}, PersistTypeID(1)); },
       false, "00 00 00 03 01 00 00 00 00 00 00 00 00 02 00 00 00"},
      {"deque of int",
       [](PersistOStream& os) { PersistIOHelpers::SaveStandardContainer(os, std::deque<int>{12}, PersistTypeID(2)); },
       true, Cat({"02 00", kVersion, "09 00 01 00 00 00 00 00 00 00 00 0C 00 00 00"})},
      {"set of strings",
       [&](PersistOStream& os) {
         // The last header byte is 01 here, so each string repeats its full layout, type and
         // version included, although the header already names type 15.
         PersistIOHelpers::SaveStandardContainer(os, std::set<UTF8String>(twoWords.begin(), twoWords.end()),
                                                 PersistTypeID(3));
       },
       true,
       Cat({"03 00", kVersion, "15 00 02 00 00 00 00 00 00 00 01", "15 00", kVersion,
            "0A 00 00 00 00 00 02 00 00 00 00 00 00 00 61 62", "15 00", kVersion,
            "0A 00 00 00 00 00 01 00 00 00 00 00 00 00 63"})},
      {"map of int to float",
       [](PersistOStream& os) {
         // The header holds the key type and the value type, then a single count of pairs. The
         // pairs are given as 4, 3 but come out in the map's key order, 3 first.
         PersistIOHelpers::SaveStandardAssociativeContainer(os, std::map<int, float>{{4, 0.4f}, {3, 0.3f}},
                                                            PersistTypeID(4));
       },
       true,
       Cat({"04 00", kVersion, "09 00 0D 00 02 00 00 00 00 00 00 00 00",
            "03 00 00 00 9A 99 99 3E 04 00 00 00 CD CC CC 3E"})},
      {"latitude", [](PersistOStream& os) { os << vrm::Latitude(1.0); }, true, "1E 00 00 00 00 00 00 00 F0 3F"},
      {"longitude", [](PersistOStream& os) { os << vrm::Longitude(1.0); }, true, "1F 00 00 00 00 00 00 00 F0 3F"},
      {"degrees latitude", [](PersistOStream& os) { os << vrm::DegreesLatitude(1.0); }, true,
       "20 00 00 00 00 00 00 00 F0 3F"},
      {"degrees longitude", [](PersistOStream& os) { os << vrm::DegreesLongitude(-2.0); }, true,
       "21 00 00 00 00 00 00 00 00 C0"},
      {"untyped latitude", [](PersistOStream& os) { os << vrm::Latitude(1.0); }, false, "00 00 00 00 00 00 F0 3F"},
      {"vector2", [](PersistOStream& os) { os << Vector2(1.0, 2.0); }, true,
       "13 00 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40"},
      {"spherical cycle", [](PersistOStream& os) { os << SphericalCycle(Spherical(1.0, 2.0, -2.0), -2); }, true,
       "00 00 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40 00 00 00 00 00 00 00 C0 FE FF FF FF"},
      {"spherical", [](PersistOStream& os) { os << Spherical(1.0, 2.0); }, true,
       "1B 00 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40 00 00 00 00 00 00 00 00"},
      {"rect", [](PersistOStream& os) { os << Rect2(0, 1.0, 2.0, -2.0); }, true,
       "14 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40 00 00 00 00 00 00 00 C0"},
      {"matrix", [](PersistOStream& os) { os << GraphicsMatrix(1, 0, 0, 1, 2, -2); }, true,
       Cat({"22 00 00 00 00 00 00 00 F0 3F", std::string(32, '0'), "00 00 00 00 00 00 F0 3F",
            "00 00 00 00 00 00 00 40 00 00 00 00 00 00 00 C0"})},
      {"vector of points",
       [](PersistOStream& os) {
         // Points are not stored bare like ints: the header byte is 01 and the element brings its
         // own 13 00.
         PersistIOHelpers::SaveStandardContainer(os, std::vector<Vector2>{Vector2(1.0, 2.0)}, PersistTypeID(1));
       },
       true,
       Cat({"01 00", kVersion, "13 00 01 00 00 00 00 00 00 00 01",
            "13 00 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40"})},
      {"empty buffer", [](PersistOStream& os) { os << PersistMemIOBuffer(); }, true,
       Cat({"18 00", kVersion, "01 00", kVersion, "05 00 00 00 00 00 00 00 00 00 00"})},
      {"buffer of two bytes", [](PersistOStream& os) { os << Buffer({0xAB, 0x01}); }, true,
       Cat({"18 00", kVersion, "01 00", kVersion, "05 00 02 00 00 00 00 00 00 00 00 AB 01"})},
  };
  for (const Row& r : rows) EXPECT_EQ(Written(r.write, r.typed), Hex(r.bytes)) << r.what;
  EXPECT_EQ(Hex(emptyString).size(), 22u);
}

TEST(PersistIOStream, MapOfStringsInKeyOrder) {
  const std::map<UTF8String, UTF8String> m{{UTF8String("b"), UTF8String("1")}, {UTF8String("a"), UTF8String("2")}};
  const auto bytes = Written([&](PersistOStream& os) { PersistIOHelpers::SaveStandardAssociativeContainer(os, m, PersistTypeID(4)); });
  const std::string s(bytes.begin(), bytes.end());
  // Type 2, version 6, key and value types 2 + 2, count 8, header byte 1, then four one-letter
  // strings of 22 + 1 bytes.
  ASSERT_EQ(bytes.size(), 2u + 6 + 2 + 2 + 8 + 1 + 4 * 23);
  EXPECT_LT(s.find('a'), s.find('b'));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 12), Hex("15 00 15 00"));
}

TEST(PersistIOStream, ReadsBack) {
  PersistMemIOBuffer buffer = Buffer(Hex("0F 00 02 0F 00 00"));
  PersistMemIStream is(buffer);
  // The start values are the opposite of the expected ones, so both reads must really write.
  bool a = false, b = true;
  is >> a >> b;
  EXPECT_TRUE(a);  // any non-zero byte
  EXPECT_FALSE(b);
  EXPECT_TRUE(is.AtEnd());

  // The number takes four bytes in the stream, here 0x00010005, and the upper half is dropped.
  PersistMemIOBuffer typeBuffer = Buffer(Hex("12 00 05 00 01 00"));
  PersistMemIStream ts(typeBuffer);
  PersistTypeID id;
  ts >> id;
  EXPECT_EQ(id.Number(), 5);  // low 16 bits

  UTF8String tagged("x");
  tagged.SetTag(99);
  UTF16String wide(u"\u00e9t\u00e9");
  PersistMemIOBuffer strings;
  {
    PersistMemOStream os(strings);
    os << tagged << wide << static_cast<int64_t>(-5) << static_cast<uint64_t>(7);
  }
  PersistMemIStream ss(strings);
  UTF8String t;
  UTF16String w;
  int64_t i64;
  uint64_t u64;
  ss >> t >> w >> i64 >> u64;
  EXPECT_EQ(t, tagged);
  EXPECT_EQ(t.Tag(), 99u);
  EXPECT_EQ(w, wide);
  EXPECT_EQ(i64, -5);
  EXPECT_EQ(u64, 7u);
}

TEST(PersistIOStream, MismatchAndVersionMessages) {
  struct Row {
    const char* what;
    std::string bytes;
    std::function<void(PersistIStream&)> read;
    const char* message;
  };
  // Each row fails at the first check that does not hold, so its bytes can stop there: the newer
  // string has a version but no tag or length. The type is compared before the value is read, and
  // the message names both sides. Version bytes 02 00 00 03 are 0x03000002 and print from the high
  // byte down as 3.0.0.2. Type 24 00 is 36, which has no name.
  const Row rows[] = {
      {"double for int", "09 00 01 00 00 00", [](PersistIStream& is) { double d; is >> d; },
       "Error reading object stream.  Found type(int32_t) but expected type(double)."},
      {"unknown tag", "24 00 00", [](PersistIStream& is) { char c; is >> c; },
       "Error reading object stream.  Found type(unknown) but expected type(char)."},
      {"map name", "04 00", [](PersistIStream& is) { PersistTypeID t; is >> t; },
       "Error reading object stream.  Found type(set::map) but expected type(PersistTypeID)."},
      {"newer string", Cat({"15 00 11 00 02 00 00 03"}), [](PersistIStream& is) { UTF8String s; is >> s; },
       "Found unexpected object version 3.0.0.2.  You may need a newer version of Varmolt to read this data."},
      {"newer ClassID", Cat({"10 00 11 00 00 00 00 04 00"}), [](PersistIStream& is) { ClassID c; is >> c; },
       "Found unexpected object version 4.0.0.0.  You may need a newer version of Varmolt to read this data."},
      {"UTF-16 for UTF-8", Cat({"16 00"}), [](PersistIStream& is) { UTF8String s; is >> s; },
       "Error reading object stream.  Found type(UTF16String) but expected type(UTF8String)."},
      {"vector where a deque was written", Cat({"02 00", kVersion, "09 00 00 00 00 00 00 00 00 00 00"}),
       [](PersistIStream& is) {
         std::vector<int> v;
         PersistIOHelpers::LoadStandardRandomAccessContainer(is, v, PersistTypeID(1));
       },
       "Error reading object stream.  Found type(std::deque) but expected type(std::vector)."},
      {"wrong element", Cat({"01 00", kVersion, "0D 00 00 00 00 00 00 00 00 00 00"}),
       [](PersistIStream& is) {
         // The element type is checked even though the count is 0.
         std::vector<int> v;
         PersistIOHelpers::LoadStandardRandomAccessContainer(is, v, PersistTypeID(1));
       },
       "Error reading object stream.  Found type(float) but expected type(int32_t)."},
      {"short data", "0E 00 01 02", [](PersistIStream& is) { double d; is >> d; }, "Read past end of memory stream"},
  };
  for (const Row& r : rows) {
    PersistMemIOBuffer buffer = Buffer(Hex(r.bytes));
    PersistMemIStream is(buffer);
    EXPECT_EQ(MessageOf([&] { r.read(is); }), r.message) << r.what;
  }
  EXPECT_EQ(PersistTypeID(36).Name().Units(), "unknown");
  EXPECT_EQ(PersistTypeID(35).Name().Units(), "NewMapPreferences");
  EXPECT_EQ(PersistTypeID(0).Name().Units(), "none");
  // Number 200 can be registered although 36 has no name, so the numbers need not be contiguous.
  PersistTypeNameCollector::Register("Later", 200);
  EXPECT_EQ(PersistTypeNameCollector::NameFromNumber(200).Units(), "Later");
}

TEST(PersistIOStream, RepeatedMapKeyKeepsFirstValue) {
  // The data holds two pairs with key 3, first 1.0 and then 2.0. The second pair is read but not
  // stored, so the stream still ends exactly after it, and the old entry 9 is gone from the map.
  PersistMemIOBuffer buffer = Buffer(Hex(Cat({"04 00", kVersion, "09 00 0D 00 02 00 00 00 00 00 00 00 00",
                                              "03 00 00 00 00 00 80 3F 03 00 00 00 00 00 00 40"})));
  PersistMemIStream is(buffer);
  std::map<int, float> m{{9, 9.0f}};
  PersistIOHelpers::LoadStandardAssociativeContainer(is, m, PersistTypeID(4));
  EXPECT_EQ(m, (std::map<int, float>{{3, 1.0f}}));
  EXPECT_TRUE(is.AtEnd());
}

TEST(PersistIOStream, StoredSizesBeyondTheDataAreRefused) {
  const std::string huge = "00 00 00 00 00 00 00 10";  // 2^60
  struct Row {
    const char* what;
    std::string bytes;
    std::function<void(PersistIStream&)> read;
  };
  // A stored size must give the ordinary end-of-data error, not an attempt to allocate 2^60
  // elements. The UTF-32 row shows that units are weighed by their width: it claims two units, or
  // 8 bytes, and only 4 follow. ClassID has a one-byte length, so its row claims 5 bytes and
  // supplies 2.
  const Row rows[] = {
      {"vector", Cat({"01 00", kVersion, "09 00", huge, "00"}),
       [](PersistIStream& is) {
         std::vector<int> v;
         PersistIOHelpers::LoadStandardRandomAccessContainer(is, v, PersistTypeID(1));
       }},
      {"deque of strings", Cat({"02 00", kVersion, "15 00", huge, "01"}),
       [](PersistIStream& is) {
         std::deque<UTF8String> v;
         PersistIOHelpers::LoadStandardRandomAccessContainer(is, v, PersistTypeID(2));
       }},
      {"set", Cat({"03 00", kVersion, "09 00", huge, "00"}),
       [](PersistIStream& is) {
         std::set<int> v;
         PersistIOHelpers::LoadStandardContainerViaInsert(is, v, PersistTypeID(3));
       }},
      {"map", Cat({"04 00", kVersion, "09 00 0D 00", huge, "00"}),
       [](PersistIStream& is) {
         std::map<int, float> v;
         PersistIOHelpers::LoadStandardAssociativeContainer(is, v, PersistTypeID(4));
       }},
      {"string", Cat({"15 00", kVersion, "0A 00 00 00 00 00", huge}), [](PersistIStream& is) { UTF8String s; is >> s; }},
      {"UTF-32 string", Cat({"17 00", kVersion, "0A 00 00 00 00 00", "02 00 00 00 00 00 00 00 41 00 00 00"}),
       [](PersistIStream& is) { UTF32String s; is >> s; }},
      {"buffer", Cat({"18 00", kVersion, "01 00", kVersion, "05 00", huge, "00"}),
       [](PersistIStream& is) { PersistMemIOBuffer b; is >> b; }},
      {"ClassID", "10 00 11 00 00 00 00 03 05 41 42", [](PersistIStream& is) { ClassID c; is >> c; }},
  };
  for (const Row& r : rows) {
    PersistMemIOBuffer buffer = Buffer(Hex(r.bytes));
    PersistMemIStream is(buffer);
    EXPECT_EQ(MessageOf([&] { r.read(is); }), "Read past end of memory stream") << r.what;
  }
  // A stream that cannot tell its size still refuses sizes beyond the fixed limit.
  OpaqueIStream opaque(Hex(Cat({"01 00", kVersion, "15 00", huge, "01"})));
  std::vector<UTF8String> v;
  EXPECT_EQ(MessageOf([&] { PersistIOHelpers::LoadStandardRandomAccessContainer(opaque, v, PersistTypeID(1)); }),
            "Error reading object stream.  A stored size exceeds the data.");
}

TEST(PersistIOStream, FailedReadsLeaveTargetsAndFlagConsistent) {
  // A string keeps its text when its bytes run short; the tag word is already stored.
  PersistMemIOBuffer shortString =
      Buffer(Hex(Cat({"15 00", kVersion, "0A 00 05 00 00 00", "03 00 00 00 00 00 00 00 41 42"})));
  // The length says 3 but only the bytes 41 42 follow. The tag 5 comes earlier in the data, so it
  // has already replaced the old one when the text fails.
  PersistMemIStream is(shortString);
  UTF8String s("old");
  EXPECT_EQ(MessageOf([&] { is >> s; }), "Read past end of memory stream");
  EXPECT_EQ(s.Units(), "old");
  EXPECT_EQ(s.Tag(), 5u);

  // A vector whose third element is missing has its full size with a zero tail.
  PersistMemIOBuffer shortVector =
      Buffer(Hex(Cat({"01 00", kVersion, "15 00 03 00 00 00 00 00 00 00 01", "15 00", kVersion,
                      "0A 00 00 00 00 00 01 00 00 00 00 00 00 00 61", "16 00", std::string(90, '0')})));
  // The count is 3. The first element is a complete "a", and the next starts with type 16 00,
  // which stops the load. The 45 zero bytes behind it add enough data that the type is what fails,
  // not the size. The vector already has three elements by then, so the rest stay empty and the
  // old "x" is overwritten.
  PersistMemIStream vs(shortVector);
  std::vector<UTF8String> v{UTF8String("x")};
  EXPECT_EQ(MessageOf([&] { PersistIOHelpers::LoadStandardRandomAccessContainer(vs, v, PersistTypeID(1)); }),
            "Error reading object stream.  Found type(UTF16String) but expected type(UTF8String).");
  EXPECT_TRUE(vs.IsTyped());
  EXPECT_EQ(v, (std::vector<UTF8String>{UTF8String("a"), UTF8String(), UTF8String()}));

  // A compound value that runs short restores the flag too.
  PersistMemIOBuffer shortAngle = Buffer(Hex("1E 00 00 00"));
  PersistMemIStream as(shortAngle);
  vrm::Latitude lat;
  EXPECT_EQ(MessageOf([&] { as >> lat; }), "Read past end of memory stream");
  EXPECT_TRUE(as.IsTyped());

  // All three doubles are there, 24 zero bytes, and the failure comes in the last part: two of the
  // four bytes of the cycle.
  PersistMemIOBuffer shortCycle = Buffer(Hex(Cat({"00 00", std::string(48, '0'), "01 00"})));
  PersistMemIStream cs(shortCycle);
  SphericalCycle cycle;
  EXPECT_EQ(MessageOf([&] { cs >> cycle; }), "Read past end of memory stream");
  EXPECT_TRUE(cs.IsTyped());

  // Dense elements are read with the typed flag cleared, and it comes back afterwards.
  PersistMemIOBuffer ints = Buffer(Hex(Cat({"01 00", kVersion, "09 00 02 00 00 00 00 00 00 00 00", "01 00 00 00"})));
  PersistMemIStream ds(ints);
  std::vector<int> d;
  EXPECT_EQ(MessageOf([&] { PersistIOHelpers::LoadStandardRandomAccessContainer(ds, d, PersistTypeID(1)); }),
            "Read past end of memory stream");
  EXPECT_TRUE(ds.IsTyped());
}

TEST(PersistIOStream, UntypedRoundTripAndFlagHonoured) {
  PersistMemIOBuffer buffer;
  const std::set<UTF8String> words{UTF8String("one"), UTF8String("two")};
  // vector<bool> packs its values and has no array of bool to copy from, so it tests a different
  // path from other bare elements.
  const std::vector<bool> flags{true, false, true};
  {
    PersistMemOStream os(buffer);
    os.SetTyped(false);
    PersistIOHelpers::SaveStandardContainer(os, words, PersistTypeID(3));
    PersistIOHelpers::SaveStandardContainer(os, flags, PersistTypeID(1));
    os << 2.5f;
  }
  PersistMemIStream is(buffer);
  // Nothing in untyped data says that it is untyped; the reader has to be set the same way as the
  // writer before its first read.
  is.SetTyped(false);
  std::set<UTF8String> w;
  std::vector<bool> f;
  float x;
  PersistIOHelpers::LoadStandardContainerViaInsert(is, w, PersistTypeID(3));
  PersistIOHelpers::LoadStandardRandomAccessContainer(is, f, PersistTypeID(1));
  is >> x;
  EXPECT_EQ(w, words);
  EXPECT_EQ(f, flags);
  EXPECT_EQ(x, 2.5f);
  EXPECT_TRUE(is.AtEnd());
}

TEST(PersistIOStream, GeometryRoundTrip) {
  PersistMemIOBuffer buffer;
  // 7.0 is more than a full turn of about 6.283 and must come back as it is, with the cycle count
  // kept apart from it.
  const SphericalCycle cycle(Spherical(0.5, 7.0, 12.0), -3);
  const std::vector<Rect2> rects{Rect2(0, 1, 2, 3), Rect2(-1, -2, 5, 8)};
  {
    PersistMemOStream os(buffer);
    os << cycle;
    PersistIOHelpers::SaveStandardContainer(os, rects, PersistTypeID(1));
  }
  PersistMemIStream is(buffer);
  SphericalCycle c;
  std::vector<Rect2> r;
  is >> c;
  PersistIOHelpers::LoadStandardRandomAccessContainer(is, r, PersistTypeID(1));
  EXPECT_EQ(c.phi, 0.5);
  EXPECT_EQ(c.lambda, 7.0);  // not wrapped
  EXPECT_EQ(c.height, 12.0);
  EXPECT_EQ(c.cycle, -3);
  EXPECT_EQ(r, rects);
  EXPECT_TRUE(is.AtEnd());
}

TEST(PersistIOStream, LongClassIDRefusedWhenWriting) {
  PersistMemIOBuffer buffer;
  PersistMemOStream os(buffer);
  // The length has one byte, so 255 characters is the limit. The check comes before any output,
  // which is why the buffer is still empty after the failure.
  EXPECT_NE(MessageOf([&] { os << ClassID(std::string(256, 'x')); }), "(no exception)");
  EXPECT_TRUE(buffer.fBuffer.empty());
  os << ClassID(std::string(255, 'x'));
  // A one-letter ClassID takes 10 bytes, and 254 more letters follow here.
  EXPECT_EQ(buffer.fBuffer.size(), 10u + 254);
}

TEST(PersistIOStream, Policies) {
  PersistMemIOBuffer buffer;
  PersistMemOStream os(buffer);
  EXPECT_EQ(os.GetPolicy("embedImages"), "");
  // The comparison with "true" is exact, so capitals do not switch a policy on.
  os.SetPolicy("embedImages", "TRUE");
  EXPECT_FALSE(os.IsPolicyOn("embedImages"));
  os.SetPolicy("embedImages", "true");
  EXPECT_TRUE(os.IsPolicyOn("embedImages"));
  EXPECT_FALSE(os.IsCompressing());
  os << 1;
  EXPECT_EQ(buffer.fBuffer.size(), 6u);  // policies are never written
  PersistMemIStream is(buffer);
  EXPECT_EQ(is.GetPolicy("inhibitMapRedrawing"), "");
}

TEST(PersistMemIOBuffer, ValueSemanticsAndHash) {
  PersistMemIOBuffer empty;
  EXPECT_EQ(empty.GetBytes(), nullptr);
  EXPECT_EQ(empty.GetContentHash64(), 0u);
  PersistMemIStream es(empty);
  EXPECT_TRUE(es.AtEnd());
  es.Read(nullptr, 0);
  char c;
  EXPECT_EQ(MessageOf([&] { es.Read(&c, 1); }), "Read past end of memory stream");

  PersistMemIOBuffer a, b;
  for (PersistMemIOBuffer* p : {&a, &b}) {
    PersistMemOStream os(*p);
    os << UTF8String("same") << 3;
  }
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.GetContentHash64(), b.GetContentHash64());
  // Both words go in as seeds, so they must start at 0, and come out as the two hash halves. The
  // secondary one forms the upper 32 bits.
  uint32_t primary = 0, secondary = 0;
  Jenkins::hashlittle2(a.fBuffer.data(), a.fBuffer.size(), &primary, &secondary);
  EXPECT_EQ(a.GetContentHash64(), (uint64_t(secondary) << 32) | primary);
  {
    // A new stream on a filled buffer goes on at its end; the typed char adds 2 + 1 = 3 bytes.
    PersistMemOStream os(b);  // appends
    os << 'z';
  }
  EXPECT_TRUE(a != b);
  EXPECT_EQ(b.GetByteCount(), a.GetByteCount() + 3);
  PersistMemIOBuffer c2(b);
  // After the swap, a holds the longer content and GetBytes must follow it to the new storage.
  c2.swap(a);
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.GetBytes(), a.fBuffer.data());

  // A buffer inside a stream.
  PersistMemIOBuffer outer;
  {
    PersistMemOStream os(outer);
    // The char behind the nested buffer shows that reading the buffer stops exactly at its own
    // end.
    os << a << 'e';
  }
  PersistMemIStream is(outer);
  PersistMemIOBuffer back;
  char e;
  is >> back >> e;
  EXPECT_TRUE(back == a);
  EXPECT_EQ(back.GetByteCount(), a.GetByteCount());
  EXPECT_EQ(e, 'e');
}

// ---------------------------------------------------------------------------
// File streams

namespace {

// Records the writes and reads asked of it.
class RecordingFile : public File::IFileAccess {
 public:
  explicit RecordingFile(std::string content = "") : fContent(std::move(content)) {}
  UTF8String GetName() const override { return UTF8String("recording"); }
  uint64_t GetSize() const override { return fContent.size(); }
  uint64_t GetPointer() const override { return fPosition; }
  void SetSize(uint64_t size) override { fContent.resize(size); }
  // The mode is ignored and the offset is taken from the start of the content.
  void Seek(File::SeekMode, int64_t offset) override { fPosition = static_cast<uint64_t>(offset); }
  void Read(void* buffer, uint64_t count) override {
    // Recorded before the range check, so a refused request is counted too. A failed write, by
    // contrast, leaves no record.
    fReads.push_back(count);
    if (count > fContent.size() - fPosition) throw File::CreatePOSIXException(5);
    std::memcpy(buffer, fContent.data() + fPosition, count);
    fPosition += count;
  }
  void Write(const void* data, uint64_t count) override {
    if (fFailWrites) throw File::CreatePOSIXException(28);
    fWrites.push_back(count);
    // Overwrites count bytes in place. Near the end, replace takes what is there and inserts the
    // rest, so the content grows like a file.
    fContent.replace(fPosition, count, static_cast<const char*>(data), count);
    fPosition += count;
  }
  std::string fContent;
  uint64_t fPosition = 0;
  std::vector<uint64_t> fWrites, fReads;
  bool fFailWrites = false;
};

const char* const kEndsEarly = "The file ends early and may have been damaged.";

}  // namespace

TEST(PersistFileStreams, BufferedWrites) {
  auto file = std::make_shared<RecordingFile>("old content");
  {
    // With a buffer of 4, abc waits. Then d fills the buffer and 4 bytes go out, leaving ef. The
    // ten digits first top it up with 01 for a second write of 4, and the remaining 8 are no
    // smaller than the buffer, so they go straight to the file.
    PersistFileOStream os(file, true, 4);
    os.Write("abc", 3);
    EXPECT_TRUE(file->fWrites.empty());
    os.Write("def", 3);
    EXPECT_EQ(file->fWrites, (std::vector<uint64_t>{4}));
    os.Write("0123456789", 10);
    EXPECT_EQ(file->fWrites, (std::vector<uint64_t>{4, 4, 8}));
  }
  EXPECT_EQ(file->fWrites.size(), 3u);  // nothing was left to flush
  EXPECT_EQ(file->fContent, "abcdef0123456789");

  auto straight = std::make_shared<RecordingFile>();
  {
    // Without a buffer, every piece is a write of its own: type 2 and value 4, then type 2 and
    // char 1.
    PersistFileOStream os(straight, true, 0);
    os << 1 << 'x';
  }
  EXPECT_EQ(straight->fWrites, (std::vector<uint64_t>{2, 4, 2, 1}));
}

TEST(PersistFileStreams, FailedFlushInDestructorIsPosted) {
  UTF8String text;
  // Drops messages left by earlier code, so the one found below belongs to this test.
  while (ErrorMessages::Pending::GetAndRemoveNext(text)) {
  }
  auto file = std::make_shared<RecordingFile>();
  {
    PersistFileOStream os(file, true, 16);
    // Three bytes fit in the buffer of 16, so the file is first written when the stream is
    // destroyed. That write fails, and the error must turn up as a pending message because the
    // destructor does not let it escape.
    os.Write("abc", 3);
    file->fFailWrites = true;
  }
  ASSERT_TRUE(ErrorMessages::Pending::GetAndRemoveNext(text));
  EXPECT_EQ(text.Units(), "No space left on device (28)");
}

TEST(PersistFileStreams, BufferedReads) {
  auto empty = std::make_shared<RecordingFile>();
  {
    PersistFileIStream is(empty, false, 65536);
    EXPECT_TRUE(is.AtEnd());
    char c;
    EXPECT_EQ(MessageOf([&] { is.Read(&c, 1); }), kEndsEarly);
    EXPECT_TRUE(empty->fReads.empty());
  }
  auto ten = std::make_shared<RecordingFile>("0123456789");
  // The stream starts at the beginning whatever the file's position was, hence the '0' below. One
  // request fetches the whole content, since 10 bytes fit in the buffer.
  ten->fPosition = 4;
  PersistFileIStream is(ten, false, 65536);
  EXPECT_FALSE(is.AtEnd());
  char c;
  is.Read(&c, 1);
  EXPECT_EQ(c, '0');
  EXPECT_EQ(ten->fReads, (std::vector<uint64_t>{10}));
  EXPECT_FALSE(is.AtEnd());  // 9 bytes still wait in the buffer
  char rest[9];
  is.Read(rest, 8);
  EXPECT_FALSE(is.AtEnd());
  is.Read(rest + 8, 1);
  EXPECT_TRUE(is.AtEnd());
  EXPECT_EQ(std::string(rest, 9), "123456789");
  EXPECT_EQ(ten->fReads.size(), 1u);

  auto small = std::make_shared<RecordingFile>("abcdefghij");
  PersistFileIStream ss(small, false, 4);
  char got[10];
  // The last request finds the buffer empty with 2 bytes left in the file, so that fill asks for 2
  // and not for the full 4.
  ss.Read(got, 2);   // fills 4
  ss.Read(got + 2, 6);  // 2 buffered, then 4 straight through
  ss.Read(got + 8, 2);
  EXPECT_EQ(std::string(got, 10), "abcdefghij");
  EXPECT_EQ(small->fReads, (std::vector<uint64_t>{4, 4, 2}));
  EXPECT_TRUE(ss.AtEnd());

  // A read that runs past the end takes nothing, whether buffered or straight through.
  for (std::size_t capacity : {std::size_t(4), std::size_t(65536)}) {
    auto cut = std::make_shared<RecordingFile>("abcdef");
    PersistFileIStream cs(cut, false, capacity);
    cs.Read(got, 3);
    const std::size_t reads = cut->fReads.size();
    EXPECT_EQ(MessageOf([&] { cs.Read(got, 4); }), kEndsEarly) << capacity;
    EXPECT_EQ(cut->fReads.size(), reads) << capacity;
    cs.Read(got, 3);
    EXPECT_EQ(std::string(got, 3), "def") << capacity;
  }
}

TEST(PersistFileStreams, ReadingUntilAtEndGetsEveryValue) {
  const char* dir = getenv("TMPDIR");
  const UTF8String path = File::Concat(UTF8String(dir && *dir ? dir : "/tmp/"), "persist-at-end-test");
  {
    PersistFileOStream os(File::Open(path, File::kCreateReadWrite), true, 65536);
    os << 11 << 22 << 33;
    os.Flush();
  }
  // A typed int takes 6 bytes, so with a capacity of 5 a single value does not fit in one fill.
  for (std::size_t capacity : {std::size_t(65536), std::size_t(5)}) {
    PersistFileIStream is(File::Open(path, File::kReadOnly), false, capacity);
    std::vector<int> values;
    // With the large buffer, the first read already brings in the whole file. Were AtEnd to look
    // at the file alone, the loop would stop after 11; it must count buffered bytes as unread.
    while (!is.AtEnd()) {
      int v = 0;
      is >> v;
      values.push_back(v);
    }
    EXPECT_EQ(values, (std::vector<int>{11, 22, 33})) << capacity;
  }
  File::Delete(path);
}

TEST(PersistFileStreams, DiskRoundTripWithProgress) {
  const char* dir = getenv("TMPDIR");
  const UTF8String path = File::Concat(UTF8String(dir && *dir ? dir : "/tmp/"), "persist-stream-test");
  std::vector<int> numbers(50000);
  // Keeping the low 32 bits of the product gives scattered values of both signs. Together the ints
  // take 200000 bytes, well beyond the 65536-byte buffer.
  for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<int>(i * 2654435761u);
  {
    PersistFileOStream os(File::Open(path, File::kCreateReadWrite), true, 65536);
    os << UTF8String("head");
    PersistIOHelpers::SaveStandardContainer(os, numbers, PersistTypeID(1));
    os.Flush();
  }
  {
    // Reading moves the progress fraction up from 0. The inner block ends the stream before the
    // last check, which expects the fraction to be 0 again.
    PersistFileIStream is(File::Open(path, File::kReadOnly), true, 65536);
    EXPECT_EQ(Progress::Tracking::CurrentFraction(), 0.0);
    UTF8String head;
    std::vector<int> back;
    is >> head;
    PersistIOHelpers::LoadStandardRandomAccessContainer(is, back, PersistTypeID(1));
    EXPECT_EQ(head.Units(), "head");
    EXPECT_EQ(back, numbers);
    EXPECT_TRUE(is.AtEnd());
    EXPECT_GT(Progress::Tracking::CurrentFraction(), 0.0);
  }
  EXPECT_EQ(Progress::Tracking::CurrentFraction(), 0.0);  // the context is gone

  // A stored count beyond the file's size: the file ends early.
  const std::string bytes =
      std::string("\x01\x00\x11\x00\x00\x00\x00\x03\x09\x00", 10) + std::string(7, '\0') + "\x10" + '\0';
  // The bytes are the vector type, version, int element type, a count of 2^60 and the header byte.
  // They are built with explicit lengths because they contain zero bytes.
  File::WriteFromString(path, bytes);
  PersistFileIStream is(File::Open(path, File::kReadOnly), false, 65536);
  std::vector<int> v;
  EXPECT_EQ(MessageOf([&] { PersistIOHelpers::LoadStandardRandomAccessContainer(is, v, PersistTypeID(1)); }),
            kEndsEarly);
  File::Delete(path);
}

TEST(PersistIOStream, RoundTripBufferSizes) {
  // Whole buffers of value and trailing char, as the registered round trips write them.
  const std::vector<UTF8String> words{UTF8String("hello"), UTF8String("there")};
  UTF16String hello16;
  UTF32String hello32;
  hello16.ConvertFrom(UTF8String("hello"));
  hello32.ConvertFrom(UTF8String("hello"));
  struct Row {
    const char* what;
    std::function<void(PersistOStream&)> write;
    size_t size;
  };
  // Sizes include 3 bytes for the trailing char. The ClassID row is 2 + 6 + 1 + 47 + 3 = 59.
  // "hello" is 22 bytes plus 5 units of one, two or four bytes, giving 30, 35 and 45. The vector
  // has a 19-byte header and two strings of 27, so 19 + 54 + 3 = 76.
  const Row rows[] = {
      {"ClassID", [](PersistOStream& os) { os << ClassID("SomeRatherVeryLongClassIDNameForTestingPurposes"); }, 59},
      {"Vector3", [](PersistOStream& os) { os << Vector3(1.23, 4.56, 7.89); }, 29},
      {"SphericalDegrees", [](PersistOStream& os) { os << SphericalDegrees(1.23, 4.56, 0); }, 29},
      {"UTF-8", [](PersistOStream& os) { os << UTF8String("hello"); }, 30},
      {"UTF-16", [&](PersistOStream& os) { os << hello16; }, 35},
      {"UTF-32", [&](PersistOStream& os) { os << hello32; }, 45},
      {"vector of strings", [&](PersistOStream& os) { PersistIOHelpers::SaveStandardContainer(os, words, PersistTypeID(1)); }, 76},
      {"set of int", [](PersistOStream& os) { PersistIOHelpers::SaveStandardContainer(os, std::set<int>{7, 5}, PersistTypeID(3)); }, 30},
      {"map of strings",
       [](PersistOStream& os) {
         // The header takes 21 bytes, four strings take 22 each before their text, and the texts
         // add 22 + 19 + 26 + 12 = 79. With the char that is 21 + 88 + 79 + 3 = 191.
         PersistIOHelpers::SaveStandardAssociativeContainer(
             os,
             std::map<UTF8String, UTF8String>{{UTF8String("Maps are drawn by hand"), UTF8String("with care and paper")},
                                              {UTF8String("Foxes run across the field"), UTF8String("in the night")}},
             PersistTypeID(4));
       },
       191},
  };
  for (const Row& r : rows) {
    const auto bytes = Written([&](PersistOStream& os) {
      r.write(os);
      os << 't';
    });
    EXPECT_EQ(bytes.size(), r.size) << r.what;
    // The char must close the data: type 05 00, then 74 for t.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 3, bytes.end()), Hex("05 00 74")) << r.what;
  }
}
