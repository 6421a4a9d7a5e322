#!/usr/bin/env python3
"""Prints reference values (mpmath) for the hyperelliptical projection's tests.

Run: python3 tools/hyperelliptical_references.py
The tests record what it printed; re-run only to check or extend them.
Z(Y) = alpha Y + (1 - alpha) * integral_0^Y (1 - (t/gamma)^k)^(1/k) dt; a latitude
phi lies at the Y with Z(Y) = |sin phi|; x = g(Y) lambda h, y = Y / h.
"""
import mpmath as mp

mp.mp.dps = 40


def d(x):
    return repr(float(x))


def full(k):
    # integral_0^1 (1 - v^k)^(1/k) dv
    return mp.sqrt(mp.pi) * mp.power(2, -2 / k) * mp.gamma(1 + 1 / k) / mp.gamma(mp.mpf(1) / 2 + 1 / k)


def area(Y, alpha, gamma, k):
    f = lambda t: (1 - (t / gamma) ** k) ** (1 / k)
    return alpha * Y + (1 - alpha) * mp.quad(f, [0, Y])


def half_width(Y, alpha, gamma, k):
    return alpha + (1 - alpha) * (1 - (Y / gamma) ** k) ** (1 / k)


def ordinate(S, alpha, gamma, k):
    return mp.findroot(lambda Y: area(Y, alpha, gamma, k) - S, (mp.mpf(0), gamma), solver='illinois')


alpha, gamma, k, h = mp.mpf(0), mp.mpf('1.183136'), mp.mpf('2.5'), mp.mpf('0.86787543518635')
A = gamma * full(k)
yleft = ordinate(1, alpha, gamma, k)
print("// defaults: test value, pole ordinate, x at (0, pi), y at the pole, x of the pole line at lambda = pi")
print(d(A), d(yleft), d(mp.pi * h), d(yleft / h), d(half_width(yleft, alpha, gamma, k) * mp.pi * h))
print("// alpha 0, gamma 1, k 2.5: test value; no pole line, k 2.5: gamma")
print(d(full(k)), d(1 / full(k) * mp.mpf('1.00000000001')))
print("// defaults: phi, lambda (degrees), x, y")
for phi, lam in ((45, 90), (-30, -120), (80, 170), (5, 10)):
    S = abs(mp.sin(mp.radians(phi)))
    Y = ordinate(S, alpha, gamma, k)
    x = half_width(Y, alpha, gamma, k) * mp.radians(lam) * h
    print(f"{{{phi}, {lam}, {d(x)}, {d(mp.sign(phi) * Y / h)}}},")
print("// defaults: Z(Y) near the top and on both sides of (Y/gamma)^k = 0.5: Y, Z")
for zz in ('0.4999999', '0.5000001', '0.9999999985', '0.9999999995', '0.99999999999'):
    Y = gamma * mp.mpf(zz) ** (1 / k)
    print(f"{{{d(Y)}, {d(area(Y, alpha, gamma, k))}}},")
