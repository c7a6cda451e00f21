#!/usr/bin/env bash
# End-to-end run of the full-screen passes: the program ($1) on the sample
# game root made by the sample-data generator ($2) starts the sample level,
# switches its preset on with the pass trace on, and walks the player so the
# camera moves; the switch-on lists what the game's own two kinds read;
# every frame prints the passes it drew (the preset's colour
# passes and bloom each frame, the motion blur while the camera moves), and
# the run ends with exit 0 and an empty live-object report. Frames written
# at 640 x 360 (-shot) with the preset off and on show its bloom: the
# sky's light spreads over the edge of the dark wall on the right ($3
# reads the pixels).
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" fsfxpasses
{
  printf 'Core.TraceGameFlow 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 140 "the level loads"
  printf 'Render.FSFX.Trace 1\n'
  printf 'Render.FSFX.Activate sample grade\n'
} >"$work/start.txt"
# The view turns a little every other frame: the camera moves, not cut.
for f in $(seq 640 2 680); do echo "$f mouse move -60 0"; done >"$work/keys.txt"
"$exe" -novid -fixedstep -frames=720 -exec="$work/start.txt" -input="$work/keys.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: level run exit code"; tail -20 "$work/play"; fail=1; }
need "Game flow: playing frame 10" "$work/play" "the sample level was not played"
need '^FSFX: preset "sample grade" on' "$work/play" "the preset was not switched on"
# The game's two kinds draw no pass of their own: the trace shows what the
# preset read, the leaves' streamed mask texture found by its hash and the
# switch pair on, off.
need '^FSFX: preset "sample grade" texture [0-9A-F]\{8\} slot [0-9][0-9]* extra 1$' "$work/play" \
  "the preset's texture reference found no streamed texture"
need '^FSFX: preset "sample grade" switches 1 0$' "$work/play" "the preset's switch pair was not read"
for pass in "brightness and contrast" "gamma" "advanced bloom"; do
  need "^FSFX: frame [0-9]* $pass\$" "$work/play" "no $pass pass drawn"
done
# Each frame with the preset on draws its bloom once.
frames=$(grep -c '^FSFX: frame [0-9]* advanced bloom$' "$work/play")
distinct=$(grep '^FSFX: frame [0-9]* advanced bloom$' "$work/play" | sort -u | wc -l)
[ "$frames" -ge 20 ] && [ "$frames" -eq "$distinct" ] || { echo "FAIL: bloom lines $frames, frames $distinct"; fail=1; }
need "^FSFX: frame [0-9]* motion blur$" "$work/play" "no motion blur while the view turns"
# The still camera before the turn draws no motion blur.
first_blur=$(grep -m1 -n '^FSFX: frame [0-9]* motion blur$' "$work/play" | cut -d: -f1)
first_bloom=$(grep -m1 -n '^FSFX: frame [0-9]* advanced bloom$' "$work/play" | cut -d: -f1)
[ -n "$first_blur" ] && [ -n "$first_bloom" ] && [ "$first_blur" -gt $((first_bloom + 30)) ] ||
  { echo "FAIL: motion blur before the view turned"; fail=1; }
need "^gpu: device released, 0 live objects" "$work/play" "the live-object report is not empty"
grep -q "^gpu: live" "$work/play" && { echo "FAIL: objects alive at shutdown"; grep "^gpu: live" "$work/play"; fail=1; }
# The pictures: the same frame with the preset off and on. Off, the wall
# just inside its edge is as dark as deep inside it; on, the bloom lights
# the strip next to the bright sky.
for mode in off on; do
  {
    wait_lines 400 "start-up waits 6 s"
    printf 'Core.StartGame Sample\\Sample\n'
    wait_lines 140 "the level loads"
    [ "$mode" = on ] && printf 'Render.FSFX.Activate sample grade\n'
  } >"$work/shot-$mode.txt"
  "$exe" -novid -fixedstep -frames=700 -winsize=640,360 -exec="$work/shot-$mode.txt" -shot="$work/$mode.png" \
    >"$work/shot-$mode.out" 2>&1 || { echo "FAIL: shot run ($mode) exit code"; tail -5 "$work/shot-$mode.out"; fail=1; }
done
cmp -s "$work/off.png" "$work/on.png" && { echo "FAIL: the preset changed nothing in the picture"; fail=1; }
green() { "$probe" "$work/$1.png" "$2" 58 $(($2 + 4)) 66 mean | cut -d' ' -f4; }
for mode in off on; do
  edge=$(green "$mode" 452) deep=$(green "$mode" 492)
  echo "preset $mode: wall by its edge $edge, deep inside $deep"
  eval "halo_$mode=$((edge - deep))"
done
[ "$halo_off" -le 3 ] && [ "$halo_on" -ge 10 ] ||
  { echo "FAIL: no bloom over the wall's edge with the preset on ($halo_off off, $halo_on on)"; fail=1; }
exit $fail
