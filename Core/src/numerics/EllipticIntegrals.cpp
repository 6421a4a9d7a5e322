#include "EllipticIntegrals.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "NumericalMethods.h"
#include "ThreadStuff.h"
#include "Transcendental.h"

namespace {

// Bulirsch's constants (R. Bulirsch, "Numerical calculation of elliptic integrals and
// elliptic functions", Numer. Math. 7 (1965) 78-90 and 13 (1969) 305-315):
// ca, the relative agreement of the two means at which the AGM loops of cel and el2 stop;
const double ca = 0x1p-50;
// cb, a value far below ca that stands in for a vanishing intermediate.
const double cb = 0x1p-107;

inline double Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// asinh evaluated on |x|: log(x + sqrt(x^2 + 1)) cancels for large negative x.
inline double Asinh(double x) { return x < 0 ? -vrm::Asinh(-x) : vrm::Asinh(x); }

// ---- the coefficient table of el3's series branch

execute_once thirdOnce;
double thirdrb[53];  // rb[k] = 1 / (2k), the series coefficients of Bulirsch's el3 (1969)
double thirdra[53];  // ra[k] = 1 - 1 / (2k)

void InitializeThirdElliptic() {
  thirdOnce.execute([] {
    for (int k = 2; k <= 52; ++k) {
      thirdrb[k] = 0.5 / k;
      thirdra[k] = 1 - thirdrb[k];
    }
  });
}

// ---- the constants of Carlson's bounds

// B. C. Carlson, "Numerical computation of real or complex elliptic integrals", Numer.
// Algorithms 10 (1995) 13-26: the duplication stops once 4^-m Q < |A_m|, with
// Q = (3r)^(-1/6) max |A0 - x| for R_F and (r/4)^(-1/6) max |A0 - x| for R_D, r = 5e-16
// the relative error.
execute_once gQonce;
double QcRF;  // (3r)^(-1/6)
double QcRD;  // (r/4)^(-1/6)

void InitializeCarlsonConstants() {
  if (gQonce.done()) return;
  gQonce.execute([] {
    QcRF = vrm::Exp(vrm::Ln(1.5e-15) * (-1.0 / 6));
    QcRD = vrm::Exp(vrm::Ln(1.25e-16) * (-1.0 / 6));
  });
}

// The half-plane rule: an amplitude with Re(tan phi) < 0 loses the real part of its
// tangent.
void HalfPlane(Complex& s, const Complex& c) {
  // Re(s * conj(c))
  if (s.re * c.re + s.im * c.im < 0) {
    const Complex t = s / c;
    s = Complex(0, t.im) * c;
  }
}

// Carlson's R_F and R_D by duplication; F = R_F(x, y, z) and E = F - k^2/3 R_D(x, y, z).
Complex Carlson(const Complex& x0, const Complex& y0, const Complex& z0, double k2, unsigned kind) {
  InitializeCarlsonConstants();
  Complex x = x0, y = y0, z = z0;
  const Complex A0F = (x + y + z) * (1.0 / 3);
  const Complex A0D = (x + y + z * 3) * (1.0 / 5);
  Complex AF = A0F, AD = A0D;
  const double boundF =
      QcRF * QcRF * std::max({AbsSq(A0F - x), AbsSq(A0F - y), AbsSq(A0F - z)});
  const double boundD =
      QcRD * QcRD * std::max({AbsSq(A0D - x), AbsSq(A0D - y), AbsSq(A0D - z)});
  Complex sum(0, 0);
  double fourM = 1;  // 4^-m
  for (int m = 0;; ++m) {
    if (AbsSq(AF) > fourM * fourM * boundF && AbsSq(AD) > fourM * fourM * boundD) break;
    // Arguments that never meet the bounds (NaN, a vanishing mean) end here.
    if (IsNan(AF) || IsNan(AD) || m >= 100) return Complex(vrm::Nan, vrm::Nan);
    const Complex sx = Sqrt(x), sy = Sqrt(y), sz = Sqrt(z);
    const Complex lambda = sx * sy + sx * sz + sy * sz;
    sum += Complex(fourM, 0) / (sz * (z + lambda));
    x = (x + lambda) * 0.25;
    y = (y + lambda) * 0.25;
    z = (z + lambda) * 0.25;
    AF = (AF + lambda) * 0.25;
    AD = (AD + lambda) * 0.25;
    fourM *= 0.25;
  }
  // R_F
  Complex X = (A0F - x0) / (AF * (1 / fourM));
  Complex Y = (A0F - y0) / (AF * (1 / fourM));
  Complex Z = (X + Y) * -1;
  Complex XY = X * Y;
  Complex E2 = XY - Z * Z;
  Complex E3 = XY * Z;
  Complex seriesF = Complex(1, 0) - E2 * (1.0 / 10) + E3 * (1.0 / 14);
  seriesF += E2 * E2 * (1.0 / 24);
  seriesF -= E2 * E3 * (3.0 / 44);
  const Complex RF = seriesF / Sqrt(AF);
  if (kind != 2) return RF;
  // R_D
  X = (A0D - x0) / (AD * (1 / fourM));
  Y = (A0D - y0) / (AD * (1 / fourM));
  Z = (X + Y) * (-1.0 / 3);
  XY = X * Y;
  const Complex Z2 = Z * Z;
  E2 = XY - Z2 * 6;
  E3 = (XY * 3 - Z2 * 8) * Z;
  const Complex E4 = (XY - Z2) * Z2 * 3;
  const Complex E5 = XY * Z * Z2;
  Complex seriesD = Complex(1, 0) - E2 * (3.0 / 14);
  seriesD += E3 * (1.0 / 6);
  seriesD += E2 * E2 * (9.0 / 88);
  seriesD -= E4 * (3.0 / 22);
  seriesD -= E2 * E3 * (9.0 / 52);
  seriesD += E5 * (3.0 / 26);
  const Complex AD32 = AD * Sqrt(AD);
  const Complex RD = seriesD / AD32 * fourM + sum * 3;
  return RF - RD * (k2 / 3);
}

// F or E of the amplitude with sine s and cosine c by Carlson's integrals of cot phi.
Complex CarlsonOfAmplitude(const Complex& s, const Complex& c, double k2, double kp2, unsigned kind) {
  const Complex t = c / s;
  const Complex x = t * t;
  const Complex z = Complex(1, 0) + x;
  // z - k^2 = t^2 + k'^2, without the cancellation for k close to 1.
  const Complex y = x + Complex(kp2, 0);
  return Carlson(x, y, z, k2, kind);
}

}  // namespace

