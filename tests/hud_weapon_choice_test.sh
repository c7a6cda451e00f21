#!/usr/bin/env bash
# End-to-end run of the HUD's weapon choice on the sample level: the program
# ($1) on the sample game root made by the sample-data generator ($2), its
# shots read by the PNG probe ($3). The rifle key ("1") chooses the rifle:
# the weapons display wakes, the selection wheel shows for 2 s with the
# rifle's place lit (the wheel's first place on the "hud" page) and the
# other two places dark; the rifle's pressed modifier holds only while the
# choice is pending. Beside each place "Qel.HUD.RenderWeaponInSlot" draws
# the image of the body's weapon of its class: the rifle's (orange), the
# pistol's (blue) and, with no third weapon, the empty place's (grey).
# Without the key no wheel shows. Under the health gauge "Qel.HUD.ItemImage"
# fills the item row with the held item's picture: the grenade's (purple).
# Two runs alike.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hudweapon
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 300 "the level loads and plays"
  printf 'Qel.HUD.DisplayPetalGraph\n'
  wait_lines 20 "the rifle key"
  printf 'Qel.HUD.DisplayPetalGraph\nQel.HUD.RiflePressedModifier\nQel.HUD.DisplayWeaponsAndAmmo\n'
  wait_lines 130 "the wheel's 2 s"
  printf 'Qel.HUD.DisplayPetalGraph\n'
} >"$work/play.txt"
printf '%s\n' '710 key down 0x31' '712 key up 0x31' >"$work/keys.txt"
answers() { grep -A1 -E '^> Qel\.HUD' "$1" | grep -v -E '^(--|> )'; }
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=730 -exec="$work/play.txt" -input="$work/keys.txt" \
    -shot="$work/wheel_$run.png") >"$work/cut_$run" 2>&1 || { echo "FAIL: exit code of the cut run $run"; fail=1; }
done
(cd "$work" && "$exe" -novid -fixedstep -frames=880 -exec="$work/play.txt" -input="$work/keys.txt") >"$work/play" 2>&1 ||
  { echo "FAIL: exit code of the whole run"; fail=1; }
(cd "$work" && "$exe" -novid -fixedstep -frames=730 -exec="$work/play.txt" -shot="$work/none.png") >"$work/none" 2>&1 ||
  { echo "FAIL: exit code of the run without the key"; fail=1; }
printf '%s\n' 'Qel.HUD.DisplayPetalGraph: false' 'Qel.HUD.DisplayPetalGraph: true' 'Qel.HUD.RiflePressedModifier: false' \
  'Qel.HUD.DisplayWeaponsAndAmmo: true' 'Qel.HUD.DisplayPetalGraph: false' >"$work/want"
answers "$work/play" | cmp -s "$work/want" - || { echo "FAIL: the wheel's variables"; answers "$work/play" | diff "$work/want" -; fail=1; }
# The wheel's places on the 1920 x 1080 shot (the page's 1280 x 720 at 1.5):
# the mean of each place's square (its inner part).
place() { "$probe" "$1" 66 $((453 + 75 * $2)) 114 $((507 + 75 * $2)) mean | cut -d' ' -f3-; }
# A lit place is yellow (0xFFFFD000).
lit() { read -r r g b <<<"$1"; [ "$r" -ge 240 ] && [ "$g" -ge 200 ] && [ "$b" -le 60 ]; }
lit "$(place "$work/wheel_a.png" 0)" || { echo "FAIL: the rifle's place is not lit: $(place "$work/wheel_a.png" 0)"; fail=1; }
for k in 1 2; do
  lit "$(place "$work/wheel_a.png" $k)" && { echo "FAIL: the wheel's place $k is lit"; fail=1; }
done
lit "$(place "$work/none.png" 0)" && { echo "FAIL: the wheel shows without a choice"; fail=1; }
# The weapon images right of the places (page x 90..170): mean colours.
image() { "$probe" "$1" 150 $((460 + 75 * $2)) 240 $((500 + 75 * $2)) mean | cut -d' ' -f3-; }
near() { read -r r g b <<<"$1"; [ $((r - $2)) -le 40 ] && [ $(($2 - r)) -le 40 ] && [ $((g - $3)) -le 40 ] &&
  [ $(($3 - g)) -le 40 ] && [ $((b - $4)) -le 40 ] && [ $(($4 - b)) -le 40 ]; }
near "$(image "$work/wheel_a.png" 0)" 255 183 0 || { echo "FAIL: the rifle's image: $(image "$work/wheel_a.png" 0)"; fail=1; }
near "$(image "$work/wheel_a.png" 1)" 0 224 255 || { echo "FAIL: the pistol's image: $(image "$work/wheel_a.png" 1)"; fail=1; }
near "$(image "$work/wheel_a.png" 2)" 160 160 160 || { echo "FAIL: the empty place's image: $(image "$work/wheel_a.png" 2)"; fail=1; }
near "$(image "$work/none.png" 0)" 255 183 0 && { echo "FAIL: the rifle's image shows without the wheel"; fail=1; }
# The item row under the health gauge (page 1100..1164 x 205..237): the
# held item's picture, the loadout's grenade (purple), in every run.
item() { "$probe" "$1" 1656 312 1740 350 mean | cut -d' ' -f3-; }
for run in wheel_a none; do
  near "$(item "$work/$run.png")" 202 133 244 || { echo "FAIL: $run: the grenade's picture: $(item "$work/$run.png")"; fail=1; }
done
cmp -s "$work/wheel_a.png" "$work/wheel_b.png" || { echo "FAIL: two runs drew different frames"; fail=1; }
[ $fail -eq 0 ] && echo "hud weapon choice: the rifle key lights the rifle's place on the wheel for 2 s, beside each place its weapon's image"
exit $fail
