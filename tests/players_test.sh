#!/usr/bin/env bash
# End-to-end run of the players' objects: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level with
# the player trace switched on; the level set-up makes the host player's
# PLAYERINFO 1000 with its record, the local player manager gives it the
# player's character as its actor, and the run exits 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" players
{
  wait_lines 400 "start-up waits"
  printf 'Corvane.TracePlayers 1\n'
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the level loads and plays"
} >"$work/players.txt"
"$exe" -novid -fixedstep -frames=700 -exec="$work/players.txt" >"$work/out" 2>&1
[ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$work/out"; fail=1; }
need "PLAYERINFO 1000 created: record yes, team 4, role 2, actor 999" "$work/out" "the host player's entity and record"
need "PLAYERINFO 1000 actor: record yes, team 4, role 2, actor [0-9]" "$work/out" "the entity's actor"
exit $fail
