#!/usr/bin/env python3
"""Computes time-of-flight patterns of a profile-matching cubic phase with
numpy and scipy, from the published peak shapes, and runs the TofReference
tests of the cycle test program on them:
    tof_reference.py <korvel_cycle_tests>
The shapes: the back-to-back exponentials of Jorgensen and Von Dreele (rise
alpha, decay beta, unit area) and the Ikeda-Carpenter moderator pulse (the
slowing-down term as the convolution of three decays at alpha (1 - k),
alpha, alpha (1 + k), the storage term convolved with a decay beta, mixed by
R = exp(-81.799 / (kappa lambda^2))), each convolved with a pseudo-Voigt of
full width H: a Gaussian of variance H^2 / (8 ln 2) (erfc) and a Lorentzian
of full width H (exp(z) E1(z)), mixed by the Thompson-Cox-Hastings eta.
Code 7 is the plain pseudo-Voigt. Exits 77 (skipped) when numpy or scipy is
missing.
"""
import os
import sys

from case_file import put, run_on_cases

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

try:
    import numpy as np
    from scipy import integrate, special
except ImportError:
    sys.exit(77)

A_CELL = 5.43
REFLECTIONS = [(1, 1, 1, 8, 900.0), (2, 2, 0, 12, 1400.0), (3, 1, 1, 24, 700.0),
               (2, 2, 2, 8, 300.0), (4, 0, 0, 6, 1100.0), (3, 3, 1, 24, 600.0)]
BANK = 1.9   # 2 sin(theta) of the detector bank
K_IC = 0.05  # relative spread of the three slowing-down decays


def tch(hg, hl):
    h = (hg**5 + 2.69269 * hg**4 * hl + 2.42843 * hg**3 * hl**2 + 4.47163 * hg**2 * hl**3
         + 0.07842 * hg * hl**4 + hl**5) ** 0.2
    q = hl / h
    return h, 1.36603 * q - 0.47719 * q * q + 0.11116 * q**3


def decay_gauss(a, dt, s2):
    """exp(-a t) (t >= 0) convolved with a unit Gaussian of variance s2."""
    s = np.sqrt(s2)
    y = (a * s2 - dt) / (np.sqrt(2.0) * s)
    u = 0.5 * a * a * s2 - a * dt
    # erfc(y) = exp(-y^2) erfcx(y) keeps exp(u) finite far before the peak.
    big = y > 5.0
    out = np.empty_like(dt)
    out[~big] = 0.5 * np.exp(u[~big]) * special.erfc(y[~big])
    out[big] = 0.5 * np.exp(u[big] - y[big] ** 2) * special.erfcx(y[big])
    return out


def decay_lorentz(a, dt, h):
    """exp(-a t) (t >= 0) convolved with a unit Lorentzian of full width h:
    -Im(exp(z) E1(z)) / pi with z = a (-dt + i h / 2)."""
    z = a * (-dt + 0.5j * h)
    out = np.empty_like(dt)
    far = np.abs(z) > 500.0   # exp(z) E1(z) by its asymptotic series there
    zf = z[far]
    out[far] = -np.imag((1.0 - 1.0 / zf + 2.0 / zf**2 - 6.0 / zf**3 + 24.0 / zf**4) / zf) / np.pi
    zn = z[~far]
    out[~far] = -np.imag(np.exp(zn) * special.exp1(zn)) / np.pi
    return out


def decay_pv(a, dt, h, eta):
    return (1.0 - eta) * decay_gauss(a, dt, h * h / (8.0 * np.log(2.0))) + eta * decay_lorentz(a, dt, h)


def back_to_back(dt, alpha, beta, h, eta):
    # Unit area: alpha beta / (alpha + beta) times exp(alpha t) before the
    # peak and exp(-beta t) after it.
    n = alpha * beta / (alpha + beta)
    return n * (decay_pv(beta, dt, h, eta) + decay_pv(alpha, -dt, h, eta))


def exponential_weights(rates):
    """The convolution of the unit-area decays r exp(-r t) as sum w_i exp(-r_i t)."""
    rates = np.asarray(rates, float)
    return np.array([np.prod(rates) / np.prod([q - r for j, q in enumerate(rates) if j != i])
                     for i, r in enumerate(rates)])


def ikeda_carpenter(dt, alpha, beta, kappa, lam, h, eta):
    r = np.exp(-81.799 / (kappa * lam * lam))
    rates = [alpha * (1.0 - K_IC), alpha, alpha * (1.0 + K_IC)]
    w = (1.0 - r) * np.append(exponential_weights(rates), 0.0) + r * exponential_weights(rates + [beta])
    return sum(wi * decay_pv(ri, dt, h, eta) for wi, ri in zip(w, rates + [beta]))


def pseudo_voigt(dt, h, eta):
    g = 2.0 / h * np.sqrt(np.log(2.0) / np.pi) * np.exp(-4.0 * np.log(2.0) * (dt / h) ** 2)
    l = 2.0 / (np.pi * h) / (1.0 + 4.0 * (dt / h) ** 2)
    return (1.0 - eta) * g + eta * l


