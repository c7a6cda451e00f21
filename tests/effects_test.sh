#!/usr/bin/env bash
# End-to-end run of the sample level's effect records: the program ($1) on
# the sample game root made by the sample-data generator ($2) plays the
# sample level with the effects' trace switch on. The level brings the smoke
# template with its emitter, particle and trail definitions, and the shots'
# muzzle flash, impact and tracer (with its embers), the beacon's flame, the footsteps' dust, the ping's smoke, the trip mines' blast and the grenade's throw arc (its trail), into their stores, and the level set-up builds the one effect limit group of the
# effect-groups blueprint over the smoke template; the run ends with exit 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" effects
{
  printf 'Render.Effects.Trace 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/start.txt"
"$exe" -novid -fixedstep -frames=570 -exec="$work/start.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: level run exit code"; tail -20 "$work/play"; fail=1; }
need "Effects: 9 templates, 11 emitter, 10 particle and 3 trail definitions; 1 limit groups over 1 templates" \
  "$work/play" "the level's effect records or its limit group are missing"
exit $fail
