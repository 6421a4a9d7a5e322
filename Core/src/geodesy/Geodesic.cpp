// Geodesics on an ellipsoid of revolution: Clairaut's constant fixes the vertex;
// distance and longitude from the vertex are Bulirsch's elliptic integrals of
// the angular distance theta on the auxiliary sphere of parametric latitudes.
#include "Geodesic.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>

#include "AuxiliaryLatitude.h"
#include "EllipticIntegrals.h"
#include "NumericalMethods.h"
#include "Transcendental.h"

namespace {

// Both tolerances are handed to Root and counted in steps of 2^-53, half the spacing of doubles
// just above 1; ten steps are about 1.1e-15.
constexpr double kAzimuthTolerance = 10 * 0x1p-53;
constexpr double kSineTolerance = 64 * 0x1p-53;
// Accepted longitude error of an azimuth from the root search.
constexpr double kLongitudeResidual = 1e-11;
// Step caps of iterations that end by their own rules.
constexpr int kMaxSteps = 100;
// Starting size of the sample table; the Recorder doubles it on demand up to kMaxSamples.
constexpr uint64_t kInitialCapacity = 20;

// -1 for negative values, +1 otherwise.
inline double SignOf(double v) { return v < 0 ? -1.0 : 1.0; }
// NaN fails both comparisons and comes back unchanged.
inline double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
const Spherical kNanPoint;

// cos^2 beta - c^2 = s^2 - sin^2 beta for |sin beta|: the form that cancels less,
// the sines near the equator, the cosines near the poles.
inline double RadicandOfTheta(double sinBeta, double cosBeta, double s, double c) {
  // SetUp gives s the sign of the vertex's hemisphere; the factors below need its size.
  s = std::fabs(s);
  // With s = 0.8, c = 0.6, sin beta = 0.6 and cos beta = 0.8 the first form gives 0.2 * 1.4 =
  // 0.28, which is 0.64 - 0.36.
  return sinBeta < cosBeta ? (s - sinBeta) * (s + sinBeta) : (cosBeta - c) * (cosBeta + c);
}

// The longitude from the vertex for x = tan(beta):
// sigma A (Pi(n) + B (Pi(n) - F)) of the amplitude theta, with A = w/c and B = k^2 c^2 / w^2.
class VrmLambdaIntegral : public ScalarFunction {
 public:
  // Sigma is +1 for eastward and -1 for westward lines. The sign of s is dropped, since the
  // integral covers just the quarter between a vertex and the equator.
  VrmLambdaIntegral(double n, double A, double B, double s, double c, double kc, double sigma)
      : fN(n), fA(A), fB(B), fS(std::fabs(s)), fC(c), fRS(1 / std::fabs(s)), fKc(kc), fSigma(sigma) {}
  double operator()(double x) const override {
    // A meridian; s rounds to 1 already for small c, where the integral still counts.
    if (fC == 0) return fSigma * vrm::piHalf;
    // For s = 0.8, c = 0.6 and x = 0.75: cos beta = 0.8, sin beta = 0.6, cos theta = 0.6 / 0.8 =
    // 0.75 and sin theta = sqrt(0.28) / 0.8 = 0.661. The sign of x is lost, so callers mirror the
    // result for the other hemisphere.
    const double cosBeta = 1 / std::sqrt(x * x + 1);
    const double sinBeta = std::fabs(x * cosBeta);
    const double cosTheta = sinBeta * fRS;
    double r = RadicandOfTheta(sinBeta, cosBeta, fS, fC);
    // At the vertex rounding can push the radicand just below zero; zero puts the point on the
    // vertex instead of passing NaN on.
    if (!(r > 0)) r = 0;
    const double sinTheta = std::sqrt(r) * fRS;
    // Only at the node itself: near it sin(theta) rounds to 1 while cos(theta) still counts.
    return OfTanTheta(cosTheta == 0 ? vrm::Infinity : sinTheta / cosTheta);
  }
  // The same for tan(theta) given.
  double OfTanTheta(double t) const {
    if (fC == 0) return fSigma * vrm::piHalf;
    double P, F;
    // An infinite tangent means theta = pi/2, the equator, where the complete integrals apply.
    if (std::isinf(t)) {
      P = BulirschCElliptic(fKc, fN + 1, 1, 1);
      F = BulirschCElliptic(fKc, 1, 1, 1);
    } else {
      // Bulirsch's parameter is 1 + n for an integrand with the factor 1 / (1 + n sin^2 theta).
      P = BulirschThirdElliptic(t, fKc, fN + 1);
      F = BulirschElliptic(t, fKc, 1, 1);
    }
    return fSigma * fA * (P + fB * (P - F));
  }

 private:
  double fN, fA, fB, fS, fC, fRS, fKc, fSigma;
};

// The distance from the vertex, w E(theta, g), for a parametric sine.
class VrmPhiIntegral {
 public:
  VrmPhiIntegral(double s, double w, double kc, double kc2) : fS(std::fabs(s)), fW(w), fKc(kc), fKc2(kc2) {}
  // tan(theta) = sqrt(s^2 - x^2) / x for the parametric sine x. For s = 0.8 and x = 0.6 it is
  // 0.529 / 0.6 = 0.882. At x = 0 the division yields infinity, which stands for the equator.
  double TanTheta(double x) const {
    if (fS == 0) return x < 0 ? -vrm::Infinity : (x == 0 ? 0.0 : vrm::Infinity);
    // A sine that overshoots the vertex is pulled back to it; the root would otherwise be taken of
    // a negative number.
    const double y = std::fabs(x) > fS ? std::copysign(fS, x) : x;
    const double ay = std::fabs(y);
    return std::sqrt((fS - ay) * (fS + ay)) / y;
  }
  // The tangent's sign is dropped, so this is the distance to the vertex in the point's own
  // hemisphere; callers subtract it from 2 fQ when the line's vertex is on the other side.
  double operator()(double x) const { return fW * BulirschElliptic(std::fabs(TanTheta(x)), fKc, 1, fKc2); }

 private:
  double fS, fW, fKc, fKc2;
};

}  // namespace

