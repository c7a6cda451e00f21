#!/usr/bin/env bash
# End-to-end run of the water's surface: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level and
# writes its frame at 640 x 360 after the fade-in with 1, 3 and 8 rasteriser
# workers, the same bytes each time. The probe ($3) reads the yard's pool
# where its points project through the traced view-projection: its material's
# normal map ripples the surface, so that the reflection of the sky cube
# turns from pale blue to the slate below the horizon and back across the
# pool (a flat surface keeps one colour there), and the sky it reflects
# makes the pool a bright sky blue, far from the dark blue-green of its fog
# and refraction colours alone.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" water
{
  printf 'Render.WorldMesh.Trace 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/start.txt"
for n in 1 3 8; do
  QUILLFEN_RASTER_WORKERS=$n "$exe" -novid -fixedstep -frames=700 -winsize=640,360 -exec="$work/start.txt" \
    -shot="$work/shot$n.png" >"$work/shot$n.out" 2>&1 || { echo "FAIL: run with $n workers exit code"; tail -5 "$work/shot$n.out"; fail=1; }
done
need "^Render: frame written to $work/shot1.png (640 x 360)" "$work/shot1.out" "no 640 x 360 frame written"
cmp -s "$work/shot1.png" "$work/shot3.png" || { echo "FAIL: 1 and 3 workers drew different frames"; fail=1; }
cmp -s "$work/shot1.png" "$work/shot8.png" || { echo "FAIL: 1 and 8 workers drew different frames"; fail=1; }
view="$(grep '^WorldMesh: render 640 x 360, view-projection' "$work/shot1.out" | tail -1 | sed 's/.*view-projection //')"
[ -n "$view" ] || { echo "FAIL: no view-projection traced"; tail -5 "$work/shot1.out"; exit 1; }
# pixel X Y Z: the pixel the point projects to (y down, row vectors).
pixel() {
  echo "$view $1 $2 $3" | awk '{
    for (i = 1; i <= 16; i++) m[i] = $i
    x = $17; y = $18; z = $19
    for (j = 0; j < 4; j++) c[j] = x * m[1 + j] + y * m[5 + j] + z * m[9 + j] + m[13 + j]
    printf "%d %d\n", (c[0] / c[3] * 0.5 + 0.5) * 640, (0.5 - c[1] / c[3] * 0.5) * 360 }'
}
# The pool's middle: the mean colour of the 5 x 5 pixels round it.
read -r px py < <(pixel -6.5 -0.05 10)
read -r r g b < <("$probe" "$work/shot1.png" $((px - 2)) $((py - 2)) $((px + 3)) $((py + 3)) mean | cut -d' ' -f3-)
echo "pool middle at $px $py: $r $g $b"
[ "${r:-0}" -gt 80 ] && [ "${b:-0}" -gt 150 ] && [ $((b - r)) -gt 30 ] && [ "${g:-0}" -gt "${r:-0}" ] ||
  { echo "FAIL: the pool does not reflect the sky's blue"; fail=1; }
# Down the pool at x -6.5 and -6 (its near edge at z 7, its far one at 13;
# seen from the player's height its ripples run across the frame): the blue
# of every pixel from z 7.3 to 12.7, its range and the turns of its course
# (a rise of 6 or more after a fall of 6 or more, or the reverse).
for x in -6.5 -6; do
  read -r fx top < <(pixel "$x" -0.05 12.7)
  read -r nx bottom < <(pixel "$x" -0.05 7.3)
  blues=""
  for y in $(seq "$top" "$bottom"); do
    # The line's pixel on this row (a straight line on the screen too).
    cx=$(( fx + (nx - fx) * (y - top) / (bottom - top > 0 ? bottom - top : 1) ))
    blues="$blues $("$probe" "$work/shot1.png" "$cx" "$y" $((cx + 1)) $((y + 1)) mean | cut -d' ' -f5)"
  done
  read -r low high turns < <(echo "$blues" | awk '{
    lo = hi = $1; turns = 0; dir = 0; ref = $1
    for (i = 1; i <= NF; i++) {
      if ($i < lo) lo = $i
      if ($i > hi) hi = $i
      if (dir >= 0 && $i <= ref - 6) { if (dir > 0) turns++; dir = -1; ref = $i }
      else if (dir <= 0 && $i >= ref + 6) { if (dir < 0) turns++; dir = 1; ref = $i }
      else if ((dir > 0 && $i > ref) || (dir < 0 && $i < ref)) ref = $i
    }
    print lo, hi, turns }')
  echo "down the pool at x $x (pixels $fx $top to $nx $bottom): blue$blues (from $low to $high, $turns turns)"
  [ $((bottom - top)) -ge 10 ] || { echo "FAIL: the pool is not where its points project"; fail=1; }
  [ $((high - low)) -gt 30 ] && [ "$turns" -ge 4 ] || { echo "FAIL: the pool at x $x does not ripple"; fail=1; }
done
exit $fail
