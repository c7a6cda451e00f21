#!/usr/bin/env bash
# End-to-end run of the enemies' awareness of the player on the sample
# level: the program ($1) on the sample game root made by the sample-data
# generator ($2). The player (player 1000 in single play) stands behind the
# soldiers, unseen: the awareness level is 0 and no soldier's body says it
# knows him. He steps into soldier 6001's view: the soldiers that notice him
# carry the awareness of him and the level is their highest alert state, 3
# while they fight. The squad killed, the level is 0 again.
# Then over loopback UDP, paced (two processes share real time), on a net of
# this run's own (127.A.B.x by the process id): a host (.11) and a client
# (.12) play a match on the sample level. The client's level is the host's
# soldiers' awareness, which reaches it in their Characters' records: 0
# while no soldier knows a player, raised once they know the host's player
# (1000), then the client's (1001) too, the same soldiers as on the host;
# 0 once the squad is dead (killed on the host, then on the client: in a
# match the level's soldiers live on both machines, each sending records of
# its own, so the host's kill alone does not keep the client's copies dead).
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" awareness
{
  wait_lines 400 'start-up waits'
  printf 'AI.TraceActors 1\n'
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 'the level runs'
  printf 'Corvane.Test.PlayerAwareness\n'
  wait_lines 100 'the player stands unseen'
  printf 'Corvane.Test.PlayerAwareness\n'
  printf 'Corvane.Test.PlaceCharacter 6002 -4 0 20 180\n'
  for i in $(seq 1 120); do printf 'Corvane.Test.PlayerAwareness\n'; done
  for who in 6000 6001 6003 10000001; do printf 'Corvane.Test.KillCharacter %s\n' "$who"; done
  wait_lines 30 'the squad falls'
  printf 'Corvane.Test.PlayerAwareness\n'
  printf 'Corvane.Test.ListCharacters\n'
  printf 'Core.OnQuitApplicationConfirmed\n'
} >"$work/play.txt"
for run in a b; do
  "$exe" -novid -fixedstep -frames=1400 -exec="$work/play.txt" >"$work/play_$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run $run exit code"; cat "$work/play_$run"; fail=1; }
  grep '^Corvane.Test.PlayerAwareness: ' "$work/play_$run" >"$work/levels_$run"
done
mapfile -t got <"$work/levels_a"
none='Corvane.Test.PlayerAwareness: level 0, aware of 1000: none, aware of 1001: none'
[ "${got[0]:-}" = "$none" ] || { echo "FAIL: the level is not 0 at the start"; cat "$work/levels_a"; fail=1; }
[ "${got[1]:-}" = "$none" ] || { echo "FAIL: the player behind the soldiers is known"; cat "$work/levels_a"; fail=1; }
[ "${got[-1]:-}" = "$none" ] || { echo "FAIL: the level is not 0 once the squad is dead"; cat "$work/levels_a"; fail=1; }
# In view: 6001 notices him, and the level follows the highest alert of
# those aware of him (3 once they fight); none is aware of player 1001.
need 'Corvane.Test.PlayerAwareness: level [1-3], aware of 1000: [0-9 ]*6001[0-9 ]*, aware of 1001: none' \
  "$work/levels_a" "6001 aware of the player and the level raised"
need 'Corvane.Test.PlayerAwareness: level 3, aware of 1000: ' "$work/levels_a" "the level 3 in the fight"
need 'AI.TraceActors: soldier 6001 target 6002 seen' "$work/play_a" "6001 sees the player"
# The level rises only once a soldier knows him and never falls while the
# squad fights on.
awk -F'level ' 'NR > 2 && NR < '"${#got[@]}"' { split($2, f, ","); l = f[1] + 0
    if (l < last) { print "FAIL: the level fell in the fight: " $0; bad = 1 }
    if (l > 0 && $0 ~ /aware of 1000: none/) { print "FAIL: a level without an aware soldier: " $0; bad = 1 }
    last = l }
  END { exit bad }' "$work/levels_a" || fail=1
