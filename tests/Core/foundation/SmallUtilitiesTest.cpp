/*
 * Checks three independent helpers: Ring, an index that goes once round a circle and then equals
 * the default Ring; Flags, a bit set kept in 32-bit words; and VrmRandom, a seeded number
 * generator. Shifts and random numbers are compared with a slower or separate calculation, Ran3
 * being the reference for the latter.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "Flags.h"
#include "Ring.h"
#include "VrmRandom.h"

namespace {

// Takes the ring by value, so the caller's stays where it was. The walk ends when a step comes
// back to the start: Ring(2, 4) gives 2, 3, 0, 1 and is then the end.
std::vector<std::size_t> WalkForward(Ring r) {
  std::vector<std::size_t> out;
  while (r != Ring()) out.push_back(*r++);
  return out;
}

TEST(Ring, WalksEveryIndexOnce) {
  EXPECT_EQ(WalkForward(Ring(2, 4)), (std::vector<std::size_t>{2, 3, 0, 1}));
  EXPECT_EQ(WalkForward(Ring(0, 1)), (std::vector<std::size_t>{0}));

  Ring r(2, 4);
  std::vector<std::size_t> back;
  while (r != Ring()) back.push_back(*r--);
  EXPECT_EQ(back, (std::vector<std::size_t>{2, 1, 0, 3}));
  try {
    (void)*r;
    FAIL() << "dereferenced the end";
  } catch (const Ring::Error& e) {
    EXPECT_STREQ(e.what(), "Ring: Dereference of end() iterator");
  }
  EXPECT_THROW(r++, Ring::Error);
  EXPECT_THROW(--r, Ring::Error);
}

TEST(Ring, PrefixFormsReturnTheNewIndex) {
  Ring r(3, 4);
  EXPECT_EQ(*++r, 0u);
  EXPECT_EQ(*--r, 3u);  // the copy holds the start; the ring itself is now end
  EXPECT_TRUE(r.IsEnd());
  EXPECT_EQ(r, Ring());
}

TEST(Ring, MovesAndErrors) {
  // Moves wrap in both directions and may pass the start without becoming the end: 1 + 6 = 7 and 1
  // - 6 = -5 are both 3 in a ring of 4.
  EXPECT_EQ(*(Ring(1, 4) += 6), 3u);
  EXPECT_EQ(*(Ring(1, 4) -= 6), 3u);
  EXPECT_EQ(*(Ring(1, 4) + 2), 3u);
  EXPECT_EQ(*(Ring(1, 4) - 1), 0u);
  EXPECT_NE(Ring(1, 4), Ring(1, 5));
  EXPECT_EQ(Ring(1, 4) + 1, Ring(1, 4) - 3);
  try {
    Ring(5, 5);
    FAIL() << "accepted a start outside the ring";
  } catch (const Ring::Error& e) {
    EXPECT_EQ(e.Code(), 0);
    EXPECT_STREQ(e.what(), "Ring: Start value supplied to constructor is out of bounds");
  }
  EXPECT_STREQ(Ring::Error(7).what(), "Ring: unknown error");
}

TEST(Flags, CountAndShifts) {
  EXPECT_EQ(Flags(std::vector<uint32_t>{0xFFFFFFFFu, 1u}).count(), 33u);
  // A single number gives no set bits, so it is not taken as a bit pattern.
  EXPECT_EQ(Flags(3).count(), 0u);

  Flags a(std::vector<uint32_t>{0x80000000u, 0u});
  // The first word holds the lowest bits, so its top bit moves into bit 0 of the second word.
  a <<= 1;
  EXPECT_EQ(a, Flags(std::vector<uint32_t>{0u, 1u}));
  Flags b(std::vector<uint32_t>{0x80000000u, 0u});
  b >>= 31;
  EXPECT_EQ(b, Flags(std::vector<uint32_t>{1u, 0u}));

  // Word and bit stages together, against shifting bit by bit.
  const std::vector<uint32_t> pattern{0x12345678u, 0x9ABCDEF0u, 0x0F0F0F0Fu};
  // The counts lie on and around word edges; 96 is the full width, so it and 500 must clear
  // everything.
  for (std::size_t n : {0u, 1u, 5u, 31u, 32u, 33u, 40u, 64u, 95u, 96u, 500u}) {
    Flags left(pattern), right(pattern), original(pattern);
    left <<= n;
    right >>= n;
    for (std::size_t i = 0; i < 96; ++i) {
      // The test i >= n comes first because i - n is unsigned and would wrap for smaller i.
      EXPECT_EQ(left.Test(i), i >= n && original.Test(i - n)) << n << " " << i;
      EXPECT_EQ(right.Test(i), i + n < 96 && original.Test(i + n)) << n << " " << i;
    }
  }
}

// Knuth's subtractive generator as Numerical Recipes writes it (1-based table,
// integer arithmetic), for comparison.
class Ran3 {
 public:
  explicit Ran3(long seed) {
    long mj = labs(161803398 - labs(seed));
    mj %= 1000000000;
    ma[55] = mj;
    long mk = 1;
    for (int i = 1; i <= 54; i++) {
      // 21 and 55 share no factor, so i from 1 to 54 reaches each slot from 1 to 54 once (21, 42,
      // 8, ...) and never overwrites slot 55.
      const int ii = (21 * i) % 55;
      ma[ii] = mk;
      mk = mj - mk;
      if (mk < 0) mk += 1000000000;
      mj = ma[ii];
    }
    for (int k = 1; k <= 4; k++)
      for (int i = 1; i <= 55; i++) {
        // Works in place, so later slots already subtract renewed values; the index stays within 1
        // to 55.
        ma[i] -= ma[1 + (i + 30) % 55];
        if (ma[i] < 0) ma[i] += 1000000000;
      }
  }
  double Next() {
    // The two positions start 31 apart and step together, so the first call uses slots 1 and 32;
    // both wrap from 55 to 1.
    if (++inext == 56) inext = 1;
    if (++inextp == 56) inextp = 1;
    long mj = ma[inext] - ma[inextp];
    if (mj < 0) mj += 1000000000;
    ma[inext] = mj;
    return mj * 1e-9;
  }

 private:
  long ma[56];
  int inext = 0, inextp = 31;
};

TEST(VrmRandom, SequenceDependsOnlyOnTheSeed) {
  auto a = VrmRandom::Initialize(-12345);
  auto b = VrmRandom::Initialize(-12345);
  auto c = VrmRandom::Initialize(7);
  Ran3 reference(12345);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    const double x = VrmRandom::Number(*a);
    EXPECT_EQ(x, VrmRandom::Number(*b));
    // Compared exactly, so the generator must match the reference to the last bit.
    EXPECT_EQ(x, reference.Next()) << i;
    EXPECT_GE(x, 0.0);
    EXPECT_LT(x, 1.0);
    // The call is evaluated in every round, even once differs is true, so c keeps in step with a.
    differs |= x != VrmRandom::Number(*c);
  }
  EXPECT_TRUE(differs);

  struct Other : VrmRandom::Context {};
  // A context not made by Initialize is refused by its dynamic type.
  Other other;
  EXPECT_THROW(VrmRandom::Number(other), std::bad_cast);
}

}  // namespace
