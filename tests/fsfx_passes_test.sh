#!/usr/bin/env bash
# End-to-end run of the full-screen passes: the program ($1) on the sample
# game root made by the sample-data generator ($2) starts the sample level,
# switches its preset on with the pass trace on, and walks the player so the
# camera moves; every frame prints the passes it drew (the preset's colour
# passes and bloom each frame, the motion blur while the camera moves), and
# the run ends with exit 0 and an empty live-object report.
set -u
exe="$1"
gen="$2"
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
exit $fail
