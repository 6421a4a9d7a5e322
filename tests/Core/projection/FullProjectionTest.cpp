/*
 * Checks the wrapper that puts optional stages around a map projection: transforms in front and
 * behind, interceptors, a domain restriction and a crop rectangle. The early tests cover what the
 * settings do to values and flags. The later ones compare results with an oracle, such as the
 * links called in turn, a second implementation kept here or long-double arithmetic, often bit for
 * bit, over grids that include poles, the antimeridian, signed zeros and NaN. Where no closed-form
 * inverse applies, a TransformationInverter solves for the point, given a density tree and, if the
 * chain has them, closed-form partials.
 */
#include "FullProjection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <vector>

#include "projections/ProjectionChecks.h"
#include "IPlanePath.h"
#include "IRegionMap.h"
#include "Projection.h"
#include "Pseudocylindrics.h"
#include "SameBits.h"
#include "TestProjections.h"
#include "Transcendental.h"
#include "UserPath.h"
#include "VrmRandom.h"

namespace {

// A mirror in x that also stretches: warps and reverses.
struct StretchMirror : Vector2Transform {
  // Latitude 0, longitude 1 has x = 1 on the sinusoidal and so x = -2 behind this; y is left
  // alone, so areas double and angles change.
  Vector2 operator()(const Vector2& p) const override { return Vector2(-2 * p.x, p.y); }
  bool Warps() const override { return true; }
  bool Reverses() const override { return true; }
};

// A pass-through interceptor that reports a reversal.
struct ReversingInterceptor : NullForwardInterceptor {
  // There is no state to copy, but the copy must be of this type, or a cloned projection would
  // lose the reversal.
  std::shared_ptr<ForwardInterceptor> Clone() const override { return std::make_shared<ReversingInterceptor>(); }
  bool Reverses() const override { return true; }
};

// Plate carree of the unit sphere, inverted numerically; with `partials` its analyzer has
// the closed-form first partials.
class NumericPlateCarree : public Projection {
 public:
  explicit NumericPlateCarree(bool partials)
      : Projection(nullptr, ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)),
                   ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)), nullptr,
                   ProjectionTraitsSet()),
        fPartials(partials) {
    // Called here because a virtual call from the base constructor would not reach this class's
    // override.
    SetBoundariesImpl();
  }

 protected:
  class Partials : public ClosedFormPartials {
   public:
    using ClosedFormPartials::ClosedFormPartials;
    std::shared_ptr<IProjectionAnalyzer> Clone() const override { return std::make_shared<Partials>(*this); }

   protected:
    // The order is dx/dphi, dx/dlambda, dy/dphi, dy/dlambda. With x = lambda and y = phi that is
    // 0, 1, 1, 0 at every point.
    void FirstPartials(const Spherical&, double d[4]) const override {
      d[0] = 0, d[1] = 1, d[2] = 1, d[3] = 0;
    }
  };
  using Projection::FImpl;
  // Points outside the standard range give a NaN vector, which is why the test points with
  // longitude 4 or latitude 2 matter. The using declaration above keeps the base's other FImpl
  // overloads from being hidden by this one.
  Vector2 FImpl(const SphericalCycle& p) const override {
    return InStandardGeographicRange(p) ? Vector2(p.lambda, p.phi) : Vector2();
  }
  void SetBoundariesImpl() override { SetBounds(GetCylindricPath(this)); }
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<NumericPlateCarree>(*this); }
  // Without partials the base's analyzer is handed out, and a chain around this projection then
  // has no closed-form partials.
  std::shared_ptr<const IProjectionAnalyzer> MakeAnalyzerImpl() const override {
    return fPartials ? std::make_shared<Partials>(*this, 0.0) : Projection::MakeAnalyzerImpl();
  }

 private:
  bool fPartials;
};

// Near a pole two longitudes can differ widely while the points almost coincide; as vectors, their
// distance stays small.
Vector3 OnUnitSphere(const SphericalCycle& p) {
  return Vector3(std::cos(p.phi) * std::cos(p.lambda), std::cos(p.phi) * std::sin(p.lambda), std::sin(p.phi));
}

// The full projection's own tree, for an inverter made in the test.
struct FullTreeFactory : DensityTreeFactory {
  // Shared ownership keeps the projection alive while an inverter holds the factory. It must be
  // set before the first call, which dereferences it.
  std::shared_ptr<const FullProjection> full;
  std::shared_ptr<const DensityTree> operator()() const override {
    return full->GetProjectionShared()->GetDensityTree(full.get());
  }
};

}  // namespace

TEST(FullProjectionTest, UnconfiguredAnswersAsTheProjection) {
  const auto p = std::make_shared<TestAnalyticSinusoidal>();
  const auto full = NewFullProjection(p, nullptr);
  const SphericalCycle s(0.4, -1.2);
  // Exact equality, as nothing is configured that could alter a value; the analyzer and the
  // projection are even the same objects.
  EXPECT_EQ((*full)(s), (*p)(s));
  EXPECT_TRUE(full->HasInverse());
  EXPECT_TRUE(full->IsAuthalic());
  EXPECT_EQ((*full)(Vector2(0.5, 0.25)), (*p)(Vector2(0.5, 0.25)));
  EXPECT_EQ(full->GetAnalyzer().get(), p->GetAnalyzer().get());
  EXPECT_EQ(full->GetBounds(), p->GetBounds());
  EXPECT_EQ(full->Get(), p);
}

TEST(FullProjectionTest, ForwardInterceptorForcesTheNumericalInverse) {
  const auto p = std::make_shared<TestAnalyticSinusoidal>();
  const auto full = NewFullProjection(p, nullptr);
  // The interceptor changes no value, but its presence is enough to make the closed-form inverse
  // count as missing, so the plane-to-sphere calls below are solved numerically.
  full->SetForwardComputation(NewNullForwardInterceptor());
  EXPECT_FALSE(full->HasInverse());
  double worst = 0;
  for (double y = -1.4; y <= 1.4; y += 0.2)
    for (double x = -2.5; x <= 2.5; x += 0.01) {
      const Vector2 v(x, y);
      // The sinusoidal's outline is |x| = pi cos y, so at y = 1.4 only |x| below 0.534 has a point
      // to invert.
      if (std::fabs(x) >= vrm::pi * std::cos(y)) continue;
      const SphericalCycle r = (*full)(v), a = (*p)(v);
      worst = std::max({worst, std::fabs(r.phi - a.phi), std::fabs(r.lambda - a.lambda)});
    }
  const auto random = VrmRandom::Initialize(11);
  for (int i = 0; i < 1000; ++i) {
    // The arcsine of a uniform number spreads latitudes evenly by area. The factors 0.999 and 3.14
    // keep the points off the poles and the antimeridian, where rounding could put an image
    // outside the outline.
    const SphericalCycle s(std::asin(2 * VrmRandom::Number(*random) - 1) * 0.999,
                           (2 * VrmRandom::Number(*random) - 1) * 3.14);
    const SphericalCycle r = (*full)((*full)(s)), a = (*p)((*p)(s));
    worst = std::max({worst, std::fabs(r.phi - a.phi), std::fabs(r.lambda - a.lambda)});
  }
  EXPECT_LT(worst, 1e-9);
  const SphericalCycle origin = (*full)(Vector2(0, 0));
  EXPECT_NEAR(origin.phi, 0, 1e-12);
  EXPECT_NEAR(origin.lambda, 0, 1e-12);
  // An inverse interceptor supplies the missing counterpart, so the closed form is used again and
  // matches exactly.
  full->SetInverseComputation(NewNullInverseInterceptor());
  EXPECT_TRUE(full->HasInverse());
  EXPECT_EQ((*full)(Vector2(0.5, 0.25)), (*p)(Vector2(0.5, 0.25)));
}