need 'Corvane.Test.ListCharacters: character 6001 .* dead' "$work/play_a" "6001 killed"
cmp -s "$work/levels_a" "$work/levels_b" || { echo "FAIL: two runs differ"; diff "$work/levels_a" "$work/levels_b"; fail=1; }

# ---- the client's awareness of the host's soldiers
base="$QUILLFEN_INSTANCE"
pids=()
names=()
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"
# The squad: the level's three and the soldier its spawner makes, whose
# body's number (from 10000000 on) depends on whether the client's soldier
# spawned first. The kills of the numbers from 10000000 on run only for
# those that are not the client's soldier (its gates open once it plays).
squad='6000 6001 6003'
spawned='10000000 10000001 10000002 10000003'
kills() {
  local who
  for who in $squad; do printf 'Corvane.Test.KillCharacter %s\n' "$who"; done
  for who in $spawned; do printf 'Exec.SkipUnless %s 1\nCorvane.Test.KillCharacter %s\n' "$(gate "kill$who")" "$who"; done
}
# Each step waits on what the other machine printed (the script opens a
# gate file once it shows), not on frame counts: under load or the
# sanitizers either side may run slower.
hold() { printf 'Exec.WaitFor %s 240\n' "$(gate "$1")"; }
poll() {  # poll GATE TIMES LINE: the line, then up to a second's wait for the gate
  local i; for i in $(seq 1 "$2"); do printf '%s\nExec.WaitFor %s 1\n' "$3" "$(gate "$1")"; done; }
{ hold front; printf 'Corvane.Multiplayer.LanHost Sample\\Sample\n'
  hold polling
  printf 'Corvane.Test.PlaceCharacter 6002 -4 0 20 180\n'
  poll bothseen 300 'Corvane.Test.PlayerAwareness'
  kills
  wait_lines 400 'the squad falls'; printf 'Corvane.Test.PlayerAwareness\n'
  hold clientdone; printf 'Core.Quit\n'; } >"$work/net-host.txt"
{ hold hosting; printf 'Corvane.Multiplayer.LanJoin %s.11 Sample\\Sample\n' "$net"
  poll mine 240 'Corvane.Test.LocalPlayer'
  poll bothseen 300 'Corvane.Test.PlayerAwareness'
  poll hostkilled 120 'Corvane.Test.PlayerAwareness'
  kills
  wait_lines 60 'the squad falls'
  for i in $(seq 1 5); do printf 'Corvane.Test.PlayerAwareness\n'; done
  printf 'Core.Quit\n'; } >"$work/net-client.txt"
