#!/usr/bin/env bash
# End-to-end run of the game's pickup: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level with
# "Corvane.TraceObjects" on; the ammunition pickup 7501 is made as the
# game's entity and its body from the entity's first state, and the run
# exits 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/../../../tests/sample_run_support.sh" pickups
{
  printf 'Corvane.TraceObjects 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 "the level loads"
} >"$work/play.txt"
"$exe" -novid -fixedstep -frames=480 -exec="$work/play.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; cat "$work/play"; fail=1; }
need "Corvane.TraceObjects: pickup 7501 created (class 92)" "$work/play" "the pickup was not made"
need "Corvane.TraceObjects: pickup body 7501 created (class 92)" "$work/play" "its body was not made"
exit $fail
