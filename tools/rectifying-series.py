#!/usr/bin/env python3
"""Prints the Fourier coefficients, as polynomials in the third flattening n, of the
rectifying latitude mu(phi) = phi + sum c_k sin(2 k phi) and of its inverse
phi(mu) = mu + sum d_k sin(2 k mu), to order n^N (default 8).

The arc element is (1 + 2 n cos 2phi + n^2)^(-3/2) = (1 + n z)^(-3/2) (1 + n / z)^(-3/2),
z = exp(2 i phi): a product of two binomial series; the inverse follows by Lagrange reversion.
Needs python3-sympy.
Each row is printed highest power first, ready for Horner evaluation."""
import sys
import sympy as sp

N = int(sys.argv[1]) if len(sys.argv) > 1 else 8
n = sp.Symbol("n")


def trunc(e):
    e = sp.expand(e)
    return sum((e.coeff(n, j) * n**j for j in range(N + 1)), sp.Integer(0))


# Coefficient of z^k in the arc element.
a = [sp.binomial(sp.Rational(-3, 2), j) for j in range(N + 1)]
e = {k: sum((a[j] * a[j + k] * n ** (2 * j + k) for j in range(N + 1) if j + k <= N and 2 * j + k <= N),
            sp.Integer(0)) for k in range(N + 1)}
c0 = e[0]
inv_c0 = trunc(sp.series(1 / c0, n, 0, N + 1).removeO())
# mu = phi + sum (e_k / (k c0)) sin 2k phi
c = {k: trunc(e[k] * inv_c0 / k) for k in range(1, N + 1)}

# Trig polynomials as {k: coefficient of exp(2 i k x)}.
def mul(p, q):
    r = {}
    for i, u in p.items():
        for j, v in q.items():
            r[i + j] = trunc(r.get(i + j, 0) + u * v)
    return {k: v for k, v in r.items() if v != 0}


f = {}
for k, v in c.items():
    f[k] = f.get(k, 0) + v / (2 * sp.I)
    f[-k] = f.get(-k, 0) - v / (2 * sp.I)
minus_f = {k: -v for k, v in f.items()}
d = {}
power = {0: sp.Integer(1)}
for m in range(1, N + 1):
    power = mul(power, minus_f)
    for k, v in power.items():
        # (1/m!) (d/dx)^(m-1) exp(2 i k x) = (2 i k)^(m-1) / m!
        d[k] = trunc(d.get(k, 0) + v * (2 * sp.I * k) ** (m - 1) / sp.factorial(m))
# d_k z^k + d_-k z^-k = b_k sin(2 k x) with d_k = b_k / (2 i).
dk = {k: trunc(sp.simplify(2 * sp.I * d.get(k, 0))) for k in range(1, N + 1)}

def row(name, poly):
    coeffs = [poly.coeff(n, j) for j in range(N, -1, -1)]
    print(f"  // {name}")
    print("  {" + ", ".join(f"{sp.nsimplify(x)}" if x.q == 1 else f"{x.p}.0 / {x.q}.0" for x in coeffs) + "},")


print("mu from phi:")
for k in range(1, N + 1):
    row(f"c{k}", c[k])
print("phi from mu:")
for k in range(1, N + 1):
    row(f"d{k}", dk[k])
