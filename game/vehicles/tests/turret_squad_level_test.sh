#!/usr/bin/env bash
# End-to-end run of the turret and the infantry squad: the program ($1) on
# the sample game root made by the sample-data generator ($2) starts the
# sample level with "Corvane.TraceSquads" on; the squad of three soldiers
# loads with its class, makes its first order assignment, and the run exits 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/../../../tests/sample_run_support.sh" turret-squad
{
  printf 'Corvane.TraceSquads 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 420 "the level loads and the squad assigns"
} >"$work/play.txt"
"$exe" -novid -fixedstep -frames=900 -exec="$work/play.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; cat "$work/play"; fail=1; }
need "Corvane.TraceSquads: squad 7502 loaded (CORVANE_ENTITYCLASS_SQUAD_INFANTRY, class 32784)" "$work/play" \
  "the infantry squad did not load"
need "Corvane.TraceSquads: squad 7502 first orders: member 6003" "$work/play" \
  "the squad made no first order assignment"
exit $fail
