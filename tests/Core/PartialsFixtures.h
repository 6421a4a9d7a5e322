/*
 * Supplies the projections and pixel grids on which partials and distortion maps are tested, with
 * exact formulas so that expected values can be worked out by hand. A pixel goes through
 * PixelToUserImpl to user space, through the inverse matrix to the plane and through the content
 * projection of the context to the sphere. GridOver sizes such a grid to a plane rectangle. The
 * three hooks of GridRangeMap let a test cut holes, set coverage or watch the sampling, and should
 * be set before sampling starts.
 */
#pragma once
// Small range maps and projections for the partials and distortion maps' tests.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "FullProjection.h"
#include "IRangeMap.h"
#include "Projection.h"
#include "ProjectionOutlines.h"

// Plate carrée (x = lambda, y = phi) or Mollweide on the unit sphere, with closed-form inverses.
class TestPlain : public Projection {
 public:
  enum Kind { PlateCarree, Mollweide };
  explicit TestPlain(Kind kind, ProjectionTraitsSet traits = ProjectionTraitsSet(ProjectionTraits::HasInverse))
      : Projection(nullptr, ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)),
                   ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)), nullptr, traits),
        fKind(kind) {
    // Runs after fKind is set, as the choice of outline depends on it. The base constructor could
    // not do this: a virtual call there does not reach this class.
    SetBoundariesImpl();
  }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override {
    if (!InStandardGeographicRange(p)) return Vector2();
    if (fKind == PlateCarree) return Vector2(p.lambda, p.phi);
    // 2 theta + sin 2 theta = pi sin phi.
    double t = p.phi;
    // Newton's iteration from t = phi. For phi = pi/6 the first step is 0.342 / 3 = 0.114, giving
    // t = 0.409 on the way to 0.416. At a pole the derivative 2 + 2 cos 2t is 0, so the loop is
    // skipped and t stays at phi, the exact answer there.
    for (int i = 0; i < 50 && std::fabs(std::fabs(p.phi) - vrm::piHalf) > 1e-12; ++i) {
      const double d = (2 * t + std::sin(2 * t) - vrm::pi * std::sin(p.phi)) / (2 + 2 * std::cos(2 * t));
      t -= d;
      if (std::fabs(d) < 1e-15) break;
    }
    return Vector2(2 * std::sqrt(2) / vrm::pi * p.lambda * std::cos(t), std::sqrt(2) * std::sin(t));
  }
  SphericalCycle FImpl(const Vector2& v) const override {
    SphericalCycle s;
    if (fKind == PlateCarree) {
      s = SphericalCycle(v.y, v.x);
    } else {
      const double t = std::asin(v.y / std::sqrt(2));
      s = SphericalCycle(std::asin((2 * t + std::sin(2 * t)) / vrm::pi),
                         vrm::pi * v.x / (2 * std::sqrt(2) * std::cos(t)));
    }
    // The formulas also give values for points outside the outline: Mollweide's x = 3, y = 0
    // yields lambda = 3.33, past pi. The range test turns these into an undefined point.
    return InStandardGeographicRange(s) ? s : SphericalCycle();
  }
  void SetBoundariesImpl() override {
    SetBounds(fKind == PlateCarree ? GetCylindricPath(this) : GetPseudocylindricPath(this));
  }
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<TestPlain>(*this); }

 private:
  Kind fKind;
};

// A free range map over a grid of width x height pixels whose centres lie at user
// (left + i, top - j), user = matrix(plane). A pixel centre is inside when it inverts
// through the context's content projection and is not in a hole; the coverage is given.
class GridRangeMap : public IRangeMap::Class {
 public:
  // Hole and Fraction get the point in user coordinates, not plane or pixel ones. An empty
  // function means no holes and full coverage.
  typedef std::function<bool(const Vector2&)> Hole;
  typedef std::function<double(const Vector2&)> Fraction;
  typedef std::function<void()> Hook;

