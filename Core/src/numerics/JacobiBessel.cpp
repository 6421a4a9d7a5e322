// Jacobi polynomials, Bessel functions of the first kind, their zeros, and
// Gauss-Jacobi quadrature.
#include "JacobiBessel.h"

#include <cmath>
#include <cstdint>
#include <iostream>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Hypergeometric.h"
#include "TestStuff.h"
#include "Transcendental.h"
#include "VrmBase.h"

namespace {

// Chebyshev series in x = (nu - 2)/3 of the first six zeros of J_nu for
// -1 <= nu <= 5; the first is j_(nu,1)/sqrt(1 + nu).
const double jv1[30] = {
    5.76795063245554, 0.7676652115388245, -0.08653880475892199,
    0.020433979037999546, -0.006103761346509409, 0.00204684132223978,
    -0.0007344765786556316, 0.00027533675082246767, -0.00010637570365326811,
    4.200333640365286e-05, -1.6858622934291312e-05, 6.852440289355878e-06,
    -2.8133003794270948e-06, 1.1644191107885638e-06, -4.851894228161232e-07,
    2.0330881833605216e-07, -8.560193053899209e-08, 3.6191759904468594e-08,
    -1.535705350505517e-08, 6.537237080027851e-09, -2.790728101300353e-09,
    1.194405807802234e-09, -5.123790656840573e-10, 2.2026510487246937e-10,
    -9.487183339452367e-11, 4.0935382422232657e-11, -1.7691778954795958e-11,
    7.657788571615994e-12, -3.319314672750185e-12, 1.4406735538284901e-12,
};
// Unlike jv1, this table and the later ones give the zero itself, with no factor to multiply back.
// At nu = -1 the sum for jv2 comes to about 3.8317, so it stays well away from 0 there.
const double jv2[30] = {
    16.52638866461436, 4.20920033077938, -0.16464472248253745,
    0.03976461882584493, -0.011799527177271694, 0.0038935552289059575,
    -0.0013699896885126129, 0.0005030547000654605, -0.00019038177007250229,
    7.368122226262031e-05, -2.9010830443093837e-05, 1.1579130600292322e-05,
    -4.672877257428816e-06, 1.9030819383555859e-06, -7.810300829060117e-07,
    3.2264812901611177e-07, -1.3404724990350102e-07, 5.5968776264729247e-08,
    -2.347153218394658e-08, 9.881817523228785e-09, -4.1750124483876885e-09,
    1.7695249211913195e-09, -7.521547949792028e-10, 3.205533258870099e-10,
    -1.369433105548463e-10, 5.863345089689119e-11, -2.51559402512164e-11,
    1.0813361297973216e-11, -4.656370502880257e-12, 2.0083925521027985e-12,
};
const double jv3[22] = {
    22.987742904346405, 4.317988625384015, -0.13066766439749433,
    0.023009510531449225, -0.004987164201034621, 0.0012044530262293677,
    -0.00031078605098192535, 8.383477038202437e-05, -2.334332472887395e-05,
    6.655551028342969e-06, -1.9326025708000583e-06, 5.693670206869222e-07,
    -1.697217930394292e-07, 5.108406236686136e-08, -1.5500769516773954e-08,
    4.735974048926361e-09, -1.4555672053138803e-09, 4.496591066108357e-10,
    -1.395361940033244e-10, 4.347258293663529e-11, -1.3591891131256486e-11,
    4.263056778695927e-12,
};
const double jv4[20] = {
    29.378073011860632, 4.3874374553055695, -0.10946959576286323,
    0.01535957475374785, -0.0026550249384328854, 0.0005118527107359962,
    -0.00010552247307986558, 2.2761625577935046e-05, -5.071978671850147e-06,
    1.158094349293661e-06, -2.694798095514533e-07, 6.365724237471699e-08,
    -1.522243016741004e-08, 3.6771768607525813e-09, -8.958428530287919e-10,
    2.1982712152935523e-10, -5.4277627959862495e-11, 1.3473902431200857e-11,
    -3.3605211512772228e-12, 8.416253865922681e-13,
};
const double jv5[17] = {
    35.73376574275567, 4.435717974422405, -0.09449231723067127,
    0.011070071950668552, -0.0015986682253465773, 0.0002576201489326325,
    -4.4416218916404836e-05, 8.016196882698478e-06, -1.4952238836848749e-06,
    2.859033678862805e-07, -5.573371644152418e-08, 1.1033491530442387e-08,
    -2.21190575562654e-09, 4.480704298463113e-10, -9.156561713729496e-11,
    1.88520685214854e-11, -3.906369514408477e-12,
};
const double jv6[16] = {
    42.06956861617472, 4.47131943816135, -0.08323424039352337,
    0.00838807301983628, -0.0010424434346401829, 0.000144611721355875,
    -2.1469972669596217e-05, 3.337753235812442e-06, -5.364277996208845e-07,
    8.840164437015119e-08, -1.485612085491975e-08, 2.5360075736588688e-09,
    -4.384819232964277e-10, 7.662487919301109e-11, -1.3510738542283874e-11,
    2.4005316939600716e-12,
};
// Indexed by k - 1, in step with jvSizes. Each size must equal the length of its array, because
// the summing loop takes its bound from here and would otherwise read past the table or drop its
// tail.
const double* const jvTables[6] = {jv1, jv2, jv3, jv4, jv5, jv6};
const int jvSizes[6] = {30, 30, 22, 20, 17, 16};

// P_n by the hypergeometric form, for z with Re z >= 0.
Complex JacobiByHypergeometric(unsigned n, double alpha, double beta, const Complex& z) {
  // Builds (alpha + 1)_n / n!, the value of P_n at z = 1, where the hypergeometric factor is 1.
  // For n = 2 and alpha = 1 it is (2/1)(3/2) = 3.
  double coefficient = 1.0;
  for (unsigned i = 1; i <= n; ++i) coefficient *= (alpha + i) / i;
  // Both u and 1 - u are formed straight from z, so neither suffers from a second subtraction. The
  // first parameter -n makes the series end after n + 1 terms.
  const Complex u = (1.0 - z) / 2.0, oneMinusU = (1.0 + z) / 2.0;
  return coefficient * Hypergeometric2F1(-double(n), n + alpha + beta + 1, alpha + 1, u, oneMinusU);
}

inline Complex PowerOf(const Complex& z, double p) { return Exp(p * Ln(z)); }

// The asymptotic expansion in theta = arccos z.
Complex JacobiAsymptotic(unsigned n, double alpha, double beta, const Complex& z) {
  const Complex theta = Acos(z);
  const double N = n + (alpha + beta + 1) / 2;
  const double prefactor = vrm::TwoToX(2 * N) * vrm::Beta(n + alpha + 1, n + beta + 1) / vrm::pi;
  const Complex half = theta * 0.5;
  // The powers of sin and cos are taken through logarithms because theta is complex in general. At
  // theta = 0 the logarithm of the sine has no finite value, so JacobiPolynomial keeps arguments
  // close to 1 away from this function.
  const Complex lnSinHalf = Ln(Sin(half)), lnCosHalf = Ln(Cos(half));
  std::vector<double> A(1, 1.0), B(1, 1.0);  // (1/2 + a)_l (1/2 - a)_l / l!, the same for beta
  Complex sum(0.0, 0.0);
  double previous = vrm::Infinity;
  double denominator = 1.0;  // 2^m (2n + alpha + beta + 2)_m
  for (unsigned m = 0; m < 200; ++m) {
    if (m > 0) {
      // Each entry extends the one before, so m has to advance by one. For alpha = 1/2 the factor
      // 0.5 - alpha is zero and A becomes 1, 0, 0, ...; if beta is 1/2 too, the term for m = 1
      // vanishes and the sum stops after its first term.
      A.push_back(A[m - 1] * (0.5 + alpha + m - 1) * (0.5 - alpha + m - 1) / m);
      B.push_back(B[m - 1] * (0.5 + beta + m - 1) * (0.5 - beta + m - 1) / m);
      denominator *= 2.0 * (2.0 * n + alpha + beta + 2 + m - 1);
    }
    Complex f(0.0, 0.0);
    for (unsigned l = 0; l <= m; ++l) {
      const Complex angle = 0.5 * (2.0 * n + alpha + beta + m + 1) * theta - (alpha + l + 0.5) * vrm::piHalf;
      const Complex denom = Exp((l + alpha + 0.5) * lnSinHalf + (m - l + beta + 0.5) * lnCosHalf);
      f += (A[l] * B[m - l]) * (Cos(angle) / denom);
    }
    const Complex term = f / denominator;
    const double termSq = AbsSq(term);
    // A term that grows marks the point where the expansion stops improving, so it is left out of
    // the sum. The first ten terms are exempt, since the cosines can make one term small by chance
    // and the next one larger.
    if (m >= 10 && termSq > previous) break;
    sum += term;
    // The test is on the squared modulus, so it stops at a term of about 1e-15, before the
    // prefactor is applied.
    if (termSq <= 1e-30) break;
    previous = termSq;
  }
  return prefactor * sum;
}

}  // namespace

