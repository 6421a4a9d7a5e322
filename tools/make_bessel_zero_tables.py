#!/usr/bin/env python3
"""Chebyshev coefficients of the first six positive zeros of J_nu, -1 <= nu <= 5.

Prints the tables jv1 .. jv6 of Core/src/numerics/JacobiBessel.cpp: j_(nu,k) (divided by
sqrt(1 + nu) for k = 1) as c0/2 + sum c_i T_i(x) with x = (nu - 2)/3, from the
zeros at 48 Chebyshev nodes computed with mpmath (Debian: python3-mpmath).
"""
from mpmath import mp, mpf, besselj, besseljzero, findroot, cos, pi, sqrt

mp.dps = 30
NODES = 48
COUNTS = [30, 30, 22, 20, 17, 16]


def zero(nu, k):
    nu = mpf(nu)
    if nu >= 0:
        return besseljzero(nu, k)
    # For -1 < nu < 0 the zeros interlace with those of order nu + 1.
    lo = besseljzero(nu + 1, k - 1) if k > 1 else mpf('1e-6')
    hi = besseljzero(nu + 1, k)
    return findroot(lambda x: besselj(nu, x), (lo + mpf('1e-20'), hi - mpf('1e-20')), solver='illinois')


def main():
    for k in range(1, 7):
        values = []
        for m in range(NODES):
            nu = 3 * cos(pi * (m + mpf(1) / 2) / NODES) + 2
            j = zero(nu, k)
            values.append(j / sqrt(1 + nu) if k == 1 else j)
        coefficients = []
        for i in range(COUNTS[k - 1]):
            s = sum(v * cos(i * pi * (m + mpf(1) / 2) / NODES) for m, v in enumerate(values))
            coefficients.append(repr(float(2 * s / NODES)))
        print("const double jv%d[%d] = {" % (k, len(coefficients)))
        for i in range(0, len(coefficients), 3):
            print("    " + ", ".join(coefficients[i:i + 3]) + ",")
        print("};")


if __name__ == "__main__":
    main()