// Keeps the samples that a refinement passes through, where they split a wide
// interval of the table well inside it.
class Geodesic::Recorder {
 public:
  explicit Recorder(const Geodesic& g) : fG(g) {}
  // Runs from const queries and still changes the geodesic's table, so queries on one object share
  // this state. The distances stay strictly ordered, rising or falling, with the first and last
  // sample never replaced.
  void Record(double sine, double distance) const {
    const uint64_t n = fG.fSampleCount;
    if (n <= 1) return;
    std::vector<double>& d = fG.fSampleDistances;
    std::vector<double>& x = fG.fSampleSines;
    const double first = d[0], last = d[n - 1];
    // Accepts only distances strictly between the ends; NaN fails the test as well.
    if (!(distance > std::min(first, last) && distance < std::max(first, last))) return;
    uint64_t lo = 0, hi = n - 1;
    while (hi - lo > 1) {
      const uint64_t mid = (lo + hi) / 2;
      // Comparing with (first < last) makes one bisection serve both rising and falling tables.
      if ((d[mid] < distance) == (first < last)) lo = mid;
      else hi = mid;
    }
    const double h = d[hi] - d[lo];
    // The new sample must fall in the middle 80 percent: between neighbours at 1 and 2 only
    // distances from 1.1 to 1.9 qualify. Samples crowding a neighbour would leave interpolation
    // dividing by tiny differences.
    const double a = std::min(d[lo] + 0.1 * h, d[hi] - 0.1 * h), b = std::max(d[lo] + 0.1 * h, d[hi] - 0.1 * h);
    if (!(distance > a && distance < b)) return;
    // Splits only intervals wider than a third of the average. With three samples over a range of
    // 1.5 the average is 0.75, so the interval must exceed 0.25.
    if (!(std::fabs(3 * h) > std::fabs(first - last) / static_cast<double>(n - 1))) return;
    if (n == fG.fSampleCapacity) {
      // A table at its largest size drops the sample; results do not depend on it, only the
      // quality of later first guesses.
      if (n >= kMaxSamples) return;
      fG.fSampleCapacity = std::min<uint64_t>(2 * n, kMaxSamples);
      d.resize(fG.fSampleCapacity);
      x.resize(fG.fSampleCapacity);
    }
    // Moves the tail up one slot. Source and target overlap, so the copy runs from the back, and
    // the growth above guarantees the free slot.
    std::copy_backward(d.begin() + hi, d.begin() + n, d.begin() + n + 1);
    std::copy_backward(x.begin() + hi, x.begin() + n, x.begin() + n + 1);
    d[hi] = distance;
    x[hi] = sine;
    fG.fSampleCount = n + 1;
  }

 private:
  const Geodesic& fG;
};

namespace {

// target - distance from the vertex, recording each evaluation.
// target - distance from the vertex as a function of theta, recording each
// evaluation with its parametric sine s cos(theta).
class VrmPhiRoot : public ScalarFunction {
 public:
  VrmPhiRoot(double target, double s, double w, double kc, double kc2, const Geodesic::Recorder* recorder)
      : fTarget(target), fS(s), fW(w), fKc(kc), fKc2(kc2), fRecorder(recorder) {}
  double operator()(double theta) const override {
    // The distance grows with theta, so the function falls steadily and has one root between the
    // vertex and the equator.
    const double d = fW * BulirschElliptic(std::fabs(vrm::Tan(theta)), fKc, 1, fKc2);
    if (fRecorder) fRecorder->Record(fS * vrm::Cos(theta), d);
    return fTarget - d;
  }

 private:
  double fTarget, fS, fW, fKc, fKc2;
  const Geodesic::Recorder* fRecorder;
};

}  // namespace

// The longitude error at the end for a trial azimuth; each trial sets the geodesic up anew.
class Geodesic::LambdaRoot : public ScalarFunction {
 public:
  LambdaRoot(Geodesic* g, double sinBeta1, double cosBeta1, double dLambda, double sign)
      : fG(g), fSinBeta1(sinBeta1), fCosBeta1(cosBeta1), fDLambda(dLambda), fSign(sign) {}
  // Const only in form: each call rewrites the Geodesic behind fG, so whoever needs a particular
  // line afterwards must call SetUp again.
  double operator()(double alpha) const override {
    // Samples of the previous azimuth mean nothing for this one. The table stays unseeded, as the
    // longitude integral does not read it.
    fG->FreshTable();
    fG->SetUp(alpha);
    double sinBeta1 = fSinBeta1, cosBeta1 = fCosBeta1;
    const double s = std::fabs(fG->fS);
    // A trial line may turn back before it reaches the end's latitude. The end is then moved to
    // the vertex, here and in the cosine below, so that the function stays defined over the whole
    // bracket.
    if (std::fabs(sinBeta1) > s) sinBeta1 = std::copysign(s, sinBeta1);
    if (fG->fC > cosBeta1) cosBeta1 = fG->fC;
    double lambda1 = fG->LongitudeFromVertex(std::fabs(sinBeta1) / cosBeta1);
    // An end in the other hemisphere lies beyond the equator: twice the quarter longitude less the
    // mirrored value.
    if (SignOf(sinBeta1) != SignOf(fG->fS)) lambda1 = 2 * fG->fLambdaQ - lambda1;
    // Errors of whole turns reach the same meridian.
    return WrapLongitude(fSign * lambda1 + fG->fLambda0V - fDLambda);
  }

 private:
  Geodesic* fG;
  double fSinBeta1, fCosBeta1, fDLambda, fSign;
};

// ---------------------------------------------------------------- GeodesicBase

GeodesicBase::GeodesicBase(const Spherical& start, const Moduli& moduli) : fModuli(moduli) {
  fPhi0 = start.phi;
  fLambda0 = WrapLongitude(start.lambda);
  // An exact test: a start the least bit off the pole goes through the general formulas.
  fAtPole = std::fabs(fPhi0) == vrm::piHalf;
  vrm::SinCos(fPhi0, &fSinPhi0, &fCosPhi0);
  fRCosPhi0 = 1 / fCosPhi0;
  fK2 = moduli.k * moduli.k;
  fBeta0 = ToParametricLatitude(fPhi0, moduli);
  vrm::SinCos(fBeta0, &fSinBeta0, &fCosBeta0);
}

// ---------------------------------------------------------------- set-up

