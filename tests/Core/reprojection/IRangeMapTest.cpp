/*
 * Drives the range map machinery through a stub whose projection is trivial: plane x is longitude
 * and plane y is latitude, so expected results can be worked out by hand. Query maps written as
 * rows of digits feed the lookups by pixel and by user point, while work maps in the same notation
 * feed the construction passes that draw, fill, pare, crop and intersect. The stub counts its
 * inverse projections, so a test can state how many a call needed. Passes over whole maps are
 * compared with plain loops over the same random pixels. Most passes change their work map in
 * place, so call order within a test matters.
 */
#include "IRangeMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>

#include "IBoundingPixels.h"
#include "PixelMap.h"
#include "FullProjection.h"
#include "TestProjections.h"
#include "UserPath.h"

using IRegionMap::Terior;

namespace {

typedef std::function<SphericalCycle(const Vector2&)> Inverse;

// The plane is (longitude, latitude) in radians unless a test supplies its own inverse.
SphericalCycle PlainInverse(const Vector2& p) { return SphericalCycle(p.y, p.x); }

// A concrete map with just enough behaviour to run the base class. Plane, user and device space
// coincide unless matrices are given, because both default to the identity. The using declarations
// make construction steps public, so that each can be tested alone on a small work map.
class StubMap : public IRangeMap::RangeMap {
 public:
  StubMap(std::shared_ptr<PixelMap<2>> q, const GraphicsMatrix& m = GraphicsMatrix(),
          const GraphicsMatrix& u = GraphicsMatrix(), std::shared_ptr<const UserPath> boundary = GlobalBoundary(),
          std::shared_ptr<const IBoundingPixels::Class> bp = nullptr, Inverse inverse = PlainInverse)
      : RangeMap(m, u, std::move(boundary), std::move(q), std::move(bp)), fInverse(std::move(inverse)) {}
  // Counts inversions made with and without a context alike. It is mutable because both operators
  // are const.
  mutable int inversions = 0;
  using RangeMap::CropBounds;
  using RangeMap::FillBounds;
  using RangeMap::HandledUnknownPixel;
  using RangeMap::InitializeMap;
  using RangeMap::IntersectMaps;
  using RangeMap::PareSpurious;
  using RangeMap::SetUserMatrix;
  // Round trips of the construction-time projection land this far off in device x.
  double roundTripOffset = 0;
  // The answer of InDomain for all points; false stands for a projection that cannot show the
  // point.
  bool inDomain = true;

 protected:
  using RangeMap::operator();
  // The offset is added here and not in the overload taking a context, so it disturbs construction
  // steps while lookups through a context stay exact.
  Vector2 operator()(const SphericalCycle& s, bool) const override {
    return Vector2(s.lambda + roundTripOffset, s.phi);
  }
  SphericalCycle operator()(const Vector2& p, bool) const override {
    ++inversions;
    return fInverse(p);
  }
  bool InDomain(const SphericalCycle&, bool) const override { return inDomain; }
  SphericalCycle operator()(IRangeMap::ContextImpl&, const Vector2& p, bool) const override {
    ++inversions;
    return fInverse(p);
  }
  Vector2 operator()(IRangeMap::ContextImpl&, const SphericalCycle& s, bool) const override {
    return Vector2(s.lambda, s.phi);
  }
  double LeftImpl() const override { return 0; }
  double RightImpl() const override { return 0; }
  double TopImpl() const override { return 0; }
  double BottomImpl() const override { return 0; }
  double HorizontalIncrementImpl() const override { return 1; }
  double VerticalIncrementImpl() const override { return 1; }
  void MarginsImpl(unsigned& l, unsigned& t, unsigned& r, unsigned& b) const override { l = t = r = b = 0; }
  // The context carries no projections. That is enough here because the stub's own operators do
  // the projecting and ignore the context they are given.
  std::shared_ptr<IRangeMap::Context> NewContextImpl() const override {
    return std::make_shared<IRangeMap::ContextImpl>(nullptr, nullptr);
  }
  std::shared_ptr<IRangeMap::Context> NewContextImpl(std::shared_ptr<IFullProjection>) const override {
    return NewContextImpl();
  }

 private:
  Inverse fInverse;
};

// A query map from rows of Terior digits.
std::shared_ptr<PixelMap<2>> Query(std::vector<std::string> rows) {
  // The first row sets the width, so there must be at least one row and no later row may be
  // longer. The digits are 0 unknown, 1 exterior, 2 interior and 3 edge.
  auto q = std::make_shared<PixelMap<2>>(unsigned(rows[0].size()), unsigned(rows.size()));
  for (unsigned y = 0; y < rows.size(); ++y)
    for (unsigned x = 0; x < rows[y].size(); ++x) q->Set(x, y, rows[y][x] - '0');
  return q;
}

// Answers 0.25 for any point and remembers the point, so a test can tell both that it was
// consulted and with which coordinates.
class FixedFraction : public IBoundingPixels::Class {
 public:
  mutable Vector2 asked;

 protected:
  UnitInterval InteriorFractionImpl(const Vector2& p) const override {
    asked = p;
    return UnitInterval(0.25);
  }
};

}  // namespace

