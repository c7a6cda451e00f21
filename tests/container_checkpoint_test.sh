#!/usr/bin/env bash
# End-to-end run of a checkpoint of the sample level with a damaged
# container: the program ($1) on the sample game root made by the
# sample-data generator ($2, with its soldiers beside the vehicles rather
# than in them, since an occupied seat forbids a checkpoint) plays the
# sample level with the container entity's trace switch on. The level's
# timer hits the container 7880 (health 100 -> 60); "Corvane.Checkpoint.Save"
# takes a checkpoint, which saves the container's component state with its
# health of 60; "Corvane.Checkpoint.Load" restarts from the checkpoint,
# which loads the same component state again; the run ends with exit 0.
set -u
exe="$1"
generator="$2"
gen_without_riders() { "$generator" --without-riders "$1"; }
gen=gen_without_riders
source "$(dirname "$0")/sample_run_support.sh" checkpoint
{
  printf 'Containers.EntityTrace 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the timer hits the container"
  printf 'Corvane.Checkpoint.Save\n'
  wait_lines 30 "the checkpoint is taken"
  printf 'Corvane.Checkpoint.Load\n'
  wait_lines 200 "the level restarts from the checkpoint"
} >"$work/start.txt"
"$exe" -novid -fixedstep -frames=1000 -exec="$work/start.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: level run exit code"; tail -20 "$work/play"; fail=1; }
need "Containers.EntityTrace: container 7880 block [0-9]* took 40.0 damage: health 100.0 -> 60.0" "$work/play" \
  "the level's timer did not hit the container"
# What follows the save command and what follows the load command.
sed -n '/^> Corvane.Checkpoint.Save/,/^> Corvane.Checkpoint.Load/p' "$work/play" >"$work/saved"
sed -n '/^> Corvane.Checkpoint.Load/,$p' "$work/play" >"$work/loaded"
need "Containers.EntityTrace: container 7880 saved its component state: health 60.0 in 1 blocks" "$work/saved" \
  "the checkpoint did not save the damaged container's component state"
need "Containers.EntityTrace: container 7880 loaded its component state: health 60.0 in 1 blocks" "$work/loaded" \
  "the restart from the checkpoint did not load the same component state"
need "Containers.EntityTrace: container 7880 announced" "$work/loaded" \
  "the restored container did not announce itself again"
exit $fail
