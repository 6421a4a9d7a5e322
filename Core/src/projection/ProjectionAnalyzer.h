/*
 * Answers geometric questions about a map projection through public non-virtual queries, which
 * rest on protected virtual Impl functions that do the computing, with a small result cache in
 * each object. ProjectionAnalyzer supplies the Impls for a forward transformation and a squared
 * eccentricity that it is given at construction. ClosedFormPartials replaces the grouped
 * first-partial Impls with a formula that its subclasses supply through FirstPartials. The cache
 * is mutable, so even const queries may change the object; UncachedPartials goes round it by
 * calling the formula directly.
 */
#pragma once
// The differential analyzer of a forward transformation at a point of the globe:
// metric factors, partial derivatives, scales, the Tissot indicatrix, angular and
// areal distortion, isocols and their gradients. Public queries remember the last
// point asked about; an analyzer serves one thread at a time (others Clone it).
#include <cmath>
#include <cstdint>
#include <memory>

#include "IProjection.h"

// Apart from Clone and the destructor, the public functions are not virtual. A subclass changes
// how a quantity is found by overriding its Impl, while callers keep the same query. A new cached
// quantity needs a query, an Impl and a cache item.
class IProjectionAnalyzer {
 public:
  // Holds results for one point at a time. Cache takes a point and an item but no result, so the
  // code that records an item must also put the numbers into the matching array itself. An item
  // recorded without its numbers would hand old ones to the next query. Ask Cached before reading
  // an array.
  class ProjectionCache {
   public:
    // These numbers also size the value array, so they must stay distinct and below kItemCount. No
    // item has the number 29, so kItemCount is one more than the highest number, 30, and not the
    // count of items. An item numbered 31 would need kItemCount raised to 32, or its slot would
    // lie past the end of value.
    enum CacheItems : unsigned {
      CosinePhi = 0,
      SecantPhi = 1,
      Lphi = 2,
      Llambda = 3,
      LphiLlambda = 4,
      LphiSquare = 5,
      LlambdaSquare = 6,
      PhiPartials = 7,
      LambdaPartials = 8,
      SecondPartials = 9,
      ThirdPartials = 10,
      HSquare = 11,
      KSquare = 12,
      H = 13,
      K = 14,
      SineHKAngle = 15,
      HKAngle = 16,
      TissotAPrime = 17,
      TissotBPrime = 18,
      TissotAzimuth = 19,
      TissotAGradient = 20,
      TissotBGradient = 21,
      Omega = 22,
      Area = 23,
      ArealIsocolAzimuth = 24,
      AngularIsocolAzimuth = 25,
      DIsocolDPhi = 26,
      DIsocolDLambda = 27,
      IsocolAzimuth = 28,
      IsocolCurvature = 30,
      kItemCount = 31
    };

    ProjectionCache();
    bool Cached(const Spherical& p, unsigned item) const;
    void Cache(const Spherical& p, unsigned item);
    // Whether two points name the same place for the cache.
    static bool SamePoint(const Spherical& a, const Spherical& b);

    // Zero means that nothing is held yet. Item numbers end at 30, so 64 bits have room for a flag
    // for each.
    uint64_t valid = 0;
    // One point stands for all the items, so results for two places cannot be held side by side.
    // When the point changes, what was marked for the old one must be dropped, or its numbers
    // would be returned for the new place.
    Spherical point;
    double value[kItemCount];  // single-valued items
    double phiPartials[2], lambdaPartials[2];
    // These have room for just what each order adds. SecondPartials gives 10 numbers, of which 4
    // are first partials, leaving 6; ThirdPartials gives 18, of which the first 10 are those of
    // SecondPartials, leaving 8.
    double secondPartials[6], thirdPartials[8];
    // The azimuth is the return value of the matching query, and north and east are its two
    // optional outputs, so a repeated query can be answered in full whether or not the first
    // caller asked for the components.
    double arealIsocol[3], angularIsocol[3];  // azimuth, north, east
  };

  virtual ~IProjectionAnalyzer() = default;
  // A concrete subclass should override this to return its own type. ClosedFormPartials declares
  // no Clone, so classes below it inherit the one from ProjectionAnalyzer unless they do so.
  virtual std::shared_ptr<IProjectionAnalyzer> Clone() const = 0;

