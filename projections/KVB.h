#pragma once
// The KVB series: seven unregistered world projections, each steered by one
// parameter p in [0, 1] that carries the map from one registered projection to
// another (KVB1 to KVB4 blend plane coordinates), or sets how deep an
// interruption of Mollweide cuts (KVB5 to KVB7). MollweideOrtho blends the
// interrupted Mollweide with a doubled half-longitude orthographic map.
// Components are looked up by name at construction; a copy looks them up again.
#include <memory>
#include <string>

#include "FullProjection.h"
#include "Interruption.h"
#include "Projection.h"
#include "ProjectionDescriptor.h"
#include "SphericalTransform.h"

namespace kvb {

// The first parameter's real value kept in [0, 1] and 0 otherwise; factory error 3
// when the array holds no real value there.
double ReadP(const Projection& projection);

// (r, t) of both points combined with weight w, the angles as atan2 returns them.
Vector2 PolarBlend(const Vector2& p1, const Vector2& p2, double w);

// x = lambda reduced into [-pi, pi], y = b ln tan(pi/4 + a phi).
Vector2 MillerMercator(double a, double b, double phi, double lambda);

// gd(0.75 pi): the latitude at which Mercator's y reaches 0.75 pi.
double MercatorLimitLatitude();

}  // namespace kvb

// North polar orthographic (p = 0) to north polar Lambert azimuthal equal-area (p = 1).
class KVB1Polar : public Projection {
  VRM_PROJECTION(KVB1Polar)
  const std::shared_ptr<IProjection>& OrthographicComponent() const { return fOrthographicComponent; }

 private:
  double fOrthographicWeight = vrm::Nan;
  double fLambertWeight = vrm::Nan;
  std::shared_ptr<IProjection> fOrthographicComponent;
  std::shared_ptr<IProjection> fLambertComponent;
};

// Polar Lambert azimuthal equal-area cut at latitude -90° p.
class KVB2Polar : public Projection {
  VRM_PROJECTION(KVB2Polar)

 protected:
  bool InDomainImpl(const SphericalCycle& p) const override;

 private:
  double fP = vrm::Nan;
  std::shared_ptr<IProjection> fLambertComponent;
};

// What the staged equatorial members share: p, the fraction q within the stage,
// the Miller-Mercator factors and the latitude limit of the domain and of the
// rectangle outline, whose meridians lie epsilon inside +-180°.
class KVBStaged : public Projection {
 public:
  double LatitudeLimit() const { return fLatitudeLimit; }

 protected:
  KVBStaged(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
            const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
            ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {}
  KVBStaged(const KVBStaged& source) : Projection(source) {}
  // Sets q and the factors a = 0.4 + 0.1 m, b = 1.25 - 0.25 m.
  void SetStage(double q, double m);
  bool InDomainImpl(const SphericalCycle& p) const override;
  PlanePathListPtr RectangleOutline() const;

  double fEpsilon = vrm::Nan;
  double fP = vrm::Nan;
  double fQFraction = vrm::Nan;
  double fQComplement = vrm::Nan;
  double fMillerA = vrm::Nan, fMillerB = vrm::Nan;
  double fLatitudeLimit = vrm::Nan;
};

#define VRM_KVB_STAGED(Self)                                                                             \
 public:                                                                                                 \
  Self(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,                         \
       const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters, \
       ProjectionTraitsSet traits)                                                                       \
      : KVBStaged(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {        \
    Initialize();                                                                                        \
  }                                                                                                      \
  Self(const Self& source) : KVBStaged(source) { Initialize(); }                                         \
                                                                                                         \
 protected:                                                                                              \
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<Self>(*this); }

// Equatorial Lambert azimuthal equal-area, American polyconic, Miller, Mercator:
// three stages of equal length in p.
class KVB3Equatorial : public KVBStaged {
  VRM_KVB_STAGED(KVB3Equatorial)
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  std::shared_ptr<IProjection> fLambertComponent;
  std::shared_ptr<IProjection> fPolyconicComponent;
  std::shared_ptr<IProjection> fMillerComponent;
  SphericalTransformPtr fCentreRotation;
};

// Mercator, Miller, Mollweide: two stages of equal length in p.
class KVB4Equatorial : public KVBStaged {
  VRM_KVB_STAGED(KVB4Equatorial)
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  std::shared_ptr<IProjection> fMillerComponent;
  std::shared_ptr<IProjection> fMollweideComponent;
};

// Mollweide interrupted from the poles down to latitude (1 - p) 90°, in one of two
// lobe layouts.
class KVBInterruptedMollweide : public Projection {
 public:
  KVBInterruptedMollweide(const KVBInterruptedMollweide& source);
  const std::shared_ptr<const IInterruption::Base>& LobeInterruption() const { return fLobeInterruption; }