TEST(RangeMapErrors, Texts) {
  const char* const texts[] = {"IRangeMapError: UnknownTerior",
                               "IRangeMapError: Illegal point encountered",
                               "IRangeMapError: Can't allocate memory for the map",
                               "IRangeMapError: Can't find map interior",
                               "IRangeMapError: The map is too big",
                               "IRangeMapError: The constructed FreeRangeMap doesn't match requested size",
                               "IRangeMapError: The supplied boundary is incoherent",
                               "IRangeMapError: unknown error"};
  // Code 7 already has the text used for codes beyond the table, which is why 1000 gives the same
  // words.
  for (uint32_t code = 0; code < 8; ++code) EXPECT_STREQ(IRangeMap::Error(code).what(), texts[code]);
  EXPECT_STREQ(IRangeMap::Error(1000).what(), "IRangeMapError: unknown error");
  EXPECT_STREQ(PixelMapError(6).what(), "PixelMapError: ComparingDifferentIteratorTypes");
  EXPECT_STREQ(PixelMapError(99).what(), "PixelMapError: unknown error");
}

TEST(RangeMapQueries, UserPointsRoundTiesToEvenAndNanIsExterior) {
  // With identity matrices user x is the pixel column. 2.5 lies between columns 2 and 3 and goes
  // to the even 2, an exterior pixel; 3.5 goes to 4, the edge pixel.
  StubMap map(Query({"12123"}));
  auto ctx = map.NewContext();
  EXPECT_EQ(map.GetTerior(Vector2(2.5, 0)), Terior::Exterior);  // pixel 2
  EXPECT_EQ(map.GetTerior(Vector2(3.5, 0)), Terior::Edge);      // pixel 4
  EXPECT_EQ(map.GetTerior(Vector2(1.4, 0.4)), Terior::Interior);
  // Recognizable start values: they must survive the failing call with a NaN coordinate, which
  // writes neither index.
  unsigned x = 77, y = 88;
  EXPECT_EQ(map.GetTerior(Vector2(vrm::Nan, 0)), Terior::Exterior);
  EXPECT_FALSE(map.UserToPixel(*ctx, Vector2(0, vrm::Nan), x, y));
  EXPECT_EQ(x, 77u);
  EXPECT_EQ(y, 88u);
  // -0.3 rounds to row 0, so a point slightly above the first row's centre still belongs to the
  // grid.
  EXPECT_TRUE(map.UserToPixel(*ctx, Vector2(1.2, -0.3), x, y));
  EXPECT_EQ(x, 1u);
  EXPECT_EQ(y, 0u);
}

// Points off the grid share one class, found by walking the diagonal from (0, 0) and then on along
// the last row. The first exterior or interior pixel decides: met before an edge it gives its own
// class, met after an edge it gives the opposite one. In the third case the walk meets 3 and then
// 1, so the outside is interior. If neither class turns up, the answer is exterior.
TEST(RangeMapQueries, OuterClassFollowsTheDiagonal) {
  struct Case {
    std::vector<std::string> rows;
    Terior outer;
  } cases[] = {
      {{"12", "22"}, Terior::Exterior},          // exterior at the corner
      {{"3222", "0222", "0022"}, Terior::Exterior},  // edge then interior
      {{"3222", "0122"}, Terior::Interior},      // edge then exterior
      {{"0333", "3303"}, Terior::Exterior},      // only unknown and edge: (0,0), (1,1), (2,1), (3,1)
      {{"2111"}, Terior::Interior},
  };
  for (const Case& c : cases) {
    StubMap map(Query(c.rows));
    // Width() is the first column past the grid, so this and the next lookups step off it to the
    // right, the bottom and the left.
    EXPECT_EQ(map.GetTerior(map.Width(), 0), c.outer) << c.rows[0];
    EXPECT_EQ(map.GetTerior(0, map.Height() + 5), c.outer) << c.rows[0];
    EXPECT_EQ(map.GetTerior(Vector2(-1, 0)), c.outer) << c.rows[0];
    // Beyond the 32-bit range, infinities included, the point is outside the grid.
    EXPECT_EQ(map.GetTerior(Vector2(1e300, 0)), c.outer) << c.rows[0];
    EXPECT_EQ(map.GetTerior(Vector2(0, -vrm::Infinity)), c.outer) << c.rows[0];
  }
}

TEST(RangeMapQueries, ClassTestsAndFractions) {
  auto fraction = std::make_shared<FixedFraction>();
  // User y up: U flips y.
  StubMap map(Query({"0123"}), GraphicsMatrix(), GraphicsMatrix(1, 0, 0, -1, 0, 0), GlobalBoundary(), fraction);
  // An unknown pixel answers false to all three questions and has fraction 0. An edge pixel
  // answers true to all three, being possibly inside and possibly outside.
  struct Case {
    unsigned x;
    bool inMaybe, outMaybe, edge;
    double fraction;
  } cases[] = {{0, false, false, false, 0.0}, {1, false, true, false, 0.0}, {2, true, false, false, 1.0},
               {3, true, true, true, 0.25}};
  for (const Case& c : cases) {
    // The flip turns user y -0.1 into device y 0.1, and x + 0.2 rounds back to x, so pixel and
    // user forms must agree on the same pixel.
    const Vector2 user(c.x + 0.2, -0.1);
    EXPECT_EQ(map.InsideMaybe(c.x, 0), c.inMaybe) << c.x;
    EXPECT_EQ(map.InsideMaybe(user), c.inMaybe) << c.x;
    EXPECT_EQ(map.OutsideMaybe(c.x, 0), c.outMaybe) << c.x;
    EXPECT_EQ(map.OutsideMaybe(user), c.outMaybe) << c.x;
    EXPECT_EQ(map.Edge(c.x, 0), c.edge) << c.x;
    EXPECT_EQ(map.Edge(user), c.edge) << c.x;
    EXPECT_EQ(map.PixelFraction(c.x, 0), c.fraction) << c.x;
    EXPECT_EQ(map.PixelFraction(user), c.fraction) << c.x;
  }
  // The fraction of an edge user point is asked at its unrounded device point.
  map.PixelFraction(Vector2(3.2, -0.1));
  // Exact comparison is intended: a point rounded to the pixel centre would arrive here as (3, 0).
  EXPECT_EQ(fraction->asked.x, 3.2);
  EXPECT_EQ(fraction->asked.y, 0.1);
}

