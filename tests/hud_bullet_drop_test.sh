#!/usr/bin/env bash
# End-to-end run of the bullet-drop marker through the rifle's scope on the
# sample level: the program ($1) on the sample game root made by the
# sample-data generator ($2), its frames probed by the PNG probe ($3). The
# player raises the scope (right button) at a soldier 15 m ahead and holds
# his breath (F): the marker shows ("Qel.HUD.ShowBulletDropMarker") where
# the round would land, a magenta square of a fiftieth of the frame's
# height on the soldier at the cross (960, 542 of the 1920 x 1080 frame),
# not behind anything. Two runs give the same frame.
# Without F (breath not held) no marker shows. With the marker forced
# ("Qel.HUD.AlwaysShowBulletDropMarker 1") but the soldier gone, the round
# would meet nothing within the rifle's range: no impact point, no marker.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hudbulletdrop
play() {  # the soldier's command, then extra lines
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 205 "the level loads and plays"
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6001
  printf '%s\n' "$1" "${@:2}"
  wait_lines 80 "the scope comes up"
  printf 'Player.InScope\nQel.HUD.ShowBulletDropMarker\nQel.HUD.BulletDropMarkerObscured\n'
}
play 'Corvane.Test.PlaceCharacter 6003 0 0 15 0' >"$work/aim.txt"
play 'Corvane.Test.KillCharacter 6003' 'Qel.HUD.AlwaysShowBulletDropMarker 1' >"$work/empty.txt"
printf '650 mouse button right down\n670 key down 0x46\n671 key up 0x46\n' >"$work/breath_keys"
printf '650 mouse button right down\n' >"$work/scope_keys"
run() {  # name script keys
  (cd "$work" && "$exe" -novid -fixedstep -frames=$(($(wc -l <"$work/$2") + 1)) -exec="$work/$2" -input="$work/$3" \
    -shot="$work/$1.png") >"$work/$1" 2>&1 || { echo "FAIL: run $1 exit code"; tail -20 "$work/$1"; fail=1; }
}
run breath aim.txt breath_keys
run again aim.txt breath_keys
run held aim.txt scope_keys
run empty empty.txt breath_keys
answers() { grep -E '^(Player.InScope|Qel.HUD.(ShowBulletDropMarker|BulletDropMarkerObscured)):' "$1" | sed 's/.*: //' | tr '\n' ' '; }
[ "$(answers "$work/breath")" = "true true false " ] ||
  { echo "FAIL: the held breath shows no marker ($(answers "$work/breath"))"; fail=1; }
[ "$(answers "$work/held")" = "true false false " ] ||
  { echo "FAIL: a marker without the held breath ($(answers "$work/held"))"; fail=1; }
[ "$(answers "$work/empty")" = "true false false " ] ||
  { echo "FAIL: a marker without an impact point ($(answers "$work/empty"))"; fail=1; }
# Magenta: red and blue high, green low.
magenta() { "$probe" "$1" "${@:2}" mean | awk '{ exit !($3 > 200 && $5 > 200 && $4 < 60) }'; }
magenta "$work/breath.png" 952 534 968 550 ||
  { echo "FAIL: no marker at the cross ($("$probe" "$work/breath.png" 952 534 968 550 mean))"; fail=1; }
! magenta "$work/breath.png" 952 560 968 576 || { echo "FAIL: the marker is larger than its square"; fail=1; }
for run in held empty; do
  ! magenta "$work/$run.png" 952 534 968 550 || { echo "FAIL: $run: a marker is drawn"; fail=1; }
done
cmp -s "$work/breath.png" "$work/again.png" || { echo "FAIL: two runs differ"; fail=1; }
[ $fail -eq 0 ] && echo "bullet drop: the held breath through the scope shows the marker where the round lands"
exit $fail
