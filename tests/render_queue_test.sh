#!/usr/bin/env bash
# End-to-end run of the scene renderer's queue: the program ($1) on the
# sample game root made by the sample-data generator ($2) starts the sample
# level with the queue's trace switch on; every frame of play reports the
# queue's entries (among them the sample car's model), the level's volume textures, environment geometry and
# material rows load without a refusal, the sample characters' skin mesh
# draws both its submeshes, and the run ends with exit 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" queue
{ printf 'Render.Queue.Trace 1\nRender.Skin.Trace 1\n'; for i in $(seq 1 400); do printf '\\\\ start-up waits 6 s\n'; done; printf 'Core.StartGame Sample\\Sample\n'; } >"$work/start.txt"
"$exe" -novid -fixedstep -frames=560 -exec="$work/start.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: level run exit code"; tail -20 "$work/play"; fail=1; }
[ "$(grep -c "^RenderQueue: [0-9]* entries" "$work/play")" -ge 10 ] || { echo "FAIL: no queue trace per frame"; fail=1; }
# The car's one-bone model: a rigid entry grouped under its model hash.
[ "$(grep -c "^RenderQueue:   [0-9]* kind 2 model 08709c5e " "$work/play")" -ge 10 ] || { echo "FAIL: the sample car is not queued"; grep "^RenderQueue" "$work/play" | head; fail=1; }
# The characters' skin mesh ("sample character"), read from its resource item.
[ "$(grep -c "^SkinRenderer: mesh c901c833 drew 2 of 2 submeshes" "$work/play")" -ge 10 ] || { echo "FAIL: the sample characters' skin mesh does not draw"; grep "Skin" "$work/play" | head; fail=1; }
for what in "VTEX" "Environment geometry" "Material rows"; do
  if grep -q "$what.*refused" "$work/play"; then echo "FAIL: $what refused"; grep "$what" "$work/play"; fail=1; fi
done
exit $fail
