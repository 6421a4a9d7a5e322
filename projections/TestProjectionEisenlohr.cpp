// The integrator and the continuous map, the partials field and its adjustment sweeps, the
// equatorial test projection on the Eisenlohr with its closed-form scales, and the
// conformal-to-equal-area projection on the August epicycloidal.
#include "TestProjectionEisenlohr.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "AspectList.h"
#include "GeographicRange.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"
#include "Transcendental.h"

namespace eaexperiments {

namespace {

constexpr double kPi = vrm::pi;
constexpr double kHalfPi = vrm::piHalf;
// pi/2 with the low 18 bits of its fraction cleared.
constexpr double kRatPiHalf = 1.5707963267923333;
// Orientation takes this in place of TissotA exactly at the pole. It equals the default K of
// EisenlohrConifer, which sets the upper end of the table built from APM, so the two values must
// change together.
constexpr double kEisenlohrPoleScale = 5.82842712474619;

// The derivative at x of the degree-5 polynomial through six points (Newton's divided differences).
double SixPointDerivative(const double (&xs)[6], double (&c)[6], double x) {
  // The differences are formed in place, overwriting the caller's c. Running j downward keeps c[j
  // - 1] at the previous order until it has been used; the abscissae must be distinct or a divisor
  // is zero.
  for (int k = 1; k < 6; ++k)
    for (int j = 5; j >= k; --j) c[j] = (c[j] - c[j - 1]) / (xs[j] - xs[j - k]);
  double p = c[5], dp = 0;
  for (int k = 4; k >= 0; --k) {
    // The derivative is updated first because it needs p from before this Horner step.
    dp = dp * (x - xs[k]) + p;
    p = p * (x - xs[k]) + c[k];
  }
  return dp;
}

// Turns (x, y) counterclockwise in place; tx holds the new x back because the new y still needs
// the old one.
void Turn(double angle, double& x, double& y) {
  double s, c;
  vrm::SinCos(angle, &s, &c);
  const double tx = x * c - y * s;
  y = x * s + y * c;
  x = tx;
}

}  // namespace

// ===========================================================================
// Integrator and continuous map

Integrator::Integrator(double x0, double F0, double I0, double h)
    : fH(h), fInverseH(1 / h), fX{x0}, fF{F0}, fI{I0} {}

// Treats f as sample n without storing it, so a caller can try several values before push_back. Up
// to n = 7 the whole integral is recomputed from I0; beyond that only an increment is added to the
// last integral.
double Integrator::Integrate(double f) const {
  const std::size_t n = fF.size();
  const double Fn = fH * f;
  auto F = [&](std::size_t k) { return k == n ? Fn : fF[k]; };
  const double I0 = fI[0];
  double result;
  switch (n) {
    case 1: result = I0 + (F(0) + F(1)) / 2; break;
    case 2: result = I0 + (F(0) + 4 * F(1) + F(2)) / 3; break;
    case 3: result = I0 + (3 * F(0) + 9 * F(1) + 9 * F(2) + 3 * F(3)) / 8; break;
    case 4: result = I0 + (14 * F(0) + 64 * F(1) + 24 * F(2) + 64 * F(3) + 14 * F(4)) / 45; break;
    case 5: result = I0 + (5 * F(0) + 13 * F(1) + 12 * F(2) + 12 * F(3) + 13 * F(4) + 5 * F(5)) / 12; break;
    case 6:
      result = I0 + (F(0) + 4 * F(1) + 2 * F(2) + 4 * F(3) + 2 * F(4) + 4 * F(5) + F(6)) / 3;
      break;
    case 7:
      result = I0 + (17 * F(0) + 59 * F(1) + 43 * F(2) + 49 * F(3) + 49 * F(4) + 43 * F(5) + 59 * F(6) + 17 * F(7)) / 48;
      break;
    default:
      // The weights are the difference of two successive Gregory sums, whose ends weigh 17, 59,
      // 43, 49 and then 48, over 48: 17, 59 - 17 = 42, 43 - 59 = -16, 49 - 43 = 6, 48 - 49 = -1.
      // Case 7 already has those end weights, so the first increment, at n = 8, joins it exactly.
      // The weights add up to 48, so a constant sample F adds F.
      result = fI.back() + (17 * Fn + 42 * F(n - 1) - 16 * F(n - 2) + 6 * F(n - 3) - F(n - 4)) / 48;
      break;
  }
  if (fI.back() > result) std::cout << "WTF\n";
  return result;
}

void Integrator::push_back(double f) {
  // Integrate must run before fF grows, since it takes fF.size() as the index of the new sample.
  fI.push_back(Integrate(f));
  fF.push_back(fH * f);
  fX.push_back(fX.back() + fH);
}

double Integrator::operator()(double x) const {
  const long size = long(fX.size());
  const long k = long(std::nearbyint((x - fX[0]) * fInverseH));
  const long m = std::min(size, 4L);
  long start = std::max(0L, k - (m + 1) / 2);
  // Clamping to the end comes last and cannot go negative, because m never exceeds size. With 10
  // samples, k = 5 reads entries 3 to 6 and k = 9 reads 6 to 9; an x outside the samples is
  // extrapolated from the end window.
  start = std::min(start, size - m);
  double y = vrm::Nan, dy = 0;
  if (!InterExtrapolate(fX.data() + start, fI.data() + start, m, x, &y, &dy)) throw kInterpolation;
  return y;
}

const char* ContinuousMap::Error::what() const noexcept {
  return fCode == kIncoherentTable ? "Incoherent table" : "ContinuousMap: unknown error";
}

double ContinuousMap::operator()(double x) const {
  const long n = long(fX.size());
  // p is the first entry not less than x, so the window is p - 2 to p + 1, two entries on either
  // side of x. Near the ends it slides inward, and with fewer than four entries it starts at 0 and
  // takes them all.
  const long p = long(std::lower_bound(fX.begin(), fX.end(), x) - fX.begin());
  const long e = p < 2 ? 0 : p - 2;
  const long m = std::min(n, 4L);
  const long start = std::max(0L, std::min(e, n - 4));
  double y = vrm::Nan, dy = 0;
  if (m == 0 || !InterExtrapolate(fX.data() + start, fY.data() + start, m, x, &y, &dy))
    throw Error(Error::kIncoherentTable);
  return y;
}

// ===========================================================================
// Partials field

void Orientation(const IProjectionAnalyzer& analyzer, const Spherical& p, double& xphi, double& xlambda,
                 double& yphi, double& ylambda, const ContinuousMap& map) {
  // The source's partials serve only for the direction of the image meridian; the lengths and the
  // angle between the two vectors are built anew from S and e.
  analyzer.Partials(p, xphi, xlambda, yphi, ylambda);
  // The exact comparison means that only kHalfPi itself takes the fixed scale and azimuth; the top
  // row of PartialsField, at kRatPiHalf, is slightly lower and goes through the analyzer.
  const bool pole = p.phi == kHalfPi;
  const double sigma = pole ? kEisenlohrPoleScale : analyzer.TissotA(p);
  const double S = map(sigma);
  const double e = pole ? kHalfPi : double(analyzer.IsocolAzimuth(p));
  double se, ce;
  vrm::SinCos(e, &se, &ce);
  // Relative to the axis stretched by S, the unit meridian vector (ce, se) becomes (S ce, se / S);
  // alpha is its new angle. delta is the direction of that axis in the plane, so the image
  // meridian points along delta + alpha.
  const double alpha = vrm::Atan2(se / S, S * ce);
  const double delta = vrm::Atan2(yphi, xphi) - e;
  const double S2 = S * S, P = S2 + 1 / S2, Q = (ce * ce - se * se) * (S2 - 1 / S2);
  // These are the lengths of (S ce, se / S) and (S se, -ce / S) by double-angle formulas. With e =
  // 0 and S = 2 the meridian vector has length 2 and the parallel vector 1/2, a quarter turn
  // clockwise from it.
  const double rphi = std::sqrt((P + Q) / 2), rlambda = std::sqrt((P - Q) / 2);
  xphi = rphi * vrm::Cos(delta + alpha);
  yphi = rphi * vrm::Sin(delta + alpha);
  const double beta = vrm::Atan2(-ce / S, S * se);
  // The factor cos phi turns a rate per unit of distance along the parallel into one per unit of
  // longitude. With it, yphi * xlambda - xphi * ylambda equals cos phi, the equal-area condition
  // that AdjustPartials measures.
  const double c = analyzer.CosinePhi(p);
  xlambda = rlambda * vrm::Cos(beta + delta) * c;
  ylambda = rlambda * vrm::Sin(beta + delta) * c;
}

const char* PartialsField::Error::what() const noexcept {
  switch (fCode) {
    case kRowIndex: return "PartialsField: Row index error";
    case kColumnIndex: return "PartialsField: Column index error";
    case kGridTooSmall: return "PartialsField: grid too small";
    default: return "PartialsField: unknown error";
  }
}

PartialsField::PartialsField(unsigned long a, const ForwardTransformation& source, const IProjectionAnalyzer& analyzer,
                             const ContinuousMap& map)
    : fN(0), fStep(0), fAnalyzer(analyzer), fSource(source) {
  if (a < 3) throw Error(Error::kGridTooSmall);
  fN = 1ul << a;
  // Scaling by a power of two is exact, and the cleared low bits of kRatPiHalf leave room for the
  // products i * fStep to be exact too, for i up to 2^18.
  fStep = std::ldexp(kRatPiHalf, -int(a));
  fRadii.reserve(fN + 1);
  for (unsigned long i = 0; i <= fN; ++i) {
    // The last row lies about 2.6e-12 below pi/2, so its cosine is still positive and 1 / c is
    // finite.
    const double c = vrm::Cos(double(i) * fStep);
    fRadii.push_back(Radii{{1, c, 1, 1 / c}});
  }
  // The grid is stored row by row, the layout At relies on. Exponent 10 gives 1025 * 2049 =
  // 2,100,225 nodes, and AdjustPartials holds a second copy during a sweep.
  fGrid.reserve((fN + 1) * (2 * fN + 1));
  for (unsigned long i = 0; i <= fN; ++i)
    for (unsigned long j = 0; j <= 2 * fN; ++j) {
      FieldElem el;
      Orientation(fAnalyzer, Spherical(double(i) * fStep, double(j) * fStep, 0), el.xphi, el.xlambda, el.yphi,
                  el.ylambda, map);
      // fRadii is complete before this loop and must not grow afterwards, or these pointers would
      // dangle.
      el.radii = &fRadii[i];
      // A turn keeps the length of the vector, so u stays valid through the sweeps without being
      // recomputed.
      el.u = std::sqrt(el.xphi * el.xphi + el.yphi * el.yphi) * el.radii->r[2];
      fGrid.push_back(el);
    }
}

unsigned long PartialsField::Window(unsigned long index, unsigned long count) {
  // The window always contains index. Of 100 rows, index 0 gives 0 to 5, index 10 gives 7 to 12
  // and index 99 gives 94 to 99. A count below 6 would wrap the unsigned subtraction.
  return std::min(index < 4 ? 6ul : index + 3, count) - 6;
}

void PartialsField::SecondPartials(unsigned long i, unsigned long j, double& dxphi_dlambda, double& dxlambda_dphi,
                                   double& dyphi_dlambda, double& dylambda_dphi) const {
  if (i > fN) throw Error(Error::kRowIndex);
  if (j > 2 * fN) throw Error(Error::kColumnIndex);
  double xs[6], cx[6], cy[6];
  // Longitude derivatives run across row i, latitude derivatives down column j. Both windows
  // include node (i, j) itself and read the live grid, which is how a trial value written by
  // Orienter affects the result.
  const unsigned long c0 = Window(j, 2 * fN + 1);
  for (int k = 0; k < 6; ++k) {
    xs[k] = double(c0 + k) * fStep;
    cx[k] = At(i, c0 + k).xphi;
    cy[k] = At(i, c0 + k).yphi;
  }
  dxphi_dlambda = SixPointDerivative(xs, cx, double(j) * fStep);
  dyphi_dlambda = SixPointDerivative(xs, cy, double(j) * fStep);
  const unsigned long r0 = Window(i, fN + 1);
  for (int k = 0; k < 6; ++k) {
    xs[k] = double(r0 + k) * fStep;
    cx[k] = At(r0 + k, j).xlambda;
    cy[k] = At(r0 + k, j).ylambda;
  }
  dxlambda_dphi = SixPointDerivative(xs, cx, double(i) * fStep);
  dylambda_dphi = SixPointDerivative(xs, cy, double(i) * fStep);
}

void PartialsField::CheckPartials() const {
  for (unsigned long i = 0; i <= fN; ++i)
    for (unsigned long j = 0; j <= 2 * fN; ++j) {
      double a, b, c, d;
      SecondPartials(i, j, a, b, c, d);
      // The cos^2 phi weight lowers the differences toward the pole, so the printed limit is
      // stricter near the equator.
      const double cc = fRadii[i].r[1] * fRadii[i].r[1];
      const double F = cc * std::fabs(b - a), G = cc * std::fabs(c - d);
      // The negated comparisons also report a node whose difference is NaN.
      if (!(F <= 1e-6) || !(G <= 1e-6))
        std::cout << "(" << double(i) * fStep << ", " << double(j) * fStep << ", " << 0 << ")"
                  << ": " << F << "; " << G << "\n";
    }
}

std::pair<double, double> PartialsField::AdjustPartials(const ContinuousMap& map) {
  // Every node turns against its neighbours' values from before the sweep.
  std::vector<FieldElem> turned = fGrid;
  unsigned long buckets[19] = {};
  double count = 0, sum = 0, sumsq = 0;
  for (unsigned long i = 0; i <= fN; ++i)
    for (unsigned long j = 0; j <= 2 * fN; ++j) {
      FieldElem& el = At(i, j);
      map(el.u);
      double a, b, c, d;
      SecondPartials(i, j, a, b, c, d);
      const double e1 = a - b, e2 = c - d;
      // Each trial of the search writes into el through the Orienter, so the node is saved here
      // and put back below; otherwise the nodes that follow would differentiate against a trial
      // value.
      const FieldElem original = el;
      const Orienter orienter(*this, uint32_t(i), uint32_t(j), el);
      const double theta0 = orienter.Theta0();
      const double lo = theta0 - 0.5, hi = theta0 + 0.5;
      // The search is limited to half a radian either side of the present angle; a result on
      // either limit is reported but still used.
      const double alpha = Minimum(lo, theta0, hi, 1e-12, orienter).first;
      if (alpha == lo || alpha == hi) std::cout << "Didn’t actually find minimum.\n";
      // This is (alpha - theta0) / 2, half the way to the minimum: from theta0 = 1.0 and alpha =
      // 1.2 the node turns by 0.1. Both vectors turn by the same angle, which keeps their lengths
      // and the area.
      const double psi = (theta0 + alpha) / 2 - theta0;
      FieldElem result = original;
      Turn(psi, result.xphi, result.yphi);
      Turn(psi, result.xlambda, result.ylambda);
      turned[i * (2 * fN + 1) + j] = result;
      el = original;
      // For partials as Orientation builds them the denominator is cos phi, so r is 1 up to
      // rounding. Nodes with a zero, NaN or infinite r are left out of the mean, though their
      // turned values are already stored.
      const double r = fRadii[i].r[1] / (el.yphi * el.xlambda - el.xphi * el.ylambda);
      if (r == 0) {
        std::cout << "Area failure\n";
        ++buckets[18];
        continue;
      }
      if (std::isnan(r) || std::isinf(r)) {
        ++buckets[18];
        continue;
      }
      count += 1;
      const double err = std::sqrt(e1 * e1 + e2 * e2);
      const double L = err == 0 ? 0 : std::log(err);
      // One bucket per decade of the residual before the turn: 0.05 gives -1.30 + 4 = 2.70, bucket
      // 2. Nonzero errors under 1e-4 go to bucket 0, those over 1e14 to bucket 18.
      const double bucket = L / std::log(10.0) + 4;
      // A NaN error counts as the largest.
      ++buckets[bucket < 0 ? 0 : !(bucket <= 18) ? 18 : int(bucket)];
      sum += r;
      sumsq += r * r;
    }
  // The new values replace the grid only after the last node, so the result does not depend on the
  // order of the nodes.
  fGrid = std::move(turned);
  std::cout << "Buckets: ";
  for (int k = 0; k < 19; ++k) std::cout << (k ? ", " : "") << buckets[k];
  std::cout << "\n";
  // The sample standard deviation comes from the running sums; with no counted node the mean is
  // NaN, which ends the caller's loop.
  return {sum / count, std::sqrt((count * sumsq - sum * sum) / (count * (count - 1)))};
}

Orienter::Orienter(const PartialsField& field, uint32_t i, uint32_t j, FieldElem& element)
    : fField(field),
      fI(i),
      fJ(j),
      fElement(element),
      fTheta0(vrm::Atan2(element.yphi, element.xphi)),
      fXphi(element.xphi),
      fYphi(element.yphi),
      fXlambda(element.xlambda),
      fYlambda(element.ylambda) {}

// Turns the saved original vectors, not the last trial, so rounding does not build up. Although
// const, it leaves the trial in fElement, which must be node (i, j) of fField for SecondPartials
// to see it.
double Orienter::operator()(double alpha) const {
  double xphi = fXphi, yphi = fYphi, xlambda = fXlambda, ylambda = fYlambda;
  Turn(alpha - fTheta0, xphi, yphi);
  Turn(alpha - fTheta0, xlambda, ylambda);
  fElement.xphi = xphi;
  fElement.yphi = yphi;
  fElement.xlambda = xlambda;
  fElement.ylambda = ylambda;
  double a, b, c, d;
  fField.SecondPartials(fI, fJ, a, b, c, d);
  return (a - b) * (a - b) + (c - d) * (c - d);
}

// ===========================================================================
// Closed forms of the Eisenlohr scale

double EisenlohrConifer::APM(double phi) const {
  // Near the pole the two terms below each grow like 1 / sqrt(cos phi) and nearly cancel, leaving
  // 1 times K; the limit is returned directly.
  if (phi == kHalfPi) return fKScale;
  const double s = vrm::Sin(phi), c = vrm::Cos(phi), s2 = vrm::Sin(phi / 2), c2 = vrm::Cos(phi / 2);
  const double rc = std::sqrt(c);
  const double G = 2 * c + 2 * fK * c2 * rc + 1;
  const double N = 2 * fK * (c * c2 + s * s2) + fK * c2 + (s * s / c + c + 3) * rc;
  return fKScale * (N / std::pow(G, 1.5) - (1 + std::sqrt(1 + 1 / c)) / G);
}

// With rho = tan((pi/2 - |phi|)/2) the scale on the meridian is K (1 + rho^2) / (1 + rho + k sqrt rho)^2,
// and d rho / d|phi| = -(1 + rho^2)/2.
double EisenlohrConifer::m(double phi) const {
  if (phi == kHalfPi) return std::numeric_limits<double>::infinity();
  const double rho = vrm::Tan((kHalfPi - std::fabs(phi)) / 2), r = std::sqrt(rho);
  const double v = -rho + (1 + rho * rho) * (1 + fK / (2 * r)) / (1 + rho + fK * r);
  // The scale is even in latitude, so its derivative is odd. At the equator rho = 1 and v = -1 +
  // (2 + k) / (2 + k) = 0, so the change of sign makes no jump.
  return phi < 0 ? -v : v;
}

double EisenlohrConifer::g(double phi) const {
  // m cos phi tends to 0 at the pole although m is infinite, which leaves -1; the general formula
  // would multiply infinity by the cosine.
  if (phi == kHalfPi) return -1;
  return m(phi) * vrm::Cos(phi) - vrm::Sin(phi);
}

// On the equator the scale is 2K / |1 + k e^(i lambda/2) + e^(i lambda)|^2.
double EisenlohrConifer::n(double lambda) const {
  // Taking e^(i lambda/2) out of the sum leaves the real 2 cos(lambda/2) + k, whose logarithm
  // gives this quotient. It is 0 at lambda = 0 and 2/k at pi, and the denominator stays positive
  // between them.
  return vrm::Sin(lambda / 2) / (vrm::Cos(lambda / 2) + fK / 2);
}

double EisenlohrConifer::operator()(double x) const {
  const double I = fIntegrator.Integrate(x);
  const double t = fIntegrator.Abscissae().back() + fIntegrator.Step();
  const double L = fMeridian ? m(t) : n(t);
  const Spherical q = fMeridian ? Spherical(t, 0, 0) : Spherical(0, t, 0);
  return fAnalyzer.TissotA(q) * L / (2 * I) - x;
}

// ===========================================================================
// The August provider

AugustProvider::AugustProvider(const Projection& target, double p0, double p1, double p2)
    : fTarget(target), fP0(p0), fP1(p1), fP2(p2) {
  // The target is only stored as a reference here, since it is still under construction when it
  // creates its provider.
  const ProjectionFactoryPtr factory = GetProjectionByName(UTF8String("August epicycloidal"))->DefaultAspect()->Clone();
  const ProjectionCenter origin(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));
  fSource = factory->New(std::make_shared<const Datum>(DefaultSphericalDatum()), origin, origin,
                         factory->GetDefaultParameters());
  fAnalyzer = fSource->GetAnalyzer();
}