def self_check():
    """The closed forms against quadrature, so that the reference stands on
    its own."""
    a, h, s2 = 0.3, 4.0, 3.0
    for dt in (-6.0, 0.5, 9.0):
        g = integrate.quad(lambda t: np.exp(-a * t) * np.exp(-(dt - t) ** 2 / (2 * s2)) / np.sqrt(2 * np.pi * s2),
                           0.0, np.inf)[0]
        l = integrate.quad(lambda t: np.exp(-a * t) * (h / (2 * np.pi)) / ((dt - t) ** 2 + h * h / 4),
                           0.0, np.inf, limit=200)[0]
        assert abs(decay_gauss(a, np.array([dt]), s2)[0] - g) < 1e-9 * max(g, 1.0), (dt, g)
        assert abs(decay_lorentz(a, np.array([dt]), h)[0] - l) < 1e-7, (dt, l)
    x = np.linspace(-400.0, 400.0, 400001)
    area = np.trapz(back_to_back(x, 0.2, 0.05, 6.0, 0.0), x)
    assert abs(area - 1.0) < 1e-6, area
    area = np.trapz(ikeda_carpenter(x, 0.2, 0.05, 12.0, 3.0, 6.0, 0.0), x)
    assert abs(area - 1.0) < 1e-6, area


PARAMS = {  # per code: the phase's and the pattern's values
    7: dict(sig2=0.5, sig1=4.0, sig0=2.0, gam2=0.3, gam1=2.0, gam0=1.0, zero=3.0, dtt1=5000.0, dtt2=2.0),
    9: dict(sig2=0.5, sig1=4.0, sig0=2.0, gam2=0.3, gam1=2.0, gam0=1.0, zero=3.0, dtt1=5000.0, dtt2=2.0,
            alpha0=0.05, alpha1=0.6, beta0=0.03, beta1=0.2),
    10: dict(sig2=0.5, sig1=4.0, sig0=2.0, gam2=0.3, gam1=2.0, gam0=1.0, zero=3.0, dtt1=5000.0,
             zerot=5.0, dtt1t=4990.0, dtt2t=1.0, xcross=0.5, wcross=5.0,
             alpha0=2.0, alpha1=2.0, beta0=20.0, beta1=5.0, alpha0t=4.0, beta0t=30.0, alpha1t=1.0, beta1t=5.0),
    13: dict(sig2=0.5, sig1=4.0, sig0=2.0, gam2=0.3, gam1=2.0, gam0=1.0, zero=3.0, dtt1=5000.0, dtt2=2.0,
             alpha0=2.0, alpha1=1.0, beta0=30.0, beta1=2.0, kappa_irf=10.0),
}


def simulate(code, p, x, scale):
    y = np.zeros_like(x)
    for h, k, l, mult, f2 in REFLECTIONS:
        d = A_CELL / np.sqrt(h * h + k * k + l * l)
        s2 = p["sig0"] + p["sig1"] * d**2 + p["sig2"] * d**4
        gam = p["gam0"] + p["gam1"] * d + p["gam2"] * d**2
        hw, eta = tch(np.sqrt(8.0 * np.log(2.0) * s2), gam)
        if code == 10:
            w = 0.5 * special.erfc(p["wcross"] * (p["xcross"] - 1.0 / d))
            t0 = w * (p["zero"] + p["dtt1"] * d) + (1.0 - w) * (p["zerot"] + p["dtt1t"] * d - p["dtt2t"] / d)
            alpha = 1.0 / (w * (p["alpha0"] + p["alpha1"] * d) + (1.0 - w) * (p["alpha0t"] - p["alpha1t"] / d))
            beta = 1.0 / (w * (p["beta0"] + p["beta1"] * d) + (1.0 - w) * (p["beta0t"] - p["beta1t"] / d))
        else:
            t0 = p["zero"] + p["dtt1"] * d + p["dtt2"] * d * d
        dt = x - t0
        if code == 7:
            omega = pseudo_voigt(dt, hw, eta)
        elif code in (9, 10):
            if code == 9:
                alpha = p["alpha0"] + p["alpha1"] / d
                beta = p["beta0"] + p["beta1"] / d**4
            omega = back_to_back(dt, alpha, beta, hw, eta)
        else:
            lam = BANK * d
            alpha = 1.0 / (p["alpha0"] + p["alpha1"] * lam)
            omega = ikeda_carpenter(dt, alpha, 1.0 / p["beta0"], p["beta1"] + p["kappa_irf"], lam, hw, eta)
        y += scale * mult * f2 * omega
    return y


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    self_check()
    x = 5000.0 + 2.0 * np.arange(6501)
    keys = ("sig2", "sig1", "sig0", "gam2", "gam1", "gam0", "zero", "dtt1", "dtt2", "zerot", "dtt1t", "dtt2t",
            "xcross", "wcross", "alpha0", "alpha1", "beta0", "beta1", "alpha0t", "beta0t", "alpha1t", "beta1t",
            "kappa_irf")

    def write_cases(folder):
        for code, p in PARAMS.items():
            y = simulate(code, p, x, 0.01)
            with open(os.path.join(folder, "tof_ref_%02d.txt" % code), "w") as out:
                put(out, "code", [code])
                put(out, "cell", [A_CELL])
                put(out, "bank", [BANK])
                put(out, "scale", [0.01])
                put(out, "params", [p.get(k, 0.0) for k in keys])
                put(out, "x", x)
                put(out, "hkl", [v for r in REFLECTIONS for v in r])
                put(out, "yc", y, 12)

    return run_on_cases(sys.argv[1], "KORVEL_TOF_CASES", "TofReference.*", write_cases)


if __name__ == "__main__":
    sys.exit(main())
