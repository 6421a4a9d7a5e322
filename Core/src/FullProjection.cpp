/*
 * Wraps a projection with optional transforms and interceptors for both directions. A forward
 * point passes through the front transform, then the interceptor or the projection, then the back
 * transform. The inverse follows its own chain when it is analytic; otherwise a numerical inverse
 * of the whole forward chain is set up on first use. Bounds are kept in the coordinates that
 * follow the back transform, so the setters map them as they come in.
 */
#include "FullProjection.h"

#include "IPlanePath.h"
#include "Projection.h"

namespace {

// The whole globe's region map, built once and shared by every projection.
std::shared_ptr<const IRegionMap::Map> GlobalRegionMap() {
  static const std::shared_ptr<const IRegionMap::Map> map = IRegionMap::New(GlobalBoundary());
  return map;
}

PlanePathListPtr TransformBounds(const PlanePathListPtr& bounds, const Vector2TransformPtr& transform) {
  if (!bounds || !transform) return bounds;
  return IPlanePath::Transform(bounds, transform);
}

}  // namespace

// The projection must not be null, since its bounds and inverse flag are read here. These
// initializers read fProjection, not the moved-from parameter, so it has to be declared before
// them.
FullProjection::FullProjection(std::shared_ptr<IProjection> projection, std::shared_ptr<const Datum> datum)
    : fProjection(std::move(projection)),
      fDatum(std::move(datum)),
      fBounds(fProjection->GetBounds()),
      fGlobalRegionMap(GlobalRegionMap()),
      fRegionMap(fGlobalRegionMap),
      fShared(NewProjectionShared()),
      fAnalyticInverse(fProjection->HasInverse()),
      fNested(dynamic_cast<const IFullProjection*>(fProjection.get()) != nullptr) {}

// The projection, datum and interceptors are cloned, while the transforms and region maps are
// shared with the source. The numerical inverse and the analyzer are left out because they are
// built around one particular object; the copy makes its own on demand.
FullProjection::FullProjection(const FullProjection& source)
    : IFullProjection(),
      std::enable_shared_from_this<FullProjection>(),
      fProjection(source.fProjection->Clone()),
      fDatum(source.fDatum ? std::shared_ptr<const Datum>(source.fDatum->Clone()) : nullptr),
      fForwardInterceptor(source.fForwardInterceptor ? source.fForwardInterceptor->Clone() : nullptr),
      fInverseInterceptor(source.fInverseInterceptor ? source.fInverseInterceptor->Clone() : nullptr),
      fForwardFront(source.fForwardFront),
      fForwardBack(source.fForwardBack),
      fInverseFront(source.fInverseFront),
      fInverseBack(source.fInverseBack),
      fBounds(source.GetBoundsImpl()),
      fGlobalRegionMap(source.fGlobalRegionMap),
      fRegionMap(source.fRegionMap),
      fRestrictionPath(source.fRestrictionPath),
      fShared(NewProjectionSharedClient(source.fShared)),
      fCrop(source.fCrop),
      fRestrictDomain(source.fRestrictDomain),
      fAnalyticInverse(source.fAnalyticInverse),
      fNested(source.fNested),
      fCropSet(source.fCropSet) {}

Vector2 FullProjection::Forward(const SphericalCycle& p, const IFullProjection* nestedChecked, bool check) const {
  const SphericalCycle q = fForwardFront ? (*fForwardFront)(p) : p;
  Vector2 r;
  if (nestedChecked)
    r = (*nestedChecked)(q, check);
  else if (fForwardInterceptor)
    r = (*fForwardInterceptor)(q, *fProjection);
  else
    r = (*fProjection)(q);
  return fForwardBack ? (*fForwardBack)(r) : r;
}

Vector2 FullProjection::operator()(const SphericalCycle& p) const {
  if (fRestrictDomain && Outside(p)) return Vector2();
  return Forward(p, nullptr, false);
}

// Here the caller's flag decides on the region test, whatever fRestrictDomain says, and it is
// handed on to a nested projection.
Vector2 FullProjection::operator()(const SphericalCycle& p, bool check) const {
  if (check && Outside(p)) return Vector2();
  // Forward tries the nested projection first, so null must be passed for an interceptor to get
  // its turn.
  return Forward(p, fForwardInterceptor ? nullptr : Nested(), check);
}

// Follows the forward chain on the sphere only and stops short of projecting; a nested projection
// continues with its own transforms.
SphericalCycle FullProjection::ApplyForwardTransformsImpl(const SphericalCycle& p) const {
  if (fRestrictDomain && Outside(p)) return SphericalCycle();
  SphericalCycle q = fForwardFront ? (*fForwardFront)(p) : p;
  if (fForwardInterceptor) q = (*fForwardInterceptor)(q);
  if (const IFullProjection* nested = Nested()) q = nested->ApplyForwardTransforms(q);
  return q;
}

