#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/CMakeLists.txt: clang++ with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer) in build-fuzz and runs each
# for SECONDS seconds (default 60) on its seed corpus.
#   fuzz/run.sh [SECONDS] [TARGET...]
# `./orvelle.sh fuzz` installs clang and libFuzzer first and then runs this.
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
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

command -v clang++ >/dev/null || { echo "run.sh: clang++ is missing; ./orvelle.sh fuzz installs it" >&2; exit 2; }

out=build-fuzz
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DORVELLE_FUZZ=ON \
  -DORVELLE_GUI=OFF -DORVELLE_BENCH=OFF >/dev/null
cmake --build "$out" -j "${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target "${targets[@]}"
mkdir -p fuzz/findings

for t in "${targets[@]}"; do
  corpus="fuzz/corpus/${t%%_*}"
  mkdir -p "$out/corpus-$t"
  echo "== $t: ${seconds}s on $corpus" >&2
  fork=(); [ -n "${FUZZ_FORK:-}" ] && fork=(-fork="$FUZZ_FORK" -ignore_crashes=0)
  ASAN_OPTIONS=detect_leaks=1 "$out/fuzz/$t" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="fuzz/findings/$t-" -print_final_stats=1 "${fork[@]}" \
    "$out/corpus-$t" "$corpus" 2>&1 | tail -n 12
done
