/*
 * Samples a parametric curve over [0, 1] into runs whose neighbouring points lie about one unit
 * apart or less, cutting where the curve is undefined or jumps. PopulateParameterVectorList seeds
 * one run with both end parameters and hands it to Populate, which calls SplitPointList at a cut;
 * that may call Populate again for the old run's tail before the walk goes on in the new run. Once
 * the runs are dense, CrossingPass adds the crossings of the half-integer grid lines and thins out
 * the rest. Iterators are held across insertions, so the containers must keep them valid, as
 * std::list does.
 */
#include "CurveSampling.h"

#include <cmath>
#include <iterator>
#include <ostream>

#include "NumericalMethods.h"
#include "CleanPath.h"
#include "ThreadStuff.h"

namespace {

typedef ParameterVectorList::iterator Sample;

// Step rules of the walk.
constexpr double kAcceptSquared = 1.01;
// Compared with a plain distance, while kAcceptSquared is compared with a squared one and so
// allows about 1.005 units. A trial sample 1.008 away is inserted, but its pair is refined again
// on the next turn.
constexpr double kFarLimit = 1.01;
constexpr double kMaxParameterStep = 0.5;
constexpr double kStall = 1e-14;
constexpr double kEndStep = 0.01;
// Slightly more than kEndStep, so that samples one step apart still count as neighbours after
// rounding.
constexpr double kEndSpacing = 0.011;
constexpr double kEndResolution = 1e-7;

bool Undefined(const ParameterVector& s) { return s.IsNan(); }

ParameterVector SampleAt(const IParametricCurve& curve, double t) {
  const UnitParameter u(t);
  return ParameterVector(u, curve(u));
}

double Distance(const Vector2& a, const Vector2& b) { return (a - b).Length(); }

void Populate(ParameterVectorListArray& runs, ParameterVectorListArray::iterator& position,
              const IParametricCurve& curve, Sample& first, Sample& last);

// Walks an undefined end sample towards the defined part of the run and bisects the
// boundary; returns the first (or last) defined sample, or end() when there is none.
// Forward: G moves up from `first`; backward: G moves down from `last`.
Sample LocateDefinedEnd(ParameterVectorList& run, const IParametricCurve& curve, Sample g, Sample limit, bool forward) {
  const auto neighbour = [&](Sample s) -> Sample {
    if (forward) return std::next(s);
    // Going backward, `limit` is the last sample that may be looked at; run.end() means "no
    // neighbour" in both directions.
    return s == limit ? run.end() : std::prev(s);
  };
  const auto gap = [&](Sample a, Sample b) { return std::fabs(b->t.Value() - a->t.Value()); };
  const double step = forward ? kEndStep : -kEndStep;
  Sample h = neighbour(g);
  while (Undefined(*g) && h != run.end()) {
    if (!Undefined(*h) && gap(g, h) <= kEndSpacing) break;
    if (Undefined(*h) && gap(g, h) <= kEndSpacing) {
      // This invalidates the caller's iterator to g, so the caller must take the returned one or
      // stop.
      run.erase(g);
      g = h;
      h = neighbour(g);
      continue;
    }
    // The gap exceeds 0.011 here, so a step of 0.01 stays short of h. An undefined result
    // overwrites g in place and the list does not grow: g moves from 0.02 to 0.03, 0.04 and so on.
    const ParameterVector x = SampleAt(curve, g->t.Value() + step);
    if (Undefined(x))
      *g = x;
    else
      h = run.insert(forward ? std::next(g) : g, x);
  }
  if (h == run.end()) {
    if (Undefined(*g)) run.erase(g);
    return run.end();
  }
  // g stays undefined and h defined throughout. A gap of 0.01 takes 17 halvings to fall below
  // 1e-7. The final g stays in the list just outside the returned sample until CrossingPass strips
  // it from the run's end.
  while (gap(g, h) > kEndResolution) {
    const ParameterVector m = SampleAt(curve, (g->t.Value() + h->t.Value()) / 2);
    if (Undefined(m))
      *g = m;
    else
      h = run.insert(forward ? std::next(g) : g, m);
  }
  return h;
}

// The parameter at chord length `at`, interpolated through (chord, t) pairs; NaN on failure.
double PredictParameter(const double* chords, const double* ts, unsigned long n, double at) {
  double t = vrm::Nan;
  if (!InterExtrapolate(chords, ts, n, at, &t, nullptr)) return vrm::Nan;
  return t;
}

// Walks from first to last with p as the newest accepted sample, n as the next one to reach, and
// q1 and q2 as the samples accepted before p. A gap that is too wide gets a new sample in front of
// n, which becomes the new n. After a split, position, first and last name the new run and the
// outer loop starts over on it.
void Populate(ParameterVectorListArray& runs, ParameterVectorListArray::iterator& position,
              const IParametricCurve& curve, Sample& first, Sample& last) {
  for (;;) {  // restart point
    ParameterVectorList& run = **position;
    InitializePoints(run, curve, first->t, last->t);
    bool moved = false;
    if (first != last && Undefined(*first)) {
      const Sample found = LocateDefinedEnd(run, curve, first, run.end(), true);
      if (found == run.end()) return;  // nothing defined from here on
      first = found;
      moved = true;
    }
    if (first != last && Undefined(*last)) {
      const Sample found = LocateDefinedEnd(run, curve, last, first, false);
      if (found == run.end()) return;
      last = found;
      moved = true;
    }
    // The stretch is a single parameter, as after a split at the final sample. A defined last
    // sample is kept; an undefined one goes together with its duplicates.
    if (first->t.Value() == last->t.Value()) {
      const double t = last->t.Value();
      for (Sample s = first; s != run.end() && s->t.Value() == t;) {
        if (s == last && !Undefined(*last)) break;
        s = run.erase(s);
      }
      return;
    }
    // The new ends need close starting samples of their own.
    if (moved) InitializePoints(run, curve, first->t, last->t);

    Sample p = first, n = std::next(first);
    // run.end() marks missing history. A new run starts without any, since the points before a cut
    // say nothing about the curve after it.
    Sample q1 = run.end(), q2 = run.end();
    check_current_thread_cancel_flag();
    bool restart = false;
    const auto split = [&](Sample at) {
      SplitPointList(runs, position, run, curve, first, last, p, at);
      restart = true;
    };
    while (!restart) {
      check_current_thread_cancel_flag();
      if (Undefined(*n)) {
        split(n);
        break;
      }
      // The parameter bound matters for closed curves: with samples at 0.02 and 1 the points may
      // nearly coincide, and distance alone would accept the pair and lose the whole loop.
      if ((n->point - p->point).LengthSquared() <= kAcceptSquared && n->t.Value() - p->t.Value() <= kMaxParameterStep) {
        if (n == last) return;
        q2 = q1;
        q1 = p;
        p = n;
        n = std::next(n);
        continue;
      }
      const double pt = p->t.Value(), nt = n->t.Value();
      const double mid = (pt + nt) / 2;
      if (q1 == run.end()) {
        // No double lies between the two parameters any more, yet the points are still too far
        // apart: the curve jumps here.
        if (mid == pt || mid == nt) {
          split(n);
          break;
        }
        // The old n stays in the list behind the new sample and is reached later. If the new
        // sample is undefined, the next turn splits at it.
        n = run.insert(n, SampleAt(curve, mid));
        continue;
      }
      double chords[4], ts[4];
      unsigned long count = 0;
      // Tabulates t against the chord length summed from the oldest known sample. With chords of
      // 0.9 and 1.0 the table holds 0, 0.9 and 1.9, and the prediction aims at 2.9, one unit past
      // p.
      if (q2 != run.end()) {
        const double a = Distance(q1->point, q2->point);
        chords[0] = 0, ts[0] = q2->t.Value();
        chords[1] = a, ts[1] = q1->t.Value();
        chords[2] = a + Distance(p->point, q1->point), ts[2] = pt;
        count = 3;
      } else {
        chords[0] = 0, ts[0] = q1->t.Value();
        chords[1] = Distance(p->point, q1->point), ts[1] = pt;
        count = 2;
      }
      const double sP = chords[count - 1];
      double tp = PredictParameter(chords, ts, count, sP + 1);
      // A NaN from a failed prediction fails both comparisons, so it too falls back to the
      // midpoint.
      const bool predicted = pt < tp && tp < nt;
      if (!predicted) tp = mid;
      const ParameterVector x = SampleAt(curve, tp);
      if (Undefined(x)) {
        n = run.insert(n, x);
        continue;
      }
      const double d = Distance(x.point, p->point);
      if (d <= kFarLimit) {
        // The trial point has not left p, or already equals n, so n starts a new run.
        if (d == 0 || x.point == n->point) {
          split(n);
          break;
        }
        n = run.insert(n, x);
        continue;
      }
      chords[count] = sP + d, ts[count] = tp;
      // Predicts again with the too distant trial point in the table. The result serves only the
      // stall test below: if it hardly differs from tp, more samples would not close the gap.
      double tr = PredictParameter(chords, ts, count + 1, sP + 1);
      if (!(pt < tr && tr < nt)) tr = mid;
      // On the next turn the unchanged history predicts the same tp, which now equals n's
      // parameter and is rejected, so the midpoint is tried instead.
      n = run.insert(n, x);
      // A midpoint taken because the prediction failed says nothing about a stall:
      // only a bracket that narrow does, or the curve would lose the stretch up to N.
      if (std::fabs(tp - tr) < kStall && (predicted || nt - pt < kStall)) {
        split(n);
        break;
      }
    }
  }
}

// The crossing pass helpers.
bool IsWhole(double v) { return std::isfinite(v) && v == std::floor(v); }
int StepSign(double from, double to) { return to < from ? -1 : 1; }
bool Between(double v, double a, double b) { return (a <= v && v <= b) || (b <= v && v <= a); }

// Where the run from a to b crosses the grid lines of one coordinate (x when vertical).
bool FindCrossing(double a, double b, double& line) {
  // When a lies on a line, the next line is one unit further, so a crossing just inserted is not
  // found again: from 2.5 to 4 the answer is 3.5.
  if (IsWhole(a + 0.5)) {
    line = b > a ? a + 1 : a - 1;
    return a != b && (b > a ? b >= line : b <= line);
  }
  // From 2.7, n is 3, which gives 3.5 going up and 2.5 going down. A NaN in a or b fails the
  // comparisons and yields no crossing.
  const double n = std::nearbyint(a);
  if (b > a) {
    line = n + 0.5;
    return a <= line && line <= b;
  }
  line = n - 0.5;
  return b <= line && line <= a && a != b;
}

// Interpolates the other coordinate and t at `line` of coordinate `c` (0 for x, 1 for y).
ParameterVector CrossingAt(Sample a, Sample b, Sample c, bool haveC, int axis, double line) {
  const auto coord = [axis](const ParameterVector& s) { return axis == 0 ? s.point.x : s.point.y; };
  const auto other = [axis](const ParameterVector& s) { return axis == 0 ? s.point.y : s.point.x; };
  // Three points are used only if the coordinate keeps its direction over both steps, because it
  // serves as the abscissa here.
  const bool three = haveC && StepSign(coord(*a), coord(*b)) == StepSign(coord(*b), coord(*c));
  double xs[3] = {coord(*a), coord(*b), haveC ? coord(*c) : 0};
  double os[3] = {other(*a), other(*b), haveC ? other(*c) : 0};
  double ts[3] = {a->t.Value(), b->t.Value(), haveC ? c->t.Value() : 0};
  double v = vrm::Nan;
  bool usedThree = false;
  // A curved fit that leaves the range of both steps is dropped for the two-point one between a
  // and b.
  if (three && InterExtrapolate(xs, os, 3, line, &v, nullptr) &&
      (Between(v, os[0], os[1]) || Between(v, os[1], os[2]))) {
    usedThree = true;
  } else {
    InterExtrapolate(xs, os, 2, line, &v, nullptr);
  }
  double t = vrm::Nan;
  if (!(usedThree && InterExtrapolate(xs, ts, 3, line, &t, nullptr) &&
        (Between(t, ts[0], ts[1]) || Between(t, ts[1], ts[2]))))
    InterExtrapolate(xs, ts, 2, line, &t, nullptr);
  t = std::fmin(1.0, std::fmax(0.0, t));
  // The crossed coordinate is the line itself, not an interpolated value, so the exact IsWhole
  // tests recognise it later.
  const Vector2 p = axis == 0 ? Vector2(line, v) : Vector2(v, line);
  return ParameterVector(UnitParameter(std::isnan(t) ? a->t.Value() : t), p);
}

// Inserts the crossings first and then deletes what is neither an end point nor on the grid. After
// an insertion a moves to the new sample while b stays, so a step over several lines gets them one
// by one.
void CrossingPass(ParameterVectorList& run) {
  if (run.empty()) return;
  Sample a = run.begin();
  while (a != std::prev(run.end())) {
    check_current_thread_cancel_flag();
    Sample b = std::next(a);
    // Makes the stored value agree with the a + 0.5 test in FindCrossing: 0.49999999999999994 +
    // 0.5 rounds to 1, so the coordinate becomes exactly 0.5.
    a->point.x = (a->point.x + 0.5) - 0.5;
    a->point.y = (a->point.y + 0.5) - 0.5;
    double X = 0, Y = 0;
    // A crossing exactly at b needs no new sample, as b already marks it.
    bool vertical = FindCrossing(a->point.x, b->point.x, X) && X != b->point.x;
    bool horizontal = FindCrossing(a->point.y, b->point.y, Y) && Y != b->point.y;
    if (!vertical && !horizontal) {
      a = b;
      continue;
    }
    const Sample c = std::next(b);
    const bool haveC = c != run.end();
    if (vertical && horizontal) {
      ParameterVector v = CrossingAt(a, b, c, haveC, 0, X);
      ParameterVector h = CrossingAt(a, b, c, haveC, 1, Y);
      // The crossing nearer to a goes first. The two parameters are then handed out in ascending
      // order, so t never runs backward between the pair even if the interpolations disagree.
      const double dv = (v.point - a->point).LengthSquared(), dh = (h.point - a->point).LengthSquared();
      ParameterVector firstOne = dv < dh ? v : h;
      ParameterVector secondOne = dv < dh ? h : v;
      const double t1 = std::fmin(v.t.Value(), h.t.Value()), t2 = std::fmax(v.t.Value(), h.t.Value());
      firstOne.t = t1;
      secondOne.t = t2;
      run.insert(b, firstOne);
      a = run.insert(b, secondOne);
    } else {
      a = run.insert(b, CrossingAt(a, b, c, haveC, vertical ? 0 : 1, vertical ? X : Y));
    }
  }
  // Keep the end points and the grid crossings.
  while (!run.empty() && Undefined(run.front())) run.pop_front();
  while (!run.empty() && Undefined(run.back())) run.pop_back();
  if (run.size() <= 2) return;
  Sample p = run.begin();
  const Sample lastSample = std::prev(run.end());
  // p is the last sample kept, and the run's first and last samples are never candidates for
  // removal.
  for (Sample s = std::next(run.begin()); s != lastSample;) {
    const double x2 = 2 * s->point.x, y2 = 2 * s->point.y;
    const bool wholeX = IsWhole(x2) && x2 != 0;
    bool remove = Undefined(*s) || s->point == p->point;
    // On a vertical line only the first of several samples is needed: after (3.5, 1.2), the sample
    // (3.5, 1.7) goes.
    if (!remove && wholeX && s->point.x == p->point.x && !IsWhole(y2)) remove = true;
    if (!remove && !wholeX && (y2 == 0 || !IsWhole(y2) || (s->point.y == p->point.y && !IsWhole(x2)))) remove = true;
    if (remove) {
      s = run.erase(s);
    } else {
      p = s;
      ++s;
    }
  }
}

}  // namespace

