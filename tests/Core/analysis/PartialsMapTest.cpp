/*
 * Checks how Jacobians are computed for a grid of pixels, from the polynomial derivative formulas,
 * the choice of up to five samples around a pixel and the tiled sample array up to a whole map
 * run. The end-to-end tests lay a grid over a projection's plane, build a map with MapOver, then
 * pass ComputePartials a Recorder whose callbacks store what arrived for a pixel. Once
 * ComputePartials has returned, the test thread compares those deliveries with closed formulas or
 * with windows recomputed here. Callbacks hold their Recorder by reference, so it has to outlive
 * the run.
 */
#include "PartialsMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "MessageOf.h"
#include "PartialsFixtures.h"
#include "SameBits.h"
#include "ScalarDerivative.h"
#include "TestProjections.h"
#include "ThreadStuff.h"

namespace {

// What one pixel's callback received.
struct Delivery {
  double coverage = vrm::Nan;
  uint32_t column = 0, row = 0;
  Matrix22 jacobian;
  SphericalCycle point, point2;
  Vector2 position;
  bool inverse = false;
  // Deliveries made to this pixel so far; 1 after a complete run, so both a skipped and a repeated
  // pixel show up.
  int calls = 0;
};

// Stores every pixel's delivery; each pixel is written by one thread only.
class Recorder : public PartialsCallbackGenerator {
 public:
  // Widening the width before multiplying keeps the pixel count from wrapping at 32 bits.
  Recorder(uint32_t width, uint32_t height) : fWidth(width), fDeliveries(size_t(width) * height) {}
  // Optional hook run on the calling worker before the delivery is stored. If it throws, the call
  // has been counted but the pixel keeps its old delivery.
  std::function<void(uint32_t, uint32_t)> onCall;
  const Delivery& At(uint32_t i, uint32_t j) const { return fDeliveries[size_t(j) * fWidth + i]; }
  // Atomic because callbacks on several threads raise it; the plain slots in fDeliveries need no
  // lock as long as no two threads write the same pixel.
  std::atomic<int> calls{0};
  std::atomic<int> created{0};

 protected:
  std::shared_ptr<PartialsCallback> CreateImpl(std::shared_ptr<IFullProjection> projection) override {
    EXPECT_NE(projection, nullptr);
    ++created;
    return std::make_shared<Callback>(*this);
  }

 private:
  class Callback : public PartialsCallback {
   public:
    explicit Callback(Recorder& r) : fR(r) {}

   protected:
    void CallbackImpl(double coverage, uint32_t column, uint32_t row, const Matrix22& jacobian,
                      const SphericalCycle& point, const Vector2& position, const SphericalCycle& point2,
                      bool inverse) override {
      ++fR.calls;
      if (fR.onCall) fR.onCall(column, row);
      // The bounds check covers the combined index, so a row past the end throws, while a column
      // past the width in an earlier row would land in the row after it.
      Delivery& d = fR.fDeliveries.at(size_t(row) * fR.fWidth + column);
      // The temporary is built in full before the assignment, so d.calls + 1 still reads the old
      // count.
      d = Delivery{coverage, column, row, jacobian, point, point2, position, inverse, d.calls + 1};
    }

   private:
    Recorder& fR;
  };

  uint32_t fWidth;
  std::vector<Delivery> fDeliveries;
};

std::shared_ptr<IFullProjection> Sinusoidal() { return NewFullProjection(std::make_shared<TestAnalyticSinusoidal>(), nullptr); }

// Turns a scale in pixels per radian into pixels per degree, so 100 is passed on as about 1.745.
// Taking the size from the grid keeps map pixels and grid samples one to one.
std::shared_ptr<IPartialsMap> MapOver(const std::shared_ptr<GridRangeMap>& grid, std::shared_ptr<IFullProjection> p,
                                      const GraphicsMatrix& m, double scale) {
  return NewPartialsMap(p, p, nullptr, m, grid, scale * vrm::pi / 180, Vector2(), Vector2(), grid->Width(),
                        grid->Height(), IPartialsMap::PositionInPixel::Center);
}

// The tolerance is absolute while the expected value is at most 1 in size and relative above that:
// 1e-6 allows 1e-6 around 0.5 but 5e-6 around 5. A NaN on either side makes the comparison false,
// so it fails the check.
bool Near(double ours, double theirs, double tolerance) {
  return std::fabs(ours - theirs) <= tolerance * std::max(1.0, std::fabs(theirs));
}

}  // namespace

