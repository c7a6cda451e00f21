#!/usr/bin/env bash
# End-to-end run of the game's spawners: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level with
# the spawner trace switched on; the spawn controller sends its one soldier
# from its spawn point, the soldier joins the controller's squad and takes
# its anchor point, and the run exits 0. The player then stands behind him,
# a few metres off and looking up the yard past him, and the last frame
# (probed with $3) draws him: his chest and thighs are a soldier's green.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" spawners
source "$(dirname "$0")/view_probe_support.sh"
{
  wait_lines 400 "start-up waits"
  printf 'Corvane.TraceSpawners 1\n'
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the level loads and plays"
  printf 'Corvane.Test.PlaceCharacter 6002 6 0 6 0\n'
  wait_lines 60 "the view settles"
  printf 'Corvane.Test.LocalPlayer\nCorvane.Test.ListCharacters\n'
} >"$work/spawners.txt"
"$exe" -novid -fixedstep -frames=$(($(wc -l <"$work/spawners.txt") + 1)) -winsize=640,360 -exec="$work/spawners.txt" \
  -shot="$work/spawners.png" >"$work/out" 2>&1
[ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$work/out"; fail=1; }
need "Spawn point 7711: soldier [0-9]*, squad 7502, anchor 7400" "$work/out" "the spawned soldier with its squad and anchor"
made="$(sed -n 's/^Spawn point 7711: soldier \([0-9]*\),.*/\1/p' "$work/out" | head -1)"
at="$(sed -n "s/^Corvane.Test.ListCharacters: character ${made:-none} body at (\([^)]*\)).*/\1/p" "$work/out" | tail -1)"
if [ -z "$at" ]; then
  echo "FAIL: no body for the spawned soldier ${made:-none}"; grep 'ListCharacters' "$work/out"; fail=1
else
  read -r sx sy sz <<<"$at"
  for up in 1.2 0.7; do
    p="$(pixel "$work/out" "$sx" "-$up" "$sz")"
    if [ -z "$p" ]; then
      echo "FAIL: the player's view does not hold the spawned soldier ($at)"; grep 'LocalPlayer view' "$work/out"; fail=1
      continue
    fi
    rgb="$(mean "$work/spawners.png" $p)"
    soldier "$rgb" || { echo "FAIL: the spawned soldier is not drawn $up m up at $p ($rgb)"; fail=1; }
  done
fi
exit $fail
