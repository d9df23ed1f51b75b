#!/usr/bin/python3
"""scikit-learn's Lloyd iteration on the data of bench_kmeans, for comparison.

bench_kmeans --export-data DIR writes 10,000 plates x 384 wells and the
centroids of the equal-ranges start with K = 100; this script times
KMeans(algorithm="lloyd", n_init=1, max_iter=1, init=<those centroids>).fit
on the same data, in double precision, with scikit-learn's default threads.

  bench/kmeans_sklearn.py [--bench PATH/TO/bench_kmeans] [--repeat N]

Needs python3-sklearn (apt-get install python3-sklearn).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

import numpy as np
from sklearn import __version__ as sklearn_version
from sklearn.cluster import KMeans


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", default=os.path.join(here, "..", "build", "bench", "bench_kmeans"),
                        help="the bench_kmeans binary that exports the data")
    parser.add_argument("--repeat", type=int, default=15, help="timed fits (default 15)")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as directory:
        subprocess.run([args.bench, "--export-data", directory], check=True)
        with open(os.path.join(directory, "kmeans_shape.txt")) as shape:
            n, p, k = (int(v) for v in shape.read().split())
        x = np.fromfile(os.path.join(directory, "kmeans_x.f64"), dtype="<f8").reshape(n, p)
        centroids = np.fromfile(os.path.join(directory, "kmeans_centroids.f64"), dtype="<f8").reshape(k, p)

    def fit(max_iter):
        model = KMeans(n_clusters=k, algorithm="lloyd", n_init=1, max_iter=max_iter, init=centroids, tol=0.0)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # "did not converge" after one iteration
            start = time.perf_counter()
            model.fit(x)
            return time.perf_counter() - start, model.n_iter_

    fit(1)  # warm-up: thread pools, imports
    one = [fit(1)[0] for _ in range(args.repeat)]
    print(f"scikit-learn {sklearn_version}, numpy {np.__version__}, n={n} p={p} K={k}, "
          f"{os.cpu_count()} processors")
    print(f"fit with max_iter=1 (one Lloyd iteration and the final labelling): "
          f"min {min(one) * 1e3:.1f} ms, median {statistics.median(one) * 1e3:.1f} ms")
    # The cost of one more iteration, without the fixed cost of a fit.
    many, iterations = min((fit(11) for _ in range(max(3, args.repeat // 3))), key=lambda r: r[0])
    if iterations > 1:
        print(f"marginal cost per Lloyd iteration ({iterations} iterations): "
              f"{(many - min(one)) / (iterations - 1) * 1e3:.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
