#pragma once
// Numerical inverses of forward transformations: a damped Newton iteration in a
// local stereographic plane, seeded from a density tree of forward samples or a
// fixed start; the pass-through interceptors of full projections.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>

#include "DensityTree.h"
#include "IProjection.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionShared.h"

// A map between the sphere and a plane, both ways.
class SphericalToPlanar : public IProjectionBase {};

// Polar stereographic plane of the unit sphere with the equator on the unit circle,
// about the north pole (sign +1) or the south pole (sign -1).
class Stereographic : public SphericalToPlanar {
 public:
  explicit Stereographic(double sign) : fSign(sign < 0 ? -1.0 : 1.0) {}
  // The plane of a point's hemisphere, by the sign bit of its latitude.
  static Stereographic Of(const Spherical& p) { return Stereographic(std::signbit(p.phi) ? -1.0 : 1.0); }
  using IProjectionBase::operator();
  Vector2 operator()(const SphericalCycle& p) const override;
  SphericalCycle operator()(const Vector2& p) const override;
  double Sign() const { return fSign; }

 private:
  double fSign;
};

// The forward transformation as an inverter calls it.
class TransformProxy : public ForwardTransformation {
 public:
  virtual bool Restricted() const = 0;
  virtual void Restrict(bool restrict) = 0;
};

// Forwards to a plain transformation that it refers to without owning.
class BaseProxy : public TransformProxy {
 public:
  explicit BaseProxy(const ForwardTransformation& f) : fF(f) {}
  Vector2 operator()(const SphericalCycle& p) const override { return fF(p); }
  bool Restricted() const override { return false; }
  void Restrict(bool) override {}

 private:
  const ForwardTransformation& fF;
};

// Error of an image against the target: relative and squared, 0 when equal, NaN
// for a NaN image. The denominator is floored at `floor` (the inverters pass the squared
// size of their start's image) and at kErrorFloor, so that a target at the origin,
// where the plain relative error is 1 everywhere, converges.
constexpr double kErrorFloor = 1e-12;
double InverseError(const Vector2& image, const Vector2& target, double floor = 0);

// One Newton step of the local plane from c (image f0) toward the target t; NaN when
// the differences give no image or the Jacobian is singular away from the target.
// With `partials` (an analyzer of F's closed-form first partials) the Jacobian comes from them
// by the chain rule through the plane P, where P is a Stereographic away from its pole.
Vector2 Newton2D(const Vector2& f0, const Vector2& t, const Vector2& c, const ForwardTransformation& F,
                 const SphericalToPlanar& P, const IProjectionAnalyzer* partials = nullptr);

// The analyzer of a projection when its first partials have a closed form, else null.
std::shared_ptr<const IProjectionAnalyzer> ClosedFormPartialsOf(std::shared_ptr<const IProjectionAnalyzer> analyzer);

// A result counts only when its image lies within kInverseBound of the target, in units of
// the radius and scaled by max(1, |target|); else the inverters answer NaN.
constexpr double kInverseBound = 1e-10;
bool WithinInverseBound(const Vector2& image, const Vector2& target);
// An image within a few units of rounding of the target (scaled as above), where Newton steps
// can gain nothing.
constexpr double kExactImageBound = 8 * vrm::granularity;
// Compared squared: the bound is a power of two, so only the root's rounding is left out.
[[gnu::always_inline]] inline bool ExactImage(const Vector2& image, const Vector2& target) {
  const double t2 = target.LengthSquared();
  return (image - target).LengthSquared() <= kExactImageBound * kExactImageBound * (t2 > 1 ? t2 : 1.0);
}

// The id of a new object, never handed out before: a key of records kept per thread.
uint64_t NewInstanceId();
// A fresh id for every object, its copies included.
struct InstanceId {
  const uint64_t value = NewInstanceId();
  InstanceId() = default;
  InstanceId(const InstanceId&) : InstanceId() {}
  InstanceId& operator=(const InstanceId&) = delete;
};

// The general inverter: predicted from its last two answers, else from the transformation's own
// guess where it has one, or seeded by the nearest density-tree samples, restarting up to 11 times. A result whose image misses the target
// (a stalled iteration at a flat pole line or a kink of the map) is closed by steps on the
// sphere; one that cannot be closed takes the next start. Each thread keeps its own history of the
// inverters it calls (a few at a time: the least recently used gives way), so that they invert side by side.
class TransformationInverter : public InverseTransformation {
 public:
  // The transformation (and a full projection it may be) must outlive the inverter; `partials`,
  // when given, is an analyzer of f's closed-form first partials (a ClosedFormPartials serves every
  // thread; another analyzer's cache serves one), and with a ClosedFormPartials whose
  // transformation is f each evaluation gives both;
  // `start`, when given, guesses the inverse (NaN where it has none) for the first start.
  TransformationInverter(const ForwardTransformation& f, std::shared_ptr<const DensityTreeFactory> factory,
                         std::shared_ptr<const IProjectionAnalyzer> partials = nullptr,
                         std::shared_ptr<const InverseTransformation> start = nullptr);
  SphericalCycle operator()(const Vector2& target) const override;
  // Forward evaluations made by the inversions of this thread so far.
  uint64_t Evaluations() const;
  // Takes an answer found elsewhere into the history, without its image, so that a scan line's
  // next target is predicted from it.
  void Remember(const Vector2& target, const SphericalCycle& result) const;

