#!/usr/bin/env bash
# End-to-end run of a soldier's tree: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level, whose
# soldiers take "Soldier BT" from their blueprint; the tree's has-threat
# condition makes "AI.Actor.SetHasThreat", which then sets the switch, and
# the run quits from the file (-frames only ends a run that hangs) with 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" soldier-tree
{
  wait_lines 400 'start-up waits'
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 'the level runs'
  printf 'AI.Actor.SetHasThreat 1\nCore.OnQuitApplicationConfirmed\n'
} >"$work/tree.txt"
"$exe" -fixedstep -frames=1000 -exec="$work/tree.txt" >"$work/tree" 2>&1
[ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$work/tree"; fail=1; }
need "Has Threat: On" "$work/tree" "the soldiers' tree made no has-threat switch"
exit $fail
