#!/usr/bin/env bash
# Pictures of the matrix, histogram and table windows for the documentation:
# a generated assay of 50 plates of 16 x 24 wells with an edge effect, its
# evaluated background, and the three windows of that background, taken
# offscreen into docs/matrix-window.png, docs/histogram-window.png and
# docs/table-window.png.
#   docs/display-screenshots.sh [BUILD_DIR]   (default build-display)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-display}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target orvelle-batch display_screenshots >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/src/cli/orvelle-batch" generate --plates 50 --rows 16 --columns 24 --edge-effect 15 "$work/a.mtr" >/dev/null
background=$("$build/src/cli/orvelle-batch" background --workdir "$work" "$work/a.mtr" | tail -n 1)
QT_QPA_PLATFORM=offscreen "$build/bench/display_screenshots" "$background" docs
