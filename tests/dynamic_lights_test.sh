#!/usr/bin/env bash
# End-to-end run of the sample level's dynamic lights: the program ($1) on
# the sample game root made by the sample-data generator ($2) plays the
# sample level with the engine classes' and the lighting's trace switches
# on. The lamp (7830) gets its scene light and its colour pulses from frame
# to frame, the light tree is built once over it, the wall lamp and the
# spot light (7832, 7833) and the projector (7834) and refitted on later
# frames, the light frame gathers the three as point lights and the
# projector as one, and the sun (7831) is drawn; the run ends with exit 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" dynlights
{
  printf 'EngineClasses.Trace 1\nRender.Lighting.Trace 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/start.txt"
"$exe" -novid -fixedstep -frames=570 -exec="$work/start.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: level run exit code"; tail -20 "$work/play"; fail=1; }
need "EngineClasses.Trace: light GUID 7830 kind 0 colour .* radius 8.000 lit" "$work/play" "the lamp has no lit scene light"
need "EngineClasses.Trace: light GUID 7831 kind 4 colour .* lit" "$work/play" "the sun has no lit scene light"
colours="$(grep -o 'light GUID 7830 kind 0 colour [0-9. ]* radius' "$work/play" | sort -u | wc -l)"
[ "$colours" -ge 10 ] || { echo "FAIL: the lamp's colour did not pulse ($colours colours)"; fail=1; }
lit="$(grep -c '^Lighting: 3 point and 1 projector lights, sun drawn' "$work/play")"
[ "$lit" -ge 10 ] || { echo "FAIL: the light frame gathered the three lamps and the projector or drew the sun in $lit frames"; tail -5 "$work/play"; fail=1; }
builds="$(grep -c '^Lighting: light tree built over 4 lights' "$work/play")"
refits="$(grep -c '^Lighting: light tree refitted' "$work/play")"
[ "$builds" -eq 1 ] && [ "$refits" -ge 10 ] ||
  { echo "FAIL: the light tree was built $builds times and refitted $refits times"; fail=1; }
exit $fail
