#!/usr/bin/env python3
"""Prints the Fourier coefficients, as polynomials in the third flattening n, of the
conformal latitude chi(phi) = phi + sum c_k sin(2 k phi), the authalic latitude
beta(phi) = phi + sum c_k sin(2 k phi) and of their inverses, to order n^N (default 8).

Functions of phi are Laurent polynomials in w = exp(i phi) whose coefficients are
polynomials in n, in exact rational arithmetic. Both latitudes are given by their sines:
  sin chi  = (s - T) / (1 - s T),  T = tanh(e atanh(e s)),
  sin beta = q(phi) / q(pi/2),     q = sum_j e^(2j) s^(2j+1) (2j+2) / (2j+1),
with s = sin phi and e^2 = 4n / (1 + n)^2. The difference x = lat - phi then follows order
by order in n from sin(phi + x) = S: the new term of x is the residual's n^j part divided
by cos phi (an exact division). The inverses follow by Lagrange reversion.
Each row is printed highest power first, ready for Horner evaluation."""
import sys
from fractions import Fraction as F

N = int(sys.argv[1]) if len(sys.argv) > 1 else 8


class G:
    """A Gaussian rational re + i im."""

    def __init__(self, re, im=0):
        self.re, self.im = F(re), F(im)

    def __add__(self, o):
        return G(self.re + o.re, self.im + o.im)

    def __mul__(self, o):
        return G(self.re * o.re - self.im * o.im, self.re * o.im + self.im * o.re)

    def zero(self):
        return self.re == 0 and self.im == 0


# A series: {(power of w, power of n): G}, truncated above n^N.
def add(*ps):
    r = {}
    for p in ps:
        for key, v in p.items():
            r[key] = r.get(key, G(0)) + v
    return {k: v for k, v in r.items() if not v.zero()}


def scale(p, c):
    c = c if isinstance(c, G) else G(c)
    return {k: v * c for k, v in p.items() if not (v * c).zero()}


def mul(p, q):
    r = {}
    for (a, i), u in p.items():
        for (b, j), v in q.items():
            if i + j <= N:
                r[(a + b, i + j)] = r.get((a + b, i + j), G(0)) + u * v
    return {k: v for k, v in r.items() if not v.zero()}


def power(p, m):
    r = {(0, 0): G(1)}
    for _ in range(m):
        r = mul(r, p)
    return r


def order(p, j):
    return {k: v for k, v in p.items() if k[1] == j}


ONE = {(0, 0): G(1)}
NVAR = {(0, 1): G(1)}
SIN = {(1, 0): G(0, F(-1, 2)), (-1, 0): G(0, F(1, 2))}
COS = {(1, 0): G(F(1, 2)), (-1, 0): G(F(1, 2))}


def inverse(p):
    """1 / p for a series whose constant term is 1, by 1 / (1 + u) = sum (-u)^m."""
    u = add(p, scale(ONE, -1))
    r, t = dict(ONE), dict(ONE)
    for _ in range(N):
        t = mul(t, scale(u, -1))
        r = add(r, t)
    return r


