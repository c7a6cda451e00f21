#!/usr/bin/env bash
# End-to-end run of the network game on one machine: the program ($1) on
# the sample game root made by the sample-data generator ($2) prints the
# network statistics in the front end (its network game holds the local
# player it announced once its scene loaded), starts the sample level
# (the network game begun with its one local player), throws the
# loadout's grenade at soldier 6001, whose blast reaches the server's
# handling as area-damage requests and kills him, and prints the
# statistics again: one player, no latency, no loss. The same run twice
# prints the same lines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" netgame
{
  printf 'Corvane.TraceCombat 1\n'
  wait_lines 399 "start-up waits"
  printf 'Network.Stats.ShowSummmaryInConsole\n'
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 61 "the level loads"
  wait_lines 150 "the block of the spawn runs out"
  wait_lines 300 "the grenade flies and bursts"
  printf 'Network.Stats.ShowSummmaryInConsole\n'
} >"$work/lines.txt"
cat >"$work/keys.txt" <<'KEYS'
# take the grenade, turn towards soldier 6001, raise it and throw it
# after a short cook (a longer one lets its box graze the wall beside the
# player)
620 key down 0x47
622 key up 0x47
640 mouse move -300 0
642 mouse move -300 0
660 key down 0x54
690 key up 0x54
KEYS
run() {
  "$exe" -novid -fixedstep -frames=1000 -exec="$work/lines.txt" -input="$work/keys.txt" >"$1" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$1"; fail=1; }
}
run "$work/one"
# Two statistics blocks: the front end's game and the level's, one player each.
[ "$(grep -c '^- NETSTATS                                            -$' "$work/one")" -eq 2 ] ||
  { echo "FAIL: not two statistics blocks"; cat "$work/one"; fail=1; }
players="$(sed -n 's/^- Players       : \([0-9]*\)$/\1/p' "$work/one" | tr '\n' ' ')"
[ "$players" = "1 1 " ] || { echo "FAIL: the players counted were $players"; cat "$work/one"; fail=1; }
[ "$(grep -c '^- Latency       : 0 ms\.$' "$work/one")" -eq 2 ] || { echo "FAIL: latency on one machine"; fail=1; }
[ "$(grep -c '^- Loss          : 0\.0 %\.$' "$work/one")" -eq 2 ] || { echo "FAIL: loss on one machine"; fail=1; }
need '^- Sending       : 0 (max 0) bytes/sec\.$' "$work/one" "nothing is sent from one machine"
# The grenade's blast goes to the server as area-damage requests, handled
# there: the soldier takes the hit and dies of it.
grenade="$(sed -n 's/^Corvane.TraceCombat: projectile \([0-9]*\) thrown by 6002.*/\1/p' "$work/one" | head -1)"
[ -n "$grenade" ] || { echo "FAIL: no grenade thrown"; cat "$work/one"; fail=1; }
need "^Corvane.TraceCombat: projectile $grenade of 6002 explodes at" "$work/one" "the grenade did not explode"
need "^Corvane.TraceCombat: death of 6001 by $grenade" "$work/one" "the blast did not kill soldier 6001"
# The block in the game follows the death.
death="$(grep -n "^Corvane.TraceCombat: death of 6001" "$work/one" | head -1 | cut -d: -f1)"
block="$(grep -n '^- Players       : 1$' "$work/one" | tail -1 | cut -d: -f1)"
[ -n "$death" ] && [ -n "$block" ] && [ "$death" -lt "$block" ] || { echo "FAIL: the statistics came before the death"; fail=1; }
grep -q "refused\|cut short\|batch inside" "$work/one" && { echo "FAIL: the router refused a message"; grep "refused\|cut short" "$work/one"; fail=1; }
run "$work/two"
lines() { grep '^Corvane\.\|^- ' "$1"; }
diff <(lines "$work/one") <(lines "$work/two") >/dev/null ||
  { echo "FAIL: the same run printed other lines"; diff <(lines "$work/one") <(lines "$work/two"); fail=1; }
exit $fail
