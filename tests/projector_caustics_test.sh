#!/usr/bin/env bash
# End-to-end run of a projector's caustics: the program ($1) on the sample
# game root made by the sample-data generator ($2) starts the effects level
# (the sample level with its placed effects and this projector) and places
# the player behind his start, looking along +z at the floor
# under projector 7835 (3 m up, pointing down, a pale blue light whose
# caustics texture lays a drifting net on the floor); frames are probed with
# $3. The footprint is brighter and bluer than the sand beside it, its net
# varies along a row of the floor, and half a second later the net has
# moved; 1 and 7 rasteriser workers draw the same bytes.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" caustics
script() {  # script FRAMES: the level, the player placed, FRAMES frames more
  wait_lines 400 'start-up waits'
  printf 'Core.StartGame SampleFx\\SampleFx\n'
  wait_lines 100 'the level loads'
  printf 'Corvane.Test.PlaceCharacter 6002 -1 0 -11 0\n'
  wait_lines "$1" 'the fade-in ends, the caustics drift'
  printf 'Corvane.Test.LocalPlayer\n'
}
shoot() {  # shoot NAME FRAMES WORKERS
  script "$2" >"$work/$1.txt"
  QUILLFEN_RASTER_WORKERS="$3" "$exe" -novid -fixedstep -frames=$(($(wc -l <"$work/$1.txt") + 1)) -winsize=640,360 \
    -exec="$work/$1.txt" -shot="$work/$1.png" >"$work/$1" 2>&1 || { echo "FAIL: $1: run exit code"; tail -5 "$work/$1"; fail=1; }
}
shoot early 180 7
shoot late 210 7
shoot one 180 1
cmp -s "$work/early.png" "$work/one.png" || { echo "FAIL: 1 and 7 workers drew different caustics"; fail=1; }
rgb() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | cut -d' ' -f3-; }
# The footprint's far row (the floor 1 m beyond the projector's centre, at
# y 268 to 270 of the frame, x 140 to 182) against the sand left of it.
read -r sr sg sb < <(rgb "$work/early.png" 30 262 60 276)
read -r cr cg cb < <(rgb "$work/early.png" 140 268 182 270)
echo "sand $sr $sg $sb caustics $cr $cg $cb"
[ "$cb" -gt $((sb + 25)) ] && [ $((cr + cg + cb)) -gt $((sr + sg + sb + 60)) ] ||
  { echo "FAIL: the projector's light is not on the floor under it"; fail=1; }
# The net: boxes of 2 x 2 pixels along the row, their brightness in each
# frame; the spread within a frame and the change between the frames.
boxes() { for x in 140 150 160 170 180; do rgb "$1" "$x" 268 $((x + 2)) 270 | awk '{ print $1 + $2 + $3 }'; done | tr '\n' ' '; }
early="$(boxes "$work/early.png")"
late="$(boxes "$work/late.png")"
echo "net early: $early late: $late"
awk -v a="$early" -v b="$late" 'BEGIN {
  n = split(a, e, " "); split(b, l, " ")
  lo = 1e9; hi = -1; moved = 0
  for (i = 1; i <= n; i++) { if (e[i] < lo) lo = e[i]; if (e[i] > hi) hi = e[i]; d = e[i] - l[i]; moved += d < 0 ? -d : d }
  exit !(hi - lo > 15 && moved > 30) }' || { echo "FAIL: the caustics' net does not vary across the floor or does not drift"; fail=1; }
exit $fail