// ---------------------------------------------------------------------------
// Bulirsch's integrals

double BulirschCElliptic(double kc, double p, double a, double b) {
  if (std::isnan(kc + p + a + b)) return vrm::Nan;
  if (p == 0) return 0;
  if (kc == 0) {
    // k = 1: the AGM never starts. The integrand is a cos / (cos^2 + p sin^2) + b / (p cos)
    // near pi/2, so the integral diverges unless b = 0, where it has a closed form.
    if (b != 0) return (b > 0) == (p > 0) ? vrm::Infinity : -vrm::Infinity;
    if (a == 0) return 0;
    const double q = 1 - p;
    if (q == 0) return a;
    if (q > 0) {
      // For p < 0 (q > 1) the pole inside makes it a principal value, as for kc > 0.
      const double r = std::sqrt(q);
      return a * vrm::Atanh(q > 1 ? 1 / r : r) / r;
    }
    const double r = std::sqrt(-q);
    return a * vrm::Atan(r) / r;
  }
  kc = std::fabs(kc);
  double e = kc;
  double m = 1;
  if (p > 0) {
    p = std::sqrt(p);
    b = b / p;
  } else {
    double f = kc * kc;
    double q = 1 - f;
    const double g = 1 - p;
    f = f - p;
    q = q * (b - a * p);
    p = std::sqrt(f / g);
    a = (a - b) / g;
    b = -q / (g * g * p) + a * p;
  }
  for (;;) {
    const double f = a;
    a = a + b / p;
    double g = e / p;
    b = 2 * (b + f * g);
    p = g + p;
    g = m;
    m = m + kc;
    const double diff = g - kc;
    if (std::fabs(diff) <= g * ca || std::isnan(diff)) break;
    kc = 2 * std::sqrt(e);
    e = kc * m;
  }
  return vrm::piHalf * (b + a * m) / (m * (m + p));
}

double BulirschElliptic(double x, double kc, double a, double b) {
  if (std::isnan(x + kc + a + b)) return vrm::Nan;
  if (kc == 0) {
    // sqrt(1 + x^2) overflows for huge x, where x / sqrt(1 + x^2) is the sign of x.
    const double ratio = std::fabs(x) > 1e154 ? Sign(x) : x / std::sqrt(1 + x * x);
    const double log = b == 0 ? 0 : b * Asinh(x);
    return log + (a - b) * ratio;
  }
  if (kc == 1) {
    // The integrand is a cos^2 + b sin^2: ((a + b) theta + (a - b) sin theta cos theta)/2.
    const double theta = vrm::Atan(x);
    if (a == b) return a == 1 ? theta : a * theta;
    const double sinCos = std::isinf(x) ? 0.0 : x / (1 + x * x);
    return ((a + b) * theta + (a - b) * sinCos) / 2;
  }
  if (x == 0) return 0;
  if (std::isinf(x)) {
    const double complete = BulirschCElliptic(kc, 1, a, b);
    return x < 0 ? -complete : complete;
  }
  double c = x * x;
  if (std::isinf(c) && std::isfinite(kc)) {
    // |x| beyond 1.3e154: the complete integral less its piece beyond atan x. There
    // t = pi/2 - theta < 1/|x| and the integrand is b / sqrt(t^2 + kc^2) to double precision.
    const double rest = b == 0 ? 0 : b * Asinh(1 / (std::fabs(x) * std::fabs(kc)));
    const double integral = BulirschCElliptic(kc, 1, a, b) - rest;
    return x < 0 ? -integral : integral;
  }
  double d = 1 + c;
  double p = std::sqrt((1 + kc * kc * c) / d);
  d = x / d;
  c = d / (2 * p);
  const double z = a - b;
  double i = a;
  a = (a + b) / 2;
  double y = std::fabs(1 / x);
  double f = 0;
  double l = 0;
  double m = 1;
  double e, g;
  kc = std::fabs(kc);
  for (;;) {
    b = i * kc + b;
    e = m * kc;
    g = e / p;
    d = f * g + d;
    f = c;
    i = a;
    p = g + p;
    c = (d / p + c) / 2;
    g = m;
    m = kc + m;
    a = (b / m + a) / 2;
    y = -e / y + y;
    if (y == 0) y = std::sqrt(e) * cb;
    if (std::fabs(g - kc) > ca * g) {
      kc = 2 * std::sqrt(e);
      l = 2 * l;
      if (y < 0) l += 1;
    } else {
      break;
    }
  }
  if (y < 0) l += 1;
  e = (vrm::Atan(m / y) + vrm::pi * l) * a / m;
  if (x < 0) e = -e;
  // e and c carry the sign of x already; with a or b negative the integral may change sign.
  return e + c * z;
}

