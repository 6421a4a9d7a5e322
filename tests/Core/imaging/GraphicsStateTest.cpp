/*
 * Checks the pen, location and matrix state of CGraphicsState, and the GraphicsStateStacks that
 * save and restore parts of it. Matrices are compared field by field with exact equality, so the
 * expected values include the half-pixel shift and the flipped y axis of the start device matrix.
 * Stack errors surface as alerts, which the last test counts after first discarding older ones.
 */
#include "GraphicsState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Platform.h"

namespace {

void ExpectMatrix(const GraphicsMatrix& m, const GraphicsMatrix& expected) {
  EXPECT_EQ(m.a, expected.a);
  EXPECT_EQ(m.b, expected.b);
  EXPECT_EQ(m.c, expected.c);
  EXPECT_EQ(m.d, expected.d);
  EXPECT_EQ(m.tx, expected.tx);
  EXPECT_EQ(m.ty, expected.ty);
}

// Taking the alerts also removes them, so the result covers the time since the previous call. The
// stack test relies on this: it reads 2, then 1 rather than 3.
std::size_t AssertionReports() {
  std::size_t n = 0;
  for (const auto& alert : Platform::TakeShownAlerts()) n += alert.title.Units() == "Assertion";
  return n;
}

}  // namespace

TEST(GraphicsState, StartValues) {
  CGraphicsState s;
  ExpectMatrix(s.Matrix(), GraphicsMatrix());
  ExpectMatrix(s.DeviceMatrix(), GraphicsMatrix(1, 0, 0, -1, -0.5, -0.5));
  EXPECT_TRUE(std::isnan(s.Location().x) && std::isnan(s.Location().y));
  EXPECT_TRUE(std::isnan(s.PenHang()));
  EXPECT_EQ(s.StrokeColor(), nullptr);
  EXPECT_EQ(s.FillColor(), nullptr);
  EXPECT_TRUE(s.DrawingMode().Empty());
  // The model origin maps to the outer corner of pixel (0, 0).
  EXPECT_EQ(s.DeviceMatrix().Apply(Vector2(0, 0)).x, -0.5);
  // SetMatrix and Matrix do not round-trip. The identity written here becomes the device matrix,
  // and Matrix then reads it relative to the start matrix, which gives that matrix's inverse: (1,
  // 0, 0, -1, 0.5, -0.5).
  s.SetMatrix(s.Matrix());
  ExpectMatrix(s.Matrix(), GraphicsMatrix(1, 0, 0, -1, 0.5, -0.5));
  s.ResetMatrix();
  ExpectMatrix(s.Matrix(), GraphicsMatrix());
}

TEST(GraphicsState, MatrixOperations) {
  CGraphicsState s;
  s.SetOrigin(Vector2(10, 20));
  // The origin lands where (0, 0) did before: x is 10 - 10.5 = -0.5 and y is -20 + 19.5 = -0.5.
  ExpectMatrix(s.DeviceMatrix(), GraphicsMatrix(1, 0, 0, -1, -10.5, 19.5));
  EXPECT_EQ(s.DeviceMatrix().Apply(Vector2(10, 20)).x, -0.5);
  EXPECT_EQ(s.DeviceMatrix().Apply(Vector2(10, 20)).y, -0.5);

  s.ResetMatrix();
  s.ScaleX(2);
  ExpectMatrix(s.DeviceMatrix(), GraphicsMatrix(2, 0, 0, -1, -0.5, -0.5));
  s.ResetMatrix();
  s.Scale(2.0);
  ExpectMatrix(s.DeviceMatrix(), GraphicsMatrix(2, 0, 0, -2, -0.5, -0.5));

  s.ResetMatrix();
  // Exact comparison demands true zeros for a quarter turn, although std::cos of this double is
  // about 6e-17.
  s.Rotate(vrm::Radians(std::numbers::pi / 2));
  ExpectMatrix(s.DeviceMatrix(), GraphicsMatrix(0, 1, 1, 0, -0.5, -0.5));

  const GraphicsMatrix t(1, 0, 0, 1, 5, 0);
  struct Case {
    double scaleX;
    bool pre;
    double tx;
  } cases[] = {{1, true, 4.5}, {1, false, 4.5}, {2, true, 9.5}, {2, false, 4.5}};
  // Precatenate shifts before the scale, so at scale 2 tx is 2 * 5 - 0.5 = 9.5. Postcatenate
  // shifts after it: 5 - 0.5 = 4.5. At scale 1 the order makes no difference.
  for (const Case& c : cases) {
    s.ResetMatrix();
    s.ScaleX(c.scaleX);
    if (c.pre) s.Precatenate(t);
    else s.Postcatenate(t);
    EXPECT_EQ(s.DeviceMatrix().tx, c.tx) << c.scaleX << " " << c.pre;
  }
}