TEST(FullProjectionTest, WarpingAndReversing) {
  const auto p = std::make_shared<TestAnalyticSinusoidal>();
  const auto full = NewFullProjection(p, nullptr);
  full->SetForwardBackTransform(std::make_shared<StretchMirror>());
  EXPECT_TRUE(full->Warps());
  // One warping link is enough to drop all four properties, though the sinusoidal itself is
  // authalic.
  EXPECT_FALSE(full->IsAuthalic() || full->IsConformal() || full->IsEquidistant() || full->HasPartials());
  EXPECT_TRUE(full->Reverses());
  full->SetForwardComputation(std::make_shared<ReversingInterceptor>());
  // The interceptor's reversal and the mirror's cancel, so the map as a whole does not reverse.
  EXPECT_FALSE(full->Reverses());
  EXPECT_EQ((*full)(SphericalCycle(0, 1)).x, -2);
  // Outlines follow into the final plane.
  const auto first = *full->GetBounds()->front()->begin();
  // Halfway along, the first outline curve is on the equator at x = -pi, which the mirror takes to
  // 2 pi.
  EXPECT_NEAR(first->F(UnitParameter(0.5)).x, 2 * vrm::pi, 1e-12);
  // A nested full projection passes its warping and reversal on.
  const auto outer = NewFullProjection(full, nullptr);
  EXPECT_TRUE(outer->Warps());
  EXPECT_FALSE(outer->Reverses());
  // Unlike in the unconfigured case above, the analyzer is not passed through from the wrapped
  // projection.
  EXPECT_NE(outer->GetAnalyzer().get(), full->GetAnalyzer().get());
}

TEST(FullProjectionTest, DomainRestriction) {
  const auto full = NewFullProjection(std::make_shared<TestAnalyticSinusoidal>(), nullptr);
  const SphericalCycle inside(0.1, 0.1), outside(0.1, 1.0);
  // Restricting without a path restricts nothing: the region map is the globe.
  full->RestrictDomain(true);
  EXPECT_FALSE((*full)(outside).IsNan());
  // Latitudes and longitudes from 0 to 0.5 pass, so the point at longitude 1 is refused and the
  // one at 0.1, 0.1 kept.
  full->SetDomainRestrictionPath(
      TrapezoidalBoundary(vrm::Latitude(0), vrm::Longitude(0), vrm::Latitude(0.5), vrm::Longitude(0.5)));
  EXPECT_TRUE(full->GetDomainRestriction());
  EXPECT_TRUE((*full)(outside).IsNan());
  EXPECT_FALSE((*full)(inside).IsNan());
  // With the stored restriction on, a false argument lifts it for this one call.
  EXPECT_FALSE((*full)(outside, false).IsNan());
  EXPECT_TRUE((*full)(outside, true).IsNan());
  EXPECT_FALSE(full->InDomain(outside));
  EXPECT_TRUE(full->InDomain(inside));
  EXPECT_TRUE(full->ApplyForwardTransforms(outside).IsNan());
  // An empty path turns the restriction off.
  full->SetDomainRestrictionPath(nullptr);
  EXPECT_FALSE(full->GetDomainRestriction());
  EXPECT_FALSE((*full)(outside).IsNan());
  // With no path left, neither the setting nor an explicit true in the call brings the restriction
  // back.
  EXPECT_FALSE(full->RestrictDomain(true));
  EXPECT_FALSE((*full)(outside, true).IsNan());
}

TEST(FullProjectionTest, CropRectangle) {
  const auto full = NewFullProjection(std::make_shared<TestAnalyticSinusoidal>(), nullptr);
  EXPECT_TRUE(std::isnan(full->CropRect().x0));
  full->SetCropRect(Rect2(0, 0, 1, 1));
  EXPECT_EQ(full->CropRect(), Rect2(0, 0, 1, 1));
  // One NaN coordinate voids the whole rectangle: it reads back as four NaNs, not as a half-valid
  // one.
  full->SetCropRect(Rect2(0, vrm::Nan, 2, 2));
  const Rect2 off = full->CropRect();
  EXPECT_TRUE(std::isnan(off.x0) && std::isnan(off.y0) && std::isnan(off.x1) && std::isnan(off.y1));
}

TEST(FullProjectionTest, CloneSharesTheTreeAndMakesItsOwnInverse) {
  const auto p = std::make_shared<TestAnalyticSinusoidal>();
  const auto full = NewFullProjection(p, nullptr);
  full->SetForwardComputation(NewNullForwardInterceptor());
  (*full)(Vector2(0.3, 0.3));
  // Counted after the inverse call above has made the tree, so clones made for building it do not
  // enter the comparisons below.
  const int afterBuild = p->Count()->clones;
  const auto clone = std::dynamic_pointer_cast<FullProjection>(full->Clone());
  EXPECT_EQ(p->Count()->clones, afterBuild + 1);
  EXPECT_FALSE(clone->HasInverse());
  const SphericalCycle r = (*clone)(Vector2(0.3, 0.3));
  EXPECT_NEAR(r.phi, 0.3, 1e-12);
  // Still one clone: the first inverse on the copy finds the shared tree and does not copy the
  // projection again.
  EXPECT_EQ(p->Count()->clones, afterBuild + 1);
  EXPECT_EQ(clone->GetProjectionShared()->GetDensityTree(nullptr), full->GetProjectionShared()->GetDensityTree(nullptr));
  EXPECT_EQ(clone->GetBounds(), full->GetBounds());
  // The copy has an interceptor of its own, unlike the tree and the bounds, which are shared.
  EXPECT_NE(clone->ForwardComputation(), full->ForwardComputation());
}

