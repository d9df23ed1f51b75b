#!/usr/bin/env bash
# The simulation study of the corrections and of the advisor (docs/methods.md):
# prints the Markdown tables of the study (5 seeded repetitions of each
# scenario) and of the family-wise level on 5,000 clean screens per format.
#   bench/quality_simulation.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
threads=${THREADS:-15}
"$build/bench/quality_simulation" --repetitions 5 --threads "$threads"
echo
"$build/bench/quality_simulation" --level 5000 --threads "$threads"
