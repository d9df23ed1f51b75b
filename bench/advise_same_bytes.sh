#!/usr/bin/env bash
# Compares every file `advise` writes, and what it prints, between two builds
# of orvelle-batch on generated screens: plate formats from 96 to 1536 wells,
# with and without a layout of controls, missing wells, the log
# transformation, the outlier settings and the sides of the hits. Prints
# one line per difference and exits 1 when there is one.
#
#   bench/advise_same_bytes.sh OLD_BATCH NEW_BATCH [WORK_DIR]
set -uo pipefail

old=$(realpath "${1:?usage: advise_same_bytes.sh OLD_BATCH NEW_BATCH [WORK_DIR]}")
new=$(realpath "${2:?usage: advise_same_bytes.sh OLD_BATCH NEW_BATCH [WORK_DIR]}")
if [ $# -ge 3 ]; then
  work=$(realpath -m "$3")
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/in"

gen() { "$old" generate "${@:2}" "$work/in/$1.mtr" >/dev/null || exit 2; }
gen edge96 --plates 60 --rows 8 --columns 12 --seed 21 --edge-effect 6 --hit-rate 0.02
gen drift384 --plates 80 --rows 16 --columns 24 --seed 22 --drift-wells 5,77,300 --drift 0.5 --hit-rate 0.01
gen p1536 --plates 12 --rows 32 --columns 48 --seed 23 --edge-effect 4
gen big384 --plates 3000 --rows 16 --columns 24 --seed 24 --row-effect 0.3 --edge-effect 3 --hit-rate 0.01
# Every 101st value missing, and a layout of controls beside it.
awk 'NR == 1 { print; next } { for (i = 1; i <= NF; ++i) if (((NR - 2) * NF + i) % 101 == 0) $i = "nan"; print }' \
  OFS='\t' "$work/in/drift384.mtr" >"$work/in/holes384.mtr"
printf 'plate,well,role\n*,A01,neg\n*,B01,neg\n*,C01,neg\n*,A24,pos\n*,B24,pos\n*,C24,pos\n' \
  >"$work/in/holes384.layout.csv"

runs=0
diffs=0
# compare NAME ASSAY OPTION...: advise in a fresh folder per build, the
# assay (and its layout) copied in, then every file and the printed text.
compare() {
  local name=$1 assay=$2
  shift 2
  for side in old new; do
    local b=$old
    [ $side = new ] && b=$new
    local d="$work/$side/$name"
    rm -rf "$d"
    mkdir -p "$d"
    cp "$work/in/$assay.mtr" "$d/"
    [ -f "$work/in/$assay.layout.csv" ] && cp "$work/in/$assay.layout.csv" "$d/"
    (cd "$d" && "$b" advise "$@" "$assay.mtr" >"$d/.stdout" 2>"$d/.stderr"
      echo $? >"$d/.status")
    # The table and the printed lines name the folder: compared without it.
    sed -i "s#$d#{D}#g" "$d/.stdout" "$d"/*_advice.csv 2>/dev/null
  done
  runs=$((runs + 1))
  if ! diff -r -q "$work/old/$name" "$work/new/$name" >/dev/null; then
    diffs=$((diffs + 1))
    echo "DIFFERS: $name"
    diff -r -q "$work/old/$name" "$work/new/$name" | head -n 5 | sed 's/^/    /'
  fi
}

for a in edge96 drift384 p1536 holes384 big384; do
  compare "$a" $a
  compare "$a-no-log" $a --no-log
  compare "$a-both" $a --side both --hit-z 2.5
done
compare edge96-no-outliers edge96 --no-outliers
compare drift384-all-outliers drift384 --no-log --outlier-sigma 0
compare holes384-high holes384 --no-inhibition
compare tiny edge96 --max-iterations 1 --tolerance 0.5

echo "$runs runs of advise compared, $diffs differ (files in $work)"
[ $diffs -eq 0 ]
