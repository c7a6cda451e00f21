#!/usr/bin/env bash
# End-to-end run of the game's physics object and pickup: the program ($1)
# on the sample game root made by the sample-data generator ($2) starts the
# sample level with "Corvane.TraceObjects" on; the prop 7500 and the
# ammunition pickup 7504 are made as the game's entities and their bodies
# from the entities' first states, and the run exits 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/../../../tests/sample_run_support.sh" physics-objects
{
  printf 'Corvane.TraceObjects 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 "the level loads"
} >"$work/play.txt"
"$exe" -novid -fixedstep -frames=480 -exec="$work/play.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; cat "$work/play"; fail=1; }
need "Corvane.TraceObjects: physics object 7500 created (class 7)" "$work/play" "the physics object was not made"
need "Corvane.TraceObjects: physics object body 7500 created (class 7)" "$work/play" "its body was not made"
need "Corvane.TraceObjects: pickup 7504 created (class 92)" "$work/play" "the pickup was not made"
need "Corvane.TraceObjects: pickup body 7504 created (class 92)" "$work/play" "the pickup's body was not made"
exit $fail
