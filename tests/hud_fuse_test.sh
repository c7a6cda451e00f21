#!/usr/bin/env bash
# End-to-end run of the HUD's grenade fuse on the sample level: the program
# ($1) on the sample game root made by the sample-data generator ($2), its
# shots read by the PNG probe ($3). The player takes the loadout's grenade
# (G), turns towards soldier 6001 and holds the throw key (T): the body
# plays the grenade's raise, then its cook while the key is held, and
# "Corvane.HUD.ShowGrenadeIndicator" counts the fuse's whole seconds down
# from 2 to 1 while the "hud" page's fuse square is lit, and the weapons
# display wakes. Let go, the
# grenade flies with the fuse the cook left, the read-out goes to 0 and the
# square dark, and its blast kills the soldier. Two runs alike.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hudfuse
fuse() { printf 'Corvane.HUD.ShowGrenadeIndicator\nQel.HUD.DisplayWeaponsAndAmmo\n'; }
{
  printf 'Corvane.TraceCombat 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 240 "the level loads and plays, the grenade is taken"
  fuse
  wait_lines 57 "the throw key held: the raise"
  fuse
  wait_lines 19 "the cook"
  fuse
  wait_lines 19 "the cook"
  fuse
  wait_lines 19 "the cook"
  fuse
  wait_lines 29 "the grenade let go"
  fuse
} >"$work/play.txt"
cat >"$work/keys.txt" <<'KEYS'
# take the grenade, turn towards soldier 6001, hold the throw key
620 key down 0x47
622 key up 0x47
640 mouse move -300 0
642 mouse move -300 0
660 key down 0x54
780 key up 0x54
KEYS
fuses() { grep -A1 -E '^> (Corvane\.HUD\.ShowGrenadeIndicator|Qel\.HUD\.DisplayWeaponsAndAmmo)' "$1" | grep -v -E '^(--|> )'; }
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=1000 -exec="$work/play.txt" -input="$work/keys.txt" \
    -shot="$work/after_$run.png") >"$work/play_$run" 2>&1 || { echo "FAIL: exit code of run $run"; cat "$work/play_$run"; fail=1; }
done
(cd "$work" && "$exe" -novid -fixedstep -frames=740 -exec="$work/play.txt" -input="$work/keys.txt" \
  -shot="$work/cook.png") >"$work/cut" 2>&1 || { echo "FAIL: exit code of the cut run"; fail=1; }
# The fuse's whole seconds, and the weapons display woken by the cook (and
# held after the throw).
for f in 0:false 2:true 1:true 1:true 1:true 0:true; do
  printf 'Corvane.HUD.ShowGrenadeIndicator: %s\nQel.HUD.DisplayWeaponsAndAmmo: %s\n' "${f%%:*}" "${f#*:}"
done >"$work/want"
fuses "$work/play_a" | cmp -s "$work/want" - ||
  { echo "FAIL: the fuse read-out"; fuses "$work/play_a" | diff "$work/want" -; fail=1; }
# The grenade leaves the hand with the fuse the cook left (under 2 s of its
# 2.5), explodes and its blast kills soldier 6001.
thrown="$(grep '^Corvane.TraceCombat: projectile [0-9]* thrown by 6002' "$work/play_a")"
[ "$(printf '%s\n' "$thrown" | grep -c .)" -eq 1 ] || { echo "FAIL: not one grenade thrown"; cat "$work/play_a"; fail=1; }
left="$(printf '%s\n' "$thrown" | sed -n 's/.*fuse \([0-9.]*\)$/\1/p')"
awk -v f="$left" 'BEGIN { exit !(f > 0.5 && f < 2.0) }' || { echo "FAIL: the grenade left with fuse $left"; fail=1; }
grenade="$(printf '%s\n' "$thrown" | sed -n 's/^Corvane.TraceCombat: projectile \([0-9]*\) thrown.*/\1/p')"
need "^Corvane.TraceCombat: projectile $grenade of 6002 explodes at" "$work/play_a" "the grenade did not explode"
need "^Corvane.TraceCombat: death of 6001 by $grenade" "$work/play_a" "the blast did not kill soldier 6001"
lines() { grep '^Corvane\.' "$1"; }
diff <(lines "$work/play_a") <(lines "$work/play_b") >/dev/null ||
  { echo "FAIL: the same run printed other lines"; diff <(lines "$work/play_a") <(lines "$work/play_b"); fail=1; }
# The fuse square (1180..1240 x 210..250 of 1280 x 720, inside) lit while
# cooking, dark once thrown.
square() { "$probe" "$1" 1776 321 1854 369 mean | cut -d' ' -f3-; }
# The square is red (0xFFC02020 as the frame shows it).
[ "$(square "$work/cook.png")" = "225 99 99" ] || { echo "FAIL: the fuse square is not lit while cooking ($(square "$work/cook.png"))"; fail=1; }
[ "$(square "$work/after_a.png")" != "225 99 99" ] || { echo "FAIL: the fuse square is lit after the throw"; fail=1; }
exit $fail
