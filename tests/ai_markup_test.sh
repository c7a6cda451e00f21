#!/usr/bin/env bash
# End-to-end run of the AI markup: the program ($1) on the sample game root
# made by the sample-data generator ($2) starts the sample level with the
# sniper point trace switched on; the point beside the wall prints the
# enabled sectors of each of its three stances as it loads (the sectors
# towards the wall closed), and the run exits 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" ai_markup
{
  wait_lines 400 "start-up waits"
  printf 'Entities.TraceSniperPoints 1\n'
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 "the level loads"
} >"$work/markup.txt"
"$exe" -novid -fixedstep -frames=500 -exec="$work/markup.txt" >"$work/out" 2>&1
[ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$work/out"; fail=1; }
for stance in 0 1 2; do
  need "Sniper point 7300 stance $stance: sectors " "$work/out" "stance $stance of the sniper point traced"
done
# The wall at x = 0.8 closes the three sectors from +z round to +x and beyond.
need "Sniper point 7300 stance 0: sectors ---34567" "$work/out" "the sectors towards the wall closed"
exit $fail
