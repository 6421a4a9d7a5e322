#include "CompressedStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "HexBytes.h"
#include "LZJB.h"
#include "MessageOf.h"
#include "PersistBuffers.h"

namespace {

const char kPastEnd[] = "CompressedIStream read past end of stream";
const char kDamaged[] = "Error while decompressing stream - file may have been damaged";
// Tag 25, version 0x03000001, then the mode as a typed unsigned char.
const std::string kHeaderLZJB = "19 00 11 00 01 00 00 03 06 00 01";
const std::string kEndMarker = "0a 00 00 00 00 00";

// Bytes that do not repeat too simply: compressible, but not trivially.
std::vector<uint8_t> Sample(std::size_t n) {
  std::vector<uint8_t> data(n);
  uint32_t x = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    data[i] = static_cast<uint8_t>((x >> 16) % 7 + 'a');
  }
  return data;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A container holding data, written in pieces of 7 bytes.
std::vector<uint8_t> Container(CompressedOStream::CompressionMode mode, unsigned long blockSize, unsigned threads,
                               const std::vector<uint8_t>& data, bool typed = true) {
  return BytesOf(Written([&](PersistOStream& os) {
    os.SetTyped(typed);
    CompressedOStream out(os, mode, blockSize, threads);
    for (std::size_t i = 0; i < data.size(); i += 7) out.Write(data.data() + i, std::min<std::size_t>(7, data.size() - i));
    out.Flush();
  }));
}

// Everything a reader of that many threads serves, in pieces of 5 bytes.
std::vector<uint8_t> ReadAll(const std::vector<uint8_t>& bytes, unsigned threads, bool typed = true) {
  const PersistMemIOBuffer buffer = BufferOf(bytes);
  PersistMemIStream is(buffer);
  is.SetTyped(typed);
  CompressedIStream in(is, threads);
  std::vector<uint8_t> out;
  while (!in.AtEnd()) {
    uint8_t piece[5];
    std::size_t n = 0;
    for (; n < sizeof(piece) && !in.AtEnd(); ++n) in.Read(piece + n, 1);
    out.insert(out.end(), piece, piece + n);
  }
  EXPECT_TRUE(is.AtEnd());
  return out;
}

std::string ReadError(const std::vector<uint8_t>& bytes) {
  return MessageOf([&] { ReadAll(bytes, 2); });
}

struct Block {
  uint32_t raw;
  std::vector<uint8_t> packed;
};

uint32_t UInt32At(const std::vector<uint8_t>& bytes, std::size_t at) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// The blocks of a typed container; every raw and packed length carries tag 10, and the
// end marker closes the bytes.
std::vector<Block> BlocksOf(const std::vector<uint8_t>& bytes) {
  std::vector<Block> blocks;
  std::size_t at = 11;
  for (;;) {
    EXPECT_EQ(bytes.at(at), 0x0a);
    EXPECT_EQ(bytes.at(at + 1), 0x00);
    const uint32_t raw = UInt32At(bytes, at + 2);
    at += 6;
    if (raw == 0) break;
    EXPECT_EQ(bytes.at(at), 0x0a);
    const uint32_t packed = UInt32At(bytes, at + 2);
    at += 6;
    blocks.push_back({raw, std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + packed)});
    at += packed;
  }
  EXPECT_EQ(at, bytes.size());
  return blocks;
}

std::vector<uint8_t> Typed32(uint32_t v) {
  std::vector<uint8_t> bytes = Hex("0a 00");
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return bytes;
}

// A container of the given mode made by hand from raw and packed blocks.
std::vector<uint8_t> HandMade(uint8_t mode, const std::vector<Block>& blocks) {
  std::vector<uint8_t> bytes = Hex("19 00 11 00 01 00 00 03 06 00");
  bytes.push_back(mode);
  for (const Block& b : blocks) bytes = Concat(Concat(Concat(bytes, Typed32(b.raw)), Typed32(uint32_t(b.packed.size()))), b.packed);
  return Concat(bytes, Hex(kEndMarker));
}

std::vector<uint8_t> Zlib(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> packed(compressBound(raw.size()));
  uLongf length = packed.size();
  EXPECT_EQ(compress2(packed.data(), &length, raw.data(), raw.size(), Z_DEFAULT_COMPRESSION), Z_OK);
  packed.resize(length);
  return packed;
}

