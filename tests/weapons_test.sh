#!/usr/bin/env bash
# End-to-end run of the weapon module's console variables: the program ($1)
# on the sample game root made by the sample-data generator ($2) lists
# "Corvane.Weapon.ShowBulletPath", "Corvane.Weapon.BulletPathLifetime" and
# "Corvane.Weapon.EnableBulletCam" after setting one of them.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" weapons
printf 'Corvane.Weapon.BulletPathLifetime 45\nListVars\n' >"$work/list.txt"
"$exe" -novid -fixedstep -frames=5 -exec="$work/list.txt" >"$work/out" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; cat "$work/out"; fail=1; }
need "^    Corvane.Weapon.ShowBulletPath" "$work/out" "ShowBulletPath is not listed"
need "^    Corvane.Weapon.BulletPathLifetime" "$work/out" "BulletPathLifetime is not listed"
need "^    Corvane.Weapon.EnableBulletCam" "$work/out" "EnableBulletCam is not listed"
exit $fail
