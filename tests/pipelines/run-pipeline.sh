#!/usr/bin/env bash
# Runs the example Snakemake workflow of docs/pipelines, with one of its
# profiles, on three small generated screens and checks what it leaves:
#   alpha       one assay, with a layout;
#   "beta two"  two replicates of two channels, in a folder named with a space;
#   gamma       two replicates, with flags;
# and, on this machine only, the shared two-channel screen as its folder
# holds it (a plate list, a plate configuration and a screen log).
# Per assay a corrected assay, a hit list and a CSV table, the screen's list
# of its assays and its report, the layout's controls named and the flagged well missing
# in the tables, and nothing left to do on a second run.
#   run-pipeline.sh ORVELLE_BATCH SOURCE_DIR WORK_DIR [local|slurm]
# slurm runs every step as a batch job of a one-node SLURM cluster the test
# starts itself (with-slurm.sh). Exit 77 (skipped) where snakemake is
# missing and cannot be installed, or the cluster cannot be started.
set -euo pipefail
batch=$1 source=$2 work=$3 profile=${4:-local}
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v snakemake >/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo -n"
  { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq \
      -o DPkg::Lock::Timeout=600 snakemake >/dev/null; } 2>/dev/null || true
  command -v snakemake >/dev/null || { echo "snakemake is not installed: skipped"; exit 77; }
fi

rm -rf "$work" && mkdir -p "$work/screens/alpha" "$work/screens/beta two" "$work/screens/gamma"
cd "$work"
# A reader export: generated assays written as one long table, each assay
# one replicate and channel.
#   long_table SEED PLATES REPLICATES CHANNELS
long_table() {
  local seed=$1 plates=$2 replicates=$3 channels=$4 r c
  echo "plate,well,replicate,channel,value"
  for r in $(seq "$replicates"); do
    for c in $(seq "$channels"); do
      "$batch" generate --plates "$plates" --rows 8 --columns 12 --seed $((seed + 10 * r + c)) \
        --edge-effect 3 --hit-rate 0.05 g.mtr >/dev/null
      "$batch" export -o - g.mtr | tail -n +2 | awk -F, -v r="$r" -v c="$c" '{ print $1 "," $3 "," r "," c "," $7 }'
    done
  done
  rm -f g.mtr g.plates.csv
}
"$batch" generate --plates 6 --rows 8 --columns 12 --seed 1 --edge-effect 3 --hit-rate 0.05 a.mtr >/dev/null
"$batch" export -o screens/alpha/data.csv a.mtr >/dev/null
printf 'plate,well,role\n*,A01,neg\n*,H12,pos\n' > screens/alpha/layout.csv
long_table 100 3 2 2 > "screens/beta two/data.csv"
long_table 200 4 2 1 > screens/gamma/data.csv
printf 'plate,well\n2,C03\n' > screens/gamma/flags.csv
if [ "$profile" = local ]; then
  cp -r "$source/tests/plates/data/dualchannel" screens/dual
fi

run_snakemake() {
  snakemake -s "$source/docs/pipelines/Snakefile" --profile "$source/docs/pipelines/profiles/$profile" \
    --config screens=screens out=results batch="$batch" hit_sigma=1.5 threads=1 mem_mb=200 runtime=5 "$@"
}
if [ "$profile" = slurm ]; then
  status=0
  # A whole run on the cluster: every step waits for its batch job.
  timeout -k 10 240 bash "$here/with-slurm.sh" bash -c "$(declare -f run_snakemake); source=$(printf %q "$source");
    batch=$(printf %q "$batch"); profile=slurm; run_snakemake" >snakemake.log 2>&1 || status=$?
  [ "$status" -eq 77 ] && { grep -m1 'skipped' snakemake.log; exit 77; }
  [ "$status" -eq 0 ] || { cat snakemake.log; exit 1; }
else
  timeout -k 10 240 bash -c "$(declare -f run_snakemake); source=$(printf %q "$source");
    batch=$(printf %q "$batch"); profile=local; run_snakemake --cores 2" >snakemake.log 2>&1 ||
    { cat snakemake.log; exit 1; }
fi

fail() { echo "FAIL: $*"; exit 1; }
# The assays each screen was imported into, as its list names them.
expect_assays() {  # expect_assays SCREEN ASSAY...
  local screen=$1; shift
  local listed
  listed=$(tail -n +2 "results/$screen/assays.tsv" | cut -f1 | tr '\n' ' ')
  [ "$listed" = "$* " ] || fail "$screen: assays '$listed', expected '$* '"
}
expect_assays alpha alpha
expect_assays "beta two" "beta two_R1_Ch1" "beta two_R1_Ch2" "beta two_R2_Ch1" "beta two_R2_Ch2"
expect_assays gamma gamma_R1 gamma_R2