std::vector<uint8_t> Lzjb(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> packed(LZJBCompressBound(unsigned(raw.size())));
  packed.resize(LZJBCompress(packed.data(), raw.data(), unsigned(raw.size())));
  return packed;
}

}  // namespace

TEST(CompressedStream, NothingWrittenIsHeaderAndEndMarker) {
  const std::vector<uint8_t> bytes = Container(CompressedOStream::kLZJB, 1024, 4, {});
  EXPECT_EQ(bytes, Hex(kHeaderLZJB + kEndMarker));
  const PersistMemIOBuffer buffer = BufferOf(bytes);
  PersistMemIStream is(buffer);
  CompressedIStream in(is);
  char c;
  EXPECT_EQ(MessageOf([&] { in.Read(&c, 1); }), kPastEnd);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_TRUE(is.AtEnd());
  // Untyped, the header and the lengths carry no tags.
  EXPECT_EQ(Container(CompressedOStream::kZlib, 1024, 1, {}, false), Hex("01 00 00 03 02 00 00 00 00"));
}

TEST(CompressedStream, WritersAndReadersOfAnyPoolExchangeFiles) {
  const std::vector<uint8_t> data = Sample(10 * 1000 + 321);
  for (const auto mode : {CompressedOStream::kLZJB, CompressedOStream::kZlib}) {
    const std::vector<uint8_t> reference = Container(mode, 1000, 1, data);
    for (unsigned writer : {1u, 3u, 16u}) {
      const std::vector<uint8_t> bytes = Container(mode, 1000, writer, data);
      EXPECT_EQ(bytes, reference) << "mode " << int(mode) << ", writer of " << writer;
      for (unsigned reader : {1u, 3u, 16u})
        EXPECT_EQ(ReadAll(bytes, reader), data) << "mode " << int(mode) << ", " << writer << " to " << reader;
    }
    EXPECT_EQ(ReadAll(Container(mode, 1000, 3, data, false), 16, false), data);
  }
}

TEST(CompressedStream, BlockLayout) {
  // An exact multiple of the block size: every block full, no empty block at the end.
  const std::vector<uint8_t> data = Sample(4 * 256);
  const std::vector<uint8_t> bytes = Container(CompressedOStream::kLZJB, 256, 3, data);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 11), Hex(kHeaderLZJB));
  const std::vector<Block> blocks = BlocksOf(bytes);
  ASSERT_EQ(blocks.size(), 4u);
  std::vector<uint8_t> joined;
  for (const Block& b : blocks) {
    EXPECT_EQ(b.raw, 256u);
    std::vector<unsigned char> raw;
    ASSERT_TRUE(LZJBUncompressBlock(b.packed.data(), unsigned(b.packed.size()), raw));
    joined = Concat(joined, raw);
  }
  EXPECT_EQ(joined, data);

  // The last block holds the rest.
  const std::vector<Block> ragged = BlocksOf(Container(CompressedOStream::kLZJB, 256, 3, Sample(600)));
  ASSERT_EQ(ragged.size(), 3u);
  EXPECT_EQ(ragged[2].raw, 600u - 512u);
}

// Each block is what compress2 at the default level makes of its bytes, however many
// blocks a pool thread compresses.
TEST(CompressedStream, ZlibBlocksAreZlibStreams) {
  std::vector<uint8_t> data = Sample(9500);
  std::fill(data.begin() + 3000, data.begin() + 4000, 'q');
  const std::vector<uint8_t> bytes = Container(CompressedOStream::kZlib, 1000, 2, data);
  EXPECT_EQ(bytes[10], 2);  // the mode
  std::vector<uint8_t> joined;
  for (const Block& b : BlocksOf(bytes)) {
    std::vector<uint8_t> raw(b.raw);
    uLongf length = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &length, b.packed.data(), b.packed.size()), Z_OK);
    ASSERT_EQ(length, b.raw);
    EXPECT_EQ(b.packed, Zlib(raw)) << "block at " << joined.size();
    joined = Concat(joined, raw);
  }
  EXPECT_EQ(joined, data);

  // Blocks compressed outside the container read back, whatever their sizes.
  const std::vector<uint8_t> a = Sample(300), b(17, 'z');
  EXPECT_EQ(ReadAll(HandMade(2, {{300, Zlib(a)}, {17, Zlib(b)}}), 3), Concat(a, b));
}