  GridRangeMap(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
               const GraphicsMatrix& matrix, double left, double top, unsigned width, unsigned height)
      : fBoundary(std::move(boundary)), fContent(std::move(content)), fMatrix(matrix), fInverse(!matrix),
        fLeft(left), fTop(top), fWidth(width), fHeight(height) {}

  Hole hole;
  Fraction fraction;
  Hook onInside;  // runs at every inverted sample

 protected:
  unsigned WidthImpl() const override { return fWidth; }
  unsigned HeightImpl() const override { return fHeight; }
  bool PixelToUserImpl(IRangeMap::Context&, unsigned x, unsigned y, Vector2& user) const override {
    // Rows run downwards while user y runs upwards: with left = -4 and top = 3, pixel (2, 5) has
    // its centre at (-2, -2). The point is filled in even when the pixel is off the grid and the
    // answer is false.
    user = Vector2(fLeft + x, fTop - double(y));
    return x < fWidth && y < fHeight;
  }
  bool UserToPixelImpl(IRangeMap::Context&, const Vector2&, unsigned&, unsigned&) const override { return false; }
  GraphicsMatrix GetMatrixImpl(IRangeMap::MatrixKind, bool inverse) const override {
    return inverse ? fInverse : fMatrix;
  }
  IRegionMap::Terior GetTeriorImpl(const Vector2&) const override { return IRegionMap::Terior::Interior; }
  IRegionMap::Terior GetTeriorImpl(unsigned, unsigned) const override { return IRegionMap::Terior::Interior; }
  // The hook comes first, so it also runs for samples that a hole then rejects. The point is
  // written to where only on success; a caller must not read it after false.
  bool InsideImpl(IRangeMap::Context& ctx, const Vector2& user, SphericalCycle* where) const override {
    if (onInside) onInside();
    if (hole && hole(user)) return false;
    // Its contexts are the ones NewContextImpl makes; their projection is taken without a reference count.
    const SphericalCycle s = (*static_cast<IRangeMap::ContextImpl&>(ctx).Projection(true))(fInverse.Apply(user));
    if (!IRangeMap::ValidPoint(s)) return false;
    if (where) *where = s;
    return true;
  }
  // Without hooks, a row whose plane points share their ordinate inverts as a row.
  void InsideRowImpl(IRangeMap::Context& ctx, const double* x, double y, uint32_t count,
                     SphericalCycle* where) const override {
    // The short way below consults neither onInside nor hole, so with either set the row goes to
    // the base class. The test on count also guards the read of x[0].
    if (onInside || hole || count == 0) return Class::InsideRowImpl(ctx, x, y, count, where);
    // One buffer per thread, kept between rows, so that threads can sample the same map at once
    // without sharing it or allocating for each row.
    thread_local std::vector<double> plane;
    plane.resize(count);
    const double level = fInverse.Apply(Vector2(x[0], y)).y;
    for (uint32_t i = 0; i < count; ++i) {
      const Vector2 q = fInverse.Apply(Vector2(x[i], y));
      // InverseRow takes one ordinate for the whole row, so the ordinates must agree bit for bit;
      // even 0.0 and -0.0 count as different. A rotating matrix fails here at the second point,
      // before anything is written to where.
      if (std::memcmp(&q.y, &level, sizeof level) != 0) return Class::InsideRowImpl(ctx, x, y, count, where);
      plane[i] = q.x;
    }
    static_cast<IRangeMap::ContextImpl&>(ctx).Projection(true)->InverseRow(plane.data(), level, count, where);
    // Gives rejected points the one marker NoPoint, so that every one of the count entries tells
    // whether its sample is inside.
    for (uint32_t i = 0; i < count; ++i)
      if (!IRangeMap::ValidPoint(where[i])) where[i] = IRangeMap::NoPoint();
  }
  // The overloads that take pixel indices are fixed answers: this one finds nothing inside, and
  // the coverage by index ignores the fraction hook. Tests have to sample by user coordinates.
  bool InsideImpl(IRangeMap::Context&, unsigned, unsigned, SphericalCycle*, bool) const override { return false; }
  // Rules nothing out in advance, which leaves the decision to InsideImpl and its hole.
  bool InsideMaybeImpl(const Vector2&) const override { return true; }
  bool InsideMaybeImpl(unsigned, unsigned) const override { return true; }
  bool OutsideMaybeImpl(const Vector2&) const override { return false; }
  bool OutsideMaybeImpl(unsigned, unsigned) const override { return false; }
  bool EdgeImpl(const Vector2&) const override { return false; }
  bool EdgeImpl(unsigned, unsigned) const override { return false; }
  double PixelFractionImpl(const Vector2& user) const override { return fraction ? fraction(user) : 1.0; }
  double PixelFractionImpl(unsigned, unsigned) const override { return 1.0; }
  double LeftImpl() const override { return fLeft; }
  // The edges are the centres of the outer pixels, not their borders: left = -4 with 9 columns
  // gives right = 4. Subtracting 1.0 works in double, so a width of 0 does not wrap around.
  double RightImpl() const override { return fLeft + (fWidth - 1.0); }
  double TopImpl() const override { return fTop; }
  double BottomImpl() const override { return fTop - (fHeight - 1.0); }
  double HorizontalIncrementImpl() const override { return 1; }
  double VerticalIncrementImpl() const override { return 1; }
  void MarginsImpl(unsigned& l, unsigned& t, unsigned& r, unsigned& b) const override { l = t = r = b = 0; }
  // A context gets its own clones, so contexts do not share a projection object. The overload
  // below clones only the boundary and keeps the content it is handed.
  std::shared_ptr<IRangeMap::Context> NewContextImpl() const override {
    return std::make_shared<IRangeMap::ContextImpl>(Cloned(fBoundary), Cloned(fContent));
  }
  std::shared_ptr<IRangeMap::Context> NewContextImpl(std::shared_ptr<IFullProjection> content) const override {
    return std::make_shared<IRangeMap::ContextImpl>(Cloned(fBoundary), std::move(content));
  }

