#!/usr/bin/env bash
# End-to-end run of the game's triggers: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level with
# the triggers' trace switched on; the volume trigger round the player's
# start (7860, set off by the player's Character 6002) and the state trigger
# of a game played alone (7861) each fire their event links once, and the
# run exits 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" game_triggers
{
  wait_lines 400 "start-up waits"
  printf 'Corvane.TraceTriggers 1\n'
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 80 "the level runs"
} >"$work/triggers.txt"
"$exe" -novid -fixedstep -frames=520 -exec="$work/triggers.txt" >"$work/out" 2>&1
[ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$work/out"; fail=1; }
need "Corvane.TraceTriggers: volume trigger 7860 fires its event links (6002 inside)" "$work/out" \
  "the volume trigger fired for the player"
need "Corvane.TraceTriggers: state trigger 7861 (conditions 0x1 hold) fires its event links" "$work/out" \
  "the state trigger fired"
for guid in 7860 7861; do
  n=$(grep -c "Corvane.TraceTriggers: [a-z]* trigger $guid " "$work/out")
  [ "$n" -eq 1 ] || { echo "FAIL: trigger $guid fired $n times"; fail=1; }
done
exit $fail
