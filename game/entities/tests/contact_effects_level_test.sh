#!/usr/bin/env bash
# End-to-end run of the contact effects: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level with
# "Corvane.TraceContactEffects" on; the crate 7505 falls onto the floor,
# whose material's contact-effect table maps the crate's key to a
# definition (the effect key 8ecc3162 through the table aeea4616), so its
# impacts make timed objects that the timed list stops 2 s later; the run
# exits 0. The crate (restitution 0.5) bounces and settles within the
# first object's two seconds, and only its landing is fast enough for the
# definition's minimum speed: one object in ten seconds.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/../../../tests/sample_run_support.sh" contact-effects
{
  printf 'Corvane.TraceContactEffects 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 900 "the crate falls, comes to rest and its effect ends"
} >"$work/play.txt"
"$exe" -novid -fixedstep -frames=1320 -exec="$work/play.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; cat "$work/play"; fail=1; }
need "Corvane.TraceContactEffects: kind 0 contact of 7505 on 0 made (effect 8ecc3162, table aeea4616)" "$work/play" "the crate's impact made no object"
# The timed list stops each object at its end, 2 s after its start (to
# the frame).
need "Corvane.TraceContactEffects: object of 7505 on 0 stopped after 2\.0[0-9] s" "$work/play" \
  "the crate's object was not stopped at its end"
made=$(grep -c "Corvane.TraceContactEffects: kind [01] contact of 7505 " "$work/play")
[ "$made" -eq 1 ] || { echo "FAIL: the crate made $made contact objects, not one landing"; fail=1; }
exit $fail