Complex JacobiPolynomial(unsigned n, double alpha, double beta, Complex z) {
  if (n == 0) return Complex(1.0, 0.0);
  double sign = 1.0;
  // Reflects z into the right half plane with P_n(alpha, beta; -z) = (-1)^n P_n(beta, alpha; z).
  // For n = 3 and z = -0.5 this gives minus the polynomial with swapped parameters at 0.5.
  // Everything below must use the swapped alpha and beta.
  if (z.re < 0 || (z.re == 0 && z.im < 0)) {
    std::swap(alpha, beta);
    z = -z;
    if (n & 1) sign = -1.0;
  }
  if (n <= 12) return sign * JacobiByHypergeometric(n, alpha, beta, z);
  // Within 0.1 of z = 1 the asymptotic form would divide by powers of a tiny sine. The three-term
  // recurrence is used instead, started from degrees 11 and 12; n is at least 13 here, so the loop
  // runs at least once.
  if (AbsSq(z - 1.0) < 0.01 || AbsSq(z + 1.0) < 0.01) {
    Complex p2 = JacobiByHypergeometric(11, alpha, beta, z);
    Complex p1 = JacobiByHypergeometric(12, alpha, beta, z);
    const double ab = alpha + beta, a2b2 = alpha * alpha - beta * beta;
    for (unsigned m = 13; m <= n; ++m) {
      const double s = 2.0 * m + ab;
      const Complex p = ((s - 1) * ((s * (s - 2)) * z + a2b2) * p1 - 2.0 * (m + alpha - 1) * (m + beta - 1) * s * p2) /
                        (2.0 * m * (m + ab) * (s - 2));
      // p2 has to take the old p1 before p1 is overwritten: they hold degrees m - 1 and m for the
      // next pass.
      p2 = p1;
      p1 = p;
    }
    return sign * p1;
  }
  return sign * JacobiAsymptotic(n, alpha, beta, z);
}