// A polynomial of degree n is fixed by n + 1 samples, so differentiating its interpolant has to
// reproduce the true derivative up to rounding. For each n the polynomial is cut off after the t^n
// term to match the samples available.
TEST(PartialsMapTest, NewtonDerivativesAreExactForPolynomials) {
  // p(t) = 1 + 2t - t^2 + 0.5t^3 - 0.25t^4 + 0.1t^5 + 0.03t^6 at uneven abscissae.
  const double coefficients[7] = {1, 2, -1, 0.5, -0.25, 0.1, 0.03};
  // The derivative is taken at x[0], so the evaluation point has to come first; the remaining
  // nodes may be in any order and unevenly spaced.
  const double x[8] = {0.3, -0.7, 1.1, 2.0, -1.6, 0.9, 2.7, -2.2};
  for (unsigned n = 0; n <= 6; ++n) {
    double y[8], first = 0, second = 0;
    for (unsigned k = 0; k <= n; ++k) {
      y[k] = 0;
      for (unsigned e = 0; e <= n; ++e) y[k] += coefficients[e] * std::pow(x[k], e);
    }
    // Starting at 1, and at 2 for the second derivative, drops the terms that vanish and keeps the
    // unsigned exponents e - 1 and e - 2 from wrapping. With n = 0 both sums stay 0.
    for (unsigned e = 1; e <= n; ++e) first += e * coefficients[e] * std::pow(x[0], e - 1);
    for (unsigned e = 2; e <= n; ++e) second += e * (e - 1) * coefficients[e] * std::pow(x[0], e - 2);
    EXPECT_NEAR(NewtonPolynomialDerivative<double>(n, x, y, true), first, 1e-11) << n;
    EXPECT_NEAR(NewtonPolynomialDerivative<double>(n, x, y, false), second, 1e-10) << n;
    // The fixed-size versions take seven nodes, so they can be compared at degree 6 alone.
    if (n == 6) {
      EXPECT_NEAR(NewtonPolynomial1st(x, y), first, 1e-11);
      EXPECT_NEAR(NewtonPolynomial2nd(x, y), second, 1e-10);
    }
  }
  // Degree 7 is past the supported range and has to give NaN instead of a number; eight nodes are
  // supplied, enough for that degree.
  const double y[8] = {};
  EXPECT_TRUE(std::isnan(NewtonPolynomialDerivative<double>(7, x, y, true)));
}

TEST(PartialsMapTest, SampleWindows) {
  // Expected windows are inclusive at both ends, contain p and cross no invalid sample. At p = 0
  // of ten, the window slides inward to 0..4 and keeps five samples. With sample 6 alone invalid,
  // p = 5 gets the four samples 2..5, but with 6 and 7 invalid it reaches back to 1..5.
  struct Case {
    uint32_t p, n;
    const char* valid;  // one character per sample, '.' invalid
    uint32_t first, last;
  } cases[] = {
      {5, 10, "xxxxxxxxxx", 3, 7},  // complete
      {0, 10, "xxxxxxxxxx", 0, 4},  {1, 10, "xxxxxxxxxx", 0, 4},  {9, 10, "xxxxxxxxxx", 5, 9},
      {8, 10, "xxxxxxxxxx", 5, 9},  {5, 10, "xxxxxx.xxx", 2, 5},  // only p + 1 invalid
      {5, 10, "xxxxxx..xx", 1, 5},                                // p + 1 and p + 2
      {5, 10, "xxx.xxxxxx", 4, 8},                                // p - 2
      {5, 10, "xxxx.x.xxx", 5, 5},                                // both neighbours
      {1, 3, "xxx", 0, 2},          {0, 1, "x", 0, 0},
  };
  for (const Case& c : cases) {
    // 99 lies outside all the sample rows here, so an output that Choose left unset cannot pass by
    // chance.
    uint32_t first = 99, last = 99;
    PartialsWindow::Choose(c.p, c.n, [&](uint32_t q) { return c.valid[q] == 'x'; }, first, last);
    EXPECT_EQ(first, c.first) << c.valid << " p " << c.p;
    EXPECT_EQ(last, c.last) << c.valid << " p " << c.p;
  }
}

