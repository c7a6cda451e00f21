#!/usr/bin/env bash
# End-to-end run of the instanced scenery: the program ($1) on the sample
# game root made by the sample-data generator ($2) starts the sample level
# with the scenery's trace switch on; the level's "INST" chunk loads without
# a refusal, every frame of play reports the instances listed and drawn, and
# the run ends with exit 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" instances
{ printf 'Render.Instances.Trace 1\n'; wait_lines 400 "start-up waits 6 s"; printf 'Core.StartGame Sample\\Sample\n'; } >"$work/start.txt"
"$exe" -novid -fixedstep -frames=560 -exec="$work/start.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: level run exit code"; tail -20 "$work/play"; fail=1; }
[ "$(grep -c "^Instances: [0-9]* listed, [0-9]* drawn" "$work/play")" -ge 10 ] || { echo "FAIL: no scenery trace per frame"; fail=1; }
[ "$(grep -c "^Instances: [1-9][0-9]* listed" "$work/play")" -ge 1 ] || { echo "FAIL: no instance listed"; grep "^Instances" "$work/play" | tail -3; fail=1; }
if grep -q "^INST:" "$work/play"; then echo "FAIL: the scenery chunk was refused"; grep "^INST:" "$work/play"; fail=1; fi
exit $fail
