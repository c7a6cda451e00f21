#!/usr/bin/env bash
# End-to-end run of the reticule over a body under the player's aim on the
# sample level: the program ($1) on the sample game root made by the
# sample-data generator ($2), its frames probed by the PNG probe ($3).
# The player stands with his arms down (no aiming) and his view level:
# - a soldier placed 12 m ahead stands under the aim ray, so the body's aim
#   target is set and the HUD shows the reticule ("Corvane.HUD.ShowAimReticule"
#   true, "Corvane.HUD.FadeReticuleOnWeaponUse" false: the reticule of a
#   target, not of a raised weapon) and the frame's middle has its cross;
# - the same soldier 7 m to the left of the aim, in sight: no reticule, no cross;
# - the soldier ahead killed: a dead body is no target, the cross goes.
# Two runs of the first case print the same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hud_aim_target
# The cross (yellow, the frame's middle) and its lines.
cross() {
  local r g b
  read -r r g b <<<"$("$probe" "$1" 935 537 985 543 mean | cut -d' ' -f3-)"
  [ "$r" -gt 200 ] && [ "$g" -gt 180 ] && [ "$b" -lt 150 ]
}
answers() { grep -A1 -E '^> Corvane\.HUD\.(ShowAimReticule|FadeReticuleOnWeaponUse)' "$1" | grep -v -E '^(--|> )'; }
play() {  # x z [then]
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 205 "the level loads and plays"
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6001
  printf 'Corvane.Test.PlaceCharacter 6003 %s 0 %s 180\n' "$1" "$2"
  wait_lines 20 "the soldier stands"
  [ -n "${3:-}" ] && { printf '%s\n' "$3"; wait_lines 20 "it takes effect"; }
  printf 'Corvane.HUD.ShowAimReticule\nCorvane.HUD.FadeReticuleOnWeaponUse\n'
  wait_lines 2 "the frame"
}
run() {  # name
  local n
  n=$(wc -l <"$work/$1.txt")
  (cd "$work" && "$exe" -novid -fixedstep -frames="$n" -exec="$work/$1.txt" -shot="$work/$1.png") >"$work/$1" 2>&1 ||
    { echo "FAIL: run $1 exit code"; tail -20 "$work/$1"; fail=1; }
}
play 0 12 >"$work/ahead.txt"
cp "$work/ahead.txt" "$work/again.txt"
play -7 12 >"$work/aside.txt"
play 0 12 'Corvane.Test.KillCharacter 6003' >"$work/dead.txt"
for r in ahead again aside dead; do run "$r"; done
need '^Corvane.Test.PlaceCharacter: character 6003 at (0.00 ' "$work/ahead" "the soldier is not placed ahead"
printf '%s\n' 'Corvane.HUD.ShowAimReticule: true' 'Corvane.HUD.FadeReticuleOnWeaponUse: false' >"$work/want_target"
printf '%s\n' 'Corvane.HUD.ShowAimReticule: false' 'Corvane.HUD.FadeReticuleOnWeaponUse: false' >"$work/want_none"
answers "$work/ahead" | cmp -s - "$work/want_target" || { echo "FAIL: no reticule over the soldier ahead"; answers "$work/ahead"; fail=1; }
answers "$work/aside" | cmp -s - "$work/want_none" || { echo "FAIL: a reticule with the soldier aside"; answers "$work/aside"; fail=1; }
answers "$work/dead" | cmp -s - "$work/want_none" || { echo "FAIL: a reticule over the dead soldier"; answers "$work/dead"; fail=1; }
cross "$work/ahead.png" || { echo "FAIL: no cross over the soldier ahead"; fail=1; }
! cross "$work/aside.png" || { echo "FAIL: a cross with the soldier aside"; fail=1; }
! cross "$work/dead.png" || { echo "FAIL: a cross over the dead soldier"; fail=1; }
cmp -s <(grep -E '^(Corvane|Qel)\.' "$work/ahead") <(grep -E '^(Corvane|Qel)\.' "$work/again") ||
  { echo "FAIL: two runs differ"; fail=1; }
[ $fail -eq 0 ] && echo "hud aim target: the reticule shows over the soldier under the aim, not beside him nor once he is dead"
exit $fail
