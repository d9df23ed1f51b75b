#!/usr/bin/env bash
# A screen report as a browser shows it: headless Chromium takes a screenshot
# of the page, which must have the window's size and show the two overviews
# (the pure red and blue of their legends), not a blank or broken page.
# Usage: report-in-browser.sh ORVELLE_BATCH WORK_DIRECTORY [SCREENSHOT_COPY]
set -euo pipefail
batch=$1 work=$2 copy=${3:-}
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "report-in-browser: chromium is not installed; skipped"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
"$batch" generate --plates 24 --rows 16 --columns 24 --row-effect 0.4 --edge-effect 8 --drift-wells 5,40 \
  --drift 1 --hit-rate 0.01 --hit-effect -40 --seed 11 "$work/screen.mtr" >/dev/null
"$batch" report -o "$work/report.html" "$work/screen.mtr" >/dev/null
# Chromium keeps its profile under HOME; the test's own directory serves.
HOME="$work" timeout 120 "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars \
  --window-size=1280,1600 --screenshot="$work/report.png" "file://$work/report.html" >/dev/null 2>&1 || true
if [ ! -s "$work/report.png" ]; then
  echo "report-in-browser: chromium wrote no screenshot" >&2
  exit 1
fi
size=$(identify -format "%w %h" "$work/report.png")
if [ "$size" != "1280 1600" ]; then
  echo "report-in-browser: the screenshot is $size, not 1280 1600" >&2
  exit 1
fi
pixels_of() {  # pixels_of COLOUR: how many pixels of the screenshot have it
  convert "$work/report.png" -fill black +opaque "$1" -fill white -opaque "$1" -format "%[fx:round(mean*w*h)]" info:
}
red=$(pixels_of "rgb(255,0,0)")
blue=$(pixels_of "rgb(0,0,255)")
if [ "$red" -lt 60 ] || [ "$blue" -lt 60 ]; then
  echo "report-in-browser: the overviews are missing ($red red and $blue blue pixels)" >&2
  exit 1
fi
[ -n "$copy" ] && cp "$work/report.png" "$copy"
echo "report-in-browser: rendered $size with $red red and $blue blue pixels"
