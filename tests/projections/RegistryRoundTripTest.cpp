// Every registered projection's aspects on the sphere and on WGS 84 over one dense grid: each
// in-domain point has an image and its image an inverse, the round trip lands back within the
// bounds of its row, and every image lies inside InRange and inside the outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "Aspect.h"
#include "Datum.h"
#include "GeographicRange.h"
#include "IPlanePath.h"
#include "IProjection.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"

namespace {

constexpr double kDeg = 0.017453292519943295;

// Latitudes every 3 degrees and longitudes every 5 (or a multiple), with the points a thousandth of
// a degree off the poles, the equator, the central meridian and the cut.
std::vector<double> Grid(double max, double step) {
  std::vector<double> g;
  for (double a = -max; a <= max; a += step) g.push_back(a);
  for (double a : {-max + 0.001, -0.001, 0.001, max - 0.001}) g.push_back(a);
  std::sort(g.begin(), g.end());
  return g;
}

// The interior of the grid; the rest are its border rows.
bool Interior(double lat, double lon) { return std::fabs(lat) <= 87 && std::fabs(lon) <= 177; }

// The outline as polylines, each curve traced at many points, with a bucket grid of segments for
// distances and rows of segments for the even-odd rule over the closed paths.
class Outline {
 public:
  explicit Outline(const IProjection& p) {
    const PlanePathListPtr bounds = p.GetBounds();
    if (!bounds) return;
    for (const auto& path : *bounds) {
      std::vector<Vector2> points;
      for (const auto& curve : *path)
        for (double t : Parameters()) {
          const Vector2 q = curve->F(UnitInterval(t));
          if (std::isfinite(q.x) && std::isfinite(q.y)) points.push_back(q);
        }
      for (size_t i = 1; i < points.size(); ++i) fSegments.push_back({points[i - 1], points[i], false});
      if (path->IsClosed() && points.size() > 2) {
        fSegments.push_back({points.back(), points.front(), false});
        for (size_t i = fSegments.size() - points.size(); i < fSegments.size(); ++i) fSegments[i].closed = true;
      }
    }
    if (fSegments.empty()) return;
    fLow = fHigh = fSegments[0].a;
    for (const Segment& s : fSegments)
      for (const Vector2& q : {s.a, s.b}) {
        fLow = Vector2(std::min(fLow.x, q.x), std::min(fLow.y, q.y));
        fHigh = Vector2(std::max(fHigh.x, q.x), std::max(fHigh.y, q.y));
      }
    fTolerance = 1e-5 * std::max(fHigh.x - fLow.x, fHigh.y - fLow.y);
    fCell = std::max((fHigh.x - fLow.x) / kCells, (fHigh.y - fLow.y) / kCells) + fTolerance;
    for (size_t i = 0; i < fSegments.size(); ++i) {
      const Segment& s = fSegments[i];
      const int x0 = CellX(std::min(s.a.x, s.b.x) - fTolerance), x1 = CellX(std::max(s.a.x, s.b.x) + fTolerance);
      const int y0 = CellY(std::min(s.a.y, s.b.y) - fTolerance), y1 = CellY(std::max(s.a.y, s.b.y) + fTolerance);
      for (int y = y0; y <= y1; ++y) {
        if (s.closed) fRows[y].push_back(i);
        for (int x = x0; x <= x1; ++x) fCells[{x, y}].push_back(i);
      }
    }
  }
  bool Empty() const { return fSegments.empty(); }
  // Inside a closed path by the even-odd rule, or within the tolerance of a curve.
  bool Holds(const Vector2& q) const {
    const auto cell = fCells.find({CellX(q.x), CellY(q.y)});
    if (cell != fCells.end())
      for (size_t i : cell->second)
        if (Distance(fSegments[i], q) <= fTolerance) return true;
    const auto row = fRows.find(CellY(q.y));
    if (row == fRows.end()) return false;
    bool inside = false;
    for (size_t i : row->second) {
      const Segment& s = fSegments[i];
      if ((s.a.y > q.y) != (s.b.y > q.y) && q.x < s.a.x + (q.y - s.a.y) * (s.b.x - s.a.x) / (s.b.y - s.a.y))
        inside = !inside;
    }
    return inside;
  }

