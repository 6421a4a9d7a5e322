// The experimental "Test Projection" and its outline fit: the Werner re-mapped about its
// pole (MyWerner), stretched by a polynomial fitted once per process to the heart's
// outline, and each column shifted onto the heart's lower outline.
#include "TestProjection.h"

#include <cmath>
#include <iostream>
#include <limits>

#include "EquatorialDescriptor.h"
#include "ProjectionManager.h"
#include "ProjectionOutlines.h"
#include "Transcendental.h"

namespace {

// Builds an equal-area map in three steps: a Werner bent about its north pole, a polynomial
// stretch in x with a matching squeeze in y, and a vertical shift of each column. The first
// Initialize of the process runs PreInit, which samples the outlines of the bent Werner and of the
// heart, fits the stretch coefficients by repeated one-dimensional minimisation and leaves them
// with both tables in static members. Initialize then sets up the instance's own transformations
// and samples its stretched outline while the shift is still off. From then on FImpl adds the
// difference between the heart's table and that one.
constexpr double kPi = vrm::pi;
constexpr double kHalfPi = vrm::piHalf;

Vector2 At(const ForwardTransformation& f, double phi, double lambda) { return f(SphericalCycle(phi, lambda, 0, 0)); }

std::shared_ptr<IProjection> Named(const char* name) {
  static const auto sphere = std::make_shared<const Datum>(DefaultSphericalDatum());
  return GetNamedProjectionPtr(UTF8String(name), sphere, 0, nullptr);
}

}  // namespace

// ===========================================================================
// The shifted input maps

RaisedWerner::RaisedWerner(std::shared_ptr<IProjection> werner) : fWerner(std::move(werner)) {
  fLift = kHalfPi - At(*fWerner, kHalfPi, 0).y;
}

Vector2 RaisedWerner::operator()(const SphericalCycle& p) const {
  const Vector2 v = (*fWerner)(p);
  return Vector2(v.x, v.y + fLift);
}

MyHeart::MyHeart(std::shared_ptr<const ForwardTransformation> h) : heart(std::move(h)) {
  yOffset = At(*heart, 0, 0).y;
}

Vector2 MyHeart::operator()(const SphericalCycle& p) const {
  const Vector2 v = (*heart)(p);
  return Vector2(v.x, v.y - yOffset);
}

MyWerner::MyWerner(std::shared_ptr<const ForwardTransformation> w, const MyHeart& h)
    : werner(std::move(w)), heart(h) {}

// Solves the two coefficients from the conditions g(pi) = theta1 and g(-theta3) = -theta2, where
// the angles are chord directions near the poles, turned by pi/2 so that straight down counts as
// 0. Dividing out t^2 leaves the linear pair c1 + c2 pi = A and c1 - c2 theta3 = B, and their
// difference gives c2.
void MyWerner::Initialize() {
  const ForwardTransformation& H = heart;
  const ForwardTransformation& W = *werner;
  const Vector2 h0 = At(H, kHalfPi, 0), h1 = At(H, kHalfPi - 0.01, kPi - 1e-7);
  const double theta1 = vrm::Atan2(h1.y - h0.y, h1.x - h0.x) + kHalfPi;
  const Vector2 h2 = At(H, -kHalfPi, 0), h3 = At(H, -0.9 * kHalfPi, -kPi);
  const double theta2 = vrm::Atan2(h3.y - h2.y, h3.x - h2.x) + kHalfPi;
  const Vector2 w2 = At(W, -kHalfPi, 0), w3 = At(W, -0.9 * kHalfPi, -kPi);
  const double theta3 = vrm::Atan2(w3.y - w2.y, w3.x - w2.x) + kHalfPi;
  const double A = (theta1 - kPi) / (kPi * kPi), B = (theta3 - theta2) / (theta3 * theta3);
  c2 = (A - B) / (theta3 + kPi);
  c1 = A - c2 * kPi;
  // operator() subtracts yOffset, which starts as NaN, so it must be zero while the height of (0,
  // 0) is measured.
  yOffset = 0;
  yOffset = At(*this, 0, 0).y;
}

