#!/usr/bin/env bash
# End-to-end run of the effects level's skinned net and scenery slab: the
# program ($1) on the sample game root made by the sample-data generator
# ($2) starts the effects level, where
# - the net (pickup 7849's skinned model, a screen 2.5 m up over x -2 to 0,
#   z 2.5 to 4.5, facing the sky, its material's transparency map clear in
#   the right half of each one-metre repeat) casts its sun shadow through
#   the skinned alpha-tested casters (0x32, 0x33) onto the floor 2.5 m
#   further along the sun (z 5 to 7): two dark stripes with a lit hole
#   between them, where a solid caster would lay one band;
# - the flat stone slab (an instance of the scenery, 1.6 m square, 5 cm
#   above the floor) lies where the dropped crate's scorch lands (x -4.5,
#   z 2.5): the scorch's box reaches the slab, so the mark is drawn on it
#   through the instance decals' programs (0x77, 0x79) while the floor's own
#   mark lies hidden below it.
# The player turns left; the probe ($3) finds the stripes across the floor
# (pixel row 290, x 378 to 546, where the floor at z 6 shows) and the scorch
# burnt dark and brown where its centre projects (the static decals' trace
# of the drawn frame) with the grey stone beside it on the slab; the frame
# has no draw the rasteriser could not run, and the same frame on one worker
# and on seven is the same bytes.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" netslab
{
  printf 'Render.Decals.Trace 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame SampleFx\\SampleFx\n'
} >"$work/start.txt"
printf '600 mouse move -300 0\n602 mouse move -300 0\n604 mouse move -300 0\n' >"$work/turn.txt"
QUILLFEN_RASTER_TIMES=1 QUILLFEN_RASTER_WORKERS=7 "$exe" -novid -fixedstep -frames=700 -winsize=640,360 \
  -exec="$work/start.txt" -input="$work/turn.txt" -shot="$work/seven.png" >"$work/seven" 2>&1 ||
  { echo "FAIL: seven workers' run exit code"; tail -5 "$work/seven"; fail=1; }
QUILLFEN_RASTER_WORKERS=1 "$exe" -novid -fixedstep -frames=700 -winsize=640,360 \
  -exec="$work/start.txt" -input="$work/turn.txt" -shot="$work/one.png" >"$work/one" 2>&1 ||
  { echo "FAIL: one worker's run exit code"; tail -5 "$work/one"; fail=1; }
need "^Render: frame written to $work/seven.png (640 x 360)" "$work/seven" "no frame on seven workers"
need "^Render: frame written to $work/one.png (640 x 360)" "$work/one" "no frame on one worker"
cmp -s "$work/seven.png" "$work/one.png" || { echo "FAIL: seven workers drew other pixels than one"; fail=1; }
grep -qE "^Render: raster program 0x33: [1-9][0-9]* draws" "$work/seven" ||
  { echo "FAIL: the skinned alpha-tested casters' pixel program drew nothing"; grep "raster program" "$work/seven"; fail=1; }
grep -qE "^Render: raster program 0x79: [1-9][0-9]* draws" "$work/seven" ||
  { echo "FAIL: the instance decals' pixel program drew nothing"; grep "raster program" "$work/seven"; fail=1; }
if grep -q "^Render: raster skipped" "$work/seven"; then
  echo "FAIL: draws the rasteriser could not run"
  grep "^Render: raster skipped" "$work/seven"
  fail=1
fi
read -r px py < <(sed -n 's/^Decals: material [0-9]* drew [1-9][0-9]* decals, the newest at pixel \([0-9]*\) \([0-9]*\)$/\1 \2/p' "$work/seven" | tail -1)
[ -n "${py:-}" ] || { echo "FAIL: the scorch mark was not drawn in view"; grep "^Decals" "$work/seven" | tail -5; exit 1; }
mean() { "$probe" "$work/seven.png" $(($1 - 2)) $(($2 - 2)) $(($1 + 3)) $(($2 + 3)) mean | cut -d' ' -f3-; }
read -r dr dg db < <(mean "$px" "$py")
read -r sr sg sb < <(mean $((px - 45)) "$py")
echo "scorch on the slab at $px $py: $dr $dg $db, the slab beside it: $sr $sg $sb"
[ $((dr + dg + db)) -lt $(((sr + sg + sb) * 2 / 3)) ] || { echo "FAIL: no dark scorch mark on the slab"; fail=1; }
[ "$dr" -ge "$dg" ] && [ "$dg" -ge "$db" ] && [ "$dr" -gt "$db" ] || { echo "FAIL: the scorch is not its burnt brown"; fail=1; }
# The slab's stone is grey, not the floor's sand.
[ $((sr - sb)) -lt 25 ] || { echo "FAIL: beside the scorch is not the slab's grey stone"; fail=1; }
# The floor across the net's shadow, left to right (every 6 pixels along
# rows 290 to 293): the lit floor, then a dark band for each opaque stripe,
# at least 20 % below the light before it, and the lit hole between them.
row=""
for x in $(seq 378 6 546); do
  row="$row $("$probe" "$work/seven.png" "$x" 290 $((x + 6)) 293 mean | cut -d' ' -f3- | awk '{ print $1 + $2 + $3 }')"
done
echo "floor across the net's shadow:$row"
bands=$(echo "$row" | awk '{
  peak = $1; low = $1; dark = 0; n = 0
  for (i = 1; i <= NF; i++) {
    v = $i
    if (!dark) { if (v > peak) peak = v; if (v < 0.8 * peak) { dark = 1; n++; low = v } }
    else { if (v < low) low = v; if (v > 1.25 * low) { dark = 0; peak = v } }
  }
  print n }')
[ "$bands" -eq 2 ] || { echo "FAIL: the net's shadow shows $bands dark bands across the floor, not 2"; fail=1; }
exit $fail
