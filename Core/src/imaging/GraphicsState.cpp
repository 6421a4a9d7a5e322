/*
 * Keeps the model-to-device mapping and restores saved states. A fresh matrix flips y and shifts
 * by half a pixel; Matrix() takes that out again, and pops copy the newest entry into the caller's
 * raster.
 */
#include "GraphicsState.h"

#include "VrmAssert.h"

const Vector2 gDeviceOrigin(-0.5, -0.5);

GraphicsMatrix StartDeviceMatrix() { return GraphicsMatrix(1, 0, 0, -1, gDeviceOrigin.x, gDeviceOrigin.y); }

GraphicsStateRaster::GraphicsStateRaster(const std::shared_ptr<IGraphicsState>& state) {
  if (!state) return;
  location = state->Location();
  strokeColor = state->StrokeColor();
  fillColor = state->FillColor();
  strokeWeight = state->StrokeWeight();
  drawingMode = state->DrawingMode();
  penHang = state->PenHang();
  matrix = state->DeviceMatrix();
}

void CGraphicsState::ResetMatrix() { fState.matrix = StartDeviceMatrix(); }

// Appends the inverse of the start matrix, x + 0.5 and -0.5 - y, so a start ty of -0.5 gives 0.
GraphicsMatrix CGraphicsState::Matrix() const {
  const GraphicsMatrix& m = fState.matrix;
  return GraphicsMatrix(m.a, -m.b, m.c, -m.d, m.tx + 0.5, -0.5 - m.ty);
}

void CGraphicsState::SetOrigin(const Vector2& p) {
  // From the start matrix, p = (10, 20) maps to (9.5, -20.5), so the shift is (-10, 20).
  const Vector2 q = fState.matrix.Apply(p);
  Translate(Vector2(gDeviceOrigin.x - q.x, gDeviceOrigin.y - q.y));
}

void CGraphicsState::Scale(const Vector2& v) {
  ScaleX(v.x);
  ScaleY(v.y);
}

void CGraphicsState::Scale(double sx, double sy) {
  ScaleX(sx);
  ScaleY(sy);
}

// The starting location is NaN and stays NaN here until MoveTo sets one.
void CGraphicsState::Move(const Vector2& v) {
  fState.location.x += v.x;
  fState.location.y += v.y;
}

void GraphicsStateStacks::PopState(GraphicsStateRaster& s) {
  VRM_ASSERT(!fStates.empty());
  if (fStates.empty()) return;
  s = fStates.back();
  fStates.pop_back();
}

void GraphicsStateStacks::PopPenState(GraphicsStateRaster& s) {
  VRM_ASSERT(!fPens.empty());
  if (fPens.empty()) return;
  // Assigning only the base part leaves s.matrix as it is.
  static_cast<PenStateRaster&>(s) = fPens.back();
  fPens.pop_back();
}

void GraphicsStateStacks::PopMatrix(GraphicsStateRaster& s) {
  VRM_ASSERT(!fMatrices.empty());
  if (fMatrices.empty()) return;
  s.matrix = fMatrices.back();
  fMatrices.pop_back();
}
