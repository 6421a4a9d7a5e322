#include "IBoundingPixels.h"

#include <algorithm>
#include <cmath>

namespace IBoundingPixels {

namespace {

constexpr double kEdgeTolerance = 1e-6;
constexpr double kJoinTolerance = 1e-6;  // squared
constexpr int kMaxCorners = 6;

// Ties go to the even integer under the default rounding mode.
double Nearest(double v) { return std::nearbyint(v); }

// Within the tolerance of a half-integer, from either side.
bool OnEdge(double v) {
  const double u = v + 0.5;
  return std::fabs(u - std::nearbyint(u)) < kEdgeTolerance;
}

bool AnyOnEdge(const Vector2& a, const Vector2& b) { return OnEdge(a.x) || OnEdge(a.y) || OnEdge(b.x) || OnEdge(b.y); }

// Whether p lies on the axis-parallel side of the given length from c along dir.
bool OnSide(const Vector2& p, const Vector2& c, const Vector2& dir, double length) {
  const Vector2 d = p - c;
  const double along = d.Dot(dir);
  return std::fabs(dir.Cross(d)) < kEdgeTolerance && along >= -kEdgeTolerance && along <= length + kEdgeTolerance;
}

double ShoelaceArea(const std::vector<Vector2>& v) {
  const std::size_t n = v.size();
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += v[i].x * (v[(i + 1) % n].y - v[(i + n - 1) % n].y);
  return sum / 2;
}

// The signed area of the part of the pixel on the left of the chain s -> v -> q
// that ends on the pixel border at q: the chain closed by walking the border
// counter-clockwise from q back to s.
double LeftOfChain(const Vector2& s, const Vector2& v, const Vector2& q) {
  std::vector<Vector2> polygon{s, v, q};
  Vector2 corner, dir;
  if (OnEdge(q.x)) {
    const double sign = q.x - v.x >= 0 ? 1 : -1;
    corner = Vector2(q.x, Nearest(q.y) + 0.5 * sign);
    dir = Vector2(0, sign);
  } else if (OnEdge(q.y)) {
    const double sign = v.y - q.y >= 0 ? 1 : -1;
    corner = Vector2(Nearest(q.x) + 0.5 * sign, q.y);
    dir = Vector2(sign, 0);
  } else {
    return ShoelaceArea(polygon);
  }
  // s further along q's own side: the chain enters and leaves through one side.
  if (OnSide(s, q, dir, (corner - q).Length())) return ShoelaceArea(polygon);
  for (int i = 0; i < kMaxCorners; ++i) {
    polygon.push_back(corner);
    dir = Vector2(-dir.y, dir.x);  // turn left
    if (OnSide(s, corner, dir, 1)) break;
    corner += dir;
  }
  return ShoelaceArea(polygon);
}

struct Pending {
  unsigned rank;
  Vector2 a, b;
};

class Builder {
 public:
  explicit Builder(std::map<Pixel, double, ltvec>& fractions) : fFractions(fractions) {}

  void Polyline(const std::vector<Vector2>& points, bool reversed, unsigned rank) {
    std::size_t i = 1;
    while (i < points.size() && points[i] == points[0]) ++i;
    for (; i < points.size(); ++i) Piece(points[i - 1], points[i], reversed, rank);
  }