double BulirschThirdElliptic(double x, double kc, double p) {
  if (x == 0) return 0;
  if (std::isnan(x + kc + p)) return vrm::Nan;
  double hh = x * x;
  double f = p * hh;
  double w = 1 + f;
  if (w == 0) return vrm::Nan;  // the integrand's pole at the end
  if (p == 0) return BulirschElliptic(x, kc, 1, 1);
  if (kc == 1) {
    if (p < 0) return vrm::Nan;
    const double r = std::sqrt(p);
    return vrm::Atan(x * r) / r;
  }
  InitializeThirdElliptic();
  const double* rb = thirdrb;
  const double* ra = thirdra;
  double s = kc == 0 ? ca / (1 + std::fabs(x)) : kc;
  double t = s * s;
  double pm = t / 2;
  double e = hh * t;
  double h = 1 + hh;

  if (e < 0.1 && std::fabs(f) < 0.1 && t < 1 && std::fabs(p) < 1) {
    // Series in x^2.
    const int nd = vrm::numberBits - 2;
    const double zd = 0.5 / (nd + 1);
    double rr[vrm::numberBits];
    double sp = p + pm;
    for (int k = 2; k <= nd; ++k) {
      rr[k] = sp;
      pm = pm * t * ra[k];
      sp = sp * p + pm;
    }
    double u = sp * zd;
    double S = u;
    bool odd = true;
    for (int k = nd; k >= 2; --k) {
      u = u + (rr[k] - u) * rb[k];
      S = odd ? S * hh - u : S * hh + u;
      odd = !odd;
    }
    const double U = (u + 1) / 2;
    return (U - S * h) * std::sqrt(h) * x + U * Asinh(x);
  }

  // General branch: Bartky's transformation.
  double g = p - 1;
  if (g == 0) g = cb;
  f = p - t;
  if (f == 0) f = cb * t;
  const double am = 1 - t;
  const double ap = 1 + e;
  double r = p * h;
  double fa = g / (f * p);
  const bool bo = fa > 0;
  fa = std::fabs(fa);
  double pz = std::fabs(g * f);
  double de = std::sqrt(pz);
  double q = std::sqrt(std::fabs(p));
  pm = p - std::min(pm, 0.5);
  s = std::fabs(s);
  double y = std::fabs(x);
  double u, v, d, c, ye, z = 0, k = 0;
  if (pm >= 0) {
    u = std::sqrt(r * ap);
    v = y * de;
    if (g < 0) v = -v;
    d = 1 / q;
    c = 1;
    ye = 0;
  } else {
    u = std::sqrt(h * ap * pz);
    ye = y * q;
    v = am * ye;
    q = -de / g;
    d = -am / de;
    c = 0;
    pz = ap - r;
  }
  bool bk = false;
  if (bo) {
    r = v / u;
    z = 1;
    k = 1;
    if (pm < 0) {
      h = y * std::sqrt(h / (ap * fa));
      h = 1 / h - h;
      z = h - 2 * r;
      r = 2 + r * h;
      if (r == 0) r = cb;
      if (z == 0) z = h * cb;
      r = r / z;
      z = r;
      w = pz;
    }
    u = u / w;
    v = v / w;
  } else {
    t = u + std::fabs(v);
    bk = true;
    if (p < 0) {
      de = v / pz;
      ye = 2 * u * ye;
      u = t / pz;
      v = (-f - g * e) / t;
      t = pz * std::fabs(w);
      z = (hh * r * f - g * ap + ye) / t;
      ye = ye / t;
    } else {
      de = v / w;
      ye = 0;
      u = (e + p) / t;
      v = t / w;
      z = 1;
    }
    if (s > 1) std::swap(u, v);
  }
  y = 1 / y;
  e = s;
  double n = 1;
  t = 1;
  double l = 0;
  double m = 0;
  for (;;) {
    y = y - e / y;
    if (y == 0) y = std::sqrt(e) * cb;
    const double cPrev = c;
    c = d / q + c;
    g = e / q;
    d = 2 * (cPrev * g + d);
    q = g + q;
    g = t;
    t = s + t;
    n = 2 * n;
    m = 2 * m;
    if (bo) {
      if (z < 0) m = m + k;
      k = Sign(r);
      h = e / (u * u + v * v);
      u = u * (1 + h);
      v = v * (1 - h);
    } else {
      r = u / v;
      h = z * r;
      z = z * h;
      hh = e / v;
      if (bk) {
        de = de / u;
        ye = ye * (h + 1 / h) + de * (1 + r);
        de = de * (u - hh);
        bk = std::fabs(ye) < 1;
      }
      if (!bk) {
        const double lz = std::log(z);
        const double j = std::trunc(lz / vrm::ln2) + 1;
        z = std::exp(lz - j * vrm::ln2);
        m = m + j;
      }
    }
    if (std::fabs(g - s) > ca * g) {
      if (bo) {
        g = (1 / r - r) / 2;
        hh = u + v * g;
        h = g * u - v;
        if (hh == 0) hh = u * cb;
        if (h == 0) h = v * cb;
        z = r * h;
        r = hh / h;
      } else {
        u = u + e / u;
        v = v + hh;
      }
      s = 2 * std::sqrt(e);
      e = s * t;
      l = 2 * l;
      if (y < 0) l += 1;
    } else {
      break;
    }
  }
  if (y < 0) l += 1;
  e = (vrm::Atan(t / y) + vrm::pi * l) * (c * t + d) / (t * (t + q));
  double S;
  if (bo) {
    h = v / (t + u);
    z = 1 - r * h;
    h = r + h;
    if (z == 0) z = cb;
    if (z < 0) m = m + Sign(h);
    S = vrm::Atan(h / z) + m * vrm::pi;
  } else {
    S = bk ? Asinh(ye) / 2 : (std::log(z) + m * vrm::ln2) / 2;
  }
  const double result = (e + std::sqrt(fa) * S) / n;
  return x > 0 ? result : -result;
}

