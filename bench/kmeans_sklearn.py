#!/usr/bin/python3
"""K-means fits of Orvelle and scikit-learn side by side, on the same data.

bench_kmeans --export-data DIR writes 10,000 plates x 384 wells and the
centroids of the equal-ranges start with K = 100. This script times complete
fits to convergence from those centroids: scikit-learn's KMeans (n_init=1,
init=<those centroids>, default tolerance) with algorithm "lloyd" and
"elkan", on one thread and on all, in double precision with OpenBLAS; then
Orvelle's fit (RunKMeans with K = 100 only) and its whole cascade K = 100 -> 2
from bench_kmeans on one thread and on all. Each figure is the minimum and the
median of several repetitions.

  bench/kmeans_sklearn.py [--bench PATH/TO/bench_kmeans] [--repeat N]

OpenBLAS (libopenblas0-pthread) is loaded for this run only: the script
starts itself again with the OpenBLAS directory first on LD_LIBRARY_PATH and
without OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE, and reports which BLAS and
which kernel ran (threadpoolctl). Needs python3-sklearn, python3-threadpoolctl
and libopenblas0-pthread, which `./orvelle.sh bench` installs with the other
benchmark tools.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

OPENBLAS_DIR = "/usr/lib/x86_64-linux-gnu/openblas-pthread"
MARK = "ORVELLE_KMEANS_BENCH_CHILD"


def restart_with_openblas():
    env = dict(os.environ)
    env.pop("OPENBLAS_CORETYPE", None)
    env.pop("OPENBLAS_L2_SIZE", None)
    env["LD_LIBRARY_PATH"] = OPENBLAS_DIR + (":" + env["LD_LIBRARY_PATH"] if env.get("LD_LIBRARY_PATH") else "")
    env[MARK] = "1"
    os.execve(sys.executable, [sys.executable] + sys.argv, env)


def summary(times):
    return min(times), statistics.median(times)


def orvelle(bench, repeat, filters):
    """min and median (s) of each bench_kmeans benchmark named in `filters`."""
    pattern = "^orvelle::BM_(" + "|".join(filters) + ")/"
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([bench, f"--benchmark_filter={pattern}", f"--benchmark_repetitions={repeat}",
                        "--benchmark_min_time=0", f"--benchmark_out={out.name}", "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL)
        report = json.load(open(out.name))
    times, iterations = {}, {}
    for b in report["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name = b["run_name"].split("::BM_")[1].split("/")[0]
        times.setdefault(name, []).append(b["real_time"] / 1e3 if b["time_unit"] == "ms" else b["real_time"])
        iterations[name] = int(b.get("lloyd_iterations", 0))
    return {name: (summary(t), iterations[name]) for name, t in times.items()}


def main():
    if os.environ.get(MARK) != "1" and os.path.isdir(OPENBLAS_DIR):
        restart_with_openblas()
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", default=os.path.join(here, "..", "build", "bench", "bench_kmeans"),
                        help="the bench_kmeans binary")
    parser.add_argument("--repeat", type=int, default=7, help="repetitions of each fit (default 7)")
    args = parser.parse_args()

    import numpy as np
    from sklearn import __version__ as sklearn_version
    from sklearn.cluster import KMeans
    from threadpoolctl import threadpool_info, threadpool_limits

    with tempfile.TemporaryDirectory() as directory:
        subprocess.run([args.bench, "--export-data", directory], check=True)
        with open(os.path.join(directory, "kmeans_shape.txt")) as shape:
            n, p, k = (int(v) for v in shape.read().split())
        x = np.fromfile(os.path.join(directory, "kmeans_x.f64"), dtype="<f8").reshape(n, p)
        centroids = np.fromfile(os.path.join(directory, "kmeans_centroids.f64"), dtype="<f8").reshape(k, p)

    def fit(algorithm):
        model = KMeans(n_clusters=k, algorithm=algorithm, n_init=1, init=centroids, max_iter=300)
        start = time.perf_counter()
        model.fit(x)
        return time.perf_counter() - start, model.n_iter_

    processors = len(os.sched_getaffinity(0))
    print(f"scikit-learn {sklearn_version}, numpy {np.__version__}, n={n} p={p} K={k}, "
          f"{processors} processors")
    for pool in threadpool_info():
        print(f"  {pool.get('internal_api')}: {os.path.basename(pool.get('filepath', ''))}, "
              f"kernel {pool.get('architecture')}, {pool.get('num_threads')} threads")

    sklearn = {}
    for threads in (1, processors):
        with threadpool_limits(limits=threads):
            for algorithm in ("lloyd", "elkan"):
                fit(algorithm)  # warm-up
                runs = [fit(algorithm) for _ in range(args.repeat)]
                sklearn[(algorithm, threads)] = (summary([t for t, _ in runs]), runs[0][1])

    ours = orvelle(args.bench, args.repeat, ["FitK100OneThread", "FitK100", "RunKMeansOneThread", "RunKMeans"])

    print(f"\ncomplete fit, K = {k}, from the same start centroids (min / median of {args.repeat}):")
    for threads in (1, processors):
        label = "1 thread" if threads == 1 else f"{threads} threads"
        best = None
        for algorithm in ("lloyd", "elkan"):
            (low, median), iterations = sklearn[(algorithm, threads)]
            print(f"  scikit-learn {algorithm:5s} {label:10s}: {low * 1e3:7.1f} / {median * 1e3:7.1f} ms "
                  f"({iterations} iterations)")
            best = low if best is None else min(best, low)
        name = "FitK100OneThread" if threads == 1 else "FitK100"
        (low, median), iterations = ours[name]
        print(f"  Orvelle            {label:10s}: {low * 1e3:7.1f} / {median * 1e3:7.1f} ms "
              f"({iterations} iterations); scikit-learn's faster fit / Orvelle's = {best / low:.2f}")
    print("\nwhole cascade K = 100 -> 2 (RunKMeans):")
    for name, label in (("RunKMeansOneThread", "1 thread"), ("RunKMeans", f"{processors} threads")):
        (low, median), iterations = ours[name]
        print(f"  Orvelle {label:10s}: {low * 1e3:7.1f} / {median * 1e3:7.1f} ms ({iterations} iterations)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