TEST(RangeMapQueries, Matrices) {
  // m takes the plane to user space and u takes user space to the device. The point (0.7, -2.25)
  // used below becomes user (2.4, -7.75) and then device (-2.1, 15.25), so applying the two in the
  // wrong order would show.
  const GraphicsMatrix m(2, 0, 0, 3, 1, -1), u(1, 0, 0, -1, -4.5, 7.5);
  StubMap map(Query({"2"}), m, u);
  using K = IRangeMap::MatrixKind;
  EXPECT_EQ(map.GetMatrix(K::User, false), m);
  EXPECT_EQ(map.GetMatrix(K::UserToDevice, true), !u);
  const Vector2 p(0.7, -2.25);
  const Vector2 d = map.GetMatrix(K::PlaneToDevice, false).Apply(p);
  EXPECT_DOUBLE_EQ(d.x, u.Apply(m.Apply(p)).x);
  EXPECT_DOUBLE_EQ(d.y, u.Apply(m.Apply(p)).y);
  const Vector2 back = map.GetMatrix(K::PlaneToDevice, true).Apply(d);
  EXPECT_NEAR(back.x, p.x, 1e-15);
  EXPECT_NEAR(back.y, p.y, 1e-15);
  for (bool inverse : {false, true}) {
    // Kinds outside the enumeration yield the identity in both directions instead of failing.
    EXPECT_EQ(map.GetMatrix(K(3), inverse), GraphicsMatrix());
    EXPECT_EQ(map.GetMatrix(K(-1), inverse), GraphicsMatrix());
  }
}

TEST(RangeMapInside, InteriorAndEdgeUserPoints) {
  // Device = user; plane = user / 10, so pixel 1 shows longitude 0.1.
  StubMap map(Query({"1233"}), GraphicsMatrix(10, 0, 0, 10, 0, 0));
  auto ctx = map.NewContext();
  // Starts away from any expected answer, so the checks below see what the call wrote.
  SphericalCycle where(5, 5);
  EXPECT_TRUE(map.Inside(*ctx, Vector2(1, 0), &where));
  EXPECT_DOUBLE_EQ(where.lambda, 0.1);
  // Pixel 2 is an edge, so the point itself has to be inverted and tested against the boundary;
  // the global boundary accepts it.
  EXPECT_TRUE(map.Inside(*ctx, Vector2(2, 0), &where));
  EXPECT_DOUBLE_EQ(where.lambda, 0.2);
  // On failure the position is overwritten, not left alone: both angles become NaN and the height
  // 0.
  EXPECT_FALSE(map.Inside(*ctx, Vector2(0, 0), &where));
  EXPECT_TRUE(std::isnan(where.phi) && std::isnan(where.lambda));
  EXPECT_EQ(where.height, 0);
  // Pixel to user of an edge pixel is the precise test of its centre.
  Vector2 user;
  EXPECT_TRUE(map.PixelToUser(*ctx, 3, 0, user));
  EXPECT_EQ(user.x, 3);
  Vector2 untouched(9, 9);
  // Unlike the position from Inside, the user point of a failing call keeps its old value.
  EXPECT_FALSE(map.PixelToUser(*ctx, 0, 0, untouched));
  EXPECT_EQ(untouched.x, 9);

  // Edge user point inverting outside the boundary.
  StubMap outside(Query({"33"}), GraphicsMatrix(), GraphicsMatrix(), NullBoundary());
  auto octx = outside.NewContext();
  EXPECT_FALSE(outside.Inside(*octx, Vector2(1, 0), &where));
  EXPECT_TRUE(std::isnan(where.phi) && std::isnan(where.lambda));
  unsigned x = 5, y = 5;
  EXPECT_FALSE(outside.UserToPixel(*octx, Vector2(1, 0), x, y));
  EXPECT_EQ(x, 1u);  // written even though the precise test fails
  EXPECT_EQ(y, 0u);
}

