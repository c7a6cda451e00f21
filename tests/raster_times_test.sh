#!/usr/bin/env bash
# End-to-end run of the rasteriser's draw times: the program ($1) on the
# sample game root made by the sample-data generator ($2) writes the sample
# level's lit frame at 480 x 270 with QUILLFEN_RASTER_TIMES=1 on 3 workers,
# and prints beside the shot's line the time of every pixel program that
# drew it (the sun's cascade row, the sky, the fog, the colour table, the
# gamma copy among them) and no draw it could not run; the same frame with
# the times off, on one worker and every program one pixel at a time
# (QUILLFEN_RASTER_ROWS=0) is the same bytes and prints no times. The probe ($3) finds the blue sky at the top
# and the lit yard below it.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" rastertimes
{
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/start.txt"
QUILLFEN_RASTER_TIMES=1 QUILLFEN_RASTER_WORKERS=3 "$exe" -novid -fixedstep -frames=700 -winsize=480,270 \
  -exec="$work/start.txt" -shot="$work/timed.png" >"$work/timed.out" 2>&1 || { echo "FAIL: timed run exit code"; tail -5 "$work/timed.out"; fail=1; }
QUILLFEN_RASTER_ROWS=0 QUILLFEN_RASTER_WORKERS=1 "$exe" -novid -fixedstep -frames=700 -winsize=480,270 \
  -exec="$work/start.txt" -shot="$work/plain.png" >"$work/plain.out" 2>&1 || { echo "FAIL: plain run exit code"; tail -5 "$work/plain.out"; fail=1; }
need "^Render: frame written to $work/timed.png (480 x 270)" "$work/timed.out" "no timed frame written"
need "^Render: frame written to $work/plain.png (480 x 270)" "$work/plain.out" "no plain frame written"
cmp -s "$work/timed.png" "$work/plain.png" || { echo "FAIL: the timed row forms on 3 workers drew other pixels than the pixel programs on one"; fail=1; }
# program NAME NUMBER: a line of the program's draws and milliseconds.
program() {
  grep -qE "^Render: raster program $2: [1-9][0-9]* draws, [0-9]+\.[0-9]{3} ms$" "$work/timed.out" ||
    { echo "FAIL: no draw time of the $1 (program $2)"; grep "raster program" "$work/timed.out"; fail=1; }
}
program "sun's cascade row" 0x28
program sky 0xa3
program fog 0xa1
program "colour table" 0x9f
program "gamma copy" 0x02
program "depth-only draws" 0x100
! grep -q "raster program" "$work/plain.out" || { echo "FAIL: times printed without QUILLFEN_RASTER_TIMES"; fail=1; }
# Every draw of the frame ran its programs: none was skipped for a program
# the rasteriser has no form of.
if grep -q "^Render: raster skipped" "$work/timed.out"; then
  echo "FAIL: draws the rasteriser could not run"
  grep "^Render: raster skipped" "$work/timed.out"
  fail=1
fi
# The picture a player sees: a blue sky over the top left (clear of the HUD and
# the wall beside the player), the lit yard below.
read -r sr sg sb < <("$probe" "$work/timed.png" 0 0 200 20 mean | cut -d' ' -f3-)
read -r yr yg yb < <("$probe" "$work/timed.png" 0 200 480 270 mean | cut -d' ' -f3-)
echo "sky $sr $sg $sb yard $yr $yg $yb"
[ "$sb" -gt "$sr" ] && [ $((sr + sg + sb)) -gt 300 ] || { echo "FAIL: no blue sky at the top"; fail=1; }
[ $((yr + yg + yb)) -gt 90 ] || { echo "FAIL: the yard below is dark"; fail=1; }
exit $fail
