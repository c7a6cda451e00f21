#!/usr/bin/env bash
# End-to-end run of the game's spawners: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level with
# the spawner trace switched on; the spawn controller sends its one soldier
# from its spawn point, the soldier joins the controller's squad and takes
# its anchor point, and the run exits 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" spawners
{
  wait_lines 400 "start-up waits"
  printf 'Corvane.TraceSpawners 1\n'
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the level loads and plays"
} >"$work/spawners.txt"
"$exe" -novid -fixedstep -frames=700 -exec="$work/spawners.txt" >"$work/out" 2>&1
[ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$work/out"; fail=1; }
need "Spawn point 7711: soldier [0-9]*, squad 7502, anchor 7400" "$work/out" "the spawned soldier with its squad and anchor"
exit $fail