TEST(RangeMapInside, EdgePixelsAlwaysAnswerTrue) {
  // Every inverse has a NaN height: the answer is still true, with the last sub-sample (-0.49, 0).
  StubMap invalid(Query({"333"}), GraphicsMatrix(), GraphicsMatrix(), GlobalBoundary(), nullptr,
                  [](const Vector2& p) { return SphericalCycle(p.y, p.x, vrm::Nan, 0); });
  auto ctx = invalid.NewContext();
  SphericalCycle where;
  // The inverse is tried at the pixel's centre and then at eight sub-samples around it, nine
  // inversions in all. With none valid the last one tried is kept, at plane x = 1 - 0.49.
  EXPECT_TRUE(invalid.Inside(*ctx, 1, 0, &where, true));
  EXPECT_DOUBLE_EQ(where.lambda, 1 - 0.49);
  EXPECT_TRUE(std::isnan(where.height));
  EXPECT_EQ(invalid.inversions, 9);

  // Without the range check an invalid centre that round-trips is accepted.
  invalid.inversions = 0;
  // The flag turns the range check off, so the NaN height no longer counts against the centre and
  // a single inversion is enough.
  EXPECT_TRUE(invalid.Inside(*ctx, 1, 0, &where, false));
  EXPECT_EQ(invalid.inversions, 1);
  EXPECT_DOUBLE_EQ(where.lambda, 1);

  // Only x <= 0.8 is valid: the centre at 1 fails, (-0.49, -0.49) is accepted,
  // three halvings towards the centre end at the last midpoint.
  StubMap partial(Query({"333"}), GraphicsMatrix(), GraphicsMatrix(), GlobalBoundary(), nullptr,
                  [](const Vector2& p) { return SphericalCycle(p.y, p.x, p.x <= 0.8 ? 0.0 : vrm::Nan, 0); });
  auto pctx = partial.NewContext();
  // The search keeps halving while the squared gap is 0.01 or more. After the second midpoint the
  // gap is 0.1225 on each axis, and 2 * 0.1225^2 is about 0.030, so a third is taken; then 0.06125
  // gives about 0.0075 and it stops. The last midpoint is reported even though its own x, 0.81625,
  // is above 0.8.
  EXPECT_TRUE(partial.Inside(*pctx, 1, 0, &where, true));
  // Midpoints: -0.245 (ok), -0.1225 (fails), -0.18375 (fails) -> |hi - lo|^2 < 0.01: the last midpoint.
  EXPECT_DOUBLE_EQ(where.lambda, 1 - 0.18375);
  // Both offsets shrink together, so latitude carries the same offset from row 0 as longitude does
  // from column 1.
  EXPECT_DOUBLE_EQ(where.phi, -0.18375);

  // An exterior pixel fails with the failure value; a context of another kind is a bad cast.
  StubMap ext(Query({"13"}));
  auto ectx = ext.NewContext();
  where = SphericalCycle(1, 1);
  // The position was set to (1, 1) just before, so the NaN comes from this call and not from an
  // earlier one.
  EXPECT_FALSE(ext.Inside(*ectx, 0, 0, &where, true));
  EXPECT_TRUE(std::isnan(where.phi));
  // Derives from the public context interface but not from the ContextImpl that the map casts to.
  // Pixel 1 is an edge, so answering needs the context's projection.
  struct OtherContext : IRangeMap::Context {
    std::shared_ptr<IFullProjection> GetBoundaryProjectionImpl() const override { return nullptr; }
    std::shared_ptr<IFullProjection> GetContentProjectionImpl() const override { return nullptr; }
  } other;
  EXPECT_THROW(ext.Inside(other, 1, 0, nullptr, true), std::bad_cast);
}

TEST(RangeMapQueries, HugeDeviceCoordinatesBecomeTheUndefinedIndex) {
  StubMap map(Query({"21"}));  // outer class interior
  auto ctx = map.NewContext();
  unsigned x = 0, y = 0;
  // The call succeeds because points off the grid take the outer class, interior here. x becomes
  // INT32_MIN seen as unsigned, while y is converted separately and stays 0.
  EXPECT_TRUE(map.UserToPixel(*ctx, Vector2(1e300, 0), x, y));
  EXPECT_EQ(x, 0x80000000u);
  EXPECT_EQ(y, 0u);
  EXPECT_TRUE(map.UserToPixel(*ctx, Vector2(vrm::Infinity, 0), x, y));  // 0 * inf makes y NaN too
  EXPECT_EQ(x, 0x80000000u);
  EXPECT_EQ(y, 0x80000000u);
  // A negative column wraps modulo 2^32; casting back to a signed type recovers -3.
  EXPECT_TRUE(map.UserToPixel(*ctx, Vector2(-3, 0), x, y));
  EXPECT_EQ(int32_t(x), -3);
}

namespace {

// Spreads the parameters evenly over 0 to 1. A single point gets parameter 0, which avoids
// dividing by zero.
ParameterVectorListPtr Samples(std::vector<Vector2> points) {
  auto run = std::make_shared<ParameterVectorList>();
  for (std::size_t i = 0; i < points.size(); ++i)
    run->push_back(ParameterVector(UnitInterval(points.size() > 1 ? double(i) / (points.size() - 1) : 0.0),
                                   points[i]));
  return run;
}

// Uses the digits of Query, plus 7 for a domain edge. The low two bits of 7 are 3, so it still
// reads as an edge when reduced to a query code.
std::shared_ptr<IRangeMap::WorkMap> Work(std::vector<std::string> rows) {
  auto m = std::make_shared<IRangeMap::WorkMap>(unsigned(rows[0].size()), unsigned(rows.size()));
  for (unsigned y = 0; y < rows.size(); ++y)
    for (unsigned x = 0; x < rows[y].size(); ++x) m->Set(x, y, rows[y][x] - '0');
  return m;
}

// The reverse of Work, so a whole map can be compared, and printed on failure, as text.
std::vector<std::string> Rows(const IRangeMap::WorkMap& m) {
  std::vector<std::string> rows(m.Height(), std::string(m.Width(), '0'));
  for (unsigned y = 0; y < m.Height(); ++y)
    for (unsigned x = 0; x < m.Width(); ++x) rows[y][x] = char('0' + m.Get(x, y));
  return rows;
}

}  // namespace

