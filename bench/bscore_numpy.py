#!/usr/bin/python3
"""The B-score of every plate of an assay in numpy, as an anchor for
`orvelle-batch normalize --method bscore`.

    bench/bscore_numpy.py ASSAY.mtr [REPEAT]

Reads the assay (one line per well, its values plate after plate, after a
"P R C" header), log-transforms it as Orvelle does by default, and runs the
same median polish on all plates at once, vectorised over the plates: row
medians, then column medians, until the sum of absolute residuals changes by
less than 0.01 times itself or after 10 sweeps (numpy's nanmedian; each
sweep over the plates whose polish has not yet ended), then divides by
1.4826 times the median absolute residual of each plate. Prints the time of
reading the file and the min and median of REPEAT runs of the B-score alone
(no layout: every well a sample). Needs python3-numpy.
"""
import statistics
import sys
import time

import numpy as np


def read_assay(path):
    with open(path, "rb") as f:
        header = f.readline().split()
        plates, rows, columns = (int(x) for x in header)
        values = np.array(f.read().split(), dtype=float)
    # One line per well (down the columns), plate after plate along the line.
    wells = values.reshape(rows * columns, plates)
    return wells.T.reshape(plates, columns, rows).transpose(0, 2, 1).copy()


def log_transform(x):
    m = min(1.0, np.nanmin(x))
    return np.log(x) if m > 0 else np.log(x + 1 - m)


def bscore(x, tolerance=0.01, max_iterations=10):
    z = x.copy()
    old = np.zeros(z.shape[0])
    active = np.arange(z.shape[0])
    for _ in range(max_iterations):
        # Only the plates whose polish goes on are swept again.
        y = z[active]
        y -= np.nan_to_num(np.nanmedian(y, axis=2, keepdims=True))
        y -= np.nan_to_num(np.nanmedian(y, axis=1, keepdims=True))
        z[active] = y
        new = np.nansum(np.abs(y), axis=(1, 2))
        converged = (new == 0) | (np.abs(new - old[active]) < tolerance * new)
        old[active] = new
        active = active[~converged]
        if active.size == 0:
            break
    mad = np.nanmedian(np.abs(z).reshape(z.shape[0], -1), axis=1)
    return z / (1.4826 * mad)[:, None, None]


def main():
    path = sys.argv[1]
    repeat = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    start = time.perf_counter()
    x = log_transform(read_assay(path))
    read = time.perf_counter() - start
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        bscore(x)
        times.append(time.perf_counter() - start)
    print(f"numpy {np.__version__}: {x.shape[0]} x {x.shape[1]} x {x.shape[2]}; reading {read:.2f} s; "
          f"B-score min {min(times):.2f} s, median {statistics.median(times):.2f} s over {repeat} runs")


if __name__ == "__main__":
    main()