 private:
  static constexpr int kPerCurve = 2048, kCells = 512;
  // Evenly along each curve and ever closer to its ends, where a meridian may meet its pole with an
  // unbounded slope (as the square root of the distance).
  static const std::vector<double>& Parameters() {
    static const std::vector<double> t = [] {
      std::vector<double> t;
      for (int i = 0; i <= kPerCurve; ++i) t.push_back(double(i) / kPerCurve);
      for (double e = 1e-4; e > 1e-9; e /= 1.5) {
        t.push_back(e);
        t.push_back(1 - e);
      }
      std::sort(t.begin(), t.end());
      return t;
    }();
    return t;
  }
  struct Segment {
    Vector2 a, b;
    bool closed;
  };
  static double Distance(const Segment& s, const Vector2& q) {
    const Vector2 d = s.b - s.a, w = q - s.a;
    const double l = d.LengthSquared(), t = l > 0 ? std::clamp((w.x * d.x + w.y * d.y) / l, 0.0, 1.0) : 0;
    return (q - (s.a + d * t)).Length();
  }
  int CellX(double x) const { return int(std::floor((x - fLow.x) / fCell)); }
  int CellY(double y) const { return int(std::floor((y - fLow.y) / fCell)); }
  std::vector<Segment> fSegments;
  Vector2 fLow, fHigh;
  double fTolerance = 0, fCell = 1;
  std::map<std::pair<int, int>, std::vector<size_t>> fCells;
  std::map<int, std::vector<size_t>> fRows;
};

// One aspect of a registered projection on one datum.
struct Row {
  std::string name;
  ProjectionFactoryPtr factory;
  std::shared_ptr<const Datum> datum;
};

std::vector<Row> Rows() {
  const std::shared_ptr<const Datum> datums[] = {std::make_shared<const Datum>(DefaultSphericalDatum()),
                                                 std::make_shared<const Datum>(DefaultEllipsoidalDatum())};
  std::vector<ProjectionDescriptorPtr> descriptors;
  GetAllProjectionDescriptors(descriptors);
  std::vector<Row> rows;
  for (const ProjectionDescriptorPtr& d : descriptors)
    for (uint64_t a = 0; a < d->Aspects()->Count(); ++a)
      for (int e = 0; e < 2; ++e) {
        const ProjectionFactoryPtr f = d->Aspects()->Nth(a);
        const std::string name = std::string(d->FullName().c_str()) + " aspect " + std::to_string(a);
        const AspectDatum& model = *f->GetAspect()->GetAspectDatum();
        // An aspect of one datum of its own has one row on it.
        if (model.Kind() == DatumModels::Custom) {
          if (e == 0) rows.push_back({name + " own datum", f, model.Does(*datums[0])});
          continue;
        }
        if (model.Models(*datums[e])) rows.push_back({name + (e ? " WGS 84" : " sphere"), f, datums[e]});
      }
  return rows;
}

// What one row's grid shows.
struct Figures {
  int points = 0, noImage = 0, noInverse = 0, over1e6 = 0, outOfRange = 0, outsideOutline = 0;
  double interior = 0, border = 0;
  std::vector<std::string> notes;
  void Note(const char* what, double lat, double lon, double value = 0) {
    if (notes.size() >= 6) return;
    std::ostringstream o;
    o.precision(10);
    o << what << " at (" << lat << ", " << lon << ")";
    if (value) o << " " << value;
    notes.push_back(o.str());
  }
};

Figures Survey(const IProjection& p, int stride = 1) {
  const std::vector<double> latitudes = Grid(90, 3 * stride), longitudes = Grid(180, 5 * stride);
  const Outline outline(p);
  Figures f;
  for (double lat : latitudes)
    for (double lon : longitudes) {
      const SphericalCycle s(lat * kDeg, lon * kDeg);
      if (!p.InDomain(s)) continue;
      ++f.points;
      const Vector2 v = p(s);
      if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
        ++f.noImage;
        f.Note("no image", lat, lon);
        continue;
      }
      if (!outline.Empty() && !outline.Holds(v)) {
        ++f.outsideOutline;
        f.Note("outside the outline", lat, lon);
      }
      const SphericalCycle back = p(v);
      if (!p.InRange(v)) {
        ++f.outOfRange;
        f.Note("out of range", lat, lon);
      }
      if (std::isnan(back.phi) || std::isnan(back.lambda)) {
        ++f.noInverse;
        f.Note("no inverse", lat, lon);
        continue;
      }
      const double error = projection_checks::GreatCircleAngle(s, back);
      if (error > 1e-6) {
        ++f.over1e6;
        f.Note("round trip", lat, lon, error);
      }
      double& worst = Interior(lat, lon) ? f.interior : f.border;
      worst = std::max(worst, error);
    }
  return f;
}