// ---------------------------------------------------------------------------
// Legendre's integrals

double LegendreEllipticF(const Moduli& moduli, vrm::Radians phi) {
  const double kc = moduli.kp;
  const double K = BulirschCElliptic(kc, 1, 1, 1);
  const double a = phi;
  if (a == vrm::piHalf) return K;
  if (a == -vrm::piHalf) return -K;
  // Near a pole of tan, integrate from the pole; with kc = 0 the direct form is exact.
  if (vrm::piHalf - std::fabs(a) < 0.01 && kc != 0) {
    const double v = K - BulirschElliptic(1 / (kc * vrm::Tan(std::fabs(a))), kc, 1, 1);
    return a < 0 ? -v : v;
  }
  return BulirschElliptic(vrm::Tan(phi), kc, 1, 1);
}

double LegendreEllipticE(const Moduli& moduli, vrm::Radians phi) {
  const double kc = moduli.kp;
  const double a = phi;
  if (a == vrm::piHalf || a == -vrm::piHalf) {
    const double E = BulirschCElliptic(kc, 1, 1, kc * kc);
    return a < 0 ? -E : E;
  }
  return BulirschElliptic(vrm::Tan(phi), kc, 1, kc * kc);
}

double LegendreEllipticPi(const Moduli& moduli, double n, vrm::Radians phi) {
  const double kc = moduli.kp;
  const double a = phi;
  if (a == vrm::piHalf || a == -vrm::piHalf) {
    const double P = BulirschCElliptic(kc, n + 1, 1, 1);
    return a < 0 ? -P : P;
  }
  return BulirschThirdElliptic(vrm::Tan(phi), kc, n + 1);
}

// ---------------------------------------------------------------------------
// Complex amplitude

Complex ComplexElliptic(Complex s, Complex c, const Moduli& moduli, unsigned kind) {
  const double k2 = moduli.k * moduli.k;
  const double kp = moduli.kp;
  if (AbsSq(s) < 1e-16) return kind == 2 ? s : s / c;
  if (AbsSq(c) < 1e-24) {
    const double complete =
        kind == 2 ? BulirschCElliptic(kp, 1, 1, kp * kp) : BulirschCElliptic(kp, 1, 1, 1);
    return Complex(complete, 0);
  }
  const Complex sc = s * c;
  if ((AbsSq(c) < 0.5 || 1 - k2 < 1e-5) && std::fabs(sc.re) > 1e-8 && kp != 0) {
    // The complementary amplitude psi, with F(phi) + F(psi) = K (useless at k = 1,
    // where K is infinite).
    const Complex delta = Sqrt(c * c + s * s * (kp * kp));
    const Complex sinPsi = c / delta;
    const Complex cosPsi = s * kp / delta;
    const Complex I = CarlsonOfAmplitude(sinPsi, cosPsi, k2, kp * kp, kind);
    const Complex complete = ComplexElliptic(Complex(1, 0), Complex(0, 0), moduli, kind);
    if (kind == 2) return complete - I + s * sinPsi * k2;
    return complete - I;
  }
  return CarlsonOfAmplitude(s, c, k2, kp * kp, kind);
}

Complex LegendreEllipticF(const Complex& s, const Complex& c, const Moduli& moduli) {
  Complex ss = s;
  HalfPlane(ss, c);
  return ComplexElliptic(ss, c, moduli, 1);
}

Complex LegendreEllipticE(const Complex& s, const Complex& c, const Moduli& moduli) {
  Complex ss = s;
  HalfPlane(ss, c);
  return ComplexElliptic(ss, c, moduli, 2);
}

