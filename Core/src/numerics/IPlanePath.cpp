#include "IPlanePath.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace IPlanePath {

namespace {

// Squared plane units within which two curve ends count as joined.
constexpr double kJoinTolerance = 1e-13;

bool Joined(const Vector2& a, const Vector2& b) { return (a - b).LengthSquared() <= kJoinTolerance; }
// Ends more than the tolerance apart; an end off the map (NaN) is torn from nothing.
bool Torn(const Vector2& a, const Vector2& b) { return (a - b).LengthSquared() > kJoinTolerance; }

template <class Curves, class Curve>
void Append(Curves& curves, Curve curve) {
  if (!curve) throw std::invalid_argument("IPlanePath: empty curve");
  if (!curves.empty() && Torn(curves.back()->F(1), curve->F(0))) throw Error(Error::PathNotContiguous);
  curves.push_back(std::move(curve));
}

template <class Curves>
bool Finish(const Curves& curves, bool& ended, bool& closed) {
  if (curves.empty() || Joined(curves.back()->F(1), curves.front()->F(0))) closed = true;
  ended = true;
  return closed;
}

// An iterator of the given kind at the start or the end of a finished path.
template <class Result, class Walker, class Curves>
Result Walk(bool ended, const Curves& curves, bool atEnd) {
  if (!ended) throw Error(Error::PathNeverFinished);
  return Result(std::make_shared<Walker>(curves, atEnd ? curves->size() : 0));
}

// Counts the changes of "below p.y" along a curve that happen at or right of
// p.x: a change from below the line to at-or-above it, or back. Each crossing
// that XgivenY reports away from the curve's ends is one change; the changes
// at ends lying on the line follow from the parity of the whole curve, whose
// number of changes is odd exactly when its ends are on different sides.
int CrossingsAtOrRight(const IParametricCurvePlus& curve, const Vector2& p, std::vector<double>& xs) {
  const double y = p.y;
  const Vector2 a = curve.F(0), b = curve.F(1);
  curve.XgivenY(y, xs);
  // Drop the reported crossing nearest to each end that lies on the line.
  auto dropNearest = [&](double x) {
    if (xs.empty()) return;
    auto it = std::min_element(xs.begin(), xs.end(),
                               [x](double u, double v) { return std::fabs(u - x) < std::fabs(v - x); });
    if (std::fabs(*it - x) <= 1e-9 * std::max(1.0, std::fabs(x))) xs.erase(it);
  };
  const bool aOn = a.y == y, bOn = b.y == y;
  if (aOn) dropNearest(a.x);
  if (bOn) dropNearest(b.x);
  int right = 0;
  for (double x : xs)
    if (x >= p.x) ++right;
  if (!aOn && !bOn) return right;
  const int parity = (a.y < y) != (b.y < y) ? 1 : 0;
  // Changes left at the ends on the line.
  const int atEnds = (parity + static_cast<int>(xs.size())) % 2;
  if (atEnds == 0) return right;
  if (aOn != bOn) return right + ((aOn ? a.x : b.x) >= p.x ? 1 : 0);
  // Both ends on the line: look at which end the curve leaves downwards.
  if ((a.x >= p.x) == (b.x >= p.x)) return right + (a.x >= p.x ? 1 : 0);
  const bool leavesStartDown = curve.F(1.0 / 1048576).y < y;
  return right + ((leavesStartDown ? a.x : b.x) >= p.x ? 1 : 0);
}

}  // namespace

const char* Error::what() const noexcept {
  switch (fCode) {
    case PathNotContiguous:
      return "IPlanePath::Error: PathNotContiguous";
    case PathNeverFinished:
      return "IPlanePath::Error: PathNeverFinished";
    case PathIteratorConstructedWithBadBaseType:
      return "IPlanePath::Error: PathIteratorConstructedWithBadBaseType";
    default:
      return "IPlanePath::Error: unknown error";
  }
}

void Writable::AddImpl(CurvePtr curve) { Append(*fCurves, std::move(curve)); }

bool Writable::EndPathImpl() { return Finish(*fCurves, fEnded, fClosed); }

IReadable::iterator Writable::begin_impl() const {
  return Walk<IReadable::iterator, IteratorImpl>(fEnded, fCurves, false);
}

IReadable::iterator Writable::end_impl() const {
  return Walk<IReadable::iterator, IteratorImpl>(fEnded, fCurves, true);
}

void Testable::AddImpl(CurvePlusPtr curve) { Append(*fCurves, std::move(curve)); }

bool Testable::EndPathImpl() { return Finish(*fCurves, fEnded, fClosed); }

IReadable::iterator Testable::begin_impl() const {
  return Walk<IReadable::iterator, IteratorReadableImpl>(fEnded, fCurves, false);
}

IReadable::iterator Testable::end_impl() const {
  return Walk<IReadable::iterator, IteratorReadableImpl>(fEnded, fCurves, true);
}

ITestable::ext_iterator Testable::begin_ext_impl() const {
  return Walk<ITestable::ext_iterator, IteratorPlusImpl>(fEnded, fCurves, false);
}

ITestable::ext_iterator Testable::end_ext_impl() const {
  return Walk<ITestable::ext_iterator, IteratorPlusImpl>(fEnded, fCurves, true);
}

bool Testable::IsPointInsideImpl(const Vector2& p) const {
  if (!fClosed || p.IsNan()) return false;
  std::vector<double> xs;
  int crossings = 0;
  for (const auto& curve : *fCurves) crossings += CrossingsAtOrRight(*curve, p, xs);
  return crossings % 2 == 1;
}

std::shared_ptr<IWritable> NewWritable() { return std::make_shared<Writable>(); }

std::shared_ptr<ITestable> NewTestable() { return std::make_shared<Testable>(); }

namespace {
template <class Path>
std::shared_ptr<ReadableList> ToReadable(const std::shared_ptr<const std::vector<std::shared_ptr<Path>>>& paths) {
  auto out = std::make_shared<ReadableList>();
  if (!paths) return out;
  out->reserve(paths->size());
  for (const auto& path : *paths) out->push_back(path);
  return out;
}
}  // namespace

std::shared_ptr<ReadableList> ConvertToReadable(std::shared_ptr<const std::vector<std::shared_ptr<IWritable>>> paths) {
  return ToReadable(paths);
}

std::shared_ptr<ReadableList> ConvertToReadable(std::shared_ptr<const std::vector<std::shared_ptr<ITestable>>> paths) {
  return ToReadable(paths);
}

std::shared_ptr<ReadableList> Transform(std::shared_ptr<const ReadableList> paths, Vector2TransformPtr transform) {
  auto out = std::make_shared<ReadableList>();
  if (!paths) return out;
  out->reserve(paths->size());
  for (const auto& source : *paths) {
    if (!source) {
      out->push_back(nullptr);
      continue;
    }
    auto path = NewWritable();
    for (const CurvePtr& curve : *source) path->Add(std::make_shared<ParametricCurveTransform>(curve, transform));
    path->EndPath();
    out->push_back(path);
  }
  return out;
}

}  // namespace IPlanePath
