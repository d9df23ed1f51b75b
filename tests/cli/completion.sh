#!/usr/bin/env bash
# The bash completion of orvelle-batch: it offers every command that
# `orvelle-batch --help` lists, and each command's options.
# Usage: completion.sh ORVELLE_BATCH COMPLETION_SCRIPT
set -uo pipefail
batch=$1
# shellcheck source=/dev/null
source "$2"
failures=0

# What the completion offers for the words typed, the last being the one
# completed; one a line, sorted.
offered() {
  COMP_WORDS=("$batch" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _orvelle_batch
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

listed=$("$batch" --help | sed -n '/^Commands:/,/^$/p' | awk '/^  [a-z]/ { print $1 }' | sort)
if [ -z "$listed" ]; then
  echo "FAIL: orvelle-batch --help lists no commands"
  failures=$((failures + 1))
elif [ "$(offered "")" != "$listed" ]; then
  echo "FAIL: the completion offers"; offered ""; echo "instead of"; echo "$listed"
  failures=$((failures + 1))
fi

# WORDS TYPED | A WORD OFFERED | A WORD NOT OFFERED
cases=(
  "h|hits|sigma"
  "--threads 4 re|remove-background|hits"
  "--threads=4 ad|advise|assess"
  "--threads = 4 ad|advise|assess"
  "hits --l|--list|--workdir"
  "import --well-c|--well-column|--value-column"
  "import --c|--channel-column|--well-column"
  "export -|-o|--workdir-missing"
  "report --|--output|--list"
  "kmeans --th|--threads|--groups"
  "-|--version|hits"
  "normalize --method zscore --w|--workdir|--method"
  "hits --c|--channel|--channels"
  "repl|replicates|report"
  "replicates --s|--summary|--channel"
  "combine --ch|--channels|--channel"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r typed wanted unwanted <<<"$entry"
  read -ra words <<<"$typed"
  # A word typed that ends in a space completes an empty word.
  [[ $typed == *" " ]] && words+=("")
  got=$(offered "${words[@]}")
  if ! grep -qxF -- "$wanted" <<<"$got"; then
    echo "FAIL: '$typed' does not offer $wanted; it offers: $(tr '\n' ' ' <<<"$got")"
    failures=$((failures + 1))
  fi
  if grep -qxF -- "$unwanted" <<<"$got"; then
    echo "FAIL: '$typed' offers $unwanted"
    failures=$((failures + 1))
  fi
done

# An operand completes as a file name.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/screen.mtr"
if ! grep -qxF -- "$work/screen.mtr" <<<"$(offered hits "$work/scr")"; then
  echo "FAIL: an assay name is not completed"
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "completion: every command and the options tried are offered"
