#!/usr/bin/env bash
# End-to-end runs of the tracer's streak: the program ($1) on the sample game
# root made by the sample-data generator ($2) plays the sample level at
# 640 x 360 (-shot frames, $3 reads the pixels). A soldier's round: with the
# player put in the soldiers' view (0 0 24, facing them, kept alive so that
# he stays there) a first run finds the first soldier's round that ends at
# him (its tracer's bounds reach his place; a round that flies past him
# draws its streak on beyond him, behind the camera), the pass its tracer
# starts in and the shot (its muzzle and direction, "Corvane.TraceCombat");
# the same run cut 2 passes later shows the streak glowing yellow-white
# where points 2.5 to 7 m short of the round's end project (through the
# view-projection the world-mesh trace prints: nearer the camera than the
# muzzle, where the thin streak spans pixels whichever soldier fired), and
# the sand a few pixels beside them, across the path, is not. The
# player's own round: with the squad dead he fires up the yard at frame 600, and 6 frames later
# (the muzzle flash gone) his streak glows over his shoulder towards the
# view's middle, where the same frame without the shot has no such pixel,
# nor the frame after the tracer's fifth of a second.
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
  for i in $(seq 1 80); do printf 'Corvane.Test.KeepAlive 6002\n'; wait_lines 29 "the player stays"; done
} >"$work/run.txt"
frames=2800
"$exe" -novid -fixedstep -frames=$frames -winsize=640,360 -exec="$work/run.txt" >"$work/find" 2>&1 ||
  { echo "FAIL: first run exit code"; tail -20 "$work/find"; exit 1; }
# The tracer that follows a soldier's shot line: its bounds' far corner in
# the shot's direction is the round's end, which must lie at the player's
# place (0 24 on the ground) for the round to have stopped at him.
read -r start mx my mz dx dy dz length < <(awk '
  /^Corvane.TraceCombat: shot by 600[0-3] / {
    shot = $8 " " $9 " " $10 " " $12 " " $13 " " ($14 + 0); sx = $12 + 0; sz = $14 + 0; split(shot, from, " "); next }
  /^Effects: pass / { pass = $3 + 0 }
  /^Effects: effect [0-9]* of 999 "sample tracer" state 0 time 0.000 / {
    if (shot != "") {
      for (i = 1; i < NF; i++) if ($i == "bounds") b = i
      ex = sx < 0 ? $(b + 1) : $(b + 5); ez = sz < 0 ? $(b + 3) : $(b + 7)
      if (ex * ex + (ez - 24) * (ez - 24) < 1) {
        print pass, shot, sqrt((ex - from[1]) ^ 2 + (ez - from[3]) ^ 2) / sqrt(sx * sx + sz * sz); exit
      }
    }
    shot = "" }' "$work/find")
[ -n "${dz:-}" ] || { echo "FAIL: no soldier's round that ends at the player laid a tracer"; grep 'shot by\|sample tracer" state 0 time 0.000' "$work/find" | head -20; exit 1; }
last=$(grep '^Effects: pass ' "$work/find" | tail -1 | awk '{ print $3 + 0 }')
echo "tracer from pass $start: muzzle $mx $my $mz towards $dx $dy $dz, $length m to the player"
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
# The points short of the round's end, each with the pixels 10 to 14 away
# from it across the path's line on the picture (on the lower side).
on=0
for k in 2.5 4 5.5 7; do
  read -r px py off < <(echo "$view $mx $my $mz $dx $dy $dz $length $k" | awk '
    function project(d,   x, y, z, j) {
      x = $17 + $20 * d; y = $18 + $21 * d; z = $19 + $22 * d
      for (j = 0; j < 4; j++) c[j] = x * m[1 + j] + y * m[5 + j] + z * m[9 + j] + m[13 + j]
      sx = (c[0] / c[3] * 0.5 + 0.5) * 640; sy = (0.5 - c[1] / c[3] * 0.5) * 360 }
    {
      for (i = 1; i <= 16; i++) m[i] = $i
      d = $23 - $24; if (d < 1) d = 1
      project(d + 0.5); ax = sx; ay = sy
      project(d); ux = ax - sx; uy = ay - sy; n = sqrt(ux * ux + uy * uy)
      nx = n > 0 ? -uy / n : 0; ny = n > 0 ? ux / n : 1
      if (ny < 0) { nx = -nx; ny = -ny }
      printf "%d %d", sx, sy
      for (o = 10; o <= 14; o++) printf " %d,%d", sx + nx * o, sy + ny * o
      printf "\n" }')
  if column "$work/soldier.png" "$px" $((py - 3)) $((py + 3)); then on=$((on + 1)); s=glows; else s="no streak"; fi
  echo "soldier's round: $k m short of its end at $px $py: $s"
  for o in $off; do
    glows "$work/soldier.png" "${o%,*}" "${o#*,}" && { echo "FAIL: glow beside the path at ${o/,/ }"; fail=1; break; }
  done
done
[ "$on" -ge 3 ] || { echo "FAIL: the soldier's tracer shows no streak along its path"; fail=1; }

# The player's own round, up the yard from his start, the squad dead (a
# soldier under his aim would light the reticule's cross in the view's
# middle).
{
  printf 'Corvane.TraceCombat 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 155 "the level loads"
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6001 6003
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
need "^Corvane.Test.KillCharacter: character 6003 health 0.0" "$work/still" "the squad is not dead before the shot"
fired=$(count "$work/fired.png") still=$(count "$work/still.png") later=$(count "$work/later.png")
echo "the player's round: $fired glowing pixels in the view's middle; $still without the shot, $later after its tracer"
[ "$fired" -ge 8 ] || { echo "FAIL: the player's own tracer shows no streak"; fail=1; }
[ "$still" -eq 0 ] && [ "$later" -eq 0 ] || { echo "FAIL: the glow is not the tracer's"; fail=1; }
exit $fail