def sin_series(x):  # x of order n at least
    r, t = {}, dict(ONE)
    fact = 1
    for m in range(1, N + 1):
        t = mul(t, x)
        fact *= m
        if m % 2:
            r = add(r, scale(t, F((-1) ** (m // 2), fact)))
    return r


def cos_series(x):
    r, t = dict(ONE), dict(ONE)
    fact = 1
    for m in range(1, N + 1):
        t = mul(t, x)
        fact *= m
        if m % 2 == 0:
            r = add(r, scale(t, F((-1) ** (m // 2), fact)))
    return r


def divide_by_cos(p):
    """q with q cos phi = p, for the terms of one power of n; exact or an error."""
    out = {}
    for j in sorted({k[1] for k in p}):
        coeff = {k[0]: v for k, v in p.items() if k[1] == j}
        top, bottom = max(coeff), min(coeff)
        q = {}
        # (w + 1/w) q = 2 p: q_{k-1} = 2 p_k - q_{k+1}, from the top down
        for k in range(top, bottom, -1):
            q[k - 1] = coeff.get(k, G(0)) * G(2) + q.get(k + 1, G(0)) * G(-1)
        rest = coeff.get(bottom, G(0)) * G(2) + q.get(bottom + 1, G(0)) * G(-1)
        assert rest.zero(), "residual not divisible by cos phi"
        for k, v in q.items():
            if not v.zero():
                out[(k, j)] = v
    return out


E2 = mul(scale(NVAR, 4), inverse(power(add(ONE, NVAR), 2)))


def latitude_of_sine(S):
    """x with sin(phi + x) = S, as a series from order n up."""
    x = {}
    for j in range(1, N + 1):
        lhs = add(mul(SIN, cos_series(x)), mul(COS, sin_series(x)))
        residual = order(add(S, scale(lhs, -1)), j)
        x = add(x, divide_by_cos(residual))
    return x


def conformal_sine():
    delta = {}
    for j in range(1, N + 1):
        delta = add(delta, scale(mul(power(E2, j), power(SIN, 2 * j - 1)), F(1, 2 * j - 1)))
    tanh = [F(1), F(-1, 3), F(2, 15), F(-17, 315)]  # x, x^3, x^5, x^7
    T = {}
    for i, c in enumerate(tanh):
        T = add(T, scale(power(delta, 2 * i + 1), c))
    sT = mul(SIN, T)
    geometric = {}
    for m in range(N + 1):
        geometric = add(geometric, power(sT, m))
    return mul(add(SIN, scale(T, -1)), geometric)


def authalic_sine():
    num, den = {}, {}
    for j in range(N + 1):
        c = F(2 * j + 2, 2 * j + 1)
        num = add(num, scale(mul(power(E2, j), power(SIN, 2 * j + 1)), c))
        den = add(den, scale(power(E2, j), c))
    # den starts with 2
    return mul(scale(num, F(1, 2)), inverse(scale(den, F(1, 2))))


def reversion(f):
    """g with x = y + g(y) when y = x + f(x), by Lagrange: sum (-1)^m / m! D^(m-1) f^m."""
    g, t = {}, dict(ONE)
    fact = 1
    for m in range(1, N + 1):
        t = mul(t, scale(f, -1))
        fact *= m
        term = {(k, j): v * gpow(G(0, k), m - 1) for (k, j), v in t.items()}
        g = add(g, scale(term, F(1, fact)))
    return g


def gpow(z, m):
    r = G(1)
    for _ in range(m):
        r = r * z
    return r


def sine_coefficients(x):
    """b[k][j]: x = sum_k (sum_j b[k][j] n^j) sin 2k phi, from w^(2k) coefficient d = b / (2i)."""
    b = [[F(0)] * (N + 1) for _ in range(N + 1)]
    for (k, j), v in x.items():
        assert k % 2 == 0, "odd harmonic"
        if k > 0:
            z = v * G(0, 2)
            assert z.im == 0
            b[k // 2][j] = z.re
            other = x.get((-k, j), G(0))
            assert other.re == -v.re and other.im == -v.im, "not odd"
    return b


def text(x):
    if x == 0:
        return "0"
    return f"{x.numerator}.0 / {x.denominator}.0" if x.denominator != 1 else f"{x.numerator}.0"


def table(name, x):
    b = sine_coefficients(x)
    print(f"{name}:")
    for k in range(1, N + 1):
        print("    {" + ", ".join(text(b[k][j]) for j in range(N, -1, -1)) + "},")


for label, S in (("conformal", conformal_sine()), ("authalic", authalic_sine())):
    forward = latitude_of_sine(S)
    table(f"{label} from geodetic", forward)
    table(f"geodetic from {label}", reversion(forward))