 private:
  std::shared_ptr<TransformProxy> fProxy;
  std::shared_ptr<const DensityTreeFactory> fFactory;
  std::shared_ptr<const IProjectionAnalyzer> fPartials;
  std::shared_ptr<const InverseTransformation> fStart;
  const ClosedFormPartials* fClosed = nullptr;  // fPartials, when it gives images with the partials
  const InstanceId fId;                         // keys the threads' histories
};

// The last answer of a TransformationInverter on this thread with the image and partials its
// closed-form analyzer gave there (`partials` null where it kept none), for a caller that would
// evaluate them again. It is the thread's, not the inverter's: an inverter shared by projections
// on several threads may serve another between a caller's inverse and its read of the answer.
struct KeptInversion {
  const ClosedFormPartials* partials = nullptr;
  double phi = 0, lambda = 0, height = 0;
  int32_t cycle = 0;
  double image[2] = {0, 0};
  double d[4] = {0, 0, 0, 0};
};
// This thread's record.
KeptInversion& ThisThreadsKeptInversion();

// The same iteration from one fixed start, without damping or restarts.
class SimpleTransformationInverter : public InverseTransformation {
 public:
  SimpleTransformationInverter(const ForwardTransformation& f, const SphericalCycle& start);
  SphericalCycle operator()(const Vector2& target) const override;

 private:
  std::shared_ptr<BaseProxy> fProxy;
  SphericalCycle fStart;
};

// Builds the shared density tree from `asker` before an inversion, asking only until it is built.
inline void FetchTreeFirst(std::atomic<bool>& treeFetched, const ProjectionShared& shared, const IProjection* asker) {
  if (!treeFetched.load(std::memory_order_relaxed) && shared.GetDensityTree(asker))
    treeFetched.store(true, std::memory_order_relaxed);
}

// Iteration caps: passes of one start, and of the simple inverter.
constexpr int kInverterStepCap = 1000;

std::shared_ptr<InverseTransformation> NewNumericalInverse(
    const ForwardTransformation& f, std::shared_ptr<const DensityTreeFactory> factory,
    std::shared_ptr<const IProjectionAnalyzer> partials = nullptr,
    std::shared_ptr<const InverseTransformation> start = nullptr);
std::shared_ptr<InverseTransformation> NewNumericalInverse(const ForwardTransformation& f,
                                                           const SphericalCycle& start);

// Whether v lies farther than reach beyond the rows, symmetric about x = 0, whose widest within
// reach of its ordinate reaches widest (WidestRowWithin): -1 beyond the rows' ends, NaN untold.
inline bool BeyondTheWidestRow(const Vector2& v, double reach, double widest) {
  return widest < 0 || (std::isfinite(v.x) && std::fabs(v.x) > widest + reach);
}

// Moves a point before the forward transformation, or wraps the transformation.
class ForwardInterceptor {
 public:
  virtual ~ForwardInterceptor() = default;
  virtual Vector2 operator()(const SphericalCycle& p, const ForwardTransformation& f) const = 0;
  // The point handed to the transformation.
  virtual SphericalCycle operator()(const SphericalCycle& p) const = 0;
  virtual std::shared_ptr<ForwardInterceptor> Clone() const = 0;
  virtual bool Warps() const = 0;
  virtual bool Reverses() const = 0;
  // A point whose image is v, from the wrapped transformation's inverse: where this interceptor
  // can be undone, a start that the caller checks; NaN elsewhere.
  virtual SphericalCycle Undone(const Vector2& v, const InverseTransformation& inverse) const {
    (void)v, (void)inverse;
    return SphericalCycle();
  }
  // Whether no point has an image within reach of v, from the widest of the wrapped projection's
  // rows within reach of v's ordinate (WidestRowWithin); false where this interceptor cannot tell.
  virtual bool Beyond(const Vector2& v, double reach, double widest) const {
    (void)v, (void)reach, (void)widest;
    return false;
  }
};

class InverseInterceptor {
 public:
  virtual ~InverseInterceptor() = default;
  virtual SphericalCycle operator()(const Vector2& p, const InverseTransformation& f) const = 0;
  // The plane point handed to the transformation.
  virtual Vector2 operator()(const Vector2& p) const = 0;
  virtual std::shared_ptr<InverseInterceptor> Clone() const = 0;
};

class NullForwardInterceptor : public ForwardInterceptor {
 public:
  Vector2 operator()(const SphericalCycle& p, const ForwardTransformation& f) const override { return f(p); }
  SphericalCycle operator()(const SphericalCycle& p) const override { return p; }
  SphericalCycle Undone(const Vector2& v, const InverseTransformation& inverse) const override { return inverse(v); }
  bool Beyond(const Vector2& v, double reach, double widest) const override {
    return BeyondTheWidestRow(v, reach, widest);
  }
  std::shared_ptr<ForwardInterceptor> Clone() const override { return std::make_shared<NullForwardInterceptor>(); }
  bool Warps() const override { return false; }
  bool Reverses() const override { return false; }
};

class NullInverseInterceptor : public InverseInterceptor {
 public:
  SphericalCycle operator()(const Vector2& p, const InverseTransformation& f) const override { return f(p); }
  Vector2 operator()(const Vector2& p) const override { return p; }
  std::shared_ptr<InverseInterceptor> Clone() const override { return std::make_shared<NullInverseInterceptor>(); }
};

std::shared_ptr<ForwardInterceptor> NewNullForwardInterceptor();
std::shared_ptr<InverseInterceptor> NewNullInverseInterceptor();