 private:
  void Piece(const Vector2& p0, const Vector2& p1, bool reversed, unsigned rank) {
    const Vector2 m((p0.x + p1.x) / 2, (p0.y + p1.y) / 2);
    const Pixel pixel(PixelIndex(m.x), PixelIndex(m.y));
    double f;
    bool s;
    if (OnEdge(p1.x) && OnEdge(p0.y)) {  // a corner cut off
      f = (p0.y - p1.y) * (p1.x - p0.x) / 2;
      s = f < 0;
    } else if (OnEdge(p1.y) && OnEdge(p0.x)) {  // the other corner cut
      f = (p0.y - p1.y) * (p1.x - p0.x) / 2;
      s = f >= 0;
    } else if (std::fabs(std::fabs(p1.x - p0.x) - 1) < kEdgeTolerance) {  // side to side: the part above
      f = (Nearest(m.y) + 0.5) - m.y;
      s = p1.x < p0.x;
    } else if (std::fabs(std::fabs(p1.y - p0.y) - 1) < kEdgeTolerance) {  // bottom to top: the part to the right
      f = (Nearest(m.x) + 0.5) - m.x;
      s = p0.y < p1.y;
    } else {
      f = InnerEnd(pixel, p0, p1, rank);
      s = false;
    }
    double fraction = std::fabs(f);
    if (std::isnan(fraction)) fraction = 0;
    fraction = std::min(fraction, 1.0);
    if (s == reversed) fraction = 1 - fraction;

    const auto found = fRanks.find(pixel);
    if (found == fRanks.end()) {
      fRanks.emplace(pixel, rank);
      fFractions[pixel] = fraction;
    } else if (rank <= found->second) {
      fFractions[pixel] = fraction;
    }
  }

  // A piece that begins or ends inside its pixel: the first such piece waits
  // for the one that joins it; the joined chain gives the area on its left.
  double InnerEnd(const Pixel& pixel, const Vector2& p0, const Vector2& p1, unsigned rank) {
    const auto it = fPending.find(pixel);
    if (it != fPending.end() && it->second.rank <= rank) {
      const Pending& open = it->second;
      if ((p0 - open.b).LengthSquared() < kJoinTolerance) return LeftOfChain(open.a, p0, p1);
      if ((p1 - open.a).LengthSquared() < kJoinTolerance) return LeftOfChain(p0, open.a, open.b);
      return 0;
    }
    if (AnyOnEdge(p0, p1)) fPending[pixel] = Pending{rank, p0, p1};
    return 0;
  }

  std::map<Pixel, double, ltvec>& fFractions;
  std::map<Pixel, unsigned, ltvec> fRanks;
  std::map<Pixel, Pending, ltvec> fPending;
};

}  // namespace

uint32_t PixelIndex(double v) {
  constexpr double kLowest = -2147483648.0, kHighest = 2147483647.0;
  const double n = Nearest(v);
  const int64_t index = (n >= kLowest && n <= kHighest) ? static_cast<int64_t>(n) : static_cast<int64_t>(kLowest);
  return static_cast<uint32_t>(index);
}

void AccumulatorImpl::AccumulateImpl(iterator first, iterator last, bool reversed, unsigned rank) {
  for (; first != last; ++first) {
    fPolylines->push_back(*first);
    fMetadata.emplace_back(reversed, rank);
  }
}

std::pair<bool, unsigned> AccumulatorImpl::MetadataImpl(iterator it) const {
  return fMetadata.at(static_cast<std::size_t>(it - fPolylines->cbegin()));
}

Impl::Impl(const Accumulator& accumulator) {
  Builder builder(fFractions);
  for (auto it = accumulator.begin(); it != accumulator.end(); ++it) {
    if (!*it) continue;
    const auto [reversed, rank] = accumulator.Metadata(it);
    builder.Polyline(**it, reversed, rank);
  }
}

UnitInterval Impl::InteriorFractionImpl(const Vector2& p) const {
  const auto it = fFractions.find(Pixel(PixelIndex(p.x), PixelIndex(p.y)));
  return it == fFractions.end() ? UnitInterval(0.0) : UnitInterval(it->second);
}

std::shared_ptr<Accumulator> NewAccumulator() { return std::make_shared<AccumulatorImpl>(); }

std::shared_ptr<Class> New(std::shared_ptr<const Accumulator> accumulator) {
  if (!accumulator) return std::make_shared<Impl>(AccumulatorImpl());
  return std::make_shared<Impl>(*accumulator);
}

}  // namespace IBoundingPixels
