#!/usr/bin/env bash
# End-to-end run of a world marker on the sample level: the program ($1) on
# the sample game root made by the sample-data generator ($2). Soldier 6000
# is set down in front of the player and tagged for the local player
# through the test hook; the marker appears and is listed with its rows
# every 10 frames; the soldier is killed and the marker plays its
# disappear animation, then ends. Two runs print the same; a third stops
# while the marker is shown, and its frame (probed by $3) shows the marker
# image lit above the soldier, where the last frame of the first run, the
# marker gone, does not.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hud_markers
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 210 "the level loads and plays"
  printf 'Corvane.Test.PlaceCharacter 6000 0 0 12 180\n'
  printf 'Corvane.Test.TagCharacter 6000\n'
  printf 'Corvane.Test.TagCharacter 6000\n'
  for i in $(seq 1 6); do
    printf 'Corvane.Test.ListTagMarkers\n'
    wait_lines 9 "the marker shows"
  done
  printf 'Corvane.Test.KillCharacter 6000\n'
  for i in $(seq 1 12); do
    printf 'Corvane.Test.ListTagMarkers\n'
    wait_lines 9 "the marker goes"
  done
} >"$work/play.txt"
"$exe" -novid -fixedstep -frames=650 -exec="$work/play.txt" -shot="$work/shown.png" >"$work/shown" 2>&1 ||
  { echo "FAIL: the shown run's exit code"; cat "$work/shown"; fail=1; }
for run in a b; do
  "$exe" -novid -fixedstep -frames=900 -exec="$work/play.txt" -shot="$work/$run.png" >"$work/$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run $run exit code"; cat "$work/$run"; fail=1; }
  # What the hooks printed from the first tag on.
  sed -n '/^> Corvane.Test.TagCharacter/,/^Game flow: mode 3/p' "$work/$run" | grep -v -E '^(> |\\\\)' >"$work/list_$run"
done
cmp -s "$work/list_a" "$work/list_b" || { echo "FAIL: two runs differ"; paste "$work/list_a" "$work/list_b"; fail=1; }
need "Corvane.Test.TagCharacter: 6000 tagged" "$work/a" "soldier 6000 not tagged"
need "Corvane.Test.TagCharacter: 6000 refused" "$work/a" "a second tag of soldier 6000 not refused"
need "Corvane.Test.KillCharacter: character 6000 health 0.0, body dead" "$work/a" "soldier 6000 not killed"
# The marker's states in their order: shown, disappearing after the
# death, then gone.
states=$(awk '/^marker 6000 state/ { s = $4 } /^markers/ { s = $2 == 0 ? "gone" : s; if (s != last) print s; last = s }' \
  "$work/list_a" | paste -s -d' ')
[ "$states" = "1 2 gone" ] || { echo "FAIL: the marker's states ($states)"; cat "$work/list_a"; fail=1; }
# While shown the marker prints its rows' texts: the class ("RIFLEMAN"),
# the name of the rifle he holds ("KAR98 RIFLE") and an empty state line,
# the alert state's text and the distance (the soldier 12 m away, to the
# power 1.05, "14 M").
rows=$(grep -A6 '^marker 6000 state 1' "$work/list_a" | head -7 | tail -6 | paste -s -d'|')
[ "$rows" = "RIFLEMAN|KAR98 RIFLE||UNAWARE|14 M|markers 1" ] || { echo "FAIL: the marker's rows ($rows)"; cat "$work/list_a"; fail=1; }
# The marker image (24 px, 1.5 times in the frame, magenta) above the
# soldier's head, against the sky just above it: red over green.
magenta() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | awk '{ print $3 - $4 }'; }
lit=$(magenta "$work/shown.png" 908 505 930 527)
above=$(magenta "$work/shown.png" 908 475 930 492)
gone=$(magenta "$work/a.png" 908 505 930 527)
[ "$lit" -gt 200 ] && [ "$lit" -gt $((above + 60)) ] ||
  { echo "FAIL: the marker is not lit (marker $lit, above $above)"; fail=1; }
[ "$gone" -lt $((lit - 60)) ] || { echo "FAIL: the ended marker still shows ($gone)"; fail=1; }
exit $fail
