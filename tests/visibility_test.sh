#!/usr/bin/env bash
# End-to-end run of the scene's visibility: the program ($1) on the sample
# game root made by the sample-data generator ($2) starts the sample level
# with the visibility trace on; the level's occluder mesh ("OCMH") and its
# corona list ("CRNA") load without a refusal, every frame of play reports
# the occluder set with its buffer, the level's corona and the placed light
# shaft, and the run ends with exit 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" visibility
{ printf 'Render.Visibility.Trace 1\n'; wait_lines 400 "start-up waits 6 s"; printf 'Core.StartGame Sample\\Sample\n'; } >"$work/start.txt"
"$exe" -novid -fixedstep -frames=560 -exec="$work/start.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: level run exit code"; tail -20 "$work/play"; fail=1; }
[ "$(grep -c "^Visibility: 8 occluder vertices, buffer \(empty\|drawn\)" "$work/play")" -ge 10 ] || {
  echo "FAIL: no occlusion buffer per frame"; grep "^Visibility" "$work/play" | tail -3; fail=1; }
[ "$(grep -c "^Visibility: .*, [1-9][0-9]* coronas, [1-9][0-9]* light shafts" "$work/play")" -ge 10 ] || {
  echo "FAIL: the level's corona or light shaft is not pooled"; grep "^Visibility" "$work/play" | tail -3; fail=1; }
if grep -q "^OCMH:\|^CRNA:" "$work/play"; then echo "FAIL: a visibility chunk was refused"; grep "^OCMH:\|^CRNA:" "$work/play"; fail=1; fi
exit $fail