std::pair<double, double> AugustProvider::Analogous(double sigma) const {
  // The product of the pair is 1, which keeps areas: sigma = 4 gives 2 and 1/2.
  const double S = std::sqrt(sigma);
  return {S, 1 / S};
}

bool AugustProvider::InDomain(const SphericalCycle& p) const { return InStandardGeographicRange(p); }

// The target must already hold its source, analyzer and provider, because tracing it evaluates its
// FImpl. The other methods here do not read fTarget, so copies that share this provider can go on
// using the stored outline.
void AugustProvider::ComputeBoundaries() { fBoundaries = eaeisenlohr::FourPieceOutline(fTarget, 1e-8); }

}  // namespace eaexperiments

using namespace eaexperiments;

// ===========================================================================
// The test projection

TestProjectionEquatorial::TestProjectionEquatorial(std::shared_ptr<const Datum> datum,
                                                   const ProjectionCenter& aspectCenter,
                                                   const ProjectionCenter& centerSetting,
                                                   std::shared_ptr<const ProjectionParameterArray> parameters,
                                                   ProjectionTraitsSet traits, unsigned gridExponent)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits),
      fGridExponent(gridExponent) {
  Initialize();
}

TestProjectionEquatorial::TestProjectionEquatorial(const TestProjectionEquatorial& source)
    : Projection(source), fGridExponent(source.fGridExponent) {
  // The table and the field are not copied but rebuilt, so every clone repeats the full set-up.
  // fMap has to start empty, as Initialize appends to it and its abscissae must ascend.
  Initialize();
}

