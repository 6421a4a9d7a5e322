#pragma once
// The experimental "Test Projection": the Werner re-mapped about its north pole, stretched
// in x by a polynomial fitted once per process so that its outline approaches the heart's,
// and each column shifted onto the heart's lower outline. Every step keeps areas. No
// descriptor registers it; only GetTestProjection2 makes its descriptor.
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

#include "NumericalMethods.h"
#include "Projection.h"
#include "ProjectionDescriptor.h"

// The registered Werner moved up so that its north pole lies at (0, pi/2).
class RaisedWerner : public ForwardTransformation {
 public:
  explicit RaisedWerner(std::shared_ptr<IProjection> werner);
  Vector2 operator()(const SphericalCycle& p) const override;
  const std::shared_ptr<IProjection>& Werner() const { return fWerner; }

 private:
  std::shared_ptr<IProjection> fWerner;
  double fLift;
};

// The heart with its point (0, 0) moved to y = 0.
class MyHeart : public ForwardTransformation {
 public:
  explicit MyHeart(std::shared_ptr<const ForwardTransformation> heart);
  Vector2 operator()(const SphericalCycle& p) const override;
  double YOffset() const { return yOffset; }

 private:
  std::shared_ptr<const ForwardTransformation> heart;
  double yOffset;
};

// The Werner (north pole at (0, pi/2)) re-mapped about its pole: the angle t about the
// pole becomes g(t) = t + c1 t^2 + c2 t^3 and the radius is divided by sqrt(g'(t)), so
// that the outer meridian leaves the poles at the heart's angles. (0, 0) maps to y = 0.
class MyWerner : public ForwardTransformation {
 public:
  // `heart` must outlive this object.
  MyWerner(std::shared_ptr<const ForwardTransformation> werner, const MyHeart& heart);
  void Initialize();
  Vector2 operator()(const SphericalCycle& p) const override;
  double C1() const { return c1; }
  double C2() const { return c2; }
  double YOffset() const { return yOffset; }

 private:
  std::shared_ptr<const ForwardTransformation> werner;
  const MyHeart& heart;
  double c1 = vrm::Nan, c2 = vrm::Nan, yOffset = vrm::Nan;
};

// The lower and upper halves of an outline on the meridian -pi: ascending x, each with its y.
struct BoundaryTable {
  BoundaryTable(std::vector<double> lowerX, std::vector<double> upperX, std::vector<double> lowerY,
                std::vector<double> upperY);
  std::vector<double> lowerX, upperX, lowerY, upperY;
};
typedef std::shared_ptr<const BoundaryTable> BoundaryTablePtr;

// The y of one outline half at x: the last y beyond the last x, the first y before the
// first x, the cubic interpolation between.
double TableY(const std::vector<double>& xs, const std::vector<double>& ys, double x);

// The stretch polynomial f(x) = x + sum c[k] x^(k+2) and its derivative.
double StretchF(const std::vector<double>& c, double x);
double StretchFP(const std::vector<double>& c, double x);

class Fx : public ScalarFunction {
 public:
  explicit Fx(const std::vector<double>& c) : coefficients(c) {}
  double operator()(double x) const override { return StretchF(coefficients, x); }

 private:
  const std::vector<double>& coefficients;
};

class FPx : public ScalarFunction {
 public:
  explicit FPx(const std::vector<double>& c) : coefficients(c) {}
  double operator()(double x) const override { return StretchFP(coefficients, x); }

 private:
  const std::vector<double>& coefficients;
};

// The x of a transformation on the meridian -pi at a latitude.
class GetX : public ScalarFunction {
 public:
  explicit GetX(const ForwardTransformation& f) : fF(f) {}
  double operator()(double phi) const override;

 private:
  const ForwardTransformation& fF;
};

// The y of a transformation on the meridian -pi at a latitude, minus a target.
class PhiGivenY : public ScalarFunction {
 public:
  PhiGivenY(const ForwardTransformation& f, double target) : fF(f), fTarget(target) {}
  double operator()(double phi) const override;

 private:
  const ForwardTransformation& fF;
  double fTarget;
};

// The squared height difference of the stretched Werner outline and the heart's at x.
class SeekX : public ScalarFunction {
 public:
  SeekX(const BoundaryTable& have, const BoundaryTable& want, const std::vector<double>& c)
      : fHave(have), fWant(want), fF(c), fFP(c) {}
  double operator()(double x) const override;

 private:
  const BoundaryTable &fHave, &fWant;
  Fx fF;
  FPx fFP;
};

// The fit's error with coefficient l set to v: the half-widths' squared difference plus
// the heights' at 1/n .. (n-1)/n of the half-width.
class Constraints : public ScalarFunction {
 public:
  Constraints(const BoundaryTable& have, const BoundaryTable& want, const std::vector<double>& c, std::size_t l,
              double Xw, double Xh)
      : fHave(have), fWant(want), fC(c), fL(l), fXw(Xw), fXh(Xh) {}
  double operator()(double v) const override;

 private:
  const BoundaryTable &fHave, &fWant;
  const std::vector<double>& fC;
  std::size_t fL;
  double fXw, fXh;
};

// Coordinate descent of the coefficients c: passes of 15 one-dimensional searches, repeated
// while the error falls by more than 1e-9, at most maxPasses. Each error below a tenth of the
// last one written (the first always) is written to `out`. Answers the number of passes.
int FitCoefficients(const BoundaryTable& have, const BoundaryTable& want, std::vector<double>& c, double Xw,
                    double Xh, int maxPasses, std::ostream& out);

class TestProjection2Equatorial : public Projection {
  VRM_PROJECTION(TestProjection2Equatorial)

  const BoundaryTablePtr& BoundaryTab() const { return boundaryTab; }

  // The fit's results, shared by every Test Projection of the process once one is built.
  static const std::vector<double>& Coefficients() { return coeffs; }
  static const BoundaryTablePtr& HaveTable() { return haveTab; }
  static const BoundaryTablePtr& WantTable() { return wantTab; }
  static bool Fitted() { return mutex.done(); }

  // Passes of the coordinate descent at most.
  static constexpr int kMaxPasses = 200;

 private:
  static void PreInit();

  std::shared_ptr<const ForwardTransformation> werner;
  std::shared_ptr<const ForwardTransformation> heart;
  BoundaryTablePtr boundaryTab;

  static std::vector<double> coeffs;
  static BoundaryTablePtr haveTab;
  static BoundaryTablePtr wantTab;
  static execute_once mutex;
};

// A new descriptor of "Test Projection", owned by the caller.
ProjectionDescriptorPtr GetTestProjection2();