Vector2 MyWerner::operator()(const SphericalCycle& p) const {
  const Vector2 w = (*werner)(SphericalCycle(p.phi, p.lambda, p.height, p.cycle));
  const double v = w.y - kHalfPi, u = std::fabs(w.x);
  // The angle runs from 0 straight below the pole to pi straight above it; taking |x| folds both
  // halves onto this range, and the sign of the longitude unfolds them at the end.
  const double t = vrm::Atan2(u, -v);
  const double g = t + c1 * t * t + c2 * t * t * t;
  // The area element r dr dt is multiplied by s^2 g'(t), so s = 1 / sqrt(g'(t)) keeps areas. This
  // holds while g' stays positive.
  const double s = std::sqrt(1 / (1 + 2 * c1 * t + 3 * c2 * t * t));
  const double r = std::sqrt(u * u + v * v) * s;
  double sg, cg;
  vrm::SinCos(g, &sg, &cg);
  const double X = r * sg;
  return Vector2(p.lambda < 0 ? -X : X, -r * cg - yOffset);
}

// ===========================================================================
// Outline tables, the stretch polynomial and the fit's functions

BoundaryTable::BoundaryTable(std::vector<double> lx, std::vector<double> ux, std::vector<double> ly,
                             std::vector<double> uy)
    : lowerX(std::move(lx)), upperX(std::move(ux)), lowerY(std::move(ly)), upperY(std::move(uy)) {}

double TableY(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
  if (xs.empty() || ys.size() != xs.size()) return vrm::Nan;
  // Outside the table the end values hold, so a search that probes an x beyond the outline still
  // gets a finite height.
  if (x > xs.back()) return ys.back();
  if (x < xs.front()) return ys.front();
  double y = vrm::Nan, dy;
  unsigned long lo, hi;
  if (!PolynomialInterpolation(xs.data(), ys.data(), xs.size(), 3, x, &y, &dy, &lo, &hi)) return vrm::Nan;
  return y;
}

// Horner's scheme from the highest coefficient down. With c = {1, 2} and x = 2 the sum goes 2,
// then 2 * 2 + 1 = 5, and the result is 2 + 5 * 4 = 22. All coefficients zero give the identity.
double StretchF(const std::vector<double>& c, double x) {
  double sum = 0;
  for (std::size_t k = c.size(); k-- > 0;) sum = sum * x + c[k];
  return x + sum * x * x;
}

// The same scheme with each coefficient multiplied by its power k + 2: for c = {1, 2} and x = 2
// the sum goes 6, then 14, and the result is 1 + 14 * 2 = 29.
double StretchFP(const std::vector<double>& c, double x) {
  double sum = 0;
  for (std::size_t k = c.size(); k-- > 0;) sum = sum * x + double(k + 2) * c[k];
  return 1 + sum * x;
}

double GetX::operator()(double phi) const { return At(fF, phi, -kPi).x; }

double PhiGivenY::operator()(double phi) const { return At(fF, phi, -kPi).y - fTarget; }

double SeekX::operator()(double x) const {
  const double hu = TableY(fHave.upperX, fHave.upperY, x), hl = TableY(fHave.lowerX, fHave.lowerY, x);
  const double X = fF(x);
  const double wu = TableY(fWant.upperX, fWant.upperY, X), wl = TableY(fWant.lowerX, fWant.lowerY, X);
  // Stretching x by f' shrinks heights by the same factor to keep areas, so the Werner's height at
  // x is divided by f'(x) before it is compared with the heart's height at f(x).
  const double d = std::fabs(wu - wl) - std::fabs(hu - hl) / fFP(x);
  return d * d;
}

