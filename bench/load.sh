#!/usr/bin/env bash
# Screen-scale load run of orvelle-batch: wall time and peak memory of every
# computation on two screen-sized assays, then reading beside a bare fscanf
# reader (READING_ONLY=1 runs that part alone).
#
#   bench/load.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR is the build to measure (default: build); WORK_DIR receives the
# assays and the results (default: a temporary directory, removed at the end).
# REPEAT=N runs every command N times and reports its shortest wall time and
# its largest peak (default 1); on a busy machine the shortest time is the
# one to compare. SCALING=0 leaves out the scaling table over 1,000 to
# 100,000 plates, SCALING=only runs nothing else (see its block below).
#
# Two assays are generated, each with an edge effect, a drifting well and 1 %
# hits: 10,000 plates of 16 x 24 wells and 2,000 plates of 32 x 48. Each runs
# through background, approximate (on its .bgr), remove-background (with the
# .apr), hits, well-correction, sigma in hit-rate and in mean-sigma mode and
# k-means. K-means takes at most 500 wells per plate: it runs for K = 100 .. 2
# on the 16 x 24 assay (and once more with a split into 3 group files), and
# its refusal of the 32 x 48 assay is shown.
#
# Every command runs under /usr/bin/time -v; the table gives its wall time and
# maximum resident set size next to the assay's values held as doubles
# (plates x rows x columns x 8 bytes) and the assay file's size. Targets: no
# computation above 1.5 times the assay's doubles (k-means, whose tables are
# larger, aside), and none slower than earlier runs: background of the
# 2,000 x 1536 assay 0.19 s and 53 MiB, the mean-sigma sigma distribution of
# the 10,000 x 384 one 0.8 s, k-means K = 100 .. 2 on it about 1.1 s (those
# two figures were the computation alone, without reading the file). The
# "(peak-file)/doubles" column shows what is left once one buffer of the
# file's size, the text being parsed, is taken away.
set -euo pipefail

build=${1:-build}
batch="$(cd "$build" 2>/dev/null && pwd)/src/cli/orvelle-batch"
if [ ! -x "$batch" ]; then
  echo "load.sh: $batch not found; build first (./orvelle.sh build)" >&2
  exit 1
fi
if [ ! -x /usr/bin/time ]; then
  echo "load.sh: /usr/bin/time not found (Debian package 'time')" >&2
  exit 1
fi
if [ -n "${2:-}" ]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
work=$(cd "$work" && pwd)

mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }

# The targets that apply to a row: at most 1.5 times the assay's doubles in
# peak memory (k-means aside) and the figures of earlier runs for wall time.
verdict() {  # verdict LABEL NAME WALL PEAK DOUBLES FILE
  local label=$1 name=$2 wall=$3 peak=$4 doubles=$5 file=$6 v=""
  case "$name" in
    background|approximate*|remove-background*|hits|well-correction|sigma*)
      v=$(awk -v p="$peak" -v d="$doubles" -v f="$file" 'BEGIN {
            print (p <= 1.5 * d ? "1.5x met" : p - f <= 1.5 * d ? "1.5x missed, met + file" : "1.5x MISSED") }') ;;
  esac
  local limit=""
  case "$label:$name" in
    2000x1536:background) limit=0.19 ;;
    "10000x384:sigma mean-sigma") limit=0.8 ;;
    "10000x384:kmeans K 100..2") limit=1.1 ;;
  esac
  if [ -n "$limit" ]; then
    v+="${v:+, }$(awk -v w="$wall" -v l="$limit" 'BEGIN { print (w <= l ? "<= " l " s met" : "<= " l " s MISSED") }')"
  fi
  if [ "$label:$name" = 2000x1536:background ]; then
    v+=", $(awk -v p="$peak" 'BEGIN { print (p <= 53 * 1048576 ? "<= 53 MiB met" : "<= 53 MiB MISSED") }')"
  fi
  echo "${v:--}"
}

