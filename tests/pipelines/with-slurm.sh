#!/usr/bin/env bash
# Starts a SLURM cluster of one node on this machine, runs a command against
# it, and takes the cluster down again, whatever happens:
#   with-slurm.sh COMMAND [ARGUMENT...]
# The command finds the cluster through SLURM_CONF (sbatch, squeue and the
# other clients read it). The daemons (munged, slurmctld, slurmd) run as root
# from a temporary folder with their own key, configuration, state and
# ports; nothing of the machine's own SLURM or munge is read or touched, and
# no service manager is needed. Exits 77 (skipped) where the cluster cannot
# be started: not root, the daemons not installed, or they do not come up;
# otherwise with the command's exit status.
set -uo pipefail

skip() { echo "SLURM cluster not started: $*: skipped"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "the daemons run as root and this is $(id -un)"
for program in munged mungekey slurmctld slurmd sbatch sinfo; do
  command -v "$program" >/dev/null || PATH=$PATH:/usr/sbin:/sbin command -v "$program" >/dev/null ||
    skip "$program is not installed (Debian: munge, slurmctld, slurmd, slurm-client)"
done
PATH=$PATH:/usr/sbin:/sbin

# A short folder name: munge's socket path must stay under 108 characters.
tmp=$(mktemp -d /tmp/orvelle-slurm.XXXXXX) || skip "no temporary folder"
pids=() command_pid=""
teardown() {
  local pid
  [ -n "$command_pid" ] && kill "$command_pid" 2>/dev/null
  # Jobs still running are cancelled first, so that no job step outlives
  # the daemons.
  [ -n "${SLURM_CONF:-}" ] && timeout 5 scancel --user=root >/dev/null 2>&1
  [ -n "${SLURM_CONF:-}" ] && timeout 5 bash -c 'while [ -n "$(timeout 2 squeue -h -o %i 2>/dev/null)" ]; do sleep 0.2; done'
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  # Each daemon gets two seconds to stop, then is killed.
  for pid in "${pids[@]}"; do
    timeout 2 tail --pid="$pid" -f /dev/null 2>/dev/null || kill -9 "$pid" 2>/dev/null
  done
  rm -rf "$tmp"
}
trap teardown EXIT
trap 'exit 130' INT TERM

# show_logs: what the daemons wrote, for a failure.
show_logs() {
  local log
  for log in "$tmp"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; }
  done
}

# Three free TCP ports on the loopback: slurmctld's, slurmd's, and the
# spare one slurmctld asks for beside its own.
ports=$(python3 -c '
import socket
held = []
for _ in range(2):
    s = socket.socket(); s.bind(("127.0.0.1", 0)); held.append(s)
print(" ".join(str(s.getsockname()[1]) for s in held))' 2>/dev/null) || skip "no free port"
read -r ctld_port slurmd_port <<<"$ports"

# Each daemon runs in a session of its own: a signal to this script's
# process group (timeout sends one) must leave them up until the teardown
# has cancelled the jobs. Started in the background, setsid does not fork,
# so $! is the daemon itself.
# munge: a key of our own and a socket in the folder.
mkdir -m 700 "$tmp/munge"
timeout 5 mungekey --create --keyfile="$tmp/munge/munge.key" >/dev/null 2>&1 || skip "mungekey failed"
chmod 600 "$tmp/munge/munge.key"
setsid munged --foreground --force --socket="$tmp/munge/socket" --key-file="$tmp/munge/munge.key" \
  --pid-file="$tmp/munge/munged.pid" --seed-file="$tmp/munge/seed" --log-file="$tmp/munged.log" \
  >>"$tmp/munged.log" 2>&1 &
pids+=($!)

# One node of eight processors and 4000 MB, whatever the machine has: the
# jobs ask for no more, and config_overrides keeps slurmd from measuring.
mkdir -p "$tmp/ctld" "$tmp/spool"
cat >"$tmp/slurm.conf" <<CONF
ClusterName=orvelletest
SlurmctldHost=localhost
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$tmp/munge/socket
CredType=cred/munge
StateSaveLocation=$tmp/ctld
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
SchedulerType=sched/builtin
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
SlurmdParameters=config_overrides
MailProg=/bin/true
NodeName=localhost NodeAddr=127.0.0.1 CPUs=8 RealMemory=4000 State=UNKNOWN
PartitionName=debug Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$tmp/slurm.conf

# wait_for SECONDS COMMAND...: until COMMAND succeeds, at most SECONDS.
wait_for() {
  local seconds=$1; shift
  timeout "$seconds" bash -c 'until "$@" >/dev/null 2>&1; do sleep 0.2; done' _ "$@"
}
wait_for 5 test -S "$tmp/munge/socket" || { show_logs; skip "munged did not start"; }

setsid slurmctld -D -i -f "$SLURM_CONF" >>"$tmp/slurmctld.log" 2>&1 &
pids+=($!)
setsid slurmd -D -N localhost -f "$SLURM_CONF" >>"$tmp/slurmd.log" 2>&1 &
pids+=($!)
# The node is up when sinfo shows it idle.
if ! wait_for 20 bash -c '[ "$(timeout 3 sinfo -h -N -o %T 2>/dev/null)" = idle ]'; then
  show_logs
  skip "the one-node cluster did not come up within 20 s"
fi
echo "SLURM cluster of one node up (configuration $SLURM_CONF)"

# In the background, so that a signal to this script (a test's timeout)
# ends the wait and takes the cluster down.
"$@" &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=""
[ "$status" -eq 0 ] || show_logs
exit "$status"