TEST(PartialsMapTest, LongitudesAcrossTheAntimeridianAreUnwrapped) {
  const double x[5] = {0, 1, 2, 3, 4}, phi[5] = {0, 0, 0, 0, 0};
  const double across[5] = {3.10, 3.12, 3.14, -3.14, -3.12};
  double dphi, dlambda;
  // The arguments are five samples with the pixel's own at index 2. The raw longitudes run from
  // -3.14 to 3.14, a spread of 6.28 that exceeds 5.5, so the negative ones must be raised by a
  // full turn before differentiating.
  PartialsWindow::Derivatives(5, 2, x, phi, across, dphi, dlambda);
  // The reference formula differentiates at its first node, so the own sample, x = 2, is moved to
  // the front and the others follow in order.
  const double ownX[5] = {2, 0, 1, 3, 4};
  // After the turn is added, -3.14 becomes about 3.143 and -3.12 about 3.163, which continues the
  // steady climb from 3.10.
  const double ownUnwrapped[5] = {3.14, 3.10, 3.12, 2 * vrm::pi - 3.14, 2 * vrm::pi - 3.12};
  EXPECT_NEAR(dlambda, NewtonPolynomialDerivative<double>(4, ownX, ownUnwrapped, true), 1e-14);
  EXPECT_EQ(dphi, 0);
  // A spread of exactly 5.5 is a real change of longitude.
  const double spread[5] = {-2.75, -1, 0, 1, 2.75};
  // 2.75 is exact in binary, so the spread is 5.5 with no rounding and tests the limit itself:
  // here the longitudes are expected unchanged, with no turn added.
  const double own[5] = {0, -2.75, -1, 1, 2.75};
  PartialsWindow::Derivatives(5, 2, x, phi, spread, dphi, dlambda);
  EXPECT_NEAR(dlambda, NewtonPolynomialDerivative<double>(4, ownX, own, true), 1e-14);
}

TEST(PartialsMapTest, TiledArrayLayoutAndErrors) {
  // Tiles are 11 samples on a side, so 3000 columns need 273 of them and 20 rows need 2. The 546
  // tiles then fill two chunks of 256 and leave 34.
  TiledArray<MapPair> array(3000, 20);  // 273 x 2 tiles, chunks of 256, 256 and 34 slots
  array.Allocate(true);
  // Tile t = row x 273 + column lies in chunk t / 256 at slot t mod 256, samples row by row.
  auto offset = [&](uint32_t i, uint32_t j, uint32_t fromI, uint32_t fromJ) {
    return reinterpret_cast<const unsigned char*>(&array.At(i, j)) -
           reinterpret_cast<const unsigned char*>(&array.At(fromI, fromJ));
  };
  // Byte offset inside a tile. For (12, 10) the local column is 1 and the local row 10, which
  // makes sample 10 x 11 + 1 = 111.
  const auto slot = [](uint32_t i, uint32_t j) { return int64_t(((j % 11) * 11 + i % 11) * sizeof(MapPair)); };
  // These points all lie in tiles 0 to 255 and so share the first chunk with (0, 0); column 2815
  // falls in tile 255, its last. Distances are measured within a chunk, as separate allocations
  // have no fixed distance. Tiles start 4096 bytes apart.
  for (const auto& [i, j] : {std::pair{5u, 3u}, {11u, 0u}, {12u, 10u}, {2815u, 0u}})
    EXPECT_EQ(offset(i, j, 0, 0), int64_t(((j / 11) * 273 + i / 11) * 4096) + slot(i, j));
  // Tile 256 starts the second chunk; tile 300 (row 1, column 27) is its slot 44.
  EXPECT_EQ(offset(297 + 4, 11 + 6, 2816, 0), 44 * 4096 + slot(4, 6));
  EXPECT_EQ(array.At(2999, 19).phi, 0);
  array.At(2999, 19).lambda = 1.5;
  EXPECT_EQ(array.At(2999, 19).lambda, 1.5);

  // Constructing an array of impossible size has to succeed; the failure belongs to Allocate.
  TiledArray<MapPair> huge(0xFFFFFFFFu, 0xFFFFFFFFu);
  EXPECT_EQ(MessageOf([&] { huge.Allocate(true); }), "TiledArrayError: CantAllocate");
  // The position in this list is the error code. Code 7 has no text of its own and stands for the
  // fallback.
  const char* texts[] = {"IllegalPoint", "CantAllocate", "UninitializedIterator", "IteratingBeforeStart",
                         "IteratingOffEnd", "MismatchedIterators", "ComparingDifferentIteratorTypes", "unknown error"};
  for (uint32_t code = 0; code < 8; ++code)
    EXPECT_EQ(std::string(TiledArray<MapPair>::TiledArrayError(code).what()), std::string("TiledArrayError: ") + texts[code]);
}