  double CosinePhi(const Spherical& p) const;
  double SecantPhi(const Spherical& p) const;
  double Lphi(const Spherical& p) const;
  double Llambda(const Spherical& p) const;
  double LphiLlambda(const Spherical& p) const;
  double LphiSquare(const Spherical& p) const;
  double LlambdaSquare(const Spherical& p) const;
  double XPartialPhi(const Spherical& p) const;
  double YPartialPhi(const Spherical& p) const;
  double XPartialLambda(const Spherical& p) const;
  double YPartialLambda(const Spherical& p) const;
  void PhiPartials(const Spherical& p, double& xphi, double& yphi) const;
  void LambdaPartials(const Spherical& p, double& xlambda, double& ylambda) const;
  // The order here is by coordinate, both x partials and then both y partials, whereas PhiPartials
  // and LambdaPartials give x and then y for one variable. All the outputs are double references,
  // so the compiler will not notice a swap.
  void Partials(const Spherical& p, double& xphi, double& xlambda, double& yphi, double& ylambda) const;
  // The four first partials in that order; false when one is NaN.
  bool Partials(const SphericalCycle& p, double partials[4]) const;
  // After the four first partials, x and y alternate through the mixed, phi-phi and lambda-lambda
  // derivatives, so the mixed pair comes before the pure ones.
  void SecondPartials(const Spherical& p, double& xphi, double& xlambda, double& yphi, double& ylambda,
                      double& xphilambda, double& yphilambda, double& xphiphi, double& yphiphi,
                      double& xlambdalambda, double& ylambdalambda) const;
  // As SecondPartials, then x_ppp, y_ppp, x_ppl, y_ppl, x_pll, y_pll, x_lll, y_lll.
  void ThirdPartials(const Spherical& p, double out[18]) const;
  double HSquare(const Spherical& p) const;
  double KSquare(const Spherical& p) const;
  double H(const Spherical& p) const;
  double K(const Spherical& p) const;
  void HK(const Spherical& p, double& h, double& k) const;
  double SineHKAngle(const Spherical& p) const;
  vrm::Radians HKAngle(const Spherical& p) const;
  double TissotAPrime(const Spherical& p) const;
  double TissotBPrime(const Spherical& p) const;
  void TissotABPrime(const Spherical& p, double& aPrime, double& bPrime) const;
  // TissotA, TissotB and TissotAB go straight to their Impls and have no cache item, so asking
  // twice at one point runs the Impl twice. The same holds for SineOmegaHalf, IsocolGradient,
  // CurvatureGradient and ConeFactor. Keep the result in a local variable when it is needed
  // repeatedly.
  double TissotA(const Spherical& p) const { return TissotAImpl(p); }
  double TissotB(const Spherical& p) const { return TissotBImpl(p); }
  void TissotAB(const Spherical& p, double& a, double& b) const { TissotABImpl(p, a, b); }
  vrm::Radians TissotAzimuth(const Spherical& p) const;
  double TissotAGradient(const Spherical& p) const;
  double TissotBGradient(const Spherical& p) const;
  double SineOmegaHalf(const Spherical& p) const { return SineOmegaHalfImpl(p); }
  vrm::Radians Omega(const Spherical& p) const;
  double Area(const Spherical& p) const;
  // The components are optional here, but the Impl takes them by reference, so an override can
  // write both without testing for null.
  vrm::Radians AngularIsocolAzimuth(const Spherical& p, double* north = nullptr, double* east = nullptr) const;
  vrm::Radians ArealIsocolAzimuth(const Spherical& p, double* north = nullptr, double* east = nullptr) const;
  vrm::Radians IsocolAzimuth(const Spherical& p) const;
  double IsocolGradient(const Spherical& p) const { return IsocolGradientImpl(p); }
  double IsocolCurvature(const Spherical& p) const;
  double CurvatureGradient(const Spherical& p) const { return CurvatureGradientImpl(p); }
  double ConeFactor(const Spherical& p) const { return ConeFactorImpl(p); }
  double DIsocolDPhi(const Spherical& p) const;
  double DIsocolDLambda(const Spherical& p) const;