TEST(RangeQuantization, QuantizeAppendsRoundedMidpoints) {
  using IRangeMap::DiscreteCoord;
  ParameterVectorListArray runs{Samples({{7, 7}}), Samples({{2, -2}, {3, -3}, {vrm::Nan, 0}})};
  std::vector<DiscreteCoord> out;
  // The one-point run has no segment and adds nothing. The segment from (2, -2) to (3, -3) has
  // midpoint (2.5, -2.5), which rounds to the even pair (2, -2). In the next one x is NaN, and
  // that makes both coordinates undefined although y alone would be a plain number.
  IRangeMap::QuantizingMap::Quantize(runs, &out, nullptr, nullptr);
  EXPECT_EQ(out, (std::vector<DiscreteCoord>{{2, -2}, {INT32_MIN, INT32_MIN}}));
  // A midpoint beyond the 32-bit range is the undefined index, never an undefined conversion.
  out.clear();
  IRangeMap::QuantizingMap::Quantize({Samples({{1e12, 0}, {vrm::Infinity, 0}})}, &out, nullptr, nullptr);
  EXPECT_EQ(out[0].x, INT32_MIN);
}

TEST(RangeQuantization, UserMatrixPutsTheCornerOnThePixelCorner) {
  StubMap map(Query({"2"}));
  const GraphicsMatrix m(2, 0, 0, 2, 10, 20);
  // The corner (-3, 4) is user (4, 28), so device x must be user x - 4.5 and device y must be 27.5
  // - user y. Plane (-2.5, 3.5) is user (5, 27) and lands on (0.5, 0.5).
  map.SetUserMatrix(m, Vector2(-3, 4));
  const Vector2 d = map.Map(Vector2(-3, 4));
  EXPECT_DOUBLE_EQ(d.x, -0.5);
  EXPECT_DOUBLE_EQ(d.y, -0.5);
  const Vector2 below = map.Map(Vector2(-2.5, 3.5));  // plane y up, device y down
  EXPECT_DOUBLE_EQ(below.x, 0.5);
  EXPECT_DOUBLE_EQ(below.y, 0.5);
  const Vector2 back = map.GetDeviceToUserMatrix().Apply(map.GetUserToDeviceMatrix().Apply(Vector2(1.25, -7)));
  EXPECT_DOUBLE_EQ(back.x, 1.25);
  EXPECT_DOUBLE_EQ(back.y, -7);
}

TEST(RangeQuantization, EdgeCodesAndWholeGlobeBoundaries) {
  auto m = Work({"1020"});
  const std::vector<IRangeMap::DiscreteCoord> all{{0, 0}, {1, 0}, {2, 0}, {-1, 0}, {9, 0}, {INT32_MIN, INT32_MIN}};
  // Points off the grid, the undefined index among them, are skipped. With the last argument false
  // an exterior pixel is kept, so pixel 0 stays 1 while pixels 1 and 2 become 7; with true, as
  // below, exterior pixels are overwritten too.
  IRangeMap::QuantizingMap::Pixelize(m.get(), all, 7, false);
  EXPECT_EQ(Rows(*m), (std::vector<std::string>{"1770"}));
  IRangeMap::QuantizingMap::Pixelize(m.get(), all, 3, true);
  EXPECT_EQ(Rows(*m), (std::vector<std::string>{"3330"}));

  StubMap map(Query({"2"}));
  auto curve = std::make_shared<IRangeMap::RangeCurve>(&map);
  Vector2 low, high;
  auto w = Work({"00", "00"});
  // The global boundary has no outline to draw. NaN extents say that the boundary sets no limit,
  // whereas the null boundary below returns the empty extent.
  map.DrawDomainBounds(w.get(), GlobalBoundary(), curve, &low, &high, true, nullptr);
  EXPECT_TRUE(low.IsNan() && high.IsNan());
  EXPECT_EQ(Rows(*w), (std::vector<std::string>{"00", "00"}));
  map.DrawDomainBounds(w.get(), NullBoundary(), curve, &low, &high, true, nullptr);
  // An empty extent starts inverted, so that any point would replace it. low holds the smallest x
  // and the largest y, high the largest x and the smallest y.
  EXPECT_EQ(low.x, vrm::Infinity);
  EXPECT_EQ(low.y, -vrm::Infinity);
  EXPECT_EQ(high.x, -vrm::Infinity);
  EXPECT_EQ(high.y, vrm::Infinity);
  EXPECT_EQ(Rows(*w), (std::vector<std::string>{"00", "00"}));
}

// An unknown pixel is judged by how far its centre moves when inverted and projected again. A
// small squared distance makes it interior and a large one exterior; between them, as at 1 and
// 2.25, the pixel stays unknown and false tells the caller that it is undecided.
TEST(RangeQuantization, UnknownPixelProbes) {
  struct Case {
    double offset;
    bool handled;
    char code;
  } cases[] = {{0.5, true, '2'}, {1.0, false, '0'}, {1.5, false, '0'}, {1.6, true, '1'}, {0.0, true, '2'}};
  for (const Case& c : cases) {
    StubMap map(Query({"2"}));
    map.roundTripOffset = c.offset;  // squared distances 0.25, 1, 2.25, 2.56, 0
    auto w = Work({"000", "030"});
    EXPECT_EQ(map.HandledUnknownPixel(*w, Rect2(), false, GlobalBoundary(), 0, 0), c.handled) << c.offset;
    // The probe is at (0, 0), but the code spreads through connected unknown pixels, so the entire
    // row changes.
    EXPECT_EQ(Rows(*w)[0], std::string(3, c.code)) << c.offset;
  }
  // In range but outside the boundary, or outside the domain: exterior.
  StubMap map(Query({"2"}));
  auto w = Work({"0"});
  EXPECT_TRUE(map.HandledUnknownPixel(*w, Rect2(), false, NullBoundary(), 0, 0));
  EXPECT_EQ(Rows(*w)[0], "1");
  // With no boundary given, the domain test alone decides. The work map is rebuilt because the
  // call before has already coloured it.
  map.inDomain = false;
  w = Work({"0"});
  map.HandledUnknownPixel(*w, Rect2(), false, nullptr, 0, 0);
  EXPECT_EQ(Rows(*w)[0], "1");
}

