#!/usr/bin/env bash
# End-to-end run of the HUD's awareness model on the sample level: the
# program ($1) on the sample game root made by the sample-data generator
# ($2). The level holds the model the HUD asks for (0x081EFD14), a flat
# yellow square ring with a tab on its forward edge; the player's render
# step places it under the player by his posture and the GUI's pass draws
# it, lit, over the scene's depth: the frame (probed by $3) shows the
# ring's forward bar round the player's hips, left of his body, while the
# body in front hides its tab, two runs alike. With
# "Qel.HUD.DisplayAwarenessMeter 0" the sand shows there. The ring keeps
# the world's axes: with the view turned right (mouse) its right bar runs
# across the frame's lower right, where the wall stood. Supersampled
# ("Render.GraphicsOptions.SuperSampling 1": the scene and its depth at 1.5
# times the frame) the pass reads the scene's depth at each pixel's scaled
# place, so the body still hides the tab. With the view (and so the body's
# look, which its animation controller keeps as its forward) pitched well
# down, the ring tilts within a second about the controller's side axis:
# its near bar rises into the bottom left of the frame, where the same view
# with "Qel.HUD.RotateAwarenessMeterWithCamera 0" shows sand. Once the
# player is killed his body ragdolls and the ring no longer shows under it.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hud_awareness
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 160 "the level loads and plays"
} >"$work/head.txt"
{ cat "$work/head.txt"; wait_lines 40 "the ring shows"; } >"$work/play.txt"
{ cat "$work/head.txt"; echo "Qel.HUD.DisplayAwarenessMeter 0"; wait_lines 40 "no ring"; } >"$work/off.txt"
{ echo "Render.GraphicsOptions.SuperSampling 1"; cat "$work/play.txt"; } >"$work/ss.txt"
printf '560 mouse move 900 0\n562 mouse move 600 0\n' >"$work/turn.input"
{ cat "$work/head.txt"; wait_lines 120 "the ring tilts"; } >"$work/down.txt"
{ cat "$work/head.txt"; echo "Qel.HUD.RotateAwarenessMeterWithCamera 0"; wait_lines 120 "the ring stays level"; } \
  >"$work/level.txt"
{ cat "$work/head.txt"; echo "Corvane.Test.KillCharacter 6002"; wait_lines 120 "the body ragdolls"; } >"$work/dead.txt"
printf '562 mouse move 0 -400\n' >"$work/down.input"
run() {
  local name="$1"
  shift
  "$exe" -novid -fixedstep -frames=602 -shot="$work/$name.png" "$@" >"$work/$name" 2>&1 ||
    { echo "FAIL: the exit code of run $name"; tail -20 "$work/$name"; fail=1; }
}
run a -exec="$work/play.txt"
run b -exec="$work/play.txt"
run off -exec="$work/off.txt"
run turned -exec="$work/play.txt" -input="$work/turn.input"
run ss -exec="$work/ss.txt"
long() {
  local name="$1"
  shift
  "$exe" -novid -fixedstep -frames=680 -shot="$work/$name.png" "$@" >"$work/$name" 2>&1 ||
    { echo "FAIL: the exit code of run $name"; tail -20 "$work/$name"; fail=1; }
}
long down -exec="$work/down.txt" -input="$work/down.input"
long level -exec="$work/level.txt" -input="$work/down.input"
long dead -exec="$work/dead.txt"
need "Game flow: mode 1 (in game)" "$work/a" "the level did not start"
# How yellow a rectangle of the 1920 x 1080 frame is: red and green over blue
# (the sand gives about 60, the ring's lit faces about 180).
yellow() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | awk '{ print int(($3 + $4) / 2 - $5) }'; }
expect() {  # NAME X0 Y0 X1 Y1 OP VALUE WHAT
  local got
  got=$(yellow "$work/$1.png" "$2" "$3" "$4" "$5")
  [ "$got" "$6" "$7" ] || { echo "FAIL: $8 (yellow $got)"; fail=1; }
  echo "$got" >>"$work/probe_$1"
}
for r in a b; do
  expect $r 440 895 520 912 -gt 140 "run $r: the ring's forward bar is not drawn left of the body"
  expect $r 760 864 830 882 -lt 40 "run $r: the ring's tab shows through the body in front of it"
  expect $r 1330 1012 1400 1030 -lt 40 "run $r: something yellow lies where the wall is"
done
expect off 440 895 520 912 -lt 100 "the ring's bar shows with the meter switched off"
need "Render: supersampling 1.50, render size 2880 x 1620" "$work/ss" "the run is not supersampled"
expect ss 440 895 520 912 -gt 140 "supersampled: the ring's forward bar is not drawn left of the body"
expect ss 760 864 830 882 -lt 40 "supersampled: the ring's tab shows through the body in front of it"
expect turned 1330 1012 1400 1030 -gt 140 "the turned view does not show the ring's right bar"
expect down 396 1035 501 1055 -gt 140 "looking down: the ring's near bar does not tilt into the frame's bottom left"
expect level 396 1035 501 1055 -lt 100 "looking down with the tilt off: the ring's near bar is in the frame's bottom left"
need "Corvane.Test.KillCharacter: character 6002 health 0.0, body dead" "$work/dead" "the player is not killed"
expect dead 461 845 553 862 -lt 60 "the ring shows under the ragdolling body"
cmp -s "$work/probe_a" "$work/probe_b" ||
  { echo "FAIL: two runs differ: $(tr '\n' ' ' <"$work/probe_a") / $(tr '\n' ' ' <"$work/probe_b")"; fail=1; }
[ $fail -eq 0 ] && echo "hud awareness model: drawn round the player in the GUI's pass behind his body (supersampled too), switched off, held in the world, tilted as he looks down, gone under his ragdoll"
exit $fail
