#!/usr/bin/env bash
# Times `advise` and `report` as whole processes, the build to measure beside
# an older one (the anchor: the advisor that wrote every corrected assay and
# read it back, the report that copied the assay and read the corrected one
# again), on a generated screen of PLATES x 16 x 24 wells with a row and an
# edge effect, 1 % hits and a layout of controls.
#
#   bench/advise_report.sh [NEW_BATCH [OLD_BATCH [WORK_DIR]]]
#
# NEW_BATCH defaults to build/src/cli/orvelle-batch; OLD_BATCH is a build of
# an older commit to set beside it (none given, or "": the new build alone);
# WORK_DIR receives the screen and the results (default: a
# temporary directory, removed at the end). PLATES (default 20000, which a
# 2-core machine runs in a few minutes; 100000 for screen scale), REPEAT runs
# of each (default 5) and THREADS (default: nproc). Prints per build and
# command the min and median wall time, the ratio of the minima (old / new)
# and the largest peak resident memory, also as a multiple of the values'
# memory (8 bytes a well). The machine may be shared: read the minima.
set -euo pipefail

default_repeat=5
# shellcheck source=bench/screen-setup.sh
source "$(dirname "$0")/screen-setup.sh"

"$new" generate --plates "$plates" --rows 16 --columns 24 --row-effect 0.3 --edge-effect 3 \
  --hit-rate 0.01 --seed 7 screen.mtr >/dev/null
printf 'plate,well,role\n*,A01,neg\n*,B01,neg\n*,A24,pos\n*,B24,pos\n' >screen.layout.csv
values=$((plates * 384 * 8))

echo "# $plates plates x 16 x 24, $repeat runs each on $threads threads; $(nproc) processors" \
  "($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "# values $((values / 1048576)) MiB as doubles; assay file $(($(stat -c %s screen.mtr) / 1048576)) MiB"
printf '%-8s %-6s %17s %8s %9s %7s\n' command build "min / median s" "old/new" "peak MiB" "x values"

# stats FILE: "min median" of the times in FILE, one a line.
stats() { sort -g "$1" | awk '{ t[NR] = $1 } END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.2f %.2f", t[1], m }'; }

# run BATCH LABEL ARGS...: REPEAT runs in a fresh folder each; sets min,
# median and peak (KiB).
run() {
  local batch=$1
  shift
  : >times
  peak=0
  for _ in $(seq "$repeat"); do
    rm -rf out
    mkdir out
    cp screen.layout.csv out/
    ln -s ../screen.mtr out/screen.mtr
    (cd out && /usr/bin/time -f '%e %M' -o ../usage "$batch" --threads "$threads" "$@" >/dev/null)
    read -r seconds kb <usage
    echo "$seconds" >>times
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  read -r min median <<<"$(stats times)"
}

# bench LABEL ARGS...: the new build, then the old one.
bench() {
  local label=$1
  shift
  run "$new" "$@"
  local newMin=$min newMedian=$median newPeak=$peak
  local ratio=""
  if [ -n "$old" ]; then
    run "$old" "$@"
    ratio=$(awk -v a="$min" -v b="$newMin" 'BEGIN { printf "%.1fx", (b > 0 ? a / b : 0) }')
  fi
  printf '%-8s %-6s %8s / %6s %8s %9d %7.1f\n' "$label" new "$newMin" "$newMedian" "$ratio" $((newPeak / 1024)) \
    "$(awk -v p="$newPeak" -v v="$values" 'BEGIN { print p * 1024 / v }')"
  if [ -n "$old" ]; then
    printf '%-8s %-6s %8s / %6s %8s %9d %7.1f\n' "$label" old "$min" "$median" "" $((peak / 1024)) \
      "$(awk -v p="$peak" -v v="$values" 'BEGIN { print p * 1024 / v }')"
  fi
}

bench advise advise screen.mtr
bench report report -o screen.html screen.mtr