TEST(RangeQuantization, CropRectangleClassifiesWithoutProjecting) {
  StubMap map(Query({"2"}));
  auto w = Work({"00300", "00300"});
  // Plane x = device x: the rectangle's border at x = 1 touches the left region's probe column.
  map.FillBounds(*w, GlobalBoundary(), false, Rect2(1, 5, 4, -5));
  EXPECT_EQ(map.inversions, 0);
  EXPECT_EQ(Rows(*w), (std::vector<std::string>{"11322", "11322"}));
  w = Work({"03000", "03000"});
  map.FillBounds(*w, GlobalBoundary(), false, Rect2(4, -5, 0, 5));  // corners in either order; x = 0 is on the border
  EXPECT_EQ(Rows(*w), (std::vector<std::string>{"23222", "23222"}));
}

TEST(RangeQuantization, ParingSpuriousEdges) {
  StubMap map(Query({"2"}));
  // An edge pixel is spurious when it does not separate interior from exterior. It then takes the
  // class around it, unless it lies on the map's border or is a domain edge that was not asked to
  // be pared.
  struct Case {
    std::vector<std::string> before, after;
    bool pareDomainEdges;
  } cases[] = {
      {{"111", "131", "111"}, {"111", "111", "111"}, false},          // isolated speck
      {{"222", "232", "222"}, {"222", "222", "222"}, false},          // enclosed: interior
      {{"322", "222", "222"}, {"322", "222", "222"}, false},          // on the border: stays edge
      {{"111", "171", "111"}, {"111", "171", "111"}, false},          // domain edge untouched
      {{"111", "171", "111"}, {"111", "111", "111"}, true},
      {{"1111", "1331", "1111"}, {"1111", "1111", "1111"}, false},    // pared in one sweep, one after another
  };
  for (const Case& c : cases) {
    auto w = Work(c.before);
    map.PareSpurious(*w, GlobalBoundary(), false, c.pareDomainEdges);
    EXPECT_EQ(Rows(*w), c.after) << c.before[1];
  }
}

TEST(RangeQuantization, IntersectionAndTransfer) {
  StubMap map(Query({"2"}));
  auto a = Work({"2012", "1320"}), b = Work({"0233", "2101"});
  IRangeMap::WorkMap out(4, 2);
  // Exterior in either map wins, as with 1 and 2 giving 1. Equal codes stay as they are, and the
  // remaining mixed pairs here become edge, as with 2 and 0 giving 3.
  EXPECT_FALSE(map.IntersectMaps(*a, *b, &out));  // b shows what a does not
  EXPECT_EQ(Rows(out), (std::vector<std::string>{"3313", "1131"}));
  // Intersecting a map with itself changes nothing and returns true.
  EXPECT_TRUE(map.IntersectMaps(*a, *a, &out));
  EXPECT_EQ(Rows(out), (std::vector<std::string>{"2012", "1320"}));

  auto to = Work({"0000", "0000"});
  IRangeMap::QuantizingMap::TransferPixels(*a, *Work({"000"}), Terior::Exterior);
  // The source is all exterior but of another size. The target staying unknown shows that maps of
  // different sizes transfer nothing.
  IRangeMap::QuantizingMap::TransferPixels(*Work({"111"}), *to, Terior::Exterior);
  EXPECT_EQ(Rows(*to), (std::vector<std::string>{"0000", "0000"}));
  // Just the exterior pixels of the source are written; its interior and edge pixels leave the
  // target unknown.
  IRangeMap::QuantizingMap::TransferPixels(*a, *to, Terior::Exterior);
  EXPECT_EQ(Rows(*to), (std::vector<std::string>{"0010", "1000"}));
  IRangeMap::QuantizingMap::ReplacePixels(*a, Terior::Interior, Terior::Unknown);
  EXPECT_EQ(Rows(*a), (std::vector<std::string>{"0010", "1300"}));
  // The query map has two bits per pixel, so the domain edge 7 is stored as 7 & 3 = 3, a plain
  // edge.
  auto q = map.ConvertPixMapToQueryMap(*Work({"73"}));
  EXPECT_EQ(q->Get(0, 0), 3);
}

namespace {

// Two maps of the same random codes, their dirty marks cleared.
std::pair<std::shared_ptr<IRangeMap::WorkMap>, std::shared_ptr<IRangeMap::WorkMap>> RandomPair(unsigned w, unsigned h,
                                                                                              uint32_t seed) {
  auto a = std::make_shared<IRangeMap::WorkMap>(w, h), b = std::make_shared<IRangeMap::WorkMap>(w, h);
  const unsigned char codes[] = {0, 1, 2, 3, 7};
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps, so the sequence is the same on each run. The code is taken from
      // the upper half because the low bits of such a generator repeat quickly.
      seed = seed * 1664525u + 1013904223u;
      const unsigned char c = codes[(seed >> 16) % 5];
      a->Set(x, y, c);
      b->Set(x, y, c);
    }
  // Filling may leave marks of its own. Clearing them means that a later comparison sees just the
  // marks of the pass under test.
  a->GetAndClearDirtyState();
  b->GetAndClearDirtyState();
  return {a, b};
}