rows=()
declare -A walls peaks statuses
# measure ASSAY_LABEL DOUBLES_BYTES FILE_BYTES NAME EXPECT COMMAND...
#   EXPECT: ok (exit 0 wanted) or refused (exit 1 wanted)
measure() {
  local label=$1 doubles=$2 file=$3 name=$4 expect=$5
  shift 5
  local log="$work/time-$label-$name.txt" out="$work/out-$label-$name.txt" err="$work/err-$label-$name.txt"
  local rc=0 wall="" peak=0 i
  for ((i = 0; i < ${REPEAT:-1}; ++i)); do
    rc=0
    /usr/bin/time -v -o "$log" "$@" >"$out" 2>"$err" || rc=$?
    local w kb
    w=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
                     for (i = 1; i <= n; ++i) s = s * 60 + t[i]; printf "%.2f", s }' "$log")
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$log")
    if [ -z "$wall" ] || awk -v a="$w" -v b="$wall" 'BEGIN { exit !(a < b) }'; then wall=$w; fi
    [ $((kb * 1024)) -gt "$peak" ] && peak=$((kb * 1024))
  done
  local status
  case "$expect:$rc" in
    ok:0) status=ok ;;
    refused:1) status="refused: $(head -n 1 "$err" | sed 's/^orvelle-batch: [^:]*: //')" ;;
    *) status="FAILED (exit $rc): $(head -c 200 "$err" | tr '\n' ' ')" ;;
  esac
  local ratio=- rest=-
  if [ "$doubles" -gt 0 ]; then
    ratio=$(awk -v p="$peak" -v d="$doubles" 'BEGIN { printf "%.2f", p / d }')
    rest=$(awk -v p="$peak" -v f="$file" -v d="$doubles" 'BEGIN { printf "%.2f", (p - f) / d }')
  fi
  walls["$label:$name"]=$wall
  peaks["$label:$name"]=$peak
  statuses["$label:$name"]=$status
  rows+=("$(printf '| %-9s | %-26s | %7s | %9s | %12s | %19s | %-36s | %s |' "$label" "$name" "$wall" \
            "$(mib "$peak")" "$ratio" "$rest" "$(verdict "$label" "$name" "$wall" "$peak" "$doubles" "$file")" "$status")")
  printf 'load.sh: %-9s %-26s %6ss %8s MiB  %s\n' "$label" "$name" "$wall" "$(mib "$peak")" "$status" >&2
}

# result PATTERN: the one file the last command printed that ends in PATTERN.
printed() { grep -E "$2\$" "$work/out-$1.txt" | tail -n 1; }

run_assay() {  # run_assay LABEL PLATES ROWS COLUMNS DRIFT_WELL
  local label=$1 plates=$2 rows_=$3 columns=$4 drift=$5
  local assay="$work/$label.mtr"
  local dir="$work/$label"
  mkdir -p "$dir"
  local doubles=$((plates * rows_ * columns * 8))
  measure "$label" "$doubles" 0 generate ok \
    "$batch" generate --plates "$plates" --rows "$rows_" --columns "$columns" --seed 7 \
    --edge-effect 8 --drift-wells "$drift" --drift 0.01 --hit-rate 0.01 "$assay"
  local file
  file=$(stat -c %s "$assay")
  headers+=("$(printf '| %-9s | %13d x %2d x %2d | %11s | %8s |' "$label" "$plates" "$rows_" "$columns" \
               "$(mib "$doubles")" "$(mib "$file")")")
  local m=("$label" "$doubles" "$file")

  measure "${m[@]}" background ok "$batch" background --workdir "$dir" "$assay"
  local bgr
  bgr=$(printed "$label-background" '\.bgr')
  measure "${m[@]}" "approximate (.bgr)" ok "$batch" approximate --workdir "$dir" "$bgr"
  local apr
  apr=$(printed "$label-approximate (.bgr)" '\.apr')
  measure "${m[@]}" "remove-background (.apr)" ok \
    "$batch" remove-background --quiet --background "$apr" --output "$dir/corrected.mtr" "$assay"
  measure "${m[@]}" hits ok "$batch" hits --workdir "$dir" "$assay"
  measure "${m[@]}" well-correction ok \
    "$batch" well-correction --reports-dir "$dir" --output "$dir/well-corrected.mtr" "$assay"
  measure "${m[@]}" "sigma hit-rate" ok "$batch" sigma --workdir "$dir" "$assay"
  measure "${m[@]}" "sigma mean-sigma" ok "$batch" sigma --mode mean-sigma --workdir "$dir" "$assay"
  if [ $((rows_ * columns)) -le 500 ]; then
    measure "${m[@]}" "kmeans K 100..2" ok \
      "$batch" kmeans --seed 1 --min-groups 2 --max-groups 100 --workdir "$dir" "$assay"
    measure "${m[@]}" "kmeans K 10..3, 3 groups" ok \
      "$batch" kmeans --seed 1 --min-groups 3 --max-groups 10 --groups 3 --workdir "$dir" "$assay"
  else
    measure "${m[@]}" "kmeans K 100..2" refused \
      "$batch" kmeans --seed 1 --min-groups 2 --max-groups 100 --workdir "$dir" "$assay"
  fi
}