TEST(PartialsMapTest, ConstructionFailuresAreCannotAllocate) {
  const auto p = Sinusoidal();
  const auto grid = GridOver(p, GraphicsMatrix(), 1, 1);
  // No range map (also what the range-map factory gives when it cannot build one).
  EXPECT_EQ(MessageOf([&] {
              NewPartialsMap(p, p, nullptr, GraphicsMatrix(), nullptr, 1, Vector2(), Vector2(), 3, 3,
                             IPartialsMap::PositionInPixel::Center);
            }),
            "PartialsMapError: cannotAllocate");
  EXPECT_EQ(MessageOf([&] {
              NewPartialsMap(p, p, nullptr, GraphicsMatrix(), 1, Vector2(), Vector2(), 3, 3,
                             IPartialsMap::PositionInPixel::Center);
            }),
            "PartialsMapError: cannotAllocate");
  // The grid is valid here, so the failure has to come from the requested pixel count.
  EXPECT_EQ(MessageOf([&] {
              NewPartialsMap(p, p, nullptr, GraphicsMatrix(), grid, 1, Vector2(), Vector2(), 0xFFFFFFFFu,
                             0xFFFFFFFFu, IPartialsMap::PositionInPixel::Center);
            }),
            "PartialsMapError: cannotAllocate");
  EXPECT_EQ(std::string(IPartialsMap::PartialsMapError(1).what()), "PartialsMapError: unknown error");
}

// With x = s lambda cos phi and y = s phi, the inverse and its partials have closed forms, which
// gives a reference that uses none of the sampling.
TEST(PartialsMapTest, SinusoidalPartialsAgreeWithTheAnalyticInverse) {
  const double s = 100;
  const GraphicsMatrix m(s, 0, 0, s, 0, 0);
  const auto p = Sinusoidal();
  const auto grid = GridOver(p, m, vrm::pi, vrm::piHalf);
  const auto map = MapOver(grid, p, m, s);
  EXPECT_EQ(map->Width(), grid->Width());
  EXPECT_EQ(map->Height(), grid->Height());
  EXPECT_EQ(map->Positioning(), IPartialsMap::PositionInPixel::Center);
  Recorder recorder(map->Width(), map->Height());
  // The recorder lives on the stack, so the shared pointer gets a deleter that does nothing; the
  // default one would delete an object that was never allocated with new.
  map->ComputePartials(std::shared_ptr<PartialsCallbackGenerator>(&recorder, [](auto*) {}));
  EXPECT_EQ(recorder.calls, int(map->Width() * map->Height()));
  // One callback object is made per pool thread, not per pixel, so state kept in a callback is
  // shared by the pixels of its thread.
  EXPECT_EQ(recorder.created, int(get_default_thread_pool().number_of_threads()));
  int checked = 0, pole = 0;
  for (uint32_t j = 0; j < map->Height(); ++j)
    for (uint32_t i = 0; i < map->Width(); ++i) {
      const Delivery& d = recorder.At(i, j);
      ASSERT_EQ(d.calls, 1);
      // Rows count downward from the top while the plane's y points up, so the row index is
      // subtracted.
      const Vector2 user(grid->Left() + i, grid->Top() - double(j));
      EXPECT_EQ(d.position, user);
      EXPECT_TRUE(std::isnan(d.point2.phi) && std::isnan(d.point2.lambda));
      const double phi = user.y / s, lambda = user.x / (s * std::cos(phi));
      // Away from the edges: three pixels inside the outline and beyond the pole zones.
      if (std::fabs(user.x) + 3 > vrm::pi * s * std::cos(phi) || std::fabs(phi) > 1.05) continue;
      ASSERT_TRUE(d.inverse);
      EXPECT_NEAR(d.point.phi, phi, 1e-12);
      EXPECT_NEAR(d.point.lambda, lambda, 1e-12);
      // Order is lambda by x, lambda by y, phi by x, phi by y. The second comes from
      // differentiating x / (s cos phi) with phi = y / s.
      const double expected[4] = {1 / (s * std::cos(phi)), lambda * std::tan(phi) / s, 0, 1 / s};
      // Multiplying by s brings the entries to the order of 1, where the 1e-6 tolerance is
      // meaningful; unscaled they are near 0.01.
      for (int e = 0; e < 4; ++e)
        EXPECT_PRED3(Near, d.jacobian[e] * s, expected[e] * s, 1e-6) << i << " " << j << " " << e;
      ++checked;
    }
  // Row 1 runs close beneath the top of the map, where pixels inside the pole zone are delivered
  // with the forward Jacobian and inverse false.
  for (uint32_t i = 0; i < map->Width(); ++i) pole += !recorder.At(i, 1).inverse;
  EXPECT_GT(checked, 10000);
  EXPECT_GT(pole, 0);
  EXPECT_TRUE(std::isnan(map->QueryInverse(3, 4).phi));
  EXPECT_TRUE(std::isnan(map->QueryInverse(0, 0).lambda));
}