// Gathers the pixels into one flag so that a mismatch gives one message, not thousands. Reading
// the dirty state also clears it in both maps, so marks can be compared once per pass.
template <unsigned bits>
void ExpectSameMaps(PixelMap<bits>& got, PixelMap<bits>& want, const std::string& what) {
  bool same = true;
  for (unsigned y = 0; y < want.Height(); ++y)
    for (unsigned x = 0; x < want.Width(); ++x) same = same && got.Get(x, y) == want.Get(x, y);
  EXPECT_TRUE(same) << what;
  EXPECT_EQ(*got.GetAndClearDirtyState(), *want.GetAndClearDirtyState()) << what;
}

}  // namespace

// The passes over whole maps work a storage word or a band of rows at a time; they give
// what one pixel at a time gives, pixels and dirty tiles, at the borders of words, tiles
// and bands too.
TEST(RangeQuantization, WholeMapPassesMatchPixelByPixel) {
  using IRangeMap::WorkMap;
  StubMap map(Query({"2"}));
  // Scales, shears and shifts at once, so mixing up axes or corners in the extents below would
  // change the result.
  map.SetUserMatrix(GraphicsMatrix(3, 0.5, -0.25, 2, 0.1, 0.7), Vector2(-1, 2));
  // Includes widths and heights at and just past powers of two, such as 8 x 64 and 256 x 129, so
  // rows and bands end both full and with a few pixels left over.
  const unsigned sizes[][2] = {{1, 1}, {7, 3}, {8, 64}, {130, 65}, {203, 150}, {256, 129}};
  uint32_t seed = 11;
  for (const auto& size : sizes) {
    const unsigned w = size[0], h = size[1];
    const std::string what = std::to_string(w) + " x " + std::to_string(h);
    // The reference order, row by row and left to right. The extents depend on it, because the
    // first of two equal values is kept.
    const auto each = [&](const std::function<void(unsigned, unsigned)>& f) {
      for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) f(x, y);
    };
    for (const Terior from : {Terior::Unknown, Terior::Interior, Terior::Edge}) {
      auto [got, want] = RandomPair(w, h, ++seed);
      IRangeMap::QuantizingMap::ReplacePixels(*got, from, Terior::Exterior);
      each([&](unsigned x, unsigned y) {
        if (want->Get(x, y) == uint8_t(from)) want->SetAndMark(x, y, uint8_t(Terior::Exterior));
      });
      ExpectSameMaps(*got, *want, "replace " + what);

      // The seed advances between the pairs, so source and target differ and a pixel copied
      // wrongly can be seen.
      auto [source, unused] = RandomPair(w, h, ++seed);
      auto [to, expected] = RandomPair(w, h, ++seed);
      IRangeMap::QuantizingMap::TransferPixels(*source, *to, from);
      each([&](unsigned x, unsigned y) {
        if (source->Get(x, y) == uint8_t(from)) expected->SetAndMark(x, y, uint8_t(from));
      });
      ExpectSameMaps(*to, *expected, "transfer " + what);
    }

    auto [pixels, same] = RandomPair(w, h, ++seed);
    const auto query = map.ConvertPixMapToQueryMap(*pixels);
    PixelMap<2> expected(w, h);
    each([&](unsigned x, unsigned y) { expected.SetAndMark(x, y, pixels->Get(x, y) & 3); });
    ExpectSameMaps(*query, expected, "query " + what);

    // Extents to the bit: the first of equal values stays, as in one pass in order.
    Vector2 got[4], want[4] = {{vrm::Infinity, -vrm::Infinity}, {-vrm::Infinity, vrm::Infinity},
                               {vrm::Infinity, -vrm::Infinity}, {-vrm::Infinity, vrm::Infinity}};
    // The first two results cover plain and domain edges, the last two domain edges alone. Within
    // each pair the first has the smallest x and largest y, the second the largest x and smallest
    // y.
    map.FindExtents(*pixels, got[0], got[1], got[2], got[3]);
    each([&](unsigned x, unsigned y) {
      const unsigned code = pixels->Get(x, y);
      if ((code & 3) != 3) return;
      // Each edge pixel counts with its own half pixel plus one more around it: pixel (4, 2) spans
      // device 2.5 to 5.5 by 0.5 to 3.5.
      for (const Vector2 o : {Vector2(-1.5, -1.5), Vector2(1.5, -1.5), Vector2(1.5, 1.5), Vector2(-1.5, 1.5)}) {
        const Vector2 p = map.Unmap(Vector2(x + o.x, y + o.y));
        // Code 7 updates both pairs, at k = 0 and k = 2; code 3 updates the first pair and stops.
        for (int k = 0; k < (code == 7 ? 4 : 2); k += 2) {
          if (p.x < want[k].x) want[k].x = p.x;
          if (p.y > want[k].y) want[k].y = p.y;
          if (p.x > want[k + 1].x) want[k + 1].x = p.x;
          if (p.y < want[k + 1].y) want[k + 1].y = p.y;
        }
      }
    });
    // Comparing bytes also tells -0 from 0, which == would treat as equal.
    EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << "extents " + what;

    // The bits past the width of a row's last word are no pixels of the code.
    auto [uniform, unchanged] = RandomPair(w, h, ++seed);
    each([&](unsigned x, unsigned y) { uniform->Set(x, y, 2), unchanged->Set(x, y, 2); });
    uniform->GetAndClearDirtyState(), unchanged->GetAndClearDirtyState();
    // No pixel is unknown, so neither a pixel nor a dirty mark may change. Unused zero bits at a
    // row's end would look like code 0 if they were counted.
    IRangeMap::QuantizingMap::ReplacePixels(*uniform, Terior::Unknown, Terior::Exterior);
    ExpectSameMaps(*uniform, *unchanged, "no unknown pixels " + what);

    // Whatever the map held, it must end all unknown with each tile marked dirty, including partly
    // filled tiles at the right and bottom.
    map.InitializeMap(*pixels);
    each([&](unsigned x, unsigned y) { same->Set(x, y, 0); });
    for (uint64_t ty = 0; ty < same->TilesHigh(); ++ty)
      for (uint64_t tx = 0; tx < same->TilesWide(); ++tx) same->MarkTile(tx, ty);
    ExpectSameMaps(*pixels, *same, "initialize " + what);
  }
}