namespace {

// The real amplitude in [-pi/2, pi/2] whose F (kind 1) or E (kind 2) is value, NaN
// when there is none.
double RealAmplitude(double value, const Moduli& moduli, unsigned kind) {
  class Integral : public ScalarFunction {
   public:
    Integral(const Moduli& m, unsigned kind, double value) : fModuli(m), fKind(kind), fValue(value) {}
    double operator()(double phi) const override {
      return (fKind == 2 ? LegendreEllipticE(fModuli, phi) : LegendreEllipticF(fModuli, phi)) - fValue;
    }

   private:
    const Moduli& fModuli;
    unsigned fKind;
    double fValue;
  } f(moduli, kind, value);
  const double fLo = f(-vrm::piHalf), fHi = f(vrm::piHalf);
  if (!(fLo * fHi <= 0)) return vrm::Nan;
  double phi = Root(-vrm::piHalf, vrm::Nan, vrm::piHalf, 1e-15, f, fLo, fHi);
  // Polish with Newton's steps on the amplitude itself.
  const double k2 = moduli.k * moduli.k;
  for (int i = 0; i < 2 && std::fabs(phi) < vrm::piHalf; ++i) {
    const double sine = vrm::Sin(phi);
    const double delta = std::sqrt(1 - k2 * sine * sine);
    const double next = phi - (kind == 2 ? f(phi) / delta : f(phi) * delta);
    if (!(std::fabs(next) <= vrm::piHalf)) break;
    phi = next;
  }
  return phi;
}

// Jacobi's sn, cn and dn of a real argument by the arithmetic-geometric mean.
void Jacobi(double u, double k, double kp, double& sn, double& cn, double& dn) {
  if (k == 0) {
    vrm::SinCos(u, &sn, &cn);
    dn = 1;
    return;
  }
  if (kp == 0) {
    sn = vrm::Tanh(u);
    cn = dn = 1 / vrm::Cosh(u);
    return;
  }
  double a[40], c[40];
  a[0] = 1;
  double b = kp;
  c[0] = k;
  int n = 0;
  while (n < 38 && std::fabs(c[n]) > 0x1p-53 * a[n]) {
    a[n + 1] = (a[n] + b) / 2;
    c[n + 1] = (a[n] - b) / 2;
    b = std::sqrt(a[n] * b);
    ++n;
  }
  double phi = vrm::TwoToX(n) * a[n] * u;
  double previous = phi;
  for (int i = n; i > 0; --i) {
    previous = phi;
    phi = (phi + vrm::Asin(c[i] / a[i] * vrm::Sin(phi))) / 2;
  }
  vrm::SinCos(phi, &sn, &cn);
  dn = n > 0 ? cn / vrm::Cos(previous - phi) : 1;
}

// tan am(u + iv) = sn / cn of a complex argument by the addition formulas.
Complex TanAmplitude(const Complex& f, const Moduli& moduli) {
  double s, c, d, s1, c1, d1;
  Jacobi(f.re, moduli.k, moduli.kp, s, c, d);
  Jacobi(f.im, moduli.kp, moduli.k, s1, c1, d1);
  return Complex(s * d1, c * d * s1 * c1) / Complex(c * c1, -s * d * s1 * d1);
}

// Damped Newton's method on the amplitude itself for E(phi) = e, from phi = e; the
// tangent of the amplitude, NaN when it does not converge.
Complex TanAmplitudeOfE(const Complex& e, const Moduli& moduli) {
  const double k2 = moduli.k * moduli.k;
  auto residual = [&](const Complex& phi) {
    Complex s, c;
    SinCos(phi, &s, &c);
    HalfPlane(s, c);
    return ComplexElliptic(s, c, moduli, 2) - e;
  };
  Complex phi = e;
  Complex r = residual(phi);
  for (int i = 0; i < 100 && !IsNan(r); ++i) {
    if (AbsSq(r) <= 1e-30 * std::max(1.0, AbsSq(e))) break;
    const Complex sine = Sin(phi);
    const Complex root = Sqrt(Complex(1, 0) - sine * sine * k2);
    Complex step = r / root;
    // Halve the step until the residual shrinks.
    for (int j = 0; j < 30; ++j, step *= 0.5) {
      const Complex next = phi - step;
      const Complex rn = residual(next);
      if (AbsSq(rn) < AbsSq(r)) {
        phi = next;
        r = rn;
        break;
      }
      if (j == 29) return Complex(vrm::Nan, vrm::Nan);
    }
  }
  if (!(AbsSq(r) <= 1e-20 * std::max(1.0, AbsSq(e)))) return Complex(vrm::Nan, vrm::Nan);
  Complex s, c;
  SinCos(phi, &s, &c);
  return s / c;
}

// The integral of the given kind of the amplitude with sine s and cosine c, in the
// half-plane Re(tan phi) >= 0 and with its imaginary part made non-negative: the
// value the inverses solve for.
Complex FoldedIntegral(Complex s, const Complex& c, const Moduli& moduli, unsigned kind) {
  HalfPlane(s, c);
  const Complex value = ComplexElliptic(s, c, moduli, kind);
  return Complex(value.re, std::fabs(value.im));
}

bool CloseTo(const Complex& value, const Complex& target, double relative) {
  return AbsSq(value - target) <= relative * relative * std::max(1.0, AbsSq(target));
}

// Whether tan phi = t is an amplitude of the target, through the forward integral.
bool SolvesTarget(const Complex& t, const Complex& target, const Moduli& moduli, unsigned kind) {
  if (IsNan(t)) return false;
  const Complex c = Complex(1, 0) / Sqrt(Complex(1, 0) + t * t);
  return CloseTo(FoldedIntegral(t * c, c, moduli, kind), target, 1e-10);
}

// Newton's steps on the amplitude phi for one target, with a difference quotient as
// the derivative (it follows whichever branch the integral takes) and halved steps
// until the residual shrinks. True when the residual falls within `relative`.
bool NewtonOnAmplitude(Complex& phi, const Complex& target, const Moduli& moduli, unsigned kind,
                       double relative) {
  auto value = [&](const Complex& p) {
    Complex s, c;
    SinCos(p, &s, &c);
    return FoldedIntegral(s, c, moduli, kind);
  };
  Complex r = value(phi) - target;
  for (int i = 0; i < 40 && !IsNan(r); ++i) {
    if (CloseTo(r + target, target, relative)) return true;
    const Complex h(1e-7 * std::max(1.0, Abs(phi)), 0);
    const Complex slope = (value(phi + h) - value(phi)) / h;
    Complex step = r / slope;
    bool shrank = false;
    for (int j = 0; j < 30 && !shrank; ++j, step *= 0.5) {
      const Complex next = phi - step;
      const Complex rn = value(next) - target;
      if (AbsSq(rn) < AbsSq(r)) {
        phi = next;
        r = rn;
        shrank = true;
      }
    }
    if (!shrank) break;
  }
  return !IsNan(r) && CloseTo(r + target, target, relative);
}

// Follows the amplitude phi of the target `from` to that of the target `to` in stages
// along the segment between them, each stage starting from the amplitude of the one
// before; a stage that fails is split in two. False when a stage cannot be solved.
bool ContinueAmplitude(Complex& phi, const Complex& from, const Complex& to, const Moduli& moduli, unsigned kind) {
  double reached = 0, stage = 0.125;
  while (reached < 1) {
    const double next = std::min(1.0, reached + stage);
    Complex trial = phi;
    if (NewtonOnAmplitude(trial, from + (to - from) * next, moduli, kind, next == 1 ? 1e-13 : 1e-8)) {
      phi = trial;
      reached = next;
      stage = std::min(2 * stage, 0.25);
    } else if ((stage *= 0.5) < 0x1p-14) {
      return false;
    }
  }
  return true;
}

// The tangent of the amplitude of a target that Newton's steps from a fixed start
// miss, continued from the amplitude 0 of the target 0: straight, or by way of the
// target's imaginary or real part where the straight path passes a point where the
// integral's derivative vanishes. NaN when no path reaches the target.
Complex ContinuedTanAmplitude(const Complex& target, const Moduli& moduli, unsigned kind) {
  const Complex zero(0, 0);
  const Complex ways[] = {target, Complex(0, target.im), Complex(target.re, 0)};
  for (const Complex& way : ways) {
    Complex phi = zero;
    if (!ContinueAmplitude(phi, zero, way, moduli, kind)) continue;
    if (way != target && !ContinueAmplitude(phi, way, target, moduli, kind)) continue;
    Complex s, c;
    SinCos(phi, &s, &c);
    const Complex t = s / c;
    if (SolvesTarget(t, target, moduli, kind)) return t;
  }
  return Complex(vrm::Nan, vrm::Nan);
}

// Newton's method for the amplitude whose integral of the given kind is the target;
// NaN unless the forward integral of the answer gives the target.
Complex InverseLegendre(const Complex& target, const Moduli& moduli, unsigned kind) {
  if (IsNan(target)) return Complex(vrm::Nan, vrm::Nan);
  const double k2 = moduli.k * moduli.k;
  const double kp2 = moduli.kp * moduli.kp;
  auto residual = [&](const Complex& s, const Complex& c) {
    return FoldedIntegral(s, c, moduli, kind) - target;
  };
  // sqrt(1 - k^2 sin^2), written both ways: 1/F' and E'.
  auto deltaOfCos = [&](const Complex& c) { return Sqrt(c * c * k2 + Complex(kp2, 0)); };
  auto deltaOfSin = [&](const Complex& s) { return Sqrt(Complex(1, 0) - s * s * k2); };
  // The change of the amplitude for a residual r: r / F' or r / E'.
  auto dPhi = [&](const Complex& r, const Complex& root) { return kind == 2 ? r / root : r * root; };

  Complex phi, s, c;
  int steps = 2;
  if (kind == 2) {
    phi = target;  // the step from phi = 0, where E vanishes
    steps = 1;
  } else {
    phi = target * (1 / std::sqrt(AbsSq(target)));
  }
  SinCos(phi, &s, &c);
  for (int i = 0; i < steps; ++i) {
    phi -= dPhi(residual(s, c), deltaOfCos(c));
    SinCos(phi, &s, &c);
  }
  double previous = vrm::Infinity;
  // The residual of the amplitude the steps end on, when the loop ends before moving it.
  Complex last(vrm::Nan, vrm::Nan);
  for (int count = 2; count < 100; ++count) {
    const Complex r = residual(s, c);
    const bool refineSine = AbsSq(s * s - Complex(1, 0)) < 0.25;
    const Complex correction =
        refineSine ? dPhi(r, deltaOfSin(s)) * c : dPhi(r, deltaOfCos(c)) * s * -1;
    const double N = AbsSq(correction);
    if (N == 0 || std::isnan(N) || (!(N < previous) && (previous < 1e-18 || count > 6))) {
      last = r;
      break;
    }
    previous = N;
    if (refineSine) {
      s -= correction;
      c = Sqrt(Complex(1, 0) - s * s);
    } else {
      c -= correction;
      s = Sqrt(Complex(1, 0) - c * c);
    }
  }
  const Complex newton = s / c;
  // SolvesTarget integrates the same amplitude again, scaled to s^2 + c^2 = 1, which moves its
  // residual by rounding only: a residual far inside its bound passes it as well.
  if (std::isfinite(AbsSq(newton)) && CloseTo(last + target, target, 1e-12)) return newton;
  if (SolvesTarget(newton, target, moduli, kind)) return newton;
  // Newton's steps overshoot where the integral bends strongly (an amplitude near
  // pi/2 for a large modulus) and can settle on a wrong amplitude. A real target
  // has a real amplitude: find it by bracketing instead.
  if (target.im == 0) {
    const vrm::Radians amplitude = RealAmplitude(target.re, moduli, kind);
    if (!std::isnan(amplitude)) {
      double sine, cosine;
      vrm::SinCos(amplitude, &sine, &cosine);
      const Complex t = Complex(sine, 0) / Complex(cosine, 0);
      if (SolvesTarget(t, target, moduli, kind)) return t;
    }
  }
  const Complex t = kind == 1 ? TanAmplitude(target, moduli) : TanAmplitudeOfE(target, moduli);
  if (SolvesTarget(t, target, moduli, kind)) return t;
  return ContinuedTanAmplitude(target, moduli, kind);
}

}  // namespace

