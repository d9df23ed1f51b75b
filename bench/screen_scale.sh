#!/usr/bin/env bash
# The screen-scale table of docs/performance.md: the import of a long CSV,
# report, advise, export, normalize --method bscore and hits as whole
# processes of two orvelle-batch builds side by side in the same run, on a
# generated screen of PLATES x 16 x 24 wells with a row and an edge effect,
# 1 % hits and a layout of controls; then the plate-by-plate commands on one
# thread and on all of them.
#
#   bench/screen_scale.sh [NEW_BATCH [OLD_BATCH [WORK_DIR]]]
#
# NEW_BATCH defaults to build/src/cli/orvelle-batch; OLD_BATCH is a build of
# an older commit to set beside it (none given, or "": the new build alone);
# WORK_DIR receives the screen and the results (default: a temporary
# directory, removed at the end). PLATES (default 20000, which a 2-core
# machine runs in a few minutes; 100000 for screen scale), REPEAT runs of
# each (default 3) and THREADS for "all" (default: nproc).
#
# Per command and build: min / median wall time, the peak resident memory
# (also as a multiple of the values' memory, 8 bytes a well) and the threads
# used, (user + system) / wall of the fastest run. The runs of the two builds
# alternate, so that a change in the machine's load falls on both; the load
# average is printed before each command. The machine may be shared: read
# the minima.
set -euo pipefail

default_repeat=3
# shellcheck source=bench/screen-setup.sh
source "$(dirname "$0")/screen-setup.sh"

if [ ! -s screen.mtr ]; then
  "$new" generate --plates "$plates" --rows 16 --columns 24 --row-effect 0.3 --edge-effect 3 \
    --hit-rate 0.01 --seed 7 screen.mtr >/dev/null
fi
printf 'plate,well,role\n*,A01,neg\n*,B01,neg\n*,A24,pos\n*,B24,pos\n' >screen.layout.csv
# The long table: plate, well and value of the exported assay.
if [ ! -s long.csv ]; then
  "$new" export -o export.csv screen.mtr >/dev/null
  cut -d, -f1,3,7 export.csv >long.csv
  rm export.csv
fi
cat screen.mtr long.csv >/dev/null # in the page cache for every run alike
values=$((plates * 384 * 8))
echo "# $plates plates x 16 x 24, $repeat runs each; $(nproc) processors" \
  "($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'))"
echo "# values $((values / 1048576)) MiB as doubles; assay $(($(stat -c %s screen.mtr) / 1048576)) MiB;" \
  "long table $(($(stat -c %s long.csv) / 1048576)) MiB"

# stats FILE: "min median" of the times in FILE, one a line.
stats() { sort -g "$1" | awk '{ t[NR] = $1 } END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.2f %.2f", t[1], m }'; }

# once BATCH TAG THREADS ARGS...: one run in a fresh folder; appends its wall
# time to times.TAG and keeps the peak and the threads used of the fastest.
once() {
  local batch=$1 tag=$2 t=$3
  shift 3
  rm -rf out
  mkdir out
  cp screen.layout.csv out/
  ln -s ../screen.mtr out/screen.mtr
  ln -s ../long.csv out/long.csv
  (cd out && /usr/bin/time -f '%e %U %S %M' -o ../usage "$batch" --threads "$t" "$@" >/dev/null)
  read -r seconds user system kb <usage
  echo "$seconds" >>"times.$tag"
  local peak=0
  [ -s "peak.$tag" ] && peak=$(cat "peak.$tag")
  [ "$kb" -gt "$peak" ] && echo "$kb" >"peak.$tag"
  local best=""
  [ -s "best.$tag" ] && best=$(cut -d' ' -f1 "best.$tag")
  if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
    echo "$seconds $(awk -v w="$seconds" -v u="$user" -v s="$system" 'BEGIN { printf "%.1f", (w > 0 ? (u + s) / w : 0) }')" >"best.$tag"
  fi
}

# line LABEL TAG: the row of one build.
line() {
  read -r min median <<<"$(stats "times.$1")"
  local peak used
  peak=$(cat "peak.$1")
  used=$(cut -d' ' -f2 "best.$1")
  printf '%-22s %-4s %3s %8s / %6s %9d %7.1f %6s\n' "$2" "$3" "$4" "$min" "$median" $((peak / 1024)) \
    "$(awk -v p="$peak" -v v="$values" 'BEGIN { print p * 1024 / v }')" "$used"
}

# bench LABEL THREADS ARGS...: REPEAT runs of each build, alternating.
bench() {
  local label=$1 t=$2
  shift 2
  rm -f times.* peak.* best.*
  echo "# $label: load average $(cut -d' ' -f1-3 /proc/loadavg)"
  for _ in $(seq "$repeat"); do
    once "$new" new "$t" "$@"
    [ -n "$old" ] && once "$old" old "$t" "$@"
  done
  line new "$label" new "$t"
  [ -n "$old" ] && line old "$label" old "$t"
  return 0
}

printf '%-22s %-4s %3s %17s %9s %7s %6s\n' command build thr "min / median s" "peak MiB" "x values" used
bench import "$threads" import -o imported long.csv
bench report "$threads" report -o screen.html screen.mtr
bench advise "$threads" advise screen.mtr
bench export "$threads" export -o screen.csv screen.mtr
bench "normalize bscore" "$threads" normalize --method bscore screen.mtr
bench hits "$threads" hits screen.mtr
echo "# one thread against all"
for t in 1 "$threads"; do
  bench "normalize bscore" "$t" normalize --method bscore screen.mtr
  bench hits "$t" hits screen.mtr
  bench well-correction "$t" well-correction --reports-dir . --output wc.mtr screen.mtr
  bench export "$t" export -o screen.csv screen.mtr
done
echo "# done: load average $(cut -d' ' -f1-3 /proc/loadavg)"
