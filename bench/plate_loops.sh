#!/usr/bin/env bash
# Times the plate-by-plate commands of orvelle-batch on one thread and on
# all of them: normalize (every method), hits (with its list), well
# correction and export, each as a whole process on a generated assay of
# PLATES x 16 x 24 wells with 1 % of its values missing and a layout, and
# the B-score beside numpy's (bench/bscore_numpy.py) when python3-numpy is
# installed.
#
#   bench/plate_loops.sh [BATCH] [WORK_DIR]
#
# BATCH is the orvelle-batch to measure (default: build/src/cli/orvelle-batch);
# WORK_DIR receives the assay and the results (default: a temporary
# directory, removed at the end). PLATES (default 20000, which a 2-core
# machine runs in a minute; 100000 for screen scale), REPEAT runs of each
# (default 5) and THREADS for "all" (default: nproc). Prints per command the
# min and median wall time on 1 and on THREADS threads, their ratio (of the
# minima) and the largest peak resident memory ("npi" is
# normalized-percent-inhibition).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
batch=${1:-$root/build/src/cli/orvelle-batch}
batch=$(cd "$(dirname "$batch")" && pwd)/$(basename "$batch")
plates=${PLATES:-20000}
repeat=${REPEAT:-5}
threads=${THREADS:-$(nproc)}
if [ $# -ge 2 ]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
cd "$work"

"$batch" generate --plates "$plates" --rows 16 --columns 24 --row-effect 0.3 --edge-effect 3 \
  --hit-rate 0.01 --seed 7 raw.mtr >/dev/null
# One line per well, its values plate after plate: every 101st value missing.
awk -v P="$plates" 'NR == 1 { print; next }
  { for (i = 1; i <= NF; ++i) if (((NR - 2) * P + i) % 101 == 0) $i = "nan"; print }' OFS='\t' raw.mtr >screen.mtr
rm raw.mtr
printf 'plate,well,role\n*,A01,neg\n*,B01,neg\n*,A24,pos\n*,B24,pos\n' >screen.layout.csv
mkdir -p out

echo "# $plates plates x 16 x 24, $repeat runs each; $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-28s %17s %17s %7s %9s\n' command "1 thread min/med" "$threads threads min/med" ratio "peak MiB"

# stats FILE: "min median" of the times in FILE, one a line.
stats() { sort -g "$1" | awk '{ t[NR] = $1 } END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.2f %.2f", t[1], m }'; }

# bench LABEL ARGS...: the command REPEAT times on 1 and on THREADS threads.
bench() {
  local label=$1
  shift
  local peak=0 results=()
  for t in 1 "$threads"; do
    : >times
    for _ in $(seq "$repeat"); do
      /usr/bin/time -f '%e %M' -o usage "$batch" --threads "$t" "$@" >/dev/null
      read -r seconds kb <usage
      echo "$seconds" >>times
      [ "$kb" -gt "$peak" ] && peak=$kb
    done
    results+=("$(stats times)")
  done
  read -r min1 med1 <<<"${results[0]}"
  read -r minN medN <<<"${results[1]}"
  printf '%-28s %8s / %6s %8s / %6s %6.1fx %9d\n' "$label" "$min1" "$med1" "$minN" "$medN" \
    "$(awk -v a="$min1" -v b="$minN" 'BEGIN { print (b > 0 ? a / b : 0) }')" $((peak / 1024))
}

for method in bscore zscore robust-z percent-of-control normalized-percent-inhibition; do
  bench "normalize ${method/normalized-percent-inhibition/npi}" normalize --method "$method" --workdir out screen.mtr
done
bench "hits" hits --workdir out screen.mtr
bench "hits --list" hits --list out/hits.csv --workdir out screen.mtr
bench "well-correction" well-correction --reports-dir out --output out/wc.mtr screen.mtr
bench "export" export -o out/screen.csv screen.mtr
echo "# assay $(($(stat -c %s screen.mtr) / 1048576)) MiB, its values as doubles $((plates * 384 * 8 / 1048576)) MiB; table $(($(stat -c %s out/screen.csv) / 1048576)) MiB"

# Debian's python3, where python3-numpy installs (PYTHON to choose another).
python=${PYTHON:-/usr/bin/python3}
if "$python" -c 'import numpy' 2>/dev/null; then
  # Without OpenBLAS's settings for older processors, which slow a current numpy.
  env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$python" "$root/bench/bscore_numpy.py" screen.mtr "$repeat"
else
  echo "# python3-numpy is not installed: no numpy anchor"
fi
