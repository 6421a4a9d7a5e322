#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Encodings.h"

using namespace Encodings;

TEST(Encodings, BitSetsOfCharacters) {
  const struct {
    unsigned int cp;
    unsigned bits;
  } cases[] = {
      {0x0041, 0x3F}, {0x00A0, 0x00}, {0x00B0, 0x3E}, {0x00E9, 0x22}, {0x20AC, 0x00},
      {0x3042, 0x3C}, {0xAC00, 0x08}, {0xD7A3, 0x08}, {0xFB01, 0x03}, {0xFFFF, 0x00},
      {0x10000, 0x00}, {0x1F600, 0x00}, {0xFFFFFFFF, 0x00},
  };
  for (const auto& c : cases) EXPECT_EQ(MapUnicodeTo(c.cp).Bits(), c.bits) << std::hex << "U+" << c.cp;
}

TEST(Encodings, TellingRows) {
  const unsigned kNone = 0;
  // Shift JIS, Korean, Big Five, GBK, Adobe standard, Mac Roman
  const unsigned ids[6] = {kShiftJISID, kKoreanID, kBigFiveID, kGBKID, kAdobeStandardID, kMacRomanID};
  const struct {
    unsigned int cp;
    unsigned codes[6];
  } rows[] = {
      {0x0020, {0x20, 0x20, 0x20, 0x20, 0x20, 0xCA}},
      {0x0027, {0x27, 0x27, 0x27, 0x27, 0xA9, 0x27}},
      {0x0060, {0x60, 0x60, 0x60, 0x60, 0xC1, 0x60}},
      {0x2018, {0x8165, 0xA1AE, 0xA1A5, 0xA1AE, 0x60, 0xD4}},
      {0x2019, {0x8166, 0xA1AF, 0xA1A6, 0xA1AF, 0x27, 0xD5}},
      {0x3042, {0x82A0, 0xAAA2, 0xC6E8, 0xA4A2, kNone, kNone}},
      {0x4E00, {0x88EA, 0xECE9, 0xA440, 0xD2BB, kNone, kNone}},
      {0xAC00, {kNone, 0xB0A1, kNone, kNone, kNone, kNone}},
      {0xFB01, {kNone, kNone, kNone, kNone, 0xAE, 0xDE}},
      {0xFFE5, {0x818F, 0xA1CD, 0xA244, 0xA3A4, kNone, kNone}},
  };
  for (const auto& r : rows) {
    for (int e = 0; e < 6; ++e) {
      const std::vector<unsigned> want = r.codes[e] == kNone ? std::vector<unsigned>{} : std::vector<unsigned>{r.codes[e]};
      EXPECT_EQ(CodesOf(r.cp, ids[e]), want) << std::hex << "U+" << r.cp << " encoding " << std::dec << ids[e];
    }
  }
}

TEST(Encodings, TableShape) {
  // Double-byte runs start at U+0000 with ASCII identity (also Shift JIS's backslash and tilde).
  for (unsigned id : {kShiftJISID, kKoreanID, kBigFiveID, kGBKID})
    for (unsigned cp : {0x00u, 0x5Cu, 0x7Eu}) EXPECT_EQ(CodesOf(cp, id), std::vector<unsigned>{cp}) << id;
  // Half-width katakana and the code points with two Shift JIS codes.
  EXPECT_EQ(CodesOf(0xFF71, kShiftJISID), std::vector<unsigned>{0xB1});
  EXPECT_EQ(CodesOf(0x2252, kShiftJISID).size(), 2u);
  // Every Hangul syllable is in the Korean run.
  for (unsigned cp = 0xAC00; cp <= 0xD7A3; ++cp) ASSERT_TRUE(MapUnicodeTo(cp).Contains(Korean)) << cp;
  // Private-use mappings of GBK.
  EXPECT_TRUE(MapUnicodeTo(0xE000).Contains(ChineseSimplified));
}

TEST(Encodings, RowsOfEachCodePage) {
  // The stated counts, and the rows the table holds. Three code pages are one row short
  // of their stated count: the euro sign has no row in any code page, and the sources
  // give Adobe's standard encoding 149 codes from 0x20 on.
  const struct {
    unsigned id;
    std::size_t stated, held;
    const char* shortBecause;
  } pages[] = {
      {kShiftJISID, 7915, 7915, nullptr},
      {kKoreanID, 17363, 17363, nullptr},
      {kBigFiveID, 14825, 14824, "U+20AC (0xA3E1) left out"},
      {kGBKID, 24070, 24069, "U+20AC (0x80, not a GBK code) left out"},
      {kAdobeStandardID, 150, 149, "149 codes in the source"},
      {kMacRomanID, 206, 206, nullptr},
  };
  std::size_t total = 0;
  for (const auto& p : pages) {
    EXPECT_EQ(TableRowCount(p.id), p.held) << p.id;
    EXPECT_EQ(p.stated - p.held, p.shortBecause ? 1u : 0u) << p.id;
    total += p.held;
  }
  EXPECT_EQ(TableRowCount(), total);
  EXPECT_EQ(total, 64529u - 3);
  EXPECT_EQ(TableRowCount(7), 0u);
}

TEST(Encodings, ErrorTexts) {
  EXPECT_STREQ(Error(0).what(), "EncodingsError: Unknown or unsupported encoding");
  EXPECT_STREQ(Error(3).what(), "EncodingsError: unknown error");
}

TEST(Encodings, FirstUseFromManyThreads) {
  std::vector<std::thread> threads;
  std::vector<unsigned> bits(8);
  for (int i = 0; i < 8; ++i) threads.emplace_back([&bits, i] { bits[i] = MapUnicodeTo(0x4E00).Bits(); });
  for (auto& t : threads) t.join();
  for (unsigned b : bits) EXPECT_EQ(b, 0x3Cu);
}