void Geodesic::SetUp(double alpha) {
  // Derives everything that depends on the azimuth: Clairaut's constant, the vertex, the moduli,
  // the quarter wave and the position of the start within it. The order matters, as the longitude
  // at the end needs fN, fA, fB, fKc and fLambdaQ.
  fAlpha = WrapLongitude(alpha);
  vrm::SinCos(fAlpha, &fSinAlpha, &fCosAlpha);
  const double kp2 = fModuli.kp * fModuli.kp;
  double s;
  if (fAtPole) {
    // A meridian whose vertex is the start pole.
    fC = 0;
    s = fPhi0 > 0 ? 1 : -1;
  } else {
    // Clairaut's constant, also the cosine of the vertex's parametric latitude. For beta0 = 30 and
    // alpha = 60 degrees c = 0.866 * 0.866 = 0.75 and s = hypot(0.5, 0.433) = 0.661, so c^2 + s^2
    // = 1.
    fC = std::fabs(fSinAlpha * fCosBeta0);
    // The sine of the double nearest pi is not exactly zero, so due south is forced onto the
    // meridian.
    if (std::fabs(fAlpha) == vrm::pi) fC = 0;
    // sqrt(1 - c^2) without the cancellation near c = 1
    s = fC == 0 ? 1.0 : std::hypot(fCosAlpha, fSinAlpha * fSinBeta0);
    // The vertex cannot lie nearer the equator than the start; rounding that says so would make
    // later square roots fail.
    if (!(s >= std::fabs(fSinBeta0))) s = std::fabs(fSinBeta0);
    // A southward heading makes the southern vertex the next one, and s carries its sign from here
    // on.
    if (fCosAlpha < 0) s = -s;
  }
  fS = s;
  // True when the vertex ahead is in the other hemisphere, so that the line crosses the equator
  // first.
  fTowardEquator = SignOf(s) != SignOf(fSinBeta0);
  const double q = 1 - fK2 * fC * fC;
  fG2 = s * s * fK2 / q;
  // The complement 1 - g^2, taken from kp without a subtraction. For k = 0.6, kp = 0.8, c = 0.6
  // and s = 0.8: q = 0.8704, g^2 = 0.2647 and kc^2 = 0.7353.
  fKc2 = kp2 / q;
  fKc = std::sqrt(fKc2);
  fW = std::sqrt(q);
  if (fAtPole) {
    fTanTheta0 = 0;
  } else if (fSinPhi0 == 0) {
    // A start on the equator is a node, a quarter wave from the vertex, unless the line is the
    // equator itself.
    fTanTheta0 = s == 0 ? 0 : vrm::Infinity;
  } else {
    // sqrt(cos^2 beta0 - c^2) = |cos beta0 cos alpha|
    fTanTheta0 = std::fabs((fC == 0 ? fCosBeta0 : fCosBeta0 * fCosAlpha) / fSinBeta0);
  }
  // The distance from a vertex to the equator; 2 fQ is half a wave and 4 fQ a full cycle.
  fQ = fW * BulirschCElliptic(fKc, 1, 1, fKc2);
  fD0 = fW * BulirschElliptic(fTanTheta0, fKc, 1, fKc2);
  // fD0 was measured to the vertex in the start's own hemisphere. With fQ = 1.5 and 1.0 to that
  // vertex, the one ahead is 2 * 1.5 - 1.0 = 2.0 away.
  if (fTowardEquator) fD0 = 2 * fQ - fD0;
  // On a meridian c = 0 makes fN and fA infinite. They are never used there, because the c == 0
  // branches return a quarter turn first.
  fN = s * s / (fC * fC);
  if (fN == fG2) {
    fA = fModuli.k;
    fB = 1;
  } else {
    fA = fW / fC;
    fB = fK2 * fC * fC / q;
  }
  if (fC == 0) {
    fLambdaQ = vrm::piHalf;
  } else {
    const double c1 = BulirschCElliptic(fKc, fN + 1, 1, 1);
    const double c2 = BulirschCElliptic(fKc, 1, 1, 1);
    // The same expression as in the longitude integral, at theta = pi/2. On a flattened ellipsoid
    // it stays below a quarter turn, so lines off the meridians and the equator do not close after
    // one cycle.
    fLambdaQ = fA * ((c1 - c2) * fB + c1);
  }
  if (fSinAlpha < 0) fLambdaQ = -fLambdaQ;
  if (fAtPole) {
    fLambda0V = 0;
    return;
  }
  // The signed longitude from the start to the vertex ahead, mirrored below when the equator lies
  // between them.
  fLambda0V = LongitudeFromVertex(fSinBeta0 / fCosBeta0);
  if (fTowardEquator) fLambda0V = 2 * fLambdaQ - fLambda0V;
}

double Geodesic::DistanceFromVertex(double sinBeta) const { return VrmPhiIntegral(fS, fW, fKc, fKc2)(sinBeta); }

// With the cosine supplied, the radicand keeps its digits near the poles, where the sine alone
// would cancel.
double Geodesic::DistanceFromVertex(double sinBeta, double cosBeta) const {
  // tan(theta) = sqrt(cos^2 beta - c^2) / |sin beta|
  double r = RadicandOfTheta(std::fabs(sinBeta), cosBeta, fS, fC);
  if (!(r > 0)) r = 0;
  const double tanTheta = std::sqrt(r) / std::fabs(sinBeta);
  return fW * BulirschElliptic(tanTheta, fKc, 1, fKc2);
}

double Geodesic::LongitudeFromVertex(double tanBeta) const {
  return VrmLambdaIntegral(fN, fA, fB, fS, fC, fKc, fSinAlpha < 0 ? -1 : 1)(tanBeta);
}

// The count of 3 covers zeros only, until SeedTable writes the real samples.
void Geodesic::FreshTable() {
  fSampleCapacity = kInitialCapacity;
  fSampleCount = 3;
  fSampleDistances.assign(kInitialCapacity, 0.0);
  fSampleSines.assign(kInitialCapacity, 0.0);
}

// Needs the results of SetUp. Places samples at the vertex, at half its sine and at the equator:
// for s = 0.8 the sines 0.8, 0.4 and 0, at distances rising from 0 to fQ.
void Geodesic::SeedTable() {
  if (fModuli.k == 0) return;
  FreshTable();
  fSampleSines[0] = fS;
  fSampleSines[1] = fS / 2;
  fSampleSines[2] = 0;
  fSampleDistances[0] = 0;
  fSampleDistances[1] = DistanceFromVertex(fS / 2);
  fSampleDistances[2] = fQ;
}

// Finishes a line given by start and azimuth. It has no end point, so the distance and the end's
// coordinates are NaN.
void Geodesic::FinishDirect(double cyclesPerParameter) {
  fDistance = vrm::Nan;
  fPhi1 = fLambda1 = vrm::Nan;
  fVertexPassed = false;
  FreshTable();
  SetUp(fAlpha);
  SeedTable();
  fBetaV = Equatorial() ? 0.0 : double(vrm::Atan(fS / fC));
  fPhiV = Equatorial() ? 0.0 : double(vrm::Atan(fS / (fC * fModuli.kp)));
  fCyclesPerParameter = cyclesPerParameter;
  // The share of a cycle from start to vertex, a cycle being 4 fBetaV of latitude travel. With
  // fBetaV = 60 and fBeta0 = 30 degrees it is 30 / 240 = 0.125.
  fH = Equatorial() ? 0.0 : std::fabs((fBetaV - fBeta0) / (4 * fBetaV));
}

Geodesic::Geodesic(const Spherical& start, vrm::Radians azimuth, double cyclesPerParameter, Moduli moduli)
    : GeodesicBase(start, moduli) {
  fAlpha = azimuth;
  FinishDirect(cyclesPerParameter);
}

// Reuses the start's sines and parametric latitude. fK2 and fBeta0 stay those of the base, so the
// moduli passed here must be the ones it was built with.
Geodesic::Geodesic(const GeodesicBase& base, vrm::Radians azimuth, double cyclesPerParameter, Moduli moduli)
    : GeodesicBase(base) {
  fModuli = moduli;
  fAlpha = azimuth;
  FinishDirect(cyclesPerParameter);
}

