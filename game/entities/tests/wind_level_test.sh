#!/usr/bin/env bash
# End-to-end run of the level's wind: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level with
# "Entities.TraceWind" on; the wind field's speed changes and stays within
# the sample wind's [8, 12], and the run exits 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/../../../tests/sample_run_support.sh" wind-level
{
  printf 'Entities.TraceWind 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the wind blows"
} >"$work/play.txt"
"$exe" -novid -fixedstep -frames=700 -exec="$work/play.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; cat "$work/play"; fail=1; }
need "Wind speed" "$work/play" "the wind field traced no speed"
speeds=$(grep -o 'Wind speed [0-9.]*' "$work/play" | awk '{print $3}' | sort -u)
count=$(printf '%s\n' "$speeds" | grep -c .)
[ "$count" -ge 2 ] || { echo "FAIL: the wind speed did not change"; cat "$work/play"; fail=1; }
for s in $speeds; do
  awk -v s="$s" 'BEGIN { exit !(s >= 7.995 && s <= 12.005) }' || { echo "FAIL: wind speed $s outside [8, 12]"; grep "Wind speed" "$work/play"; fail=1; }
done
exit $fail