// A rotated plate carree behind linear plane transforms: the chain's closed-form partials
// match differences of the forward, every scan-line target inverts to the rotation's own
// inverse, and each inversion takes far fewer forward evaluations than with differences.
TEST(FullProjectionTest, ChainedPartialsInvertWithFewerEvaluations) {
  const struct {
    const char* name;
    double lambda0, phi0, gamma;  // the rotation, none when all three are NaN
    Vector2TransformPtr back;
  } rows[] = {
      {"oblique, scaled", 0.35, 0.7, 0.4, std::make_shared<ScaleTransform>(2.5)},
      {"turn only, affine", 1.1, 0, 0,
       std::make_shared<AffineTransform>(GraphicsMatrix(1.5, 0.2, -0.3, 0.8, 4, -2))},
      {"no rotation, turned and stretched", vrm::Nan, vrm::Nan, vrm::Nan,
       NewComposedVector2Transform(std::make_shared<ScaleXTransform>(-2),
                                   std::make_shared<RotateTransform>(std::cos(0.3), std::sin(0.3), 0.3))},
      {"transverse", 0, vrm::piHalf, 0, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto full = NewFullProjection(std::make_shared<NumericPlateCarree>(true), nullptr);
    // The control: same values, but with no closed-form partials in the wrapped projection, so the
    // chain offers none.
    const auto plain = NewFullProjection(std::make_shared<NumericPlateCarree>(false), nullptr);
    std::shared_ptr<const InverseCoordinateRotation> back;
    if (!std::isnan(r.lambda0)) {
      const auto rotation = std::make_shared<CoordinateRotation>(vrm::Longitude(r.lambda0), vrm::Latitude(r.phi0),
                                                                 vrm::Radians(r.gamma));
      // Built from the same three angles, this undoes the rotation and gives the expected answers
      // below.
      back = std::make_shared<InverseCoordinateRotation>(vrm::Longitude(r.lambda0), vrm::Latitude(r.phi0),
                                                         vrm::Radians(r.gamma));
      full->SetForwardFrontTransform(rotation);
      plain->SetForwardFrontTransform(rotation);
    }
    if (r.back) {
      full->SetForwardBackTransform(r.back);
      plain->SetForwardBackTransform(r.back);
    }
    const auto partials = full->ChainedPartials();
    ASSERT_TRUE(partials);
    EXPECT_FALSE(plain->ChainedPartials());
    for (const SphericalCycle& p : {SphericalCycle(0.3, -2.0), SphericalCycle(-1.2, 0.4), SphericalCycle(0.05, 3.0)}) {
      double d[4];
      ASSERT_TRUE(partials->Partials(p, d));
      // The images that come with the partials are the forward's own.
      Vector2 image;
      double e[4];
      ASSERT_TRUE(dynamic_cast<const ClosedFormPartials&>(*partials).ImageAndPartials(p, image, e));
      EXPECT_EQ(image, (*full)(p));
      // Central differences err by about h squared, 1e-12, plus rounding of about 1e-16 / h =
      // 1e-10, both well under the 1e-7 allowed.
      constexpr double h = 1e-6;
      const Vector2 dPhi = ((*full)(SphericalCycle(p.phi + h, p.lambda)) - (*full)(SphericalCycle(p.phi - h, p.lambda))) / (2 * h);
      const Vector2 dLambda = ((*full)(SphericalCycle(p.phi, p.lambda + h)) - (*full)(SphericalCycle(p.phi, p.lambda - h))) / (2 * h);
      EXPECT_NEAR(d[0], dPhi.x, 1e-7);
      EXPECT_NEAR(d[1], dLambda.x, 1e-7);
      EXPECT_NEAR(d[2], dPhi.y, 1e-7);
      EXPECT_NEAR(d[3], dLambda.y, 1e-7);
    }

    auto factory = std::make_shared<FullTreeFactory>();
    factory->full = full;
    // Both inverters search the same projection with the same tree and differ in the third
    // argument alone, so their evaluation counts can be compared.
    TransformationInverter chained(*full, factory, partials), differences(*full, factory);
    int count = 0;
    double worst = 0, worstDifferences = 0;
    // Scan lines over the image of the inner plane, cut short of its edges.
    for (double y = -1.55; y <= 1.55; y += 0.05)
      for (double x = -3.1; x <= 3.1; x += 0.0125, ++count) {
        // The inner plane has x = longitude and y = latitude of the rotated frame, so the grid
        // point read as (y, x) is its own place on the rotated sphere. Turning that back gives the
        // exact preimage of the target.
        const Vector2 inner(x, y), target = r.back ? (*r.back)(inner) : inner;
        const SphericalCycle expected = back ? (*back)(SphericalCycle(y, x)) : SphericalCycle(y, x);
        const SphericalCycle a = chained(target), b = differences(target);
        ASSERT_FALSE(a.IsNan()) << x << " " << y;
        ASSERT_TRUE(WithinInverseBound((*full)(a), target)) << x << " " << y;
        // Near the rotated poles the longitude is ill-conditioned: compare on the sphere.
        const Vector3 u = OnUnitSphere(a), w = OnUnitSphere(expected), z = OnUnitSphere(b);
        worst = std::max(worst, (u - w).Length());
        worstDifferences = std::max(worstDifferences, (z - w).Length());
      }
    EXPECT_LT(worst, 1e-13);
    EXPECT_LT(worstDifferences, 1e-9);
    // The mean over some 31,000 targets; below 3 means that few steps are needed from the starting
    // point.
    const double perInverse = double(chained.Evaluations()) / count;
    EXPECT_LT(perInverse, 3.0) << "with differences " << double(differences.Evaluations()) / count;
    // Differences need extra forward calls around a point to estimate what the partials give
    // directly.
    EXPECT_LT(chained.Evaluations() * 2, differences.Evaluations());
  }
}

// The chain has closed-form partials only when every link has them.
TEST(FullProjectionTest, ChainedPartialsNeedEveryLink) {
  // A fresh projection per case, so one case's links do not carry over to the next.
  const auto withPartials = [] { return NewFullProjection(std::make_shared<NumericPlateCarree>(true), nullptr); };
  EXPECT_TRUE(withPartials()->ChainedPartials());
  const auto intercepted = withPartials();
  // An interceptor is opaque to the chain rule, even one that changes nothing.
  intercepted->SetForwardComputation(NewNullForwardInterceptor());
  EXPECT_FALSE(intercepted->ChainedPartials());
  const auto stretched = withPartials();
  // Linear in fact, but not one of the transforms the chain takes partials from.
  stretched->SetForwardBackTransform(std::make_shared<StretchMirror>());
  EXPECT_FALSE(stretched->ChainedPartials());
  const auto latitude = withPartials();
  // Two rotations in a row amount to a rotation again, yet as a composed transform they do not
  // count as one.
  latitude->SetForwardFrontTransform(std::make_shared<ComposedSphericalTransform>(
      std::make_shared<CoordinateRotation>(vrm::Longitude(0.1), vrm::Latitude(0.2), vrm::Radians(0)),
      std::make_shared<CoordinateRotation>(vrm::Longitude(0.3), vrm::Latitude(0.1), vrm::Radians(0))));
  EXPECT_FALSE(latitude->ChainedPartials());
  // Wrapping a full projection yields none either, although the one inside has them.
  EXPECT_FALSE(NewFullProjection(withPartials(), nullptr)->ChainedPartials());
}

namespace {
// The coordinate rotation of (lambda0, phi0, gamma), or its inverse; angles in radians.
std::shared_ptr<RotationTransform> Oblique(bool inverse, double lambda0, double phi0, double gamma) {
  if (inverse)
    return std::make_shared<InverseCoordinateRotation>(vrm::Longitude(lambda0), vrm::Latitude(phi0), vrm::Radians(gamma));
  return std::make_shared<CoordinateRotation>(vrm::Longitude(lambda0), vrm::Latitude(phi0), vrm::Radians(gamma));
}
}  // namespace

// A rotation in front and a scale behind are computed inline: every image stays the one of the
// links called in turn, for the forward and for the images the chained partials come with.
TEST(FullProjectionTest, InlineRotationAndScaleKeepTheChainsBits) {
  // The rows steer the forward through different rotations: a general tilt, an inverse one, a
  // quarter-turn tilt, a turn about the axis alone, none, and a tilt of 1e-9, where the matrix is
  // almost but not exactly a plain turn.
  const struct {
    const char* name;
    SphericalTransformPtr front;
    Vector2TransformPtr back;
  } rows[] = {
      {"oblique, scaled", Oblique(false, 0.35, 0.7, 0.4), std::make_shared<ScaleTransform>(2.5)},
      {"inverse oblique, scaled", Oblique(true, -1.2, -0.3, 2.0), std::make_shared<ScaleTransform>(-0.75)},
      {"transverse, affine", Oblique(false, 0, vrm::piHalf, 0),
       std::make_shared<AffineTransform>(GraphicsMatrix(1.5, 0.2, -0.3, 0.8, 4, -2))},
      {"turn only, scaled", Oblique(false, 1.1, 0, 0), std::make_shared<ScaleTransform>(3)},
      {"identity", Oblique(false, 0, 0, 0), nullptr},
      {"tiny tilt", Oblique(false, 0.2, 1e-9, 0), std::make_shared<ScaleTransform>(1e-300)},
  };
  std::vector<SphericalCycle> points;
  // Steps of 0.5 are exact in binary, so the loops end on 90 and 180 themselves: 361 by 721
  // points.
  for (double phi = -90; phi <= 90; phi += 0.5)
    for (double lambda = -180; lambda <= 180; lambda += 0.5) points.emplace_back(phi * vrm::toRadians, lambda * vrm::toRadians);
  // 1e-300 and -0.0 reveal changes in sign handling that larger values hide; longitude 4 lies
  // outside the range, as latitude 2 does below.
  for (const double phi : {-vrm::piHalf, vrm::piHalf, 1e-300, -1e-300, 0.0, -0.0})
    for (const double lambda : {-vrm::pi, vrm::pi, 1e-300, -0.0, 0.4, 4.0, vrm::Nan}) points.emplace_back(phi, lambda);
  points.emplace_back(vrm::Nan, 0.3);
  points.emplace_back(2.0, 0.3);
  // Rotated points anywhere: both arcsine branches and both sides of the arctangent's fold.
  const auto random = VrmRandom::Initialize(86);
  for (int i = 0; i < 20000; ++i) {
    const double phi = std::asin(2 * VrmRandom::Number(*random) - 1);
    points.emplace_back(phi, (2 * VrmRandom::Number(*random) - 1) * vrm::pi);
  }
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto inner = std::make_shared<NumericPlateCarree>(true);
    const auto full = NewFullProjection(inner, nullptr);
    full->SetForwardFrontTransform(r.front);
    if (r.back) full->SetForwardBackTransform(r.back);
    // The copy must answer alike, so whatever the original prepares for its inline path has to
    // come along or be made again.
    const auto copy = std::static_pointer_cast<const IProjection>(full->Clone());
    const auto partials = full->ChainedPartials();
    ASSERT_TRUE(partials);
    const auto& closed = dynamic_cast<const ClosedFormPartials&>(*partials);
    for (const SphericalCycle& p : points) {
      // The oracle: rotation, projection and plane transform called one after another through
      // their own operators.
      const Vector2 i = (*inner)((*r.front)(p)), expected = r.back ? (*r.back)(i) : i;
      Vector2 image;
      double d[4];
      // The returned flag is ignored because the image must be right even where the partials are
      // not finite.
      closed.ImageAndPartials(p, image, d);
      // Four routes to the same image. Bits are compared, as == would take 0 for -0 and reject
      // equal NaNs.
      for (const Vector2& a : {(*full)(p), (*copy)(p), full->ForwardDirect(p), image})
        ASSERT_TRUE(SameBits(a.x, expected.x) && SameBits(a.y, expected.y))
            << p.phi << " " << p.lambda << ": " << a.x << " " << a.y << " against " << expected.x << " " << expected.y;
    }
  }
}

