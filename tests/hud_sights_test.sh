#!/usr/bin/env bash
# End-to-end run of what the HUD shows of a fight and through the sights on
# the sample level: the program ($1) on the sample game root made by the
# sample-data generator ($2), its frames probed by the PNG probe ($3).
# - A soldier's hit on the player (the test hook's hit through the
#   Character's damage step) takes his Character from 80 to 20: the health
#   read-out falls to 0.25 and the health gauge's red bar to a quarter of
#   its length; the hit came from his left, so the damage arc shows on the
#   left of the frame, and the hit band lights the top edge. From his right
#   with 20: 0.75, three quarters of the bar, the arc on the right. The
#   panel is green and the bar red.
# - Aiming the pistol down its sights (right button) shows the reticule
#   ("Corvane.HUD.ShowAimReticule" and "Corvane.HUD.FadeReticuleOnWeaponUse"
#   set, the cross lit in the frame's middle); letting go hides it; a frame
#   without aiming has no cross.
# - Through the rifle's scope a soldier ahead shows in the clear circle:
#   the frame's corners are black, the sky inside the circle is lit, the
#   soldier is dark against it, and no band crosses the view.
# - A tagged soldier's info rows answer their texts (class, awareness,
#   distance), and the frame it appears in draws its label under the tag.
# - The quit question shows its text in the message box, and no text the
#   HUD or the menus ask for is missing ("Text: no text").
# Two runs of the hit print the same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hudsights
mean() { "$probe" "$1" "${@:2}" mean | cut -d' ' -f3-; }
# Whether a patch's mean is red, green, blue or yellow: its channel clearly
# above the others.
is() {
  local what="$1" r g b
  read -r r g b <<<"$(mean "${@:2}")"
  case "$what" in
    red) [ "$r" -gt $((g + 80)) ] && [ "$r" -gt $((b + 80)) ] ;;
    green) [ "$g" -gt $((r + 60)) ] && [ "$g" -gt $((b + 40)) ] ;;
    yellow) [ "$r" -gt 200 ] && [ "$g" -gt 180 ] && [ "$b" -lt 150 ] ;;
    black) [ "$r" -lt 8 ] && [ "$g" -lt 8 ] && [ "$b" -lt 8 ] ;;
  esac
}
# The lit length of the health gauge (1100..1240 x 180..190 of the 1280 x
# 720 page, 1650..1860 x 270..285 of the frame), in pixels, by 5-pixel
# columns.
bar() {
  local n=0 x
  for x in $(seq 1650 5 1855); do is red "$1" "$x" 274 $((x + 5)) 282 && n=$((n + 5)); done
  echo "$n"
}
start() {
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 205 "the level loads and plays"
}
answers() { grep -A1 -E '^> (Qel|Corvane)\.HUD' "$1" | grep -v -E '^(--|> )'; }
run() {  # name frames [keys]
  local input=()
  [ -n "${3:-}" ] && input=(-input="$work/$3")
  (cd "$work" && "$exe" -novid -fixedstep -frames="$2" -exec="$work/$1.txt" "${input[@]}" -shot="$work/$1.png") \
    >"$work/$1" 2>&1 || { echo "FAIL: run $1 exit code"; tail -20 "$work/$1"; fail=1; }
  ! grep -q '^Text: no text' "$work/$1" || { echo "FAIL: $1: texts missing"; grep '^Text:' "$work/$1"; fail=1; }
}

# The hits: the other soldiers fall first (their fire would hurt him too);
# the attacker lives, so that his body stands where he is placed.
hit() {  # side-x amount
  start
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6003
  printf 'Corvane.Test.PlaceCharacter 6001 %s 0 0\n' "$1"
  wait_lines 5 "the attacker stands"
  printf 'Qel.HUD.RemainingHealth\nCorvane.Test.HitCharacter 6002 6001 %s\n' "$2"
  wait_lines 1 "the hit reaches the body"
  printf 'Qel.HUD.RemainingHealth\nQel.HUD.IsPlayerHitScope\n'
  wait_lines 3 "the frame"
}
hit -6 60 >"$work/left.txt"
cp "$work/left.txt" "$work/again.txt"
hit 6 20 >"$work/right.txt"
for r in left again right; do run "$r" 628; done
printf '%s\n' 'Qel.HUD.RemainingHealth: 1.000000' 'Qel.HUD.RemainingHealth: 0.250000' 'Qel.HUD.IsPlayerHitScope: true' \
  >"$work/want_left"