Geodesic::Geodesic(const Spherical& start, const Spherical& end, const Moduli& moduli) : GeodesicBase(start, moduli) {
  FinishInverse(end);
}

Geodesic::Geodesic(const GeodesicBase& base, const Spherical& end, const Moduli& moduli) : GeodesicBase(base) {
  fModuli = moduli;
  FinishInverse(end);
}

void Geodesic::FinishInverse(const Spherical& end) {
  fLambda1 = WrapLongitude(end.lambda);
  fPhi1 = end.phi;
  FreshTable();
  EllipsoidalUnits distance;
  vrm::Radians azimuth;
  // Leaves the object set up on the found line, which the vertex fields below rely on.
  DistanceAndAzimuth(end, distance, azimuth);
  fDistance = distance;
  const double beta1 = ToParametricLatitude(fPhi1, fModuli);
  if (Equatorial()) {
    fBetaV = fPhiV = 0;
    fVertexPassed = false;
    // On the equator distance in semimajor axes equals the longitude angle, so one cycle is 2 pi.
    fCyclesPerParameter = fDistance * vrm::rTwoPi;
    fH = 0;
    return;
  }
  fBetaV = vrm::Atan(fS / fC);
  fPhiV = vrm::Atan(fS / (fC * fModuli.kp));
  fVertexPassed = fDistance >= fD0;
  // With fBetaV = 60, fBeta0 = 30 and beta1 = 45 degrees an end past the vertex gives (120 - 30 -
  // 45) / 240 = 0.1875 cycles, one before it 15 / 240 = 0.0625.
  fCyclesPerParameter = fVertexPassed ? (2 * fBetaV - fBeta0 - beta1) / (4 * fBetaV) : (beta1 - fBeta0) / (4 * fBetaV);
  fH = std::fabs((fBetaV - fBeta0) / (4 * fBetaV));
}

// ---------------------------------------------------------------- inverse problem

void Geodesic::DistanceAndAzimuth(const Spherical& end, EllipsoidalUnits& distance, vrm::Radians& azimuth) {
  double d, alpha;
  bool polish = false;
  const bool solved = SolveInverse(end, d, alpha, polish);
  // Where the longitude error hardly depends on the azimuth (near-meridional
  // lines), the root leaves digits that shooting at the end recovers.
  if (solved && polish) Shoot(end, alpha, d);
  // No shortest line is longer than half a meridian; a line that misses the end
  // or exceeds that gives way to the shooting fallback when that does better.
  const double halfMeridian = 2 * RectifyingLatitude(fModuli).Mp();
  // Checks the answer by running the direct problem to the end point. The miss is an angle; 1e-9
  // is some 6 mm on a body the size of the Earth.
  double miss = solved ? Miss(end, alpha, d) : vrm::Infinity;
  if (!solved || !(miss < 1e-9) || d > halfMeridian * (1 + 1e-12)) {
    EllipsoidalUnits d2;
    vrm::Radians alpha2;
    DistanceAndAzimuthDravec(end, d2, alpha2);
    const double miss2 = Miss(end, alpha2, d2);
    // The fallback wins when nothing was solved, when it lands closer, or when it also hits the
    // end with a shorter line.
    if (!solved || miss2 < std::max(miss, 1e-9) || (miss2 < 1e-9 && d2 < d)) {
      d = d2;
      alpha = alpha2;
    }
  }
  // The found line, not the last trial, answers the later queries.
  SetUp(alpha);
  SeedTable();
  distance = EllipsoidalUnits(d);
  azimuth = fAlpha;
}

