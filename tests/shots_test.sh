#!/usr/bin/env bash
# End-to-end run of what a shot shows: the program ($1) on the sample game
# root made by the sample-data generator ($2), its 640 x 360 frames probed by
# the PNG probe ($3); each picture is compared with the same frame of a run
# in which the player does not fire. He fires once (frame 620) up the yard,
# where the round strikes nothing near: two frames later the rifle's flash
# blooms at the muzzle beside his head (the body's firing clip fires its
# event there). Then he turns to the wall beside him and fires again: ten
# frames on, the flash gone, the impact glows on the wall where the bullet
# struck and its sparks and dust fly off; eighty frames on, the dust
# settled, a dark hole is left at that point of the wall (the decals' trace
# names its pixel), and the wall beside it is as it was. The same run
# writes the same bytes twice.
# Then the player walks one second: the walk clips' footsteps are heard in
# the -wav output where his feet fall, and a run standing still is quiet
# there.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" shots
export QUILLFEN_RASTER_WORKERS=4
rgb() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | cut -d' ' -f3-; }
{
  printf 'Corvane.TraceCombat 1\nRender.Decals.Trace 1\n'
  wait_lines 398 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 211 "the level loads and the spawn's block runs out"
  # The soldiers stand far off: the shot is the player's alone.
  for who in 6000 6001 6003 10000001; do printf 'Corvane.Test.PlaceCharacter %s 0 0 300 0\n' "$who"; done
} >"$work/run.txt"
printf '600 mouse move 300 0\n602 mouse move 300 0\n' >"$work/turn.txt"
printf '620 mouse button left down\n622 mouse button left up\n' >"$work/trigger.txt"
cat "$work/turn.txt" "$work/trigger.txt" >"$work/fire.txt"
printf '620 pad 0 connect\n' >"$work/calm.txt"
shot() {  # frames picture keys
  "$exe" -novid -fixedstep -frames="$1" -winsize=640,360 -exec="$work/run.txt" -input="$3" -shot="$work/$2.png" \
    >"$work/$2" 2>&1 || { echo "FAIL: run $2 exit code"; tail -20 "$work/$2"; fail=1; }
}
shot 622 fire622 "$work/trigger.txt"
shot 622 still622 "$work/calm.txt"
need "^Corvane.TraceCombat: shot by 6002 " "$work/fire622" "the rifle did not fire up the yard"
grep -q "^Corvane.TraceCombat: bullet of 6002 meets" "$work/fire622" && {
  echo "FAIL: the shot up the yard struck something near"; grep "^Corvane.TraceCombat" "$work/fire622"; fail=1; }
for f in 630 700; do
  shot $f fire$f "$work/fire.txt"
  shot $f still$f "$work/turn.txt"
done
shot 700 again700 "$work/fire.txt"
need "^Corvane.TraceCombat: bullet of 6002 meets the level at 0.8[0-9] " "$work/fire700" "the bullet did not meet the wall"
need "^Decals: set [0-9a-f]* at 0.8[0-9] .* placed [1-9][0-9]* polygons" "$work/fire700" "no bullet hole on the wall"
cmp -s "$work/fire700.png" "$work/again700.png" || { echo "FAIL: two runs drew the shot differently"; fail=1; }
# Where the hole projects: the newest decal of the last drawn frame.
read -r hx hy < <(sed -n 's/^Decals: material [0-9]* drew 2 decals, the newest at pixel \([0-9]*\) \([0-9]*\)$/\1 \2/p' "$work/fire700" | tail -1)
[ -n "${hy:-}" ] || { echo "FAIL: the bullet hole was not drawn in view"; grep "^Decals" "$work/fire700" | tail -5; exit 1; }
# The mean green of a box (the flash and the impact are yellow-white over
# the yard's pink and the red-lit wall: green rises most).
green() { rgb "$1" "$2" "$3" "$4" "$5" | cut -d' ' -f2; }
brighter() {  # what picture box min
  local a b
  a=$(green "$work/still$2.png" $3 $4 $5 $6)
  b=$(green "$work/fire$2.png" $3 $4 $5 $6)
  echo "$1: green $a without the shot, $b with it"
  [ "$b" -ge $((a + $7)) ] || { echo "FAIL: no $1 in frame $2"; fail=1; }
}
# The muzzle, at the right of the body's head, above the shoulder.
brighter "muzzle flash" 622 268 196 298 220 10
# The impact point on the wall.
brighter "impact" 630 $((hx - 8)) $((hy - 8)) $((hx + 8)) $((hy + 8)) 10
read -r sr sg sb < <(rgb "$work/still700.png" $((hx - 1)) $((hy - 2)) $((hx + 2)) $((hy + 3)))
read -r fr fg fb < <(rgb "$work/fire700.png" $((hx - 1)) $((hy - 2)) $((hx + 2)) $((hy + 3)))
echo "hole at $hx $hy: $fr $fg $fb, the wall there without the shot: $sr $sg $sb"
[ $((fr + fg + fb)) -lt $(((sr + sg + sb) * 3 / 4)) ] || { echo "FAIL: no dark hole where the bullet struck"; fail=1; }
beside="$((hx + 12)) $((hy - 3)) $((hx + 18)) $((hy + 3))"
[ "$(rgb "$work/fire700.png" $beside)" = "$(rgb "$work/still700.png" $beside)" ] ||
  { echo "FAIL: the wall beside the hole changed ($(rgb "$work/fire700.png" $beside))"; fail=1; }

# ---- footsteps
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 211 "the level loads and the spawn's block runs out"
} >"$work/walk.txt"
printf '615 pad 0 stick left 0 1\n675 pad 0 stick left 0 0\n' >"$work/walk_keys.txt"
printf '615 pad 0 connect\n' >"$work/stand_keys.txt"
for run in walk stand; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=700 -exec="$work/walk.txt" -input="$work/${run}_keys.txt" \
    -wav="$run.wav") >"$work/out_$run" 2>&1 || { echo "FAIL: exit code of the $run run"; fail=1; }
done
# The loudest sample of frames [first, first + count) of a WAV (800 sample
# frames of two channels a frame). A frame's sound is mixed after its
# update: what frame F starts is heard from block F - 1 of the file.
peak() {
  od -An -td2 -v -j $((44 + ($2 - 1) * 3200)) -N $(($3 * 3200)) "$1" |
    awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } } END { print m + 0 }'
}
# A foot falls as the walk starts (frame 615) and every half second after;
# each window opens a frame early, and a step's scuff is gone in a tenth.
for f in 615 645; do
  w=$(peak "$work/walk.wav" $((f - 1)) 8)
  s=$(peak "$work/stand.wav" $((f - 1)) 8)
  echo "frames $((f - 1)) to $((f + 7)): peak $w walking, $s standing"
  [ "$w" -gt $((s * 2)) ] || { echo "FAIL: no footstep heard at frame $f"; fail=1; }
done
exit $fail
