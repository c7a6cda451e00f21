#!/usr/bin/env bash
# End-to-end run of a grenade: the program ($1) on the sample game root made
# by the sample-data generator ($2) starts the sample level; the player
# takes the loadout's grenade (G), turns the view towards soldier 6001,
# raises and cooks it while the throw key (T) is held and throws it when the
# key is let go; the combat trace prints its flight from the hand, its
# landing near the soldier and its blast, which kills him. The rifle goes
# out of his hands while he holds the grenade: a press of the fire button
# while he cooks it fires nothing, and once the throw is done he takes the
# rifle back and its next press fires it. The same run twice prints the
# same lines. Cooked a while longer, the grenade's throw arc shows its
# predicted flight: a cyan line from his hand up past the crosshair and
# down towards the soldier.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" grenade
{
  printf 'Corvane.TraceCombat 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 61 "the level loads"
  wait_lines 150 "the block of the spawn runs out"
  printf 'Corvane.Test.LocalPlayer\n'
} >"$work/throw.txt"
cat >"$work/keys.txt" <<'KEYS'
# take the grenade, turn towards soldier 6001 and throw
620 key down 0x47
622 key up 0x47
640 mouse move -300 0
642 mouse move -300 0
660 key down 0x54
680 mouse button left down
682 mouse button left up
700 key up 0x54
870 mouse button left down
872 mouse button left up
KEYS
run() {
  "$exe" -novid -fixedstep -frames=900 -exec="$work/throw.txt" -input="$work/keys.txt" >"$1" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$1"; fail=1; }
}
run "$work/one"
# One grenade leaves the player's hand (the muzzle point before the body,
# turned with him towards the soldier) forwards and up, with the fuse the
# cook left.
[ "$(grep -c '^Corvane.TraceCombat: projectile [0-9]* thrown by 6002' "$work/one")" -eq 1 ] ||
  { echo "FAIL: not one grenade thrown"; cat "$work/one"; fail=1; }
need "^Corvane.TraceCombat: projectile [0-9]* thrown by 6002 from -0.05 -1.50 0.73 at -[0-9.]* -[0-9.]* [0-9.]*, fuse [0-9.]*" \
  "$work/one" "the grenade did not leave the hand forwards and up"
grenade="$(sed -n 's/^Corvane.TraceCombat: projectile \([0-9]*\) thrown by 6002.*/\1/p' "$work/one" | head -1)"
# It lands a few metres before soldier 6001 (at -4 0 12), explodes there at
# the end of its fuse, and the blast kills him.
grep "^Corvane.TraceCombat: projectile $grenade lands at" "$work/one" | awk '
  { x = $6 + 0; z = $8 + 0; if (!((x + 4) * (x + 4) + (z - 12) * (z - 12) < 16)) { print "FAIL: the grenade landed at " x " " z; exit 1 } n++ }
  END { if (n != 1) { print "FAIL: the grenade did not land"; exit 1 } }' || fail=1
need "^Corvane.TraceCombat: projectile $grenade of 6002 explodes at" "$work/one" "the grenade did not explode"
need "^Corvane.TraceCombat: hit 6001 part -1 damage [0-9.]* health 0.0" "$work/one" "the blast did not hit soldier 6001"
need "^Corvane.TraceCombat: death of 6001 by $grenade" "$work/one" "the blast did not kill soldier 6001"
# The order: thrown, landed, exploded, then the hit.
order="$(grep -n "projectile $grenade \(thrown\|lands\|of 6002 explodes\)\|hit 6001 part -1 damage [0-9.]* health 0.0" "$work/one" |
  sed 's/:.*projectile [0-9]* \([a-z]*\).*/ \1/; s/:.*hit 6001.*/ hit/' | awk '{ print $2 }' | tr '\n' ' ')"
[ "$order" = "thrown lands of hit " ] || { echo "FAIL: the grenade's events out of order: $order"; fail=1; }
# The rifle (06119dfb) is put away as the grenade is raised and taken back
# after the throw; the fire press while he cooks fires nothing, the one after
# the throw fires the rifle.
rifle=06119dfb
hands="$(grep -E "^Corvane.TraceCombat: (6002 (puts|takes) weapon $rifle|projectile $grenade thrown by 6002|shot by 6002 weapon $rifle)" \
  "$work/one" | sed -E 's/^Corvane.TraceCombat: //; s/ from .*//; s/projectile [0-9]+ thrown by 6002/thrown/' | tr '\n' '|')"
[ "$hands" = "6002 puts weapon $rifle away (state 3 to 0)|thrown|6002 takes weapon $rifle back (state 0 to 1)|shot by 6002 weapon $rifle|" ] ||
  { echo "FAIL: the rifle in hand around the throw: $hands"; fail=1; }
run "$work/two"
lines() { grep '^Corvane\.' "$1"; }
diff <(lines "$work/one") <(lines "$work/two") >/dev/null ||
  { echo "FAIL: the same run printed other lines"; diff <(lines "$work/one") <(lines "$work/two"); fail=1; }
# The arc: the throw key held to frame 745, the picture of frame 735 (the
# arc has faded in most of its second); near the top of its rise, over the
# soldier's dark body, and on its fall, over the sand, its pixels are the
# line's cyan (blue and green far over red).
sed 's/^700 key up 0x54$/745 key up 0x54/' "$work/keys.txt" >"$work/arc-keys.txt"
"$exe" -novid -fixedstep -frames=735 -exec="$work/throw.txt" -input="$work/arc-keys.txt" -shot="$work/arc.png" >"$work/arc" 2>&1 ||
  { echo "FAIL: arc run exit code"; tail -20 "$work/arc"; fail=1; }
for box in "937 575 945 585" "918 735 926 745"; do
  read -r r g b < <("$probe" "$work/arc.png" $box mean | cut -d' ' -f3-)
  echo "throw arc at $box: $r $g $b"
  [ "$b" -gt $((r + 80)) ] && [ "$g" -gt $((r + 60)) ] || { echo "FAIL: no throw arc drawn at $box ($r $g $b)"; fail=1; }
done
exit $fail