// False when the root search finds no azimuth (the caller falls back).
bool Geodesic::SolveInverse(const Spherical& end, double& distance, double& alpha, bool& polish) {
  const double phi1 = end.phi;
  const double rawDLambda = end.lambda - fLambda0;
  // The wrapped difference decides the special cases and feeds the search; the raw one is enough
  // for sines and cosines.
  const double dLambda = WrapLongitude(rawDLambda);
  distance = alpha = vrm::Nan;
  // NaN input counts as solved, with NaN for both results.
  if (std::isnan(phi1) || std::isnan(dLambda) || std::isnan(fPhi0) || std::isnan(fLambda0)) return true;
  const RectifyingLatitude rectifying(fModuli);
  auto meridianArc = [&](double phi) { return rectifying.M(phi); };
  if (fAtPole) {
    // Down the meridian of the end point.
    const double north = fPhi0 > 0 ? 1 : -1;
    // Matches PoleMeridian, which turns this azimuth back into the end's longitude.
    alpha = WrapLongitude(north > 0 ? vrm::pi - dLambda : dLambda);
    // From the north pole an end on the equator is one quarter meridian away, and the south pole,
    // where the arc is -Mp, two.
    distance = rectifying.Mp() - north * meridianArc(phi1);
    return true;
  }
  if (phi1 == fPhi0 && dLambda == 0) {
    alpha = 0;
    distance = 0;
    return true;
  }
  if (std::fabs(phi1) == vrm::piHalf || dLambda == 0) {
    alpha = phi1 > fPhi0 ? 0 : vrm::pi;
    distance = std::fabs(meridianArc(phi1) - meridianArc(fPhi0));
    return true;
  }
  // In degrees on a sphere, latitudes 50 and 20 sum to 70: the way over the north pole is 180 - 70
  // = 110, that is 40 up and 70 down. A zero sum goes north.
  if (std::fabs(dLambda) == vrm::pi) {
    // Over the nearer pole.
    const double sum = meridianArc(fPhi0) + meridianArc(phi1);
    alpha = sum >= 0 ? 0 : vrm::pi;
    distance = 2 * rectifying.Mp() - std::fabs(sum);
    return true;
  }
  // The equator is the shortest line only up to kp * pi of longitude. For kp = 0.99663 that is
  // about 179.39 degrees; beyond it shorter lines leave the equator, and the search below finds
  // them.
  if (fPhi0 == 0 && phi1 == 0 && std::fabs(dLambda) <= fModuli.kp * vrm::pi) {
    alpha = std::copysign(vrm::piHalf, dLambda);
    distance = std::fabs(dLambda);
    return true;
  }

  const double alphaS = SphericalDistance(fPhi0, fSinPhi0, fCosPhi0, fLambda0).Azimuth(end);
  double sinBeta1, cosBeta1;
  vrm::SinCos(ToParametricLatitude(phi1, fModuli), &sinBeta1, &cosBeta1);
  double sinPhi1, cosPhi1, sinDl, cosDl;
  vrm::SinCos(phi1, &sinPhi1, &cosPhi1);
  vrm::SinCos(rawDLambda, &sinDl, &cosDl);
  // The spherical azimuth at the end, looking back at the start. If both ends see each other
  // toward the same pole, the vertex lies between them and the end is past it.
  const double alphaB = vrm::Atan2(-fCosPhi0 * sinDl, cosPhi1 * fSinPhi0 - fCosPhi0 * sinPhi1 * cosDl);
  const bool northS = vrm::Cos(alphaS) >= 0, northB = vrm::Cos(alphaB) >= 0;
  const double pastVertex = northS == northB ? 1 : -1;
  const LambdaRoot f(this, sinBeta1, cosBeta1, dLambda, pastVertex);

  // By Clairaut the line reaches the end's latitude only if sin(alpha) <= cos beta1 / cos beta0.
  // For beta0 = 30 and beta1 = 60 degrees the ratio 0.577 limits alpha to 35.3 degrees; ratios
  // above 1 allow a full quadrant.
  double ratio = cosBeta1 / fCosBeta0;
  double a = std::isnan(ratio) ? vrm::piHalf : double(vrm::Asin(std::min(ratio, 1.0)));
  const bool south = vrm::Cos(alphaS) < 0;
  if (south) a = vrm::pi - a;
  const double sign = std::signbit(alphaS) ? -1 : 1;
  a *= sign;
  // The other limit is the meridian. Southward lines run from the mirrored limit to pi, and
  // westward ones take both limits negative.
  const double m = south ? sign * vrm::pi : 0;
  const double lo = std::min(a, m), hi = std::max(a, m);
  const double guess = Clamp(alphaS, lo, hi);
  // Starts with a narrow bracket, 0.1 radian to each side of the spherical azimuth but within the
  // limits.
  const double up = Clamp(guess + 0.1, lo, hi), down = Clamp(guess - 0.1, lo, hi);
  const double fa = f(up), fb = f(down);

  // An azimuth whose line reaches the end, with its length; the shortest wins, a
  // tie goes to the line heading further north.
  double bestDistance = vrm::Infinity, bestAlpha = vrm::Nan;
  auto consider = [&](const LambdaRoot& g, double side, double x) {
    // A sign change may be a jump of the wrapped error instead of a root, so the residual at x is
    // checked again.
    if (std::isnan(x) || !(std::fabs(g(x)) < kLongitudeResidual)) return;
    SetUp(x);
    double d1 = DistanceFromVertex(sinBeta1, cosBeta1);
    if (SignOf(sinBeta1) != SignOf(fS)) d1 = 2 * fQ - d1;
    // The end lies after the vertex for side +1 and before it for side -1. A negative sum means
    // that it lies behind the start, and the line is dropped below.
    const double d = fD0 + side * d1;
    // For the first candidate the tie width is infinite and the comparisons below, one of them
    // with NaN, are false, so it is accepted.
    const double tie = 1e-14 * std::max(d, bestDistance);
    if (d < 0 || d > bestDistance + tie) return;
    if (d > bestDistance - tie && !(fCosAlpha > vrm::Cos(bestAlpha))) return;
    bestDistance = std::min(d, bestDistance);
    bestAlpha = fAlpha;
  };
  if (!std::isnan(fa) && !std::isnan(fb) && (fa >= 0) != (fb >= 0))
    consider(f, pastVertex, Root(up, guess, down, kAzimuthTolerance, f, fa, fb));
  // Near the antipode in longitude, or near it at all (around the poles).
  const bool nearAntipode = std::fabs(dLambda) >= vrm::pi - fModuli.k ||
                            SphericalDistance(fPhi0, fSinPhi0, fCosPhi0, fLambda0).Distance(end) >= vrm::pi - 2 * fModuli.k;
  if (nearAntipode) {
    // Near the antipode several lines reach the end, before or past their vertex:
    // search each quadrant of azimuths (the vertex ahead changes between them).
    const int parts = 16;
    // Keeps trials off the quadrant borders, where the line is a meridian or the vertex changes
    // hemisphere.
    const double inside = 1e-10;
    for (const double side : {1.0, -1.0}) {
      const LambdaRoot g(this, sinBeta1, cosBeta1, dLambda, side);
      for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const double q0 = -vrm::pi + quadrant * vrm::piHalf;
        double x0 = q0 + inside, f0 = g(x0);
        for (int i = 1; i <= parts; ++i) {
          // Steps of 90 / 16 = 5.625 degrees. Each value serves as the left end of the next step,
          // which makes 17 evaluations per quadrant before any root search.
          const double x1 = i == parts ? q0 + vrm::piHalf - inside : q0 + vrm::piHalf * i / parts, f1 = g(x1);
          if (!std::isnan(f0) && !std::isnan(f1) && (f0 >= 0) != (f1 >= 0))
            consider(g, side, Root(x0, vrm::Nan, x1, kAzimuthTolerance, g, f0, f1));
          x0 = x1;
          f0 = f1;
        }
      }
    }
  }
  if (std::isnan(bestAlpha)) return false;
  // Near the antipode several lines reach the end, so the chosen one is not handed to Shoot.
  polish = !nearAntipode;
  distance = bestDistance;
  alpha = bestAlpha;
  return true;
}

// The fallback: shooting from the azimuth and distance of a sphere.
void Geodesic::DistanceAndAzimuthDravec(const Spherical& end, EllipsoidalUnits& distance, vrm::Radians& azimuth) {
  const SphericalDistance origin(fPhi0, fSinPhi0, fCosPhi0, fLambda0);
  double alpha = origin.Azimuth(end), d = origin.Distance(end);
  Shoot(end, alpha, d);
  distance = EllipsoidalUnits(d);
  azimuth = alpha;
}

// Works on a separate Geodesic, so this object keeps its set-up. Callers test the result in a form
// that also catches NaN.
double Geodesic::Miss(const Spherical& end, double alpha, double d) const {
  if (std::isnan(alpha) || std::isnan(d)) return vrm::Nan;
  const Spherical p = Geodesic(GeodesicBase(*this), alpha, 1.0, fModuli).CoordinateAt(EllipsoidalUnits(d));
  return SphericalDistance(end).Distance(p);
}

void Geodesic::Shoot(const Spherical& end, double& alpha, double& d) const {
  // Corrects the azimuth and the distance by the spherical azimuth and distance
  // by which the line's point misses the end, while the miss shrinks.
  const SphericalDistance origin(fPhi0, fSinPhi0, fCosPhi0, fLambda0);
  const double alphaT = origin.Azimuth(end);
  const double dT = origin.Distance(end);
  // The best pair is kept apart from the trial, because a step can make the miss larger.
  double bestAlpha = alpha, bestD = d, previous = vrm::Infinity;
  const GeodesicBase base(*this);
  for (int step = 0; step < kMaxSteps; ++step) {
    const Spherical p = Geodesic(base, alpha, 1.0, fModuli).CoordinateAt(EllipsoidalUnits(d));
    const double dAlpha = WrapLongitude(alphaT - origin.Azimuth(p));
    const double dD = dT - origin.Distance(p);
    const double e = dAlpha * dAlpha + dD * dD;
    // Ends at the first step that gains nothing. A NaN on the first step returns the input pair,
    // its azimuth wrapped.
    if (std::isnan(e) || !(e < previous)) break;
    bestAlpha = alpha;
    bestD = d;
    if (e == 0) break;
    previous = e;
    // The spherical error serves as the correction: a point at 0.98 with the end at 1.00 lengthens
    // the line by 0.02.
    alpha += dAlpha;
    d += dD;
  }
  d = bestD;
  alpha = WrapLongitude(bestAlpha);
}

