#!/usr/bin/env bash
# Peak memory and wall time of orvelle-batch import on large inputs: a valid
# long table of a screen-sized assay, a file whose third line is one long
# line of commas (refused, but it must be refused without holding a cell
# per comma), and 50,000 flags naming by barcode plates that also have
# numbers (100,000 plates of one well), which must cost time linear in
# flags and plates.
#
#   bench/import_memory.sh [BUILD_DIR] [OLD_BATCH] [WORK_DIR]
#
# BUILD_DIR is the build to measure (default: build). OLD_BATCH, when given,
# is another orvelle-batch measured beside it; it runs under a 6 GiB
# address-space limit, since an import that holds every cell as a string
# would take far more on the line of commas. WORK_DIR receives the inputs
# (default: a temporary directory, removed at the end). PLATES=N sets the
# table's plates of 16 x 24 wells (default 10,000: about 95 MB of text),
# COMMAS=N the length of the line of commas (default 200,000,000).
#
# The table gives each import's wall time and maximum resident set size
# next to the assay's values held as doubles (plates x wells x 8 bytes) and
# the input's size. Targets: the valid table within the values' size and a
# few blocks besides the process's own (about 1.3 times the values and
# 20 MiB: the import reads its files twice and holds no measurement but in
# its assay), the line of commas within a block of the reader (a few MiB),
# both in time linear in the input.
set -euo pipefail

build=${1:-build}
batch="$(cd "$build" 2>/dev/null && pwd)/src/cli/orvelle-batch"
if [ ! -x "$batch" ]; then
  echo "import_memory.sh: $batch not found; build first" >&2
  exit 1
fi
old=${2:-}
plates=${PLATES:-10000}
commas=${COMMAS:-200000000}
if [ -n "${3:-}" ]; then
  work=$3
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

"$batch" generate --plates "$plates" --rows 16 --columns 24 --seed 11 "$work/screen.mtr" >/dev/null
"$batch" export -o "$work/screen.csv" "$work/screen.mtr" >/dev/null
{
  echo "plate,well,value"
  echo "1,A01,1"
  head -c "$commas" /dev/zero | tr '\0' ','
  echo
} >"$work/commas.csv"

awk 'BEGIN { print "plate,barcode,well,value"; for (p = 1; p <= 100000; ++p) printf "%d,BC%06d,A01,%d\n", p, p, p }' \
  >"$work/flagged.csv"
awk 'BEGIN { print "barcode,well"; for (p = 1; p <= 100000; p += 2) printf "BC%06d,A01\n", p }' >"$work/flags.csv"

doubles=$((plates * 384 * 8))
printf '%-8s %-12s %12s %10s %12s %14s %s\n' build input "size(MiB)" "wall(s)" "peak(MiB)" "peak/doubles" status
measure() {
  local label=$1 tool=$2 input=$3 limit=$4
  shift 4
  local size
  size=$(stat -c %s "$input")
  rm -rf "$work/out"
  mkdir -p "$work/out"
  local status=0
  (
    [ -n "$limit" ] && ulimit -v "$limit"
    /usr/bin/time -v "$tool" import --workdir "$work/out" -o out "$@" "$input" >/dev/null 2>"$work/time.txt"
  ) || status=$?
  local peak wall
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
  # m:ss.cc into seconds
  wall=$(awk -v t="$wall" 'BEGIN { n = split(t, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; print s }')
  local message
  message=$( (grep '^orvelle-batch' "$work/time.txt" || true) | head -1 | cut -c1-90)
  printf '%-8s %-12s %12.1f %10.2f %12.1f %14.2f %s\n' "$label" "$(basename "$input")" \
    "$(echo "$size / 1048576" | bc -l)" "$wall" "$(echo "$peak / 1024" | bc -l)" \
    "$(echo "$peak * 1024 / $doubles" | bc -l)" "exit $status ${message}"
}

for input in "$work/screen.csv" "$work/commas.csv"; do
  measure new "$batch" "$input" ""
  [ -n "$old" ] && measure old "$old" "$input" $((6 * 1024 * 1024))
done
measure new "$batch" "$work/flagged.csv" "" --wells 6 --flags "$work/flags.csv"
[ -n "$old" ] && measure old "$old" "$work/flagged.csv" "" --wells 6 --flags "$work/flags.csv"
echo "values as doubles: $(echo "$doubles / 1048576" | bc -l | cut -c1-6) MiB ($plates plates of 384 wells;" \
  "peak/doubles of flagged.csv is against the same figure)"
