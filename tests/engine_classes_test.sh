#!/usr/bin/env bash
# End-to-end run of the engine entity classes: the program ($1) on the
# sample game root made by the sample-data generator ($2) starts the sample
# level after the front end's start-up wait (six seconds at the fixed step),
# whose looping half-second TimeTrigger (GUID 5100) fires key 2 once
# each period under the tracing switch, while its ActionTrigger (5101) waits
# for a key nobody sends; the counter the timer drives and the looping
# timeline run their scripts, and the node index is built at pre-start.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" engine-classes
{
  printf 'EngineClasses.Trace 1\nCore.TraceGameFlow 1\n'
  for i in $(seq 1 400); do printf '\\\\ start-up waits\n'; done
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/trace.txt"
"$exe" -novid -fixedstep -frames=620 -exec="$work/trace.txt" >"$work/trace" 2>&1
[ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$work/trace"; fail=1; }
need "Game flow: mode 1 (in game)" "$work/trace" "the level was not started"
if grep -q 'Entities: class 1 \|Entities: class 97 ' "$work/trace"; then
  echo "FAIL: the sample level's triggers were not made"; grep 'Entities: class' "$work/trace"; fail=1
fi
# One fire per period: the playing frames between fires are half a second.
fires="$(grep -c 'EngineClasses.Trace: class 1 GUID 5100 fired key 2' "$work/trace")"
[ "$fires" -ge 2 ] || { echo "FAIL: the looping timer fired $fires times"; cat "$work/trace"; fail=1; }
frames="$(grep -E 'Game flow: playing frame|EngineClasses.Trace: class 1 GUID 5100' "$work/trace" |
  awk '/playing frame/ {f=$NF} /fired key 2/ {print f}')"
gaps="$(echo "$frames" | awk 'NR>1 {print $1-p} {p=$1}' | sort -u | tr '\n' ' ')"
echo "Frames between the timer's fires: $gaps"
# Half a second at the fixed step of 1/60 s: 30 frames, the overshoot
# carried over, never a burst or a skipped period.
for g in $gaps; do
  [ "$g" -ge 29 ] && [ "$g" -le 31 ] || { echo "FAIL: $g frames between two fires"; fail=1; }
done
if grep -q 'GUID 5000 fired\|GUID 5101 fired' "$work/trace"; then
  echo "FAIL: a stopped timer or the action trigger fired"; grep 'EngineClasses.Trace' "$work/trace"; fail=1
fi
# The sample level's two nodes, spline, cover point, spawn point, GS2 node
# and GS2 spline are laid out in the node index at pre-start. With the anchor point, the guard zone and the game's cover point: ten.
# With the AI markup's five and the game's spawn controller and its spawn point: 17.
# With the lift's two lift nodes and its lift spline: 20.
# With the four tactical nodes round the yard the soldiers take cover at: 24.
# With the truck's road (four GS2 nodes and three GS2 splines): 31.
# With the tank's and the armoured car's patrol loops (four GS2 nodes and
# four GS2 splines each): 47.
need "EngineClasses.Trace: node index built over 47 nodes" "$work/trace" "the node index was not built at pre-start"
if grep -q 'Entities: class 53 \|Entities: class 56 \|Entities: class 59 \|Entities: class 8[01] \|Entities: class 90 ' "$work/trace"; then
  echo "FAIL: the sample level's nodes were not made"; grep 'Entities: class' "$work/trace"; fail=1
fi
# The timer's key 2 runs a script that triggers the counter 5102, which
# runs its own script at its thresholds; the looping timeline 5103 runs
# the scripts of its keys.
need "EngineClasses.Trace: class 13 GUID 5102 ran script" "$work/trace" "the counter driven by the timer ran no script"
need "EngineClasses.Trace: class 42 GUID 5103 ran script" "$work/trace" "the timeline ran no script"
# Each period the timer also asks the spawn point 7200 for a crate: three
# spawns (223), the third the last allowed (250), then refusals.
spawns="$(grep -c 'EngineClasses.Trace: class 90 GUID 7200 fired key 223' "$work/trace")"
[ "$spawns" -eq 3 ] || { echo "FAIL: the spawn point spawned $spawns times, not 3"; fail=1; }
need "EngineClasses.Trace: class 90 GUID 7200 fired key 250" "$work/trace" "the spawn point never reached its limit"
# The conveyor 7850 makes its one force field running; the joint 7851 holds
# the prop 7500's body once the level starts.
need "EngineClasses.Trace: conveyor 7850 made 1 of 1 force fields (running)" "$work/trace" "the conveyor made no field"
if ! grep -q 'EngineClasses.Trace: constraint 7851 holds body [0-9]* of 7500' "$work/trace"; then
  echo "FAIL: the joint did not take the prop's body"; grep 'constraint 7851' "$work/trace"; fail=1
fi
# The placed effect, light shaft, effect volume and cutscene controller
# (7840 to 7843) are made by the registry.
if grep -q 'Entities: class 33 \|Entities: class 75 \|Entities: class 87 \|Entities: class 3 ' "$work/trace"; then
  echo "FAIL: the sample level's effect classes were not made"; grep 'Entities: class' "$work/trace"; fail=1
fi
exit $fail
