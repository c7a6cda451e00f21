#!/usr/bin/env bash
# End-to-end run of the armed vehicles: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level with
# "Corvane.TraceArmedVehicles" on; the tank 7801 seats its commander 7802
# at the commander point of its model (the set-up messages sent), counts a
# German crew of five, carries both weapon slots with an item
# each, and the run exits 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/../../../tests/sample_run_support.sh" armed-vehicles
{
  printf 'Corvane.TraceArmedVehicles 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 420 "the level loads and the tank seats its commander"
} >"$work/play.txt"
"$exe" -novid -fixedstep -frames=900 -exec="$work/play.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; cat "$work/play"; fail=1; }
line=$(grep -m1 "Tank 7801: commander 7802 seated, crew 5, weapon slots 0xa4ee0986 item" "$work/play")
[ -n "$line" ] || { echo "FAIL: the tank did not seat its commander"; grep -i "tank\|armoured\|7801\|7800" "$work/play" | head -20; fail=1; }
grep -q "Tank 7801: commander 7802 set up at bone" "$work/play" || { echo "FAIL: the commander was not set up at his bone"; grep -i "tank" "$work/play" | head -20; fail=1; }
case "$line" in
  *" item 0 "*|*" item 0") echo "FAIL: a weapon slot of the tank is empty: $line"; fail=1 ;;
esac
exit $fail
