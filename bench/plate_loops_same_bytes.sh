#!/usr/bin/env bash
# Runs the plate-by-plate commands (normalize with every method, hits with
# its list, well-correction and export) with two orvelle-batch builds on
# generated assays of several shapes, with missing wells and a layout, on
# 1, 2 and 15 threads, and compares every file written and the messages
# byte for byte: the new build on every thread count against the old one
# on one thread (see run below for standard output).
#
#   bench/plate_loops_same_bytes.sh OLD_BATCH NEW_BATCH
#
# Prints one line per run that differs and a summary ending "M differ"; the
# runs that end in a refusal (such as a plate without two samples) are
# counted there too, their messages compared like the files.
set -uo pipefail

old=${1:?usage: plate_loops_same_bytes.sh OLD_BATCH NEW_BATCH}
new=${2:?usage: plate_loops_same_bytes.sh OLD_BATCH NEW_BATCH}
old=$(cd "$(dirname "$old")" && pwd)/$(basename "$old")
new=$(cd "$(dirname "$new")" && pwd)/$(basename "$new")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# assay NAME PLATES ROWS COLUMNS [EMPTIED]: a generated assay with every
# 89th value missing and plate EMPTIED (none by default) missing all but its
# first well, a control, so that normalising it is refused; with a layout
# beside it.
assay() {
  local name=$1 plates=$2 rows=$3 columns=$4 emptied=${5:-0}
  "$new" generate --plates "$plates" --rows "$rows" --columns "$columns" --row-effect 0.4 \
    --edge-effect 3 --hit-rate 0.02 --seed "$plates" "$work/$name.raw" >/dev/null
  # One line per well, its values plate after plate.
  awk -v P="$plates" -v E="$emptied" 'NR == 1 { print; next }
    { line = ""
      for (i = 1; i <= NF; ++i) {
        k = (NR - 2) * P + i
        v = (k % 89 == 7 || (i == E && NR > 2)) ? "nan" : $i
        line = line (i > 1 ? "\t" : "") v
      }
      print line }' "$work/$name.raw" >"$work/$name.mtr"
  rm "$work/$name.raw"
  local last
  last=$(awk -v c="$columns" 'BEGIN { printf "%02d", c }')
  printf 'plate,well,role\n*,A01,neg\n*,B01,neg\n*,A%s,pos\n*,B%s,pos\n*,C02,empty\n2,D03,other\n' \
    "$last" "$last" >"$work/$name.layout.csv"
}

assay small 40 8 12
assay mid 400 16 24
assay wide 60 32 48
assay many 3000 16 24
assay refused 3000 16 24 2100

count=0
differ=0
refused=0
# run THREADS NAME COMMAND...: the command with both builds in fresh
# directories; the old build always on one thread. REFERENCE=new takes the
# new build on one thread as the reference instead, for what an old build
# cannot do (write a table to standard output).
run() {
  local threads=$1 name=$2
  shift 2
  local reference=${REFERENCE:-$old}
  count=$((count + 1))
  for build in old new; do
    local dir="$work/out-$build"
    rm -rf "$dir"
    mkdir -p "$dir"
    local batch=$reference t=1
    [ "$build" = new ] && batch=$new t=$threads
    (cd "$dir" && "$batch" --threads "$t" "$@" >stdout 2>stderr)
    echo $? >"$dir/status"
    sed -i "s#$dir#DIR#g" "$dir/stdout" "$dir/stderr"
  done
  [ "$(cat "$work/out-old/status")" = 0 ] || refused=$((refused + 1))
  if ! diff -r "$work/out-old" "$work/out-new" >/dev/null; then
    differ=$((differ + 1))
    echo "differs: $name on $threads threads: $*"
    diff -r "$work/out-old" "$work/out-new" | head -5
  fi
}

for threads in 1 2 15; do
  for name in small mid wide many refused; do
    a="$work/$name.mtr"
    for method in zscore robust-z bscore percent-of-control normalized-percent-inhibition; do
      run "$threads" "$name" normalize --method "$method" --workdir . "$a"
      run "$threads" "$name" normalize --method "$method" --no-log --workdir . "$a"
    done
    run "$threads" "$name" normalize --method bscore --tolerance 0 --max-iterations 3 --workdir . "$a"
    run "$threads" "$name" hits --list hits.csv --workdir . "$a"
    REFERENCE=$new run "$threads" "$name" hits --no-inhibition --hit-sigma 2 --no-log --list - --workdir . "$a"
    run "$threads" "$name" well-correction --reports-dir . --output wc.mtr "$a"
    run "$threads" "$name" export -o table.csv "$a"
    run "$threads" "$name" hits --no-inhibition --hit-sigma 2 --no-log --list hits.csv --workdir . "$a"
    REFERENCE=$new run "$threads" "$name" export -o - "$a"
  done
done
echo "$count runs compared ($refused refused by both builds alike), $differ differ"
[ "$differ" -eq 0 ]