namespace {

// The chain's partials in the former order of their arithmetic: the rotation's partials in one
// step with the rotated point, then the wrapped projection. The oracle of the bit test below.
class FormerChainPartials : public ClosedFormPartials {
 public:
  FormerChainPartials(const FullProjection& full, std::shared_ptr<const ClosedFormPartials> inner,
                      std::shared_ptr<const RotationTransform> rotation, Vector2TransformPtr back, const double l[4])
      : ClosedFormPartials(full, 0.0), fInner(std::move(inner)), fRotation(std::move(rotation)), fBack(std::move(back)) {
    std::copy(l, l + 4, fLinear);
    // Short-circuiting keeps the null matrix pointer from being read: the entries are reached only
    // with a rotation present. Zeros at m2, m5, m6, m7 and 1 at m8 mean a turn about the polar
    // axis, which leaves latitude alone and adds a constant to longitude.
    const Matrix33* m = fRotation ? &fRotation->Matrix() : nullptr;
    fTurnsOnly = !fRotation || fRotation->IsNull() ||
                 (m->m2 == 0 && m->m5 == 0 && m->m6 == 0 && m->m7 == 0 && m->m8 == 1);
  }
  std::shared_ptr<IProjectionAnalyzer> Clone() const override { return std::make_shared<FormerChainPartials>(*this); }

  bool ImageAndPartials(const SphericalCycle& p, Vector2& image, double d[4]) const override {
    double r[4];
    // Also fills r, by rows, with the partials of the rotated latitude and longitude by phi and
    // lambda.
    const SphericalCycle q = Rotated(p, r);
    Vector2 i;
    double e[4];
    const bool finite = fInner->ImageAndPartials(q, i, e);
    image = fBack ? (*fBack)(i) : i;
    // The image is already stored, but d stays untouched, and the bit test sees that through the
    // values it put there beforehand.
    if (!finite) return false;
    // The chain rule as 2 by 2 products, first projection times rotation, then the linear part
    // times that. With no rotation, e = {0, 1, 1, 0} and the linear part {1.5, -0.3, 0.2, 0.8}
    // give d = {-0.3, 1.5, 0.8, 0.2}. The order of the operations fixes the rounding, so
    // regrouping terms could change the last bits.
    const double m[4] = {e[0] * r[0] + e[1] * r[2], e[0] * r[1] + e[1] * r[3], e[2] * r[0] + e[3] * r[2],
                         e[2] * r[1] + e[3] * r[3]};
    d[0] = fLinear[0] * m[0] + fLinear[1] * m[2];
    d[1] = fLinear[0] * m[1] + fLinear[1] * m[3];
    d[2] = fLinear[2] * m[0] + fLinear[3] * m[2];
    d[3] = fLinear[2] * m[1] + fLinear[3] * m[3];
    return std::isfinite(d[0]) && std::isfinite(d[1]) && std::isfinite(d[2]) && std::isfinite(d[3]);
  }

 protected:
  void FirstPartials(const Spherical& p, double d[4]) const override {
    Vector2 image;
    // This function cannot report failure, so non-finite partials are turned into four NaNs.
    if (!ImageAndPartials(SphericalCycle(p, 0), image, d)) d[0] = d[1] = d[2] = d[3] = vrm::Nan;
  }