# Reading, as whole processes side by side: `orvelle-batch background` (on
# one thread and on all) beside the bare fscanf reader of bench/, on 1,000,
# 10,000 and 100,000 plates of 16 x 24 and 2,000 of 32 x 48. Each pair runs
# REPEAT times in turn; the table gives the shortest and the median wall
# time and their ratio. Target: background on 2,000 x 1536 at least 8 times
# as fast as the fscanf reader.
reading() {
  local fscanf="$(cd "$build" && pwd)/bench/fscanf_reader"
  if [ ! -x "$fscanf" ]; then
    echo "load.sh: $fscanf not found; build the benchmarks first" >&2
    return
  fi
  local repeat=${REPEAT:-1} lines=() shape
  [ "$repeat" -lt 3 ] && repeat=3
  for shape in 1000:16:24 10000:16:24 100000:16:24 2000:32:48; do
    IFS=: read -r plates rows_ columns <<<"$shape"
    local label="${plates}x$((rows_ * columns))" assay="$work/read-$plates-$rows_-$columns.mtr"
    "$batch" generate --plates "$plates" --rows "$rows_" --columns "$columns" --seed 7 --edge-effect 8 \
      --hit-rate 0.01 "$assay" >/dev/null
    local file
    file=$(stat -c %s "$assay")
    local -A times=()
    local i way
    for ((i = 0; i < repeat; ++i)); do
      for way in fscanf one all; do
        local start end
        start=$(date +%s.%N)
        case $way in
          fscanf) "$fscanf" "$assay" >/dev/null ;;
          one) "$batch" --threads 1 background --workdir "$work" "$assay" >/dev/null ;;
          all) "$batch" background --workdir "$work" "$assay" >/dev/null ;;
        esac
        end=$(date +%s.%N)
        times[$way]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') "
      done
    done
    rm -f "$work"/read-*.bgr
    stats() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END {
                m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f %.3f", v[1], m }'; }
    read -r fmin fmed <<<"$(stats "${times[fscanf]}")"
    read -r omin omed <<<"$(stats "${times[one]}")"
    read -r amin amed <<<"$(stats "${times[all]}")"
    lines+=("$(printf '| %-10s | %8s | %6s / %6s | %6s / %6s | %6s / %6s | %5.1fx | %5.1fx |' "$label" "$(mib "$file")" \
               "$fmin" "$fmed" "$omin" "$omed" "$amin" "$amed" \
               "$(awk -v f="$fmin" -v o="$omin" 'BEGIN { print f / o }')" \
               "$(awk -v f="$fmin" -v a="$amin" 'BEGIN { print f / a }')")")
    echo "load.sh: reading $label done" >&2
    rm -f "$assay"
  done
  echo
  echo "Reading: whole processes, wall seconds min / median of $repeat runs each, in turn."
  echo
  echo "| assay      | file MiB | fscanf reader   | background, 1 thread | background, all threads | fscanf / 1 | fscanf / all |"
  echo "|------------|---------:|----------------:|--------------------:|-----------------------:|-----------:|-------------:|"
  printf '%s\n' "${lines[@]}"
}

