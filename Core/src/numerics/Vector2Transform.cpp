// Plane transforms and the choice of form for a matrix.
#include "Vector2Transform.h"

#include "Transcendental.h"

AffineTransform::AffineTransform(const GraphicsMatrix& m) : fMatrix(m) {
  const double sx = m.GetScaleX(), sy = m.GetScaleY();
  // Written as a negated equality so that NaN scales count as warping.
  fWarps = !(sx == sy) || m.GetTanShearY() != 0;
  // One negative scale mirrors the plane; two make a half turn, which keeps the orientation.
  fReverses = (sx < 0) != (sy < 0);
}

Vector2 FrameTransform::operator()(const Vector2& p) const {
  // A NaN coordinate fails these comparisons and so also yields (NaN, NaN).
  if (fCorner0.x <= p.x && p.x <= fCorner1.x && fCorner1.y <= p.y && p.y <= fCorner0.y) return p;
  return Vector2(vrm::Nan, vrm::Nan);
}

ComposedVector2Transform::ComposedVector2Transform(Vector2TransformPtr front, Vector2TransformPtr back)
    : fFront(std::move(front)), fBack(std::move(back)) {
  // Read from the members, because the parameters have already been moved from.
  fWarps = fFront->Warps() || fBack->Warps();
  // Two mirrorings cancel, so the composition reverses only when exactly one side does.
  fReverses = fFront->Reverses() != fBack->Reverses();
}

Vector2TransformPtr NewMatrixTransform(const GraphicsMatrix& m) {
  double sx, sy, sine, cosine, shearY, shearX;
  m.GetComponents(&sx, &sy, &sine, &cosine, &shearY, &shearX);
  // Shear or translation rules out the simpler forms, none of which can hold them.
  if (shearX != 0 || shearY != 0 || m.tx != 0 || m.ty != 0) return std::make_shared<AffineTransform>(m);
  if (sine == 0 && cosine == 1) {
    // Tested before the single-axis forms, so an identity matrix becomes a ScaleTransform of
    // factor 1.
    if (sx == sy) return std::make_shared<ScaleTransform>(sx);
    if (sy == 1) return std::make_shared<ScaleXTransform>(sx);
    if (sx == 1) return std::make_shared<ScaleYTransform>(sy);
  }
  if (sx == 1 && sy == 1) return std::make_shared<RotateTransform>(cosine, sine, vrm::Atan2(sine, cosine));
  return std::make_shared<AffineTransform>(m);
}

Vector2TransformPtr NewComposedVector2Transform(Vector2TransformPtr front, Vector2TransformPtr back) {
  if (back->IsNull()) return front;
  if (front->IsNull()) return back;
  return std::make_shared<ComposedVector2Transform>(std::move(front), std::move(back));
}

Vector2TransformPtr NewFrameTransform(const Vector2& corner0, const Vector2& corner1) {
  return std::make_shared<FrameTransform>(corner0, corner1);
}