# Every assay corrected, its hits listed and its table written, the table
# one row per well of its plates.
check_assay() {  # check_assay SCREEN ASSAY WELLS
  local dir=results/$1 assay=$2 wells=$3
  for f in "$dir/corrected/${assay}_corrected.mtr" "$dir/${assay}_hits.csv" "$dir/${assay}_corrected.csv"; do
    [ -s "$f" ] || fail "missing: $f"
  done
  head -n 1 "$dir/${assay}_hits.csv" | grep -qx 'plate,barcode,well,value,z,side' || fail "$assay: bad hit list header"
  [ "$(tail -n +2 "$dir/${assay}_corrected.csv" | wc -l)" -eq "$wells" ] || fail "$assay: wrong table size"
  [ -s "$dir/logs/$assay.background.log" ] || fail "$assay: no log of its background"
}
check_assay alpha alpha 576
for a in R1_Ch1 R1_Ch2 R2_Ch1 R2_Ch2; do check_assay "beta two" "beta two_$a" 288; done
for a in R1 R2; do check_assay gamma "gamma_$a" 384; done

# The layout's controls are named in the table and never hits; the flagged
# well is missing in both replicates.
grep -q '^1,,A01,1,1,neg,' results/alpha/alpha_corrected.csv || fail "no control in the table"
! grep -q ',A01,' results/alpha/alpha_hits.csv || fail "a control was listed as a hit"
for a in R1 R2; do
  grep -qx '2,,C03,3,3,,nan' "results/gamma/gamma_${a}_corrected.csv" || fail "gamma_$a: the flagged well has a value"
done
# Replicates are corrected apart: their tables differ.
! cmp -s "results/beta two/beta two_R1_Ch1_corrected.csv" "results/beta two/beta two_R2_Ch1_corrected.csv" ||
  fail "the replicates' results are the same"

# Each screen's report: a screen of replicates reported through their summary
# with their agreement, two channels combined first; one assay as it is.
check_report() {  # check_report SCREEN TITLE REPLICATE_PARTS
  local page=results/$1/report.html
  [ -s "$page" ] || fail "missing: $page"
  grep -q "<title>Screen report: $2</title>" "$page" || fail "$1: the report is not of $2"
  [ "$(grep -c '<h2>Agreement of the replicates</h2>' "$page")" -eq "$3" ] || fail "$1: the replicates' part"
  [ -s "results/$1/logs/report.log" ] || fail "$1: no log of its report"
}
check_report alpha alpha.mtr 0
check_report "beta two" "beta two_ratio_mean.mtr" 1
check_report gamma gamma_mean.mtr 1
grep -qx "orvelle-batch combine --method ratio 'beta two.screen'" "results/beta two/report.html" ||
  fail "beta two: the report prints no combination of its channels"

# Every output is there and up to date: a second run has nothing to do.
timeout -k 5 60 bash -c "$(declare -f run_snakemake); source=$(printf %q "$source");
  batch=$(printf %q "$batch"); profile=$profile; run_snakemake --cores 1 --dry-run" >dry-run.log 2>&1 || { cat dry-run.log; fail "the dry run failed"; }
grep -q 'Nothing to be done' dry-run.log || { cat dry-run.log; fail "a second run would do more"; }

if [ "$profile" = local ]; then
  # The plate list, plate configuration and screen log were found: four
  # assays, and the well the screen log marks (plate 3, A05, replicate 1)
  # missing in replicate 1 only.
  expect_assays dual dual_R1_Ch1 dual_R1_Ch2 dual_R2_Ch1 dual_R2_Ch2
  check_assay dual dual_R1_Ch1 1152
  grep -q '^3,RA03D1,A05,1,5,sample,nan$' results/dual/dual_R1_Ch1_corrected.csv ||
    fail "the well the screen log marks has a value"
  grep -q '^3,RA03D2,A05,1,5,sample,[0-9-]' results/dual/dual_R2_Ch1_corrected.csv ||
    fail "the screen log's well is missing in the other replicate"
  # The report of the whole screen: its two channels combined, headed by its
  # description, its replicates' agreement beside it.
  check_report dual dual_ratio_mean.mtr 1
  grep -q '<h1>Screen report: Example data set for a dual-color screen' results/dual/report.html ||
    fail "dual: the description does not head the report"
  grep -q 'channel 2 combined with channel 1 (ratio)' results/dual/report.html || fail "dual: not combined"
fi
if [ "$profile" = slurm ]; then
  # Every step but the screens' lists ran as a batch job: 3 imports,
  # 5 steps for each of the 7 assays and 3 reports.
  jobs=$(find .snakemake -maxdepth 1 -name 'slurm-*.log' | wc -l)
  [ "$jobs" -eq 41 ] || fail "$jobs batch jobs ran, expected 41"
fi
echo "pipeline ($profile): $(ls results | wc -l) screens imported, corrected, hits listed and exported"
