#!/usr/bin/env bash
# End-to-end run of the player's console names: the program ($1) on the
# sample game root made by the sample-data generator ($2) starts the sample
# level, plays it and prints the heart-rate command and the context-move
# variable from an -exec file, then exits 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" player
{ for i in $(seq 1 400); do printf '\\\\ start-up waits\n'; done; printf 'Core.StartGame Sample\\Sample\n'
  for i in $(seq 1 60); do printf '\\\\ play\n'; done
  printf 'Corvane.CMD.HeartRate 0\nPlayer.ContextMovePrompted\nPlayer.ContextMovePrompted 0\nPlayer.ContextMovePrompted\n'; } >"$work/play.txt"
"$exe" -novid -fixedstep -frames=470 -exec="$work/play.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; cat "$work/play"; fail=1; }
grep -q "Game flow: mode 1 (in game)" "$work/play" || { echo "FAIL: the level was not started"; fail=1; }
# The command prints the heart rate as a whole number.
grep -A1 -- "> Corvane.CMD.HeartRate" "$work/play" | tail -1 | grep -Eq '^[0-9]+$' ||
  { echo "FAIL: no heart rate printed"; cat "$work/play"; fail=1; }
grep -q "Player.ContextMovePrompted: true" "$work/play" || { echo "FAIL: Player.ContextMovePrompted not true"; fail=1; }
grep -q "Player.ContextMovePrompted: false" "$work/play" || { echo "FAIL: Player.ContextMovePrompted not set"; fail=1; }
exit $fail
