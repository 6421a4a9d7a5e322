/*
 * Checks which transform class is chosen for a matrix, that the chosen class maps points as the
 * matrix does, and how frames and compositions behave. The first test looks at the exact type and
 * the two flags, the second at the mapped points over a grid. The last test shows how a
 * composition derives its flags from its two parts and in which order it applies them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <typeinfo>

#include "Vector2Transform.h"

namespace {

enum class Form { Scale, ScaleX, ScaleY, Rotate, Affine };

// typeid compares the exact dynamic type, so a class derived from the expected one would not pass,
// as it would with dynamic_cast. The final return serves values outside the enumerators.
bool IsForm(const Vector2Transform& t, Form form) {
  switch (form) {
    case Form::Scale:
      return typeid(t) == typeid(ScaleTransform);
    case Form::ScaleX:
      return typeid(t) == typeid(ScaleXTransform);
    case Form::ScaleY:
      return typeid(t) == typeid(ScaleYTransform);
    case Form::Rotate:
      return typeid(t) == typeid(RotateTransform);
    case Form::Affine:
      return typeid(t) == typeid(AffineTransform);
  }
  return false;
}

TEST(Vector2Transform, MatrixChoosesTheCheapestForm) {
  // In this table reverses goes with a negative determinant: -2 * 3 = -6 for the unequal mirror,
  // but +1 for the half turn. warps is set where lengths change unequally by direction, so a
  // uniform scale or a turn leaves it false. A NaN shift does not compare equal to 0, and the
  // matrix stays Affine.
  struct Case {
    const char* name;
    GraphicsMatrix m;
    Form form;
    bool warps, reverses;
  } cases[] = {
      {"identity", GraphicsMatrix(), Form::Scale, false, false},
      {"uniform scale", GraphicsMatrix(3, 0, 0, 3, 0, 0), Form::Scale, false, false},
      {"x scale", GraphicsMatrix(2, 0, 0, 1, 0, 0), Form::ScaleX, true, false},
      {"x mirror", GraphicsMatrix(-2, 0, 0, 1, 0, 0), Form::ScaleX, true, true},
      {"y scale", GraphicsMatrix(1, 0, 0, 0.5, 0, 0), Form::ScaleY, true, false},
      {"half turn", GraphicsMatrix(-1, 0, 0, -1, 0, 0), Form::Rotate, false, false},
      {"quarter turn", GraphicsMatrix(0, 1, -1, 0, 0, 0), Form::Rotate, false, false},
      {"scale and shift", GraphicsMatrix(2, 0, 0, 2, 5, 0), Form::Affine, false, false},
      {"shear", GraphicsMatrix(1, 0, 0.5, 1, 0, 0), Form::Affine, true, false},
      {"unequal scales", GraphicsMatrix(2, 0, 0, 3, 0, 0), Form::Affine, true, false},
      {"mirror both ways unequal", GraphicsMatrix(-2, 0, 0, 3, 0, 0), Form::Affine, true, true},
      {"NaN shift", GraphicsMatrix(1, 0, 0, 1, vrm::Nan, 0), Form::Affine, false, false},
  };
  for (const Case& c : cases) {
    const Vector2TransformPtr t = NewMatrixTransform(c.m);
    EXPECT_TRUE(IsForm(*t, c.form)) << c.name << ": " << typeid(*t).name();
    EXPECT_EQ(t->Warps(), c.warps) << c.name;
    EXPECT_EQ(t->Reverses(), c.reverses) << c.name;
    EXPECT_FALSE(t->IsNull()) << c.name;
  }

  // The cast yields null for another class, so ASSERT_TRUE has to come before the first use of the
  // pointer.
  const auto half = std::dynamic_pointer_cast<const RotateTransform>(NewMatrixTransform(GraphicsMatrix(-1, 0, 0, -1, 0, 0)));
  ASSERT_TRUE(half);
  EXPECT_EQ(half->Cosine(), -1);
  EXPECT_EQ(half->Sine(), 0);
  // The angle of a half turn is +pi, not -pi; the comparison is exact.
  EXPECT_EQ(half->Angle(), vrm::pi);
  EXPECT_EQ((*half)(Vector2(1, 2)), Vector2(-1, -2));
  // The shift is applied after the scale: 2 * 1 + 5 = 7.
  EXPECT_EQ((*NewMatrixTransform(GraphicsMatrix(2, 0, 0, 2, 5, 0)))(Vector2(1, 1)), Vector2(7, 2));
  EXPECT_EQ(std::dynamic_pointer_cast<const ScaleTransform>(NewMatrixTransform(GraphicsMatrix()))->Factor(), 1);
}

TEST(Vector2Transform, EveryFormMapsAsTheMatrixDoes) {
  GraphicsMatrix rotated;
  rotated.SetRotation(vrm::Radians(0.7));
  GraphicsMatrix general(1.5, -0.3, 0.8, 2.5, -4, 7);
  const GraphicsMatrix matrices[] = {GraphicsMatrix(), GraphicsMatrix(-3, 0, 0, -3, 0, 0), GraphicsMatrix(2.5, 0, 0, 1, 0, 0),
                                     GraphicsMatrix(1, 0, 0, -0.25, 0, 0), GraphicsMatrix(0, -1, 1, 0, 0, 0), rotated,
                                     general, GraphicsMatrix(2, 0, 0, 2, 5, 0), GraphicsMatrix(1, 0, 0.5, 1, 0, 0)};
  for (const GraphicsMatrix& m : matrices) {
    const Vector2TransformPtr t = NewMatrixTransform(m);
    // The step 2.5 is exact in binary, so both ends of the range are visited, giving 81 points for
    // each matrix.
    for (double x = -10; x <= 10; x += 2.5)
      for (double y = -10; y <= 10; y += 2.5) {
        const Vector2 expected = m.Apply(Vector2(x, y));
        const Vector2 got = (*t)(Vector2(x, y));
        // The tolerance grows with the size of the result but never drops below 1e-15, because
        // near the origin a purely relative bound would shrink to nothing.
        const double scale = std::max(1.0, expected.Length());
        EXPECT_NEAR(got.x, expected.x, 1e-15 * scale) << typeid(*t).name();
        EXPECT_NEAR(got.y, expected.y, 1e-15 * scale) << typeid(*t).name();
      }
  }
}

TEST(Vector2Transform, FrameKeepsTheRectangleBoundsIncluded) {
  // The corners come with y from 10 down to 0, so the frame has to sort its bounds; otherwise no
  // point would lie between them.
  const Vector2TransformPtr frame = NewFrameTransform(Vector2(0, 10), Vector2(10, 0));
  EXPECT_FALSE(frame->Warps());
  EXPECT_FALSE(frame->Reverses());
  for (const Vector2& p : {Vector2(0, 0), Vector2(10, 10), Vector2(3, 7)}) EXPECT_EQ((*frame)(p), p);
  // One coordinate outside, or one that is NaN, is enough to turn both coordinates of the result
  // into NaN.
  for (const Vector2& p : {Vector2(10.5, 5), Vector2(vrm::Nan, 5), Vector2(5, -0.1), Vector2(5, vrm::Nan)}) {
    const Vector2 q = (*frame)(p);
    EXPECT_TRUE(std::isnan(q.x) && std::isnan(q.y)) << p.x << " " << p.y;
  }
}

TEST(Vector2Transform, CompositionFlags) {
  const Vector2TransformPtr mirrorX = std::make_shared<ScaleXTransform>(-1);
  const Vector2TransformPtr mirrorY = std::make_shared<ScaleYTransform>(-1);
  const Vector2TransformPtr turn = std::make_shared<RotateTransform>(0.0, 1.0, vrm::piHalf);

  // Two mirrors cancel as reversals, but the warp flag stays set if either part has it. The
  // composition thus reports a warp although it maps (1, 2) to (-1, -2), a plain half turn, for
  // which the single matrix above reports none.
  const Vector2TransformPtr both = NewComposedVector2Transform(mirrorX, mirrorY);
  EXPECT_TRUE(both->Warps());
  EXPECT_FALSE(both->Reverses());
  EXPECT_EQ((*both)(Vector2(1, 2)), Vector2(-1, -2));

  const Vector2TransformPtr mirrorTurn = NewComposedVector2Transform(mirrorX, turn);
  EXPECT_TRUE(mirrorTurn->Warps());
  EXPECT_TRUE(mirrorTurn->Reverses());
  // back (the turn) first, then front (the mirror).
  EXPECT_EQ((*mirrorTurn)(Vector2(1, 0)), Vector2(-0.0, 1));
  const auto* composed = dynamic_cast<const ComposedVector2Transform*>(mirrorTurn.get());
  ASSERT_TRUE(composed);
  // These compare pointers: the composition shares the transforms it was given and does not clone
  // them.
  EXPECT_EQ(composed->Front(), mirrorX);
  EXPECT_EQ(composed->Back(), turn);
}

}  // namespace
