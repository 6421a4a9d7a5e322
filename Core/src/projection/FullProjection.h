#pragma once
// A projection wrapped for a map: spherical transforms before it, interceptors
// around it, plane transforms after it, a domain restriction, outlines in the
// final plane, and an inverse that is numerical whenever the analytic one is lost.
#include <atomic>
#include <memory>

#include "Datum.h"
#include "IProjection.h"
#include "IRegionMap.h"
#include "NumericalInverse.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionShared.h"
#include "SphericalTransform.h"
#include "ThreadStuff.h"
#include "UserPath.h"
#include "Vector2Transform.h"

class ChainInverse;
class Projection;
struct LatitudePart;

typedef std::shared_ptr<const ForwardInterceptor> ForwardInterceptorPtr;
typedef std::shared_ptr<const InverseInterceptor> InverseInterceptorPtr;

class IFullProjection : public IProjection {
 public:
  using IProjection::operator();
  // Forward; with `check` set a point outside the region map has no image.
  virtual Vector2 operator()(const SphericalCycle& p, bool check) const = 0;
  void SetDomainRestrictionPath(std::shared_ptr<const UserPath> path) { SetDomainRestrictionPathImpl(std::move(path)); }
  // Answers the previous setting.
  bool RestrictDomain(bool restrict) { return RestrictDomainImpl(restrict); }

  // The sphere point the wrapped projection sees.
  SphericalCycle ApplyForwardTransforms(const SphericalCycle& p) const { return ApplyForwardTransformsImpl(p); }
  std::shared_ptr<IProjection> Get() const { return GetImpl(); }
  void SetForwardComputation(ForwardInterceptorPtr f) { SetForwardComputationImpl(std::move(f)); }
  ForwardInterceptorPtr ForwardComputation() const { return ForwardComputationImpl(); }
  void SetForwardFrontTransform(SphericalTransformPtr t) { SetForwardFrontTransformImpl(std::move(t)); }
  SphericalTransformPtr ForwardFrontTransform() const { return ForwardFrontTransformImpl(); }
  void SetForwardBackTransform(Vector2TransformPtr t) { SetForwardBackTransformImpl(std::move(t)); }
  Vector2TransformPtr ForwardBackTransform() const { return ForwardBackTransformImpl(); }
  void SetInverseFrontTransform(Vector2TransformPtr t) { SetInverseFrontTransformImpl(std::move(t)); }
  Vector2TransformPtr InverseFrontTransform() const { return InverseFrontTransformImpl(); }
  void SetInverseBackTransform(SphericalTransformPtr t) { SetInverseBackTransformImpl(std::move(t)); }
  SphericalTransformPtr InverseBackTransform() const { return InverseBackTransformImpl(); }
  void SetBounds(PlanePathListPtr bounds) { SetBoundsImpl(std::move(bounds)); }
  bool Warps() const { return WarpsImpl(); }
  bool Reverses() const { return ReversesImpl(); }
  bool GetDomainRestriction() const { return GetDomainRestrictionImpl(); }
  void SetCropRect(const Rect2& r) { SetCropRectImpl(r); }
  Rect2 CropRect() const { return CropRectImpl(); }
  void SetInverseComputation(InverseInterceptorPtr i) { SetInverseComputationImpl(std::move(i)); }
  InverseInterceptorPtr InverseComputation() const { return InverseComputationImpl(); }
  // The inverses of the plane points (x[i], y), i < count, into out[i]: each what operator() answers.
  void InverseRow(const double* x, double y, uint32_t count, SphericalCycle* out) const {
    InverseRowImpl(x, y, count, out);
  }

 protected:
  // One call of operator() a point.
  virtual void InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const {
    for (uint32_t i = 0; i < count; ++i) out[i] = (*this)(Vector2(x[i], y));
  }
  virtual SphericalCycle ApplyForwardTransformsImpl(const SphericalCycle& p) const = 0;
  virtual std::shared_ptr<IProjection> GetImpl() const = 0;
  virtual void SetForwardComputationImpl(ForwardInterceptorPtr f) = 0;
  virtual ForwardInterceptorPtr ForwardComputationImpl() const = 0;
  virtual void SetForwardFrontTransformImpl(SphericalTransformPtr t) = 0;
  virtual SphericalTransformPtr ForwardFrontTransformImpl() const = 0;
  virtual void SetForwardBackTransformImpl(Vector2TransformPtr t) = 0;
  virtual Vector2TransformPtr ForwardBackTransformImpl() const = 0;
  virtual void SetInverseFrontTransformImpl(Vector2TransformPtr t) = 0;
  virtual Vector2TransformPtr InverseFrontTransformImpl() const = 0;
  virtual void SetInverseBackTransformImpl(SphericalTransformPtr t) = 0;
  virtual SphericalTransformPtr InverseBackTransformImpl() const = 0;
  virtual void SetBoundsImpl(PlanePathListPtr bounds) = 0;
  virtual bool WarpsImpl() const = 0;
  virtual bool ReversesImpl() const = 0;
  virtual void SetDomainRestrictionPathImpl(std::shared_ptr<const UserPath> path) = 0;
  virtual bool RestrictDomainImpl(bool restrict) = 0;
  virtual bool GetDomainRestrictionImpl() const = 0;
  virtual void SetCropRectImpl(const Rect2& r) = 0;
  virtual Rect2 CropRectImpl() const = 0;
  virtual void SetInverseComputationImpl(InverseInterceptorPtr i) = 0;
  virtual InverseInterceptorPtr InverseComputationImpl() const = 0;
};

