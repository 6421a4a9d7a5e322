#pragma once
// Chains of cubic Bezier segments fitted to polylines (least squares along fixed
// end tangents, Newton reparameterisation, recursive splitting), and a single
// segment through a given middle point.
#include <cstddef>
#include <iosfwd>
#include <utility>
#include <vector>

#include "Coordinates.h"
#include "IntRange.h"
#include "NumericalMethods.h"

// One cubic segment; P0 and P3 are its end points.
struct Bezier {
  Vector2 P0, P1, P2, P3;

  Bezier() = default;
  Bezier(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3)
      : P0(p0), P1(p1), P2(p2), P3(p3) {}

  // False when the segment crosses itself.
  bool NoLoops() const;
};

class BezierPath {
 public:
  typedef std::vector<Vector2> Points;

  // error is the largest squared distance allowed between a point and the chain.
  BezierPath(const Points& points, double error);

  void Initialize();

  // Fits [first, last) between the unit tangents tHat1 (leaving the first point)
  // and tHat2 (leaving the last point backwards); appends the accepted segments.
  void FitCubic(const Points& points, std::size_t first, std::size_t last, Vector2 tHat1, Vector2 tHat2,
                double error);

  // Least-squares segment for the parameters u; bezier supplies P0 and P3.
  Bezier GenerateBezier(const Points& points, std::size_t first, std::size_t last, const std::vector<double>& u,
                        Vector2 tHat1, Vector2 tHat2, const Bezier& bezier) const;
  // Largest squared distance of an inner point from the segment at its parameter;
  // its index goes to *splitPoint.
  double ComputeMaxError(const Points& points, std::size_t first, std::size_t last, const Bezier& bezier,
                         const std::vector<double>& u, std::size_t* splitPoint) const;
  void Reparameterize(const Points& points, std::size_t first, std::size_t last, std::vector<double>& u,
                      const Bezier& bezier) const;
  double NewtonRaphsonRootFind(const Bezier& Q, Vector2 P, double u) const;
  // No loop and no excursion beyond the points' bounding box grown to twice its size.
  bool ValidateBezier(const Points& points, std::size_t first, std::size_t last, const Bezier& bezier) const;
  bool ValidateHalf(double upper, double lower, double c0, double c1, double c2, double c3) const;

  std::vector<Bezier> segments;
  double epsilon;

 private:
  // The three-point case; false when no acceptable segment was found.
  bool FitThreePoints(const Points& points, std::size_t first, Vector2 tHat1, Vector2 tHat2);
  void Split(const Points& points, std::size_t first, std::size_t last, std::size_t split, Vector2 tHat1,
             Vector2 tHat2, double error);
};

// The segment {P0, P0 + alpha1 T1, P2 + alpha2 T2, P2} through Pm at parameter t;
// its value is the squared distance of the unit tangent there from the chord
// direction C.
class BezierSolve : public ScalarFunction {
 public:
  BezierSolve(const Vector2& p0, const Vector2& pm, const Vector2& p2, const Vector2& t1, const Vector2& t2);
  ~BezierSolve() override = default;

  // Throws an int (0) when the tangents make the system singular.
  void Eval(double t, Vector2& ctrl1, Vector2& ctrl2, double& alpha1, double& alpha2) const;
  double operator()(double t) const override;

  Vector2 P0, Pm, P2, T1, T2, C;
};

// One segment from start to end through middle at t = 0.5.
class MinimalBezier {
 public:
  MinimalBezier() = default;
  // before and after shape the end tangents only.
  MinimalBezier(Vector2 before, Vector2 start, Vector2 middle, Vector2 end, Vector2 after);
  MinimalBezier(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3);

  Vector2 operator()(UnitInterval t) const;
  Vector2 dBdt(UnitInterval t) const;
  Vector2 ddBdt(UnitInterval t) const;
  operator Bezier() const { return Bezier(P0, P1, P2, P3); }

  Vector2 P0, P1, P2, P3;
};

std::ostream& operator<<(std::ostream& os, const BezierPath& path);
std::ostream& operator<<(std::ostream& os,
                         const std::pair<std::vector<Vector2>::const_iterator, std::vector<Vector2>::const_iterator>& range);
