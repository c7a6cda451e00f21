#!/usr/bin/env bash
# End-to-end run of the scene passes' pixels: the program ($1) on the sample
# game root made by the sample-data generator ($2) starts the sample level
# and writes its frame at 640 x 360 (-winsize) after the fade-in; the probe
# ($3) reads the mean colour round the pixels that points of the level
# project to, through the view-projection the world-mesh trace prints (the
# view is the player camera's, behind and above the player at his start): a
# blue sky above the horizon, the floor's colour below it, the box, and the
# wall beside the player, its face turned from the sun darker than the sunlit
# far wall of the same colour; the characters (the player and the soldiers)
# and the parked car at the pixels their model positions (the skinned
# renderer's trace of the same frame) project to, in their clothes' and
# paint's colours; the wall round the lamp (through its projection cube),
# the floor in the spot light's cone and under the projector lit in their
# colours; the far floor nearer the fog's grey
# than the near floor; the lamp's corona a warm glow over the sky, and its
# light shaft a warm streak slanting down from it. The
# same run gives the same bytes twice, 1, 2 and 7 rasteriser workers give the
# same bytes, and so do the programs' row forms and their one-pixel forms.
# The level's colour table grades the whole frame (the box's orange more
# saturated).
# With the console's toggle key pressed in the
# level, its view darkens the top half of the frame and leaves the rest.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" picture
{
  printf 'Render.WorldMesh.Trace 1\n'
  printf 'Render.Skin.Trace 1\n'
  printf 'Render.FSFX.Trace 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/start.txt"
shoot() {
  QUILLFEN_RASTER_ROWS="${3:-1}" QUILLFEN_RASTER_WORKERS="$1" "$exe" -novid -fixedstep -frames=700 -winsize=640,360 -exec="$work/start.txt" \
    -shot="$work/$2" >"$work/$2.out" 2>&1 || { echo "FAIL: run $2 exit code"; tail -5 "$work/$2.out"; fail=1; }
}
shoot 1 one.png
shoot 2 two.png
shoot 7 seven.png
shoot 7 again.png
shoot 7 pixels.png 0
printf '650 key down 0xC0\n651 key up 0xC0\n' >"$work/keys.txt"
QUILLFEN_RASTER_WORKERS=4 "$exe" -novid -fixedstep -frames=700 -winsize=640,360 -exec="$work/start.txt" \
  -input="$work/keys.txt" -shot="$work/console.png" >"$work/console.out" 2>&1 || { echo "FAIL: console run exit code"; fail=1; }
need "^Render: frame written to $work/one.png (640 x 360)" "$work/one.png.out" "no 640 x 360 frame written"
cmp -s "$work/one.png" "$work/two.png" || { echo "FAIL: 1 and 2 workers drew different frames"; fail=1; }
cmp -s "$work/one.png" "$work/seven.png" || { echo "FAIL: 1 and 7 workers drew different frames"; fail=1; }
cmp -s "$work/seven.png" "$work/again.png" || { echo "FAIL: the same run drew different frames"; fail=1; }
cmp -s "$work/seven.png" "$work/pixels.png" || { echo "FAIL: the row programs drew other pixels than their pixel programs"; fail=1; }
view="$(grep '^WorldMesh: render 640 x 360, view-projection' "$work/one.png.out" | tail -1 | sed 's/.*view-projection //')"
[ -n "$view" ] || { echo "FAIL: no view-projection traced"; tail -5 "$work/one.png.out"; exit 1; }
# at X Y Z: the mean colour "R G B" of the 5 x 5 pixels round the point's
# pixel (y down, row vectors: clip = (x, y, z, 1) M).
at() {
  read -r px py < <(echo "$view $1 $2 $3" | awk '{
    for (i = 1; i <= 16; i++) m[i] = $i
    x = $17; y = $18; z = $19
    for (j = 0; j < 4; j++) c[j] = x * m[1 + j] + y * m[5 + j] + z * m[9 + j] + m[13 + j]
    printf "%d %d\n", (c[0] / c[3] * 0.5 + 0.5) * 640, (0.5 - c[1] / c[3] * 0.5) * 360 }')
  "$probe" "$work/${4:-one.png}" $((px - 2)) $((py - 2)) $((px + 3)) $((py + 3)) mean | cut -d' ' -f3-
}
sum() { echo $(($1 + $2 + $3)); }
read -r sr sg sb < <(at -40 -30 100)         # sky, high above the horizon left of the box
read -r fr fg fb < <(at -3 0 3)              # floor left of the box
read -r xr xg xb < <(at 0.3 -0.7 0.8)        # the box's face towards the player
read -r wr wg wb < <(at 0.8 -0.4 1)          # the wall's face turned from the sun
read -r lr lg lb < <(at -60 -8 120)          # the far wall of the wall's colour, sunlit
echo "sky $sr $sg $sb floor $fr $fg $fb box $xr $xg $xb wall $wr $wg $wb far wall $lr $lg $lb"
[ "$(sum $sr $sg $sb)" -gt 400 ] && [ "$sb" -gt $((sr + 20)) ] || { echo "FAIL: no blue sky above the horizon"; fail=1; }
[ "$fr" -gt "$fb" ] && [ "$fr" -gt 60 ] || { echo "FAIL: the floor's sandy colour is not below the horizon"; fail=1; }
[ "$xr" -gt "$xg" ] && [ "$xg" -gt "$xb" ] || { echo "FAIL: the orange box is not where it projects"; fail=1; }
# The level's look: its colour table, graded in round the start, ran in the
# shot's frame and saturates the box's orange (about 100 of red over blue
# without it, nearer 150 with it).
grep -q "^FSFX: frame 69[89] colour table" "$work/one.png.out" || { echo "FAIL: the level's colour table did not run in the shot's frame"; fail=1; }
[ $((xr - xb)) -gt 125 ] || { echo "FAIL: the box's orange is not graded by the level's colour table"; fail=1; }
[ "$wb" -gt "$wr" ] || { echo "FAIL: the blue-grey wall is not where it projects"; fail=1; }
[ "$lb" -gt "$lr" ] && [ "$(sum $lr $lg $lb)" -gt $(($(sum $wr $wg $wb) + 60)) ] ||
  { echo "FAIL: the sunlit side is not brighter than the side turned from the sun"; fail=1; }
# The shot's frame: the skinned models drawn before its view-projection's
# trace line. Characters have two submeshes (body and head, feet at the
# traced position, 1.5 m of body above them: up is -y), vehicles one.
awk '/^WorldMesh: render 640 x 360/ { shot = ""; for (i = 0; i < n; i++) shot = shot line[i] "\n"; n = 0; next }
     /^SkinRenderer: mesh .* drew / { line[n++] = $0 } END { printf "%s", shot }' "$work/one.png.out" >"$work/models.txt"
shown=0
while read -r x y z; do
  read -r mr mg mb < <(at "$x" "$(awk -v y="$y" 'BEGIN { print y - 0.75 }')" "$z")
  echo "character at $x $y $z: $mr $mg $mb"
  [ "$mg" -gt $((mr + 5)) ] && [ "$mg" -gt $((mb + 10)) ] && shown=$((shown + 1))
done < <(grep 'drew 2 of 2 submeshes at' "$work/models.txt" | sed 's/.* at //')
[ "$shown" -ge 2 ] || { echo "FAIL: the player and a soldier are not in their clothes' colour where they stand"; cat "$work/models.txt"; fail=1; }
read -r vx vy vz < <(grep 'drew 1 of 1 submeshes at' "$work/models.txt" | head -1 | sed 's/.* at //')
[ -n "${vz:-}" ] || { echo "FAIL: no vehicle drawn"; fail=1; }
if [ -n "${vz:-}" ]; then
  read -r cr cg cb < <(at "$vx" "$(awk -v y="$vy" 'BEGIN { print y - 0.75 }')" "$vz")
  echo "vehicle at $vx $vy $vz: $cr $cg $cb"
  [ "$cr" -gt $((cg + 25)) ] || { echo "FAIL: the parked car's paint is not where it stands"; fail=1; }
fi
# The lights of the yard: the warm lamp high on the wall's face near its
# far end lights the wall round it brighter than the wall's face farther
# off, through its projection cube's rose glass that keeps the red and a
# third of the green and blue (redder than the lamp's own orange: red well
# above green); the cold spot light's cone, pointing down at the floor left
# of the box, turns its floor bluer and brighter than the floor outside it;
# the projector far left of the box casts its magenta slide on the floor
# below it (red and blue up, green not).
read -r hr hg hb < <(at 0.8 -1.5 1.7)
read -r pr pg pb < <(at -3 0 5.5)
read -r jr jg jb < <(at -3.5 0 9.5)
echo "lamp-lit wall $hr $hg $hb spot-lit floor $pr $pg $pb projected floor $jr $jg $jb"
[ "$(sum $hr $hg $hb)" -gt $(($(sum $wr $wg $wb) + 60)) ] && [ "$hr" -gt $((hb + 20)) ] ||
  { echo "FAIL: the lamp does not light the wall near it"; fail=1; }
[ "$hr" -gt $((hg + 50)) ] || { echo "FAIL: the lamp's light does not pass its projection cube's colour"; fail=1; }
[ $((jb - jg)) -gt $((fb - fg + 40)) ] && [ "$jr" -gt $((fr + 20)) ] ||
  { echo "FAIL: the projector's slide is not on the floor below it"; fail=1; }
[ $((pb - pr)) -gt $((fb - fr + 15)) ] && [ "$(sum $pr $pg $pb)" -gt "$(sum $fr $fg $fb)" ] ||
  { echo "FAIL: the spot light does not light the floor in its cone"; fail=1; }
# Fog: the floor far off leans towards the fog's grey-blue, the near floor
# keeps its sandy colour.
read -r nr ng nb < <(at -60 0 110)
echo "far floor $nr $ng $nb"
[ $((nb - nr)) -gt $((fb - fr + 20)) ] || { echo "FAIL: the fog is not thicker far away"; fail=1; }
# The lamp's corona: a warm glow over the sky where its sprite (0.3 m
# across each way) projects, the sky beside it untouched.
read -r or og ob < <(at 0 -3 6)
read -r qr qg qb < <(at -1.5 -3 6)
echo "corona $or $og $ob beside it $qr $qg $qb"
[ "$(sum $or $og $ob)" -gt $(($(sum $qr $qg $qb) + 60)) ] && [ $((or - ob)) -gt $((qr - qb + 20)) ] ||
  { echo "FAIL: the lamp's corona is not a warm glow where it projects"; fail=1; }
# Its sprite is round: the corners of its square (0.3 m out from the centre
# each way, the probes at 0.27 m) stay sky, as on the sprite's far side of
# the sky's probe. A square texture (or none) lights them as the centre.
for corner in "-0.27 -2.73" "-0.27 -3.27" "0.27 -2.73" "0.27 -3.27"; do
  read -r kx ky <<<"$corner"
  read -r zr zg zb < <(at "$kx" "$ky" 6)
  echo "corona's corner $kx $ky: $zr $zg $zb"
  [ "$(sum $zr $zg $zb)" -lt $(($(sum $qr $qg $qb) + 15)) ] ||
    { echo "FAIL: the lamp's corona is not round (its sprite's corner $kx $ky is lit)"; fail=1; }
done
# The lamp's light shaft slants down from it towards the floor at
# (-1, 0, 9): 0.6 m down its axis, over the sky, it is a warm streak
# (redder than the sky 0.6 m beside it, which it leaves alone).
read -r ar ag ab < <(at -0.138 -2.587 6.413)
read -r br bg bb < <(at 0.462 -2.587 6.413)
echo "light shaft $ar $ag $ab beside it $br $bg $bb"
[ "$ar" -gt $((br + 15)) ] && [ $((ar - ab)) -gt $((br - bb + 20)) ] && [ "$br $bg $bb" = "$qr $qg $qb" ] ||
  { echo "FAIL: the lamp's light shaft is not a warm streak below it"; fail=1; }
read -r cr cg cb < <(at -40 -30 100 console.png)
read -r kr kg kb < <(at -3 0 3 console.png)
[ "$(sum $cr $cg $cb)" -lt $(($(sum $sr $sg $sb) - 150)) ] || { echo "FAIL: no console view over the level's top half"; fail=1; }
[ "$kr $kg $kb" = "$fr $fg $fb" ] || { echo "FAIL: the console view reaches below the top half"; fail=1; }
# Every module's raster programs have numbers of their own: a number taken
# twice would run one module's program for the other's draws.
if grep -h 'Raster: .* replaced by another' "$work"/*.out >/dev/null 2>&1; then
  echo "FAIL: two raster programs share a number"; grep -h 'Raster: .* replaced' "$work"/*.out | sort -u; fail=1
fi
exit $fail
