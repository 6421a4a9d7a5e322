#!/usr/bin/env python3
"""Prints 40-digit reference values of the isometric latitude
psi(phi) = asinh(tan phi) - e atanh(e sin phi), the normal Mercator's ordinate, by mpmath
at 60 digits, for the eccentricities of WGS 84, Clarke 1866, Maupertuis 1738 (1/191) and
e = 0.105, as C++ table rows {phi, psi(WGS 84), psi(Clarke 1866), psi(1/191), psi(0.105)}.

The eccentricities are the doubles sqrt((2 - f) f) the tests build (0.105 as it is), and
each phi is taken as the exact value of its double. The latitudes: zero and tiny ones, the
Taylor rows' centres i pi/256 and the switches between rows with their 1-ulp neighbours, a
uniform grid of the quarter meridian, a dense run about 0.477, the rows' upper limit, the
approach to pi/2 up to its last double below, and the negatives of a sample.
Usage: tools/mercator-ordinate-reference.py > tests/projections/EllipsoidalMercatorOrdinateReference.inc"""
import math

import mpmath as mp

mp.mp.dps = 60

HALF_PI = 1.5707963267948966
ROW_STEP = 3.141592653589793 / 256  # as the C++ computes the rows' centres
ROWS_PER_RADIAN = 256 / 3.141592653589793
ROWS = 120
ROW_LIMIT = 1.455


def eccentricity(f):
    return math.sqrt((2.0 - f) * f)


ECCENTRICITIES = [
    ("WGS 84", eccentricity(1.0 / 298.257223563)),
    ("Clarke 1866", eccentricity(1.0 - 6356583.8 / 6378206.4)),
    ("Maupertuis 1738", eccentricity(1.0 / 191.0)),
    ("e = 0.105", 0.105),
]


def neighbours(x):
    return [math.nextafter(x, -math.inf), x, math.nextafter(x, math.inf)]


def latitudes():
    xs = [0.0, 5e-324, 1e-300, 1e-200, 1e-20, 1e-10, 1e-5, 1e-3]
    for i in range(ROWS):
        xs += neighbours(i * ROW_STEP)
        xs += neighbours((i + 0.5) / ROWS_PER_RADIAN)
    xs += neighbours(ROW_LIMIT)
    xs += [(j + 0.318309886) * (HALF_PI / 600) for j in range(600)]
    xs += [0.47 + j * 0.00015 for j in range(100)]
    for k in range(1, 16):
        xs += neighbours(HALF_PI - 10.0 ** -k)
    xs += [HALF_PI - 1e-6 - 2.0 ** -49]  # the outline's latitude
    x = HALF_PI
    for n in range(1, 101):
        x = math.nextafter(x, 0)
        if n in (1, 2, 3, 10, 100):
            xs.append(x)
    xs = sorted(set(v for v in xs if 0 <= v < HALF_PI))
    xs += [-v for v in xs[::9]]
    return xs


def psi(phi, e):
    phi, e = mp.mpf(phi), mp.mpf(e)
    return mp.asinh(mp.tan(phi)) - e * mp.atanh(e * mp.sin(phi))


def literal(v):
    return mp.nstr(v, 40, min_fixed=1, max_fixed=0) + "L" if v != 0 else "0.0L"


print("// " + ", ".join(f"{name}: e = {e.hex()}" for name, e in ECCENTRICITIES))
for x in latitudes():
    print(f"{{{x.hex()}, " + ", ".join(literal(psi(x, e)) for _, e in ECCENTRICITIES) + "},")
