#!/usr/bin/env bash
# Runs the example Snakemake workflow of docs/pipelines on two small
# generated screens and checks what it leaves: per screen a corrected assay,
# a hit list and a CSV table, the controls of the layout named in it.
#   run-pipeline.sh ORVELLE_BATCH SOURCE_DIR WORK_DIR
# Exit 77 (skipped) where snakemake is missing and cannot be installed.
set -euo pipefail
batch=$1 source=$2 work=$3

if ! command -v snakemake >/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo -n"
  { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq \
      -o DPkg::Lock::Timeout=600 snakemake >/dev/null; } 2>/dev/null || true
  command -v snakemake >/dev/null || { echo "snakemake is not installed: skipped"; exit 77; }
fi

rm -rf "$work" && mkdir -p "$work/screens/alpha" "$work/screens/beta"
cd "$work"
# A reader export of each screen: a generated assay written as a long table.
"$batch" generate --plates 6 --rows 8 --columns 12 --seed 1 --edge-effect 3 --hit-rate 0.05 a.mtr >/dev/null
"$batch" generate --plates 4 --rows 8 --columns 12 --seed 2 --hit-rate 0.05 b.mtr >/dev/null
"$batch" export -o screens/alpha/data.csv a.mtr >/dev/null
"$batch" export -o screens/beta/data.csv b.mtr >/dev/null
printf 'plate,well,role\n*,A01,neg\n*,H12,pos\n' > screens/alpha/layout.csv

snakemake -s "$source/docs/pipelines/Snakefile" --cores 2 --quiet \
  --config screens=screens out=results batch="$batch" hit_sigma=1.5 >snakemake.log 2>&1 \
  || { cat snakemake.log; exit 1; }

for s in alpha beta; do
  for f in "results/$s/${s}_corrected.mtr" "results/$s/hits.csv" "results/$s/${s}_corrected.csv"; do
    [ -s "$f" ] || { echo "missing: $f"; exit 1; }
  done
  head -n 1 "results/$s/hits.csv" | grep -qx 'plate,barcode,well,value,z,side' || { echo "bad hit list header"; exit 1; }
done
# 6 plates of 96 wells, and the layout's controls named in the table.
[ "$(tail -n +2 results/alpha/alpha_corrected.csv | wc -l)" -eq 576 ] || { echo "wrong table size"; exit 1; }
grep -q '^1,,A01,1,1,neg,' results/alpha/alpha_corrected.csv || { echo "no control in the table"; exit 1; }
! grep -q ',A01,' results/alpha/hits.csv || { echo "a control was listed as a hit"; exit 1; }
echo "pipeline: 2 screens imported, corrected, hits listed and exported"
