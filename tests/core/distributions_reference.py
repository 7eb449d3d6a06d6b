#!/usr/bin/env python3
"""Reference values for distributions_test.cpp, computed in high-precision decimal arithmetic
from closed forms (no statistics library involved). Run: python3 distributions_reference.py

- standard normal: Phi(z) = (1 + erf(z / sqrt 2)) / 2 with the Maclaurin series of erf;
- Student's t, df = 1 (Cauchy): F(t) = 1/2 + atan(t) / pi, quantile tan(pi (p - 1/2));
- Student's t, integer df: the finite sums of Abramowitz and Stegun 26.7.3 / 26.7.4;
- Student's t, fractional df: 1/2 I_x(df/2, 1/2), x = df / (df + t^2), by the continued fraction
  of the incomplete beta function and a Stirling-series log-gamma (all in decimal);
- chi-square: df = 1 via 2 Phi(-sqrt x), df = 2 via exp(-x/2), df = 4 via exp(-x/2)(1 + x/2);
- F: df1 = 2 gives the upper tail (1 + 2x/df2)^(-df2/2).
"""
from decimal import Decimal as D, getcontext
from fractions import Fraction

getcontext().prec = 320


def pi():
    # Machin: pi = 16 atan(1/5) - 4 atan(1/239)
    def atan_inv(n):
        x = D(1) / n
        x2 = x * x
        s, term, k = D(0), x, 0
        while term != 0:
            s += term / (2 * k + 1) * (-1 if k % 2 else 1)
            term *= x2
            k += 1
            if abs(term) < D(10) ** (-getcontext().prec - 5):
                break
        return s
    return 16 * atan_inv(5) - 4 * atan_inv(239)


PI = pi()


def erf(x):
    s, term, n = D(0), x, 0
    while True:
        add = term / (2 * n + 1)
        s += add
        n += 1
        term = -term * x * x / n
        if abs(add) < D(10) ** (-getcontext().prec + 5) and n > 10:
            break
    return 2 / PI.sqrt() * s


def phi(z):
    return (1 + erf(D(z) / D(2).sqrt())) / 2


def atan(x):
    # reduce argument: atan(x) = 2 atan(x / (1 + sqrt(1 + x^2)))
    x = D(x)
    if abs(x) > D("0.1"):
        return 2 * atan(x / (1 + (1 + x * x).sqrt()))
    s, term, k = D(0), x, 0
    while abs(term) > D(10) ** (-getcontext().prec + 5):
        s += term / (2 * k + 1)
        term = -term * x * x
        k += 1
    return s


def sin(x):
    s, term, k = D(0), x, 1
    while abs(term) > D(10) ** (-getcontext().prec + 5):
        s += term
        term = -term * x * x / ((k + 1) * (k + 2))
        k += 2
    return s


def cos(x):
    s, term, k = D(0), D(1), 0
    while abs(term) > D(10) ** (-getcontext().prec + 5):
        s += term
        term = -term * x * x / ((k + 1) * (k + 2))
        k += 2
    return s


