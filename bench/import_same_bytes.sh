#!/usr/bin/env bash
# Imports every input of the test corpus, the fuzz corpus, the shared data
# and a few generated long tables with two orvelle-batch builds and compares
# what they give: the exit status, the printed paths and every file written
# (assays, plate lists, layouts), byte for byte.
#
#   bench/import_same_bytes.sh OLD_BATCH NEW_BATCH [SHARED_DATA]
#
# SHARED_DATA is the folder of the shared example screens (default: the
# shared/data folder beside the repository's own folder, where there is one).
# Prints one line per import that differs and a summary ending "M differ".
set -uo pipefail

old=${1:?usage: import_same_bytes.sh OLD_BATCH NEW_BATCH [SHARED_DATA]}
new=${2:?usage: import_same_bytes.sh OLD_BATCH NEW_BATCH [SHARED_DATA]}
old=$(cd "$(dirname "$old")" && pwd)/$(basename "$old")
new=$(cd "$(dirname "$new")" && pwd)/$(basename "$new")
root=$(cd "$(dirname "$0")/.." && pwd)
shared=${3:-$root/../shared/data}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

count=0
written=0
differ=0

# run NAME ARGS...: one import with both builds, its results compared.
run() {
  local name=$1
  shift
  count=$((count + 1))
  local status=()
  for build in old new; do
    local dir="$work/$build"
    rm -rf "$dir"
    mkdir -p "$dir"
    local batch=$old
    [ "$build" = new ] && batch=$new
    (cd "$dir" && "$batch" import --workdir "$dir" -o out "$@" >stdout 2>stderr)
    echo $? >"$dir/status"
    sed -i "s#$dir#DIR#g" "$dir/stdout"
  done
  [ "$(cat "$work/old/status")" = 0 ] && written=$((written + 1))
  if ! diff -r "$work/old" "$work/new" >/dev/null; then
    differ=$((differ + 1))
    echo "differs: $name"
    diff -r "$work/old" "$work/new" | head -5
  fi
}

for file in "$root"/fuzz/corpus/long/* "$root"/fuzz/corpus/grid/*; do
  run "$(basename "$file")" "$file"
done

for data in "$root/tests/plates/data/dualchannel" "$shared/dualchannel"; do
  [ -d "$data" ] || continue
  list="$data/Platelist.txt"
  run "$data plate list" "$list"
  run "$data plate list, layout" --layout "$data/Plateconf.txt" "$list"
  run "$data plate list, flags" --flags "$data/Screenlog.txt" "$list"
  run "$data plate list, layout and flags" --layout "$data/Plateconf.txt" --flags "$data/Screenlog.txt" "$list"
  for layout in "$root"/fuzz/corpus/layout/*; do
    run "$data plate list, layout $(basename "$layout")" --layout "$layout" "$list"
  done
  for flags in "$root"/fuzz/corpus/flag/*; do
    run "$data plate list, flags $(basename "$flags")" --flags "$flags" "$list"
  done
done

# Generated assays exported as long tables (comma, semicolon, tab) and read
# back, with missing wells and a layout.
gen="$work/generated"
mkdir -p "$gen"
for shape in "20 16 24" "3 32 48" "2 8 12"; do
  read -r plates rows columns <<<"$shape"
  name="g${plates}x${rows}x${columns}"
  "$old" generate --plates "$plates" --rows "$rows" --columns "$columns" --seed 7 "$gen/$name.mtr" >/dev/null
  "$old" export -o "$gen/$name.csv" "$gen/$name.mtr" >/dev/null
  run "$name comma" "$gen/$name.csv"
  run "$name comma, 384 wells" --wells $((rows * columns > 384 ? 1536 : 384)) "$gen/$name.csv"
  run "$name layout" --layout "$root/fuzz/corpus/layout/wildcards.csv" "$gen/$name.csv"
  tr ',' ';' <"$gen/$name.csv" >"$gen/$name-semicolon.csv"
  run "$name semicolon" "$gen/$name-semicolon.csv"
  tr ',' '\t' <"$gen/$name.csv" >"$gen/$name-tab.tsv"
  run "$name tab" "$gen/$name-tab.tsv"
  # A value left out and one given as NA.
  sed -e '3d' -e '5s/,[^,]*$/,NA/' "$gen/$name.csv" >"$gen/$name-missing.csv"
  run "$name missing" "$gen/$name-missing.csv"
done

echo "$count imports ($written of them write results, the others are refused), $differ differ"
[ "$differ" -eq 0 ]