TEST(GraphicsState, PenAndLocation) {
  CGraphicsState s;
  // The location is still NaN, and a relative move from NaN stays NaN; MoveTo has to come first.
  s.Move(1, 1);
  EXPECT_TRUE(std::isnan(s.Location().x));
  s.MoveTo(3, 4);
  s.Move(Vector2(1, 1));
  EXPECT_EQ(s.Location().x, 4);
  EXPECT_EQ(s.Location().y, 5);
  s.SetPenHang(IMpenOutside);
  EXPECT_EQ(s.PenHang(), 1);
  // A rejected hang must leave the previous one in place.
  EXPECT_THROW(s.SetPenHang(1.5), RangeError);
  EXPECT_EQ(s.PenHang(), 1);
  s.SetDrawingMode(IMDrawingModeSet(IMDrawingMode::IMfill));
  EXPECT_TRUE(s.DrawingMode().Contains(IMDrawingMode::IMfill));
}

TEST(GraphicsState, StacksRestoreTheirOwnPart) {
  GraphicsStateStacks stacks;
  // The stacks work on the raster state itself, which a derived class can reach through fState.
  struct Probe : CGraphicsState {
    GraphicsStateRaster& State() { return fState; }
  } p;
  stacks.PushState(p.State());
  p.SetStrokeWeight(5);
  p.Scale(3.0);
  stacks.PopState(p.State());
  EXPECT_EQ(p.StrokeWeight(), 1);
  ExpectMatrix(p.DeviceMatrix(), StartDeviceMatrix());

  // The pen stack restores the stroke weight but leaves the scale of 3 alone.
  stacks.PushPenState(p.State());
  p.Scale(3.0);
  p.SetStrokeWeight(5);
  stacks.PopPenState(p.State());
  EXPECT_EQ(p.StrokeWeight(), 1);
  EXPECT_EQ(p.DeviceMatrix().a, 3);

  // The matrix stack does the reverse: the scale of 3 returns and the new weight of 7 stays.
  stacks.PushMatrix(p.State());
  p.ResetMatrix();
  p.SetStrokeWeight(7);
  stacks.PopMatrix(p.State());
  EXPECT_EQ(p.DeviceMatrix().a, 3);
  EXPECT_EQ(p.StrokeWeight(), 7);

  // Empty stacks: reported, nothing changes; a state push is not a pen-state push.
  AssertionReports();
  // Only the full-state stack holds an entry now, so the next two pops report one assertion each.
  // PopState then brings back the weight of 7, and a second PopState finds its stack empty.
  stacks.PushState(p.State());
  p.SetStrokeWeight(2);
  stacks.PopPenState(p.State());
  stacks.PopMatrix(p.State());
  EXPECT_EQ(AssertionReports(), 2u);
  EXPECT_EQ(p.StrokeWeight(), 2);
  EXPECT_EQ(p.DeviceMatrix().a, 3);
  stacks.PopState(p.State());
  EXPECT_EQ(p.StrokeWeight(), 7);
  stacks.PopState(p.State());
  EXPECT_EQ(AssertionReports(), 1u);
}
