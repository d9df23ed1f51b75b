#!/usr/bin/env bash
# The simulation study of the corrections and of the advisor (docs/methods.md):
# prints the Markdown tables of the study (5 seeded repetitions of each
# scenario), of the checks on screens the advisor was not developed on (other
# seeds, half and twice the plates, weaker and stronger actives), and of the
# family-wise level on 5,000 clean screens per format.
#   bench/quality_simulation.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
threads=${THREADS:-15}
"$build/bench/quality_simulation" --repetitions 5 --threads "$threads"
for check in "--seed-offset 500000" "--plates-factor 0.5" "--plates-factor 2" "--effect -3.5" "--effect -5"; do
  echo
  echo "Check on other screens: $check"
  echo
  # shellcheck disable=SC2086
  "$build/bench/quality_simulation" --repetitions 5 --threads "$threads" $check | sed -n '/^| | advisor/,$p'
done
echo
"$build/bench/quality_simulation" --level 5000 --threads "$threads"