 protected:
  KVBInterruptedMollweide(bool secondLayout, std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                          const ProjectionCenter& centerSetting,
                          std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  bool fSecondLayout;
  std::shared_ptr<IFullProjection> fFullProjection;
  std::shared_ptr<const IInterruption::Base> fLobeInterruption;
  ForwardInterceptorPtr fLobeInterceptor;
};

#define VRM_KVB_INTERRUPTED(Self, second)                                                                     \
 public:                                                                                                      \
  Self(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,                              \
       const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,      \
       ProjectionTraitsSet traits)                                                                            \
      : KVBInterruptedMollweide(second, std::move(datum), aspectCenter, centerSetting, std::move(parameters), \
                                traits) {}                                                                    \
  Self(const Self& source) = default;                                                                         \
                                                                                                              \
 protected:                                                                                                   \
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<Self>(*this); }

// The first layout, centred on 0°.
class KVB5Equatorial : public KVBInterruptedMollweide {
  VRM_KVB_INTERRUPTED(KVB5Equatorial, false)
};

// The second layout, centred on -160°.
class KVB6Equatorial : public KVBInterruptedMollweide {
  VRM_KVB_INTERRUPTED(KVB6Equatorial, true)
};

// (1 - p) times the fully interrupted KVB6 map plus p times (2 cos phi sin(lambda/2), sin phi).
class MollweideOrtho : public Projection {
  VRM_PROJECTION(MollweideOrtho)
  const std::shared_ptr<IProjection>& InterruptedComponent() const { return fInterruptedComponent; }

 private:
  double fP = vrm::Nan;
  std::shared_ptr<IProjection> fInterruptedComponent;
};

// A MollweideOrtho of the same p, interrupted down to the equator in the second layout.
class KVB7Equatorial : public Projection {
  VRM_PROJECTION(KVB7Equatorial)
  const std::shared_ptr<const IInterruption::Base>& LobeInterruption() const { return fLobeInterruption; }

 private:
  double fP = vrm::Nan;
  std::shared_ptr<IFullProjection> fInnerProjection;
  std::shared_ptr<IFullProjection> fOuterProjection;
  std::shared_ptr<const IInterruption::Base> fLobeInterruption;
  ForwardInterceptorPtr fLobeInterceptor;
};

// The descriptor of member T, "KVB<N>": version 768, family "KVB", one aspect
// (polar for 1 and 2, equatorial otherwise; 6 alone authalic) with the parameter
// "Parametric p: 0 ≤ p ≤ 1" (0.5).
template <class T, int N>
class KVBDescriptor : public ProjectionDescriptor {
 public:
  KVBDescriptor();

 private:
  static UTF8String Name() { return UTF8String(("KVB" + std::to_string(N)).c_str()); }
};
typedef KVBDescriptor<KVB1Polar, 1> KVB1Descriptor;
typedef KVBDescriptor<KVB2Polar, 2> KVB2Descriptor;
typedef KVBDescriptor<KVB3Equatorial, 3> KVB3Descriptor;
typedef KVBDescriptor<KVB4Equatorial, 4> KVB4Descriptor;
typedef KVBDescriptor<KVB5Equatorial, 5> KVB5Descriptor;
typedef KVBDescriptor<KVB6Equatorial, 6> KVB6Descriptor;
typedef KVBDescriptor<KVB7Equatorial, 7> KVB7Descriptor;

// Each call makes a new descriptor; none is registered.
ProjectionDescriptorPtr GetKVB1();
ProjectionDescriptorPtr GetKVB2();
ProjectionDescriptorPtr GetKVB3();
ProjectionDescriptorPtr GetKVB4();
ProjectionDescriptorPtr GetKVB5();
ProjectionDescriptorPtr GetKVB6();
ProjectionDescriptorPtr GetKVB7();