# Both machines' squad aware of both players in the fight.
both='Corvane.Test.PlayerAwareness: level 3, aware of 1000: 6000 6001 6003( 1000000[0-9])?, aware of 1001: [0-9 ]*600'
# On the client the level and the lists of who knows whom come in the
# soldiers' records one after the other, so a sample may hold the lists
# before their level: the client's squad is aware of both at some level,
# and at level 3 in the fight.
bothc='Corvane.Test.PlayerAwareness: level [0-3], aware of 1000: 6000 6001 6003( 1000000[0-9])?, aware of 1001: [0-9 ]*600'
seen() { grep -Eq -- "$1" "$2" 2>/dev/null; }
bothseen() { seen "$both" "$1" && seen "$bothc" "$2"; }
# phases FILE: the client's levels as the steps a player sees: unseen (0,
# nobody aware), aware of 1000, aware of 1000 and 1001; told as where they
# start, which comes first once known, whether both are known and where
# they end (between, who is in view changes as the soldiers fight).
phases() {
  grep '^Corvane.Test.PlayerAwareness: ' "$1" | sed -E \
    -e 's/^.*level 0, aware of 1000: none, aware of 1001: none$/unseen/' \
    -e 's/^.*level [0-3], aware of 1000: [0-9 ]+, aware of 1001: none$/aware of 1000/' \
    -e 's/^.*level [0-3], aware of 1000: [0-9 ]+, aware of 1001: [0-9 ]+$/aware of 1000 and 1001/' |
    grep -v '^Corvane' | uniq | awk '
      NR == 1 { print "starts " $0 }
      $0 != "unseen" && !known { print "then aware of 1000"; known = 1 }
      $0 == "aware of 1000 and 1001" { both = 1 }
      { last = $0 }
      END { if (both) print "both known"; print "ends " last }'
}
for run in a b; do
  names=()
  rm -f "$work"/gate-*
  for side in host client; do
    ip=$net.11
    [ $side = client ] && ip=$net.12
    QUILLFEN_INSTANCE="$base-$side-$run" timeout -k 10 600 "$exe" -novid -ip=$ip \
      -frames=$(($(wc -l <"$work/net-$side.txt") + 30)) -exec="$work/net-$side.txt" >"$work/net-$side-$run" 2>&1 &
    pids+=($!)
    names+=("net-$side-$run")
  done
  h="$work/net-host-$run" c="$work/net-client-$run"
  await front 240 "run $run: a machine did not reach the front end" fronts "$h" "$c"
  await hosting 120 "run $run: the host did not host" seen "^Network: hosting on $net.11:3658$" "$h"
  await mine 240 "run $run: the client does not play its soldier" seen '^Corvane.Test.LocalPlayer: body [0-9]* at' "$c"
  mine="$(sed -n 's/^Corvane.Test.LocalPlayer: body \([0-9]*\) at .*/\1/p' "$c" | head -1)"
  for who in $spawned; do [ "$who" = "$mine" ] || : >"$(gate "kill$who")"; done
  await polling 240 "run $run: the client did not count" seen '^Corvane.Test.PlayerAwareness: level' "$c"
  await bothseen 400 "run $run: the squads were not aware of both players" bothseen "$h" "$c"
  await hostkilled 240 "run $run: the host did not kill its squad" seen '^Corvane.Test.KillCharacter: character 6003 health 0.0, body dead' "$h"
  wait "${pids[1]}" || { echo "FAIL: ${names[1]} exit code"; tail -20 "$c"; fail=1; }
  : >"$(gate clientdone)"
  wait "${pids[0]}" || { echo "FAIL: ${names[0]} exit code"; tail -20 "$h"; fail=1; }
  pids=()
  h="$work/net-host-$run" c="$work/net-client-$run"
  grep '^Corvane.Test.PlayerAwareness: ' "$c" >"$work/net-levels-$run"
  grep -q 'no player manager' "$work/net-levels-$run" && { echo "FAIL: run $run: the client has no player manager"; fail=1; }
  phases "$c" >"$work/net-phases-$run"
  printf 'starts unseen\nthen aware of 1000\nboth known\nends unseen\n' >"$work/net-expected"
  cmp -s "$work/net-phases-$run" "$work/net-expected" ||
    { echo "FAIL: run $run: the client's levels did not start unseen, know 1000 (alone or with 1001), then both, and end unseen"; cat "$work/net-phases-$run"
      uniq -c "$work/net-levels-$run" | head -40; fail=1; }
  # Every soldier the client counts aware of a player is one of the host's
  # squad, and the host's own count saw them so too.
  seen "$bothc" "$c" || { echo "FAIL: run $run: the client does not see the squad aware of both players"; fail=1; }
  seen 'Corvane.Test.PlayerAwareness: level 3, aware of 1000: [0-9 ]*600' "$c" ||
    { echo "FAIL: run $run: the client's level is never 3 in the fight"; fail=1; }
  seen "$both" "$h" || { echo "FAIL: run $run: the host's squad was not aware of both players"; fail=1; }
  [ "$(grep '^Corvane.Test.PlayerAwareness: ' "$h" | tail -1)" = "$none" ] ||
    { echo "FAIL: run $run: the host's level is not 0 once its squad is dead"; fail=1; }
done
cmp -s "$work/net-phases-a" "$work/net-phases-b" || { echo "FAIL: the two networked runs differ"; fail=1; }
[ $fail -eq 0 ] && echo "player awareness: 0 unseen, raised once a soldier knows the player, 0 once the squad is dead; on a network client too"
exit $fail
