#!/usr/bin/env bash
# End-to-end run of particles riding an effect's path: the program ($1) on
# the sample game root made by the sample-data generator ($2) plays the
# sample level with the player put in the soldiers' view (1 0 24, facing
# them; a step aside of the soldier's muzzle, so that his camera sees the
# path from the side, not end on). A soldier's rifle round lays its tracer ("sample tracer") on the
# bullet's path, and the tracer's green embers, thrown backwards from the
# muzzle by their emitter, ride that path instead at 30 m/s towards the
# player: a string born over the tracer's 0.2 s. A first run finds the pass
# the first soldier's tracer starts in and the shot (its muzzle and
# direction, "Corvane.TraceCombat"); the same run cut 9 and 18 passes later
# draws those frames (-shot at 640 x 360, $3 reads the pixels). Where the
# string's middle then projects (through the view-projection the world-mesh
# trace prints, and the tracer's own time in that pass) the frame is green;
# in the later frame the string has left the muzzle's end of the path, and
# behind the muzzle, where the embers would be had they flown as thrown,
# nothing is green.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" path-effect
speed=30
{
  printf 'Corvane.TraceCombat 1\nRender.Effects.TraceFrames 1\nRender.WorldMesh.Trace 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 "the level runs"
  printf 'Corvane.Test.PlaceCharacter 6002 1 0 24 180\n'
} >"$work/run.txt"
frames=1300
"$exe" -novid -fixedstep -frames=$frames -winsize=640,360 -exec="$work/run.txt" >"$work/find" 2>&1 ||
  { echo "FAIL: first run exit code"; tail -20 "$work/find"; exit 1; }
# The pass of the first tracer's start and the soldier's shot before it.
read -r start mx my mz dx dy dz < <(awk '
  /^Corvane.TraceCombat: shot by 600[0-3] / { shot = $8 " " $9 " " $10 " " $12 " " $13 " " $14 }
  /^Effects: pass / { pass = $3 + 0 }
  /^Effects: effect [0-9]* of 999 "sample tracer" state 0 time 0.000 / && shot != "" { print pass, shot; exit }' "$work/find")
[ -n "${dz:-}" ] || { echo "FAIL: no soldier's shot laid a tracer"; grep 'shot by\|sample tracer' "$work/find" | head; exit 1; }
last=$(grep '^Effects: pass ' "$work/find" | tail -1 | awk '{ print $3 + 0 }')
echo "tracer from pass $start: muzzle $mx $my $mz towards $dx $dy $dz"

# frame NAME PASSES: the run cut PASSES passes after the tracer's start; sets
# $from and $to, the string's ends along the path (m) by the tracer's time
# in the frame's pass.
frame() {
  "$exe" -novid -fixedstep -frames=$((start + $2 + frames - last)) -winsize=640,360 -exec="$work/run.txt" \
    -shot="$work/$1.png" >"$work/$1" 2>&1 || { echo "FAIL: $1: run exit code"; tail -5 "$work/$1"; fail=1; }
  local time
  time=$(grep '"sample tracer"' "$work/$1" | tail -1 | sed 's/.* time \([0-9.]*\) .*/\1/')
  read -r from to < <(echo "$time" | awk -v v=$speed '{ e = $1 * 0.2; f = e - 0.2; printf "%.2f %.2f\n", (f > 0 ? f : 0) * v, e * v }')
  echo "$1: tracer time $time, the embers from $from to $to m along the path"
}
# green NAME D: whether the box round the point D m along the path from the
# muzzle is a bright green, in NAME's frame.
green() {
  local view px py r g b
  view="$(grep '^WorldMesh: render 640 x 360, view-projection' "$work/$1" | tail -1 | sed 's/.*view-projection //')"
  [ "$(echo "$view" | wc -w)" -eq 16 ] || { echo "FAIL: $1: no view-projection traced"; return 2; }
  read -r px py < <(echo "$view $mx $my $mz $dx $dy $dz $2" | awk '{
    for (i = 1; i <= 16; i++) m[i] = $i
    x = $17 + $20 * $23; y = $18 + $21 * $23; z = $19 + $22 * $23
    for (j = 0; j < 4; j++) c[j] = x * m[1 + j] + y * m[5 + j] + z * m[9 + j] + m[13 + j]
    printf "%d %d\n", (c[0] / c[3] * 0.5 + 0.5) * 640, (0.5 - c[1] / c[3] * 0.5) * 360 }')
  read -r r g b < <("$probe" "$work/$1.png" $((px - 2)) $((py - 2)) $((px + 2)) $((py + 2)) mean | cut -d' ' -f3-)
  echo "$1: $2 m along the path at $px $py: $r $g $b"
  [ "$g" -ge 130 ] && [ $((g - r)) -ge 40 ] && [ $((g - b)) -ge 40 ]
}
mid() { echo "$from $to" | awk '{ printf "%.2f\n", ($1 + $2) / 2 }'; }

frame early 9
green early "$(mid)" || { echo "FAIL: early: the embers are not on the path ahead of the muzzle"; fail=1; }
frame late 18
awk -v f="$from" 'BEGIN { exit !(f >= 2) }' || { echo "FAIL: late: the string should have left the muzzle"; fail=1; }
green late "$(mid)" || { echo "FAIL: late: the embers did not ride on along the path"; fail=1; }
green late 0.5 && { echo "FAIL: late: embers left at the muzzle"; fail=1; }
# Thrown backwards and left to fly, they would now be 3 to 9 m behind it.
green late -6 && { echo "FAIL: late: green behind the muzzle, where the emitter throws the embers"; fail=1; }
exit $fail
