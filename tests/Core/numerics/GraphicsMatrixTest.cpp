/*
 * Pins the conventions of the affine matrix and checks its decompositions by rebuilding the matrix
 * from them. Points are row vectors: x' = a x + c y + tx and y' = b x + d y + ty, so in a product
 * the left factor acts first, as in cairo, which serves as an independent reference. Decomposition
 * tests go through the Expect helpers below, which look at the linear part a, b, c, d;
 * translations are checked separately where they matter.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>

#include "GraphicsMatrix.h"
#include "TestStuff.h"
#include "Transcendental.h"

namespace {

// The wanted values come in the output order of GetComponents. A tolerance of 0 asks for exact
// results, which the diagonal matrices give.
void ExpectComponents(const GraphicsMatrix& m, double sx, double sy, double sine, double cosine, double kY,
                      double kX, double tolerance = 1e-12) {
  double g[6];
  m.GetComponents(&g[0], &g[1], &g[2], &g[3], &g[4], &g[5]);
  const double want[6] = {sx, sy, sine, cosine, kY, kX};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(g[i], want[i], tolerance) << "component " << i;
}

void ExpectLinearNear(const GraphicsMatrix& m, const GraphicsMatrix& n, double tolerance = 1e-12) {
  EXPECT_NEAR(m.a, n.a, tolerance);
  EXPECT_NEAR(m.b, n.b, tolerance);
  EXPECT_NEAR(m.c, n.c, tolerance);
  EXPECT_NEAR(m.d, n.d, tolerance);
}

// Rebuilding from the decomposition gives the matrix back.
void ExpectRebuilds(const GraphicsMatrix& m, double tolerance = 1e-12) {
  double c[6];
  m.GetComponents(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
  // The setters work on a copy of m, so both forms are compared with the untouched matrix.
  ExpectLinearNear(GraphicsMatrix(m).SetComponents(c[0], c[1], c[2], c[3], c[4], c[5]), m, tolerance);
  double o[5];
  m.GetComponentsOld(&o[0], &o[1], &o[2], &o[3], &o[4]);
  ExpectLinearNear(GraphicsMatrix(m).SetComponentsOld(o[0], o[1], o[2], o[3], o[4]), m, tolerance);
}

TEST(GraphicsMatrix, DecomposesDiagonalsRotationsAndShears) {
  ExpectComponents(GraphicsMatrix(), 1, 1, 0, 1, 0, 0, 0);
  // Two negative scales are a half turn, read as positive scales with cosine -1. One negative
  // entry is a reflection, which no rotation can produce, so the next case keeps the sign in sx.
  ExpectComponents(GraphicsMatrix(-2, 0, 0, -2, 0, 0), 2, 2, 0, -1, 0, 0, 0);
  ExpectComponents(GraphicsMatrix(-2, 0, 0, 3, 0, 0), -2, 3, 0, 1, 0, 0, 0);

  // The shear [[1, 0.5], [0, 1]].
  const GraphicsMatrix shear(1, 0, 0.5, 1, 0, 0);
  const double h = std::sqrt(0.5);
  // Form A scales first, then rotates, then shears along y: a = sx cos, b = sx sin + kY a, c = -sy
  // sin, d = sy cos + kY c. Here a = 1, b = -1 + 1 = 0, c = 0.5 and d = 0.5 + 0.5 = 1.
  ExpectComponents(shear, std::sqrt(2.0), h, -h, h, 1, 0);
  EXPECT_NEAR(shear.GetRotation(), -vrm::piFourth, 1e-15);
  // The getter returns the angle whose tangent is the factor kY = 1, not the factor itself.
  EXPECT_NEAR(shear.GetShearY(), vrm::piFourth, 1e-15);
  ExpectRebuilds(shear);

  const double s30 = vrm::Sin(vrm::Radians(30 * vrm::toRadians)), c30 = vrm::Cos(vrm::Radians(30 * vrm::toRadians));
  GraphicsMatrix m;
  m.SetComponents(2, 3, s30, c30, 0.25, 0);
  ExpectComponents(m, 2, 3, s30, c30, 0.25, 0);
  // A shear along x comes back in form A, with other numbers that rebuild the matrix.
  GraphicsMatrix bx;
  bx.SetComponents(2, 3, s30, c30, 0, 0.25);
  double kY, kX;
  // Outputs passed as nullptr are skipped.
  bx.GetComponents(nullptr, nullptr, nullptr, nullptr, &kY, &kX);
  EXPECT_EQ(kX, 0);
  EXPECT_NE(kY, 0);
  ExpectRebuilds(bx);

  // Orthogonal columns with a reflection.
  GraphicsMatrix flip(0, 2, 3, 0, 0, 0);
  // The determinant is 0 * 0 - 2 * 3 = -6, so one of the scales has to come back negative.
  ExpectRebuilds(flip);
  EXPECT_TRUE(flip.NoShear());
  EXPECT_FALSE(shear.NoShear());
}

TEST(GraphicsMatrix, DecompositionRebuildsRandomMatrices) {
  RandomTestData random(3);
  auto next = [&](double lo, double hi) { return lo + (hi - lo) * (random.RandomUint32() / 4294967296.0); };
  for (int i = 0; i < 300; ++i) {
    const double theta = next(-vrm::pi, vrm::pi), k = next(-2, 2);
    const double sx = next(0.1, 5), sy = next(-5, 5);
    double sine, cosine;
    vrm::SinCos(vrm::Radians(theta), &sine, &cosine);
    GraphicsMatrix m;
    // Odd rounds shear along y, even ones along x. A negative sy adds reflections, while sx stays
    // at 0.1 or more.
    m.SetComponents(sx, sy, sine, cosine, i % 2 ? k : 0, i % 2 ? 0 : k);
    // The entries grow with sy and with k * sx, and the allowed error grows with them.
    ExpectRebuilds(m, 1e-9 * (1 + std::fabs(sy) + std::fabs(k) * sx));
  }
  // Rotations next to the angles whose candidates count as degenerate.
  for (double theta : {0.0005, -0.0005, vrm::piHalf - 0.0003, vrm::pi - 0.0002, -vrm::piHalf + 0.0004}) {
    double sine, cosine;
    vrm::SinCos(vrm::Radians(theta), &sine, &cosine);
    for (int form = 0; form < 2; ++form) {
      GraphicsMatrix m;
      m.SetComponents(2, 3, sine, cosine, form ? 0 : 0.4, form ? 0.4 : 0);
      ExpectRebuilds(m, 1e-9);
    }
  }
}

TEST(GraphicsMatrix, DecompositionSkipsCandidatesThatAreNotNumbers) {
  // Only a shear along x fits: the form-A candidate angles are NaN and must not be taken.
  const GraphicsMatrix m(0.97570584817351613, 1.1483038517882729, 1.8724901493949533, -1.4863271782394654, 0, 0);
  double c[6];
  m.GetComponents(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
  for (double v : c) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(c[4], 0);
  EXPECT_NE(c[5], 0);
  ExpectRebuilds(m, 1e-13);
}

TEST(GraphicsMatrix, DecompositionOfMatricesNoShearFits) {
  // Neither a shear along y nor one along x makes these columns orthogonal.
  for (const GraphicsMatrix& m : {GraphicsMatrix(1, 2, 3, 4, 0, 0), GraphicsMatrix(-1, 0.3, 2, -0.5, 0, 0)}) {
    double c[6];
    m.GetComponents(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
    for (double v : c) EXPECT_TRUE(std::isfinite(v));
    const GraphicsMatrix r = GraphicsMatrix().SetComponents(c[0], c[1], c[2], c[3], c[4], c[5]);
    EXPECT_NEAR(r.a, m.a, 1e-14);
    EXPECT_NEAR(r.b, m.b, 1e-14);
    // Rotations and shears have determinant 1, so the sign of sx * sy must equal that of the
    // determinant, negative for both matrices.
    EXPECT_GT(c[1] * c[0] * (m.a * m.d - m.b * m.c), 0);  // orientation kept
  }
}

TEST(GraphicsMatrix, OldDecompositionAndSetters) {
  GraphicsMatrix m;
  m.SetComponentsOld(2, 3, 0.6, 0.8, 0.5);
  double o[5];
  m.GetComponentsOld(&o[0], &o[1], &o[2], &o[3], &o[4]);
  EXPECT_NEAR(o[0], 2, 1e-14);
  EXPECT_NEAR(o[1], 3, 1e-14);
  EXPECT_NEAR(o[2], 0.6, 1e-14);
  EXPECT_NEAR(o[3], 0.8, 1e-14);
  EXPECT_NEAR(o[4], 0.5, 1e-14);

  const GraphicsMatrix id;
  const GraphicsMatrix sx = GraphicsMatrix().SetShearX(0.5);
  EXPECT_EQ(sx, GraphicsMatrix(1, 0, 0.5, 1, 0, 0));

  // SetScale(s) keeps the decomposition's kX.
  GraphicsMatrix formB;
  formB.SetComponents(1, 1, 0, 1, 0, 0.3).ScaleX(1.0);
  GraphicsMatrix rotB;
  rotB.SetComponents(2, 3, 0.6, 0.8, 0, 0.4);
  double kX0, kX1;
  rotB.GetComponents(nullptr, nullptr, nullptr, nullptr, nullptr, &kX0);
  rotB.SetScale(5);
  rotB.GetComponents(nullptr, nullptr, nullptr, nullptr, nullptr, &kX1);
  EXPECT_EQ(kX0, kX1);

  GraphicsMatrix s1(1, 0.2, 0.3, 1.1, 7, 8), s2 = s1;
  s1.SetScale(2, 3);
  s2.SetScaleOld(2, 3);
  EXPECT_EQ(s1, s2);
  EXPECT_EQ(s1.tx, 7);
  EXPECT_EQ(s1.ty, 8);

  GraphicsMatrix yOld;
  yOld.SetComponentsOld(2, 3, 0.6, 0.8, 0.5).SetShearYOld(0.25);
  // Hy(0.25) S(2, 3) R(theta)
  EXPECT_NEAR(yOld.a, 1.6, 1e-15);
  // The old order is the reverse of the new one: rotation first, then scale, then shear. So sx = 2
  // multiplies both a = 2 * 0.8 and c = -2 * 0.6, where the new form would have sy in c.
  EXPECT_NEAR(yOld.c, -1.2, 1e-15);
  EXPECT_NEAR(yOld.b, 0.25 * 1.6 + 3 * 0.6, 1e-15);
  EXPECT_NEAR(yOld.d, 3 * 0.8 - 0.25 * 2 * 0.6, 1e-15);
  GraphicsMatrix xOld;
  xOld.SetComponentsOld(2, 3, 0.6, 0.8, 0.5).SetShearXOld(0.1);
  double g;
  xOld.GetComponentsOld(nullptr, nullptr, nullptr, nullptr, &g);
  EXPECT_NEAR(g, 0.1, 1e-14);

  GraphicsMatrix r;
  // The angle set at first, about 0.6435, is replaced; scales and shear must survive the change.
  r.SetComponents(2, 3, 0.6, 0.8, 0.2, 0).SetRotation(vrm::Radians(0.3));
  double c[6];
  r.GetComponents(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
  EXPECT_NEAR(c[0], 2, 1e-13);
  EXPECT_NEAR(c[1], 3, 1e-13);
  EXPECT_NEAR(vrm::Atan2(c[2], c[3]), 0.3, 1e-13);
  EXPECT_NEAR(c[4], 0.2, 1e-13);
  (void)id;
}

TEST(GraphicsMatrix, RotateMakesTheRotationExact) {
  // sin^2 + cos^2 is 1.0001: the cosine becomes sqrt(1 - 0.36) with its sign.
  GraphicsMatrix m;
  m.Rotate(0.6, -0.80006);
  EXPECT_EQ(m.a, -std::sqrt(1 - 0.36));
  EXPECT_EQ(m.b, 0.6);
  GraphicsMatrix n;
  n.Rotate(0.6, 0.8);
  EXPECT_EQ(n.a, 0.8);
  n = GraphicsMatrix(1, 2, 3, 4, 5, 6);
  n.Rotate(vrm::Radians(vrm::piHalf));
  // A quarter turn sends (x, y) to (-y, x), so the column (1, 2) becomes (-2, 1) and (3, 4)
  // becomes (-4, 3). The translation stays as it was.
  EXPECT_NEAR(n.a, -2, 1e-15);
  EXPECT_NEAR(n.b, 1, 1e-15);
  EXPECT_NEAR(n.c, -4, 1e-15);
  EXPECT_NEAR(n.d, 3, 1e-15);
  EXPECT_EQ(n.tx, 5);
  GraphicsMatrix k(1, 2, 3, 4, 5, 6);
  // ShearX adds half of b to a and half of d to c: 1 + 1 = 2 and 3 + 2 = 5. ShearY then starts
  // from these new values: b = 2 + 1 = 3, d = 4 + 2.5 = 6.5.
  k.ShearX(0.5);
  EXPECT_EQ(k, GraphicsMatrix(2, 2, 5, 4, 5, 6));
  k.ShearY(0.5);
  EXPECT_EQ(k, GraphicsMatrix(2, 3, 5, 6.5, 5, 6));
}

TEST(GraphicsMatrix, CompositionOrderAndInverse) {
  const GraphicsMatrix translate(1, 0, 0, 1, 1, 0), scale(2, 0, 0, 2, 0, 0);
  // Translating first gives (1, 0), which the scale doubles; scaling first leaves the origin
  // alone.
  EXPECT_EQ(Vector2(0, 0) * (translate * scale), Vector2(2, 0));
  EXPECT_EQ(Vector2(0, 0) * (scale * translate), Vector2(1, 0));

  const GraphicsMatrix m(1.5, -0.3, 0.7, 2.2, 3, -4);
  const GraphicsMatrix id = m * !m;
  ExpectLinearNear(id, GraphicsMatrix());
  EXPECT_NEAR(id.tx, 0, 1e-14);
  EXPECT_NEAR(id.ty, 0, 1e-14);
  const GraphicsMatrix q = (m * scale) / scale;
  ExpectLinearNear(q, m);
  EXPECT_NEAR(q.tx, m.tx, 1e-14);
  EXPECT_NEAR(q.ty, m.ty, 1e-14);
  // The determinant 1 * 4 - 2 * 2 is 0. Inversion does not throw; the caller has to look for
  // entries that are not finite.
  const GraphicsMatrix singular = !GraphicsMatrix(1, 2, 2, 4, 0, 0);
  EXPECT_FALSE(std::isfinite(singular.a));

  EXPECT_EQ(m + Vector2(1, 1), GraphicsMatrix(1.5, -0.3, 0.7, 2.2, 4, -3));
  EXPECT_EQ(m - m, GraphicsMatrix(0, 0, 0, 0, 0, 0));
  // A scalar factor multiplies the translation too, unlike a scaling matrix placed on the left.
  EXPECT_EQ(m * 2.0, GraphicsMatrix(3, -0.6, 1.4, 4.4, 6, -8));
  EXPECT_EQ(-m, m * -1.0);
}

TEST(GraphicsMatrix, AgreesWithCairo) {
  RandomTestData random(7);
  auto next = [&] { return (random.RandomUint32() / 4294967296.0) * 4 - 2; };
  for (int i = 0; i < 200; ++i) {
    const GraphicsMatrix m(next(), next(), next(), next(), next(), next());
    const GraphicsMatrix n(next(), next(), next(), next(), next(), next());
    cairo_matrix_t cm, cn, product;
    cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
    cairo_matrix_init(&cn, n.a, n.b, n.c, n.d, n.tx, n.ty);
    cairo_matrix_multiply(&product, &cm, &cn);  // cm first, then cn
    const GraphicsMatrix p = m * n;
    const double want[6] = {product.xx, product.yx, product.xy, product.yy, product.x0, product.y0};
    const double got[6] = {p.a, p.b, p.c, p.d, p.tx, p.ty};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(got[k], want[k], 1e-14);
    // The inversion overwrites cm, so the product above has to be taken first.
    if (cairo_matrix_invert(&cm) == CAIRO_STATUS_SUCCESS) {
      const GraphicsMatrix inv = !m;
      const double wi[6] = {cm.xx, cm.yx, cm.xy, cm.yy, cm.x0, cm.y0};
      const double gi[6] = {inv.a, inv.b, inv.c, inv.d, inv.tx, inv.ty};
      const double scale = std::fabs(wi[0]) + std::fabs(wi[1]) + std::fabs(wi[2]) + std::fabs(wi[3]) + 1;
      // A nearly singular matrix has a large inverse and magnifies rounding errors, hence a
      // tolerance growing with the square of its size.
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(gi[k], wi[k], 1e-12 * scale * scale);
      double x = 0.3, y = -0.9;
      cairo_matrix_transform_point(&cn, &x, &y);
      const Vector2 t = Vector2(0.3, -0.9) * n;
      EXPECT_NEAR(t.x, x, 1e-15);
      EXPECT_NEAR(t.y, y, 1e-15);
    }
  }
}

TEST(GraphicsMatrix, PointAndRectMappings) {
  const Vector2 p0(0, 0), p1(1, 0), p2(0, 1);
  const Vector2 q0(5, 6), q1(7, 6), q2(5, 9);
  const GraphicsMatrix m(p0, p1, p2, q0, q1, q2);
  // The image of the origin is the translation (5, 6); the differences q1 - q0 = (2, 0) and q2 -
  // q0 = (0, 3) are the two columns.
  EXPECT_EQ(m, GraphicsMatrix(2, 0, 0, 3, 5, 6));
  const Vector2 r0(1, 2), r1(-3, 0.5), r2(4, -1);
  const GraphicsMatrix general(1.5, -0.3, 0.7, 2.2, 3, -4);
  const GraphicsMatrix back(r0, r1, r2, r0 * general, r1 * general, r2 * general);
  ExpectLinearNear(back, general);
  EXPECT_NEAR(back.tx, 3, 1e-13);
  EXPECT_NEAR(back.ty, -4, 1e-13);

  // A flipped target axis gives a negative scale.
  const GraphicsMatrix rm(Rect2(0, 0, 10, 20), Rect2(100, 200, 110, 180));
  EXPECT_EQ(Vector2(0, 0) * rm, Vector2(100, 200));
  EXPECT_EQ(Vector2(10, 20) * rm, Vector2(110, 180));
  EXPECT_EQ(rm.d, -1);
  EXPECT_FALSE(std::isfinite(GraphicsMatrix(Rect2(0, 0, 0, 1), Rect2(0, 0, 1, 1)).a));

  // A source side near the largest double: the corner times the other overflows, and the
  // translation comes from the scale instead.
  const struct {
    Rect2 source, target;
    double a, d;
  } far[] = {
      {Rect2(0, 0, 200, 2e307), Rect2(10, 500, 210, 520), 1, 1e-306},
      {Rect2(0, 0, 1.5e308, 20), Rect2(-300, 500, 300, 520), 4e-306, 1},
  };
  // In the first case 500 * 2e307 = 1e310 exceeds the largest double, about 1.8e308, while the
  // scale 20 / 2e307 = 1e-306 is still an ordinary number.
  for (const auto& f : far) {
    const GraphicsMatrix m(f.source, f.target);
    EXPECT_DOUBLE_EQ(m.a, f.a);
    EXPECT_DOUBLE_EQ(m.d, f.d);
    EXPECT_EQ(Vector2(0, 0) * m, f.target.Corner0());
  }
}

TEST(GraphicsMatrix, CircleGiven3Points) {
  double r2;
  Vector2 centre;
  // The result r2 is the squared radius: from (1, 1) to (0, 0) it is 1 + 1 = 2.
  EXPECT_TRUE(CircleGiven3Points(Vector2(0, 0), Vector2(2, 0), Vector2(0, 2), &r2, &centre));
  EXPECT_EQ(centre, Vector2(1, 1));
  EXPECT_EQ(r2, 2);
  EXPECT_TRUE(CircleGiven3Points(Vector2(4, 1), Vector2(1, 4), Vector2(-2, 1), &r2, &centre));
  EXPECT_NEAR(centre.x, 1, 1e-15);
  EXPECT_NEAR(centre.y, 1, 1e-15);
  EXPECT_NEAR(r2, 9, 1e-14);
  // Points on one line have no circle. The output r2 is overwritten even so, so callers must test
  // the return value before using it.
  EXPECT_FALSE(CircleGiven3Points(Vector2(0, 0), Vector2(1, 1), Vector2(2, 2), &r2, &centre));
  EXPECT_FALSE(std::isfinite(r2));
}

TEST(GraphicsMatrix, SelfTestsPass) {
  std::vector<std::string> failures;
  EXPECT_EQ(TestCollector::RunTestsCounting(&failures, "GraphicMatrixTester"), 0u);
  EXPECT_EQ(TestCollector::RunTestsCounting(&failures, "Matrix22Tester"), 0u);
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_TRUE(TestCollector::IsRegistered("GraphicMatrixTester"));
  EXPECT_TRUE(TestCollector::IsRegistered("Matrix22Tester"));
}

TEST(Matrix22, StorageOrderAndApplication) {
  const Matrix22 m(1, 2, 3, 4);
  EXPECT_EQ(m[0], 1);
  EXPECT_EQ(m[3], 4);
  // Stored as a, b, c, d: x = 1 + 3 and y = 2 + 4.
  EXPECT_EQ(Vector2(1, 1) * m, Vector2(4, 6));
  const GraphicsMatrix g(m, Vector2(5, 6));
  EXPECT_EQ(g, GraphicsMatrix(1, 2, 3, 4, 5, 6));
  EXPECT_EQ(g.GetLinear(), m);
}

}  // namespace