TEST(CompressedStream, ValuesSpanBlocks) {
  const std::vector<uint8_t> bytes = BytesOf(Written([](PersistOStream& os) {
    CompressedOStream out(os, CompressedOStream::kLZJB, 3, 2);
    out << 1.25 << UTF8String("a text longer than a block") << uint64_t(0x0102030405060708);
    out.Flush();
  }));
  const PersistMemIOBuffer buffer = BufferOf(bytes);
  PersistMemIStream is(buffer);
  CompressedIStream in(is, 5);
  double d = 0;
  UTF8String text;
  uint64_t n = 0;
  in >> d >> text >> n;
  EXPECT_EQ(d, 1.25);
  EXPECT_EQ(text.Units(), "a text longer than a block");
  EXPECT_EQ(n, 0x0102030405060708u);
  EXPECT_TRUE(in.AtEnd());
}

TEST(CompressedStream, PoliciesLiveInTheWrappedStream) {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    os.SetPolicy("before", "1");
    CompressedOStream out(os, CompressedOStream::kLZJB, 64);
    out.SetPolicy("after", "2");
    EXPECT_EQ(out.GetPolicy("before"), "1");
    EXPECT_EQ(os.GetPolicy("after"), "2");
    EXPECT_TRUE(out.IsCompressing());
  }
  PersistMemIStream is(buffer);
  is.SetPolicy("before", "3");
  CompressedIStream in(is);
  in.SetPolicy("after", "4");
  EXPECT_EQ(in.GetPolicy("before"), "3");
  EXPECT_EQ(is.GetPolicy("after"), "4");
}

TEST(CompressedStream, UnknownModes) {
  // Mode 3 reads as empty without blocks and is refused at its first block.
  EXPECT_EQ(ReadAll(HandMade(3, {}), 2), std::vector<uint8_t>());
  const std::vector<uint8_t> raw = Sample(40);
  EXPECT_EQ(ReadError(HandMade(3, {{40, Lzjb(raw)}})), kDamaged);
  EXPECT_EQ(ReadError(HandMade(3, {{40, {}}})), kDamaged);
  // A writer of an unknown mode fails at its first block, and so does every later call.
  EXPECT_EQ(MessageOf([&] { Container(static_cast<CompressedOStream::CompressionMode>(3), 16, 2, raw); }),
            "Error while compressing stream");
  PersistMemIOBuffer buffer;
  PersistMemOStream os(buffer);
  CompressedOStream out(os, static_cast<CompressedOStream::CompressionMode>(3), 16, 2);
  const std::string first = MessageOf([&] {
    for (int i = 0; i < 100; ++i) out.Write(raw.data(), raw.size());
  });
  EXPECT_EQ(first, "Error while compressing stream");
  EXPECT_EQ(MessageOf([&] { out.Write(raw.data(), 1); }), first);
  EXPECT_EQ(MessageOf([&] { out.Flush(); }), first);
}

