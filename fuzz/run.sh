#!/usr/bin/env bash
# Builds the fuzz targets with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (clang and libclang-rt-14-dev from Debian), and
# runs each for SECONDS seconds (default 60) on its seed corpus.
#   fuzz/run.sh [SECONDS] [TARGET...]
# FUZZ_FORK=N runs N fuzzing processes of each target side by side (libFuzzer's
# -fork); the slower targets, which write files on every run, need that to
# reach millions of runs.
# New crashes land in fuzz/findings/; after a fix, copy the input into
# fuzz/regressions/ so the normal test suite replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(assay_reader matrix_reader removal_pair)

if ! command -v clang++ >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "ok installed"; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq clang libclang-rt-14-dev >/dev/null
fi

out=build-fuzz
mkdir -p "$out" fuzz/findings
engine=(src/core/TextFormat.cpp src/core/ApplicationSettings.cpp src/core/Reporting.cpp
        src/compute/TextFiles.cpp src/compute/AssayFile.cpp src/compute/ResultName.cpp
        src/compute/ComputationWindow.cpp)
[ -f src/compute/RemoveBackground.cpp ] && engine+=(src/compute/RemoveBackground.cpp)
[ -f src/compute/OutputGuard.cpp ] && engine+=(src/compute/OutputGuard.cpp)
flags=(-std=c++20 -O1 -g -ffp-contract=off -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -Isrc -DORVELLE_VERSION=\"fuzz\")

for t in "${targets[@]}"; do
  [ -f "fuzz/$t.cpp" ] || { echo "run.sh: no target $t" >&2; continue; }
  clang++ "${flags[@]}" "fuzz/$t.cpp" "${engine[@]}" -o "$out/$t"
  corpus="fuzz/corpus/${t%%_*}"
  [ "$t" = removal_pair ] && corpus=fuzz/corpus/removal
  mkdir -p "$out/corpus-$t"
  echo "== $t: ${seconds}s on $corpus" >&2
  fork=(); [ -n "${FUZZ_FORK:-}" ] && fork=(-fork="$FUZZ_FORK" -ignore_crashes=0)
  ASAN_OPTIONS=detect_leaks=1 "$out/$t" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="fuzz/findings/$t-" -print_final_stats=1 "${fork[@]}" \
    "$out/corpus-$t" "$corpus" 2>&1 | tail -n 12
done