void InitializePoints(ParameterVectorList& run, const IParametricCurve& curve, UnitParameter t0, UnitParameter t1) {
  // The step is 0.01 for the full range but 0.002 for a stretch of 0.006, so t0 + 2s stays below
  // t1.
  const double s = std::fmin((t1 - t0) / 3, 0.01);
  Sample lo = run.begin();
  while (lo != run.end() && lo->t.Value() < t0) ++lo;
  Sample hi = run.end();
  while (hi != lo && std::prev(hi)->t.Value() > t1) --hi;
  // [lo, hi) holds the samples already within [t0, t1]. Insertions go before lo or hi, which keeps
  // the list sorted by t.
  if (lo == hi) {
    for (double t : {t0.Value(), t0 + s, t0 + 2 * s, t1.Value()}) run.insert(hi, SampleAt(curve, t));
    return;
  }
  if (lo->t.Value() == t0)
    ++lo;
  else
    run.insert(lo, SampleAt(curve, t0));
  const double u = t0 + s;
  double v;
  // A sample already within the first step serves as the second one, and the third is measured
  // from it: with t0 = 0 and s = 0.01, a sample at 0.004 puts the limit at 0.014.
  if (lo != hi && lo->t.Value() <= u) {
    v = lo->t.Value() + s;
    ++lo;
  } else {
    run.insert(lo, SampleAt(curve, u));
    v = u + s;
  }
  if (!(lo != hi && lo->t.Value() <= v)) run.insert(lo, SampleAt(curve, v));
  if (std::prev(hi)->t.Value() != t1) run.insert(hi, SampleAt(curve, t1));
}

