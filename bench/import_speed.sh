#!/usr/bin/env bash
# The speed of orvelle-batch import on long tables of a screen's size, on one
# thread and on all, beside pandas' read_csv of the same file as the anchor.
#
#   bench/import_speed.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR is the build to measure (default: build). WORK_DIR receives the
# inputs (default: a temporary directory, removed at the end; give one to
# keep the tables between runs). SIZES="1000 10000 100000" sets the screens'
# plates of 16 x 24 wells, REPEAT=5 the repetitions, THREADS the "all"
# thread count (default: the processors this process may use), PYTHON the
# interpreter that has pandas (default /usr/bin/python3, Debian's, where
# python3-pandas installs).
#
# Each table is an exported assay cut to plate,well,value (100,000 plates:
# 38.4 million lines, about 700 MB). Each repetition runs the import on one
# thread, on all threads, and pandas, in turn, so that a machine loaded by
# others weighs on all three alike; the table gives the minimum and the
# median wall time of each (the import's from the clock around the
# command), the rate at the minimum, the peak resident
# memory (largest of the repetitions, from /usr/bin/time -v) and, per
# screen, the ratios of the minima. The import's time is the whole command:
# both readings of the table and the assay and plate list written; pandas'
# is read_csv alone, timed inside the interpreter (its start-up left out).
set -euo pipefail

build=${1:-build}
batch="$(cd "$build" 2>/dev/null && pwd)/src/cli/orvelle-batch"
if [ ! -x "$batch" ]; then
  echo "import_speed.sh: $batch not found; build first" >&2
  exit 1
fi
sizes=${SIZES:-1000 10000 100000}
repeat=${REPEAT:-5}
all=${THREADS:-$(nproc)}
python=${PYTHON:-/usr/bin/python3}
if [ -n "${2:-}" ]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
pandas=yes
if ! "$python" -c 'import pandas' 2>/dev/null; then
  pandas=
  echo "import_speed.sh: $python has no pandas (Debian: apt-get install python3-pandas); its column is left out" >&2
fi

echo "machine: $(nproc) processors usable, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "orvelle-batch: $batch; all threads: $all; repetitions: $repeat"

peak() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }
# ratio A B: A / B to two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# stats VALUES...: "min median" of the values.
stats() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%s %s", v[1], m }'; }

printf '\n%-8s %9s  %-22s %9s %9s %9s %10s\n' plates "size(MB)" run "min(s)" "median(s)" "MB/s" "peak(MiB)"
for plates in $sizes; do
  table="$work/long$plates.csv"
  if [ ! -s "$table" ]; then
    "$batch" generate --plates "$plates" --rows 16 --columns 24 --seed 11 "$work/screen$plates.mtr" >/dev/null
    "$batch" export -o "$work/export$plates.csv" "$work/screen$plates.mtr" >/dev/null
    cut -d, -f1,3,7 "$work/export$plates.csv" >"$table"
    rm -f "$work/export$plates.csv" "$work/screen$plates.mtr"
  fi
  cat "$table" >/dev/null  # in the page cache for every run alike
  bytes=$(stat -c %s "$table")
  one=() many=() anchor=()
  onePeak=0 manyPeak=0 anchorPeak=0
  for ((r = 0; r < repeat; ++r)); do
    for threads in 1 "$all"; do
      rm -rf "$work/out"
      mkdir -p "$work/out"
      start=$(date +%s%N)
      ORVELLE_THREADS=$threads /usr/bin/time -v "$batch" import --workdir "$work/out" -o screen "$table" \
        >/dev/null 2>"$work/time.txt"
      wall=$(echo "($(date +%s%N) - $start) / 1000000000" | bc -l)
      if [ "$threads" = 1 ]; then
        one+=("$wall")
        onePeak=$(($(peak "$work/time.txt") > onePeak ? $(peak "$work/time.txt") : onePeak))
      else
        many+=("$wall")
        manyPeak=$(($(peak "$work/time.txt") > manyPeak ? $(peak "$work/time.txt") : manyPeak))
      fi
    done
    if [ -n "$pandas" ]; then
      anchor+=("$(/usr/bin/time -v "$python" -c '
import sys, time
import pandas
start = time.perf_counter()
pandas.read_csv(sys.argv[1])
print(time.perf_counter() - start)' "$table" 2>"$work/time.txt")")
      anchorPeak=$(($(peak "$work/time.txt") > anchorPeak ? $(peak "$work/time.txt") : anchorPeak))
    fi
  done
  rm -rf "$work/out"
  row() {  # row LABEL PEAK_KB TIMES...
    local label=$1 kb=$2
    shift 2
    read -r min median <<<"$(stats "$@")"
    printf '%-8s %9.1f  %-22s %9.3f %9.3f %9.0f %10.1f\n' "$plates" "$(echo "$bytes / 1000000" | bc -l)" "$label" \
      "$min" "$median" "$(echo "$bytes / 1000000 / $min" | bc -l)" "$(echo "$kb / 1024" | bc -l)"
  }
  row "import, 1 thread" "$onePeak" "${one[@]}"
  row "import, $all threads" "$manyPeak" "${many[@]}"
  [ -n "$pandas" ] && row "pandas read_csv" "$anchorPeak" "${anchor[@]}"
  oneMin=$(stats "${one[@]}" | cut -d' ' -f1)
  manyMin=$(stats "${many[@]}" | cut -d' ' -f1)
  line="         ratios of the minima: 1 thread / $all threads $(ratio "$oneMin" "$manyMin")"
  if [ -n "$pandas" ]; then
    anchorMin=$(stats "${anchor[@]}" | cut -d' ' -f1)
    line+=", pandas / 1 thread $(ratio "$anchorMin" "$oneMin"), pandas / $all threads $(ratio "$anchorMin" "$manyMin")"
  fi
  echo "$line"
  echo "         values as doubles: $(awk -v p="$plates" 'BEGIN { printf "%.1f", p * 384 * 8 / 1048576 }') MiB"
done
