#!/usr/bin/env bash
# End-to-end run of the squads' markup: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level with
# "Corvane.TraceSquads" on; the anchor point, guard zone and cover point
# load with their classes and the run exits 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/../../../tests/sample_run_support.sh" squad-markup
{
  printf 'Corvane.TraceSquads 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 "the level loads"
} >"$work/play.txt"
"$exe" -novid -fixedstep -frames=480 -exec="$work/play.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; cat "$work/play"; fail=1; }
need "Corvane.TraceSquads: anchor point 7400 loaded (CORVANE_ENTITYCLASS_ANCHORPOINT, class 32782)" "$work/play" \
  "the anchor point did not load"
need "Corvane.TraceSquads: guard zone 7401 loaded (CORVANE_ENTITYCLASS_GUARDZONE, class 32772)" "$work/play" \
  "the guard zone did not load"
need "Corvane.TraceSquads: cover point 7402 loaded (CORVANE_ENTITYCLASS_COVERPOINTNODE, class 32773)" "$work/play" \
  "the cover point did not load"
exit $fail