Complex KthDerivativeJacobiPolynomial(unsigned n, double alpha, double beta, unsigned k, const Complex& z) {
  if (n < k) throw std::invalid_argument("n must be >= k");
  const double s = n + alpha + beta + 1;
  // Each derivative lowers the degree by one and raises both parameters by one. For n = 2, k = 1
  // and alpha = beta = 0, s is 3 and the factor is 6 / (2 * 2) = 1.5; times P_1(1, 1; z) = 2z that
  // is 3z, the derivative of the Legendre P_2.
  const double factor = std::tgamma(s + k) / (std::tgamma(s) * vrm::TwoToN(int(k)));
  return factor * JacobiPolynomial(n - k, alpha + k, beta + k, z);
}

Complex BesselFirstKind(double nu, const Complex& z) {
  if (z.re == 0 && z.im == 0) return Complex(0.0, 0.0);
  const Complex half = z * 0.5;
  // The series runs in powers of -(z/2)^2, each term made from the last by dividing by k(nu + k).
  // The factor (z/2)^nu is common to all terms and is applied once at the end, on the principal
  // branch of the logarithm.
  const Complex q = -(half * half);
  Complex term(1.0 / std::tgamma(nu + 1), 0.0), sum = term;
  for (int k = 1;; ++k) {
    if (k > 10000) return Complex(vrm::Nan, vrm::Nan);  // no convergence
    term = term * q / (k * (nu + k));
    sum += term;
    if (AbsSq(term) <= 1e-30) break;
  }
  return Exp(nu * Ln(half)) * sum;
}

