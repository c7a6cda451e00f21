#!/usr/bin/env bash
# End-to-end run of the instanced scenery's draws, the world-mesh passes and
# the shadow casters the lights gather: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level with
# the instances', environment and lighting trace switches on. The level's
# two instanced meshes load; every frame draws the scenery's groups part by
# part (the rocks from the simple mesh, the trees and bushes from the full
# one), the environment ranges per pass, and the level's game objects are
# among the sun's shadow casters; both runs trace the same and end with
# exit 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" scenery
{
  printf 'Render.Instances.Trace 1\nRender.Environment.Trace 1\nRender.Lighting.Trace 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/start.txt"
for run in 1 2; do
  "$exe" -novid -fixedstep -frames=520 -exec="$work/start.txt" >"$work/play$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: level run $run exit code"; tail -20 "$work/play$run"; fail=1; }
  grep -E "^(Instances|Environment|Lighting): " "$work/play$run" >"$work/trace$run"
done
t="$work/trace1"
if grep -q "^Instanced mesh:" "$work/play1"; then echo "FAIL: an instanced mesh was refused"; grep "^Instanced mesh:" "$work/play1"; fail=1; fi
for g in 0 1 2; do
  [ "$(grep -c "^Instances: group $g part 0 draws [1-9][0-9]* instances" "$t")" -ge 10 ] ||
    { echo "FAIL: group $g is not drawn per frame"; grep "^Instances" "$t" | tail -5; fail=1; }
done
[ "$(grep -c "^Environment: opaque pass drew [1-9][0-9]* of items" "$t")" -ge 10 ] ||
  { echo "FAIL: no world ranges drawn per frame"; grep "^Environment" "$t" | tail -3; fail=1; }
[ "$(grep -c "^Lighting: [1-9][0-9]* render-model owners submitted [1-9][0-9]* sun casters" "$t")" -ge 10 ] ||
  { echo "FAIL: the level's game objects are not among the sun's casters"; grep "render-model owners" "$t" | tail -3; fail=1; }
cmp -s "$work/trace1" "$work/trace2" || { echo "FAIL: the two runs traced differently"; diff "$work/trace1" "$work/trace2" | head; fail=1; }
exit $fail
