#!/usr/bin/env bash
# The simulation study of the corrections (docs/methods.md): runs the study
# and draws its plot.
#   bench/quality_simulation.sh [BUILD_DIR]     (default: build)
# Prints the Markdown table; writes docs/methods-simulation.png (gnuplot).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
data=$(mktemp)
trap 'rm -f "$data"' EXIT
"$build/bench/quality_simulation" --plates 1250 --repetitions 3 --threads 5 --data "$data"

# One panel per systematic error on 384-well plates: the true-positive rate
# of each correction against the size of the error, and of the advisor's
# choice (none, z-score and robust z give the same hits and overlap).
gnuplot <<GNUPLOT
set terminal pngcairo size 1500,420 font "DejaVu Sans,10"
set output "docs/methods-simulation.png"
set multiplot layout 1,5 title "True-positive rate at z < -3, 384-well plates, 1,250 plates, hits 1 % at -4 sd"
set yrange [0.3:0.8]
set xrange [0.4:2.1]
set xtics (0.5, 1, 2)
set key bottom left font ",8"
set grid
do for [error in "row column edge gradient drift"] {
  set title error
  set xlabel "error size (noise sd)"
  plot for [m=4:9] "< awk '\$1 == 384 && \$2 == \"" . error . "\"' $data" using 3:m with linespoints \
       title word("none z-score robust-z B-score background-removal well-correction", m - 3), \
       "< awk '\$1 == 384 && \$2 == \"" . error . "\"' $data" using 3:16 with lines dt 2 lw 2 lc "black" \
       title "advisor's choice"
  unset key
}
unset multiplot
GNUPLOT
