#!/usr/bin/python3
"""K-means fits of Orvelle and scikit-learn side by side, on the same data.

bench_kmeans --export-data DIR writes three screens of 10,000 plates x 384
wells, "clustered" (40 families of plate patterns), "unclustered" (every
plate its own pattern) and "noise" (no plate pattern at all), each with the
centroids of Orvelle's equal-ranges start with K = 100. For each screen this script times, on one thread and on
all:

- complete fits to convergence from those centroids: scikit-learn's KMeans
  (n_init=1, init=<those centroids>, default tolerance) with algorithm
  "lloyd" and "elkan", in double precision with OpenBLAS, and Orvelle's fit
  (RunKMeans with K = 100 only) from bench_kmeans. Each side stops by its
  own rule, so the fits differ in length;
- the same number of iterations: scikit-learn's lloyd and elkan with
  max_iter set to the iterations of Orvelle's fit and tol=0 (it may still
  stop earlier when no label changes), against Orvelle's fit.

Each figure is the minimum and the median of several repetitions; the
ratios compare minima. Orvelle's whole cascade K = 100 -> 2 is timed too.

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
    """(min, median) in s and Lloyd iterations of each bench_kmeans benchmark in `filters`."""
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


SCREENS = (("clustered", "FitK100"), ("unclustered", "FitK100Unclustered"), ("noise", "FitK100Noise"))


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

    data = {}
    with tempfile.TemporaryDirectory() as directory:
        subprocess.run([args.bench, "--export-data", directory], check=True)
        with open(os.path.join(directory, "kmeans_shape.txt")) as shape:
            n, p, k = (int(v) for v in shape.read().split())
        for screen, _ in SCREENS:
            stem = os.path.join(directory, "kmeans_" + screen)
            data[screen] = (np.fromfile(stem + "_x.f64", dtype="<f8").reshape(n, p),
                            np.fromfile(stem + "_centroids.f64", dtype="<f8").reshape(k, p))

    def fit(screen, algorithm, **options):
        x, centroids = data[screen]
        model = KMeans(n_clusters=k, algorithm=algorithm, n_init=1, init=centroids, **options)
        start = time.perf_counter()
        model.fit(x)
        return time.perf_counter() - start, model.n_iter_

    def timed(screen, algorithm, **options):
        fit(screen, algorithm, **options)  # warm-up
        runs = [fit(screen, algorithm, **options) for _ in range(args.repeat)]
        return summary([t for t, _ in runs]), runs[0][1]

    processors = len(os.sched_getaffinity(0))
    print(f"scikit-learn {sklearn_version}, numpy {np.__version__}, n={n} p={p} K={k}, "
          f"{processors} processors, load average {os.getloadavg()[0]:.1f} at the start")
    for pool in threadpool_info():
        print(f"  {pool.get('internal_api')}: {os.path.basename(pool.get('filepath', ''))}, "
              f"kernel {pool.get('architecture')}, {pool.get('num_threads')} threads")

    filters = [name + suffix for _, name in SCREENS for suffix in ("OneThread", "")]
    ours = orvelle(args.bench, args.repeat, filters + ["RunKMeansOneThread", "RunKMeans"])
    labels = {1: "1 thread", processors: f"{processors} threads"}

    def line(what, label, times, iterations, note=""):
        low, median = times
        print(f"  {what:30s} {label:10s}: {low * 1e3:8.1f} / {median * 1e3:8.1f} ms "
              f"({iterations:3d} iterations, {low * 1e3 / max(iterations, 1):6.2f} ms each){note}")

    for screen, name in SCREENS:
        print(f"\n{screen} plates, K = {k}, from the same start centroids (min / median of {args.repeat}):")
        anywhere = {"own": [], "equal": []}  # scikit-learn's minima on any thread count
        for threads in (1, processors):
            label = labels[threads]
            (low, median), iterations = ours[name + ("OneThread" if threads == 1 else "")]
            with threadpool_limits(limits=threads):
                own = {a: timed(screen, a, max_iter=300) for a in ("lloyd", "elkan")}
                equal = {a: timed(screen, a, max_iter=iterations, tol=0.0) for a in ("lloyd", "elkan")}
            for algorithm, (times, its) in own.items():
                line(f"scikit-learn {algorithm}", label, times, its)
            for algorithm, (times, its) in equal.items():
                line(f"scikit-learn {algorithm}, max_iter={iterations}", label, times, its)
            best = min(times[0] for times, _ in own.values())
            best_equal = min(times[0] for times, _ in equal.values())
            anywhere["own"].append(best)
            anywhere["equal"].append(best_equal)
            line("Orvelle", label, (low, median), iterations,
                 f"\n    scikit-learn's faster fit / Orvelle's = {best / low:.2f}; "
                 f"at Orvelle's iterations = {best_equal / low:.2f}")
        # On a loaded machine scikit-learn's threads can make it slower than
        # on one: the stricter figure sets Orvelle on all threads against
        # scikit-learn's best on any thread count.
        print(f"    all threads against scikit-learn's best on any thread count: "
              f"{min(anywhere['own']) / low:.2f}; at Orvelle's iterations {min(anywhere['equal']) / low:.2f}")
    print("\nwhole cascade K = 100 -> 2 on clustered plates (RunKMeans):")
    for name, label in (("RunKMeansOneThread", "1 thread"), ("RunKMeans", f"{processors} threads")):
        (low, median), iterations = ours[name]
        print(f"  Orvelle {label:10s}: {low * 1e3:7.1f} / {median * 1e3:7.1f} ms ({iterations} iterations)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
