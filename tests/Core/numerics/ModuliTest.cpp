#include "Moduli.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ModuliTest, RectifyAndErrors) {
  Moduli unit(0.0, 1.0);
  unit.Rectify();
  EXPECT_EQ(unit.k, 0.0);
  EXPECT_EQ(unit.kp, 1.0);

  Moduli low(0.6, 0.8 - 4 * 0x1p-53);
  low.Rectify();
  EXPECT_LE(low.k * low.k + low.kp * low.kp, 1.0);
  EXPECT_GT(low.kp, 0.8 - 4 * 0x1p-53);  // the complement moves first
  EXPECT_NEAR(low.kp, 0.8, 1e-15);

  const double k = 0.6;
  Moduli off(k, std::sqrt(1.0 - k * k + 0x1p-49));
  try {
    off.Rectify();
    FAIL();
  } catch (const Moduli::Error& e) {
    EXPECT_STREQ(e.what(), "Moduli: Incoherent modulus and complement");
  }
  EXPECT_EQ(off.k, k);  // a refused pair is left as it was
  EXPECT_EQ(off.kp, std::sqrt(1.0 - k * k + 0x1p-49));

  // A negative member is taken by its magnitude rather than walked away from 1.
  for (Moduli negative : {Moduli(0.6, -(0.8 - 4 * 0x1p-53)), Moduli(-0.6, 0.8 - 4 * 0x1p-53)}) {
    negative.Rectify();
    EXPECT_LE(negative.k * negative.k + negative.kp * negative.kp, 1.0);
    EXPECT_NEAR(negative.k, 0.6, 1e-15);
    EXPECT_NEAR(negative.kp, 0.8, 1e-15);
  }
  EXPECT_THROW(Moduli(1.0), Moduli::Error);
  EXPECT_STREQ(Moduli::Error(0).what(), "Moduli: The modulus or its complement is not between 0 and 1");
  EXPECT_STREQ(Moduli::Error(5).what(), "Moduli: unknown error");
  EXPECT_DOUBLE_EQ(Moduli(0.6).kp, 0.8);
}

}  // namespace
