#!/usr/bin/env bash
# End-to-end run of the game's lift: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level with
# "Corvane.TraceLifts" on; the state trigger 7874 runs the script that sends
# "Start Lift" (68) to the lift 7870, which travels its spline along +x to
# the node 7872 and stops there, its body (made from the lift's first full
# state) following it, and the run exits 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" lifts
{
  wait_lines 400 "start-up waits"
  printf 'Corvane.TraceLifts 1\n'
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the lift travels"
} >"$work/lifts.txt"
"$exe" -novid -fixedstep -frames=740 -exec="$work/lifts.txt" >"$work/out" 2>&1
[ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$work/out"; fail=1; }
need "Corvane.TraceLifts: lift 7870 starts (message 68)" "$work/out" "the script started the lift"
need "Corvane.TraceLifts: lift 7870 at (-3" "$work/out" "the lift moved along its spline"
need "Corvane.TraceLifts: lift body 7870 made" "$work/out" "the lift's first full state made its body"
need "Corvane.TraceLifts: lift body 7870 at (-3" "$work/out" "the lift's body followed it"
need "Corvane.TraceLifts: lift 7870 stops" "$work/out" "the lift stopped at its node"
[ -n "${LIFTS_TEST_SHOW:-}" ] && cat "$work/out"
exit $fail