namespace {

// Plane (longitude, latitude), as the stub map projects.
struct PlainProjection : IProjectionBase {
  Vector2 operator()(const SphericalCycle& s) const override { return Vector2(s.lambda, s.phi); }
  SphericalCycle operator()(const Vector2& p) const override { return SphericalCycle(p.y, p.x); }
};

}  // namespace

TEST(RangeQuantization, DomainBoundsSeedAndFillTheInside) {
  StubMap map(Query({"2"}));
  map.SetUserMatrix(GraphicsMatrix(10, 0, 0, 10, 0, 0), Vector2(-1, 1));  // 20 x 20 pixels over [-1, 1]^2
  IRangeMap::WorkMap w(20, 20);
  auto curve = std::make_shared<IRangeMap::RangeCurve>(&map);
  PlainProjection plain;
  Vector2 low, high;
  // The outline is drawn as domain edge and the region within it is filled from a seed. Pixels
  // outside stay unknown, left for a later step to classify.
  map.DrawDomainBounds(&w, TrapezoidalBoundary(-0.5, -0.5, 0.5, 0.5), curve, &low, &high, true, &plain);
  EXPECT_EQ(w.Get(10, 10), 2);
  EXPECT_EQ(w.Get(0, 0), 0);
  EXPECT_EQ(w.Get(19, 10), 0);
  std::string row;
  for (unsigned x = 0; x < 20; ++x) row += char('0' + w.Get(x, 10));
  EXPECT_EQ(row, "00007222222222700000");  // x = -0.5 and 0.5 fall on device 4.5 and 14.5: ties to even
  // Drawing also leaves the outline's samples in the map's accumulator, which must not be empty
  // afterwards.
  EXPECT_FALSE(map.Accumulator()->begin() == map.Accumulator()->end());
}

TEST(RangeQuantization, DomainRestrictionIsRestored) {
  StubMap map(Query({"2"}));
  map.SetUserMatrix(GraphicsMatrix(10, 0, 0, 10, 0, 0), Vector2(-1, 1));
  IRangeMap::WorkMap w(20, 20);
  auto curve = std::make_shared<IRangeMap::RangeCurve>(&map);
  const auto full = NewFullProjection(std::make_shared<TestAnalyticSinusoidal>(), nullptr);
  for (bool before : {false, true}) {
    full->RestrictDomain(before);
    map.DrawDomainBounds(&w, TrapezoidalBoundary(-0.5, -0.5, 0.5, 0.5), curve, nullptr, nullptr, true, full.get());
    // RestrictDomain returns the previous setting, so this reads what drawing left behind. It also
    // resets the flag, which the next round sets again.
    EXPECT_EQ(full->RestrictDomain(false), before);
  }
}

TEST(RangeQuantization, CropBoundsIntersectsWithTheCropRectangle) {
  StubMap map(Query({"2"}));
  map.SetUserMatrix(GraphicsMatrix(10, 0, 0, 10, 0, 0), Vector2(-1, 1));
  auto curve = std::make_shared<IRangeMap::ClippedRangeXYCurve>(&map, -0.5, 20.5, 20.5, -0.5);
  const auto full = NewFullProjection(std::make_shared<TestAnalyticSinusoidal>(), nullptr);
  auto w = std::make_shared<IRangeMap::WorkMap>(20, 20);
  for (unsigned y = 0; y < 20; ++y)
    for (unsigned x = 0; x < 20; ++x) w->Set(x, y, 2);
  // Shares ownership of the old map. This keeps it alive after w is replaced, so the pointer
  // comparison below cannot be fooled by a reused address.
  const auto before = w;
  map.CropBounds(w, *full, curve);  // no crop rectangle: unchanged
  EXPECT_EQ(w, before);
  full->SetCropRect(Rect2(-0.5, -0.5, 0.5, 0.5));
  map.CropBounds(w, *full, curve);
  EXPECT_NE(w, before);
  EXPECT_EQ(map.inversions, 0);
  std::string row;
  for (unsigned x = 0; x < 20; ++x) row += char('0' + w->Get(x, 10));
  // The crop borders at plane -0.5 and 0.5 fall on device 4.5 and 14.5 and round to columns 4 and
  // 14. They are plain edges, 3, not the 7 of a domain boundary, and interior pixels beyond them
  // become exterior.
  EXPECT_EQ(row, "11113222222222311111");
  EXPECT_EQ(w->Get(10, 0), 1);
}
