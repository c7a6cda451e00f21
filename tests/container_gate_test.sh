#!/usr/bin/env bash
# End-to-end run of the sample level's gate container: the program ($1) on
# the sample game root made by the sample-data generator ($2) plays the
# sample level with the container entity's trace switch on. The gate 7882
# stands across the waypoint link from waypoint 0 to 1 and is stored with
# the two links it covers: its body blocks both as the level starts; a
# timer's script deactivates the gate 2 s in, which frees them, and another
# activates it at 3 s, which blocks them again; the run ends with exit 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" gate
{
  printf 'Containers.EntityTrace 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/start.txt"
"$exe" -novid -fixedstep -frames=700 -exec="$work/start.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: level run exit code"; tail -20 "$work/play"; fail=1; }
grep 'container 7882 block' "$work/play" >"$work/gate"
expected='Containers.EntityTrace: container 7882 block 1 blocks waypoint link 0.1 (now blocked)
Containers.EntityTrace: container 7882 block 1 blocks waypoint link 1.0 (now blocked)
Containers.EntityTrace: container 7882 block 1 frees waypoint link 0.1 (now free)
Containers.EntityTrace: container 7882 block 1 frees waypoint link 1.0 (now free)
Containers.EntityTrace: container 7882 block 1 blocks waypoint link 0.1 (now blocked)
Containers.EntityTrace: container 7882 block 1 blocks waypoint link 1.0 (now blocked)'
[ "$(cat "$work/gate")" = "$expected" ] || {
  echo "FAIL: the gate did not block, free and block again its two links"
  cat "$work/gate"
  fail=1
}
exit $fail
