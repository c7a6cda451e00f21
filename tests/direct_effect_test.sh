#!/usr/bin/env bash
# End-to-end run of an effect stepped on the drawing thread: the program
# ($1) on the sample game root made by the sample-data generator ($2) plays
# the sample level, whose placed effect 7845 plays "sample beacon" (a
# template with the direct flag): a tall orange flame rising from the
# floor at (-6, 0, -12), behind the player's start. The particle trace counts one direct effect in every
# pass from the level's first on, and the effect trace keeps the beacon out of
# the workers' update list while it lives. In the frames (-shot at 640 x
# 360, $3 reads the pixels) the flame is orange where its column projects
# (through the view-projection the world-mesh trace prints) and the ground
# or sky beside it is not, seen from two places behind it (the player
# put 12 m behind it and to its right, then 14 m behind it and to its
# left): the flame lies elsewhere on the screen, and where it was is no
# longer orange. The same run draws the same picture twice.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" direct-effect
{
  printf 'Render.Effects.TraceParticles 1\nRender.Effects.TraceFrames 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/trace.txt"
"$exe" -novid -fixedstep -frames=700 -exec="$work/trace.txt" >"$work/trace" 2>&1 ||
  { echo "FAIL: trace run exit code"; tail -20 "$work/trace"; fail=1; }
# From the first pass that counts it, every pass does (none before the
# level is loaded).
awk '/^Particles: pass / { if ($NF == "direct" && $(NF - 1) == 1) n++; else if (n) off++ }
  END { exit !(n >= 200 && off == 0) }' "$work/trace" ||
  { echo "FAIL: the passes do not count the beacon as the one direct effect"; grep '^Particles' "$work/trace" | tail -3; fail=1; }
# Every pass lists the beacon live; the update list holds one effect less
# than live (the beacon is not in it).
awk '/^Effects: pass / { live = $4; list = $6; pass = 1 }
  /^Effects: effect [0-9]* of 7845 "sample beacon" state 0 / && pass { seen++; if (list != live - 1) off++; pass = 0 }
  END { exit !(seen >= 200 && off == 0) }' "$work/trace" ||
  { echo "FAIL: the beacon is not live outside the update list"; grep '^Effects' "$work/trace" | tail -4; fail=1; }

# shot NAME [LINES...]: the level started, LINES, then the frame at 700.
shot() {
  local name="$1"
  shift
  {
    printf 'Render.WorldMesh.Trace 1\n'
    wait_lines 400 "start-up waits 6 s"
    printf 'Core.StartGame Sample\\Sample\n'
    wait_lines 60 "the level runs"
    for line in "$@"; do printf '%s\n' "$line"; done
  } >"$work/$name.txt"
  "$exe" -novid -fixedstep -frames=700 -winsize=640,360 -exec="$work/$name.txt" -shot="$work/$name.png" \
    >"$work/$name" 2>&1 || { echo "FAIL: $name: run exit code"; tail -5 "$work/$name"; fail=1; }
}
# at NAME X Y Z: the pixel where a world point projects in NAME's frame.
at() {
  local view
  view="$(grep '^WorldMesh: render 640 x 360, view-projection' "$work/$1" | tail -1 | sed 's/.*view-projection //')"
  [ "$(echo "$view" | wc -w)" -eq 16 ] || { echo "FAIL: $1: no view-projection traced"; exit 1; }
  echo "$view $2 $3 $4" | awk '{
    for (i = 1; i <= 16; i++) m[i] = $i
    for (j = 0; j < 4; j++) c[j] = $17 * m[1 + j] + $18 * m[5 + j] + $19 * m[9 + j] + m[13 + j]
    printf "%d %d\n", (c[0] / c[3] * 0.5 + 0.5) * 640, (0.5 - c[1] / c[3] * 0.5) * 360 }'
}
rgb() { "$probe" "$work/$1" $(($2 - 2)) $(($3 - 2)) $(($2 + 3)) $(($3 + 3)) mean | cut -d' ' -f3-; }
# orange NAME X Y: the box round the pixel is a bright orange.
orange() {
  local r g b
  read -r r g b < <(rgb "$@")
  [ "$r" -ge 170 ] && [ $((r - b)) -ge 130 ] && [ "$g" -lt $((r - 30)) ]
}
shot start 'Corvane.Test.PlaceCharacter 6002 1 0 -24 0'
shot moved 'Corvane.Test.PlaceCharacter 6002 -13 0 -26 0'
# A metre up the column, and 25 pixels beside it.
for name in start moved; do
  read -r x y < <(at "$name" -6 -1 -12)
  [ "$name" = start ] && { sx=$x; sy=$y; }
  echo "$name: the flame at $x $y: $(rgb "$name.png" "$x" "$y"); beside it: $(rgb "$name.png" $((x + 25)) "$y")"
  orange "$name.png" "$x" "$y" || { echo "FAIL: $name: no orange flame where the beacon projects"; fail=1; }
  orange "$name.png" $((x + 25)) "$y" && { echo "FAIL: $name: orange beside the flame"; fail=1; }
done
[ $((x - sx)) -ge 100 ] || { echo "FAIL: moved, the flame should lie far right of where it was ($sx -> $x)"; fail=1; }
orange moved.png "$sx" "$sy" && { echo "FAIL: moved, orange is left where the flame was"; fail=1; }
cp "$work/moved.png" "$work/first.png"
shot moved 'Corvane.Test.PlaceCharacter 6002 -13 0 -26 0'
cmp -s "$work/first.png" "$work/moved.png" || { echo "FAIL: two runs drew the beacon differently"; fail=1; }
exit $fail
