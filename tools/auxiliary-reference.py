#!/usr/bin/env python3
"""Prints 40-digit reference values of the conformal latitude chi(phi), the authalic
latitude beta(phi) and their inverses, by their closed forms and root finding in mpmath,
as C++ table rows {ellipsoid, x, chi(x), phi(chi = x), beta(x), phi(beta = x)}.

The ellipsoids and angles are those of tools/reference_ellipsoids.py; the moduli are
k' = 1 - f and k = sqrt((2 - f) f) as the tests build them."""
import mpmath as mp

from reference_ellipsoids import ANGLES, ELLIPSOIDS

mp.mp.dps = 60


def rows(f):
    f = mp.mpf(f)
    e = mp.sqrt((2 - f) * f)

    def chi(phi):
        return mp.atan(mp.sinh(mp.asinh(mp.tan(phi)) - e * mp.atanh(e * mp.sin(phi))))

    def q(s):
        if e == 0:
            return 2 * s
        return (1 - e * e) * (s / (1 - e * e * s * s) + mp.atanh(e * s) / e)

    def beta(phi):
        return mp.asin(q(mp.sin(phi)) / q(mp.mpf(1)))

    def inverse(g, x):
        if x == 0:
            return mp.mpf(0)
        return mp.findroot(lambda p: g(p) - x, x, tol=mp.mpf(10) ** -55)

    for x in ANGLES:
        X = mp.mpf(x)
        yield x, chi(X), inverse(chi, X), beta(X), inverse(beta, X)


for index, (name, f) in enumerate(ELLIPSOIDS):
    print(f"    // {name}")
    for x, *values in rows(f):
        print(f"    {{{index}, {x!r}, " + ", ".join(mp.nstr(v, 40) for v in values) + "},")