namespace {

// One output of Orientation along a meridian (latitude varies) or a parallel (longitude varies).
class OrientationStep : public ScalarFunction {
 public:
  // These values index v in operator(). Their order differs from the argument order of
  // Orientation, so the call there names each slot.
  enum Output { kXphi, kYphi, kXlambda, kYlambda };
  OrientationStep(Output output, bool alongMeridian, double fixed, const IProjectionAnalyzer& analyzer,
                  const ContinuousMap& map)
      : fOutput(output), fAlongMeridian(alongMeridian), fFixed(fixed), fAnalyzer(analyzer), fMap(map) {}

  double operator()(double t) const override {
    double v[4];
    const Spherical p = fAlongMeridian ? Spherical(t, fFixed, 0) : Spherical(fFixed, t, 0);
    Orientation(fAnalyzer, p, v[kXphi], v[kXlambda], v[kYphi], v[kYlambda], fMap);
    return v[fOutput];
  }

 private:
  Output fOutput;
  bool fAlongMeridian;
  double fFixed;
  const IProjectionAnalyzer& fAnalyzer;
  const ContinuousMap& fMap;
};

}  // namespace

void TestProjectionEquatorial::Initialize() {
  static const double dx = kRatPiHalf / 1024;
  const ProjectionFactoryPtr factory = GetProjectionByName(UTF8String("Eisenlohr"))->Aspects()->Nth(0);
  const auto datum = std::make_shared<const Datum>(DefaultSphericalDatum());
  const ProjectionCenter origin(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));
  fEisenlohr = factory->New(datum, origin, origin, factory->GetDefaultParameters());
  fAnalyzer = fEisenlohr->GetAnalyzer();
  const Integrator integrator(0, 0, 1, dx);
  // APM uses only k and K; the integrator and analyzer are needed by the constructor and must
  // outlive the conifer, which keeps references.
  const EisenlohrConifer conifer(integrator, *fAnalyzer, true);
  for (int i = 0; i <= 1024; ++i) {
    const double a = conifer.APM(i * dx);
    // The scale rises from 1 at the equator toward K, so the abscissae ascend as the lookup in
    // ContinuousMap requires.
    fMap.push_back(a, std::sqrt(a));
  }
  fMargin = 0.001;
  // The field keeps references to the source and its analyzer, so both members must stay in place
  // as long as it does; the map is only used during the call.
  fField = std::make_shared<PartialsField>(fGridExponent, *fEisenlohr, *fAnalyzer, fMap);
  double previous = std::numeric_limits<double>::infinity();
  for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
    const auto [mean, sd] = fField->AdjustPartials(fMap);
    std::cout << "Average error: " << mean << "; SD: " << sd << "\n";
    // The negated test also stops on a NaN mean.
    if (!(mean < previous)) break;
    previous = mean;
  }
}