 protected:
  IProjectionAnalyzer() = default;
  // The source is not read at all, and fCache is default-constructed. A clone can thus be made
  // without copying results that a query on the source may be rewriting.
  IProjectionAnalyzer(const IProjectionAnalyzer&) {}  // a copy starts with an empty cache
  IProjectionAnalyzer& operator=(const IProjectionAnalyzer&) = delete;

  // An Impl computes its quantity for the point it is given. Calling an Impl directly skips the
  // cache lookup of the public query with the same name.
  virtual double CosinePhiImpl(const Spherical& p) const = 0;
  virtual double SecantPhiImpl(const Spherical& p) const = 0;
  virtual double LphiImpl(const Spherical& p) const = 0;
  virtual double LlambdaImpl(const Spherical& p) const = 0;
  virtual double LphiLlambdaImpl(const Spherical& p) const = 0;
  virtual double LphiSquareImpl(const Spherical& p) const = 0;
  virtual double LlambdaSquareImpl(const Spherical& p) const = 0;
  virtual double XPartialPhiImpl(const Spherical& p) const = 0;
  virtual double XPartialLambdaImpl(const Spherical& p) const = 0;
  virtual double YPartialPhiImpl(const Spherical& p) const = 0;
  virtual double YPartialLambdaImpl(const Spherical& p) const = 0;
  virtual void PhiPartialsImpl(const Spherical& p, double& xphi, double& yphi) const = 0;
  virtual void LambdaPartialsImpl(const Spherical& p, double& xlambda, double& ylambda) const = 0;
  virtual void PartialsImpl(const Spherical& p, double& xphi, double& xlambda, double& yphi,
                            double& ylambda) const = 0;
  virtual double HSquareImpl(const Spherical& p) const = 0;
  virtual double KSquareImpl(const Spherical& p) const = 0;
  virtual double HImpl(const Spherical& p) const = 0;
  virtual double KImpl(const Spherical& p) const = 0;
  virtual void HKImpl(const Spherical& p, double& h, double& k) const = 0;
  virtual double SineHKAngleImpl(const Spherical& p) const = 0;
  virtual vrm::Radians HKAngleImpl(const Spherical& p) const = 0;
  virtual double TissotAPrimeImpl(const Spherical& p) const = 0;
  virtual double TissotBPrimeImpl(const Spherical& p) const = 0;
  virtual void TissotABPrimeImpl(const Spherical& p, double& aPrime, double& bPrime) const = 0;
  virtual double TissotAImpl(const Spherical& p) const = 0;
  virtual double TissotBImpl(const Spherical& p) const = 0;
  virtual void TissotABImpl(const Spherical& p, double& a, double& b) const = 0;
  virtual vrm::Radians TissotAzimuthImpl(const Spherical& p) const = 0;
  virtual double TissotAGradientImpl(const Spherical& p) const = 0;
  virtual double TissotBGradientImpl(const Spherical& p) const = 0;
  virtual double SineOmegaHalfImpl(const Spherical& p) const = 0;
  virtual vrm::Radians OmegaImpl(const Spherical& p) const = 0;
  virtual double AreaImpl(const Spherical& p) const = 0;
  virtual vrm::Radians AngularIsocolAzimuthImpl(const Spherical& p, double& north, double& east) const = 0;
  virtual vrm::Radians ArealIsocolAzimuthImpl(const Spherical& p, double& north, double& east) const = 0;
  virtual vrm::Radians IsocolAzimuthImpl(const Spherical& p) const = 0;
  virtual double IsocolGradientImpl(const Spherical& p) const = 0;
  virtual double IsocolCurvatureImpl(const Spherical& p) const = 0;
  virtual double CurvatureGradientImpl(const Spherical& p) const = 0;
  virtual double ConeFactorImpl(const Spherical& p) const = 0;
  virtual void SecondPartialsImpl(const Spherical& p, double& xphi, double& xlambda, double& yphi,
                                  double& ylambda, double& xphilambda, double& yphilambda, double& xphiphi,
                                  double& yphiphi, double& xlambdalambda, double& ylambdalambda) const = 0;
  // The layout of out is 0 to 3 for the first partials, 4 to 9 for the second and 10 to 17 for the
  // third. An override must fill all 18, since the lower orders are part of the result.
  virtual void ThirdPartialsImpl(const Spherical& p, double out[18]) const = 0;
  virtual double DIsocolDPhiImpl(const Spherical& p) const = 0;
  virtual double DIsocolDLambdaImpl(const Spherical& p) const = 0;