// Plate carrée turned half a turn in longitude: the map's middle column is the antimeridian.
class TurnedPlateCarree : public TestPlain {
 public:
  TurnedPlateCarree() : TestPlain(PlateCarree) {}

 protected:
  using TestPlain::FImpl;
  SphericalCycle FImpl(const Vector2& v) const override {
    // Written as a negated range test so that a NaN coordinate also yields the invalid point.
    if (!(std::fabs(v.x) <= vrm::pi && std::fabs(v.y) <= vrm::piHalf)) return SphericalCycle();
    // Just right of the middle, x = 0.1 gives about -3.04; just left, x = -0.1 gives about 3.04. A
    // row window over the middle therefore sees a jump of nearly a full turn.
    return SphericalCycle(v.y, v.x > 0 ? v.x - vrm::pi : v.x + vrm::pi);
  }
  // Cloning to this class keeps the turned inverse; a copy made as TestPlain would lose it.
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<TurnedPlateCarree>(*this); }
};

TEST(PartialsMapTest, EveryJacobianFollowsTheWindowRule) {
  // Scattered holes give windows of every shape; the turned map's windows cross the antimeridian.
  const double s = 30;
  const GraphicsMatrix m(s, 0, 0, s, 0, 0);
  const std::shared_ptr<IFullProjection> projections[] = {
      NewFullProjection(std::make_shared<TestPlain>(TestPlain::Mollweide), nullptr),
      NewFullProjection(std::make_shared<TurnedPlateCarree>(), nullptr)};
  for (const auto& p : projections) {
    const auto grid = GridOver(p, m, vrm::pi, vrm::piHalf);
    // Punches thin slanted bands of invalid samples, so windows get cut short or shifted along
    // rows and columns alike.
    grid->hole = [](const Vector2& u) { return std::fmod(std::fabs(u.x * 7 + u.y * 3), 23) < 1; };
    const auto map = MapOver(grid, p, m, s);
    Recorder recorder(map->Width(), map->Height());
    map->ComputePartials(std::shared_ptr<PartialsCallbackGenerator>(&recorder, [](auto*) {}));
    // The samples as the range map inverts them, and the window rule over them.
    const uint32_t w = map->Width(), h = map->Height();
    // The samples are recomputed one by one on this thread through the same grid, independently of
    // the map's own storage. A point starts as NoPoint, so a miss stays invalid.
    const auto context = grid->NewContext();
    std::vector<MapPair> samples(size_t(w) * h);
    for (uint32_t j = 0; j < h; ++j)
      for (uint32_t i = 0; i < w; ++i) {
        const Vector2 user(grid->Left() + i, grid->Top() - double(j));
        SphericalCycle point = IRangeMap::NoPoint();
        grid->Inside(*context, user, &point);
        samples[size_t(j) * w + i] = MapPair{user, point.phi, point.lambda};
      }
    const auto at = [&](uint32_t i, uint32_t j) -> const MapPair& { return samples[size_t(j) * w + i]; };
    // The derivatives over the window of pixel (i, j) along its row or down its column; whether
    // the window is other than the centred five, and whether its longitudes spread beyond 5.5.
    const auto window = [&](uint32_t i, uint32_t j, bool down, double& dphi, double& dlambda) {
      const uint32_t index = down ? j : i;
      const auto sample = [&](uint32_t q) -> const MapPair& { return down ? at(i, q) : at(q, j); };
      uint32_t first, last;
      PartialsWindow::Choose(index, down ? h : w, [&](uint32_t q) { return sample(q).Valid(); }, first, last);
      // Five slots suffice because a chosen window never holds more than five samples.
      double x[5], phi[5], lambda[5];
      for (uint32_t q = first; q <= last; ++q) {
        const MapPair& t = sample(q);
        // Down a column the abscissa is the plane's y, which falls as the row index grows, so the
        // result is a derivative by y and not by row number.
        x[q - first] = down ? t.position.y : t.position.x, phi[q - first] = t.phi, lambda[q - first] = t.lambda;
      }
      PartialsWindow::Derivatives(last - first + 1, index - first, x, phi, lambda, dphi, dlambda);
      const auto [low, high] = std::minmax_element(lambda, lambda + (last - first + 1));
      return std::make_pair(last - first != 4 || first + 2 != index, *high - *low > 5.5);
    };
    int checked = 0, uneven = 0, across = 0;
    for (uint32_t j = 0; j < h; ++j)
      for (uint32_t i = 0; i < w; ++i) {
        const MapPair& own = at(i, j);
        // The per-degree scale times the distance to the pole in degrees gives pixels. At s = 30,
        // three pixels are 0.1 radian; closer pixels get forward Jacobians and are left out.
        if (!own.Valid() || (vrm::piHalf - std::fabs(own.phi)) * (s * vrm::pi / 180) * 180 / vrm::pi < 3) continue;
        double d[4];
        // The flag doubles as an index: the row window fills d[0] and d[1], the column window d[2]
        // and d[3], with phi before lambda in both.
        for (const bool down : {false, true}) {
          const auto [shifted, spread] = window(i, j, down, d[2 * down], d[2 * down + 1]);
          uneven += shifted;
          across += spread;
        }
        const Delivery& delivered = recorder.At(i, j);
        ASSERT_TRUE(delivered.inverse) << i << " " << j;
        // The matrix puts lambda before phi, with x before y within each, hence the reordering.
        // Equality is exact because the map is expected to apply the same window rule to the same
        // samples.
        EXPECT_EQ(delivered.jacobian, Matrix22(d[1], d[3], d[0], d[2])) << i << " " << j;
        ++checked;
      }
    EXPECT_GT(checked, 5000);
    EXPECT_GT(uneven, 1000);
    // The turned map is the one whose middle column jumps in longitude, so it alone has to show
    // wide spreads.
    if (p == projections[1]) {
      EXPECT_GT(across, 50);
    }
  }
}

