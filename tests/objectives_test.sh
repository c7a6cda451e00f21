#!/usr/bin/env bash
# End-to-end run of the objectives: the program ($1) on the sample game root
# made by the sample-data generator ($2) starts the sample level, whose two
# objectives announce themselves; the console queries answer by list
# position: the first (ready, none of its three crates counted) prints its
# text with the counter and reports ready, the second is pending, and a
# position past the list prints nothing.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" objectives
{
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 "the level loads"
  printf 'Objective.GetText 0\nObjective.IsReady 0\nObjective.GetText 1\nObjective.IsPending 1\n'
  printf 'Objective.GetNumber 1\nObjective.GetText 2\n'
  printf 'Objective.IsSkipped 0\n'
} >"$work/objectives.txt"
"$exe" -novid -fixedstep -frames=500 -exec="$work/objectives.txt" >"$work/out" 2>&1
[ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$work/out"; fail=1; }
# Each answer is the line after its echoed command.
answer() { grep -A1 -x -- "> $1" "$work/out" | sed -n 2p; }
check() {
  local got
  got="$(answer "$1")"
  [ "$got" = "$2" ] || { echo "FAIL: '$1' answered '$got', not '$2'"; fail=1; }
}
check "Objective.GetText 0" "Gather the crates (0 / 3)"
check "Objective.IsReady 0" "1"
check "Objective.GetText 1" "Leave the yard"
check "Objective.IsPending 1" "1"
check "Objective.GetNumber 1" "1"
check "Objective.IsSkipped 0" "0"
[ "$(answer "Objective.GetText 2")" = '> Objective.IsSkipped 0' ] ||
  { echo "FAIL: a position past the list printed an answer"; fail=1; }
[ "$fail" -eq 0 ] || cat "$work/out"
exit $fail
