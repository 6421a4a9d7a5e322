#!/usr/bin/env python3
"""Prints 40-digit reference values of the meridian arc m(phi) (units of a), the
rectifying latitude mu(phi) and its inverse phi(mu), by quadrature and root finding in
mpmath, as C++ table rows {ellipsoid, x, m(x), mu(x), phi(mu = x)}.

An ellipsoid is given by its flattening f as a double; the moduli are k' = 1 - f and
k = sqrt((2 - f) f), rounded to doubles as the tests build them."""
import mpmath as mp

from reference_ellipsoids import ANGLES, ELLIPSOIDS

mp.mp.dps = 50


def rows(f):
    kp = mp.mpf(1.0 - f)
    e2 = 1 - kp * kp

    def m(phi):
        # over [0, 1] in t / phi, so that a tiny phi keeps its precision
        return phi * mp.quad(lambda u: (1 - e2) * (1 - e2 * mp.sin(phi * u) ** 2) ** mp.mpf(-1.5), [0, 1])

    mp_quarter = m(mp.pi / 2)

    def mu(phi):
        return m(phi) * (mp.pi / 2) / mp_quarter

    for x in ANGLES:
        X = mp.mpf(x)
        if x == 0:
            inv = mp.mpf(0)
        else:
            inv = mp.findroot(lambda p: mu(p) - X, X, tol=mp.mpf(10) ** -45)
        yield x, m(X), mu(X), inv


for index, (name, f) in enumerate(ELLIPSOIDS):
    print(f"    // {name}")
    for x, m_, mu_, inv in rows(f):
        print(f"    {{{index}, {x!r}, {mp.nstr(m_, 40)}, {mp.nstr(mu_, 40)}, {mp.nstr(inv, 40)}}},")
