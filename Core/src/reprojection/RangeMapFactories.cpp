// The range-map factories, map dimensions and the measurement map.
#include <cmath>

#include "CurveSampling.h"
#include "FullProjection.h"
#include "RangeMaps.h"
#include "ScopedDomainRestriction.h"
#include "ThreadStuff.h"
#include "UserPath.h"

namespace IRangeMap {

namespace {

// Ties go to the even integer in the default rounding mode: 0.5 gives 0 and 1.5 gives 2.
double Rhe(double v) { return std::nearbyint(v); }

bool AnyNan(const Rect2& r) { return std::isnan(r.x0) || std::isnan(r.y0) || std::isnan(r.x1) || std::isnan(r.y1); }

// A user-space box: top left (minimum x, maximum y), bottom right (maximum x, minimum y).
struct Box {
  // Starts inside out, so the first Grow sets all four limits and a box that never grew can be
  // recognised as empty.
  Vector2 tl{vrm::Infinity, -vrm::Infinity}, br{-vrm::Infinity, vrm::Infinity};
  void Grow(const Vector2& p) {
    tl = Vector2(std::min(tl.x, p.x), std::max(tl.y, p.y));
    br = Vector2(std::max(br.x, p.x), std::min(br.y, p.y));
  }
  // Disjoint boxes leave the result inside out, with the left limit beyond the right or the bottom
  // above the top. An empty box stays empty.
  void Intersect(const Box& o) {
    tl = Vector2(std::max(tl.x, o.tl.x), std::min(tl.y, o.tl.y));
    br = Vector2(std::min(br.x, o.br.x), std::max(br.y, o.br.y));
  }
};

}  // namespace

// ---------------------------------------------------------------- measurement map

MeasurementMap::MeasurementMap(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                               std::shared_ptr<const UserPath> path, const Matrix22& linear, Vector2* topLeft,
                               Vector2* bottomRight)
    : fBoundaryProjection(std::move(boundary)),
      fBoundary(fBoundaryProjection.get()),
      fContentProjection(std::move(content)),
      fContent(fContentProjection.get()) {
  SetUserMatrix(GraphicsMatrix(linear, Vector2(0, 0)), Vector2(0, 0));
  // The guard needs a name: it then lives until the constructor returns and spans all the sampling
  // below, while a temporary would end on this line.
  ScopedDomainRestriction restore(fContent, false);

  // Grows a box by the user points of the pixels a sampled curve quantizes to.
  auto quantize = [this](const IParametricCurve& curve, Box& box) {
    ParameterVectorListArray runs;
    PopulateParameterVectorList(runs, curve);
    std::vector<DiscreteCoord> coords;
    Quantize(runs, &coords, nullptr, nullptr);
    // A coordinate with INT32_MIN in both places is a marker and not a pixel; letting it in would
    // stretch the box enormously.
    for (const DiscreteCoord& c : coords)
      if (c.x != INT32_MIN || c.y != INT32_MIN) box.Grow(fDeviceToUser.Apply(Vector2(c.x, c.y)));
  };
  Box domain, range;
  RangeCurve arcs(this);
  for (const auto& ring : path->GetRings())
    for (const SmallCircle& arc : ring->Arcs()) {
      // One curve object serves all the arcs, so each arc must be set before it is quantized.
      arcs.SetArc(arc);
      quantize(arcs, domain);
    }
  RangeXYCurve outline(this);
  // Without bounds the range box stays empty, and so does the final box, whatever the path holds.
  if (const auto bounds = fBoundary->GetBounds())
    for (const auto& plane : *bounds)
      for (auto it = plane->begin(); it != plane->end(); ++it) {
        outline.Initialize(*it);
        quantize(outline, range);
      }
  // The whole globe is limited by the range alone; otherwise the region lies in both.
  Box box = range;
  // A path without rings has no arcs to measure, so its inside point decides: a valid one keeps
  // the whole range, an invalid one means an empty region.
  if (!path->GetRings().empty()) box.Intersect(domain);
  else if (!ValidPoint(path->InsidePoint())) box = Box();
  if (topLeft) *topLeft = box.tl;
  if (bottomRight) *bottomRight = box.br;
  const Vector2 a = fUserToDevice.Apply(box.tl), b = fUserToDevice.Apply(box.br);
  // The 1 is added because both end pixels count: device columns 0 to 9 make 10. An empty box
  // yields a negative or NaN size, which fails the tests below and becomes 0.
  const double w = Rhe(b.x) - Rhe(a.x) + 1, h = Rhe(b.y) - Rhe(a.y) + 1;
  fWidth = w > 0 && w < 4294967296.0 ? unsigned(w) : 0;
  fHeight = h > 0 && h < 4294967296.0 ? unsigned(h) : 0;
}

MeasurementMap::~MeasurementMap() = default;

// fBoundary and fContent are plain pointers into the shared pointers this map holds, so they stay
// valid as long as those are not reassigned.
Vector2 MeasurementMap::operator()(const SphericalCycle& s, bool useContent) const {
  return (*(useContent ? fContent : fBoundary))(s);
}

SphericalCycle MeasurementMap::operator()(const Vector2& plane, bool useContent) const {
  return (*(useContent ? fContent : fBoundary))(plane);
}

bool MeasurementMap::InDomain(const SphericalCycle& s, bool useContent) const {
  return (useContent ? fContent : fBoundary)->InDomain(s);
}

// ---------------------------------------------------------------- factories

std::shared_ptr<const Class> New(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                                 std::shared_ptr<const UserPath> path, unsigned size, const Rect2& crop) {
  // A single NaN coordinate means that no crop is wanted, and size alone then governs the map.
  if (AnyNan(crop))
    return std::make_shared<FinitizedRangeMap>(std::move(boundary), std::move(content), std::move(path), size);
  const double w = crop.x1 - crop.x0, h = crop.y0 - crop.y1;
  // The longer side of the crop gets size pixels. A crop 2 wide and 1 high with size 100 gives s =
  // 50, hence 100 by 50.
  const double s = size / (h > w ? h : w);
  // Edges are put on half-integers, so that whole numbers fall on pixel centres: s * crop.x0 = -50
  // gives Rhe(-49.5) - 0.5 = -50.5.
  const double x0 = Rhe(s * crop.x0 + 0.5) - 0.5;
  double x1 = Rhe(x0 + s * w + 0.5) - 0.5;
  // Rounding may cut the crop short, so a pixel is added. From x0 = -50.5 a width of 50.3 first
  // gives x1 = -0.5, only 50 wide, and then 0.5, which is 51.
  if (x1 - x0 < s * w) x1 += 1;
  const double y0 = Rhe(s * crop.y0 + 0.5) - 0.5;
  double y1 = Rhe(y0 - s * h - 0.5) + 0.5;
  // The same widening for height, but downwards, since y1 is the lower edge and y decreases
  // towards it.
  if (y0 - y1 < s * h) y1 -= 1;
  return std::make_shared<FreeRangeCropMap>(std::move(boundary), std::move(content), std::move(path), size,
                                            GraphicsMatrix(s, 0, 0, s, x0, y0), Vector2(x0, y0), Vector2(x1, y1));
}

std::shared_ptr<const Class> New(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                                 std::shared_ptr<const UserPath> path, const GraphicsMatrix& user) {
  // Null is the answer both to a missing argument and to a failed construction, so callers must
  // test the result.
  if (!boundary || !content || !path) return nullptr;
  try {
    return std::make_shared<FreeRangeMap>(std::move(boundary), std::move(content), std::move(path), user);
  } catch (const cancel_exception&) {
    // Cancellation has to pass through; the handler below would turn it into an ordinary null
    // result.
    throw;
  } catch (...) {
    return nullptr;
  }
}

std::shared_ptr<const Class> New(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                                 std::shared_ptr<const UserPath> path, const GraphicsMatrix& user, const Vector2& low,
                                 const Vector2& high) {
  // Unlike the overload above, this one has no handler, so a constructor's exception reaches the
  // caller.
  return std::make_shared<FreeRangeMap>(std::move(boundary), std::move(content), std::move(path), user, low, high,
                                        false, 0, 0);
}

}  // namespace IRangeMap