void SplitPointList(ParameterVectorListArray& runs, ParameterVectorListArray::iterator& position,
                    ParameterVectorList& run, const IParametricCurve& curve, Sample& first, Sample& last,
                    Sample current, Sample split) {
  auto fresh = std::make_shared<ParameterVectorList>();
  const auto freshPosition = runs.insert(std::next(position), fresh);
  // Splicing moves the nodes without copying, so iterators to them stay valid but now belong to
  // the new run.
  fresh->splice(fresh->end(), run, split, run.end());
  if (Undefined(fresh->front())) {
    // The old run gets a copy of the undefined sample as its end, so that Populate can bisect the
    // boundary between `current` and it.
    run.push_back(fresh->front());
    Sample from = current, to = std::prev(run.end());
    Populate(runs, position, curve, from, to);
  }
  // Must follow the nested Populate, which may itself split and move position. Runs it adds land
  // before the new one, so the order along the curve holds.
  position = freshPosition;
  first = fresh->begin();
  last = std::prev(fresh->end());
}

void PopulateParameterVectorList(ParameterVectorListArray& runs, const IParametricCurve& curve) {
  auto run = std::make_shared<ParameterVectorList>();
  run->push_back(SampleAt(curve, 0));
  run->push_back(SampleAt(curve, 1));
  auto position = runs.insert(runs.end(), run);
  Sample first = run->begin(), last = std::prev(run->end());
  Populate(runs, position, curve, first, last);
  // Interpolating the crossings relies on the dense samples, so sampling must be finished first.
  for (const ParameterVectorListPtr& r : runs) {
    check_current_thread_cancel_flag();
    CrossingPass(*r);
  }
}