Complex InverseLegendreF(const Complex& f, const Moduli& moduli) {
  if (f.re == 0 && f.im == 0) return Complex(0, 0);
  if (f.re == 0 && f.im > 0) {
    // On the imaginary axis, by Jacobi's imaginary transformation: F(i psi, k) =
    // i F(theta, k') with sinh psi = tan theta, so tan(i psi) = i sin theta.
    const Complex t = InverseLegendre(Complex(f.im, 0), Moduli(moduli.kp, moduli.k), 1);
    if (std::isnan(t.re)) return Complex(vrm::Nan, vrm::Nan);
    return Complex(0, std::isinf(t.re) ? 1.0 : t.re / std::sqrt(1 + t.re * t.re));
  }
  // Beside the edge Re f = K, where the amplitude's real part is pi/2, Newton's steps settle on
  // the mirror amplitude across it, or on none, and the folded check cannot tell the two apart.
  // There F(phi) = K - F(psi) with tan psi = 1 / (k' tan phi) moves the target beside the
  // imaginary axis: conj(K - f) is the integral of conj(psi), whose amplitude lies in the first
  // quadrant as phi's does, and tan phi = 1 / (k' conj(tan conj(psi))).
  // A target rounded a few ulps beyond the edge is on it.
  const double K = BulirschCElliptic(moduli.kp, 1, 1, 1);
  const double d = K - f.re;
  if (f.im > 0 && d >= -8 * vrm::granularity * K && d < f.im && d < 1e-3 && moduli.kp > 0) {
    const Complex u = InverseLegendreF(Complex(std::fmax(d, 0.0), f.im), moduli);
    if (IsNan(u)) return Complex(vrm::Nan, vrm::Nan);
    const Complex t = Complex(1, 0) / (Conj(u) * moduli.kp);
    return Complex(t.re == 0 ? 0.0 : t.re, t.im);  // no negative zero on the edge itself
  }
  return InverseLegendre(f, moduli, 1);
}

