#!/usr/bin/env bash
# Takes the pictures of the user guide on a virtual X screen (Xvfb): the
# worked example of docs/guide.md is run in the real main window by its menu
# commands, and the windows are saved as the screen shows them:
#   docs/plate-by-well.png      the screen overview's plate x well image
#   docs/well-trend.png         the drifting well followed across the plates
#   docs/matrix-window.png      the evaluated background as a plate matrix
#   docs/histogram-window.png   column and row histograms of the hits as measured
#   docs/table-window.png       the same hits as a table
#   docs/hits-before-after.png  the hits before and after the corrections
#   docs/main-window.png        the main window at the end of the example
#   docs/replicate-scatter.png  the two replicates of the shared two-channel
#                               screen's channel 2, drawn by orvelle-batch
#   docs/report-replicates.png  the report's part on the replicates of that
#                               screen, its channels combined (needs chromium
#                               and ImageMagick's convert)
# The files the desktop application wrote are then compared with those of
# orvelle-batch (docs/worked-example.sh), byte for byte.
#   docs/screenshots.sh [BUILD_DIR]   (default: build)
# Needs xvfb-run (Debian: xvfb, xauth).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target orvelle-batch guide_pictures >/dev/null
build=$(cd "$build" && pwd)
docs=$PWD/docs

gui=$(mktemp -d)
batch=$(mktemp -d)
trap 'rm -rf "$gui" "$batch"' EXIT
docs/worked-example.sh "$build" "$batch" >/dev/null
cp "$batch/screen.mtr" "$gui/"
# The pictures do not depend on what the user's own sessions left behind
# (the dialogs' directory, the recent files), nor add to it.
(cd "$gui" && XDG_CONFIG_HOME="$gui/config" xvfb-run -a -s "-screen 0 1280x1024x24" \
   "$build/docs/guide_pictures" -platform xcb screen.mtr "$docs") | grep -v "^Plate "

# The desktop application numbers its results over the whole session,
# orvelle-batch within each run: the same results under both names.
same() {
  if ! cmp -s "$gui/$1" "$batch/$2"; then
    echo "screenshots.sh: $1 (desktop) and $2 (orvelle-batch) differ" >&2
    exit 1
  fi
}
same screen_1-LOG.bgr screen_1-LOG.bgr
same screen_1-LOG.hit screen_1-LOG.hit
same screen_1-LOG_1.apr screen_1-LOG_1.apr
same screen-apr.mtr screen-apr.mtr
same screen-bgr.mtr screen-bgr.mtr
same screen-apr_2.hit screen-apr_1.hit
same screen-bgr_3.hit screen-bgr_2.hit
same screen-final.mtr screen-final.mtr
same WC.out WC.out
same screen-final_4.hit screen-final_1.hit
echo "screenshots.sh: the desktop application wrote the files of docs/worked-example.sh"

# The replicates of the shared two-channel screen, as the guide's example
# draws them.
screens=$(mktemp -d)
trap 'rm -rf "$gui" "$batch" "$screens"' EXIT
cp tests/plates/data/dualchannel/* "$screens/"
(cd "$screens" \
   && "$build/src/cli/orvelle-batch" import -o screen --layout Plateconf.txt --flags Screenlog.txt Platelist.txt \
   && "$build/src/cli/orvelle-batch" replicates --channel 2 --picture replicates.png screen.screen) >/dev/null
cp "$screens/replicates.png" docs/replicate-scatter.png

# The report of the whole screen, its two channels combined by their ratio,
# and its part on the replicates as a browser shows it: the part alone, with
# the page's style, so that the picture starts at its heading.
mkdir "$screens/whole"
cp tests/plates/data/dualchannel/* "$screens/whole/"
(cd "$screens/whole" \
   && "$build/src/cli/orvelle-batch" import -o screen --layout Plateconf.txt --flags Screenlog.txt \
        --description Description.txt Platelist.txt \
   && "$build/src/cli/orvelle-batch" report --combine ratio -o ../report.html screen.screen) >/dev/null
python3 - "$screens/report.html" "$screens/part.html" <<'PY'
import sys
page = open(sys.argv[1], encoding="utf-8").read()
start = page.index("<h2>Agreement of the replicates</h2>")
end = page.index("<h2>", start + 1)
open(sys.argv[2], "w", encoding="utf-8").write(
    page[: page.index("<body>") + len("<body>")] + page[start:end] + "</body></html>\n")
PY
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -n "$browser" ] && command -v convert >/dev/null; then
  sandbox=()
  [ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
  HOME="$screens" timeout --kill-after=5 60 "$browser" --headless "${sandbox[@]}" --disable-gpu \
    --hide-scrollbars --no-first-run --disable-background-networking --disable-component-update \
    --disable-sync --user-data-dir="$screens/profile" --window-size=1000,1300 \
    --screenshot="$screens/part.png" "file://$screens/part.html" >/dev/null 2>&1
  convert "$screens/part.png" -trim -bordercolor white -border 12 +repage docs/report-replicates.png
else
  echo "screenshots.sh: chromium or ImageMagick's convert is missing: docs/report-replicates.png is left as it is"
fi
