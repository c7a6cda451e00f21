#!/usr/bin/env bash
# End-to-end run of a player whose body is set down before he takes control
# of it: the program ($1) on the sample game root made by the sample-data
# generator ($2), its pictures probed by the PNG probe ($3). The squad dead,
# the player's body is placed in the open yard (-12 0 -15) facing east (90)
# in one run and south-west (-135) in another, a few frames into the level,
# before the local player controls it. Once he does, his body keeps that
# facing and his view looks along it (Corvane.Test.LocalPlayer, every 5
# frames), and the picture shows him from behind, square on: the lit side
# of his torso a narrow strip on the left (the camera looks over his right
# shoulder), the back one even shade out to its right edge. A body turned
# away from the view shows a side face across the back or on the right.
# The same script twice prints the same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" start_facing
run() {  # NAME YAW
  {
    printf 'Corvane.TraceCharacters 1\n'
    wait_lines 399 "start-up waits"
    printf 'Core.StartGame Sample\\Sample\n'
    wait_lines 5 "the level starts"
    printf 'Corvane.Test.KillCharacter %s\n' 6000 6001 6003 10000001
    printf 'Corvane.Test.PlaceCharacter 6002 -12 0 -15 %s\n' "$2"
    for n in $(seq 1 40); do
      wait_lines 4 "the player stands"
      printf 'Corvane.Test.LocalPlayer\n'
    done
  } >"$work/$1.txt"
  "$exe" -novid -fixedstep -frames=600 -winsize=640,360 -exec="$work/$1.txt" -shot="$work/$1.png" >"$work/$1" 2>&1 ||
    { echo "FAIL: exit code of run $1"; tail -20 "$work/$1"; fail=1; }
}
# check NAME YAW: placed before the control, then the body's yaw and the
# view's within a degree of YAW at every look once he controls it.
check() {
  awk -v want="$2" -v what="$1" '
    function off(y) { d = y - want; while (d > 180) d -= 360; while (d < -180) d += 360; return d < 0 ? -d : d }
    /^Corvane.Test.PlaceCharacter: character 6002 at / && !bound { placed = 1 }
    /^Corvane.TraceCharacters: local player [0-9]+ controls body 6002$/ { bound = 1 }
    bound && /^Corvane.Test.LocalPlayer facing: body yaw / {
      looks++; if (off($NF) > 1) { printf "FAIL: %s: the body faces %s, placed facing %s\n", what, $NF, want; bad = 1; exit }
    }
    bound && /^Corvane.Test.LocalPlayer view: / {
      views++; if (off($NF) > 1) { printf "FAIL: %s: the view looks along %s, the body placed facing %s\n", what, $NF, want; bad = 1; exit }
    }
    END {
      if (bad) exit 1
      if (!placed) { print "FAIL: " what ": the body was not placed before the player took control of it"; exit 1 }
      if (looks < 20 || views < 20) { printf "FAIL: %s: %d looks at the body, %d at the view once controlled\n", what, looks, views; exit 1 }
    }' "$work/$1" || { fail=1; grep -E '^Corvane.Test.(LocalPlayer (facing|view)|PlaceCharacter)' "$work/$1" | head -12; }
  # The torso's rows (285-300): the lit side strip, the back and its right edge.
  local side back edge
  side=$("$probe" "$work/$1.png" 182 285 195 300 mean | cut -d' ' -f4)
  back=$("$probe" "$work/$1.png" 210 285 271 300 mean | cut -d' ' -f4)
  edge=$("$probe" "$work/$1.png" 280 285 287 300 mean | cut -d' ' -f4)
  [ "$side" -ge 72 ] && [ "$side" -le 78 ] && [ "$back" -le 66 ] && [ "$edge" -le 68 ] ||
    { echo "FAIL: $1: the player is not seen square on from behind (green of the side strip $side, the back $back, its right edge $edge)"; fail=1; }
}
run east 90
run southwest -135
run again 90
check east 90
check southwest -135
lines='^Corvane.Test.(LocalPlayer|PlaceCharacter)|^Corvane.TraceCharacters: local player'
diff <(grep -E "$lines" "$work/east") <(grep -E "$lines" "$work/again") >/dev/null ||
  { echo "FAIL: the same script printed other lines"; fail=1; }
exit $fail