// ---------------------------------------------------------------- point at a distance

double Geodesic::PoleMeridian() const {
  return fPhi0 > 0 ? fLambda0 + vrm::pi - fAlpha : fLambda0 + fAlpha;
}

// Counts half turns, each leading from pole to pole. With fQ = 1.5 and d = 4, m = 1 and d = 1 is
// left: the point is on the opposite meridian, 1 beyond the far pole. At d = 3 exactly m stays 0
// and the point is that pole.
Spherical Geodesic::PoleCoordinateAt(double d) const {
  double m = 0;
  if (d > 2 * fQ) m = std::ceil(d / (2 * fQ)) - 1;
  d -= 2 * fQ * m;
  const bool flip = std::fmod(m, 2.0) == 1;
  const double lambda = PoleMeridian() + (flip ? vrm::pi : 0.0);
  double phi = (fPhi0 > 0 ? 1 : -1) * double(RectifyingLatitude(fModuli).MInv(fQ - d));
  if (flip) phi = -phi;
  return Spherical(phi, WrapLongitude(lambda), 0);
}

Spherical Geodesic::CoordinateAt(EllipsoidalUnits distance) const {
  const double d = distance;
  if (std::isnan(d) || std::isinf(d)) return kNanPoint;
  if (d == 0) return Spherical(fPhi0, fLambda0, 0);
  if (d < 0) return Geodesic(GeodesicBase(*this), -fAlpha, fCyclesPerParameter, fModuli).CoordinateAt(EllipsoidalUnits(-d));
  if (fPhi0 == 0 && std::fabs(fAlpha) == vrm::piHalf)
    return Spherical(0, WrapLongitude(fLambda0 + d * (fAlpha < 0 ? -1 : 1)), 0);
  if (fAtPole) return PoleCoordinateAt(d);

  const double twoQ = 2 * fQ;
  // Whole half waves are split off first. Each one flips the latitude's sign and moves the
  // longitude by 2 fLambdaQ.
  const double N = std::floor(d / twoQ);
  const double rest = d - twoQ * N;
  // The signed distance still to go to the vertex; negative once it is passed.
  const double r = fD0 - rest;
  // Folds the point into one quarter wave. With fQ = 1.5, fD0 = 1 and d = 2.8, r = -1.8 lies
  // beyond the equator and t = 3 - 1.8 = 1.2, counted from the opposite vertex.
  double t = std::fabs(r) <= fQ ? std::fabs(r) : twoQ - std::fabs(r);
  t = Clamp(t, 0, fQ);
  double y, dy;
  unsigned long i = 0, j = 0;
  // The three seeded samples allow order 2; once the table has grown, order 3 is used.
  const unsigned long order = std::min<unsigned long>(fSampleCount - 1, 3);
  if (!PolynomialInterpolation(fSampleDistances.data(), fSampleSines.data(), fSampleCount, order, t, &y, &dy, &i, &j) ||
      std::isnan(dy))
    return kNanPoint;
  // Refined in theta, which keeps its digits next to the vertex where the sine does not.
  const VrmPhiIntegral integral(fS, fW, fKc, fKc2);
  auto thetaOf = [&](double sine) { return double(vrm::Atan(std::fabs(integral.TanTheta(sine)))); };
  const Recorder recorder(*this);
  const VrmPhiRoot root(t, fS, fW, fKc, fKc2, &recorder);
  // The table may grow during the refinement: take the bracket first.
  const double thetaI = thetaOf(fSampleSines[i]), thetaJ = thetaOf(fSampleSines[j]);
  const double distI = fSampleDistances[i], distJ = fSampleDistances[j];
  // The interpolated sine is only the first guess. The samples at i and j bracket the root, and
  // their stored distances supply the end values without new integrals.
  const double theta = Root(thetaI, thetaOf(y), thetaJ, kSineTolerance, root, t - distI, t - distJ);
  if (std::isnan(theta)) return kNanPoint;
  double sinTheta, cosTheta;
  vrm::SinCos(theta, &sinTheta, &cosTheta);
  y = fS * cosTheta;
  // A sum of squares with c^2 + s^2 = 1, so nothing cancels near the poles.
  const double cosBeta = std::sqrt(fC * fC + fS * fS * sinTheta * sinTheta);
  double lambdaT = VrmLambdaIntegral(fN, fA, fB, fS, fC, fKc, fSinAlpha < 0 ? -1 : 1)
                       .OfTanTheta(cosTheta == 0 ? vrm::Infinity : sinTheta / cosTheta);
  const bool odd = std::fmod(N, 2.0) == 1;
  // Beyond the equator the latitude changes sign and the longitude is mirrored. In an odd half
  // wave the two sign changes cancel, so y stays as it is.
  if (std::fabs(r) > fQ) {
    lambdaT = 2 * fLambdaQ - lambdaT;
    if (!odd) y = -y;
  } else if (odd) {
    y = -y;
  }
  // Start, whole half waves and the way to the vertex add up; the point's own share is subtracted
  // before the vertex and added after it.
  const double lambda = fLambda0 + 2 * N * fLambdaQ + fLambda0V + (r < 0 ? lambdaT : -lambdaT);
  return Spherical(FromParametricLatitude(vrm::Atan2(y, cosBeta), fModuli), WrapLongitude(lambda), 0);
}

// Turns the object itself to the new azimuth. The change lasts, and an end point from the inverse
// problem is forgotten.
Spherical Geodesic::CoordinateAt(EllipsoidalUnits distance, vrm::Radians azimuth) {
  fAlpha = azimuth;
  FinishDirect(fCyclesPerParameter);
  return CoordinateAt(distance);
}

// ---------------------------------------------------------------- cycles

double Geodesic::PhiPFromCycles(double cycles) const {
  // Latitude travel is unrolled and then folded back at the vertices. With fBetaV = 60, fBeta0 =
  // 30 and 0.25 cycles, 30 + 60 = 90 folds to 120 - 90 = 30 degrees. A fraction below 1 needs at
  // most two folds.
  double beta = (cycles - std::trunc(cycles)) * 4 * fBetaV + fBeta0;
  const double bound = std::fabs(fBetaV);
  for (int step = 0; step < 8 && (beta > bound || beta < -bound); ++step) beta = beta > bound ? 2 * bound - beta : -2 * bound - beta;
  return beta;
}

