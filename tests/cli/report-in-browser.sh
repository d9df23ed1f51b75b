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
# Chromium keeps its profile under HOME; the test's own directory serves. Its
# sandbox cannot run as root, so only root goes without it; the flags keep it
# from calling out to a network this test does not need.
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
status=0
HOME="$work" timeout --kill-after=5 60 "$browser" --headless "${sandbox[@]}" --disable-gpu --hide-scrollbars \
  --no-first-run --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$work/profile" --window-size=1280,3200 --screenshot="$work/report.png" \
  "file://$work/report.html" >"$work/chromium.log" 2>&1 || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "report-in-browser: chromium did not take its screenshot within 60 seconds" >&2
  exit 1
fi
if [ ! -s "$work/report.png" ]; then
  echo "report-in-browser: chromium wrote no screenshot (exit status $status); it said:" >&2
  tail -n 20 "$work/chromium.log" >&2
  exit 1
fi
size=$(identify -format "%w %h" "$work/report.png")
if [ "$size" != "1280 3200" ]; then
  echo "report-in-browser: the screenshot is $size, not 1280 3200" >&2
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