std::shared_ptr<std::vector<PointArrayPtr>> PointArrayifyParameterVectorListArray(const ParameterVectorListArray& runs) {
  auto out = std::make_shared<std::vector<PointArrayPtr>>();
  for (const ParameterVectorListPtr& run : runs) {
    auto points = std::make_shared<PointArray>();
    points->reserve(run->size());
    for (const ParameterVector& s : *run) points->push_back(s.point);
    // A run left empty by the cleaning is skipped, so output indices need not match run indices.
    std::shared_ptr<PointArray> cleaned = CleanPath(points);
    if (!cleaned->empty()) out->push_back(cleaned);
  }
  return out;
}

std::shared_ptr<std::vector<std::shared_ptr<const ParameterVectorArray>>> ArrayifyParameterVectorListArray(
    const ParameterVectorListArray& runs) {
  auto out = std::make_shared<std::vector<std::shared_ptr<const ParameterVectorArray>>>();
  for (const ParameterVectorListPtr& run : runs) {
    auto samples = std::make_shared<ParameterVectorArray>(run->begin(), run->end());
    std::shared_ptr<ParameterVectorArray> cleaned = CleanPath(samples);
    if (!cleaned->empty()) out->push_back(cleaned);
  }
  return out;
}

// Entry i of the result belongs to samples[i].
std::shared_ptr<PointArray> ParameterVectorArrayToPointArray(const ParameterVectorArray& samples) {
  auto out = std::make_shared<PointArray>();
  out->reserve(samples.size());
  for (const ParameterVector& s : samples) out->push_back(s.point);
  return out;
}

std::ostream& operator<<(std::ostream& os, const ParameterVector& v) {
  return os << "    x = " << v.t.Value() << "; F(x) = [" << v.point.x << ", " << v.point.y << "]\n";
}

std::ostream& operator<<(std::ostream& os, const ParameterVectorList& run) {
  os << "  <ParameterVectorList>\n";
  for (const ParameterVector& s : run) os << s;
  return os << "  </ParameterVectorList>\n";
}

std::ostream& operator<<(std::ostream& os, const ParameterVectorListArray& runs) {
  os << "<ParameterVectorListArray>\n";
  for (const ParameterVectorListPtr& r : runs) os << *r;
  return os << "</ParameterVectorListArray>\n";
}

std::ostream& operator<<(std::ostream& os, const std::vector<PointArrayPtr>& arrays) {
  os << "<PointArrayVector>\n";
  for (const PointArrayPtr& a : arrays) os << *a;
  return os << "</PointArrayVector>\n";
}
