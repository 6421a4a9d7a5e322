#pragma once
// Small projections for the framework tests.
#include <atomic>
#include <cmath>
#include <memory>

#include "Projection.h"
#include "ProjectionOutlines.h"

// Sinusoidal of the unit sphere, optionally limited to the hemisphere |lambda| < pi/2;
// counts its clones and numerical-inverse set-ups.
class TestSinusoidal : public Projection {
 public:
  struct Counters {
    std::atomic<int> clones{0}, inverses{0};
  };
  explicit TestSinusoidal(std::shared_ptr<Counters> counters = std::make_shared<Counters>(), bool hemisphere = false,
                          ProjectionTraitsSet traits = ProjectionTraitsSet(ProjectionTraits::IsAuthalic))
      : Projection(nullptr, ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)),
                   ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)), nullptr, traits),
        fCounters(std::move(counters)),
        fHemisphere(hemisphere) {
    SetBoundariesImpl();
  }

  const std::shared_ptr<Counters>& Count() const { return fCounters; }
  // The closed-form inverse, as a reference.
  static SphericalCycle Analytic(const Vector2& p) { return SphericalCycle(p.y, p.x / std::cos(p.y)); }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override {
    if (!InStandardGeographicRange(p) || (fHemisphere && std::fabs(p.lambda) >= vrm::piHalf)) return Vector2();
    return Vector2(p.lambda * std::cos(p.phi), p.phi);
  }
  using Projection::FImpl;
  // The hemisphere's meridians at +-pi have no image: it takes the one-curve outline.
  void SetBoundariesImpl() override { SetBounds(fHemisphere ? GetAzimuthalPath(this) : GetPseudocylindricPath(this)); }
  void SetupInverse() const override {
    ++fCounters->inverses;
    Projection::SetupInverse();
  }
  std::shared_ptr<IProjection> CloneImpl() const override {
    ++fCounters->clones;
    return std::make_shared<TestSinusoidal>(*this);
  }

 private:
  std::shared_ptr<Counters> fCounters;
  bool fHemisphere;
};

// The same with its closed-form inverse.
class TestAnalyticSinusoidal : public TestSinusoidal {
 public:
  explicit TestAnalyticSinusoidal(std::shared_ptr<Counters> counters = std::make_shared<Counters>())
      : TestSinusoidal(std::move(counters), false,
                       ProjectionTraitsSet(ProjectionTraits::HasInverse).Add(ProjectionTraits::IsAuthalic)) {}

 protected:
  using TestSinusoidal::FImpl;
  SphericalCycle FImpl(const Vector2& p) const override {
    const SphericalCycle s = Analytic(p);
    return InStandardGeographicRange(s) ? s : SphericalCycle();
  }
  // Analytic's arithmetic with one cosine a row.
  void InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const override {
    const double c = std::cos(y);
    for (uint32_t i = 0; i < count; ++i) {
      const SphericalCycle s(y, x[i] / c);
      out[i] = InStandardGeographicRange(s) ? s : SphericalCycle();
    }
  }
  std::shared_ptr<IProjection> CloneImpl() const override {
    ++Count()->clones;
    return std::make_shared<TestAnalyticSinusoidal>(*this);
  }
};
