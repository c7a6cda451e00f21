#!/usr/bin/env bash
# End-to-end run of the player's weapons on the sample level: the rifle fires
# its magazine of five away from the soldiers, its bullets meet the level's
# wall behind; a press on the empty magazine clicks and fires nothing; R
# reloads it from the reserve; 2 takes the pistol, which fires. The same run
# twice prints the same lines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" weapons
{
  printf 'Corvane.TraceCombat 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 61 "the level loads"
  wait_lines 150 "the block of the spawn runs out"
  # The soldiers (and the one spawned) stand far off, beyond the reach of
  # the shots' noise: this run is the player's weapons alone.
  for who in 6000 6001 6003 10000001; do printf 'Corvane.Test.PlaceCharacter %s 0 0 300 0\n' "$who"; done
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 696 "the magazine, the click, the reload, the pistol"
  printf 'Corvane.Test.LocalPlayer\n'
} >"$work/run.txt"
cat >"$work/keys.txt" <<'KEYS'
# turn right towards the wall beside the body, five rifle shots, a sixth
# press on the empty magazine, R, a shot, 2, a
# pistol shot
600 mouse move 300 0
602 mouse move 300 0
620 mouse button left down
622 mouse button left up
690 mouse button left down
692 mouse button left up
760 mouse button left down
762 mouse button left up
830 mouse button left down
832 mouse button left up
900 mouse button left down
902 mouse button left up
970 mouse button left down
972 mouse button left up
1000 key down 0x52
1002 key up 0x52
1100 mouse button left down
1102 mouse button left up
1160 key down 0x32
1162 key up 0x32
1240 mouse button left down
1242 mouse button left up
1300 mouse button left down
1302 mouse button left up
KEYS
run() {
  "$exe" -novid -fixedstep -frames=1400 -exec="$work/run.txt" -input="$work/keys.txt" >"$1" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$1"; fail=1; }
}
# The player's weapon events in their order: each shot (weapon and rounds
# left), each empty click, each reload (rounds and reserve).
events() {
  sed -n 's/^Corvane.TraceCombat: shot by 6002 weapon \([0-9a-f]*\) .*, \([0-9]*\) rounds left$/shot \1 \2/p
          s/^Corvane.TraceCombat: empty click by 6002 weapon \([0-9a-f]*\)$/click \1/p
          s/^Corvane.TraceCombat: reload by 6002 weapon \([0-9a-f]*\), \(.*\)$/reload \1 \2/p' "$1" | tr '\n' ';'
}
rifle=06119dfb pistol=0001aad5
want="shot $rifle 4;shot $rifle 3;shot $rifle 2;shot $rifle 1;shot $rifle 0;click $rifle;"
want+="reload $rifle 5 rounds, 25 in reserve;shot $rifle 4;shot $pistol 7;shot $pistol 6;"
run "$work/one"
need "Game flow: mode 1 (in game)" "$work/one" "the level was not started"
got="$(events "$work/one")"
[ "$got" = "$want" ] || { echo "FAIL: the weapon events"; echo " want: $want"; echo " got:  $got"; fail=1; }
# Every bullet meets the wall beside the body (its face at x = 0.8, 2 m
# high, z -3 to 3), none of them a Character. A bullet the wall does not
# turn aside (the ricochet is a draw of the shared random numbers, which the
# lights' and models' visibility checks draw from too) goes through its
# 0.2 m and lands on the floor beyond it.
walls=$(grep -c '^Corvane.TraceCombat: bullet of 6002 meets the level at 0.8[0-9] -1.[0-9]* [0-2].[0-9]*$' "$work/one")
through=$(grep -c '^Corvane.TraceCombat: bullet of 6002 meets the level at 1.[0-9]* 0.00 [0-9.]*$' "$work/one")
[ "$walls" -ge 6 ] && [ $((walls + through)) -eq 8 ] ||
  { echo "FAIL: $walls of 8 bullets met the wall, $through went through it"; grep 'meets the level' "$work/one"; fail=1; }
if grep -q '^Corvane.TraceCombat: hit [0-9]* part [0-9]' "$work/one"; then
  echo "FAIL: a bullet hit a Character"; grep 'TraceCombat: hit' "$work/one"; fail=1
fi
run "$work/two"
lines() { grep '^Corvane\.' "$1"; }
diff <(lines "$work/one") <(lines "$work/two") >/dev/null ||
  { echo "FAIL: the same run printed other lines"; diff <(lines "$work/one") <(lines "$work/two"); fail=1; }
exit $fail
