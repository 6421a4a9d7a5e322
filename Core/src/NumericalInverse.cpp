/*
 * Inverts a forward transformation numerically: for a planar point v it searches for the spherical
 * point whose image is v. Newton steps run in a stereographic plane, where a pole is an ordinary
 * point, and iterates go back to the sphere before the transformation is evaluated.
 * TransformationInverter tries up to twelve starts, seeded by its last two answers or by a density
 * tree, and shortens steps that fail. SimpleTransformationInverter makes one undamped run from a
 * fixed point. Both answer failure with a default SphericalCycle.
 */
#include "NumericalInverse.h"

#include <cmath>

#include "FullProjection.h"

namespace {


bool FinitePoint(const Vector2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

constexpr double kRunaway = 64;                    // squared local radius of a run-away iterate
constexpr double kImprovement = -512 * vrm::granularity;  // -2^-44
constexpr double kConverged = 1e-7;

SphericalCycle Normalized(const SphericalCycle& p) {
  SphericalCycle r = p;
  r.Normalize();
  return r;
}

}  // namespace

Vector2 Stereographic::operator()(const SphericalCycle& p) const {
  const double t = std::cos(p.phi), s = fSign * std::sin(p.phi);
  double rho;
  // Near the pole at the centre, 1 - s would lose its digits to cancellation, so rho comes from
  // the series of (1 - sqrt(1 - t^2)) / t. Near the opposite pole the same series serves through
  // the identity (1 + sqrt(1 - t^2)) / t = 2 / t - c.
  if (std::fabs(t) < 0.001) {
    const double t2 = t * t, c = t * (0.5 + t2 * (0.125 + t2 * (0.0625 + 0.0390625 * t2)));
    rho = s >= 0 ? c : 2 / t - c;
  } else {
    rho = (1 - s) / t;
  }
  return Vector2(rho * std::sin(p.lambda), rho * std::cos(p.lambda));
}

SphericalCycle Stereographic::operator()(const Vector2& p) const {
  return SphericalCycle(fSign * (vrm::piHalf - 2 * std::atan(std::sqrt(p.x * p.x + p.y * p.y))), std::atan2(p.x, p.y),
                        0, 0);
}

// About a quarter of the squared relative error: a = (1.01, 0) and v = (1, 0) give 0.0001 /
// 4.0401, or 2.5e-5. The floors keep the divisor from collapsing when a is near -v or both are
// near the origin. A NaN image gives NaN, which the callers test for.
double InverseError(const Vector2& a, const Vector2& v, double floor) {
  if (a.x == v.x && a.y == v.y) return 0;
  const double dx = a.x - v.x, dy = a.y - v.y, sx = a.x + v.x, sy = a.y + v.y;
  return (dx * dx + dy * dy) / std::max({sx * sx + sy * sy, floor, kErrorFloor});
}

namespace {

// One side difference of Newton2D along `axis` (0 for x, 1 for y).
Vector2 Difference(const Vector2& f0, const Vector2& c, int axis, const ForwardTransformation& F,
                   const SphericalToPlanar& P, double& h) {
  // The step shrinks tenfold while the image moves by more than 1e-3, down to the resolution of
  // the coordinate. If that does not help, or the image is NaN, the other side is tried with the
  // size reached. h goes back with its sign because Newton2D divides by it.
  h = 1e-5;
  for (;;) {
    const Vector2 q = axis == 0 ? Vector2(c.x + h, c.y) : Vector2(c.x, c.y + h);
    const Vector2 f = F(P(q));
    const double ci = axis == 0 ? c.x : c.y;
    if ((f - f0).LengthSquared() > 1e-6) {
      if (std::fabs(h) > 1e-16 && ci + 0.01 * h != ci) {
        h *= 0.1;
        continue;
      }
    } else if (!f.IsNan()) {
      return f;
    }
    if (h > 0) {
      h = -h;
      continue;
    }
    return f;
  }
}

}  // namespace

// Solves J d = f0 - t by Cramer's rule and returns c - d, so f0 must be the image of c. For F =
// (2x, 4y), c = (1, 1) and t = (4, 4), r is (-2, 0), det is 8 and the result is (2, 1).
Vector2 Newton2D(const Vector2& f0, const Vector2& t, const Vector2& c, const ForwardTransformation& F,
                 const SphericalToPlanar& P) {
  double h, k;
  const Vector2 f1 = Difference(f0, c, 0, F, P, h);
  const Vector2 f2 = Difference(f0, c, 1, F, P, k);
  if (f1.IsNan() || f2.IsNan()) return Vector2();
  const double j00 = (f1.x - f0.x) / h, j01 = (f2.x - f0.x) / k, j10 = (f1.y - f0.y) / h, j11 = (f2.y - f0.y) / k;
  const double det = j00 * j11 - j10 * j01;
  const Vector2 r = f0 - t;
  if (det == 0) return r.x == 0 && r.y == 0 ? c : Vector2();
  return Vector2(c.x - (j11 * r.x - j01 * r.y) / det, c.y - (j00 * r.y - j10 * r.x) / det);
}

TransformationInverter::TransformationInverter(const ForwardTransformation& f,
                                               std::shared_ptr<const DensityTreeFactory> factory)
    : fFactory(std::move(factory)) {
  if (const auto* full = dynamic_cast<const IFullProjection*>(&f))
    fProxy = std::make_shared<FullProxy>(*full);
  else
    fProxy = std::make_shared<BaseProxy>(f);
}

SphericalCycle TransformationInverter::operator()(const Vector2& v) const {
  if (!FinitePoint(v)) return SphericalCycle();
  const TransformProxy& F = *fProxy;
  SphericalCycle result, S;
  const std::shared_ptr<const DensityTree> tree = fFactory ? (*fFactory)() : nullptr;

  // Evenly advancing targets let the last answer seed this one. After (0, 0) and (1, 0) the
  // expected target is (2, 0): v = (2.2, 0) misses it by 0.04 squared, under the limit of 0.1,
  // while (2.4, 0) misses by 0.16 and gets no prediction.
  if (InStandardGeographicRange(fLastResult) && InStandardGeographicRange(fPreviousResult) && !fLastTarget.IsNan() && !fPreviousTarget.IsNan() &&
      (v - (fLastTarget * 2 - fPreviousTarget)).LengthSquared() <
          0.1 * (fPreviousTarget - fLastTarget).LengthSquared()) {
    const Stereographic P = Stereographic::Of(fLastResult);
    const Vector2 M = Newton2D(fLastTarget, v, P(fLastResult), F, P);
    if (!M.IsNan()) S = P(M);
  }

  if (tree) {
    if (!InStandardGeographicRange(S)) S = SphericalCycle(tree->ClosestPoint(fContext, v), 0);
    SphericalCycle fallback;
    double fallbackError = vrm::Infinity;
    bool converged = false;
    for (int start = 0; start <= 11 && !converged; ++start) {
      if (start > 0) S = SphericalCycle(tree->ClosestPoint(fContext, v), 0);
      if (!InStandardGeographicRange(S)) {
        fContext.BanLast();
        continue;
      }
      // One projection serves the whole start, since b, c and M are compared and mixed in its
      // plane.
      const Stereographic P = Stereographic::Of(S);
      int j = 0, k = 0;
      double ePrev = vrm::Infinity;
      Vector2 b, M;
      double floor = 0;
      const auto keepFallback = [&] {
        if (ePrev < 1e-5 && ePrev < fallbackError) {
          fallback = S;
          fallbackError = ePrev;
        }
      };
      for (;;) {
        const Vector2 c = P(S), a = F(S);
        if (j == 0 && a.IsNan()) {
          fContext.BanLast();
          break;
        }
        if (j == 0) floor = a.LengthSquared();
        double e = InverseError(a, v, floor);
        bool stop = false;
        if (!std::isnan(e) && e - ePrev <= kImprovement && c.LengthSquared() <= kRunaway) {
          if (k > 0 && e > 0.9999 * ePrev && e > 1e-6) {
            keepFallback();
            fContext.BanLast();
            break;
          }
          M = Newton2D(a, v, c, F, P);
          b = c;
          k = 0;
        } else {
          bool damp;
          if (ePrev >= 0.5)
            damp = false;
          else if (std::isnan(e))
            damp = k <= 12;
          else
            damp = !(e < ePrev || k >= 13);
          if (damp && (c.LengthSquared() >= kRunaway || (c - b).LengthSquared() <= 1e-20)) damp = false;
          if (damp) {
            // Cuts the step from b to a sixteenth. Setting e back to ePrev makes the shorter step
            // beat the error at b. At most 13 cuts follow one another, which scales a step by
            // 2^-52.
            M = (b * 15 + M) / 16;
            ++k;
            e = ePrev;
          } else {
            stop = true;
          }
        }
        if (!stop && M.IsNan()) {
          fContext.BanLast();
          break;
        }
        if (!stop && j >= 201 && e > kConverged) {
          keepFallback();
          fContext.BanLast();
          break;
        }
        if (stop || j >= kInverterStepCap) {
          if (ePrev < kConverged) {
            result = S;
            converged = true;
          } else {
            fContext.BanLast();
          }
          break;
        }
        S = P(M);
        ++j;
        ePrev = e;
      }
    }
    // The fallback comes from the starts given up with an error below 1e-5, and is used when none
    // of them got below kConverged.
    if (!converged) result = fallback;
    if (!result.IsNan()) result = Normalized(result);
  }

  // Failures are recorded too, but non-finite targets returned earlier and leave the history
  // alone. This const method writes it without a lock, so concurrent callers need an inverter
  // each.
  fPreviousResult = fLastResult;
  fPreviousTarget = fLastTarget;
  fLastResult = result;
  fLastTarget = v;
  return result;
}

SimpleTransformationInverter::SimpleTransformationInverter(const ForwardTransformation& f,
                                                           const SphericalCycle& start)
    : fProxy(std::make_shared<BaseProxy>(f)), fStart(start) {}

SphericalCycle SimpleTransformationInverter::operator()(const Vector2& v) const {
  if (!FinitePoint(v) || !InStandardGeographicRange(fStart)) return SphericalCycle();
  const BaseProxy& F = *fProxy;
  const Stereographic P = Stereographic::Of(fStart);
  SphericalCycle S = fStart;
  double ePrev = vrm::Infinity, floor = 0;
  for (int pass = 0;; ++pass) {
    const Vector2 c = P(S), a = F(S);
    if (pass == 0 && a.IsNan()) return SphericalCycle();
    if (pass == 0) floor = a.LengthSquared();
    const double e = InverseError(a, v, floor);
    if (pass < kInverterStepCap && !std::isnan(e) && e - ePrev <= kImprovement && c.LengthSquared() <= kRunaway) {
      S = P(Newton2D(a, v, c, F, P));
      ePrev = e;
      continue;
    }
    // The first pass without enough improvement ends the run, and ePrev still holds the error of
    // the pass before it.
    break;
  }
  return ePrev < kConverged ? Normalized(S) : SphericalCycle();
}

std::shared_ptr<InverseTransformation> NewNumericalInverse(const ForwardTransformation& f,
                                                           std::shared_ptr<const DensityTreeFactory> factory) {
  return std::make_shared<TransformationInverter>(f, std::move(factory));
}

std::shared_ptr<InverseTransformation> NewNumericalInverse(const ForwardTransformation& f,
                                                           const SphericalCycle& start) {
  return std::make_shared<SimpleTransformationInverter>(f, start);
}

std::shared_ptr<ForwardInterceptor> NewNullForwardInterceptor() { return std::make_shared<NullForwardInterceptor>(); }
std::shared_ptr<InverseInterceptor> NewNullInverseInterceptor() { return std::make_shared<NullInverseInterceptor>(); }