double Constraints::operator()(double v) const {
  // Works on a copy, so trial values of one coefficient never reach the vector that the fit is
  // updating.
  std::vector<double> c = fC;
  c[fL] = v;
  const std::size_t n = c.size();
  const double d = StretchF(c, fXw) - fXh;
  double err = d * d;
  const SeekX seek(fHave, fWant, c);
  for (std::size_t j = 1; j < n; ++j) err += seek(double(j) * fXw / double(n));
  return err;
}

int FitCoefficients(const BoundaryTable& have, const BoundaryTable& want, std::vector<double>& c, double Xw,
                    double Xh, int maxPasses, std::ostream& out) {
  // Infinity lets the first pass count as progress and lets the first finite error be written.
  double err = std::numeric_limits<double>::infinity(), best = err, prev;
  int passes = 0;
  do {
    prev = err;
    for (std::size_t k = 0; k < c.size(); ++k)
      for (std::size_t l = 0; l <= k; ++l) {
        // Coefficient 0 is searched again after each later one joins, in the order 0; 0, 1; 0, 1,
        // 2 and so on. Constraints refers to c itself, so every search starts from the values the
        // earlier ones stored.
        const auto [v, e] = Minimum(-5, 0, 5, 1e-8, Constraints(have, want, c, l, Xw, Xh));
        c[l] = v;
        if (0.1 * best > e) {
          out << "Error = " << e << "\n";
          best = e;
        }
        err = std::min(err, e);
      }
  } while (++passes < maxPasses && err > 1e-9 && prev > err + 1e-9);
  return passes;
}

// ===========================================================================
// The fit, once per process

std::vector<double> TestProjection2Equatorial::coeffs;
BoundaryTablePtr TestProjection2Equatorial::haveTab;
BoundaryTablePtr TestProjection2Equatorial::wantTab;
// Guards the three statics above: Initialize passes through it before reading them, so the costly
// fit runs once and later instances reuse its results.
execute_once TestProjection2Equatorial::mutex;

namespace {

// 25 points at longitude -pi from latitude `from` to `to`: their -x and y.
void SampleHalf(const ForwardTransformation& f, double from, double to, std::vector<double>& xs,
                std::vector<double>& ys) {
  const double step = 1.0 / 24;
  xs.clear();
  ys.clear();
  for (int i = 0; i < 25; ++i) {
    const double s = i * step;
    const Vector2 v = At(f, from + s * (to - from), -kPi);
    // Longitude -pi is the left edge, where x is negative; the change of sign gives half-widths
    // that grow from 0 at the pole, the ascending order TableY relies on.
    xs.push_back(-v.x);
    ys.push_back(v.y);
  }
}

// Both halves start at their own pole and end at the widest latitude, so they share their last
// point.
BoundaryTablePtr Outline(const ForwardTransformation& f, double widest) {
  std::vector<double> lx, ly, ux, uy;
  SampleHalf(f, kHalfPi, widest, ux, uy);
  SampleHalf(f, -kHalfPi, widest, lx, ly);
  return std::make_shared<const BoundaryTable>(lx, ux, ly, uy);
}

}  // namespace

void TestProjection2Equatorial::PreInit() {
  const auto h = std::dynamic_pointer_cast<const ForwardTransformation>(Named("heart"));
  const MyHeart H(h);
  MyWerner W(std::make_shared<RaisedWerner>(Named("Werner")), H);
  W.Initialize();
  coeffs.assign(5, 0.0);

  // The smallest x on the left edge is the widest point of the outline, so the minimum yields both
  // its latitude and minus the half-width.
  const auto [phiW, xW] = Minimum(-kHalfPi, 0, kHalfPi, 1e-14, GetX(W));
  const double phiH = Minimum(-kHalfPi, 0, kHalfPi, 1e-14, GetX(H)).first;
  const double yW = At(W, phiW, -kPi).y;
  // The heart's half-width is taken at the height of the Werner's widest point, not at the heart's
  // own widest point; Constraints asks the stretch to carry Xw onto this Xh.
  const double phiS = Root(-kHalfPi, 0, kHalfPi, 1e-14, PhiGivenY(H, yW), vrm::Nan, vrm::Nan);
  const double xS = At(H, phiS, -kPi).x;

  haveTab = Outline(W, phiW);
  wantTab = Outline(H, phiH);
  const double Xw = -xW, Xh = -xS;

  FitCoefficients(*haveTab, *wantTab, coeffs, Xw, Xh, kMaxPasses, std::cout);
}

