#!/usr/bin/env bash
# End-to-end runs of the tracer's streak: the program ($1) on the sample game
# root made by the sample-data generator ($2) plays the sample level at
# 640 x 360 (-shot frames, $3 reads the pixels). A soldier's round: with the
# player put in the soldiers' view (0 0 24, facing them) a first run finds
# the pass the first soldier's tracer starts in and the shot (its muzzle and
# direction, "Corvane.TraceCombat"); the same run cut 2 passes later shows
# the streak glowing yellow-white where points 3 to 9 m along the round's
# path project (through the view-projection the world-mesh trace prints),
# and the sand a few pixels below them is not. The player's own round: he
# fires up the yard at frame 600, and 6 frames later (the muzzle flash
# gone) his streak glows over his shoulder towards the view's middle, where the same frame
# without the shot has no such pixel, nor the frame after the tracer's
# fifth of a second.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" tracer-streak
{
  printf 'Corvane.TraceCombat 1\nRender.Effects.TraceFrames 1\nRender.WorldMesh.Trace 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 "the level runs"
  printf 'Corvane.Test.PlaceCharacter 6002 0 0 24 180\n'
} >"$work/run.txt"
frames=1300
"$exe" -novid -fixedstep -frames=$frames -winsize=640,360 -exec="$work/run.txt" >"$work/find" 2>&1 ||
  { echo "FAIL: first run exit code"; tail -20 "$work/find"; exit 1; }
read -r start mx my mz dx dy dz < <(awk '
  /^Corvane.TraceCombat: shot by 600[0-3] / { shot = $8 " " $9 " " $10 " " $12 " " $13 " " $14 }
  /^Effects: pass / { pass = $3 + 0 }
  /^Effects: effect [0-9]* of 999 "sample tracer" state 0 time 0.000 / && shot != "" { print pass, shot; exit }' "$work/find")
[ -n "${dz:-}" ] || { echo "FAIL: no soldier's shot laid a tracer"; grep 'shot by\|sample tracer' "$work/find" | head; exit 1; }
last=$(grep '^Effects: pass ' "$work/find" | tail -1 | awk '{ print $3 + 0 }')
echo "tracer from pass $start: muzzle $mx $my $mz towards $dx $dy $dz"
"$exe" -novid -fixedstep -frames=$((start + 2 + frames - last)) -winsize=640,360 -exec="$work/run.txt" \
  -shot="$work/soldier.png" >"$work/soldier" 2>&1 || { echo "FAIL: soldier frame exit code"; fail=1; }

# glows FILE X Y: the pixel is the streak's yellow-white (the sand is far
# darker, the sky bluer).
glows() {
  local r g b
  read -r r g b < <("$probe" "$1" "$2" "$3" $(($2 + 1)) $(($3 + 1)) mean | cut -d' ' -f3-)
  [ "$r" -ge 225 ] && [ "$g" -ge 205 ] && [ "$b" -lt $((g - 20)) ]
}
# column FILE X Y0 Y1: some pixel of the column from Y0 to Y1 glows.
column() {
  local y
  for ((y = $3; y <= $4; y++)); do glows "$1" "$2" "$y" && return 0; done
  return 1
}
view="$(grep '^WorldMesh: render 640 x 360, view-projection' "$work/soldier" | tail -1 | sed 's/.*view-projection //')"
[ "$(echo "$view" | wc -w)" -eq 16 ] || { echo "FAIL: no view-projection traced"; exit 1; }
on=0
for d in 3 5 7 9; do
  read -r px py < <(echo "$view $mx $my $mz $dx $dy $dz $d" | awk '{
    for (i = 1; i <= 16; i++) m[i] = $i
    x = $17 + $20 * $23; y = $18 + $21 * $23; z = $19 + $22 * $23
    for (j = 0; j < 4; j++) c[j] = x * m[1 + j] + y * m[5 + j] + z * m[9 + j] + m[13 + j]
    printf "%d %d\n", (c[0] / c[3] * 0.5 + 0.5) * 640, (0.5 - c[1] / c[3] * 0.5) * 360 }')
  if column "$work/soldier.png" "$px" $((py - 3)) $((py + 3)); then on=$((on + 1)); s=glows; else s="no streak"; fi
  echo "soldier's round: $d m along the path at $px $py: $s"
  column "$work/soldier.png" "$px" $((py + 10)) $((py + 14)) && { echo "FAIL: glow below the path at $px"; fail=1; }
done
[ "$on" -ge 3 ] || { echo "FAIL: the soldier's tracer shows no streak along its path"; fail=1; }

# The player's own round, up the yard from his start.
{
  printf 'Corvane.TraceCombat 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/own.txt"
printf '600 mouse button left down\n602 mouse button left up\n' >"$work/fire.txt"
: >"$work/still.txt"
own() {
  "$exe" -novid -fixedstep -frames=$2 -winsize=640,360 -exec="$work/own.txt" -input="$work/$3.txt" \
    -shot="$work/$1.png" >"$work/$1" 2>&1 || { echo "FAIL: $1: run exit code"; tail -5 "$work/$1"; fail=1; }
}
# count FILE: the glowing pixels just above the view's middle, where the
# streak leaves the player's shoulder for the aim.
count() {
  local n=0 x y
  for ((y = 174; y < 204; y++)); do
    for ((x = 296; x < 332; x++)); do glows "$1" "$x" "$y" && n=$((n + 1)); done
  done
  echo "$n"
}
own fired 606 fire
need "^Corvane.TraceCombat: shot by 6002 " "$work/fired" "the player's shot"
own still 606 still
own later 620 fire
fired=$(count "$work/fired.png") still=$(count "$work/still.png") later=$(count "$work/later.png")
echo "the player's round: $fired glowing pixels in the view's middle; $still without the shot, $later after its tracer"
[ "$fired" -ge 8 ] || { echo "FAIL: the player's own tracer shows no streak"; fail=1; }
[ "$still" -eq 0 ] && [ "$later" -eq 0 ] || { echo "FAIL: the glow is not the tracer's"; fail=1; }
exit $fail
