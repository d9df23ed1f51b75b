#!/usr/bin/env bash
# Set up, build and run Orvelle on Debian 12.
#   ./orvelle.sh run     install what is missing, build, start the desktop application
#   ./orvelle.sh test    install what is missing, build, run every test: the format check, the
#                        normal build, AddressSanitizer + UndefinedBehaviorSanitizer, ThreadSanitizer;
#                        every pass runs even when an earlier one fails, each ends with one
#                        summary line, and the command fails if any pass failed
#   ./orvelle.sh bench   install what is missing (with the benchmark tools), build, run the benchmarks
#   ./orvelle.sh fuzz [SECONDS] [TARGET...]  install clang and libFuzzer, fuzz the file readers (fuzz/run.sh)
#   ./orvelle.sh build   install what is missing and build only
#   ./orvelle.sh package install what is missing, build, make the Debian package
set -euo pipefail
cd "$(dirname "$0")"

# What building, running and testing need (the tests' own tools among them:
# no test installs anything itself).
PACKAGES=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
          libgtest-dev xvfb xauth xdotool openbox x11-utils imagemagick time fonts-dejavu-core
          python3-markdown dpkg-dev desktop-file-utils snakemake libboost-dev)
# What only the tests need: Chromium, which shows the screen report as a
# browser does, clang-format for the check of the code layout, and SLURM
# with munge for the one-node cluster the pipeline's test starts itself.
TEST_PACKAGES=(chromium clang-format slurmctld slurmd slurm-client munge)
# What only the benchmarks need: Google Benchmark, scikit-learn with
# OpenBLAS and threadpoolctl for the k-means comparison, pandas for the
# import's.
BENCH_PACKAGES=(libbenchmark-dev python3-sklearn python3-numpy libopenblas0-pthread
                python3-threadpoolctl python3-pandas)
# What only fuzzing needs: clang and its libFuzzer runtime.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

install_missing() {  # install_missing [PACKAGE...]: PACKAGES and these
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "orvelle.sh: installing ${missing[*]}" >&2
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

job_count() { nproc 2>/dev/null || echo 2; }

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null && cmake --build "$dir" -j "$(job_count)"
}

run_tests() {  # run_tests DIR [ctest options...]
  # Each test carries its own timeout (tests/CMakeLists.txt); --timeout only
  # bounds a test registered without one.
  local dir=$1; shift
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$(job_count)" --timeout 300 "$@"
}

# The test passes. Each records one line for the summary; a pass that fails
# does not stop the next one.
summary=()
failed_passes=0
record() {  # record NAME STATUS START DETAIL
  local verdict=passed
  if [ "$2" -ne 0 ]; then verdict=FAILED; failed_passes=$((failed_passes + 1)); fi
  summary+=("orvelle.sh: $1: $verdict ($4; $((SECONDS - $3)) s)")
}

# ctest_pass NAME DIR [cmake options...]: builds DIR and runs its tests.
ctest_pass() {
  local name=$1 dir=$2; shift 2
  local start=$SECONDS status=0 log
  echo "orvelle.sh: $name" >&2
  if ! build "$dir" "$@"; then
    record "$name" 1 "$start" "the build failed"
    return
  fi
  log=$(mktemp)
  run_tests "$dir" 2>&1 | tee "$log" || status=$?
  local counts
  counts=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)
  rm -f "$log"
  record "$name" "$status" "$start" "${counts:-no test count}"
}

tsan_pass() {
  local start=$SECONDS status=0 log counts
  echo "orvelle.sh: ThreadSanitizer (the threaded code's tests)" >&2
  log=$(mktemp)
  bash tests/tsan-pass.sh build-tsan 2>&1 | tee "$log" || status=$?
  counts=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)
  grep -q 'ThreadSanitizer reports' "$log" && counts="${counts:+$counts, }ThreadSanitizer reported races"
  rm -f "$log"
  record "ThreadSanitizer" "$status" "$start" "${counts:-the build failed}"
}

format_pass() {
  local start=$SECONDS status=0 files
  echo "orvelle.sh: format check (clang-format)" >&2
  mapfile -t files < <(find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) | sort)
  clang-format --dry-run -Werror "${files[@]}" || status=$?
  record "format check" "$status" "$start" "${#files[@]} files"
}

case "${1:-}" in
  run)
    install_missing
    build build
    exec ./build/src/app/orvelle "${@:2}"
    ;;
  test)
    install_missing "${TEST_PACKAGES[@]}"
    format_pass
    ctest_pass "normal build" build
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
      ctest_pass "AddressSanitizer + UndefinedBehaviorSanitizer" build-asan -DORVELLE_SANITIZE=ON -DORVELLE_BENCH=OFF
    tsan_pass
    printf '%s\n' "${summary[@]}"
    [ "$failed_passes" -eq 0 ]
    ;;
  bench)
    install_missing "${BENCH_PACKAGES[@]}"
    build build
    for b in build/bench/bench_*; do [ -x "$b" ] && "$b"; done
    bench/kmeans_sklearn.py --bench build/bench/bench_kmeans
    bench/plate_loops.sh build/src/cli/orvelle-batch
    ;;
  fuzz)
    install_missing "${FUZZ_PACKAGES[@]}"
    exec fuzz/run.sh "${@:2}"
    ;;
  build)
    install_missing
    build build
    ;;
  package)
    install_missing
    build build
    cmake --build build --target package
    ls build/orvelle_*.deb
    ;;
  *)
    echo "usage: $0 run|test|bench|fuzz|build|package" >&2
    exit 2
    ;;
esac
