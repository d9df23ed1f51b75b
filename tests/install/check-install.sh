#!/usr/bin/env bash
# check-install.sh BUILD_DIR WITH_GUI
# Installs BUILD_DIR into a temporary prefix with `cmake --install` and checks
# the layout: both programs run, the desktop entry names them and their icon,
# the icon is there in every size the theme looks for, the guide comes with
# every picture it shows, and the pipeline with its profiles.
set -uo pipefail
build=$1
with_gui=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log"; rm -f "$prefix.log"
  echo "FAIL: cmake --install"; exit 1
fi
rm -f "$prefix.log"

# PNG width and height from the IHDR chunk (bytes 16 to 23).
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }

batch=$prefix/bin/orvelle-batch
[ -x "$batch" ] || fail "bin/orvelle-batch missing or not executable"
if [ -x "$batch" ]; then
  "$batch" --version | grep -q '^orvelle-batch' || fail "installed orvelle-batch --version"
  # The installed tool computes: a small assay gives its background.
  work=$prefix/work; mkdir -p "$work"
  "$batch" generate --plates 4 --rows 8 --columns 12 "$work/a.mtr" &&
    [ "$("$batch" background --workdir "$work" "$work/a.mtr")" = "$work/a_1-LOG.bgr" ] ||
    fail "installed orvelle-batch does not compute"
fi

# A manual page for the program and for every command it lists, and the
# bash completion.
man=$prefix/share/man/man1
if [ -x "$batch" ]; then
  commands=$("$batch" --help | sed -n '/^Commands:/,/^$/p' | awk '/^  [a-z]/ { print $1 }')
  [ -n "$commands" ] || fail "orvelle-batch --help lists no commands"
  for page in orvelle-batch $(sed 's/^/orvelle-batch-/' <<<"$commands"); do
    if ! grep -q '^\.SH DESCRIPTION' "$man/$page.1" 2>/dev/null; then
      fail "manual page share/man/man1/$page.1 missing"
    elif ! grep -qF -- "$page \\- " "$man/$page.1"; then
      fail "manual page $page.1 does not name $page"
    fi
  done
  if command -v man >/dev/null && ! MANWIDTH=80 man -l "$man/orvelle-batch-hits.1" 2>&1 | grep -q -- '--list'; then
    fail "man -l orvelle-batch-hits.1 does not show its options"
  fi
fi
completion=$prefix/share/bash-completion/completions/orvelle-batch
if [ ! -s "$completion" ]; then
  fail "share/bash-completion/completions/orvelle-batch missing"
elif ! bash -c "source '$completion' && complete -p orvelle-batch" >/dev/null 2>&1; then
  fail "the bash completion does not complete orvelle-batch"
fi

doc=$prefix/share/doc/orvelle
[ -s "$doc/guide.md" ] || fail "share/doc/orvelle/guide.md missing"
if [ -f "$build/docs/guide.html" ]; then
  [ -s "$doc/guide.html" ] || fail "guide.html was rendered but not installed"
  grep -q '<h1' "$doc/guide.html" || fail "guide.html holds no heading"
fi
if [ -s "$doc/guide.md" ]; then
  # Every picture the guide shows is installed beside it.
  for picture in $(grep -o '!\[[^]]*\]([^)]*)' "$doc/guide.md" | sed 's/.*(\(.*\))/\1/'); do
    [ -s "$doc/$picture" ] || fail "guide picture $picture not installed"
  done
fi

# The pipeline the guide tells users to copy, with both its profiles, and
# the profiles naming what snakemake reads from them.
pipelines=$doc/pipelines
[ -s "$pipelines/Snakefile" ] || fail "share/doc/orvelle/pipelines/Snakefile missing"
for profile in local slurm; do
  [ -s "$pipelines/profiles/$profile/config.yaml" ] ||
    fail "share/doc/orvelle/pipelines/profiles/$profile/config.yaml missing"
done
grep -q '^cluster-sync: "sbatch --wait ' "$pipelines/profiles/slurm/config.yaml" 2>/dev/null ||
  fail "the SLURM profile does not submit with sbatch --wait"
if command -v snakemake >/dev/null && [ -x "$batch" ] && [ -s "$pipelines/Snakefile" ]; then
  # The installed workflow plans a run over one screen.
  mkdir -p "$prefix/plan/screens/one"
  "$batch" generate --plates 2 --rows 8 --columns 12 "$prefix/plan/a.mtr" >/dev/null &&
    "$batch" export -o "$prefix/plan/screens/one/data.csv" "$prefix/plan/a.mtr" >/dev/null
  (cd "$prefix/plan" && timeout 60 snakemake -s "$pipelines/Snakefile" --profile "$pipelines/profiles/local" \
      --dry-run --config batch="$batch" >plan.log 2>&1) ||
    { cat "$prefix/plan/plan.log"; fail "the installed Snakefile does not plan a run"; }
fi

if [ "$with_gui" = 1 ]; then
  app=$prefix/bin/orvelle
  [ -x "$app" ] || fail "bin/orvelle missing or not executable"
  [ -x "$app" ] && { "$app" --version | grep -q '^orvelle' || fail "installed orvelle --version"; }
  grep -qF -- '\-\-open' "$man/orvelle.1" 2>/dev/null || fail "manual page share/man/man1/orvelle.1 missing"

  desktop=$prefix/share/applications/orvelle.desktop
  if [ ! -f "$desktop" ]; then
    fail "share/applications/orvelle.desktop missing"
  else
    grep -qx 'Exec=orvelle --open %F' "$desktop" || fail "desktop entry does not start orvelle --open %F"
    grep -qx 'Icon=orvelle' "$desktop" || fail "desktop entry does not name the orvelle icon"
    if command -v desktop-file-validate >/dev/null; then
      # Errors and hints alike: a clean entry prints nothing.
      out=$(desktop-file-validate "$desktop" 2>&1)
      [ $? -eq 0 ] && [ -z "$out" ] || fail "desktop-file-validate: $out"
    fi
  fi

  icons=$prefix/share/icons/hicolor
  for size in 16 32 48 128 256; do
    png=$icons/${size}x${size}/apps/orvelle.png
    if [ ! -f "$png" ]; then
      fail "icon ${size}x${size} missing"
    elif [ "$(png_size "$png")" != "${size}x${size}" ]; then
      fail "icon ${size}x${size} is $(png_size "$png")"
    fi
  done
  grep -q '<svg' "$icons/scalable/apps/orvelle.svg" 2>/dev/null || fail "scalable icon missing"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "install layout under $prefix: all checks passed"