// ===========================================================================
// Test Projection

void TestProjection2Equatorial::Initialize() {
  mutex.execute([] { PreInit(); });
  const std::shared_ptr<IProjection> w = Named("Werner");
  const auto h = std::dynamic_pointer_cast<const ForwardTransformation>(Named("heart"));
  auto myHeart = std::make_shared<const MyHeart>(h);
  auto myWerner = std::make_shared<MyWerner>(std::make_shared<RaisedWerner>(w), *myHeart);
  myWerner->Initialize();
  // MyWerner holds a mere reference to the heart, so this member keeps the heart alive as long as
  // the instance has its Werner.
  heart = myHeart;
  werner = myWerner;

  const double phiX = Minimum(-kHalfPi, 0, kHalfPi, 1e-14, GetX(*werner)).first;
  const std::size_t n = wantTab ? wantTab->lowerX.size() : 0;
  std::vector<double> X, Y;
  // Without a table FImpl skips the column shift, so the loop below samples the plain stretched
  // outline. A table left from an earlier Initialize would distort the samples.
  boundaryTab.reset();
  for (std::size_t i = 0; i < n; ++i) {
    // Runs from the south pole at i = 0 to the widest latitude phiX at i = n - 1, the lower half
    // that FImpl looks up.
    const double phi = double(i) * (1.0 / double(n - 1)) * (phiX + kHalfPi) - kHalfPi;
    const Vector2 v = FImpl(SphericalCycle(phi, -kPi, 0, 0));
    X.push_back(-v.x);
    Y.push_back(v.y);
  }
  boundaryTab = std::make_shared<const BoundaryTable>(X, X, Y, Y);
  SetBoundariesImpl();
}

Vector2 TestProjection2Equatorial::FImpl(const SphericalCycle& p) const {
  // The negated test also turns away a NaN latitude or longitude, because every comparison with
  // NaN is false.
  if (!(p.phi >= -kHalfPi && p.phi <= kHalfPi && p.lambda >= -kPi && p.lambda <= kPi) || std::isnan(p.height))
    return Vector2(vrm::Nan, vrm::Nan);
  const Vector2 w = (*werner)(SphericalCycle(p.phi, std::fabs(p.lambda), 0, 0));
  double X = StretchF(coeffs, w.x), Y = w.y / StretchFP(coeffs, w.x);
  // The shift depends on X alone, so it is a shear and keeps areas. If the heart's lower edge at X
  // is -1.2 and the stretched one is -1.0, the whole column moves down by 0.2 and its foot lands
  // on the heart's edge.
  if (boundaryTab && wantTab && !boundaryTab->lowerX.empty())
    Y += TableY(wantTab->lowerX, wantTab->lowerY, X) - TableY(boundaryTab->lowerX, boundaryTab->lowerY, X);
  return Vector2(p.lambda < 0 ? -X : X, Y);
}

void TestProjection2Equatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

namespace {

class TestProjection2Descriptor : public EquatorialDescriptor<TestProjection2Equatorial> {
 public:
  TestProjection2Descriptor() : EquatorialDescriptor("Test Projection", "Test Projection", NewMiscellaneous(), ProjectionTraitsSet(ProjectionTraits::IsAuthalic)) {}
};

}  // namespace

ProjectionDescriptorPtr GetTestProjection2() { return std::make_shared<TestProjection2Descriptor>(); }