Complex InverseLegendreE(const Complex& e, const Moduli& moduli) { return InverseLegendre(e, moduli, 2); }

Complex InverseDixonEllipticSM(const Complex& z, const Moduli& moduli) {
  // Dixon's sm reduces to Legendre's first kind with k = sin 75 degrees:
  // sm^-1(z) = F(phi, k) / (4^(1/3) 3^(1/4)), with cos phi and sin phi from z below.
  static const double sqrt3 = 1.7320508075688772;               // 3^(1/2)
  static const double fourthRoot3 = 1.3160740129524924;         // 3^(1/4)
  static const double cubeRoot2 = vrm::Exp(vrm::Ln(2) / 3);     // 2^(1/3)
  static const double sixthRoot2 = vrm::Exp(vrm::Ln(2) / 6);    // 2^(1/6)
  static const double thirdRoot4 = vrm::Exp(vrm::Ln(4) / 3);    // 4^(1/3)
  static const double denom = 1 / (thirdRoot4 * fourthRoot3);  // 1 / (4^(1/3) 3^(1/4))
  const Complex z2 = z * z;
  // sm^-1(0) = 0; the formulas below meet infinity over infinity there.
  if (AbsSq(z2) == 0) return Complex(0, 0);
  const Complex w = Exp(Ln(Complex(1, 0) - z2 * z) * (1.0 / 3));
  const Complex d = w / z2;
  const Complex D = d * 2 + Complex(cubeRoot2, 0);
  const Complex Q = D + Complex(cubeRoot2 * sqrt3, 0);
  const Complex c = (D - Complex(cubeRoot2 * sqrt3, 0)) / Q;
  Complex s = Sqrt(D) * (2 * fourthRoot3 * sixthRoot2) / Q;
  HalfPlane(s, c);
  const Complex F = ComplexElliptic(s, c, moduli, 1);
  return Complex(F.re, std::fabs(F.im)) * denom;
}

