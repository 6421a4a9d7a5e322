// Damaged PDF content and Type 4 programs: truncations, byte flips, and deleted and
// doubled delimiters of a seed set, from a fixed seed. Each case must end with a
// result or one of the reader's errors (the sanitizers watch the rest).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PDFParserLexer.h"
#include "fuzz/PDFParserHarness.h"

namespace {

// splitmix64
uint64_t Next(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Every prefix, then `flips` random byte changes and `delimiters` deletions and
// doublings of a random delimiter, one change a case.
std::vector<std::string> Mutations(const std::string& seed, uint64_t& state, int flips, int delimiters) {
  std::vector<std::string> out;
  for (std::size_t n = 0; n < seed.size(); ++n) out.push_back(seed.substr(0, n));
  // Bytes worth flipping to: delimiters, signs, digits, letters, controls and high bytes.
  static const std::string kBytes = std::string("%()/<>[]{}-.+\\ 09azQ\n\r#") + '\0' + "\x80\xff";
  for (int i = 0; i < flips; ++i) {
    std::string s = seed;
    const std::size_t at = Next(state) % s.size();
    s[at] = Next(state) % 2 ? kBytes[Next(state) % kBytes.size()] : char(Next(state));
    out.push_back(s);
  }
  std::vector<std::size_t> where;
  for (std::size_t i = 0; i < seed.size(); ++i)
    if (PDFParser::IsDelimiter(seed[i])) where.push_back(i);
  for (int i = 0; i < delimiters && !where.empty(); ++i) {
    const std::size_t at = where[Next(state) % where.size()];
    std::string s = seed;
    if (Next(state) % 2)
      s.erase(at, 1);
    else
      s.insert(at, 1, s[at]);
    out.push_back(s);
  }
  return out;
}

void RunAll(const std::vector<std::string>& seeds, uint64_t state, const std::function<void(const std::string&)>& run) {
  for (const std::string& seed : seeds)
    for (const std::string& input : Mutations(seed, state, 300, 150)) EXPECT_NO_THROW(run(input)) << '"' << input << '"';
}

TEST(PDFParserMutation, DamagedInputEndsWithAResultOrTheReadersError) {
  // Unknown words are reported on standard output; keep them out of the log.
  testing::internal::CaptureStdout();
  RunAll(pdf_fuzz::ContentSeeds(), 64, &pdf_fuzz::RunContent);
  RunAll(pdf_fuzz::Type4Seeds(), 4, &pdf_fuzz::RunType4);
  testing::internal::GetCapturedStdout();
}

}  // namespace