 private:
  // The vector is a row to the left of the matrix, so x takes m0, m3 and m6.
  static Vector3 Times(const Matrix33& m, double x, double y, double z) {
    return Vector3(x * m.m0 + y * m.m3 + z * m.m6, x * m.m1 + y * m.m4 + z * m.m7, x * m.m2 + y * m.m5 + z * m.m8);
  }
  SphericalCycle Rotated(const SphericalCycle& p, double r[4]) const {
    // For a plain turn the partials are the identity, which avoids dividing by the cosine of the
    // latitude, also at the poles.
    if (fTurnsOnly) {
      r[0] = 1, r[1] = 0, r[2] = 0, r[3] = 1;
      return fRotation ? (*fRotation)(p) : p;
    }
    double sinP, cosP, sinL, cosL;
    vrm::SinCosPair(vrm::Radians(p.phi), vrm::Radians(p.lambda), &sinP, &cosP, &sinL, &cosL);
    const Matrix33& m = fRotation->Matrix();
    // In these axes x = cos phi sin lambda, y = -cos phi cos lambda and z = sin phi, so longitude
    // is recovered as atan2(x, -y): longitude 0 has y below zero and gives 0.
    const Vector3 v = Times(m, cosP * sinL, -cosP * cosL, sinP);
    SphericalCycle q(p);
    // Rounding can carry v.z just past 1, where the arcsine would be NaN. q starts as a copy of p,
    // so its other members are kept.
    vrm::Atan2AndAsin(v.x, -v.y, std::clamp(v.z, -1.0, 1.0), &q.lambda, &q.phi);
    // The derivatives of the unrotated vector by phi and by lambda, turned by the same matrix
    // since a rotation is linear.
    const Vector3 vPhi = Times(m, -sinP * sinL, sinP * cosL, cosP), vLambda = Times(m, cosP * cosL, cosP * sinL, 0);
    // c is the cosine of the rotated latitude. At a rotated pole it is 0 or tiny, and the
    // divisions give infinite, NaN or huge partials; ImageAndPartials answers false when the
    // result is not finite.
    const double c2 = v.x * v.x + v.y * v.y, c = std::sqrt(c2);
    r[0] = vPhi.z / c, r[1] = vLambda.z / c;
    r[2] = (v.x * vPhi.y - v.y * vPhi.x) / c2, r[3] = (v.x * vLambda.y - v.y * vLambda.x) / c2;
    return q;
  }

  std::shared_ptr<const ClosedFormPartials> fInner;
  std::shared_ptr<const RotationTransform> fRotation;
  Vector2TransformPtr fBack;
  double fLinear[4];
  bool fTurnsOnly;
};

}  // namespace

// The chain's partials keep the former bits: each image, partial and answer of ImageAndPartials,
// and so each answer of an inverter that steps with them, on a dense grid, at the poles, the
// antimeridian, signed zeros, 1e-300 and NaN, and at the rotated poles, where they are infinite.
TEST(FullProjectionTest, ChainedPartialsKeepTheirBits) {
  const struct {
    const char* name;
    // The inverse is there to find the geographic points that the rotation carries to its poles;
    // both are null in the row without rotation.
    std::shared_ptr<RotationTransform> front, frontInverse;
    Vector2TransformPtr back;
    // The linear part of back by rows. GraphicsMatrix(1.5, 0.2, -0.3, 0.8, 4, -2) means x' = 1.5x
    // - 0.3y + 4, so the second and third entries trade places here.
    double linear[4];
  } rows[] = {
      {"oblique, scaled", Oblique(false, 0.35, 0.7, 0.4), Oblique(true, 0.35, 0.7, 0.4),
       std::make_shared<ScaleTransform>(2.5), {2.5, 0, 0, 2.5}},
      {"inverse oblique, scaled", Oblique(true, -1.2, -0.3, 2.0), Oblique(false, -1.2, -0.3, 2.0),
       std::make_shared<ScaleTransform>(-0.75), {-0.75, 0, 0, -0.75}},
      {"transverse, affine", Oblique(false, 0, vrm::piHalf, 0), Oblique(true, 0, vrm::piHalf, 0),
       std::make_shared<AffineTransform>(GraphicsMatrix(1.5, 0.2, -0.3, 0.8, 4, -2)), {1.5, -0.3, 0.2, 0.8}},
      {"turn only, scaled", Oblique(false, 1.1, 0, 0), Oblique(true, 1.1, 0, 0), std::make_shared<ScaleTransform>(3),
       {3, 0, 0, 3}},
      {"identity", Oblique(false, 0, 0, 0), Oblique(true, 0, 0, 0), nullptr, {1, 0, 0, 1}},
      {"no rotation", nullptr, nullptr, nullptr, {1, 0, 0, 1}},
  };
  std::vector<SphericalCycle> points;
  for (double phi = -90; phi <= 90; phi += 0.5)
    for (double lambda = -180; lambda <= 180; lambda += 0.5)
      points.emplace_back(phi * vrm::toRadians, lambda * vrm::toRadians);
  for (const double phi : {-vrm::piHalf, vrm::piHalf, 1e-300, -1e-300, 0.0, -0.0})
    for (const double lambda : {-vrm::pi, vrm::pi, 1e-300, -0.0, 0.4, 4.0, vrm::Nan}) points.emplace_back(phi, lambda);
  points.emplace_back(vrm::Nan, 0.3);
  points.emplace_back(2.0, 0.3);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto inner = std::make_shared<NumericPlateCarree>(true);
    const auto full = NewFullProjection(inner, nullptr);
    if (r.front) full->SetForwardFrontTransform(r.front);
    if (r.back) full->SetForwardBackTransform(r.back);
    const auto partials = full->ChainedPartials();
    ASSERT_TRUE(partials);
    const auto& closed = dynamic_cast<const ClosedFormPartials&>(*partials);
    const auto former = std::make_shared<FormerChainPartials>(
        *full, std::static_pointer_cast<const ClosedFormPartials>(inner->GetAnalyzer()->Clone()), r.front, r.back,
        r.linear);
    std::vector<SphericalCycle> tested = points;
    // The rotated poles, where the rotation's partials divide by zero.
    if (r.frontInverse)
      for (const double phi : {-vrm::piHalf, vrm::piHalf}) tested.push_back((*r.frontInverse)(SphericalCycle(phi, 0.0)));
    for (const SphericalCycle& p : tested) {
      Vector2 a, b;
      // The 7s show whether a failing call leaves the array alone: had one side written and the
      // other not, the bits would differ.
      double d[4] = {7, 7, 7, 7}, e[4] = {7, 7, 7, 7};
      const bool ours = closed.ImageAndPartials(p, a, d), theirs = former->ImageAndPartials(p, b, e);
      ASSERT_EQ(ours, theirs) << p.phi << " " << p.lambda;
      ASSERT_TRUE(SameBits(a.x, b.x) && SameBits(a.y, b.y)) << p.phi << " " << p.lambda;
      for (int k = 0; k < 4; ++k) ASSERT_TRUE(SameBits(d[k], e[k])) << p.phi << " " << p.lambda << " partial " << k;
    }
    // Scan lines over the whole image and beyond its edges, and the edge rows.
    auto factory = std::make_shared<FullTreeFactory>();
    factory->full = full;
    // Same projection and same tree, so a difference between the answers points to the partials.
    TransformationInverter now(*full, factory, partials), then(*full, factory, former);
    std::vector<double> ys = {-vrm::piHalf, vrm::piHalf, 0.0, -0.0, 1e-300};
    // 1.6 exceeds pi / 2 = 1.5708, and 3.15 below exceeds pi, so targets without a preimage are
    // tried too.
    for (double y = -1.6; y <= 1.6; y += 0.04) ys.push_back(y);
    std::vector<double> xs = {-vrm::pi, vrm::pi, 0.0, -0.0, 1e-300};
    for (double x = -3.15; x <= 3.15; x += 0.025) xs.push_back(x);
    for (const double y : ys)
      for (const double x : xs) {
        const Vector2 inner(x, y), target = r.back ? (*r.back)(inner) : inner;
        const SphericalCycle u = now(target), w = then(target);
        ASSERT_TRUE(SameBits(u.phi, w.phi) && SameBits(u.lambda, w.lambda)) << x << " " << y;
      }
    // Equal counts show that the two inverters did equally much work, not merely that they ended
    // at the same point.
    EXPECT_EQ(now.Evaluations(), then.Evaluations());
  }
}

