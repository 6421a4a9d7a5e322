#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <limits>

#include "GraphicsPortRules.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// cairo's own judgement: a context takes the matrix as a transformation, and
// cairo_matrix_invert gives it finite elements.
bool CairoInverts(const cairo_matrix_t& m) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* context = cairo_create(surface);
  cairo_transform(context, &m);
  const bool taken = cairo_status(context) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(context);
  cairo_surface_destroy(surface);
  cairo_matrix_t inverse = m;
  const bool inverted = cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS;
  return taken && inverted && std::isfinite(inverse.xx) && std::isfinite(inverse.yx) &&
         std::isfinite(inverse.xy) && std::isfinite(inverse.yy) && std::isfinite(inverse.x0) &&
         std::isfinite(inverse.y0);
}

cairo_matrix_t Cairo(const GraphicsMatrix& m) {
  cairo_matrix_t c;
  cairo_matrix_init(&c, m.a, m.b, m.c, m.d, m.tx, m.ty);
  return c;
}

}  // namespace

// The rule answers as cairo does whether it can invert a matrix: by the determinant,
// and by the inverse cairo computes, entry by entry for a matrix without rotation or
// shear, else through the adjoint.
TEST(GraphicsPortRules, AMatrixIsTakenWhereCairoInvertsIt) {
  const struct {
    const char* name;
    GraphicsMatrix m;
    bool taken;
  } cases[] = {
      {"identity", GraphicsMatrix(), true},
      {"an export's flip", GraphicsMatrix(4.1667, 0, 0, -4.1667, 0, 3508), true},
      {"rotation, scale and translation", GraphicsMatrix(2, 0.5, -0.3, 1.5, 10, 20), true},
      {"a shear of 700", GraphicsMatrix(1, 0, 700, 1, 0, 0), true},
      {"a shear of 1e308", GraphicsMatrix(1, 0, 1e308, 1, 0, 0), true},
      {"a diagonal of 1e-300 and 1e300", GraphicsMatrix(1e-300, 0, 0, 1e300, 0, 0), true},
      {"the largest finite determinant", GraphicsMatrix(1e154, 0, 0, 1e154, 0, 0), true},
      {"a denormal diagonal", GraphicsMatrix(3.59e-312, 0, 0, 1e150, 0, 0), false},
      {"a translation its inverse overflows", GraphicsMatrix(1e-10, 0, 0, 1, 1e300, 0), false},
      {"a determinant that is 0 in doubles", GraphicsMatrix(1e-200, 0, 0, 1e-200, 0, 0), false},
      {"a denormal determinant under a rotation", GraphicsMatrix(1e-160, 1e-160, -1e-160, 1e-160, 0, 0), false},
      {"an infinite determinant", GraphicsMatrix(1e155, 0, 0, 1e155, 0, 0), false},
      {"singular", GraphicsMatrix(1, 2, 2, 4, 0, 0), false},
      {"zero", GraphicsMatrix(0, 0, 0, 0, 0, 0), false},
      {"NaN", GraphicsMatrix(kNaN, 0, 0, 1, 0, 0), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GraphicsPortRules::Matrix(c.m) == nullptr, c.taken) << c.name;
    EXPECT_EQ(CairoInverts(Cairo(c.m)), c.taken) << c.name;
  }
  EXPECT_STREQ(GraphicsPortRules::Matrix(GraphicsMatrix(3.59e-312, 0, 0, 1e150, 0, 0))->held,
               "a transformation that is not finite or cannot be inverted");
}

// Text asks the same of its font, its size times the transformation's linear part as
// cairo multiplies them, taken as the ports take it: a font reaching further than
// FreeType's 65,535 pixels per em is taken smaller by its reach over that.
TEST(GraphicsPortRules, TextIsTakenWhereCairoInvertsItsFont) {
  const struct {
    const char* name;
    float size;
    GraphicsMatrix m;
    double reduction;
    bool taken;
  } cases[] = {
      {"10 points", 10, GraphicsMatrix(), 1, true},
      {"1 point under a shear of 700", 1, GraphicsMatrix(1, 0, 700, 1, 0, 0), 1, true},
      {"10 points, translated far", 10, GraphicsMatrix(1, 0, 0, 1, 1e300, 1e300), 1, true},
      {"65535 pixels", 65535, GraphicsMatrix(), 1, true},
      {"10 points under a scale of 1e154", 10, GraphicsMatrix(1e154, 0, 0, 1e154, 0, 0), 1e155 / 65535, true},
      {"12 points at 1e4 under a 90-degree turn", 12, GraphicsMatrix(0, 1e4, -1e4, 0, 0, 0), 1.2e5 / 65535, true},
      {"a size too small for the scale", 0.01f, GraphicsMatrix(1e-307, 0, 0, 1e300, 0, 0),
       double(0.01f) * 1e300 / 65535, false},
      {"a size too large for the scale", 1000, GraphicsMatrix(1e306, 0, 0, 1e-306, 0, 0), 0, false},
      {"10 points under a denormal diagonal", 10, GraphicsMatrix(3.59e-312, 0, 0, 1e150, 0, 0), 1e151 / 65535,
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GraphicsPortRules::TextMatrix(c.size, c.m) == nullptr, c.taken) << c.name;
    cairo_matrix_t font, scale, linear = Cairo(c.m);
    linear.x0 = linear.y0 = 0;
    cairo_matrix_init_scale(&font, c.size, c.size);
    cairo_matrix_multiply(&scale, &font, &linear);
    if (c.reduction == 0) continue;  // the font overflows
    const GraphicsMatrix m(scale.xx, scale.yx, scale.xy, scale.yy, 0, 0);
    EXPECT_DOUBLE_EQ(GraphicsPortRules::OutlineReduction(m), c.reduction) << c.name;
    cairo_matrix_scale(&scale, 1 / c.reduction, 1 / c.reduction);
    EXPECT_EQ(CairoInverts(scale), c.taken) << c.name;
  }
}
