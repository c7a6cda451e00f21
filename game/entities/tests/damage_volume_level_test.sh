#!/usr/bin/env bash
# End-to-end run of the damage volumes: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level with
# "Corvane.TraceDamageVolumes" on; the volume over the second soldier's
# place hits it once a second, its health falling by 1.0 each time, and the
# run exits 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/../../../tests/sample_run_support.sh" damage-volume
{
  printf 'Corvane.TraceDamageVolumes 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 "the level loads"
} >"$work/play.txt"
"$exe" -novid -fixedstep -frames=640 -exec="$work/play.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; cat "$work/play"; fail=1; }
need "Damage volume 7503 hits 6001: health 100.00" "$work/play" "the first hit did not come"
need "Damage volume 7503 hits 6001: health 99.00" "$work/play" "the health did not fall by the amount"
need "Damage volume 7503 hits 6001: health 98.00" "$work/play" "the third hit did not come"
# Nobody else stands in the volume.
if grep -q "Damage volume 7503 hits 600[02]" "$work/play"; then echo "FAIL: another Character was hit"; fail=1; fi
exit $fail