headers=()
if [ -n "${READING_ONLY:-}" ]; then
  reading
  echo
  echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors."
  exit 0
fi
measure base 0 0 "orvelle-batch --version" ok "$batch" --version
if [ "${SCALING:-1}" != only ]; then
  run_assay 10000x384 10000 16 24 50
  run_assay 2000x1536 2000 32 48 100
fi

# ---- Scaling with the number of plates ----
# SCALING=1 (the default) also runs every computation on 1,000 and 100,000
# plates of 16 x 24 wells, the same kind of assay as the 10,000-plate one,
# and prints wall time and peak memory side by side with the growth from
# one size to the next: a computation that is linear in the plates grows
# about 10 times per step. SCALING=0 leaves it out, SCALING=only runs
# nothing else. The 100,000-plate assay takes about 330 MB and its results
# about 2 GB in WORK_DIR.
if [ "${SCALING:-1}" != 0 ]; then
  scale_labels=(1000x384 10000x384 100000x384)
  run_assay 1000x384 1000 16 24 50
  [ "${SCALING:-1}" = only ] && run_assay 10000x384 10000 16 24 50
  run_assay 100000x384 100000 16 24 50
fi

if [ "${SCALING:-1}" != only ]; then
echo
echo "| assay     | plates x rows x columns | doubles MiB | file MiB |"
echo "|-----------|-------------------------|------------:|---------:|"
printf '%s\n' "${headers[@]}"
echo
echo "| assay     | computation                |  wall s |  peak MiB | peak/doubles | (peak-file)/doubles | targets                              | result |"
echo "|-----------|----------------------------|--------:|----------:|-------------:|--------------------:|--------------------------------------|--------|"
printf '%s\n' "${rows[@]}"
fi

if [ "${SCALING:-1}" != 0 ]; then
  scale_names=(generate background "approximate (.bgr)" "remove-background (.apr)" hits well-correction
               "sigma hit-rate" "sigma mean-sigma" "kmeans K 100..2" "kmeans K 10..3, 3 groups")
  growth() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf "x%.1f", b / a; else printf "-" }'; }
  scaling_rows=()
  for name in "${scale_names[@]}"; do
    line=$(printf '| %-26s |' "$name")
    for label in "${scale_labels[@]}"; do
      line+=$(printf ' %7s | %8s |' "${walls[$label:$name]:--}" "$(mib "${peaks[$label:$name]:-0}")")
    done
    grown=()
    for step in "1000x384 10000x384" "10000x384 100000x384"; do
      read -r from to <<<"$step"
      if [ "${statuses[$from:$name]:-}" = ok ] && [ "${statuses[$to:$name]:-}" = ok ]; then
        grown+=("$(growth "${walls[$from:$name]}" "${walls[$to:$name]}")")
      else
        grown+=(-)
      fi
    done
    line+=$(printf ' %7s | %9s |' "${grown[0]}" "${grown[1]}")
    for label in "${scale_labels[@]}"; do
      [ "${statuses[$label:$name]:-ok}" = ok ] || line+=" $label: ${statuses[$label:$name]};"
    done
    scaling_rows+=("$line")
  done
fi

if [ "${SCALING:-1}" != 0 ]; then
  echo
  echo "Scaling with the number of plates (16 x 24 wells): wall s and peak MiB per size, and the"
  echo "growth of the wall time from 1,000 to 10,000 and from 10,000 to 100,000 plates."
  echo
  echo "| computation                | 1k s    | 1k MiB   | 10k s   | 10k MiB  | 100k s  | 100k MiB | 1k->10k | 10k->100k |"
  echo "|----------------------------|--------:|---------:|--------:|---------:|--------:|---------:|--------:|----------:|"
  printf '%s\n' "${scaling_rows[@]}"
fi

echo
echo "MiB = 2^20 bytes; peak = maximum resident set size of the process (/usr/bin/time -v);"
echo "doubles = plates x rows x columns x 8 bytes; wall times include reading the assay file."
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors."
reading