// The forward transformation of a full projection as its inverter calls it.
class FullProxy : public TransformProxy {
 public:
  explicit FullProxy(const IFullProjection& f) : fF(f) {}
  Vector2 operator()(const SphericalCycle& p) const override { return fF(p, fRestrict); }
  bool Restricted() const override { return fRestrict; }
  void Restrict(bool restrict) override { fRestrict = restrict; }

 private:
  const IFullProjection& fF;
  bool fRestrict = false;
};

// Hands the full projection's numerical inverse the shared tree of its forward samples.
class FPDTFactory : public SharedTreeFactory {
 public:
  using SharedTreeFactory::SharedTreeFactory;
};

// Configured by one thread before it is shared; then threads project and invert through it side by side.
class FullProjection : public IFullProjection, public std::enable_shared_from_this<FullProjection> {
 public:
  FullProjection(std::shared_ptr<IProjection> projection, std::shared_ptr<const Datum> datum);
  FullProjection(const FullProjection& source);
  FullProjection& operator=(const FullProjection&) = delete;

  using IFullProjection::operator();
  Vector2 operator()(const SphericalCycle& p) const override;
  SphericalCycle operator()(const Vector2& p) const override;
  // Final, so that the chain's own inverse calls it without dispatch.
  Vector2 operator()(const SphericalCycle& p, bool check) const final;
  // The forward of operator()(p), called without dispatch.
  Vector2 ForwardDirect(const SphericalCycle& p) const {
    if (fRestrictDomain && Outside(p)) return Vector2();
    return Forward(p, nullptr, false);
  }
  // ForwardDirect split by latitude, where the chain is the wrapped projection's forward with at
  // most a plane transform behind it and the projection splits, or a turn of the longitudes in
  // front of a wrapped FullProjection that splits: the part of a latitude (false where there is
  // none), then the forward of a point on it, ForwardDirect's bits.
  bool ForwardLatitudePart(double phi, LatitudePart& part) const;
  Vector2 ForwardDirectAtLatitude(const SphericalCycle& p, const LatitudePart& part) const;
  // ForwardDirect's x depends on the longitude alone and its y on the latitude alone, on points
  // of the standard geographic range: the wrapped projection's forward separates, with no domain
  // restriction that leaves such a point out, at most a scale behind it and at most a turn about
  // the polar axis in front.
  bool ForwardSeparates() const;
  const std::shared_ptr<ProjectionShared>& GetProjectionShared() const { return fShared; }
  // An analyzer of the forward chain's closed-form first partials, made for one user, when every
  // link has them: a rotation or none in front, the projection's own, a linear plane map or none
  // behind, and no interceptor or nesting; else null.
  std::shared_ptr<const IProjectionAnalyzer> ChainedPartials() const;

