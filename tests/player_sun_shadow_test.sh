#!/usr/bin/env bash
# The player's own sun shadow by his feet: the program ($1) on the sample
# game root made by the sample-data generator ($2) hosts a match of the team
# level alone and writes its frame at 640 x 360 from the player's start view
# (behind him and a little to his right); the PNG probe ($3) reads it. The
# sun shines down at 45 degrees along +z, so his body's shadow falls ahead
# of him on the floor, and its top shows right of his body at the bottom of
# the frame, where the floor is darker than the sunlit sand beside it. His
# body lies nearer the sun than anything else in the first cascade (the
# yard's floor casts no sun shadow), so the shadow is there only while the
# models' spheres set that cascade's depth range.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" playershadow
{
  printf 'Render.WorldMesh.Trace 1\nRender.Lighting.Trace 1\n'
  wait_lines 399 "start-up waits"
  printf 'Corvane.Multiplayer.HostAlone SampleTeam\\SampleTeam\n'
  wait_lines 300 "the level loads, the match begins and the fade-in ends"
  printf 'Corvane.Test.LocalPlayer\n'
} >"$work/lines.txt"
out="$work/out"
"$exe" -novid -fixedstep -frames=$(($(wc -l <"$work/lines.txt") + 2)) -winsize=640,360 -exec="$work/lines.txt" \
  -shot="$work/shot.png" >"$out" 2>&1 || { echo "FAIL: run exit code"; tail -5 "$out"; exit 1; }
read -r px py pz < <(sed -n 's/^Corvane.Test.LocalPlayer: body [0-9]* at \([-0-9.]*\) \([-0-9.]*\) \([-0-9.]*\),.*/\1 \2 \3/p' "$out")
[ -n "${pz:-}" ] || { echo "FAIL: no local player's body"; grep 'LocalPlayer' "$out"; exit 1; }
view="$(grep '^WorldMesh: render 640 x 360, view-projection' "$out" | tail -1 | sed 's/.*view-projection //')"
[ -n "$view" ] || { echo "FAIL: no view-projection traced"; tail -5 "$out"; exit 1; }
# at DX DZ: the mean colour "R G B" of the 5 x 5 pixels round the floor's
# point DX, DZ from the player's feet (cut at the frame's edge).
at() {
  read -r sx sy < <(echo "$view $px $py $pz $1 $2" | awk '{
    for (i = 1; i <= 16; i++) m[i] = $i
    x = $17 + $20; y = $18; z = $19 + $21
    for (j = 0; j < 4; j++) c[j] = x * m[1 + j] + y * m[5 + j] + z * m[9 + j] + m[13 + j]
    printf "%d %d\n", (c[0] / c[3] * 0.5 + 0.5) * 640, (0.5 - c[1] / c[3] * 0.5) * 360 }')
  "$probe" "$work/shot.png" $((sx - 2)) $((sy - 2)) $((sx + 3)) $((sy + 3)) mean | cut -d' ' -f3-
}
sum() { echo $(($1 + $2 + $3)); }
# The shadow of his shoulders 1.6 m ahead of his feet, and the sand 0.4 m
# right of it.
read -r hr hg hb < <(at 0.2 1.58)
read -r sr sg sb < <(at 0.6 1.58)
echo "player at $px $py $pz: his shadow $hr $hg $hb, the sand beside it $sr $sg $sb"
grep 'ShadowCascades: near' "$out" | tail -1
[ "$sr" -gt "$sb" ] && [ "$sr" -gt 120 ] || { echo "FAIL: no sunlit sand beside the player's shadow"; fail=1; }
[ "$(sum $hr $hg $hb)" -lt $(($(sum $sr $sg $sb) - 100)) ] ||
  { echo "FAIL: the player's sun shadow by his feet is missing"; fail=1; }
exit "$fail"
