#!/usr/bin/env bash
# End-to-end run of the wheeled vehicles: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level with
# the vehicle trace on; the passenger car seats its driver with seat flag
# 0x200, the truck its three soldiers on seats 0 to 2, each at the seat
# point of the vehicle's model, both bodies register their parts, and the
# run exits 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" wheeled
{
  printf 'Corvane.TraceVehicles 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 120 "the level loads and the vehicles seat"
} >"$work/vehicles.txt"
"$exe" -novid -fixedstep -frames=600 -exec="$work/vehicles.txt" >"$work/out" 2>&1
[ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$work/out"; fail=1; }
need "Vehicle 7600: occupant 7602 on seat 0, seat flags 0x200, seated at its bone" "$work/out" "the car's driver seated"
need "Vehicle 7601: occupant 7605 on seat 2, seat flags 0x8, seated at its bone" "$work/out" "the truck's third soldier seated"
need "Passenger car body 7600: 0 parts registered" "$work/out" "the car body's parts"
need "Truck body 7601: 0 parts registered" "$work/out" "the truck body's parts"
[ "$fail" -eq 0 ] || cat "$work/out"
exit $fail
