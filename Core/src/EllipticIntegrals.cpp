#include "EllipticIntegrals.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "NumericalMethods.h"
#include "ThreadStuff.h"
#include "Transcendental.h"

namespace {

const double ca = 0x1p-50;   // convergence tolerance of the AGM loops
const double cb = 0x1p-107;  // stands in for a vanishing intermediate

inline double Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// asinh evaluated on |x|: log(x + sqrt(x^2 + 1)) cancels for large negative x.
inline double Asinh(double x) { return x < 0 ? -vrm::Asinh(-x) : vrm::Asinh(x); }

// ---- the coefficient table of el3's series branch

execute_once thirdOnce;
double thirdrb[53];
double thirdra[53];

void InitializeThirdElliptic() {
  thirdOnce.execute([] {
    for (int k = 2; k <= 52; ++k) {
      thirdrb[k] = 0.5 / k;
      thirdra[k] = 1 - thirdrb[k];
    }
  });
}

// ---- the constants of Carlson's bounds

execute_once gQonce;
double QcRF;
double QcRD;

void InitializeCarlsonConstants() {
  if (gQonce.done()) return;
  gQonce.execute([] {
    QcRF = vrm::Exp(vrm::Ln(1.5e-15) * (-1.0 / 6));
    QcRD = vrm::Exp(vrm::Ln(1.25e-16) * (-1.0 / 6));
  });
}

// ---- complex helpers

inline Complex Mul(const Complex& z, double s) { return Complex(z.re * s, z.im * s); }
inline Complex CMul(const Complex& a, const Complex& b) {
  return Complex(a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re);
}
inline Complex CAdd(const Complex& a, const Complex& b) { return Complex(a.re + b.re, a.im + b.im); }
inline Complex CSub(const Complex& a, const Complex& b) { return Complex(a.re - b.re, a.im - b.im); }
inline double Norm(const Complex& z) { return z.re * z.re + z.im * z.im; }
inline bool IsNan(const Complex& z) { return std::isnan(z.re) || std::isnan(z.im); }

// w / z; a vanishing z gives infinities with the signs of w's parts (0 for a zero
// imaginary part).
Complex CDiv(const Complex& w, const Complex& z) {
  const double d = Norm(z);
  if (d == 0) {
    const double re = std::signbit(w.re) ? -vrm::Infinity : vrm::Infinity;
    const double im = w.im == 0 ? 0.0 : (w.im < 0 ? -vrm::Infinity : vrm::Infinity);
    return Complex(re, im);
  }
  return Complex((w.re * z.re + w.im * z.im) / d, (w.im * z.re - w.re * z.im) / d);
}

// The half-plane rule: an amplitude with Re(tan phi) < 0 loses the real part of its
// tangent.
void HalfPlane(Complex& s, const Complex& c) {
  // Re(s * conj(c))
  if (s.re * c.re + s.im * c.im < 0) {
    const Complex t = CDiv(s, c);
    s = CMul(Complex(0, t.im), c);
  }
}

// Carlson's R_F and R_D by duplication; F = R_F(x, y, z) and E = F - k^2/3 R_D(x, y, z).
Complex Carlson(const Complex& x0, const Complex& y0, const Complex& z0, double k2, unsigned kind) {
  InitializeCarlsonConstants();
  Complex x = x0, y = y0, z = z0;
  const Complex A0F = Mul(CAdd(CAdd(x, y), z), 1.0 / 3);
  const Complex A0D = Mul(CAdd(CAdd(x, y), Mul(z, 3)), 1.0 / 5);
  Complex AF = A0F, AD = A0D;
  const double boundF =
      QcRF * QcRF * std::max({Norm(CSub(A0F, x)), Norm(CSub(A0F, y)), Norm(CSub(A0F, z))});
  const double boundD =
      QcRD * QcRD * std::max({Norm(CSub(A0D, x)), Norm(CSub(A0D, y)), Norm(CSub(A0D, z))});
  Complex sum(0, 0);
  double fourM = 1;  // 4^-m
  for (int m = 0;; ++m) {
    if (Norm(AF) > fourM * fourM * boundF && Norm(AD) > fourM * fourM * boundD) break;
    // Arguments that never meet the bounds (NaN, a vanishing mean) end here.
    if (IsNan(AF) || IsNan(AD) || m >= 100) return Complex(vrm::Nan, vrm::Nan);
    const Complex sx = Sqrt(x), sy = Sqrt(y), sz = Sqrt(z);
    const Complex lambda = CAdd(CAdd(CMul(sx, sy), CMul(sx, sz)), CMul(sy, sz));
    sum = CAdd(sum, CDiv(Complex(fourM, 0), CMul(sz, CAdd(z, lambda))));
    x = Mul(CAdd(x, lambda), 0.25);
    y = Mul(CAdd(y, lambda), 0.25);
    z = Mul(CAdd(z, lambda), 0.25);
    AF = Mul(CAdd(AF, lambda), 0.25);
    AD = Mul(CAdd(AD, lambda), 0.25);
    fourM *= 0.25;
  }
  // R_F
  Complex X = CDiv(CSub(A0F, x0), Mul(AF, 1 / fourM));
  Complex Y = CDiv(CSub(A0F, y0), Mul(AF, 1 / fourM));
  Complex Z = Mul(CAdd(X, Y), -1);
  Complex XY = CMul(X, Y);
  Complex E2 = CSub(XY, CMul(Z, Z));
  Complex E3 = CMul(XY, Z);
  Complex seriesF = CAdd(CSub(Complex(1, 0), Mul(E2, 1.0 / 10)), Mul(E3, 1.0 / 14));
  seriesF = CAdd(seriesF, Mul(CMul(E2, E2), 1.0 / 24));
  seriesF = CSub(seriesF, Mul(CMul(E2, E3), 3.0 / 44));
  const Complex RF = CDiv(seriesF, Sqrt(AF));
  if (kind != 2) return RF;
  // R_D
  X = CDiv(CSub(A0D, x0), Mul(AD, 1 / fourM));
  Y = CDiv(CSub(A0D, y0), Mul(AD, 1 / fourM));
  Z = Mul(CAdd(X, Y), -1.0 / 3);
  XY = CMul(X, Y);
  const Complex Z2 = CMul(Z, Z);
  E2 = CSub(XY, Mul(Z2, 6));
  E3 = CMul(CSub(Mul(XY, 3), Mul(Z2, 8)), Z);
  const Complex E4 = Mul(CMul(CSub(XY, Z2), Z2), 3);
  const Complex E5 = CMul(CMul(XY, Z), Z2);
  Complex seriesD = CSub(Complex(1, 0), Mul(E2, 3.0 / 14));
  seriesD = CAdd(seriesD, Mul(E3, 1.0 / 6));
  seriesD = CAdd(seriesD, Mul(CMul(E2, E2), 9.0 / 88));
  seriesD = CSub(seriesD, Mul(E4, 3.0 / 22));
  seriesD = CSub(seriesD, Mul(CMul(E2, E3), 9.0 / 52));
  seriesD = CAdd(seriesD, Mul(E5, 3.0 / 26));
  const Complex AD32 = CMul(AD, Sqrt(AD));
  const Complex RD = CAdd(Mul(CDiv(seriesD, AD32), fourM), Mul(sum, 3));
  return CSub(RF, Mul(RD, k2 / 3));
}

// F or E of the amplitude with sine s and cosine c by Carlson's integrals of cot phi.
Complex CarlsonOfAmplitude(const Complex& s, const Complex& c, double k2, double kp2, unsigned kind) {
  const Complex t = CDiv(c, s);
  const Complex x = CMul(t, t);
  const Complex z = CAdd(Complex(1, 0), x);
  // z - k^2 = t^2 + k'^2, without the cancellation for k close to 1.
  const Complex y = CAdd(x, Complex(kp2, 0));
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
  if (Norm(s) < 1e-16) return kind == 2 ? s : CDiv(s, c);
  if (Norm(c) < 1e-24) {
    const double complete =
        kind == 2 ? BulirschCElliptic(kp, 1, 1, kp * kp) : BulirschCElliptic(kp, 1, 1, 1);
    return Complex(complete, 0);
  }
  const Complex sc = CMul(s, c);
  if ((Norm(c) < 0.5 || 1 - k2 < 1e-5) && std::fabs(sc.re) > 1e-8 && kp != 0) {
    // The complementary amplitude psi, with F(phi) + F(psi) = K (useless at k = 1,
    // where K is infinite).
    const Complex delta = Sqrt(CAdd(CMul(c, c), Mul(CMul(s, s), kp * kp)));
    const Complex sinPsi = CDiv(c, delta);
    const Complex cosPsi = CDiv(Mul(s, kp), delta);
    const Complex I = CarlsonOfAmplitude(sinPsi, cosPsi, k2, kp * kp, kind);
    const Complex complete = ComplexElliptic(Complex(1, 0), Complex(0, 0), moduli, kind);
    if (kind == 2) return CAdd(CSub(complete, I), Mul(CMul(s, sinPsi), k2));
    return CSub(complete, I);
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
  return CDiv(Complex(s * d1, c * d * s1 * c1), Complex(c * c1, -s * d * s1 * d1));
}

// Damped Newton's method on the amplitude itself for E(phi) = e, from phi = e; the
// tangent of the amplitude, NaN when it does not converge.
Complex TanAmplitudeOfE(const Complex& e, const Moduli& moduli) {
  const double k2 = moduli.k * moduli.k;
  auto residual = [&](const Complex& phi) {
    Complex s, c;
    SinCos(phi, &s, &c);
    HalfPlane(s, c);
    return CSub(ComplexElliptic(s, c, moduli, 2), e);
  };
  Complex phi = e;
  Complex r = residual(phi);
  for (int i = 0; i < 100 && !IsNan(r); ++i) {
    if (Norm(r) <= 1e-30 * std::max(1.0, Norm(e))) break;
    const Complex sine = Sin(phi);
    const Complex root = Sqrt(CSub(Complex(1, 0), Mul(CMul(sine, sine), k2)));
    Complex step = CDiv(r, root);
    // Halve the step until the residual shrinks.
    for (int j = 0; j < 30; ++j, step = Mul(step, 0.5)) {
      const Complex next = CSub(phi, step);
      const Complex rn = residual(next);
      if (Norm(rn) < Norm(r)) {
        phi = next;
        r = rn;
        break;
      }
      if (j == 29) return Complex(vrm::Nan, vrm::Nan);
    }
  }
  if (!(Norm(r) <= 1e-20 * std::max(1.0, Norm(e)))) return Complex(vrm::Nan, vrm::Nan);
  Complex s, c;
  SinCos(phi, &s, &c);
  return CDiv(s, c);
}

// Newton's method for the amplitude whose integral of the given kind is the target.
Complex InverseLegendre(const Complex& target, const Moduli& moduli, unsigned kind) {
  const double k2 = moduli.k * moduli.k;
  const double kp2 = moduli.kp * moduli.kp;
  auto integral = [&](const Complex& s, const Complex& c) {
    Complex ss = s;
    HalfPlane(ss, c);
    return ComplexElliptic(ss, c, moduli, kind);
  };
  auto residual = [&](const Complex& value) {
    return Complex(value.re - target.re, std::fabs(value.im) - target.im);
  };
  // sqrt(1 - k^2 sin^2), written both ways: 1/F' and E'.
  auto deltaOfCos = [&](const Complex& c) { return Sqrt(CAdd(Mul(CMul(c, c), k2), Complex(kp2, 0))); };
  auto deltaOfSin = [&](const Complex& s) { return Sqrt(CSub(Complex(1, 0), Mul(CMul(s, s), k2))); };
  // The change of the amplitude for a residual r: r / F' or r / E'.
  auto dPhi = [&](const Complex& r, const Complex& root) { return kind == 2 ? CDiv(r, root) : CMul(r, root); };

  Complex phi, s, c;
  int steps = 2;
  if (kind == 2) {
    phi = target;  // the step from phi = 0, where E vanishes
    steps = 1;
  } else {
    phi = Mul(target, 1 / std::sqrt(Norm(target)));
  }
  SinCos(phi, &s, &c);
  for (int i = 0; i < steps; ++i) {
    phi = CSub(phi, dPhi(residual(integral(s, c)), deltaOfCos(c)));
    SinCos(phi, &s, &c);
  }
  double previous = vrm::Infinity;
  for (int count = 2; count < 100; ++count) {
    const Complex r = residual(integral(s, c));
    const bool refineSine = Norm(CSub(CMul(s, s), Complex(1, 0))) < 0.25;
    const Complex correction =
        refineSine ? CMul(dPhi(r, deltaOfSin(s)), c) : Mul(CMul(dPhi(r, deltaOfCos(c)), s), -1);
    const double N = Norm(correction);
    if (N == 0 || std::isnan(N)) break;
    if (!(N < previous) && (previous < 1e-18 || count > 6)) break;
    previous = N;
    if (refineSine) {
      s = CSub(s, correction);
      c = Sqrt(CSub(Complex(1, 0), CMul(s, s)));
    } else {
      c = CSub(c, correction);
      s = Sqrt(CSub(Complex(1, 0), CMul(c, c)));
    }
  }
  // Newton's steps overshoot where the integral bends strongly (an amplitude near
  // pi/2 for a large modulus) and can settle on a wrong amplitude. A real target
  // has a real amplitude: find it by bracketing instead.
  const Complex r = residual(integral(s, c));
  const bool solved = Norm(r) <= 1e-20 * std::max(1.0, Norm(target));
  if (!solved && target.im == 0 && !std::isnan(target.re)) {
    const vrm::Radians amplitude = RealAmplitude(target.re, moduli, kind);
    if (!std::isnan(amplitude)) {
      double sine, cosine;
      vrm::SinCos(amplitude, &sine, &cosine);
      return CDiv(Complex(sine, 0), Complex(cosine, 0));
    }
  }
  if (!solved && kind == 1 && !IsNan(target)) return TanAmplitude(target, moduli);
  if (!solved && kind == 2 && !IsNan(target)) {
    const Complex t = TanAmplitudeOfE(target, moduli);
    if (!IsNan(t)) return t;
  }
  return CDiv(s, c);
}

}  // namespace

Complex InverseLegendreF(const Complex& f, const Moduli& moduli) {
  if (f.re == 0 && f.im == 0) return Complex(0, 0);
  return InverseLegendre(f, moduli, 1);
}

Complex InverseLegendreE(const Complex& e, const Moduli& moduli) { return InverseLegendre(e, moduli, 2); }

Complex InverseDixonEllipticSM(const Complex& z, const Moduli& moduli) {
  static const double sqrt3 = 1.7320508075688772;
  static const double fourthRoot3 = 1.3160740129524924;
  static const double cubeRoot2 = vrm::Exp(vrm::Ln(2) / 3);
  static const double sixthRoot2 = vrm::Exp(vrm::Ln(2) / 6);
  static const double thirdRoot4 = vrm::Exp(vrm::Ln(4) / 3);
  static const double denom = 1 / (thirdRoot4 * fourthRoot3);
  const Complex z2 = CMul(z, z);
  // sm^-1(0) = 0; the formulas below meet infinity over infinity there.
  if (Norm(z2) == 0) return Complex(0, 0);
  const Complex w = Exp(Mul(Ln(CSub(Complex(1, 0), CMul(z2, z))), 1.0 / 3));
  const Complex d = CDiv(w, z2);
  const Complex D = CAdd(Mul(d, 2), Complex(cubeRoot2, 0));
  const Complex Q = CAdd(D, Complex(cubeRoot2 * sqrt3, 0));
  const Complex c = CDiv(CSub(D, Complex(cubeRoot2 * sqrt3, 0)), Q);
  Complex s = CDiv(Mul(Sqrt(D), 2 * fourthRoot3 * sixthRoot2), Q);
  HalfPlane(s, c);
  const Complex F = ComplexElliptic(s, c, moduli, 1);
  return Mul(Complex(F.re, std::fabs(F.im)), denom);
}