// What a row may show: the counts of points with no image, with no inverse, coming back more than
// 1e-6 rad off, refused by InRange and outside the outline, then the worst round trip in the
// interior and on the border rows (radians).
struct Limits {
  int noImage, noInverse, over1e6, outOfRange, outsideOutline;
  double interior, border;
};
constexpr double kInterior = 1e-9, kBorder = 1e-7;

// The rows that differ from the clean bounds, each with its reason: "kept" where the projection's
// formulas give it, "open" where a fault is known and not yet mended (the bound is today's figure,
// so that it cannot grow).
struct Exception {
  const char* row;
  Limits limits;
  const char* reason;
  int stride = 1;  // the grid's steps are multiplied by it
};
const Exception kExceptions[] = {
    {"quasiazimuthal equal-area apple aspect 0 sphere", {0, 0, 0, 0, 0, kInterior, 4.9e-7},
     "kept: at the south pole (the outline) the radius is flat in the latitude, and the outline's radius, a degree-10 polynomial in the polar angle, rounds to some 3e-14 of itself, so the pole's own images come back within sqrt(8 * 3e-14) = 5e-7"},
    {"masque aspect 0 sphere", {0, 0, 77, 0, 154, kInterior, 3.2e0},
     "kept: both poles go to the origin, as its formulas give, and the origin answers the north pole, so the south pole's 77 points come back pi off; the outline runs 2^-43 inside the poles, where its parallels stay 0.13 from the origin, so the poles' 154 images lie outside it; off the poles the round trip is within 4e-15"},
    {"isoperimetric cordiform aspect 0 sphere", {0, 0, 48, 0, 0, 1.1e-2, 2.7e-5},
     "kept: the grid's nodes keep their orientation, but on the equator at |lambda| 120 to 129 degrees its cells are all but flat (1.4 degrees between parallel and meridian) and the degree-4 interpolation through them folds, so two points share an image (and again, within 0.008 degrees of the equator, east of 147 degrees); there the inverse answers the one on the centre's sheet (positive Jacobian) whatever its history or start, so the folded sheets' points beside the equator come back up to 0.43 degrees north"},
    {"isoperimetric pseudoazimuthal aspect 0 sphere", {0, 0, 0, 0, 0, 2.2e-8, kBorder},
     "kept: on the equator the radius cos phi is flat in latitude, so its rounding leaves about sqrt(2 ulp) of phi"},
    {"Dietrich-Hammer homotopy aspect 0 sphere", {0, 0, 0, 0, 0, kInterior, kBorder},
     "kept: a coarser grid, its forward runs an inverse", 3},
    {"Gauss-Schreiber aspect 0 WGS 84", {2, 8, 0, 8, 8, kInterior, kBorder},
     "kept: the domain is the whole globe, but the inverse and the outline stop at |y| = 3.1313 (85 degrees from the singular points (0, +-90)), whose images are at infinity"},
    {"Mercator aspect 1 WGS 84", {154, 0, 0, 0, 0, kInterior, kBorder},
     "kept: a pole's image is at infinity"},
    {"Denoyer semi-elliptical aspect 0 sphere", {0, 0, 18, 0, 0, kInterior, 1.1e-5},
     "kept: above 88.485 degrees the parallels fold beside the central meridian (the cosine's argument in x = lambda cos(...) passes pi/2), so two longitudes share an image"},
    {"Putniṇš P6´ aspect 0 sphere", {0, 0, 154, 0, 0, kInterior, 1.8e-5},
     "kept: the parallels above 89.926 degrees collapse onto the pole line (5.61125 lies above f(sqrt 3)), so 89.999 comes back at the pole"},
    {"Tobler-Mercator aspect 0 sphere", {154, 0, 0, 0, 0, kInterior, kBorder},
     "kept: a pole's image is at infinity"},
    {"Littrow aspect 0 sphere", {0, 0, 124, 0, 0, 3.1e0, 3.2e0},
     "kept: two-to-one on the meridians +-90 degrees, as its formulas give"},
};

const Exception* ExceptionOf(const std::string& row) {
  for (const Exception& e : kExceptions)
    if (row == e.row) return &e;
  return nullptr;
}

constexpr int kShards = 24;

}  // namespace

namespace {

// The same bits, NaN matching NaN.
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

}  // namespace

