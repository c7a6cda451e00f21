#!/usr/bin/env bash
# End-to-end run of the level's sliced animation step on the sample level:
# the program ($1) on the sample game root made by the sample-data
# generator ($2), its frame probed with $3. Each frame the step takes the
# living bodies of one group (GUID % 6 equal to the frame's group) whose
# model was not updated in the frame. In the sample level every body's
# model is: the soldiers on foot and the player update their own, and the
# soldiers seated in the parked car and truck and on the tank (7602-7605,
# 7802, 8401), whose own update leaves their hung models alone, are stepped
# by their vehicles' models every frame (their seats' loops play on), so
# the step takes none of them. Played twice on 7 workers and once inline:
# the same lines, end states and picture.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" offscreen
{
  wait_lines 400 'start-up waits'
  printf 'Corvane.Test.TraceSlicedAnimation 1\n'
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 300 'the level runs'
  printf 'Corvane.Test.ListCharacters\n'
} >"$work/play.txt"
for run in a:7 b:7 c:0; do
  name="${run%%:*}"
  "$exe" -novid -fixedstep -workers="${run##*:}" -frames=820 -exec="$work/play.txt" -shot="$work/$name.png" \
    >"$work/play_$name" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run $name exit code"; cat "$work/play_$name"; fail=1; }
  grep '^Corvane.Test.TraceSlicedAnimation: ' "$work/play_$name" >"$work/trace_$name"
  grep '^Corvane.Test.ListCharacters: ' "$work/play_$name" >"$work/end_$name"
done
trace="$work/trace_a"
# Nobody is stale: neither the bodies on foot nor the seated soldiers.
[ ! -s "$trace" ] || { echo "FAIL: the step took a body whose model was stepped in the frame"; head "$trace"; fail=1; }
need 'Corvane.Test.ListCharacters: character 7603 .* alive' "$work/end_a" "the seated soldiers listed"
for other in b c; do
  cmp -s "$trace" "$work/trace_$other" || { echo "FAIL: run $other's step differs"; diff "$trace" "$work/trace_$other"; fail=1; }
  cmp -s "$work/end_a" "$work/end_$other" || { echo "FAIL: run $other ends elsewhere"; diff "$work/end_a" "$work/end_$other"; fail=1; }
  cmp -s "$work/a.png" "$work/$other.png" || { echo "FAIL: run $other's frame differs"; fail=1; }
done
# The last frame (820, the run's end) shows the level: the sky's blue-grey
# over the top of the frame, the sand below the horizon.
sky="$("$probe" "$work/a.png" 0 0 900 300 mean | cut -d' ' -f3-5)"
sand="$("$probe" "$work/a.png" 0 780 500 1080 mean | cut -d' ' -f3-5)"
echo "$sky" | awk '{ exit !($3 > $1 + 20 && $1 > 100) }' || { echo "FAIL: no sky in the frame ($sky)"; fail=1; }
echo "$sand" | awk '{ exit !($1 > $3 + 30) }' || { echo "FAIL: no sand in the frame ($sand)"; fail=1; }
[ $fail -eq 0 ] && echo "sliced animation: no body left stale, the seated soldiers stepped by their vehicles; the same on 7 workers and inline"
exit $fail