Spherical Geodesic::CoordinateAt(double cycles) const {
  // A negative count gives the same point as its absolute value.
  const double C = std::fabs(cycles);
  if (std::isnan(C) || std::isinf(C)) return kNanPoint;
  const double f = C - std::trunc(C);
  if (fAtPole) return CoordinateAt(EllipsoidalUnits(f * 4 * fQ));
  if (Equatorial()) return Spherical(0, WrapLongitude(fLambda0 + (fAlpha < 0 ? -1 : 1) * vrm::twoPi * f), 0);
  const double beta = PhiPFromCycles(C);
  const double tau = vrm::Tan(beta);
  double lambda = LongitudeFromVertex(std::fabs(tau));
  if (SignOf(tau) != SignOf(fS)) lambda = 2 * fLambdaQ - lambda;
  double offset;
  // Three stretches of a cycle: before the first vertex the longitude is subtracted, up to the
  // opposite vertex half a cycle later it is added, and after that it counts back from 4 fLambdaQ.
  if (f <= fH + 0.5) offset = f > fH ? lambda : -lambda;
  else offset = 4 * fLambdaQ - lambda;
  const double longitude = fLambda0 + 4 * std::trunc(C) * fLambdaQ + fLambda0V + offset;
  return Spherical(FromParametricLatitude(beta, fModuli), WrapLongitude(longitude), 0);
}

Spherical Geodesic::CoordinateAt(UnitInterval t) const { return CoordinateAt(double(t) * fCyclesPerParameter); }

// The ends are answered without integrals. At t = 1 a line made from an azimuth returns NaN, as it
// has no stored distance.
EllipsoidalUnits Geodesic::Distance(UnitInterval t) const {
  if (t == 0) return EllipsoidalUnits(0);
  if (t == 1) return EllipsoidalUnits(fDistance);
  const double C = UnitInterval(t * fCyclesPerParameter);
  if (Equatorial()) return EllipsoidalUnits(C * vrm::twoPi);
  const double sinBeta = vrm::Sin(PhiPFromCycles(C));
  double d = DistanceFromVertex(sinBeta);
  if (SignOf(sinBeta) != SignOf(fS)) d = 2 * fQ - d;
  // Before the vertex the point's distance to it is taken off fD0, afterwards it is added.
  return EllipsoidalUnits(C < fH ? fD0 - d : fD0 + d);
}

// ---------------------------------------------------------------- crossings

vrm::Longitude Geodesic::LongitudeGivenLatitude(vrm::Latitude phi, int n) const {
  if (std::isnan(phi)) return vrm::Nan;
  if (fAtPole) return WrapLongitude(PoleMeridian() + ((n & 1) ? vrm::pi : 0.0));
  if (Equatorial()) return phi == 0 ? vrm::Longitude(fLambda0) : vrm::Longitude(vrm::Nan);
  double sinPhi, cosPhi;
  vrm::SinCos(phi, &sinPhi, &cosPhi);
  const double v = std::sqrt(1 - fK2 * sinPhi * sinPhi);
  const double sinBeta = fModuli.kp * sinPhi / v, cosBeta = cosPhi / v;
  // The line never reaches a latitude beyond its vertex.
  if (std::fabs(fS) < std::fabs(sinBeta)) return vrm::Nan;
  if (fSinAlpha == 0) return fLambda0;
  double l = LongitudeFromVertex(std::fabs(sinBeta) / cosBeta);
  if (SignOf(sinBeta) != SignOf(fS)) l = std::copysign(2 * std::fabs(fLambdaQ) - std::fabs(l), l);
  // A latitude is met twice per cycle, symmetrically about the vertex. These are the two
  // longitudes relative to the start.
  const double before = fLambda0V - l, after = fLambda0V + l;
  const double heading = fSinAlpha < 0 ? -1 : 1;
  // Tells which crossing lies ahead of the start in the line's direction.
  const bool hasBefore = SignOf(before) == heading, hasAfter = SignOf(after) == heading;
  double even, odd;
  if (hasBefore && hasAfter) {
    // With both ahead, the nearer one is crossing 0 and the other crossing 1.
    even = std::fabs(before) <= std::fabs(after) ? before : after;
    odd = even == before ? after : before;
  } else if (hasBefore || hasAfter) {
    even = hasBefore ? before : after;
    odd = hasBefore ? after : before;
  } else {
    even = l;
    odd = after;
  }
  // Two crossings make a cycle: n = 3 takes the odd one and adds 2 * 2 * fLambdaQ, one full cycle.
  const int nEven = n - n % 2;
  return WrapLongitude(fLambda0 + ((n % 2) ? odd : even) + 2.0 * nEven * fLambdaQ);
}

vrm::Latitude Geodesic::LatitudeGivenLongitude(vrm::Longitude lambda, int n) const {
  if (std::isnan(lambda) || fSinAlpha == 0 || fAtPole) return vrm::Nan;
  if (Equatorial()) return 0.0;
  const double lambdaN = lambda - 4.0 * n * fLambdaQ;
  double sinD, cosD;
  vrm::SinCos(lambdaN - fLambda0, &sinD, &cosD);
  // The vertex's geodetic latitude, the bound for all iterates.
  const double phiC = FromParametricLatitude(vrm::Acos(fC), fModuli);
  // The first guess is the latitude at which a great circle with the same start and azimuth meets
  // this longitude.
  const double phiS = Clamp(vrm::Atan((cosD * fSinPhi0 + fCosAlpha * sinD / fSinAlpha) / fCosPhi0), -phiC, phiC);
  double u = WrapLongitude(lambdaN - (fLambda0V + fLambda0));
  // Measures from the northern vertex also when the southern one is ahead; they are half a wave
  // apart.
  if (fS < 0) u += 2 * fLambdaQ;
  const double K = std::fabs(2 * fLambdaQ);
  double M = std::floor(u / K);
  u -= M * K;
  // Takes the nearer vertex. With fLambdaQ = 89.7 and u = 100 degrees, u becomes 100 - 179.4 =
  // -79.4 and M becomes 1, so the point is in the southern half wave.
  if (std::fabs(u) > std::fabs(fLambdaQ)) {
    u -= K * SignOf(u);
    M += 1;
  }
  const double target = std::fabs(u);
  const VrmLambdaIntegral integral(fN, fA, fB, fS, fC, fKc, 1);
  const double rFactor = 1 / (fModuli.kp * fModuli.kp * fC);
  double phi = std::fabs(phiS), previous = vrm::Infinity;
  double result = vrm::Nan;
  for (int step = 0; step < kMaxSteps; ++step) {
    double sinBeta, cosBeta, sinPhi, cosPhi;
    vrm::SinCos(ToParametricLatitude(phi, fModuli), &sinBeta, &cosBeta);
    vrm::SinCos(phi, &sinPhi, &cosPhi);
    const double lambdaV = integral(std::fabs(sinBeta) / cosBeta);
    const double v = 1 - fK2 * sinPhi * sinPhi;
    // A Newton step: the longitude error times the line's slope d(phi)/d(lambda). The maximum
    // keeps the root real when phi rounds past the vertex.
    const double S = std::sqrt(std::max(0.0, cosPhi * cosPhi / v - fC * fC)) * (lambdaV - target) * rFactor * v * cosPhi;
    // Steps that stop shrinking and either change sign or exceed a quarter turn end the search at
    // the current latitude.
    if (std::isnan(S) || (std::fabs(S) >= std::fabs(previous) && (std::fabs(S) > vrm::piHalf || SignOf(S) != SignOf(previous)))) {
      result = phi;
      break;
    }
    double next = phi + S;
    // Newton's error roughly squares each time, so once the last step squared no longer changes
    // phi, this step is the final one.
    if (phi + previous * previous == phi) {
      result = next;
      break;
    }
    double taken = S;
    // Halves a step that would pass the vertex, beyond which the integral has no point to
    // describe.
    for (int halving = 0; halving < 64 && (next > phiC || next < -phiC); ++halving) {
      taken /= 2;
      next = phi + taken;
    }
    previous = taken;
    phi = next;
  }
  // Odd half waves are southern. If the step cap runs out, the result is still NaN.
  return std::fmod(M, 2.0) != 0 ? -result : result;
}