answers "$work/left" | cmp -s - "$work/want_left" || { echo "FAIL: the health read-out"; answers "$work/left"; fail=1; }
need '^Corvane.Test.HitCharacter: character 6002 health 20.0 after 60.0 from 6001$' "$work/left" "the Character's 80 -> 20"
need '^HUD: hit by 6001 from 3.14 rad$' "$work/left" "the hit from the left"
# From straight ahead, within a degree: the view he faces by comes from his
# eyes, a hair off the way the body faces.
need '^HUD: hit by 6001 from -*0.0[0-2] rad$' "$work/right" "the hit from the right"
need '^Qel.HUD.RemainingHealth: 0.750000$' "$work/right" "the read-out of 60 of 80"
cmp -s <(answers "$work/left"; grep '^HUD: hit' "$work/left") <(answers "$work/again"; grep '^HUD: hit' "$work/again") ||
  { echo "FAIL: two hit runs differ"; fail=1; }
# The bar: 210 pixels at full health (the aiming run below), a quarter and
# three quarters of it after the hits (a column either side).
left_bar=$(bar "$work/left.png")
right_bar=$(bar "$work/right.png")
[ "$left_bar" -ge 45 ] && [ "$left_bar" -le 60 ] || { echo "FAIL: the bar at 20 of 80 is $left_bar px, not 52"; fail=1; }
[ "$right_bar" -ge 150 ] && [ "$right_bar" -le 165 ] || { echo "FAIL: the bar at 60 of 80 is $right_bar px, not 157"; fail=1; }
# The arc: 264 pixels left or right of the frame's middle.
is red "$work/left.png" 686 530 706 550 || { echo "FAIL: no arc on the left ($(mean "$work/left.png" 686 530 706 550))"; fail=1; }
! is red "$work/left.png" 1214 530 1234 550 || { echo "FAIL: an arc on the right after a hit from the left"; fail=1; }
is red "$work/right.png" 1214 530 1234 550 || { echo "FAIL: no arc on the right ($(mean "$work/right.png" 1214 530 1234 550))"; fail=1; }
! is red "$work/right.png" 686 530 706 550 || { echo "FAIL: an arc on the left after a hit from the right"; fail=1; }
is red "$work/left.png" 0 0 1920 10 || { echo "FAIL: the hit band is not lit ($(mean "$work/left.png" 0 0 1920 10))"; fail=1; }
is green "$work/left.png" 1670 60 1840 120 || { echo "FAIL: the panel is not green ($(mean "$work/left.png" 1670 60 1840 120))"; fail=1; }
! is yellow "$work/left.png" 935 537 985 543 || { echo "FAIL: a reticule without aiming"; fail=1; }

# Aiming the pistol (key 2) down its sights, the right button held.
{
  start
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6003
  wait_lines 60 "the pistol comes up"
  for i in $(seq 1 14); do
    printf 'Corvane.HUD.ShowAimReticule\nCorvane.HUD.FadeReticuleOnWeaponUse\n'
    wait_lines 10 "aiming"
  done
} >"$work/aim.txt"
printf '640 key down 0x32\n642 key up 0x32\n700 mouse button right down\n760 mouse button right up\n' >"$work/aim_keys"
run aim 745 aim_keys
cp "$work/aim.txt" "$work/aimed.txt"
run aimed 840 aim_keys
phases=$(answers "$work/aimed" | paste - - | awk '{ p = $2 == "true" && $4 == "true" ? "shown" : $2 == "false" && $4 == "false" ? "hidden" : "odd"; if (p != last) print p; last = p }' | paste -s -d' ')
[ "$phases" = "hidden shown hidden" ] || { echo "FAIL: the reticule's switches ($phases)"; answers "$work/aimed"; fail=1; }
is yellow "$work/aim.png" 935 537 985 543 || { echo "FAIL: no reticule while aiming ($(mean "$work/aim.png" 935 537 985 543))"; fail=1; }
full=$(bar "$work/aim.png")
[ "$full" -ge 205 ] || { echo "FAIL: the bar at full health is $full px"; fail=1; }

