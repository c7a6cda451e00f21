#!/usr/bin/env bash
# End-to-end run of the weapon module's console variables: the program ($1)
# on the sample game root made by the sample-data generator ($2) lists
# "Corvane.Weapon.ShowBulletPath", "Corvane.Weapon.BulletPathLifetime" and
# "Corvane.Weapon.EnableBulletCam" after setting one of them.
set -u
exe="$1"
gen="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QUILLFEN_GAME_ROOT="$work/game" QUILLFEN_USER_ROOT="$work/user"
export QUILLFEN_INSTANCE="weapons-$$"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$QUILLFEN_GAME_ROOT/bin" "$QUILLFEN_USER_ROOT" "$XDG_RUNTIME_DIR"
"$gen" "$QUILLFEN_GAME_ROOT" || { echo "FAIL: sample data"; exit 1; }
fail=0
need() { grep -q -- "$1" "$2" || { echo "FAIL: $3"; cat "$2"; fail=1; }; }
printf 'Corvane.Weapon.BulletPathLifetime 45\nListVars\n' >"$work/list.txt"
"$exe" -novid -fixedstep -frames=5 -exec="$work/list.txt" >"$work/out" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; cat "$work/out"; fail=1; }
need "^    Corvane.Weapon.ShowBulletPath" "$work/out" "ShowBulletPath is not listed"
need "^    Corvane.Weapon.BulletPathLifetime" "$work/out" "BulletPathLifetime is not listed"
need "^    Corvane.Weapon.EnableBulletCam" "$work/out" "EnableBulletCam is not listed"
exit $fail