// A clone is its projection again: the same class, and the same bits forward and back.
TEST(RegistryClones, EveryCloneMapsTheSamePoints) {
  for (const Row& r : Rows()) {
    SCOPED_TRACE(r.name);
    const ProjectionCenter c = r.factory->DefaultCenter();
    const std::shared_ptr<IProjection> p = r.factory->New(r.datum, c, c, r.factory->GetDefaultParameters());
    const std::shared_ptr<IProjection> q = p->Clone();
    ASSERT_NE(p, q);
    const IProjection &a = *p, &b = *q;
    EXPECT_EQ(typeid(a), typeid(b));
    int differences = 0;
    for (double lat : Grid(90, 15))
      for (double lon : Grid(180, 30)) {
        const SphericalCycle s(lat * kDeg, lon * kDeg);
        const Vector2 u = a(s), v = b(s);
        if (!Same(u.x, v.x) || !Same(u.y, v.y)) ++differences;
        if (!std::isfinite(u.x) || !std::isfinite(u.y)) continue;
        const SphericalCycle t = a(u), w = b(u);
        if (!Same(t.phi, w.phi) || !Same(t.lambda, w.lambda)) ++differences;
      }
    EXPECT_EQ(differences, 0);
  }
}

// Each shard takes every kShards-th row, so that ctest runs them side by side.
class RegistryRoundTrip : public testing::TestWithParam<int> {};

TEST_P(RegistryRoundTrip, EveryRowWithinItsBounds) {
  const std::vector<Row> rows = Rows();
  for (size_t i = GetParam(); i < rows.size(); i += kShards) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    const ProjectionCenter c = r.factory->DefaultCenter();
    const std::shared_ptr<IProjection> p = r.factory->New(r.datum, c, c, r.factory->GetDefaultParameters());
    const Exception* e = ExceptionOf(r.name);
    const Limits l = e ? e->limits : Limits{0, 0, 0, 0, 0, kInterior, kBorder};
    const Figures f = Survey(*p, e ? e->stride : 1);
    std::string notes;
    for (const std::string& n : f.notes) notes += "\n  " + n;
    EXPECT_GT(f.points, 0);
    EXPECT_LE(f.noImage, l.noImage) << notes;
    EXPECT_LE(f.noInverse, l.noInverse) << notes;
    EXPECT_LE(f.over1e6, l.over1e6) << notes;
    EXPECT_LE(f.outOfRange, l.outOfRange) << notes;
    EXPECT_LE(f.outsideOutline, l.outsideOutline) << notes;
    EXPECT_LE(f.interior, l.interior) << notes;
    EXPECT_LE(f.border, l.border) << notes;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, RegistryRoundTrip, testing::Range(0, kShards));

// Every exception names a row of the registry, so that none outlives its projection.
TEST(RegistryRoundTripTable, ExceptionsNameRows) {
  const std::vector<Row> rows = Rows();
  for (const Exception& e : kExceptions)
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.name == e.row; })) << e.row;
}

// The figures of every row, printed (VARMOLT_SURVEY=1; VARMOLT_SURVEY_ONLY picks rows by name).
TEST(RegistryRoundTripSurvey, Print) {
  if (!std::getenv("VARMOLT_SURVEY")) GTEST_SKIP();
  int points = 0, noImage = 0, noInverse = 0, over = 0, clean = 0, rows = 0;
  const char* only = std::getenv("VARMOLT_SURVEY_ONLY");
  for (const Row& r : Rows()) {
    if (only && r.name.find(only) == std::string::npos) continue;
    const ProjectionCenter c = r.factory->DefaultCenter();
    std::shared_ptr<IProjection> p;
    try {
      p = r.factory->New(r.datum, c, c, r.factory->GetDefaultParameters());
    } catch (const std::exception& e) {
      printf("%-60s refused: %s\n", r.name.c_str(), e.what());
      continue;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const Exception* e = ExceptionOf(r.name);
    const Figures f = Survey(*p, e ? e->stride : 1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++rows;
    points += f.points;
    noImage += f.noImage;
    noInverse += f.noInverse;
    over += f.over1e6;
    const bool ok = !f.noImage && !f.noInverse && f.interior <= 1e-9 && f.border <= 1e-7 && !f.outOfRange &&
                    !f.outsideOutline;
    clean += ok;
    printf("%-60s %s %s points %d noimg %d noinv %d over %d range %d outline %d int %.3g border %.3g  %.2fs\n", r.name.c_str(),
           ok ? "clean" : "DIRTY", p->HasInverse() ? "closed" : "numeric", f.points, f.noImage, f.noInverse, f.over1e6, f.outOfRange, f.outsideOutline,
           f.interior, f.border, seconds);
    for (const auto& n : f.notes) printf("    %s\n", n.c_str());
    fflush(stdout);
  }
  printf("rows %d points %d noimage %d noinverse %d over1e-6 %d clean %d\n", rows, points, noImage, noInverse, over,
         clean);
}
