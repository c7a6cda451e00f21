#!/usr/bin/env bash
# End-to-end run of the light frame and the environment passes: the program
# ($1) on the sample game root made by the sample-data generator ($2) starts
# the sample level twice with the lighting and environment trace switches
# on; every frame of play reports the lights gathered (with the level's
# fog and SSAO on), the light volumes and sun cascade draws made (the sun in
# two cascade volumes each at the default shadow detail, then the
# full-screen rest) and the environment items drawn per pass, both runs
# print the same trace, and each ends with exit 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" lighting
{
  printf 'Render.Lighting.Trace 1\nRender.Environment.Trace 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/start.txt"
for run in 1 2; do
  "$exe" -novid -fixedstep -frames=560 -exec="$work/start.txt" >"$work/play$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: level run $run exit code"; tail -20 "$work/play$run"; fail=1; }
  grep -E "^(Lighting|Environment): " "$work/play$run" >"$work/trace$run"
done
[ "$(grep -c "^Lighting: [0-9]* point and [0-9]* projector lights" "$work/trace1")" -ge 10 ] ||
  { echo "FAIL: no light trace per frame"; tail -5 "$work/play1"; fail=1; }
[ "$(grep -c "^Lighting: [1-9][0-9]* light volumes with [0-9]* shadow cubes, 7 sun draws" "$work/trace1")" -ge 10 ] ||
  { echo "FAIL: no light volumes or sun cascades drawn per frame"; grep "^Lighting" "$work/trace1" | tail -5; fail=1; }
[ "$(grep -c "^Environment: opaque pass drew [0-9]* of items" "$work/trace1")" -ge 10 ] ||
  { echo "FAIL: no environment trace per frame"; tail -5 "$work/play1"; fail=1; }
# The sample level's "FOG " chunk switches the fog on; SSAO runs in its
# default mode.
grep -q "^Lighting: .*occlusion on, fog on$" "$work/trace1" ||
  { echo "FAIL: the level's fog and the SSAO pass are not in the light frame"; grep "^Lighting: " "$work/trace1" | tail -3; fail=1; }
cmp -s "$work/trace1" "$work/trace2" || { echo "FAIL: the two runs traced differently"; diff "$work/trace1" "$work/trace2" | head; fail=1; }
exit $fail