std::shared_ptr<const IRangeMap::FreeRangeMap> MapDimensionsAndRangeMap(
    std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
    std::shared_ptr<const UserPath> path, const Matrix22& linear, double* pixelsPerDegree, Vector2& low,
    Vector2& high, unsigned* width, unsigned* height, Vector2* corner) {
  const GraphicsMatrix G(linear, Vector2(0, 0));
  {
    // A small trial map finds the limits before scaling. It takes copies of the pointers because
    // they are moved only into the final map, and the inner scope destroys it before that map is
    // built.
    const IRangeMap::FinitizedRangeMap measure(boundary, content, path, 402);
    measure.Dimensions(low, high);
  }
  low = low * linear;
  high = high * linear;
  // The scaled limits are checked before the full-size map is constructed from them.
  IRangeMap::CheckMapSize(low, high);
  auto map = std::make_shared<IRangeMap::FreeRangeMap>(std::move(boundary), std::move(content), std::move(path), G,
                                                       low, high);
  Vector2 local;
  // low and high, until now the estimate handed to the map, are replaced by the map's own
  // dimensions.
  map->Dimensions(low, high, corner ? *corner : local, width, height);
  if (pixelsPerDegree) {
    // Scale per radian becomes scale per degree. Unequal axes use the geometric mean: 100 and 400
    // give 200, about 3.49 per degree. Equal ones skip the root and its rounding.
    const double sx = G.GetScaleX(), sy = G.GetScaleY();
    *pixelsPerDegree = (sx == sy ? sx : std::sqrt(sx * sy)) * (vrm::pi / 180);
  }
  return map;
}

// Builds the complete map just for its limits and discards it, so it costs as much as
// MapDimensionsAndRangeMap.
void MapDimensions(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                   std::shared_ptr<const UserPath> path, const Matrix22& linear, Vector2& low, Vector2& high) {
  MapDimensionsAndRangeMap(std::move(boundary), std::move(content), std::move(path), linear, nullptr, low, high,
                           nullptr, nullptr, nullptr);
}

// As above, but with the optional outputs passed on; pixelsPerDegree and corner may be null.
void MapDimensions(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                   std::shared_ptr<const UserPath> path, const Matrix22& linear, double* pixelsPerDegree,
                   Vector2& low, Vector2& high, unsigned* width, unsigned* height, Vector2* corner) {
  MapDimensionsAndRangeMap(std::move(boundary), std::move(content), std::move(path), linear, pixelsPerDegree, low,
                           high, width, height, corner);
}