bool TestProjectionEquatorial::InDomainImpl(const SphericalCycle& p) const {
  return InStandardGeographicRange(p) && p.phi >= -kHalfPi + fMargin && p.phi <= kHalfPi - fMargin &&
         p.lambda >= -kPi + fMargin && p.lambda <= kPi - fMargin;
}

Vector2 TestProjectionEquatorial::FImpl(const SphericalCycle& p) const {
  if (!InDomainImpl(p)) return Vector2(vrm::Nan, vrm::Nan);
  // The point is mapped in the quadrant of positive latitude and longitude, and the signs are
  // restored at the end.
  const double a = std::fabs(p.lambda), b = std::fabs(p.phi);
  using S = OrientationStep;
  // The path runs along the equator to longitude a (X2, Y2), then up that meridian to latitude b
  // (X1, Y1). For phi = -0.5, lambda = 1 it goes to (0, 1), then (0.5, 1), and y is negated.
  // Unless the mixed derivatives agree, another path would give another point.
  const double X1 = Integrate(0, b, 1e-9, S(S::kXphi, true, a, *fAnalyzer, fMap));
  const double X2 = Integrate(0, a, 1e-9, S(S::kXlambda, false, 0, *fAnalyzer, fMap));
  const double Y1 = Integrate(0, b, 1e-9, S(S::kYphi, true, a, *fAnalyzer, fMap));
  const double Y2 = Integrate(0, a, 1e-9, S(S::kYlambda, false, 0, *fAnalyzer, fMap));
  const double x = X1 + X2, y = Y1 + Y2;
  return Vector2(p.lambda < 0 ? -x : x, p.phi < 0 ? -y : y);
}

