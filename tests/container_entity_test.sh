#!/usr/bin/env bash
# End-to-end run of the sample level's container entity: the program ($1)
# on the sample game root made by the sample-data generator ($2) plays the
# sample level with the container entity's trace switch on. The container
# 7880 of group 7000 announces its full state (message 153) once, on its
# first activation; that announcement makes the container object, which
# builds the group's block tree with the two simulated bodies of its crate
# and lid; the game's collectible container 7881 announces itself too; a
# one-shot timer of the level hits the container a second in (message 116
# with the "sample crate hit" damage), which takes 40 off its health block;
# and the run ends with exit 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" containers
{
  printf 'Containers.EntityTrace 1\n'
  printf 'Containers.TraceObjects 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/start.txt"
"$exe" -novid -fixedstep -frames=570 -exec="$work/start.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: level run exit code"; tail -20 "$work/play"; fail=1; }
need "Containers.EntityTrace: container 7880 announced (153, [0-9]* bytes, definition 7000, 1 channels)" "$work/play" \
  "the container did not announce itself"
need "Containers.TraceObjects: object 7880 built the tree of block 7000: [0-9]* models, 2 bodies, 2 simulated" \
  "$work/play" "the announcement did not make the object's tree with its bodies"
need "Containers.EntityTrace: container 7881 announced (153, [0-9]* bytes, definition 7000, 1 channels)" "$work/play" \
  "the sample's collectible game container did not announce itself"
need "Containers.EntityTrace: container 7880 block [0-9]* took 40.0 damage: health 100.0 -> 60.0" "$work/play" \
  "the level's timer did not hit the container"
count="$(grep -c 'Containers.EntityTrace: container 7880 announced' "$work/play")"
[ "$count" -eq 1 ] || { echo "FAIL: the container announced itself $count times"; fail=1; }
exit $fail