def t_cdf_integer(t, nu):
    t, nu = D(t), int(nu)
    c2 = D(nu) / (D(nu) + t * t)  # cos^2 theta
    s = t / (D(nu) + t * t).sqrt()  # sin theta
    if nu == 1:
        return D(1) / 2 + atan(t) / PI
    if nu % 2 == 0:
        total, term = D(1), D(1)
        for k in range(1, nu // 2):
            term *= D(2 * k - 1) / D(2 * k) * c2
            total += term
        a = s * total
    else:
        total, term = D(1), D(1)
        for k in range(1, (nu - 1) // 2):
            term *= D(2 * k) / D(2 * k + 1) * c2
            total += term
        theta = atan(t / D(nu).sqrt())
        a = 2 / PI * (theta + s * c2.sqrt() * total)
    return (1 + a) / 2


def bernoulli(n):
    b = [Fraction(0)] * (n + 1)
    b[0] = Fraction(1)
    from math import comb
    for m in range(1, n + 1):
        b[m] = -sum(comb(m + 1, k) * b[k] for k in range(m)) / (m + 1)
    return b


B = bernoulli(60)


def lgamma(z):
    z = D(z)
    shift = 0
    acc = D(0)
    while z < 60:
        acc += z.ln()
        z += 1
    s = (z - D(1) / 2) * z.ln() - z + (2 * PI).ln() / 2
    for k in range(1, 30):
        b = B[2 * k]
        s += D(b.numerator) / D(b.denominator) / (2 * k * (2 * k - 1) * z ** (2 * k - 1))
    return s - acc


def ibeta(a, b, x):
    a, b, x = D(a), D(b), D(x)
    if x > (a + 1) / (a + b + 2):
        return 1 - ibeta(b, a, 1 - x)
    front = (a * x.ln() + b * (1 - x).ln() - (lgamma(a) + lgamma(b) - lgamma(a + b))).exp() / a
    tiny = D(10) ** -300
    f, c, d = D(1), D(1), D(0)
    for i in range(0, 100000):
        m = i // 2
        if i == 0:
            num = D(1)
        elif i % 2 == 0:
            num = (m * (b - m) * x) / ((a + 2 * m - 1) * (a + 2 * m))
        else:
            num = -((a + m) * (a + b + m) * x) / ((a + 2 * m) * (a + 2 * m + 1))
        d = 1 + num * d
        d = tiny if d == 0 else d
        d = 1 / d
        c = 1 + num / c
        c = tiny if c == 0 else c
        f *= c * d
        if abs(1 - c * d) < D(10) ** -80:
            break
    return front * (f - 1)


def t_upper_fractional(t, nu):
    t, nu = D(t), D(nu)
    half = ibeta(nu / 2, D(1) / 2, nu / (nu + t * t)) / 2
    return half if t > 0 else 1 - half


def show(label, value):
    print(f"{label:40s} {float(value):.17g}")


if __name__ == "__main__":
    for z in ["-8", "-3", "-1", "0.5", "2", "8"]:
        show(f"Phi({z})", phi(z))
        show(f"1-Phi({z})", 1 - phi(z))
    # quantile: solve Phi(z) = p exactly for the double nearest each p (Newton in decimal)
    for p in [1e-10, 0.025, 0.3, 0.975, 0.999999]:
        pe = D(p)
        z = D(0)
        for _ in range(60):
            dens = (-(z * z) / 2).exp() / (2 * PI).sqrt()
            z -= (phi(z) - pe) / dens
        show(f"Phi^-1({p!r})", z)
    for t in ["-1e6", "-2", "0.5", "3", "1e10"]:
        show(f"T1 cdf({t})", t_cdf_integer(t, 1))
        show(f"T1 upper({t})", 1 - t_cdf_integer(t, 1))
    for p in [1e-12, 0.1, 0.975]:
        # Cauchy quantile: tan(pi (p - 1/2)) = -cos(pi p) / sin(pi p)
        show(f"T1 quantile({p!r})", -cos(PI * D(p)) / sin(PI * D(p)))
    for p in [1e-9, 0.3, 0.975]:
        # df = 2: quantile (2p - 1) / sqrt(2 p (1 - p))
        pe = D(p)
        show(f"T2 quantile({p!r})", (2 * pe - 1) / (2 * pe * (1 - pe)).sqrt())
    for nu in [2, 3, 4, 1000000]:
        for t in ["-4", "0.75", "2.5", "5"]:
            c = t_cdf_integer(t, nu)
            show(f"T{nu} cdf({t})", c)
            show(f"T{nu} upper({t})", 1 - c)
    # cross-check of the continued fraction against the finite sums
    assert abs(t_upper_fractional("1.5", 3) - (1 - t_cdf_integer("1.5", 3))) < D(10) ** -60
    assert abs(t_upper_fractional("-3", 4) - (1 - t_cdf_integer("-3", 4))) < D(10) ** -60
    for nu in ["0.5", "2.5", "7.25"]:
        for t in ["-3", "1.5", "40"]:
            show(f"T{nu} upper({t})", t_upper_fractional(t, nu))
    for x in ["0.001", "1", "3.84", "30", "500"]:
        up = 2 * phi(-D(x).sqrt())
        show(f"chi2_1 upper({x})", up)
        show(f"chi2_1 cdf({x})", 1 - up)
    for x in ["0.5", "7", "500"]:
        show(f"chi2_2 upper({x})", (-D(x) / 2).exp())
        show(f"chi2_4 upper({x})", (-D(x) / 2).exp() * (1 + D(x) / 2))
    for x, d2 in [("0.3", 5), ("3", 10), ("1000", 7)]:
        up = (1 + 2 * D(x) / d2) ** (-D(d2) / 2)
        show(f"F(2,{d2}) upper({x})", up)
        show(f"F(2,{d2}) cdf({x})", 1 - up)