  // Mutable so that const queries can store results. For this reason const does not mean that two
  // threads may query the same object together.
  mutable ProjectionCache fCache;

 private:
  // The single-coordinate queries have no cache item of their own; the items are PhiPartials and
  // LambdaPartials, which cover x and y together.
  double PhiPartial(const Spherical& p, int which) const;     // x (0) or y (1)
  double LambdaPartial(const Spherical& p, int which) const;  // x (0) or y (1)
  // Taking compute as a template parameter lets a caller pass a lambda without wrapping it in
  // std::function. It is private, so subclasses reach the cache through the public queries or
  // through fCache itself.
  template <typename F>
  double CachedValue(const Spherical& p, unsigned item, F compute) const;
};

// The numerical analyzer: every quantity from the forward transformation's partial
// derivatives. The transformation is referred to, not owned; it must outlive the
// analyzer and its clones, and be safe to evaluate from several threads.
class ProjectionAnalyzer : public IProjectionAnalyzer {
 public:
  // Only a reference to f is kept, so passing a temporary would leave fF dangling once the full
  // expression ends. An eSquared of zero selects the sphere.
  ProjectionAnalyzer(const ForwardTransformation& f, double eSquared) : fF(f), fESquared(eSquared) {}
  // The base copy drops the cached results, while fF is bound to the same transformation as in the
  // source. Copies therefore share one transformation and not a copy of it.
  ProjectionAnalyzer(const ProjectionAnalyzer& other) : IProjectionAnalyzer(other), fF(other.fF), fESquared(other.fESquared) {}

  std::shared_ptr<IProjectionAnalyzer> Clone() const override;
  double ESquared() const { return fESquared; }
  const ForwardTransformation& Transformation() const { return fF; }

 protected:
  double CosinePhiImpl(const Spherical& p) const override;
  double SecantPhiImpl(const Spherical& p) const override;
  double LphiImpl(const Spherical& p) const override;
  double LlambdaImpl(const Spherical& p) const override;
  double LphiLlambdaImpl(const Spherical& p) const override;
  double LphiSquareImpl(const Spherical& p) const override;
  double LlambdaSquareImpl(const Spherical& p) const override;
  double XPartialPhiImpl(const Spherical& p) const override;
  double XPartialLambdaImpl(const Spherical& p) const override;
  double YPartialPhiImpl(const Spherical& p) const override;
  double YPartialLambdaImpl(const Spherical& p) const override;
  void PhiPartialsImpl(const Spherical& p, double& xphi, double& yphi) const override;
  void LambdaPartialsImpl(const Spherical& p, double& xlambda, double& ylambda) const override;
  void PartialsImpl(const Spherical& p, double& xphi, double& xlambda, double& yphi,
                    double& ylambda) const override;
  double HSquareImpl(const Spherical& p) const override;
  double KSquareImpl(const Spherical& p) const override;
  double HImpl(const Spherical& p) const override;
  double KImpl(const Spherical& p) const override;
  void HKImpl(const Spherical& p, double& h, double& k) const override;
  double SineHKAngleImpl(const Spherical& p) const override;
  vrm::Radians HKAngleImpl(const Spherical& p) const override;
  double TissotAPrimeImpl(const Spherical& p) const override;
  double TissotBPrimeImpl(const Spherical& p) const override;
  void TissotABPrimeImpl(const Spherical& p, double& aPrime, double& bPrime) const override;
  double TissotAImpl(const Spherical& p) const override;
  double TissotBImpl(const Spherical& p) const override;
  void TissotABImpl(const Spherical& p, double& a, double& b) const override;
  vrm::Radians TissotAzimuthImpl(const Spherical& p) const override;
  double TissotAGradientImpl(const Spherical& p) const override;
  double TissotBGradientImpl(const Spherical& p) const override;
  double SineOmegaHalfImpl(const Spherical& p) const override;
  vrm::Radians OmegaImpl(const Spherical& p) const override;
  double AreaImpl(const Spherical& p) const override;
  vrm::Radians AngularIsocolAzimuthImpl(const Spherical& p, double& north, double& east) const override;
  vrm::Radians ArealIsocolAzimuthImpl(const Spherical& p, double& north, double& east) const override;
  vrm::Radians IsocolAzimuthImpl(const Spherical& p) const override;
  double IsocolGradientImpl(const Spherical& p) const override;
  double IsocolCurvatureImpl(const Spherical& p) const override;
  double CurvatureGradientImpl(const Spherical& p) const override;
  double ConeFactorImpl(const Spherical& p) const override;
  void SecondPartialsImpl(const Spherical& p, double& xphi, double& xlambda, double& yphi, double& ylambda,
                          double& xphilambda, double& yphilambda, double& xphiphi, double& yphiphi,
                          double& xlambdalambda, double& ylambdalambda) const override;
  void ThirdPartialsImpl(const Spherical& p, double out[18]) const override;
  double DIsocolDPhiImpl(const Spherical& p) const override;
  double DIsocolDLambdaImpl(const Spherical& p) const override;

