#!/usr/bin/env bash
# End-to-end run of the effect instances: the program ($1) on the sample
# game root made by the sample-data generator ($2) plays the sample level
# twice with the effects' frame trace on. The level's placed particle
# effect 7840 spawns the looping "sample_smoke" template; every pass prints
# the live instances and the layer counts the frame's update job filled,
# the smoke runs, draws in layer 0 and restarts at the end of each
# duration, both runs print the same trace, and each ends with exit 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" effects-play
{
  printf 'Render.Effects.TraceFrames 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/start.txt"
for run in 1 2; do
  "$exe" -novid -fixedstep -frames=840 -exec="$work/start.txt" >"$work/play$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: level run $run exit code"; tail -20 "$work/play$run"; fail=1; }
  grep -E "^Effects: " "$work/play$run" >"$work/trace$run"
done
smoke='^Effects: effect [0-9]* of 7840 "sample_smoke" state 0'
[ "$(grep -c "$smoke" "$work/trace1")" -ge 60 ] ||
  { echo "FAIL: the placed effect 7840 does not run sample_smoke"; tail -5 "$work/trace1"; fail=1; }
[ "$(grep -c '^Effects: pass [0-9]*, [1-9][0-9]* live, [1-9][0-9]* in the update list; layers [1-9]' "$work/trace1")" -ge 60 ] ||
  { echo "FAIL: no instance stepped by the job and drawn in layer 0 per frame"; grep "^Effects: pass" "$work/trace1" | tail -3; fail=1; }
# Its time runs to 1 and starts again: a restart after each end.
restarts=$(grep "$smoke" "$work/trace1" | sed 's/.* time \([0-9.]*\) .*/\1/' |
  awk 'NR > 1 && $1 < last { n++ } { last = $1 } END { print n + 0 }')
[ "$restarts" -ge 1 ] || { echo "FAIL: sample_smoke never restarted"; grep "$smoke" "$work/trace1" | tail -3; fail=1; }
cmp -s "$work/trace1" "$work/trace2" || { echo "FAIL: the two runs traced differently"; diff "$work/trace1" "$work/trace2" | head; fail=1; }
exit $fail