 protected:
  Version GetVersionImpl() const override { return fProjection->GetVersion(); }
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<FullProjection>(*this); }
  bool HasInverseImpl() const override { return fAnalyticInverse; }
  bool HasPartialsImpl() const override { return !WarpsImpl() && fProjection->HasPartials(); }
  bool IsConformalImpl() const override { return !WarpsImpl() && fProjection->IsConformal(); }
  bool IsAuthalicImpl() const override { return !WarpsImpl() && fProjection->IsAuthalic(); }
  bool IsEquidistantImpl() const override { return !WarpsImpl() && fProjection->IsEquidistant(); }
  std::shared_ptr<const Datum> GetDatumImpl() const override { return fDatum; }
  const ProjectionCenter& GetCenterSettingImpl() const override { return fProjection->GetCenterSetting(); }
  const ProjectionCenter& GetAspectCenterImpl() const override { return fProjection->GetAspectCenter(); }
  std::shared_ptr<const ProjectionParameterArray> GetParametersImpl() const override {
    return fProjection->GetParameters();
  }
  PlanePathListPtr GetBoundsImpl() const override;
  int32_t CycleCountImpl() const override { return fProjection->CycleCount(); }
  bool InRangeImpl(const Vector2& p) const override { return fProjection->InRange(p); }
  bool InDomainImpl(const SphericalCycle& p) const override;
  std::shared_ptr<const IProjectionAnalyzer> GetAnalyzerImpl() const override;

  SphericalCycle ApplyForwardTransformsImpl(const SphericalCycle& p) const override;
  std::shared_ptr<IProjection> GetImpl() const override { return fProjection; }
  void SetForwardComputationImpl(ForwardInterceptorPtr f) override;
  ForwardInterceptorPtr ForwardComputationImpl() const override { return fForwardInterceptor; }
  void SetForwardFrontTransformImpl(SphericalTransformPtr t) override;
  SphericalTransformPtr ForwardFrontTransformImpl() const override { return fForwardFront; }
  void SetForwardBackTransformImpl(Vector2TransformPtr t) override;
  Vector2TransformPtr ForwardBackTransformImpl() const override { return fForwardBack; }
  void SetInverseFrontTransformImpl(Vector2TransformPtr t) override { fInverseFront = std::move(t); }
  Vector2TransformPtr InverseFrontTransformImpl() const override { return fInverseFront; }
  void SetInverseBackTransformImpl(SphericalTransformPtr t) override { fInverseBack = std::move(t); }
  SphericalTransformPtr InverseBackTransformImpl() const override { return fInverseBack; }
  void SetBoundsImpl(PlanePathListPtr bounds) override;
  bool WarpsImpl() const override;
  bool ReversesImpl() const override;
  void SetDomainRestrictionPathImpl(std::shared_ptr<const UserPath> path) override;
  bool RestrictDomainImpl(bool restrict) override;
  bool GetDomainRestrictionImpl() const override { return fRestrictDomain; }
  void SetCropRectImpl(const Rect2& r) override;
  Rect2 CropRectImpl() const override { return fCropSet ? fCrop : Rect2(); }
  void SetInverseComputationImpl(InverseInterceptorPtr i) override;
  InverseInterceptorPtr InverseComputationImpl() const override { return fInverseInterceptor; }
  // The wrapped projection's row where nothing but an inverse back transform surrounds it.
  void InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const override;

  virtual void SetupInverse() const;

 private:
  // The whole sphere's map holds every valid point, so those skip its query.
  bool Outside(const SphericalCycle& p) const {
    if (fWholeSphere && p.phi >= -vrm::piHalf && p.phi <= vrm::piHalf && p.lambda >= -vrm::pi &&
        p.lambda <= vrm::pi)
      return false;
    return fRegionMap && !fRegionMap->Inside(p);
  }
  const IFullProjection* Nested() const { return fNested; }
  Vector2 Forward(const SphericalCycle& q, const IFullProjection* nestedChecked, bool check) const;
  // Finds the front and back transforms that the forward calls without dispatch.
  void FindShortcuts();
  // The links of ChainedPartials' chains: the rotation (or null), a clone of the projection's own
  // closed-form partials and the plane map's linear part; false for other chains.
  bool ClosedFormLinks(std::shared_ptr<const RotationTransform>& rotation,
                       std::shared_ptr<const ClosedFormPartials>& inner, double linear[4]) const;

  std::shared_ptr<IProjection> fProjection;
  // fProjection when it is a Projection, else null.
  const Projection* fRowProjection;
  std::shared_ptr<const Datum> fDatum;
  ForwardInterceptorPtr fForwardInterceptor;
  InverseInterceptorPtr fInverseInterceptor;
  SphericalTransformPtr fForwardFront;
  Vector2TransformPtr fForwardBack;
  Vector2TransformPtr fInverseFront;
  SphericalTransformPtr fInverseBack;
  // fForwardFront when it is a plain rotation, fForwardBack when it is a plain scale.
  const RotationTransform* fFrontRotation = nullptr;
  const ScaleTransform* fBackScale = nullptr;
  // fFrontRotation takes its matrix's path (it turns more than the longitudes).
  bool fFrontByMatrix = false;
  // What fFrontRotation adds to the longitudes where it turns them alone and is no identity; else NaN.
  double fFrontShift = vrm::Nan;
  // The wrapped projection, when it is a FullProjection itself and fFrontRotation only turns the
  // longitudes in front of it (a map's central meridian about its base); else null.
  const FullProjection* fTurnedBase = nullptr;
  // The wrapped Projection when nothing stands in front of it; else null.
  const Projection* PlainRow() const { return fForwardFront || fNested ? nullptr : fRowProjection; }
  mutable std::shared_ptr<InverseTransformation> fInverse;
  // The chain's closed-form inverse around the wrapped projection's own, where the chain has one.
  mutable std::shared_ptr<const ChainInverse> fChainInverse;
  mutable const TransformationInverter* fChainInverter = nullptr;  // fInverse, told the chain's answers
  PlanePathListPtr fBounds;
  std::shared_ptr<const IRegionMap::Map> fGlobalRegionMap;
  std::shared_ptr<const IRegionMap::Map> fRegionMap;
  std::shared_ptr<const UserPath> fRestrictionPath;
  std::shared_ptr<ProjectionShared> fShared;
  mutable std::shared_ptr<const IProjectionAnalyzer> fAnalyzer;
  mutable execute_once fAnalyzerOnce;
  mutable execute_once fInverseOnce;
  mutable std::atomic<bool> fTreeFetched{false};  // the shared tree is built
  Rect2 fCrop;
  bool fRestrictDomain = false;
  bool fAnalyticInverse;
  const IFullProjection* fNested;  // fProjection, when it is a full projection
  bool fCropSet = false;
  // fRegionMap is the whole sphere's.
  bool fWholeSphere = true;
};

std::shared_ptr<FullProjection> NewFullProjection(std::shared_ptr<IProjection> projection,
                                                  std::shared_ptr<const Datum> datum);