 private:
  // The test is exact: 0 is a sphere, while 1e-12 already counts as an ellipsoid. The trailing
  // underscore keeps the name apart from the point type Spherical, which the declarations in this
  // class use.
  bool Spherical_() const { return fESquared == 0; }
  // The isocol direction's derivative along phi (which = 0) or lambda (which = 1).
  double DIsocol(const Spherical& p, int which) const;
  // The gradient across the isocol of q(point).
  template <typename Q>
  double GradientAcross(const Spherical& p, Q q) const;

  const ForwardTransformation& fF;
  double fESquared;
};

// An analyzer whose first partials have a closed form (x_phi, x_lambda, y_phi,
// y_lambda); every quantity built on them follows, and higher derivatives come
// numerically from the transformation.
class ClosedFormPartials : public ProjectionAnalyzer {
 public:
  using ProjectionAnalyzer::ProjectionAnalyzer;

  // The transformation's image of p, and its four first partials there (in the order of
  // Partials); false, with the image set, when a partial is not a finite number.
  virtual bool ImageAndPartials(const SphericalCycle& p, Vector2& image, double partials[4]) const;
  // As Partials, without the cache: threads may call it side by side.
  bool UncachedPartials(const SphericalCycle& p, double partials[4]) const {
    // Calls the formula itself and never touches fCache. Side-by-side calls stay free of races
    // only while the FirstPartials override changes no shared state.
    FirstPartials(p, partials);
    // Only NaN counts as failure here; an infinite partial still returns true. The array has been
    // passed to FirstPartials before the test, so it may hold a mixture of usable numbers and NaN
    // when the result is false.
    return !std::isnan(partials[0]) && !std::isnan(partials[1]) && !std::isnan(partials[2]) &&
           !std::isnan(partials[3]);
  }

 protected:
  // An override must write all four slots, in the order x_phi, x_lambda, y_phi, y_lambda, because
  // PartialsImpl passes an uninitialised array and reads every element. Where a partial does not
  // exist it should store NaN, which is what UncachedPartials tests for.
  virtual void FirstPartials(const Spherical& p, double partials[4]) const = 0;

  void PartialsImpl(const Spherical& p, double& xphi, double& xlambda, double& yphi,
                    double& ylambda) const override {
    double d[4];
    FirstPartials(p, d);
    xphi = d[0];
    xlambda = d[1];
    yphi = d[2];
    ylambda = d[3];
  }
  // The formula yields all four partials at once, so the two lambda ones go into locals and are
  // dropped. Asking for phi and lambda separately evaluates it twice, where PartialsImpl does so
  // once. XPartialPhiImpl and the other single-partial Impls are not overridden in this class.
  void PhiPartialsImpl(const Spherical& p, double& xphi, double& yphi) const override {
    double xlambda, ylambda;
    PartialsImpl(p, xphi, xlambda, yphi, ylambda);
  }
  void LambdaPartialsImpl(const Spherical& p, double& xlambda, double& ylambda) const override {
    double xphi, yphi;
    PartialsImpl(p, xphi, xlambda, yphi, ylambda);
  }
};

// The returned pointer shares ownership of the analyzer and not of f, so the caller must keep f
// alive for as long as the analyzer or a clone of it is in use.
std::shared_ptr<IProjectionAnalyzer> NewProjectionAnalyzer(const ForwardTransformation& f, double eSquared);
