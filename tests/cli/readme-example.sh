#!/usr/bin/env bash
# The README's orvelle-batch example, run as written in an empty folder: it is
# read from README.md here, so the example and this test cannot drift apart.
# Each command must succeed, and one whose comment says "# prints PATH" must
# print that path on a line of its own.
# Usage: readme-example.sh README.md ORVELLE_BATCH WORK_DIRECTORY
set -euo pipefail
readme=$1 batch=$2 work=$3
rm -rf "$work"
mkdir -p "$work/bin"
ln -s "$batch" "$work/bin/orvelle-batch"
# The first ```sh block after the heading "## orvelle-batch".
example=$(awk '/^## orvelle-batch$/ { section = 1; next }
               /^## / { section = 0 }
               section && /^```sh$/ { inside = 1; next }
               inside && /^```$/ { exit }
               inside { print }' "$readme")
if [ -z "$example" ]; then
  echo "readme-example: no sh block under '## orvelle-batch' in $readme" >&2
  exit 1
fi
cd "$work"
export PATH="$work/bin:$PATH"
count=0
while IFS= read -r line; do
  [ -z "$line" ] && continue
  command=${line%%#*}
  expected=
  case $line in *"# prints "*) expected=${line##*# prints } ;; esac
  count=$((count + 1))
  if ! output=$(bash -c "$command" 2>"$work/stderr"); then
    echo "readme-example: '$command' failed:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  if [ -n "$expected" ] && ! grep -qxF -- "$expected" <<<"$output"; then
    echo "readme-example: '$command' does not print $expected; it prints:" >&2
    echo "$output" >&2
    exit 1
  fi
done <<<"$example"
echo "readme-example: $count commands of the README ran as written"