TEST(PartialsMapTest, NearThePolesTheAnalyzerAnswersThroughTheMatrix) {
  // Scale 20 turned by 30 degrees: pole-zone Jacobians are the forward ones in pixels.
  const double s = 20, c = s * std::cos(vrm::pi / 6), n = s * std::sin(vrm::pi / 6);
  const GraphicsMatrix m(c, n, -n, c, 0, 0);
  const auto p = Sinusoidal();
  const auto grid = GridOver(p, m, vrm::pi, vrm::piHalf);
  const auto map = MapOver(grid, p, m, s);
  Recorder recorder(map->Width(), map->Height());
  map->ComputePartials(std::shared_ptr<PartialsCallbackGenerator>(&recorder, [](auto*) {}));
  int forward = 0, inverse = 0;
  for (uint32_t j = 0; j < map->Height(); ++j)
    for (uint32_t i = 0; i < map->Width(); ++i) {
      const Delivery& d = recorder.At(i, j);
      // Pixels with no usable point, or no usable derivatives, have no Jacobian to compare.
      if (!IRangeMap::ValidPoint(d.point) || std::isnan(d.jacobian.a)) continue;
      const double toPole = (vrm::piHalf - std::fabs(d.point.phi)) * s;
      // The switch happens at three pixels from the pole, 0.15 radian at this scale; exactly three
      // still counts as inverse.
      ASSERT_EQ(d.inverse, toPole >= 3) << i << " " << j;
      if (d.inverse) {
        ++inverse;
        continue;
      }
      // Plane partials x_lambda = cos phi, x_phi = -lambda sin phi, y_lambda = 0, y_phi = 1.
      const double xl = std::cos(d.point.phi), xp = -d.point.lambda * std::sin(d.point.phi), yl = 0, yp = 1;
      // Chain rule through the matrix, where pixel x = a x + c y and pixel y = b x + d y. Entries
      // run x by lambda, x by phi, y by lambda, y by phi, the opposite sense to the inverse
      // Jacobian.
      const double expected[4] = {m.a * xl + m.c * yl, m.a * xp + m.c * yp, m.b * xl + m.d * yl, m.b * xp + m.d * yp};
      // Entries grow with the scale, so the tolerance does too: 2e-5 here.
      for (int e = 0; e < 4; ++e) EXPECT_NEAR(d.jacobian[e], expected[e], 1e-6 * s) << e;
      ++forward;
    }
  EXPECT_GT(forward, 4);
  EXPECT_GT(inverse, 1000);
}

