#!/usr/bin/env bash
# End-to-end run of the traps: the program ($1) on the sample game root made
# by the sample-data generator ($2) starts the sample level with
# "Corvane.TraceTraps" on; the sample mine 7900 of the player's side lies
# under the first soldier (6000, the other side), arms after its delay, sees
# the soldier, blows once and is removed after its blast; the run exits 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/../../../tests/sample_run_support.sh" trap
{
  printf 'Corvane.TraceTraps 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 "the level loads"
} >"$work/play.txt"
"$exe" -novid -fixedstep -frames=560 -exec="$work/play.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; cat "$work/play"; fail=1; }
need "Corvane.TraceTraps: trap 7900 (class 32781, owner 999) armed" "$work/play" "the trap did not arm"
need "Corvane.TraceTraps: trap 7900 sees target 6000" "$work/play" "the soldier did not set it off"
need "Corvane.TraceTraps: trap 7900 (class 32781, owner 999) detonated" "$work/play" "the trap did not blow"
need "Corvane.TraceTraps: trap 7900 (class 32781, owner 999) removed after its blast" "$work/play" "the trap was not removed"
# One blast: the trap goes off once.
blasts=$(grep -c "trap 7900 (class 32781, owner 999) detonated" "$work/play")
[ "$blasts" -eq 1 ] || { echo "FAIL: $blasts blasts"; fail=1; }
exit $fail