// InDomainImpl uses the same margin, so the outline and the domain have to change together.
void TestProjectionEquatorial::SetBoundariesImpl() { SetBounds(eaeisenlohr::FourPieceOutline(*this, fMargin)); }

// ===========================================================================
// The conformal-to-equal-area projection on August

ConformalEAEquatorial::ConformalEAEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                             const ProjectionCenter& centerSetting,
                                             std::shared_ptr<const ProjectionParameterArray> parameters,
                                             ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
  Initialize();
}

void ConformalEAEquatorial::Initialize() {
  // Missing or non-real values select the defaults.
  const ProjectionParameterArray* parameters = Const().parameters.get();
  double p[3];
  bool read = parameters && parameters->size() >= 3;
  for (std::size_t i = 0; read && i < 3; ++i) {
    const auto* real = dynamic_cast<const RealParameterValue*>((*parameters)[i].get());
    if (real) p[i] = real->Get();
    // One unreadable value ends the loop and discards the others too; p is read only when all
    // three were filled.
    read = real != nullptr;
  }
  if (read) {
    fP0 = p[0];
    fP1 = p[1];
    fP2 = p[2];
  } else {
    fP0 = 0.85;
    fP1 = 0.2;
    fP2 = -0.05;
  }
  const auto provider = std::make_shared<AugustProvider>(*this, fP0, fP1, fP2);
  // The provider, source and analyzer must be set before ComputeBoundaries, which evaluates this
  // projection, and the outline must exist before SetBoundariesImpl hands it on.
  fProvider = provider;
  fSource = fProvider->GetSource();
  fAnalyzer = fSource->GetAnalyzer();
  std::cout << "\n";
  provider->ComputeBoundaries();
  SetBoundariesImpl();
}

