#!/usr/bin/env bash
# The worked example of the user guide, run with orvelle-batch: a generated
# screen of 200 plates of 384 wells with an edge effect and a drifting well,
# from the evaluation of its background to the corrected hit counts. Prints
# the figures that the guide quotes (hits per row, the hits of well H12, the
# steepest lines of WC.out) so they can be checked after a change.
#   docs/worked-example.sh [BUILD_DIR [WORK_DIR]]
# BUILD_DIR defaults to build; WORK_DIR (default: a temporary directory,
# removed afterwards) keeps the files.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
batch="$(cd "$build" && pwd)/src/cli/orvelle-batch"
if [ ! -x "$batch" ]; then
  echo "worked-example.sh: $batch not found; build first (./orvelle.sh build)" >&2
  exit 1
fi
if [ -n "${2:-}" ]; then
  mkdir -p "$2"; work=$(cd "$2" && pwd)
else
  work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fi
cd "$work"
run() { echo "\$ ${*/#$batch/orvelle-batch}"; "$@"; }

# Step 1: the screen. Edge wells read 6 lower (noise 5 around 100), well 184
# (H12) loses 0.08 per plate, 1 % of the wells are true hits.
run "$batch" generate --plates 200 --rows 16 --columns 24 --edge-effect -6 \
    --drift-wells 184 --drift -0.08 --hit-rate 0.01 --seed 7 screen.mtr
# Step 2: what the plates share, and the hits as they come.
run "$batch" background screen.mtr
run "$batch" hits screen.mtr
# Step 3: the smooth surface, and both corrections.
run "$batch" approximate screen_1-LOG.bgr
run "$batch" remove-background --quiet --background screen_1-LOG_1.apr --output screen-apr.mtr screen.mtr
run "$batch" remove-background --quiet --background screen_1-LOG.bgr --output screen-bgr.mtr screen.mtr
# The corrected assays hold z-scores: no logarithm from here on.
run "$batch" hits --no-log screen-apr.mtr screen-bgr.mtr
# Step 4: the drifting well.
run "$batch" well-correction --no-log --output screen-final.mtr screen-bgr.mtr
run "$batch" hits --no-log screen-final.mtr
echo

rows() {  # hits per row of a .hit file, as a table row
  awk -v label="$2" 'NR > 1 { s = 0; for (i = 1; i <= NF; i++) s += $i; line = line " | " s; all += s }
       END { print "| " label line " | " all " |" }' "$1"
}
echo "| Hits per row | A | B | C | D | E | F | G | H | I | J | K | L | M | N | O | P | all |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
rows screen_1-LOG.hit "screen.mtr as measured"
rows screen-apr_1.hit "after removing the .apr"
rows screen-bgr_2.hit "after removing the .bgr"
rows screen-final_1.hit "after the well correction"
echo
# Row 8 (H), column 12 of each hit file: line 9 of the file, field 12.
for f in screen_1-LOG.hit screen-apr_1.hit screen-bgr_2.hit screen-final_1.hit; do
  echo "H12 in $f: $(sed -n 9p "$f" | cut -f12) hits, its neighbours H11 $(sed -n 9p "$f" | cut -f11), H13 $(sed -n 9p "$f" | cut -f13)"
done
mkdir -p with-log
"$batch" hits --workdir with-log screen-bgr.mtr >/dev/null
total() { awk 'NR > 1 { for (i = 1; i <= NF; i++) s += $i } END { print s }' "$1"; }
echo "Hits of screen-bgr.mtr with the logarithm: $(total with-log/screen-bgr_1-LOG.hit), without: $(total screen-bgr_2.hit)"
echo
echo "Steepest lines in WC.out (well, intercept, slope):"
sort -t"$(printf '\t')" -k3,3g WC.out | sed -n 1,3p