namespace {

// Robinson with the given computational style.
std::shared_ptr<IProjection> RobinsonOfStyle(uint16_t choice) {
  const auto f = GetProjectionByName(UTF8String("Robinson"))->DefaultAspect();
  // The set of defaults is cloned, and so is the entry about to change, so that Pick acts on a
  // copy and not on the descriptor's own defaults.
  auto parameters = f->GetDefaultParameters()->Clone();
  auto style = std::dynamic_pointer_cast<EnumerationParameterValue>((*parameters)[0]->Clone());
  style->Pick(choice);
  (*parameters)[0] = style;
  return projection_checks::Registered("Robinson", projection_checks::Sphere(), 0, parameters);
}

}  // namespace

// A row of plane points shares its ordinate: the full projection's row, and the wrapped
// projection's own, answer what one call a point answers, to the bit, on rows through and
// beyond the poles, at signed zeros, infinities and NaN, over abscissae at and beyond the edge,
// and through the round-trip grid's images; subclasses whose rows are not their parent's too.
TEST(FullProjectionTest, InverseRowsKeepTheCallsBits) {
  const auto sinusoidal = [] { return projection_checks::OnSphere<SinusoidalDescriptor>(); };
  // Makes sure the rows below run this class and not some other sinusoidal.
  ASSERT_TRUE(dynamic_cast<const SinusoidalEquatorial*>(sinusoidal().get()));
  const auto rotation = std::make_shared<CoordinateRotation>(vrm::Longitude(0.4), vrm::Latitude(0.7), vrm::Radians(0.2));
  const struct {
    const char* name;
    std::shared_ptr<IProjection> inner;
    SphericalTransformPtr back;
    Vector2TransformPtr front;
  } rows[] = {
      {"sinusoidal", sinusoidal(), nullptr, nullptr},
      {"sinusoidal, rotated back", sinusoidal(), rotation, nullptr},
      {"sinusoidal, scaled in front", sinusoidal(), nullptr, std::make_shared<ScaleTransform>(0.5)},
      {"closed-form test sinusoidal", std::make_shared<TestAnalyticSinusoidal>(), nullptr, nullptr},
      {"numerical inverse", std::make_shared<NumericPlateCarree>(false), nullptr, nullptr},
      {"Mollweide", projection_checks::Registered("Mollweide"), nullptr, nullptr},
      {"Mollweide, rotated back", projection_checks::Registered("Mollweide"), rotation, nullptr},
      {"Bromley", projection_checks::Registered("Bromley"), nullptr, nullptr},
      {"Atlantis", projection_checks::Registered("Atlantis"), nullptr, nullptr},
      {"Robinson", projection_checks::Registered("Robinson"), nullptr, nullptr},
      {"Eckert IV", projection_checks::Registered("Eckert IV"), nullptr, nullptr},
      {"Eckert VI", projection_checks::Registered("Eckert VI"), nullptr, nullptr},
      {"Wagner IV", projection_checks::Registered("Wagner IV"), nullptr, nullptr},
  };
  struct {
    // The nextafter values sit one step beyond and one step short of the pole, where an edge test
    // written with < instead of <= would give itself away.
    std::vector<double> ys = {-vrm::piHalf, vrm::piHalf, std::nextafter(vrm::piHalf, 2.0),
                              std::nextafter(-vrm::piHalf, -2.0), std::nextafter(vrm::piHalf, 0.0),
                              0.0, -0.0, 1e-300, vrm::Nan, vrm::Infinity, -vrm::Infinity};
    std::vector<double> xs = {vrm::pi, -vrm::pi, std::nextafter(vrm::pi, 4.0), 0.0, -0.0, 1e-300,
                              vrm::Nan, vrm::Infinity, -vrm::Infinity};
  } shared;
  for (double y = -1.6; y <= 1.6; y += 0.04) shared.ys.push_back(y);
  for (double x = -3.3; x <= 3.3; x += 0.03) shared.xs.push_back(x);
  // Height and cycle are compared too, because a row that filled in the angles alone would pass
  // otherwise.
  const auto same = [](const SphericalCycle& a, const SphericalCycle& b) {
    return SameBits(a.phi, b.phi) && SameBits(a.lambda, b.lambda) && SameBits(a.height, b.height) &&
           a.cycle == b.cycle;
  };
  std::vector<SphericalCycle> row, own;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto full = NewFullProjection(r.inner, nullptr);
    if (r.back) full->SetInverseBackTransform(r.back);
    if (r.front) full->SetInverseFrontTransform(r.front);
    const auto& projection = dynamic_cast<const Projection&>(*r.inner);
    // And the rows and columns through the images of the round-trip grid.
    std::vector<double> xs = shared.xs, ys = shared.ys;
    for (double lat = -85; lat <= 85; lat += 17)
      for (double lon = -175; lon <= 175; lon += 25) {
        // Adds 165 images, so the rows also pass through abscissae and ordinates that the forward
        // really produces, not round numbers alone.
        const Vector2 v = projection(SphericalCycle(lat * vrm::toRadians, lon * vrm::toRadians));
        xs.push_back(v.x);
        ys.push_back(v.y);
      }
    // InverseRow writes through a bare pointer, so the buffers must hold a full row before it is
    // called.
    row.resize(xs.size());
    own.resize(xs.size());
    for (const double y : ys) {
      full->InverseRow(xs.data(), y, uint32_t(xs.size()), row.data());
      projection.InverseRow(xs.data(), y, uint32_t(xs.size()), own.data());
      for (size_t i = 0; i < xs.size(); ++i) {
        ASSERT_TRUE(same(row[i], (*full)(Vector2(xs[i], y)))) << xs[i] << " " << y;
        ASSERT_TRUE(same(own[i], projection(Vector2(xs[i], y)))) << xs[i] << " " << y;
      }
    }
  }
}

