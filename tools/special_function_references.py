#!/usr/bin/env python3
"""Prints 40-digit reference values (mpmath) for the special-function tests.

Run: python3 tools/special_function_references.py
The tests record what it printed; re-run only to check or extend them.
"""
import mpmath as mp

mp.mp.dps = 40


def d(x):
    return repr(float(x))


def beta_rows():
    print("// Beta(a, b)")
    print(f"{{266.2423073108394, 253.32948620017638, {d(mp.beta(mp.mpf(266.2423073108394), mp.mpf(253.32948620017638)))}}},")
    for a in (36.0, 80.5, 150.25, 203.4, 266.2423073108394, 300.0):
        for r in (0.5, 0.9, 0.9499, 0.9501, 1.0499, 1.0501, 1.2, 1.9):
            b = a * r
            if b > 300 or b < 35:
                continue
            print(f"{{{d(a)}, {d(b)}, {d(mp.beta(mp.mpf(a), mp.mpf(b)))}}},")


def hyp_rows():
    print("// 2F1(a, b; c; z): a, b, c, Re z, Im z, Re F, Im F")
    cases = [(2.1174873725997063, 2.3144702917007853, -2.7521488549019058,
              complex(-0.85423369580417841, -0.15608213561501649))]
    for (a, b, c) in ((2.1174873725997063, 2.3144702917007853, -2.7521488549019058),
                      (3.5, 2.75, -1.25), (1.5, 4.0, 0.5), (0.3, 0.7, 1.9), (2.5, 3.25, 1.0)):
        for rho in (0.85, 0.9, 0.95):
            for ang in (2.4, 3.0, -2.0):
                cases.append((a, b, c, mp.mpc(rho) * mp.expjpi(ang / mp.pi)))
    for (a, b, c, z) in cases:
        z = complex(z)
        zr, zi = z.real, z.imag
        f = mp.hyp2f1(a, b, c, mp.mpc(zr, zi))
        print(f"{{{d(a)}, {d(b)}, {d(c)}, {d(zr)}, {d(zi)}, {d(f.real)}, {d(f.imag)}}},")


def outside_rows():
    print("// 2F1 outside the unit disc and near it")
    cases = []
    for (a, b, c) in ((0.3, 0.7, 1.9), (1.25, 0.5, 2.75), (0.5, 1.25, -0.5), (2.25, 0.4, 3.5), (1.0 / 3, 2.0 / 3, 1.5)):
        for rho in (1.1, 1.5, 3.0, 9.5):
            for ang in (0.4, 1.7, 2.9, -1.2):
                cases.append((a, b, c, mp.mpc(rho) * mp.expjpi(ang / mp.pi)))
        for rho in (0.93, 1.0, 1.04):
            for ang in (mp.pi / 3, -mp.pi / 3):
                cases.append((a, b, c, mp.mpc(rho) * mp.expjpi(ang / mp.pi)))
    for (a, b, c, z) in cases:
        z = complex(z)
        f = mp.hyp2f1(a, b, c, mp.mpc(z.real, z.imag))
        print(f"{{{d(a)}, {d(b)}, {d(c)}, {d(z.real)}, {d(z.imag)}, {d(f.real)}, {d(f.imag)}}},")


def elementary_rows():
    print("// elementary")
    x = mp.mpf(0.9999999926015959)
    print("acos", d(x), d(mp.acos(x)), "asin", d(mp.asin(x)), "asin-", d(mp.asin(-x)), "acos-", d(mp.acos(-x)))
    for t in (1.0566891874672263e-10, 3.0e-5, 0.01, 0.3, 0.49):
        t = mp.mpf(t)
        print("hyp", d(t), d(mp.tanh(t)), d(mp.asinh(t)), d(mp.sinh(t)), d(mp.asinh(-t)))
    for t in (1.0 + 2.0**-30, 1.0000001, 1.01, 1.3):
        t = mp.mpf(t)
        print("acosh", d(t), d(mp.acosh(t)))
    for t in (0.002, 0.1, 0.4999):
        print("sinh", d(mp.mpf(t)), d(mp.sinh(mp.mpf(t))))
    print("asinh-1e3", d(mp.asinh(-1000)), "asinh1e200", d(mp.asinh(mp.mpf(1e200))))
    print("el2(0.5, 0.5, -1, 2)",
          d(mp.quad(lambda th: (-1 * mp.cos(th)**2 + 2 * mp.sin(th)**2) / mp.sqrt(mp.cos(th)**2 + 0.25 * mp.sin(th)**2),
                    [0, mp.atan(0.5)])))
    print("el2(-0.5, 0.5, -1, 2)",
          d(mp.quad(lambda th: (-1 * mp.cos(th)**2 + 2 * mp.sin(th)**2) / mp.sqrt(mp.cos(th)**2 + 0.25 * mp.sin(th)**2),
                    [0, mp.atan(-0.5)])))
    print("el2(3, 0.4, -2, 0.5)",
          d(mp.quad(lambda th: (-2 * mp.cos(th)**2 + 0.5 * mp.sin(th)**2) / mp.sqrt(mp.cos(th)**2 + 0.16 * mp.sin(th)**2),
                    [0, mp.atan(3)])))


if __name__ == "__main__":
    beta_rows()
    hyp_rows()
    outside_rows()
    elementary_rows()
