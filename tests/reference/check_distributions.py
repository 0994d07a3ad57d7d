#!/usr/bin/env python3
"""Compares the distribution functions, as the driver dumps them, with
float64 references from SciPy; exits 1 naming the worst value of each
function that misses its bound."""
import subprocess
import sys
from collections import defaultdict

import numpy as np
from scipy import special, stats


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    values = defaultdict(list)
    for row in out.split("\n"):
        if row:
            name, x, y = row.split()
            values[name].append((float(x), float(y)))
    failed = False

    def check(name, ref, err, bound, mask=None):
        nonlocal failed
        xy = np.array(values[name])
        x, y = xy[:, 0], xy[:, 1]
        r = ref(x)
        e = err(y, r, x)
        b = bound(x)
        keep = np.ones_like(x, dtype=bool) if mask is None else mask(r)
        bad = keep & (e > b)
        print(f"{name}: {keep.sum()} values, worst error/bound "
              f"{np.max(np.where(keep, e / b, 0)):.3f}")
        if bad.any():
            i = np.argmax(np.where(bad, e / b, 0))
            print(f"  FAIL at x={x[i]!r}: got {y[i]!r}, reference {r[i]!r}")
            failed = True

    rel = lambda y, r, x: np.abs(y - r) / np.abs(r)
    ab = lambda y, r, x: np.abs(y - r)
    const = lambda c: (lambda x: np.full_like(x, c))
    check("erfc", special.erfc, rel, const(2.5e-7), lambda r: r >= 1e-30)
    check("erf", special.erf, ab, const(2e-7))
    check("cumnormal", stats.norm.cdf, ab, const(1.5e-7))
    check("normal", stats.norm.pdf, rel, const(2.5e-7), lambda r: r >= 1e-30)
    check("lognormal", lambda x: stats.norm.pdf(np.log(x)) / x, rel,
          lambda x: 2e-7 * (1 + np.log(x) ** 2), lambda r: r >= 1e-30)
    check("cumlognormal", lambda x: stats.norm.cdf(np.log(x)), ab, const(1.5e-7))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
