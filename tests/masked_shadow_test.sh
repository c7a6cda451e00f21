#!/usr/bin/env bash
# End-to-end run of the masked items' sun shadows: the program ($1) on the
# sample game root made by the sample-data generator ($2) starts the effects
# level, whose lattice (a flat screen 2.5 m up, left ahead of the player, x -8
# to -5.5, z 2.5 to 4.5, its material's transparency map clear in the right
# half of each one-metre repeat) is culled from the view below it and casts
# its shadow through the alpha-tested caster programs (0x73, 0x74) onto the
# floor 2.5 m further along the sun. The player turns a little left; the
# probe ($3) finds the floor at z 6 shadowed under the lattice's opaque
# halves (x -7.75, -6.75, -5.75) and lit under its clear ones (x -7.25,
# -6.25); the lit frame has no draw the rasteriser could not run, and the
# same frame on one worker and on seven is the same bytes.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" maskedshadow
{
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame SampleFx\\SampleFx\n'
} >"$work/start.txt"
printf '600 mouse move -300 0\n602 mouse move -300 0\n' >"$work/turn.txt"
QUILLFEN_RASTER_TIMES=1 QUILLFEN_RASTER_WORKERS=7 "$exe" -novid -fixedstep -frames=700 -winsize=640,360 \
  -exec="$work/start.txt" -input="$work/turn.txt" -shot="$work/seven.png" >"$work/seven" 2>&1 ||
  { echo "FAIL: seven workers' run exit code"; tail -5 "$work/seven"; fail=1; }
QUILLFEN_RASTER_WORKERS=1 "$exe" -novid -fixedstep -frames=700 -winsize=640,360 \
  -exec="$work/start.txt" -input="$work/turn.txt" -shot="$work/one.png" >"$work/one" 2>&1 ||
  { echo "FAIL: one worker's run exit code"; tail -5 "$work/one"; fail=1; }
need "^Render: frame written to $work/seven.png (640 x 360)" "$work/seven" "no frame on seven workers"
need "^Render: frame written to $work/one.png (640 x 360)" "$work/one" "no frame on one worker"
cmp -s "$work/seven.png" "$work/one.png" || { echo "FAIL: seven workers drew other pixels than one"; fail=1; }
grep -qE "^Render: raster program 0x74: [1-9][0-9]* draws" "$work/seven" ||
  { echo "FAIL: the alpha-tested casters' pixel program drew nothing"; grep "raster program" "$work/seven"; fail=1; }
if grep -q "^Render: raster skipped" "$work/seven"; then
  echo "FAIL: draws the rasteriser could not run"
  grep "^Render: raster skipped" "$work/seven"
  fail=1
fi
# The floor across the shadow, left to right (every 3 pixels along rows
# 258 to 266, where the floor 6 m ahead shows in the turned view, up to the
# player's back): a solid shadow would be one dark band, the lattice's is
# three, each at least 6 % below the light beside it.
row=""
for x in $(seq 30 3 176); do
  row="$row $("$probe" "$work/seven.png" "$x" 258 $((x + 3)) 266 mean | cut -d' ' -f3- | awk '{ print $1 + $2 + $3 }')"
done
echo "floor across the lattice's shadow:$row"
bands=$(echo "$row" | awk '{
  peak = $1; low = $1; dark = 0; n = 0
  for (i = 1; i <= NF; i++) {
    v = $i
    if (!dark) { if (v > peak) peak = v; if (v < 0.94 * peak) { dark = 1; n++; low = v } }
    else { if (v < low) low = v; if (v > 1.06 * low) { dark = 0; peak = v } }
  }
  print n }')
[ "$bands" -eq 3 ] || { echo "FAIL: the lattice's shadow shows $bands dark bands across the floor, not 3"; fail=1; }
exit $fail