// Bulirsch's el2 with a = b = 1 keeps a - b = 0, so its terms in c, d, f and p add nothing;
// a, b, m, kc and the stop follow from kc alone. The steps are those of BulirschElliptic.
FirstKindOfOneComplement::FirstKindOfOneComplement(double kc) : fKc(kc) {
  if (!(std::isfinite(kc) && kc != 0 && std::fabs(kc) != 1)) return;
  double a = 1, b = 1, i = 1, m = 1;
  kc = std::fabs(kc);
  for (int k = 0; k < kMaxSteps; ++k) {
    b = i * kc + b;
    const double e = m * kc;
    i = a;
    const double g = m;
    m = kc + m;
    a = (b / m + a) / 2;
    fE[k] = e;
    fVanishing[k] = std::sqrt(e) * cb;
    if (!(std::fabs(g - kc) > ca * g)) {
      fSteps = k + 1;
      fA = a;
      fM = m;
      return;
    }
    kc = 2 * std::sqrt(e);
  }
}

double FirstKindOfOneComplement::operator()(double x) const {
  // Infinities and NaNs go the general way; so does an x whose square overflows, which
  // BulirschElliptic answers in its limit form.
  if (fSteps == 0 || !std::isfinite(x * x)) return BulirschElliptic(x, fKc, 1, 1);
  if (x == 0) return 0;
  double y = std::fabs(1 / x), l = 0;
  const int last = fSteps - 1;
  for (int k = 0; k < last; ++k) {
    y = -fE[k] / y + y;
    if (y == 0) y = fVanishing[k];
    l = 2 * l;
    if (y < 0) l += 1;
  }
  y = -fE[last] / y + y;
  if (y == 0) y = fVanishing[last];
  if (y < 0) l += 1;
  const double e = (vrm::Atan(fM / y) + vrm::pi * l) * fA / fM;
  return x < 0 ? -e : e;
}

void FirstKindOfOneComplement::Pair(const FirstKindOfOneComplement& c0, double x0, const FirstKindOfOneComplement& c1,
                                    double x1, double* f0, double* f1) {
  const auto plain = [](double x) { return x != 0 && std::isfinite(x * x); };
  if (c0.fSteps == 0 || c1.fSteps == 0 || !plain(x0) || !plain(x1)) {
    *f0 = c0(x0);
    *f1 = c1(x1);
    return;
  }
  // SSE2 lanes: each lane's divisions and sums are the scalar ones; a lane whose steps are
  // done keeps its y and l.
  const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1), sign = _mm_set1_pd(-0.0);
  __m128d y = _mm_andnot_pd(sign, _mm_div_pd(one, _mm_set_pd(x1, x0))), l = zero;
  const int last0 = c0.fSteps - 1, last1 = c1.fSteps - 1, last = std::max(last0, last1);
  const auto lanes = [](bool lane0, bool lane1) {
    return _mm_castsi128_pd(_mm_set_epi64x(lane1 ? -1 : 0, lane0 ? -1 : 0));
  };
  for (int k = 0; k <= last; ++k) {
    const bool on0 = k <= last0, on1 = k <= last1;
    const __m128d on = lanes(on0, on1);
    const __m128d e = _mm_set_pd(on1 ? -c1.fE[k] : -1, on0 ? -c0.fE[k] : -1);
    const __m128d stepped = _mm_add_pd(_mm_div_pd(e, y), y);
    y = _mm_or_pd(_mm_andnot_pd(on, y), _mm_and_pd(on, stepped));
    const __m128d vanished = _mm_and_pd(on, _mm_cmpeq_pd(y, zero));
    if (_mm_movemask_pd(vanished)) {
      const __m128d stand = _mm_set_pd(on1 ? c1.fVanishing[k] : 0, on0 ? c0.fVanishing[k] : 0);
      y = _mm_or_pd(_mm_andnot_pd(vanished, y), _mm_and_pd(vanished, stand));
    }
    l = _mm_add_pd(l, _mm_and_pd(lanes(k < last0, k < last1), l));
    l = _mm_add_pd(l, _mm_and_pd(_mm_and_pd(on, _mm_cmplt_pd(y, zero)), one));
  }
  // The two arctangents and the closing products side by side too; y is never NaN here.
  const __m128d m = _mm_set_pd(c1.fM, c0.fM);
  const __m128d angle = _mm_add_pd(vrm::AtanLanes(_mm_div_pd(m, y)), _mm_mul_pd(_mm_set1_pd(vrm::pi), l));
  double e[2];
  _mm_storeu_pd(e, _mm_div_pd(_mm_mul_pd(angle, _mm_set_pd(c1.fA, c0.fA)), m));
  *f0 = x0 < 0 ? -e[0] : e[0];
  *f1 = x1 < 0 ? -e[1] : e[1];
}
