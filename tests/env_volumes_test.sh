#!/usr/bin/env bash
# End-to-end run of the environment volumes: the program ($1) on the sample
# game root ($2) plays the sample level with the volumes' trace on. The
# effect volume 7842 round the start fades in over its 1 s; its fog starts
# from the level's and thickens toward its own, its weather choice turns on
# the level's "sample rain", whose effect follows the camera as the player
# walks. A shot ($3 probes it) is taken inside the fog.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" envvol
{
  printf 'Core.TraceGameFlow 1\n'
  printf 'Render.EnvVolumes.Trace 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 61 "the level loads"
  wait_lines 150 "the block of the spawn runs out"
  printf 'Corvane.Test.LocalPlayer\n'
} >"$work/start.txt"
# The player walks forward for a second.
printf '640 key down 0x57\n700 key up 0x57\n' >"$work/keys.txt"
"$exe" -novid -fixedstep -frames=760 -exec="$work/start.txt" -input="$work/keys.txt" -shot="$work/shot.png" \
  >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: level run exit code"; tail -20 "$work/play"; fail=1; }
need "Game flow: playing frame 10" "$work/play" "the sample level was not played"
grep '^EnvVolume 7842:' "$work/play" >"$work/weights"
need "EnvVolume 7842: priority 5 weight 1.000 effective 1.000" "$work/weights" "the volume did not reach full weight"
# The weight rises over the fade-in: some line strictly between 0 and 1.
grep -q 'weight 0\.[0-9]*[1-9]' "$work/weights" || { echo "FAIL: no fade-in weights"; head "$work/weights"; fail=1; }
# The fog blends from the level's start (20) toward the volume's (6).
need "EnvFog: start 6.00 end 70.00" "$work/play" "the volume's fog was not applied at full weight"
grep -q 'EnvFog: start 1[0-9]\.' "$work/play" || { echo "FAIL: no blended fog start"; grep EnvFog "$work/play" | head; fail=1; }
need "EnvWeather: set" "$work/play" "the volume did not choose the rain"
grep '^EnvWeather: effect' "$work/play" >"$work/rain"
[ -s "$work/rain" ] || { echo "FAIL: no weather effect"; fail=1; }
# The effect keeps one id and moves with the camera.
ids=$(awk '{print $3}' "$work/rain" | sort -u | wc -l)
places=$(awk '{print $5, $6, $7}' "$work/rain" | sort -u | wc -l)
[ "$ids" -eq 1 ] || { echo "FAIL: the weather effect was respawned"; sort -u "$work/rain" | head; fail=1; }
[ "$places" -gt 1 ] || { echo "FAIL: the weather effect did not follow the camera"; head -3 "$work/rain"; fail=1; }
[ -s "$work/shot.png" ] || { echo "FAIL: no shot"; fail=1; }
exit $fail