// The forward split by latitude answers what ForwardDirect answers, to the bit, at and beyond
// the poles and the antimeridian, at signed zeros, on other cycles and through NaN, for the
// pseudocylindrics whose parallels are solved once and the polar azimuthals; chains that do not
// split say so.
TEST(FullProjectionTest, LatitudePartsKeepTheForwardsBits) {
  const auto registered = [](const char* name) { return projection_checks::Registered(name); };
  const auto sinusoidal = [] { return projection_checks::OnSphere<SinusoidalDescriptor>(); };
  const auto rotation = std::make_shared<CoordinateRotation>(vrm::Longitude(0.4), vrm::Latitude(0.7), vrm::Radians(0.2));
  const struct {
    const char* name;
    std::shared_ptr<IProjection> inner;
    SphericalTransformPtr front;
    Vector2TransformPtr back;
    std::shared_ptr<UserPath> domain;
    // Whether the chain can be cut into a part that depends on latitude alone. A rotation in front
    // prevents it, since the rotated latitude then varies along a parallel; plane transforms
    // behind and a domain do not.
    bool splits;
  } rows[] = {
      {"Lambert cylindric", registered("Lambert equal-area cylindric"), nullptr, nullptr, nullptr, true},
      {"Gall orthographic", registered("Gall orthographic"), nullptr, nullptr, nullptr, true},
      {"sinusoidal", sinusoidal(), nullptr, nullptr, nullptr, true},
      {"sinusoidal, scaled", sinusoidal(), nullptr, std::make_shared<ScaleTransform>(-2.5), nullptr, true},
      {"sinusoidal, affine",
       sinusoidal(), nullptr, std::make_shared<AffineTransform>(GraphicsMatrix(1.5, 0.2, -0.3, 0.8, 4, -2)), nullptr,
       true},
      {"sinusoidal, restricted", sinusoidal(), nullptr, nullptr,
       TrapezoidalBoundary(vrm::Latitude(-0.5), vrm::Longitude(-1), vrm::Latitude(0.5), vrm::Longitude(1)), true},
      {"sinusoidal, rotated", sinusoidal(), rotation, nullptr, nullptr, false},
      {"Goode", registered("Goode homolosine"), nullptr, nullptr, nullptr, false},
      {"Mollweide", registered("Mollweide"), nullptr, nullptr, nullptr, true},
      {"Mollweide, scaled", registered("Mollweide"), nullptr, std::make_shared<ScaleTransform>(0.5), nullptr, true},
      {"Bromley", registered("Bromley"), nullptr, nullptr, nullptr, true},
      {"Atlantis", registered("Atlantis"), nullptr, nullptr, nullptr, true},
      {"Robinson", registered("Robinson"), nullptr, nullptr, nullptr, true},
      {"Robinson spline", RobinsonOfStyle(1), nullptr, nullptr, nullptr, true},
      {"Robinson polynomial", RobinsonOfStyle(2), nullptr, nullptr, nullptr, true},
      {"Eckert IV", registered("Eckert IV"), nullptr, nullptr, nullptr, true},
      {"Eckert VI", registered("Eckert VI"), nullptr, nullptr, nullptr, true},
      {"Wagner IV", registered("Wagner IV"), nullptr, nullptr, nullptr, true},
      {"Boggs", registered("Boggs eumorphic"), nullptr, nullptr, nullptr, true},
      {"orthographic", registered("orthographic"), nullptr, nullptr, nullptr, true},
      {"Lambert azimuthal", registered("Lambert azimuthal equal-area"), nullptr, nullptr, nullptr, true},
      {"stereographic", registered("stereographic"), nullptr, nullptr, nullptr, true},
      {"gnomonic", registered("gnomonic"), nullptr, nullptr, nullptr, true},
      {"Airy", registered("Airy"), nullptr, nullptr, nullptr, true},
  };
  std::vector<double> phis = {-vrm::piHalf, vrm::piHalf, std::nextafter(vrm::piHalf, 2.0),
                              std::nextafter(vrm::piHalf, 0.0), 0.0, -0.0, 1e-300, 2.0, vrm::Nan};
  for (double phi = -90; phi <= 90; phi += 0.75) phis.push_back(phi * vrm::toRadians);
  // Holds the longitudes and cycles once; the loop over phis writes the latitude into it, so the 0
  // given here is overwritten.
  std::vector<SphericalCycle> row;
  for (const double lambda : {-vrm::pi, vrm::pi, std::nextafter(vrm::pi, 4.0), 0.0, -0.0, 1e-300, 4.0, -7.0,
                              vrm::Nan, vrm::Infinity})
    for (const int32_t cycle : {0, 1, -2}) row.emplace_back(0, lambda, 0, cycle);
  for (double lambda = -180; lambda <= 180; lambda += 1.25) row.emplace_back(0, lambda * vrm::toRadians);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto full = NewFullProjection(r.inner, nullptr);
    if (r.front) full->SetForwardFrontTransform(r.front);
    if (r.back) full->SetForwardBackTransform(r.back);
    // Switched on for every row; without a path it restricts nothing, so it matters to the one row
    // that has a domain.
    full->RestrictDomain(true);
    if (r.domain) full->SetDomainRestrictionPath(r.domain);
    LatitudePart part;
    EXPECT_EQ(full->ForwardLatitudePart(0.3, part), r.splits);
    for (const double phi : phis) {
      for (SphericalCycle& p : row) p.phi = phi;
      // Asked again for each latitude, as part belongs to one phi and serves the whole parallel;
      // where the answer is no there is nothing to compare.
      if (!full->ForwardLatitudePart(phi, part)) continue;
      for (const SphericalCycle& p : row) {
        const Vector2 expected = full->ForwardDirect(p), got = full->ForwardDirectAtLatitude(p, part);
        ASSERT_TRUE(SameBits(got.x, expected.x) && SameBits(got.y, expected.y)) << phi << " " << p.lambda << " " << p.cycle;
      }
    }
  }
}

// The whole sphere's domain takes every valid point without asking its map, and the answer is
// the map's: at the box's edges, just beyond them, at NaN, for the default map, for a ringless
// boundary and, asking the map, for a boundary of rings.
TEST(FullProjectionTest, WholeSphereDomainAnswersAsItsMap) {
  const struct {
    const char* name;
    // Null keeps the default domain; the map built for comparison then uses GlobalBoundary.
    std::shared_ptr<UserPath> path;
  } domains[] = {
      {"default", nullptr},
      {"ringless boundary", GlobalBoundary()},
      {"band", TrapezoidalBoundary(vrm::Latitude(-1.5), vrm::Longitude(-vrm::pi), vrm::Latitude(1.5),
                                   vrm::Longitude(vrm::pi))},
  };
  const double beyond = std::nextafter(vrm::piHalf, 2.0), around = std::nextafter(vrm::pi, 4.0);
  std::vector<SphericalCycle> points;
  // 1.4999 and 1.5001 straddle the band's edge at 1.5, and the nextafter values lie just outside
  // the sphere's box.
  for (const double phi : {-vrm::piHalf, vrm::piHalf, beyond, -beyond, 0.0, -0.0, 1.4999, 1.5001, vrm::Nan})
    for (const double lambda : {-vrm::pi, vrm::pi, around, -around, 0.0, -0.0, 3.0, vrm::Nan})
      points.emplace_back(phi, lambda);
  // A NaN height with good angles, to see that the projection and the map agree on which members
  // make a point invalid.
  points.emplace_back(0.2, 0.3, vrm::Nan, 0);
  for (const auto& d : domains) {
    SCOPED_TRACE(d.name);
    const auto plain = NewFullProjection(std::make_shared<TestAnalyticSinusoidal>(), nullptr);
    const auto full = NewFullProjection(std::make_shared<TestAnalyticSinusoidal>(), nullptr);
    full->RestrictDomain(true);
    if (d.path) full->SetDomainRestrictionPath(d.path);
    // The oracle: a region map asked directly, with the forward taken from the unrestricted
    // projection.
    const auto region = IRegionMap::New(d.path ? d.path : GlobalBoundary());
    for (const SphericalCycle& p : points) {
      const Vector2 expected = region->Inside(p) ? plain->ForwardDirect(p) : Vector2();
      for (const Vector2& a : {full->ForwardDirect(p), (*full)(p, true)})
        ASSERT_TRUE(SameBits(a.x, expected.x) && SameBits(a.y, expected.y)) << p.phi << " " << p.lambda;
    }
  }
}