TEST(PartialsMapTest, AnInvalidPixelBorrowsItsRightNeighbour) {
  const double s = 30;
  const GraphicsMatrix m(s, 0, 0, s, 0, 0);
  const auto p = Sinusoidal();
  const auto grid = GridOver(p, m, vrm::pi, vrm::piHalf);
  const Vector2 hole(10, 12);
  grid->hole = [&](const Vector2& u) { return u == hole; };
  // A fraction of its own for the hole shows that coverage stays with the pixel even when its
  // point and Jacobian come from the neighbour.
  grid->fraction = [&](const Vector2& u) { return u == hole ? 0.25 : 1.0; };
  const auto map = MapOver(grid, p, m, s);
  Recorder recorder(map->Width(), map->Height());
  map->ComputePartials(std::shared_ptr<PartialsCallbackGenerator>(&recorder, [](auto*) {}));
  const uint32_t i = uint32_t(hole.x - grid->Left()), j = uint32_t(grid->Top() - hole.y);
  const Delivery &d = recorder.At(i, j), &right = recorder.At(i + 1, j);
  EXPECT_EQ(d.coverage, 0.25);
  EXPECT_EQ(d.column, i);
  EXPECT_EQ(d.row, j);
  EXPECT_EQ(d.position, hole);
  EXPECT_EQ(d.point, right.point);
  EXPECT_EQ(d.jacobian, right.jacobian);
  EXPECT_TRUE(d.inverse);
  EXPECT_EQ(right.coverage, 1);
  // The left neighbour's window stops short of the hole but still differentiates.
  EXPECT_PRED3(Near, recorder.At(i - 1, j).jacobian.d * s, 1.0, 1e-6);
  // Beyond the world nothing is usable, at the corner or inside the grid.
  for (const auto& [x, y] : {std::pair<uint32_t, uint32_t>{0, 0}, {1, 3}, {map->Width() / 2 - 40, 5}}) {
    const Delivery& off = recorder.At(x, y);
    EXPECT_TRUE(std::isnan(off.jacobian.a) && std::isnan(off.jacobian.b) && std::isnan(off.jacobian.c) &&
                std::isnan(off.jacobian.d))
        << x << " " << y;
    // Unusable pixels are still delivered, with NaN values and inverse true. Coverage is 1 because
    // the fraction function returns 1 everywhere but at the hole.
    EXPECT_TRUE(std::isnan(off.point.phi) && off.inverse && off.coverage == 1) << x << " " << y;
  }
}

