#!/usr/bin/env bash
# End-to-end run of the environment volumes: the program ($1) on the sample
# game root ($2) plays the sample level with the volumes' trace on. The
# player is placed in the storm volume 7844 and walks on out of it: its
# weight fades in over its 1 s and out again, its fog starts from the
# level's and thickens toward its own, and its weather choice brings the
# level's "sample rain", whose effect keeps one id and follows the camera.
# As pictures: the dark red block on the horizon ahead of the placed player
# stands clear in the base fog just after the placement and sinks into the
# volume's grey-blue mist once its weight is 1.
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
  printf 'Corvane.Test.PlaceCharacter 6002 -20 0 -12 0\n'
  printf 'Corvane.Test.LocalPlayer\n'
} >"$work/start.txt"
# The player, placed in the storm volume, walks on through it.
printf '640 pad 0 stick left 0 1\n900 pad 0 stick left 0 0\n' >"$work/keys.txt"
"$exe" -novid -fixedstep -frames=1000 -exec="$work/start.txt" -input="$work/keys.txt" -shot="$work/shot.png" \
  >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: level run exit code"; tail -20 "$work/play"; fail=1; }
need "Game flow: playing frame 10" "$work/play" "the sample level was not played"
tail -1 <(grep '^EnvVolume 7844:' "$work/play") | grep -q 'weight 0.000' || { echo "FAIL: the volume did not fade out behind the walk"; fail=1; }
grep '^EnvVolume 7844:' "$work/play" | awk '{print $6}' >"$work/weights"
# The weight rises from near 0 over the 1 s fade-in (about 60 frames of
# distinct weights) to 1, and fades out again once the walk leaves the volume.
first=$(head -1 "$work/weights")
last=$(sort -n "$work/weights" | tail -1)
rising=$(uniq "$work/weights" | wc -l)
awk -v f="$first" -v l="$last" -v n="$rising" 'BEGIN { exit !(f < 0.1 && l > 0.8 && n >= 40) }' ||
  { echo "FAIL: the volume's weight did not fade in (first $first, last $last, $rising steps)"; fail=1; }
# The fog blends from the level's start (20) toward the volume's (6).
grep '^EnvFog: start' "$work/play" | awk '{print $3}' >"$work/fog"
awk 'NR == 1 { f = $1; l = $1 } $1 < l { l = $1 } END { exit !(f > 19 && f < 20 && l < 9) }' "$work/fog" ||
  { echo "FAIL: the fog did not thicken from the level's"; head -2 "$work/fog"; tail -1 "$work/fog"; fail=1; }
# The volume chose the level's rain: its effect rises with the weight. The
# first tick of a new choice stops the effects it had; from then on one
# effect follows the camera.
grep '^EnvWeather: effect' "$work/play" | tail -n +2 >"$work/rain"
[ -s "$work/rain" ] || { echo "FAIL: no weather effect"; fail=1; }
ids=$(awk '{print $3}' "$work/rain" | sort -u | wc -l)
places=$(awk '{print $5, $6, $7}' "$work/rain" | sort -u | wc -l)
[ "$ids" -eq 1 ] || { echo "FAIL: the weather effect was respawned"; sort -u -k3,3 "$work/rain" | head; fail=1; }
[ "$places" -gt 10 ] || { echo "FAIL: the weather effect did not follow the camera"; head -3 "$work/rain"; fail=1; }
awk '$NF > l { l = $NF } END { exit !(l > 0.8) }' "$work/rain" || { echo "FAIL: the rain's intensity did not follow the weight"; fail=1; }
[ -s "$work/shot.png" ] || { echo "FAIL: no shot"; fail=1; }
block() {
  "$exe" -novid -fixedstep -frames="$1" -winsize=640,360 -exec="$work/start.txt" -shot="$work/fog$1.png" >"$work/fog$1" 2>&1 ||
    { echo "FAIL: fog shot run exit code"; tail -5 "$work/fog$1"; fail=1; }
  "$probe" "$work/fog$1.png" 448 186 478 198 mean | cut -d' ' -f3-
}
read -r r0 g0 b0 < <(block 616)
read -r r1 g1 b1 < <(block 720)
[ "$r0" -gt $((b0 + 15)) ] && [ "$b1" -ge "$r1" ] && [ "$g1" -gt $((g0 + 20)) ] ||
  { echo "FAIL: the block did not sink into the volume's fog ($r0 $g0 $b0, then $r1 $g1 $b1)"; fail=1; }
exit $fail