namespace vrm {

double BesselFirstKindZero(double nu, unsigned k) {
  // Written as a negated range test so that a NaN nu is rejected as well.
  if (k == 0 || !(nu >= -1 && nu <= 5)) throw std::invalid_argument("Bessel roots only available for -1 <= nu <= 5");
  if (k <= 6) {
    const double* c = jvTables[k - 1];
    const int size = jvSizes[k - 1];
    const double x = (nu - 2) / 3;
    double t0 = 1.0, t1 = x;
    // The leading coefficient counts half, and the loop adds the rest with T_i = 2x T_(i-1) -
    // T_(i-2). For k = 2 and nu = 2, x is 0, only even coefficients count, and 8.2632 + 0.1646 -
    // 0.0118 + 0.0014 - ... gives about 8.4172.
    double sum = c[0] / 2 + c[1] * x;
    for (int i = 2; i < size; ++i) {
      const double t2 = 2 * x * t1 - t0;
      sum += c[i] * t2;
      t0 = t1;
      t1 = t2;
    }
    // The first zero falls to 0 like a square root as nu nears -1, which a polynomial fits badly;
    // the table leaves that factor out and it is restored here.
    return k == 1 ? sum * std::sqrt(1 + nu) : sum;
  }
  // McMahon's expansion
  const double b = (k + nu / 2 - 0.25) * pi;
  // Used from k = 7 on, where b is large enough for a few terms. For nu = 1/2, mu is 1, the whole
  // correction vanishes and the result is k pi, the exact zero.
  const double mu = 4 * nu * nu;
  const double t = 1 / (8 * b);
  const double t2 = t * t;
  const double t3 = t2 * t, t5 = t3 * t2, t7 = t5 * t2;
  return b - (mu - 1) * (t + (4.0 / 3.0) * (7 * mu - 31) * t3 + (32.0 / 15.0) * ((83 * mu - 982) * mu + 3779) * t5 +
                         (64.0 / 105.0) * (((6949 * mu - 153855) * mu + 1585743) * mu - 6277237) * t7);
}

std::pair<double, double> JacobiPolynomialZero(unsigned n, double alpha, double beta, unsigned k) {
  if (k == 0) throw std::invalid_argument("k must be greater than 0");
  if (n < k) throw std::invalid_argument("k must be less than n");
  if (alpha < -0.5) throw std::invalid_argument("alpha must be greater than 1/2");
  if (beta <= -1 - alpha && std::fabs(beta) > 0.5) throw std::invalid_argument("beta is out of range");
  // Zeros are counted by m from x = 1, where theta is small, so rising k gives rising x.
  const unsigned m = n - k + 1;
  const double rho = n + (alpha + beta + 1) / 2;
  const double a2 = alpha * alpha, b2 = beta * beta;
  double theta;
  // Starting guess for Newton's method. The trigonometric estimate serves all but the zeros
  // nearest x = 1; for n = 10 it covers k = 1 to 7. The others start from a Bessel zero of order
  // alpha, so alpha above 5 raises invalid_argument there.
  if (4.0 * n / 5 > k) {
    const double t = (m + alpha / 2 - 0.25) * pi / rho;
    const double tanHalf = Tan(t / 2);
    theta = t + ((0.25 - a2) / tanHalf - (0.25 - b2) * tanHalf) / (4 * rho * rho);
  } else if (alpha >= -0.5 && alpha <= 0.5 && beta >= -0.5 && beta <= 0.5) {
    const double j = BesselFirstKindZero(alpha, m);
    const double v = 1 / std::sqrt(rho * rho + (1 - a2 - 3 * b2) / 12);
    const double v2 = v * v;
    // For n = 1 and alpha = beta = 0 this gives about 1.567, against the true pi/2 = 1.571.
    theta = j * v * (1 - (j * j + a2 / 2 - 1) * (4 - a2 - 15 * b2) * v2 * v2 / 720);
  } else {
    const double j = BesselFirstKindZero(alpha, m);
    const double phi = j / rho;
    theta = phi + (a2 - 0.25) * (phi / Tan(phi) - 1) / (2 * phi * rho * rho) -
            (a2 - b2) * Tan((m + alpha / 2 - 0.25) * piHalf / rho) / (4 * rho * rho);
  }
  double s, c;
  SinCos(theta, &s, &c);
  double previousStep = Infinity;
  for (int step = 1; step <= 100; ++step) {
    const Complex x(c, 0.0);
    const Complex f = JacobiPolynomial(n, alpha, beta, x);
    // Newton's method runs in theta, so the chain rule brings in the factor -sin(theta).
    const Complex df = -s * KthDerivativeJacobiPolynomial(n, alpha, beta, 1, x);
    const double delta = (f / df).re;
    theta -= delta;
    SinCos(theta, &s, &c);
    if (std::fabs(delta / theta) < 2e-16) break;
    // After 20 steps, a correction that no longer shrinks is rounding noise, so the iteration
    // ends. The negated comparison also stops on NaN.
    if (step > 20 && !(std::fabs(delta) < previousStep)) break;
    previousStep = std::fabs(delta);
  }
  // The sine comes first and the zero itself second. The sine taken from theta stays accurate near
  // x = 1, where sqrt(1 - x * x) would lose digits.
  return {s, c};
}

std::vector<std::pair<double, double>> GaussJacobiWeights(unsigned n, double alpha, double beta) {
  std::vector<std::pair<double, double>> rule;
  if (n == 0) return rule;
  rule.reserve(n);
  const double scale = std::exp((alpha + beta + 1) * ln2) * GammaRatio(n + alpha + 1, n + alpha + beta + 1) *
                       GammaRatio(n + beta + 1, n + 1);
  for (unsigned i = 1; i <= n; ++i) {
    const std::pair<double, double> zero = JacobiPolynomialZero(n, alpha, beta, i);
    const double dp = KthDerivativeJacobiPolynomial(n, alpha, beta, 1, Complex(zero.second, 0.0)).re;
    // q squared is (1 - x^2) P_n'(x)^2, using the returned sine. For n = 1 and alpha = beta = 0,
    // scale is 2 and q is 1, so the single weight is 2, the length of [-1, 1].
    const double q = zero.first * dp;
    rule.emplace_back(zero.second, scale / (q * q));
  }
  return rule;
}

}  // namespace vrm

