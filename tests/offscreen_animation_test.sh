#!/usr/bin/env bash
# End-to-end run of the level's sliced animation step on the sample level:
# the program ($1) on the sample game root made by the sample-data
# generator ($2), its frame probed with $3. Each frame the step takes the
# living bodies of one group (GUID % 6 equal to the frame's group) whose
# model was not updated in the frame: the soldiers seated in the parked car
# and truck and on the tank (7602-7605, 7802, 8401), whose own update does
# not run; the soldiers on foot and the player update their models every
# frame and are never taken. A seated soldier's pose left stale by the
# level's start is built by the step on the task system's workers, and every
# seated soldier comes round again every sixth frame. Played twice on 7
# workers and once inline: the same lines, end states and picture.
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
[ -s "$trace" ] || { echo "FAIL: the step took no body"; cat "$work/play_a"; exit 1; }
# Every line: "frame F group G body B built|fresh pose D".
awk '{ f = $3; g = $5; b = $7
    if (b % 6 != g) { print "FAIL: body outside its group: " $0; bad = 1 }
    if (NR == 1) phase = (f - g) % 6
    else if ((f - g) % 6 != phase) { print "FAIL: the groups do not follow the frames: " $0; bad = 1 }
    if (b in last && f - last[b] != 6) { print "FAIL: body " b " taken after " f - last[b] " frames: " $0; bad = 1 }
    last[b] = f; seen[b] = 1 }
  END { exit bad }' "$trace" || fail=1
for body in 7602 7603 7604 7605 7802 8401; do
  [ "$(grep -c " body $body " "$trace")" -ge 20 ] || { echo "FAIL: seated soldier $body not taken every sixth frame"; fail=1; }
done
for body in 6000 6001 6002 6003; do
  ! grep -q " body $body " "$trace" || { echo "FAIL: $body updates its own model yet was taken"; fail=1; }
done
# The first round builds the seated soldiers' stale poses; once built a pose
# stays fresh until its model moves on.
need '^Corvane.Test.TraceSlicedAnimation: frame [0-9]* group 0 body 7602 built pose ' "$trace" "7602's pose built"
need '^Corvane.Test.TraceSlicedAnimation: frame [0-9]* group 1 body 8401 built pose ' "$trace" "8401's pose built"
[ "$(grep -c ' built pose ' "$trace")" -le 6 ] || { echo "FAIL: a fresh pose built again"; fail=1; }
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
[ $fail -eq 0 ] && echo "sliced animation: the seated soldiers taken by group every sixth frame, their stale poses built on the workers; the same on 7 workers and inline"
exit $fail