bool ConformalEAEquatorial::InDomainImpl(const SphericalCycle& p) const { return fProvider->InDomain(p); }

Vector2 ConformalEAEquatorial::FImpl(const SphericalCycle& p) const {
  if (!InDomainImpl(p)) return Vector2(vrm::Nan, vrm::Nan);
  constexpr double e = 1e-8;
  // Latitudes within 1e-8 of a pole move 1e-8 toward the equator, so the integrals stop short of
  // the pole; pi/2 becomes pi/2 - 1e-8.
  const double phi = p.phi > kHalfPi - e ? p.phi - e : p.phi < -(kHalfPi - e) ? p.phi + e : p.phi;
  const double b = std::fabs(phi);
  const double X = Integrate(0, b, 1e-9, eaeisenlohr::XStep(p.lambda, *fAnalyzer, *fProvider));
  const double Y = Integrate(0, b, 1e-9, eaeisenlohr::YStep(p.lambda, *fAnalyzer, *fProvider));
  const double E = Integrate(0, std::fabs(p.lambda), 1e-9, eaeisenlohr::EqStep(*fAnalyzer, *fProvider));
  // XStep receives the signed longitude, while E is integrated over its absolute value, so only E
  // takes its sign here. The equator adds nothing to y, which is therefore 0 at latitude 0.
  return Vector2(p.lambda >= 0 ? X + E : X - E, phi < 0 ? -Y : Y);
}

void ConformalEAEquatorial::SetBoundariesImpl() { SetBounds(fProvider->GetBoundaries()); }
