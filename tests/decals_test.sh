#!/usr/bin/env bash
# End-to-end run of the static decals: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level with
# the decal trace switch on; the level's "DCAL" chunk builds its tables
# without a refusal, the dropped crate's landing places a scorch mark on the
# floor, and the run ends with exit 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" decals
{ printf 'Render.Decals.Trace 1\n'; wait_lines 400 "start-up waits 6 s"; printf 'Core.StartGame Sample\\Sample\n'; } >"$work/start.txt"
"$exe" -novid -fixedstep -frames=700 -exec="$work/start.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: level run exit code"; tail -20 "$work/play"; fail=1; }
need "^Decals: 2 materials, 2 sets, 3 variants" "$work/play" "the level's decal tables"
if grep -q "^DCAL:" "$work/play"; then echo "FAIL: the decal chunk was refused"; grep "^DCAL:" "$work/play"; fail=1; fi
need "^Decals: set [0-9a-f]* at .* placed [1-9][0-9]* polygons" "$work/play" "a scorch mark under the dropped crate"
exit $fail
