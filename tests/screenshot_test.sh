#!/usr/bin/env bash
# End-to-end runs of "Render.GrabScreenshot": the program ($1) on the sample
# game root made by the sample-data generator ($2) plays the sample level at
# 640 x 360 headless. Three grabs write sshots/00000000.png to 00000002.png
# into the user folder: 640 x 360 PNGs ($3 reads them) of the game's frame,
# the blue sky at the top and the sand below, the same PNG as a -shot of
# the same frame; the run goes on and exits 0. A later run's grab takes the
# next free name, 00000003.png, and the older pictures are kept. With a
# file in the place of the "sshots" folder the grab says it cannot write,
# and that file and the run are left as they were.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" screenshot
level() {
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 300 "the level runs"
}
{
  level
  printf 'Render.GrabScreenshot\n'
  wait_lines 60 "a second on"
  printf 'Render.GrabScreenshot\n'
  printf 'Render.GrabScreenshot\n'
} >"$work/grab.txt"
"$exe" -novid -fixedstep -frames=800 -winsize=640,360 -exec="$work/grab.txt" >"$work/grab.out" 2>&1 ||
  { echo "FAIL: grab run exit code"; tail -20 "$work/grab.out"; fail=1; }
need "^Writing a screenshot into '\\\\sshots\\\\' folder" "$work/grab.out" "the command's message"
grep '^Render: screenshot' "$work/grab.out"
first="$(grep -m1 '^Render: screenshot written to .*/sshots/00000000.png (640 x 360)$' "$work/grab.out" |
  sed 's/^Render: screenshot written to \(.*\) (640 x 360)$/\1/')"
[ -n "$first" ] && [ -f "$first" ] || { echo "FAIL: no first screenshot"; tail -20 "$work/grab.out"; exit 1; }
folder="$(dirname "$first")"
[ -f "$folder/00000001.png" ] && [ -f "$folder/00000002.png" ] && [ "$(ls "$folder" | wc -l)" = 3 ] ||
  { echo "FAIL: not three screenshots"; ls -l "$folder"; fail=1; }
sums="$(cd "$folder" && md5sum 0000000[012].png)"
[ "$(head -c 8 "$first" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || { echo "FAIL: not a PNG"; fail=1; }
"$probe" "$first" 0 0 640 360 mean >/dev/null || { echo "FAIL: the screenshot does not decode"; fail=1; }
rgb() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | cut -d' ' -f3-; }
read -r r g b < <(rgb "$first" 280 5 360 25)
[ "$b" -gt $((r + 20)) ] || { echo "FAIL: no blue sky at the screenshot's top ($r $g $b)"; fail=1; }
read -r r g b < <(rgb "$first" 20 320 120 355)
[ "$r" -gt "$b" ] && [ "$r" -gt 40 ] || { echo "FAIL: no sand at the screenshot's foot ($r $g $b)"; fail=1; }

# The same frame by -shot: the run cut at the first grab's line, 702, whose
# frame is the cut run's last: the same picture, byte for byte.
head -n 702 "$work/grab.txt" >"$work/cut.txt"
"$exe" -novid -fixedstep -frames=702 -winsize=640,360 -exec="$work/cut.txt" -shot="$work/shot.png" \
  >"$work/shot.out" 2>&1 || { echo "FAIL: shot run exit code"; tail -5 "$work/shot.out"; fail=1; }
# Its own grab takes the next free name; the older pictures are kept.
need "^Render: screenshot written to $folder/00000003.png (640 x 360)$" "$work/shot.out" "the next run's grab"
[ "$(cd "$folder" && md5sum 0000000[012].png)" = "$sums" ] || { echo "FAIL: an older screenshot was replaced"; fail=1; }
cmp -s "$first" "$work/shot.png" || { echo "FAIL: the screenshot is not the frame's picture"; fail=1; }

# A file where the folder would be: the grab fails with its message, and the
# file and the run are kept.
user="$(dirname "$folder")"
rm -rf "$folder"
printf 'keep me' >"$folder"
{
  level
  printf 'Render.GrabScreenshot\n'
  wait_lines 30 "the game goes on"
  printf 'Render.GrabScreenshot\n'
} >"$work/blocked.txt"
"$exe" -novid -fixedstep -frames=760 -winsize=640,360 -exec="$work/blocked.txt" >"$work/blocked.out" 2>&1 ||
  { echo "FAIL: blocked run exit code"; tail -20 "$work/blocked.out"; fail=1; }
[ "$(grep -c '^Render: the user folder.s "sshots" is not a folder; no screenshot written$' "$work/blocked.out")" = 2 ] ||
  { echo "FAIL: the blocked grabs did not say so"; grep '^Render' "$work/blocked.out"; fail=1; }
[ "$(cat "$folder")" = "keep me" ] || { echo "FAIL: the file in the folder's place was changed"; fail=1; }
grep -q '^Render: screenshot written' "$work/blocked.out" && { echo "FAIL: a blocked grab says it wrote"; fail=1; }
ls "$user" | grep -q 'sshots.*tmp' && { echo "FAIL: a temporary was left"; ls "$user"; fail=1; }
exit $fail