// ---- Self-tests ----

namespace {

void testJacobiPolynomialZero() {
  for (int j = 0; j < 25; ++j) {
    const unsigned n = 3 + 5 * j;
    std::set<int64_t> resultKeys;
    for (unsigned k = 1; k <= n; ++k) {
      const double x = vrm::JacobiPolynomialZero(n, -0.3, 1.2, k).second;
      // This is the squared modulus, so the bound 1e-22 asks for a value below 1e-11.
      const double error = AbsSq(JacobiPolynomial(n, -0.3, 1.2, Complex(x, 0.0)));
      if (error >= 1e-22) std::cout << "j = " << j << "; ix = " << k << ": too much error: " << error << "\n";
      TEST_EXPECT(error < 1e-22);
      // Truncating to a millionth gives equal keys when two starting guesses converge to the same
      // root.
      const int64_t key = int64_t(x * 1000000);
      if (resultKeys.find(key) != resultKeys.end()) std::cout << "j = " << j << "; ix = " << k << ": same root twice\n";
      TEST_EXPECT(resultKeys.find(key) == resultKeys.end());
      resultKeys.insert(key);
    }
  }
}

void testBesselZeros() {
  for (unsigned k = 1; k <= 6; ++k) {
    const double z = vrm::BesselFirstKindZero(1.3, k);
    const Complex actual = BesselFirstKind(1.3, Complex(z, 0.0));
    const double errorBound = (k <= 5 ? 1e-12 : 1e-11) * z * z;
    TEST_EXPECT(Abs(actual) <= errorBound);
  }
}

void testGaussJacobiWeights() {
  const std::vector<std::pair<double, double>> rule = vrm::GaussJacobiWeights(71, 2.1, -0.2);
  TEST_EXPECT(rule.size() >= 71);
  double sum = 0;
  // Approximates the integral of exp(-cos x) against (1 - x)^2.1 (1 + x)^-0.2 over [-1, 1]. Zeros
  // k = 57 to 71 start from Bessel zeros 15 down to 1, so both the tables and McMahon's expansion
  // are exercised.
  for (std::size_t i = 0; i < 71; ++i) sum += rule[i].second * std::exp(-vrm::Cos(vrm::Radians(rule[i].first)));
  const double errorBound = std::fabs((sum - 1.6820582023140438) / 1.6820582023140438);
  TEST_EXPECT(errorBound < 5.0e-14);
}

const TestCollector::Registrar sTestJacobiPolynomialZero("testJacobiPolynomialZero", &testJacobiPolynomialZero);
const TestCollector::Registrar sTestBesselZeros("testBesselzeros", &testBesselZeros);
const TestCollector::Registrar sTestGaussJacobiWeights("testGaussJacobiWeights", &testGaussJacobiWeights);

}  // namespace
