/*
 * Offsets each sample of a run along its normal once, in the constructor, and later interpolates
 * between the shifted points. With three or more samples, tangents come from the quadratic through
 * neighbouring ones, and the shifted points sit in a map ordered by parameter. FImpl picks three
 * consecutive entries near t and evaluates the quadratic through them, without going back to the
 * original samples.
 */
#include "NormalCurve.h"

#include <iterator>
#include <vector>

namespace {

// Newton divided differences of the quadratic through three samples.
struct Quadratic3 {
  double ta, tb, tc;
  Vector2 a, f1, f2;
  Quadratic3(double ta_, Vector2 A, double tb_, Vector2 B, double tc_, Vector2 C) : ta(ta_), tb(tb_), tc(tc_), a(A) {
    f1 = (B - A) / (tb - ta);
    f2 = ((C - B) / (tc - tb) - f1) / (tc - ta);
  }
  Vector2 At(double t) const { return a + (f1 + f2 * (t - tb)) * (t - ta); }
};

}  // namespace

NormalCurve::NormalCurve(const ParameterVectorList& run, double distance) : fDistance(distance) {
  const std::vector<ParameterVector> s(run.begin(), run.end());
  // A quarter turn to the left, scaled to the distance: v = (3, 4) with distance 10 gives (-8, 6).
  const auto normal = [this](Vector2 v) { return Vector2(-v.y, v.x) * (fDistance / v.Length()); };
  const std::size_t n = s.size();
  if (n == 1) {
    fOffsets[s[0].t] = s[0].point;
  } else if (n == 2) {
    const Vector2 v = (s[1].point - s[0].point) / (s[1].t - s[0].t);
    fOffsets[s[0].t] = s[0].point + normal(v);
    fOffsets[s[1].t] = s[1].point + normal(v);
  } else if (n >= 3) {
    const auto triple = [&](std::size_t i) {
      return Quadratic3(s[i].t, s[i].point, s[i + 1].t, s[i + 1].point, s[i + 2].t, s[i + 2].point);
    };
    {
      const Quadratic3 q = triple(0);
      fOffsets[s[0].t] = s[0].point + normal(q.f1 - q.f2 * (q.tb - q.ta));
    }
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const Quadratic3 q = triple(i - 1);
      fOffsets[s[i].t] = s[i].point + normal(q.f1 + q.f2 * (q.tb - q.ta));
    }
    {
      const Quadratic3 q = triple(n - 3);
      // Slope of the quadratic at its third node. For values 0, 1, 4 at t = 0, 1, 2, f1 = 1 and f2
      // = 1, so the slope is 1 + 1 * (2 + 1) = 4.
      fOffsets[s[n - 1].t] = s[n - 1].point + normal(q.f1 + q.f2 * ((q.tc - q.ta) + (q.tc - q.tb)));
    }
  }
  if (!fOffsets.empty()) {
    fTMin = fOffsets.begin()->first;
    fTMax = fOffsets.rbegin()->first;
  }
}

Vector2 NormalCurve::FImpl(UnitParameter param) const {
  const double t = param;
  // Written as a negation so that a NaN t, or the NaN limits of an empty run, also end here.
  if (!(t >= fTMin && t <= fTMax)) return Vector2(vrm::Nan, vrm::Nan);
  if (fOffsets.size() == 1) return fOffsets.begin()->second;
  if (fOffsets.size() == 2) {
    const Vector2 p0 = fOffsets.begin()->second, p1 = fOffsets.rbegin()->second;
    return p0 + (p1 - p0) * ((t - fTMin) / (fTMax - fTMin));
  }
  // A is the last entry with a key below t; B and C follow it.
  auto a = fOffsets.lower_bound(t);
  if (a != fOffsets.begin()) --a;
  // Near the end fewer than three entries remain, so the last three serve: with keys 0, 1, 2, 3
  // and t = 2.5, A moves from 2 back to 1.
  if (std::distance(a, fOffsets.end()) < 3) a = std::prev(fOffsets.end(), 3);
  const auto b = std::next(a), c = std::next(b);
  return Quadratic3(a->first, a->second, b->first, b->second, c->first, c->second).At(t);
}
