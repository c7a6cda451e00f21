#!/usr/bin/env bash
# End-to-end run of the model passes' extras: the program ($1) on the sample
# game root made by the sample-data generator ($2) plays the sample level
# with the skinned renderer's trace on; every frame's opaque and translucent
# model passes run the bodies' render hooks, the run ends with exit 0 and
# the device's live-object report holds nothing of the model decals.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" model_decals
{ printf 'Render.Skin.Trace 1\nRender.Decals.Trace 1\n'; wait_lines 400 "start-up waits 6 s"; printf 'Core.StartGame Sample\\Sample\n'; } >"$work/start.txt"
"$exe" -novid -fixedstep -frames=560 -exec="$work/start.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: level run exit code"; tail -20 "$work/play"; fail=1; }
for pass in opaque translucent; do
  [ "$(grep -c "^SkinRenderer: [0-9]* body render hooks ran in the $pass model pass" "$work/play")" -ge 10 ] ||
    { echo "FAIL: the $pass model pass does not run the body render hooks"; fail=1; }
done
# Both passes of a frame, in order, between two frames' queue draws.
grep "^SkinRenderer: [0-9]* body render hooks" "$work/play" | head -2 | tr '\n' '|' |
  grep -q "opaque model pass|.*translucent model pass|" || { echo "FAIL: the passes run out of order"; fail=1; }
need "^gpu: device released" "$work/play" "the live-object report"
if grep -q "^gpu: live.*Model decals" "$work/play"; then echo "FAIL: model-decal objects alive at shutdown"; fail=1; fi
exit $fail
