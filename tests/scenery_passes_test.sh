#!/usr/bin/env bash
# End-to-end run of the instanced scenery's draws, the world-mesh passes and
# the shadow casters the lights gather: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level with
# the instances', environment and lighting trace switches on. The level's
# two instanced meshes load; every frame draws the scenery's groups part by
# part (the rocks from the simple mesh, the trees and bushes from the full
# one), the environment ranges per pass, and the level's game objects are
# among the sun's shadow casters; both runs trace the same and end with
# exit 0. A frame at 640 x 360 (-shot, probed by $3 through the traced
# view-projection) shows the yard's pool, bluer than the sandy floor beside
# it, and a green tree of the instanced grove; the rose glass pane drawn lit
# after the light passes shows the far wall and the floor through it, tinted.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" scenery
{
  printf 'Render.Instances.Trace 1\nRender.Environment.Trace 1\nRender.Lighting.Trace 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/start.txt"
for run in 1 2; do
  "$exe" -novid -fixedstep -frames=520 -exec="$work/start.txt" >"$work/play$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: level run $run exit code"; tail -20 "$work/play$run"; fail=1; }
  grep -E "^(Instances|Environment|Lighting): " "$work/play$run" >"$work/trace$run"
done
t="$work/trace1"
if grep -q "^Instanced mesh:" "$work/play1"; then echo "FAIL: an instanced mesh was refused"; grep "^Instanced mesh:" "$work/play1"; fail=1; fi
for g in 0 1 2; do
  [ "$(grep -c "^Instances: group $g part 0 draws [1-9][0-9]* instances" "$t")" -ge 10 ] ||
    { echo "FAIL: group $g is not drawn per frame"; grep "^Instances" "$t" | tail -5; fail=1; }
done
[ "$(grep -c "^Environment: opaque pass drew [1-9][0-9]* of items" "$t")" -ge 10 ] ||
  { echo "FAIL: no world ranges drawn per frame"; grep "^Environment" "$t" | tail -3; fail=1; }
[ "$(grep -c "^Lighting: [1-9][0-9]* render-model owners submitted [1-9][0-9]* sun casters" "$t")" -ge 10 ] ||
  { echo "FAIL: the level's game objects are not among the sun's casters"; grep "render-model owners" "$t" | tail -3; fail=1; }
cmp -s "$work/trace1" "$work/trace2" || { echo "FAIL: the two runs traced differently"; diff "$work/trace1" "$work/trace2" | head; fail=1; }
[ "$(grep -c "^Environment: water pass drew 1 of items" "$t")" -ge 10 ] ||
  { echo "FAIL: the pool is not drawn per frame"; grep "^Environment: water" "$t" | tail -3; fail=1; }

# The picture.
{
  printf 'Render.WorldMesh.Trace 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/shot.txt"
"$exe" -novid -fixedstep -frames=700 -winsize=640,360 -exec="$work/shot.txt" -shot="$work/shot.png" >"$work/shot.out" 2>&1 ||
  { echo "FAIL: picture run exit code"; tail -5 "$work/shot.out"; fail=1; }
view="$(grep '^WorldMesh: render 640 x 360, view-projection' "$work/shot.out" | tail -1 | sed 's/.*view-projection //')"
[ -n "$view" ] || { echo "FAIL: no view-projection traced"; tail -5 "$work/shot.out"; exit 1; }
# at X Y Z: the mean colour "R G B" of the 5 x 5 pixels round the point's pixel.
at() {
  read -r px py < <(echo "$view $1 $2 $3" | awk '{
    for (i = 1; i <= 16; i++) m[i] = $i
    x = $17; y = $18; z = $19
    for (j = 0; j < 4; j++) c[j] = x * m[1 + j] + y * m[5 + j] + z * m[9 + j] + m[13 + j]
    printf "%d %d\n", (c[0] / c[3] * 0.5 + 0.5) * 640, (0.5 - c[1] / c[3] * 0.5) * 360 }')
  "$probe" "$work/shot.png" $((px - 2)) $((py - 2)) $((px + 3)) $((py + 3)) mean | cut -d' ' -f3-
}
read -r fr fg fb < <(at -3 0 3)         # the floor right of the pool
read -r wr wg wb < <(at -6.5 -0.05 10)  # the pool's middle
read -r tr tg tb < <(at -11 -0.7 40)    # a tree of the grove, 40 m out
echo "floor $fr $fg $fb pool $wr $wg $wb tree $tr $tg $tb"
[ $((wb - wr)) -gt $((fb - fr + 40)) ] && [ "$wg" -gt "$wr" ] ||
  { echo "FAIL: the pool's water colour is not where it projects"; fail=1; }
[ "$tg" -gt $((tr + 8)) ] && [ "$tg" -gt $((tb + 6)) ] ||
  { echo "FAIL: the grove's instanced tree is not green where it projects"; fail=1; }
# The pane (x -3 to 0, 3 m high at z 16) over the far wall and over the floor,
# and the same two beside it.
read -r gr gg gb < <(at -0.8 -2.2 16)
read -r hr hg hb < <(at 1.0 -2.2 16)
read -r ir ig ib < <(at -0.8 -0.5 16)
read -r jr jg jb < <(at 1.0 -0.5 16)
echo "glass $gr $gg $gb / $ir $ig $ib beside $hr $hg $hb / $jr $jg $jb"
[ $((gr - gg)) -gt $((hr - hg + 30)) ] && [ $((ir - ig)) -gt $((jr - jg + 30)) ] ||
  { echo "FAIL: the glass pane is not rose where it projects"; fail=1; }
[ $(( (gb - ib) * (hb - jb) )) -gt 0 ] && [ $((gb - ib)) -gt 5 ] ||
  { echo "FAIL: the glass pane does not let the wall and floor behind it show"; fail=1; }
grep -q "^Environment: transparent pass drew 1 of items" "$work/trace1" ||
  { echo "FAIL: the glass pane is not drawn in the transparent pass"; fail=1; }
grep -q "^Environment: transparent pass lit 1 ranges from 7 light probes" "$work/trace1" ||
  { echo "FAIL: the glass pane is not lit from the level's light probes"; grep "^Environment: transparent" "$work/trace1" | tail -2; fail=1; }
exit $fail