# Through the rifle's scope at a soldier 15 m ahead.
{
  start
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6001
  printf 'Corvane.Test.PlaceCharacter 6003 0 0 15 0\n'
  wait_lines 80 "the scope comes up"
  printf 'Player.InScope\n'
} >"$work/scope.txt"
printf '650 mouse button right down\n' >"$work/scope_keys"
run scope 700 scope_keys
need '^Player.InScope: true$' "$work/scope" "the scope page"
is black "$work/scope.png" 0 0 200 200 || { echo "FAIL: the scope's surround is not black"; fail=1; }
is black "$work/scope.png" 1720 880 1920 1080 || { echo "FAIL: the scope's surround is not black"; fail=1; }
read -r r g b <<<"$(mean "$work/scope.png" 1140 370 1180 410)"
[ $((r + g + b)) -gt 300 ] && [ $((r + g + b)) -lt 720 ] || { echo "FAIL: the circle's sky ($r $g $b)"; fail=1; }
read -r r g b <<<"$(mean "$work/scope.png" 880 700 940 760)"
[ $((r + g + b)) -lt 150 ] || { echo "FAIL: no soldier in the circle ($r $g $b)"; fail=1; }
read -r r g b <<<"$(mean "$work/scope.png" 100 470 1800 620)"
[ "$r" -lt 200 ] && [ "$g" -lt 200 ] && [ "$b" -lt 200 ] || { echo "FAIL: a band across the scope ($r $g $b)"; fail=1; }

# A tag's rows and its label in the frame it appears in, then the quit
# question.
{
  start
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6001
  printf 'Corvane.Test.PlaceCharacter 6003 2 0 12 0\n'
  wait_lines 10 "the soldier stands"
  printf 'Corvane.Test.TagCharacter 6003\nCorvane.Test.ListTagMarkers\n'
  wait_lines 10 "the tag shows"
  printf 'Core.OnQuitPressed\n'
  wait_lines 10 "the question"
} >"$work/tag.txt"
run tag 645
grep -A5 '^marker 6003 state 0 on screen' "$work/tag" | sed -n '2,6p' >"$work/rows"
printf '%s\n' RIFLEMAN 'KAR98 RIFLE' '' UNAWARE '14 M' >"$work/want_rows"
cmp -s "$work/rows" "$work/want_rows" || { echo "FAIL: the tag's rows"; cat "$work/rows"; fail=1; }
cp "$work/tag.txt" "$work/appear.txt"
run appear 619
[ "$(mean "$work/appear.png" 1062 527 1076 532)" = "255 255 255" ] ||
  { echo "FAIL: no label under the appearing tag ($(mean "$work/appear.png" 1062 527 1076 532))"; fail=1; }
# The question's text ("QUIT TO THE MAIN MENU?") lights its line over the
# dialog's plate, where the plate is empty (right of its buttons).
read -r r g b <<<"$(mean "$work/tag.png" 360 455 860 490)"
read -r r0 g0 b0 <<<"$(mean "$work/tag.png" 1290 600 1590 700)"
[ $((r + g + b)) -gt $((r0 + g0 + b0 + 30)) ] || { echo "FAIL: the question's text ($r $g $b over $r0 $g0 $b0)"; fail=1; }
[ $fail -eq 0 ] && echo "hud sights: health, arcs, reticule, scope, tag rows and the question show"
exit $fail