 private:
  static std::shared_ptr<IFullProjection> Cloned(const std::shared_ptr<IFullProjection>& p) {
    // The cast yields null if the clone is not an IFullProjection.
    return std::dynamic_pointer_cast<IFullProjection>(p->Clone());
  }

  std::shared_ptr<IFullProjection> fBoundary, fContent;
  GraphicsMatrix fMatrix, fInverse;
  double fLeft, fTop;
  unsigned fWidth, fHeight;
};

// The grid that covers the plane rectangle [-x, x] x [-y, y] under matrix m with pixel
// centres on whole user coordinates, plus a pixel of margin.
inline std::shared_ptr<GridRangeMap> GridOver(std::shared_ptr<IFullProjection> p, const GraphicsMatrix& m, double x,
                                              double y) {
  double lowX = INFINITY, highX = -INFINITY, lowY = INFINITY, highY = -INFINITY;
  // All four corners are mapped because the matrix may flip or rotate, after which any of them can
  // hold an extreme.
  for (const Vector2& c : {Vector2(-x, -y), Vector2(x, -y), Vector2(-x, y), Vector2(x, y)}) {
    const Vector2 u = m.Apply(c);
    lowX = std::min(lowX, u.x), highX = std::max(highX, u.x), lowY = std::min(lowY, u.y), highY = std::max(highY, u.y);
  }
  // Rounding outwards before adding the margin keeps centres on whole numbers. For x from -3.2 to
  // 3.2, left is -5 and the width 4 + 1 + 5 + 1 = 11, so the centres run from -5 to 5.
  const double left = std::floor(lowX) - 1, top = std::ceil(highY) + 1;
  const unsigned width = unsigned(std::ceil(highX) + 1 - left + 1), height = unsigned(top - (std::floor(lowY) - 1) + 1);
  return std::make_shared<GridRangeMap>(p, p, m, left, top, width, height);
}