namespace {
// The rotated, scaled plate carree in long double on the rotation's own double matrix: its root at
// a target by Newton's steps on central differences from a point near it, and its Jacobian there
// inverted (rows: latitude, longitude).
struct LongChain {
  // Taken from the rotation under test, so the root belongs to the chain's actual rounded matrix
  // and not to the ideal angles.
  Matrix33 m;
  long double scale;
  void Forward(long double phi, long double lambda, long double& x, long double& y) const {
    // The same axes as in FormerChainPartials, with longitude coming back as atan2(x, -y).
    const long double a = cosl(phi) * sinl(lambda), b = -cosl(phi) * cosl(lambda), c = sinl(phi);
    const long double vx = a * m.m0 + b * m.m3 + c * m.m6, vy = a * m.m1 + b * m.m4 + c * m.m7,
                      vz = a * m.m2 + b * m.m5 + c * m.m8;
    x = scale * atan2l(vx, -vy);
    y = scale * asinl(std::clamp(vz, -1.0L, 1.0L));
  }
  // near must be close to the root, as the steps have no damping or fallback; the answer is false
  // if they run off to infinity or NaN. inverse holds the matrix of the last step, evaluated just
  // before the final move.
  bool Root(const Vector2& v, const SphericalCycle& near, long double& phi, long double& lambda,
            long double inverse[4]) const {
    phi = near.phi, lambda = near.lambda;
    // turn is how far x jumps across the antimeridian, 2 pi times the scale: 15.708 for scale 2.5.
    const long double h = 1e-10L, turn = 2 * scale * 3.14159265358979323846264338327950288L;
    for (int step = 0; step < 8; ++step) {
      long double x, y, xp, yp, xm, ym, xl, yl, xk, yk;
      Forward(phi, lambda, x, y);
      Forward(phi + h, lambda, xp, yp);
      Forward(phi - h, lambda, xm, ym);
      Forward(phi, lambda + h, xl, yl);
      Forward(phi, lambda - h, xk, yk);
      // A difference in x taken across the antimeridian is off by a turn: with scale 2.5, 15.7
      // becomes -0.008. The sign of turn cancels, so a negative scale works too.
      const auto unwrap = [&](long double d) { return d - turn * std::round(d / turn); };
      const long double a = unwrap(xp - xm) / (2 * h), b = unwrap(xl - xk) / (2 * h), c = (yp - ym) / (2 * h),
                        d = (yl - yk) / (2 * h), det = a * d - b * c;
      const long double rx = unwrap(v.x - x), ry = v.y - y;
      inverse[0] = d / det, inverse[1] = -b / det, inverse[2] = -c / det, inverse[3] = a / det;
      phi += inverse[0] * rx + inverse[1] * ry;
      lambda += inverse[2] * rx + inverse[3] * ry;
    }
    return std::isfinite(phi) && std::isfinite(lambda);
  }
};
}  // namespace

// The chain's inverse (the scale undone, the plate carree's own inverse, the rotation turned back)
// against the former one, the inverter on the chain's partials alone, along the scan lines of the
// images of a half-degree grid of the rotated frame, with the rows near and at the rotated poles
// and the columns at and next to the rotated antimeridian: NaN where it was, each image within the
// inverse bound, and where the bits differ each coordinate no farther from the long-double root
// than the former one, plus 2 ulp and the angle by which an image within the inverter's exactness
// bound moves it (the former answers stop anywhere within it).
TEST(FullProjectionTest, ChainInverseStaysNearTheFormerAnswers) {
  const struct {
    double lambda0, phi0, gamma, scale;
  } rows[] = {{0.35, 0.7, 0.4, 2.5}, {-1.2, -0.3, 2.0, -0.75}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.scale);
    const auto rotation = std::make_shared<CoordinateRotation>(vrm::Longitude(r.lambda0), vrm::Latitude(r.phi0),
                                                               vrm::Radians(r.gamma));
    const auto full = NewFullProjection(std::make_shared<NumericPlateCarree>(true), nullptr);
    full->SetForwardFrontTransform(rotation);
    full->SetForwardBackTransform(std::make_shared<ScaleTransform>(r.scale));
    auto factory = std::make_shared<FullTreeFactory>();
    factory->full = full;
    // This one searches with the partials alone and does not use the chain's closed steps.
    const TransformationInverter former(*full, factory, full->ChainedPartials());
    const LongChain chain{rotation->Matrix(), r.scale};
    std::vector<double> phis, lambdas;
    for (double phi = -90; phi <= 90; phi += 0.5) phis.push_back(phi * vrm::toRadians);
    // Rows from 2 degrees down to 1e-5 degrees short of either pole, where small image errors move
    // the longitude a great deal.
    for (const double phi : {89.99, 89.999, 90 - 1e-5, 88.0}) {
      phis.push_back(phi * vrm::toRadians);
      phis.push_back(-phi * vrm::toRadians);
    }
    for (double lambda = -180; lambda <= 180; lambda += 0.5) lambdas.push_back(lambda * vrm::toRadians);
    for (const double off : {1e-12, 1e-9, 1e-7, 1e-3}) {
      lambdas.push_back(vrm::pi - off);
      lambdas.push_back(off - vrm::pi);
    }
    int failures = 0;
    for (const double phi : phis)
      for (const double lambda : lambdas) {
        // The wrapped plate carree has x = lambda and y = phi, so these are the scaled images of
        // the rotated-frame grid.
        const Vector2 v(r.scale * lambda, r.scale * phi);
        const SphericalCycle is = (*full)(v), was = former(v);
        bool ok = is.IsNan() == was.IsNan() && (is.IsNan() || WithinInverseBound((*full)(is), v));
        const bool same = SameBits(is.phi, was.phi) && SameBits(is.lambda, was.lambda);
        long double rootPhi = 0, rootLambda = 0, inverse[4];
        // On the pole rows every longitude is the root's.
        if (ok && !same && !is.IsNan() && std::fabs(phi) < vrm::piHalf && chain.Root(v, is, rootPhi, rootLambda, inverse)) {
          // The inverter may stop at an image this far off, a bound that grows with the target
          // beyond length 1.
          const double exact = kExactImageBound * std::max(1.0, v.Length());
          const double movedPhi = exact * double(fabsl(inverse[0]) + fabsl(inverse[1]));
          const double movedLambda = exact * double(fabsl(inverse[2]) + fabsl(inverse[3]));
          // The difference is signed: an answer closer to the root than the former one passes, and
          // one farther away is held to the allowance.
          ok = std::fabs(is.phi - rootPhi) - std::fabs(was.phi - rootPhi) <= 2 * projection_checks::UlpOf(rootPhi) + movedPhi;
          // At the geographic poles longitude has no meaning, so it is not compared where the
          // cosine is 1e-9 or less.
          if (cosl(rootPhi) > 1e-9) {
            // remainder folds whole turns, so -pi and pi count as the same longitude.
            const auto off = [&](double l) { return std::fabs(std::remainder(double(l - rootLambda), vrm::twoPi)); };
            ok = ok && off(is.lambda) - off(was.lambda) <= 2 * projection_checks::UlpOf(rootLambda) + movedLambda;
          }
        }
        // All failures are counted but at most five are printed; 17 digits identify a double
        // exactly.
        if (!ok && ++failures <= 5)
          ADD_FAILURE() << std::setprecision(17) << v.x << " " << v.y << ": " << is.phi << " " << is.lambda
                        << " was " << was.phi << " " << was.lambda << ", root " << double(rootPhi) << " "
                        << double(rootLambda);
      }
    EXPECT_EQ(failures, 0);
  }
}