// The vertex latitude matters only if the segment passes it, hence the flag. The end latitude
// exists only for lines built between two points.
vrm::Latitude Geodesic::NorthernmostLatitude() const {
  return SegmentExtremeLatitude(fPhi0, fPhi1, fVertexPassed, fPhiV, true);
}

vrm::Latitude Geodesic::SouthernmostLatitude() const {
  return SegmentExtremeLatitude(fPhi0, fPhi1, fVertexPassed, fPhiV, false);
}

// ---------------------------------------------------------------- GeodesicsFromOrigin

GeodesicsFromOrigin::GeodesicsFromOrigin(const Spherical& origin, const Moduli& moduli)
    : fOrigin(origin), fModuli(moduli), fBase(origin, moduli) {}

void GeodesicsFromOrigin::DistanceAndAzimuth(const Spherical& point, EllipsoidalUnits& distance,
                                             vrm::Radians& azimuth) const {
  // One inverse solution supplies both values, while separate calls of Distance and Azimuth solve
  // the problem twice. The cached base spares recomputing the origin's sines.
  const Geodesic geodesic(fBase, point, fModuli);
  distance = geodesic.Distance(UnitInterval(1.0));
  azimuth = geodesic.Azimuth();
}

Spherical GeodesicsFromOrigin::CoordinateAt(EllipsoidalUnits distance, vrm::Radians azimuth) const {
  return Geodesic(fBase, azimuth, 1.0, fModuli).CoordinateAt(distance);
}

EllipsoidalUnits GeodesicsFromOrigin::Distance(const Spherical& point) const {
  return Geodesic(fBase, point, fModuli).Distance(UnitInterval(1.0));
}

vrm::Radians GeodesicsFromOrigin::Azimuth(const Spherical& point) const {
  return Geodesic(fBase, point, fModuli).Azimuth();
}

// ---------------------------------------------------------------- TestGeodesics

// A latitude between 0 and -1 degree carries its sign on the minutes and seconds.
const GeodesicTestLine kGeodesicTestLines[9] = {
  {{37, 19, 54.95367}, {26, 7, 42.83946}, {41, 28, 35.50729}, 4085966.7026, {95, 27, 59.630899}, {118, 5, 58.961609}},
  {{35, 16, 11.24862}, {67, 22, 14.77638}, {137, 47, 28.31435}, 8084823.8383, {15, 44, 23.748498}, {144, 55, 39.921473}},
  {{1, 0, 0}, {0, -59, -53.83076}, {179, 17, 48.02997}, 19959999.9998, {88, 59, 59.998971}, {91, 0, 6.118356}},
  {{1, 0, 0}, {1, 1, 15.18952}, {179, 46, 17.84244}, 19780006.5588, {4, 59, 59.999957}, {174, 59, 59.8848}},
  {{41, 41, 45.88}, {41, 41, 46.2}, {0, 0, 0.56}, 16.2839751, {52, 40, 39.390671}, {52, 40, 39.763172}},
  {{30, 0, 0}, {37, 53, 32.46584}, {116, 19, 16.68843}, 10002499.9999, {45, 0, 0.000004}, {129, 8, 12.326009}},
  {{30, 19, 54.95367}, {-30, 11, 50.15681}, {179, 58, 17.84244}, 19989590.548, {2, 23, 52.10813}, {177, 36, 19.670109}},
  {{0, 39, 49.12586}, {0, -45, -14.13112}, {179, 58, 17.84244}, 19994529.4446, {177, 39, 39.010104}, {2, 20, 21.153036}},
  {{0, 0, 54.95367}, {0, 0, 42.83946}, {179, 28, 17.84244}, 19977290.7711, {54, 8, 27.731619}, {125, 51, 32.272327}},
};

// Prints expected beside computed values and judges nothing; the reader compares them.
void TestGeodesics() {
  const double a = 6378388;
  Moduli moduli(0.08199188997902977, 0.9966329966329966);
  moduli.Rectify();
  auto dms = [](const double v[3]) { return vrm::DMS(v[0], v[1], v[2]); };
  std::cout << "Geodesics test:\n" << std::fixed;
  for (const GeodesicTestLine& line : kGeodesicTestLines) {
    // Both points share the longitude offset 0.7, so only the listed difference affects the
    // result.
    Spherical A(dms(line.latA) * vrm::toRadians, 0.7);
    Spherical B(dms(line.latB) * vrm::toRadians, dms(line.dLambda) * vrm::toRadians + 0.7);
    A.Normalize();
    B.Normalize();
    // Solving in both directions shows whether the distances agree and yields the azimuth at B.
    const auto ab = NewGeodesic(A, B, moduli);
    const auto ba = NewGeodesic(B, A, moduli);
    // The line from B looks back at A, so half a turn gives the forward direction at B that the
    // table lists.
    const double back = WrapLongitude(ba->Azimuth() + vrm::pi);
    std::cout << std::setprecision(3) << "Geodesic: distance = " << line.distance
              << "m; AB = " << ab->Distance(UnitInterval(1.0)) * a << "m; BA =" << ba->Distance(UnitInterval(1.0)) * a
              << "m; az = " << std::setprecision(8) << dms(line.azimuth)
              << "; computed = " << ab->Azimuth() * vrm::toDegrees << "; bz = " << dms(line.backAzimuth)
              << "; computed = " << back * vrm::toDegrees << "\n";
  }
}