SphericalCycle FullProjection::operator()(const Vector2& v) const {
  if (fAnalyticInverse) {
    const Vector2 w = fInverseFront ? (*fInverseFront)(v) : v;
    const SphericalCycle s = fInverseInterceptor ? (*fInverseInterceptor)(w, *fProjection) : (*fProjection)(w);
    return fInverseBack ? (*fInverseBack)(s) : s;
  }
  fInverseOnce.execute([this] { SetupInverse(); });
  // Fetched before the lock: no lock is held while the tree's build waits on the pool.
  fShared->GetDensityTree(this);
  // Numerical inversions run one at a time on the shared fInverse; the analytic path above takes
  // no lock.
  std::lock_guard<std::mutex> lock(fInverseMutex);
  return (*fInverse)(v);
}

// The factory gets a weak pointer, as a strong one held through fInverse could keep this object
// alive forever.
void FullProjection::SetupInverse() const {
  fInverse = NewNumericalInverse(*this, std::make_shared<FPDTFactory>(fShared, weak_from_this()));
}

PlanePathListPtr FullProjection::GetBoundsImpl() const { return SharingOwner(fBounds, weak_from_this().lock()); }

// The restriction is tested on the point as given, the projection's own domain on the point after
// the front transform.
bool FullProjection::InDomainImpl(const SphericalCycle& p) const {
  if (fRestrictDomain && fRestrictionPath && Outside(p)) return false;
  return fProjection->InDomain(fForwardFront ? (*fForwardFront)(p) : p);
}

std::shared_ptr<const IProjectionAnalyzer> FullProjection::GetAnalyzerImpl() const {
  fAnalyzerOnce.execute([this] {
    const bool configured = fForwardInterceptor || fInverseInterceptor || fForwardFront || fForwardBack ||
                            fInverseFront || fInverseBack || fNested;
    fAnalyzer = configured ? NewProjectionAnalyzer(*this, fDatum ? fDatum->ESquared() : 0.0)
                           : fProjection->GetAnalyzer();
  });
  // The aliasing pointer shares ownership of this projection, so a caller holding the analyzer
  // keeps both alive. With no shared owner, lock() yields null and the plain pointer is returned.
  const std::shared_ptr<const FullProjection> self = weak_from_this().lock();
  return self ? std::shared_ptr<const IProjectionAnalyzer>(self, fAnalyzer.get()) : fAnalyzer;
}

// The projection's own inverse no longer matches an intercepted forward, so the numerical one
// takes over. Setting an inverse interceptor afterwards switches back; in the opposite order the
// numerical inverse stays in use.
void FullProjection::SetForwardComputationImpl(ForwardInterceptorPtr f) {
  fForwardInterceptor = std::move(f);
  fAnalyticInverse = false;
}

void FullProjection::SetInverseComputationImpl(InverseInterceptorPtr i) {
  fInverseInterceptor = std::move(i);
  fAnalyticInverse = true;
}

void FullProjection::SetForwardBackTransformImpl(Vector2TransformPtr t) {
  fForwardBack = std::move(t);
  if (fForwardBack) fBounds = TransformBounds(fBounds, fForwardBack);
}

void FullProjection::SetBoundsImpl(PlanePathListPtr bounds) {
  fBounds = fForwardBack ? TransformBounds(bounds, fForwardBack) : std::move(bounds);
}

bool FullProjection::WarpsImpl() const {
  const IFullProjection* nested = Nested();
  return (nested && nested->Warps()) || (fForwardBack && fForwardBack->Warps()) ||
         (fForwardInterceptor && fForwardInterceptor->Warps());
}

// Two reversals cancel, hence the exclusive or: nested and back transform both reversing gives 1 ^
// 1 ^ 0 = 0.
bool FullProjection::ReversesImpl() const {
  const IFullProjection* nested = Nested();
  const bool a = nested && nested->Reverses(), b = fForwardBack && fForwardBack->Reverses(),
             c = fForwardInterceptor && fForwardInterceptor->Reverses();
  return a ^ b ^ c;
}

// Setting a path does not start restricting; RestrictDomainImpl does that. Removing the path also
// ends the restriction.
void FullProjection::SetDomainRestrictionPathImpl(std::shared_ptr<const UserPath> path) {
  fRestrictionPath = std::move(path);
  if (fRestrictionPath) {
    fRegionMap = IRegionMap::New(fRestrictionPath);
  } else {
    fRestrictDomain = false;
    fRegionMap.reset();
  }
}

// Returns the former setting so that a caller can restore it.
bool FullProjection::RestrictDomainImpl(bool restrict) {
  const bool previous = fRestrictDomain;
  fRestrictDomain = restrict;
  return previous;
}

// A NaN in any coordinate switches cropping off; fCrop then keeps its last rectangle, so fCropSet
// must be consulted first.
void FullProjection::SetCropRectImpl(const Rect2& r) {
  if (!std::isnan(r.x0) && !std::isnan(r.y0) && !std::isnan(r.x1) && !std::isnan(r.y1)) {
    fCrop = r;
    fCropSet = true;
  } else {
    fCropSet = false;
  }
}

std::shared_ptr<FullProjection> NewFullProjection(std::shared_ptr<IProjection> projection,
                                                  std::shared_ptr<const Datum> datum) {
  return std::make_shared<FullProjection>(std::move(projection), std::move(datum));
}