TEST(CompressedStream, DamagedBlocks) {
  const std::vector<uint8_t> raw = Sample(64);
  std::vector<uint8_t> flipped = Lzjb(raw);
  flipped.back() ^= 0x20;
  std::vector<uint8_t> longZlib = Zlib(raw);
  const struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
  } rows[] = {
      {"an LZJB block shorter than its header", HandMade(1, {{1, Hex("01 00 00 00")}})},
      {"an LZJB block of another length", HandMade(1, {{65, Lzjb(raw)}})},
      {"an LZJB block with a flipped byte", HandMade(1, {{64, flipped}})},
      {"a zlib block that decodes short", HandMade(2, {{65, Zlib(raw)}})},
      {"a zlib block that decodes long", HandMade(2, {{63, Zlib(raw)}})},
      {"a zlib block that is no zlib stream", HandMade(2, {{64, Lzjb(raw)}})},
      // Refused from the lengths alone: nothing is read or allocated for them.
      {"a raw length above 16 MiB", Concat(Hex(kHeaderLZJB), Concat(Typed32((16u << 20) + 1), Typed32(100)))},
      {"a packed length above the LZJB bound", Concat(Hex(kHeaderLZJB), Concat(Typed32(64), Typed32(64 + 9)))},
  };
  for (const Row& row : rows) EXPECT_EQ(ReadError(row.bytes), kDamaged) << row.what;
  // A packed length beyond what the stream holds: the wrapped stream's own error.
  EXPECT_EQ(ReadError(Concat(Hex(kHeaderLZJB), Concat(Typed32(1000), Typed32(72)))), "Read past end of memory stream");

  // The first group of a good container followed by a damaged one: the good data is
  // served first, the damage is reported when it is needed.
  std::vector<uint8_t> bytes = Container(CompressedOStream::kLZJB, 16, 1, raw);
  bytes[bytes.size() - 8] ^= 0x01;  // in the packed bytes of the last block
  const PersistMemIOBuffer buffer = BufferOf(bytes);
  PersistMemIStream is(buffer);
  CompressedIStream in(is, 1);
  std::vector<uint8_t> first(48);
  in.Read(first.data(), first.size());
  EXPECT_EQ(first, std::vector<uint8_t>(raw.begin(), raw.begin() + 48));
  char c;
  EXPECT_EQ(MessageOf([&] { in.Read(&c, 1); }), kDamaged);

  // A damaged block amid good ones, with the blocks after it read ahead: what comes
  // before it is served, then every call fails; nothing after it is served.
  const std::vector<uint8_t> a = Sample(16), b(16, 'b'), d(16, 'd');
  std::vector<uint8_t> bad = Lzjb(b);
  bad.back() ^= 0x20;
  for (const unsigned threads : {1u, 4u}) {
    const PersistMemIOBuffer amid = BufferOf(HandMade(1, {{16, Lzjb(a)}, {16, bad}, {16, Lzjb(d)}, {16, Lzjb(d)}}));
    PersistMemIStream amidStream(amid);
    CompressedIStream reader(amidStream, threads);
    std::vector<uint8_t> head(16);
    reader.Read(head.data(), head.size());
    EXPECT_EQ(head, a);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(MessageOf([&] { reader.Read(&c, 1); }), kDamaged) << threads;
    EXPECT_EQ(MessageOf([&] { reader.AtEnd(); }), kDamaged) << threads;
  }
  // A stream cut short after good blocks: they are served, then the wrapped stream's error.
  const std::vector<uint8_t> whole = HandMade(1, {{16, Lzjb(a)}, {16, Lzjb(b)}});
  const PersistMemIOBuffer cut = BufferOf(std::vector<uint8_t>(whole.begin(), whole.end() - 10));
  PersistMemIStream cutStream(cut);
  CompressedIStream reader(cutStream, 4);
  std::vector<uint8_t> served(16);
  reader.Read(served.data(), served.size());
  EXPECT_EQ(served, a);
  EXPECT_EQ(MessageOf([&] { reader.Read(&c, 1); }), "Read past end of memory stream");
}

TEST(CompressedStream, RefusedHeaders) {
  EXPECT_EQ(ReadError(Hex("18 00 11 00 01 00 00 03 06 00 01")),
            "Error reading object stream.  Found type(PersistMemIOBuffer) but expected type(CompressedStream).");
  EXPECT_EQ(ReadError(Hex("19 00 11 00 00 00 00 03 06 00 01")),
            "Found unexpected object version 3.0.0.0.  You may need a newer version of Varmolt to read this data.");
  // A stream that ends before its end marker fails with the wrapped stream's error.
  EXPECT_EQ(ReadError(Hex(kHeaderLZJB)), "Read past end of memory stream");
}

TEST(CompressedStream, BlockSizeLimits) {
  PersistMemIOBuffer buffer;
  PersistMemOStream os(buffer);
  EXPECT_THROW(CompressedOStream(os, CompressedOStream::kLZJB, 0), std::invalid_argument);
  EXPECT_THROW(CompressedOStream(os, CompressedOStream::kLZJB, (16u << 20) + 1), std::invalid_argument);
  EXPECT_EQ(buffer.GetByteCount(), 0u);
}

// A compressed stream cannot tell what remains: a stored length is not trusted for an
// allocation, and what is read grows as the data arrives.
TEST(CompressedStream, StoredLengthsGrowAsTheDataArrives) {
  const std::vector<uint8_t> bytes = BytesOf(Written([](PersistOStream& os) {
    CompressedOStream out(os, CompressedOStream::kLZJB, 64, 2);
    const std::vector<uint8_t> head = Hex("15 00 11 00 00 00 00 03 0a 00 00 00 00 00 00 00 00 f0 00 00 00 00 61 62 63");
    out.Write(head.data(), head.size());
    out.Flush();
  }));
  const PersistMemIOBuffer buffer = BufferOf(bytes);
  PersistMemIStream is(buffer);
  CompressedIStream in(is, 2);
  UTF8String text;
  EXPECT_EQ(MessageOf([&] { in >> text; }), kPastEnd);  // a string of 3.75 GiB, 3 bytes of it stored
}
