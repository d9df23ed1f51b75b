# Sourced by the screen-scale benchmarks (advise_report.sh, screen_scale.sh):
# reads [NEW_BATCH [OLD_BATCH [WORK_DIR]]] from the script's arguments and
# PLATES, REPEAT (default: default_repeat, set before sourcing) and THREADS
# from the environment, and enters the work directory (a temporary one,
# removed at the end, when none is given).
root=$(cd "$(dirname "$0")/.." && pwd)
new=$(realpath "${1:-$root/build/src/cli/orvelle-batch}")
old=${2-}
[ -n "$old" ] && old=$(realpath "$old")
plates=${PLATES:-20000}
repeat=${REPEAT:-${default_repeat:-3}}
threads=${THREADS:-$(nproc)}
if [ $# -ge 3 ]; then
  work=$(realpath -m "$3")
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
cd "$work"
