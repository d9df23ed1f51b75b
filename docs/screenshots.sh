#!/usr/bin/env bash
# Takes the pictures of the documentation on a virtual X screen:
#   docs/main-window.png   the main window as it opens
# Usage: docs/screenshots.sh [BUILD_DIR]   (default: build)
# Needs Xvfb (xvfb-run) and a built `orvelle`.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
app="$(cd "$build" 2>/dev/null && pwd)/src/app/orvelle"
if [ ! -x "$app" ]; then
  echo "screenshots.sh: $app not found; build first (./orvelle.sh build)" >&2
  exit 1
fi
# A working directory of its own, so the window shows no path of this machine.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$PWD/docs/main-window.png"
(cd "$work" && xvfb-run -a -s "-screen 0 1024x768x24" "$app" -platform xcb --screenshot "$out")
echo "screenshots.sh: wrote $out"
