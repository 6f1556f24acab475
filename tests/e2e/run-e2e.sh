#!/bin/bash
# Runs an end-to-end test program against the device simulator, as root:
#   tests/e2e/run-e2e.sh <network.json> <test.exe> [test arguments...]
# Starts the simulator ($TESSALY_SIM, else build/native/sim/tessaly-sim) on
# the network with a prefix of its own, waits until every device listens,
# and runs the test program under Wine inside the simulator's tool namespace
# with a fresh prefix: its wineserver, and so every socket of the Tessaly.exe
# the test starts, lives there. The test program finds the simulator's
# record of firmware streams at $TESSALY_SIM_RECORD and its log at
# $TESSALY_SIM_LOG. Uses $DISPLAY when it can be reached from a
# namespace, else a private Xvfb. Stops the simulator and removes everything
# on every exit path. Exits with the test program's status, or 77 (skipped)
# when there is no simulator or no root.
set -euo pipefail
source "$(dirname "$0")/../../tools/lib.sh"

SKIPPED=77
SIM_READY_TIMEOUT=60   # seconds; the sanitizer build of the simulator is slow
SIM_STOP_TIMEOUT=20    # seconds

[ $# -ge 2 ] || die "usage: run-e2e.sh <network.json> <test.exe> [test arguments...]"
config=$1
test_exe=$2
shift 2
[ -f "$config" ] || die "no network file $config"
[ -f "$test_exe" ] || die "no test program $test_exe"

if [ "$(id -u)" != 0 ]; then
  say "skipped: end-to-end tests need root (network namespaces)"
  exit "$SKIPPED"
fi
sim=${TESSALY_SIM:-$NATIVE_DIR/sim/tessaly-sim}
if [ ! -x "$sim" ]; then
  say "skipped: no device simulator at $sim (build the native tree, or set TESSALY_SIM)"
  exit "$SKIPPED"
fi

prefix=e2e$$
work=$(mktemp -d)
at_exit "rm -rf '$work'"

sim_pid=
stop_simulator() {
  [ -n "$sim_pid" ] || return 0
  kill -TERM "$sim_pid" 2>/dev/null || return 0
  local i
  for i in $(seq $((SIM_STOP_TIMEOUT * 10))); do
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$sim_pid" 2>/dev/null; then
    say "the simulator did not stop: killing it and cleaning up its namespaces"
    kill -KILL "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    "$sim" --cleanup --prefix "$prefix" >/dev/null 2>&1 || true
  fi
  wait "$sim_pid" 2>/dev/null || true
}

# The devices record each firmware stream they take, and the simulator logs
# each modify request and change; tests read both.
export TESSALY_SIM_RECORD=$work/record.jsonl
export TESSALY_SIM_LOG=$work/sim.log
"$sim" --config "$config" --prefix "$prefix" --ready-file "$work/ready" --record "$TESSALY_SIM_RECORD" \
  >"$work/sim.log" 2>&1 &
sim_pid=$!
at_exit "stop_simulator"
for _ in $(seq $((SIM_READY_TIMEOUT * 10))); do
  [ -e "$work/ready" ] && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    cat "$work/sim.log" >&2
    die "the device simulator ended before its network was up"
  fi
  sleep 0.1
done
if [ ! -e "$work/ready" ]; then
  cat "$work/sim.log" >&2
  die "the device simulator's network was not up after ${SIM_READY_TIMEOUT}s"
fi
say "simulated network up (${config##*/}, prefix $prefix)"

rc=0
run_child "$TOOLS_DIR/with-display" --netns -- \
  "$TOOLS_DIR/wine-in-netns" "$prefix-tool" -- "$test_exe" "$@" || rc=$?
if [ "$rc" != 0 ]; then
  say "simulator log:"
  tail -n 50 "$work/sim.log" >&2
fi
exit "$rc"