// A row asked at once leaves every point as one Inside a point leaves it: level rows take the
// projection's row; a turned matrix and a hole take the call a point.
TEST(PartialsMapTest, InsideRowsLeaveWhatInsideLeaves) {
  const auto p = Sinusoidal();
  for (const GraphicsMatrix& m : {GraphicsMatrix(10, 0, 0, 10, 0, 0), GraphicsMatrix(8, 3, -3, 8, 0.5, 0)})
    for (const bool hole : {false, true}) {
      SCOPED_TRACE(std::to_string(m.b) + (hole ? ", hole" : ""));
      const auto grid = GridOver(p, m, vrm::pi, vrm::piHalf);
      if (hole) grid->hole = [](const Vector2& u) { return std::fabs(u.x - 3) < 2; };
      const auto context = grid->NewContext();
      // NaN and infinite abscissae lead the row, so one bad entry must not disturb the valid ones
      // that follow.
      std::vector<double> xs = {vrm::Nan, vrm::Infinity, -vrm::Infinity};
      for (uint32_t i = 0; i < grid->Width(); ++i) xs.push_back(grid->Left() + i);
      std::vector<double> ys = {vrm::Nan};
      for (uint32_t j = 0; j < grid->Height(); ++j) ys.push_back(grid->Top() - j);
      // The buffer is reused for all y values without being reset, so InsideRow has to overwrite
      // entries that miss as well; otherwise answers from the previous row would remain and fail
      // the comparison.
      std::vector<SphericalCycle> row(xs.size());
      for (const double y : ys) {
        grid->InsideRow(*context, xs.data(), y, uint32_t(xs.size()), row.data());
        for (size_t i = 0; i < xs.size(); ++i) {
          SphericalCycle point = IRangeMap::NoPoint();
          grid->Inside(*context, Vector2(xs[i], y), &point);
          // Compared by bits because a missed point holds NaN, which is unequal to itself; this
          // also tells 0 from -0.
          ASSERT_TRUE(IdenticalBits(row[i].phi, point.phi) && IdenticalBits(row[i].lambda, point.lambda) &&
                      IdenticalBits(row[i].height, point.height) && row[i].cycle == point.cycle)
              << xs[i] << " " << y;
        }
      }
    }
}

TEST(PartialsMapTest, CancellingEitherPhaseRaisesCancellation) {
  const auto p = Sinusoidal();
  const GraphicsMatrix m(10, 0, 0, 10, 0, 0);
  // Phase 0 cancels while the grid is being sampled, phase 1 once callbacks are running. Grid,
  // map, flag and recorder are made anew so the first cancellation cannot leak into the second.
  for (int phase = 0; phase < 2; ++phase) {
    const auto grid = GridOver(p, m, vrm::pi, vrm::piHalf);
    const auto map = MapOver(grid, p, m, 10);
    volatile bool cancel = false;
    // Declared after the flag it points to, so it is destroyed first and never refers to a dead
    // variable.
    const scoped_thread_cancel_flag installed(&cancel);
    Recorder recorder(map->Width(), map->Height());
    if (phase == 0)
      grid->onInside = [&] { write_cancel_flag(&cancel, true); };
    else
      recorder.onCall = [&](uint32_t, uint32_t) { write_cancel_flag(&cancel, true); };
    EXPECT_THROW(map->ComputePartials(std::shared_ptr<PartialsCallbackGenerator>(&recorder, [](auto*) {})),
                 cancel_exception)
        << phase;
    // Sampling finishes before the callbacks start, so a cancel raised there must leave none
    // called. In phase 1 other threads may already have made some calls, so their number is not
    // checked.
    if (phase == 0) {
      EXPECT_EQ(recorder.calls, 0);
    }
  }
}

TEST(PartialsMapTest, AFailingCallbackIsReportedAsItself) {
  const auto p = Sinusoidal();
  const GraphicsMatrix m(10, 0, 0, 10, 0, 0);
  const auto grid = GridOver(p, m, vrm::pi, vrm::piHalf);
  const auto map = MapOver(grid, p, m, 10);
  Recorder recorder(map->Width(), map->Height());
  recorder.onCall = [](uint32_t i, uint32_t j) {
    // A single pixel throws, so the message that reaches the caller does not depend on thread
    // timing.
    if (i == 7 && j == 5) throw std::runtime_error("pixel 7, 5");
  };
  // The exception starts in a callback and must arrive at the caller of ComputePartials with its
  // text unchanged, not replaced by a map error or a cancellation.
  EXPECT_EQ(MessageOf([&] { map->ComputePartials(std::shared_ptr<PartialsCallbackGenerator>(&recorder, [](auto*) {})); }),
            "pixel 7, 5");
}
