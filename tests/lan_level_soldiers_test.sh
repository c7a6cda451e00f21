#!/usr/bin/env bash
# The level's soldiers on LAN clients, over loopback UDP: the program ($1)
# on the sample game root made by the sample-data generator ($2), the PNG
# probe ($3), a host and $4 clients (1 or 3) on the team level, each step
# gated on the outputs. Only the host decides the level's soldiers. Each
# client's first view looks along its start point's facing; each sets its
# soldier down in a row behind the others (x -6, z 2 to 6), looking up the
# yard (+z) at soldiers 6001 (-4 0 12) and 6003 (0 0 14). A client makes
# no Character of the level's soldiers, and no brain thinks for them there:
# each shows the bodies the host's records make. The host kills 6001: on
# every client his body is dead and lies where he fell, and every client's
# last frame draws 6003 standing where the host has him and the background
# above the knees where 6001 stood. The host refuses none of the honest
# clients' messages.
set -u
exe="$1"
gen="$2"
probe="$3"
clients="$4"
source "$(dirname "$0")/sample_run_support.sh" lanlevel
base="$QUILLFEN_INSTANCE"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"
source "$(dirname "$0")/lan_view_support.sh"
# The bodies a team match may make for the clients' soldiers (after the
# level's own spawned soldier); the host keeps them alive (the level's
# soldiers shoot players) until every client has drawn its last frame.
keep="$(printf 'Corvane.Test.KeepAlive %s\\n' 10000002 10000003 10000004 10000005 10000006 10000007)"
keep="${keep%\\n}"
traces='Core.TraceGameFlow 1\nCorvane.TraceRules 1\nAI.TraceActors 1\n'
{ printf "$traces"; hold front; printf 'Network.Lan.WaitForPlayers %s\nCorvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n' $((clients + 1))
  hold placed; printf '%b\nCorvane.Test.ListCharacters\nCorvane.Test.KillCharacter 6001\n' "$keep"
  poll done "$keep"; printf 'Corvane.Test.ListCharacters\n'; } >"$work/host.txt"
# Client i joins once client i - 1 plays (the first once the host hosts),
# plays his soldier once its camera has taken its first look, sets him down
# at (-6, 0, 8 - 2 i) facing +z and, once the host's kill has felled 6001's
# copy here, lets the view settle and lists what it has.
for i in $(seq 1 "$clients"); do
  { printf "$traces"; hold "joined-$((i - 1))"
    printf 'Corvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"
    poll "mine-$i" 'Corvane.Test.LocalPlayer'; printf 'Corvane.Test.PlaceCharacter local -6 0 %s 0\n' $((8 - 2 * i))
    hold placed; poll "fallen-$i" 'Corvane.Test.ListCharacters'; wait_lines 60 "the fallen body settles"
    printf 'Corvane.Test.LocalPlayer\nCorvane.Test.ListCharacters\n'; } >"$work/client$i.txt"
done
launch host "$net.11" "$work/host.txt"
for i in $(seq 1 "$clients"); do launch "client$i" "$net.$((11 + i))" "$work/client$i.txt" -shot="$work/client$i.png"; done
h="$work/host"
await front 180 "a machine did not reach the front end" fronts "$h" $(for i in $(seq 1 "$clients"); do printf '%s ' "$work/client$i"; done)
await joined-0 60 "the host did not host" seen "^Network: hosting on $net.11:3658$" "$h"
# A client plays his soldier once its camera has taken its first look.
looks='^Corvane.Test.LocalPlayer view: camera at [-0-9.]* [-0-9.]* [-0-9.]*, ' still='camera at 0.00 0.00 0.00,'
plays() { grep -- "$looks" "$1" 2>/dev/null | grep -v -q -- "$still"; }
for i in $(seq 1 "$clients"); do
  await "mine-$i" 150 "client $i does not play its soldier" plays "$work/client$i"
  : >"$(gate "joined-$i")"
done
placed() { local i; for i in $(seq 1 "$clients"); do seen '^Corvane.Test.PlaceCharacter: body [0-9]* at' "$work/client$i" || return 1; done; }
await placed 120 "the clients did not set their soldiers down" placed
await killed 60 "the host did not kill soldier 6001" seen '^Corvane.Test.KillCharacter: character 6001 ' "$h"
need '^Corvane.Test.KillCharacter: character 6001 health 0.0, body dead$' "$h" "the host did not kill soldier 6001"
fallen='^Corvane.Test.ListCharacters: body 6001 alone at .* health 0.0 dead$'
for i in $(seq 1 "$clients"); do
  await "fallen-$i" 120 "client $i does not list soldier 6001's body dead" seen "$fallen" "$work/client$i"
done
ended() { local i; for i in $(seq 1 "$clients"); do seen '^Run summary: ' "$work/client$i" || return 1; done; }
await done 150 "the clients did not draw their last frames" ended
finish
# Where the host had each soldier when it killed 6001 (x y z), from its
# listing before the kill.
host_at() { grep "^Corvane.Test.ListCharacters: character $1 body at" "$h" | head -1 | sed 's/.*(\(.*\)).*/\1/'; }
read -r kx ky kz <<<"$(host_at 6001)"
read -r sx sy sz <<<"$(host_at 6003)"
[ -n "${kx:-}" ] && [ -n "${sx:-}" ] || { echo "FAIL: the host did not list soldiers 6001 and 6003"; fail=1; kx=-4 kz=12 sx=0 sz=14; }
for i in $(seq 1 "$clients"); do
  c="$work/client$i"
  # The first look runs along the start point's facing: the start rows face
  # each other across the yard, the one at z 6 facing 180 and the one at
  # z -6 facing 0.
  body="$(sed -n 's/^Corvane.Test.LocalPlayer: body \([0-9]*\) at.*/\1/p' "$c" | head -1)"
  start_z="$(sed -n "s/^Corvane.TraceRules: player [0-9]* spawns character ${body:-none} at start point [0-9]* ([-0-9.]* [-0-9.]* \([-0-9.]*\))$/\1/p" "$h" | head -1)"
  first="$(grep -- "$looks" "$c" | grep -v -- "$still" | head -1 | sed 's/.*, yaw \([-0-9.]*\)$/\1/')"
  awk -v z="${start_z:-0}" -v y="${first:-x}" 'BEGIN { want = z > 0 ? 180 : 0; d = y - want; if (d > 180) d -= 360; if (d < -180) d += 360
    exit !(y != "x" && d < 2 && d > -2) }' ||
    { echo "FAIL: client $i's first view has yaw ${first:-none}, its start point (z ${start_z:-none}) faces $([ "${start_z%%.*}" -gt 0 ] 2>/dev/null && echo 180 || echo 0)"; fail=1; }
  # His copies are bodies without a Character, and no brain thinks for
  # them here (the host's do).
  grep -q '^Corvane.Test.ListCharacters: character 600[013] ' "$c" &&
    { echo "FAIL: client $i made Characters of the level's soldiers"; grep 'character 600[013] ' "$c" | head -3; fail=1; }
  grep -q '^AI.TraceActors: soldier 600[013] ' "$c" &&
    { echo "FAIL: a brain thinks for the host's soldiers on client $i"; grep '^AI.TraceActors: soldier 600[013] ' "$c" | head -3; fail=1; }
  # 6003 stands within half a metre of the host's place, 6001's body is
  # dead and lies on the floor (its origin some 0.2 m up) near where he
  # stood.
  grep "^Corvane.Test.ListCharacters: body 6003 alone at" "$c" | tail -1 | tr -d '()' |
    awk -v x="$sx" -v z="$sz" '{ if (!(($6 - x) ^ 2 + ($8 - z) ^ 2 < 0.25)) exit 1; ok = 1 } END { exit !ok }' ||
    { echo "FAIL: client $i has soldier 6003 elsewhere than the host ($sx $sy $sz)"; grep 'body 6003 alone' "$c" | tail -1; fail=1; }
  grep "^Corvane.Test.ListCharacters: body 6001 alone at" "$c" | tail -1 | tr -d '()' |
    awk -v x="$kx" -v z="$kz" '{ y = $7 + 0; if (!(y < -0.1 && y > -0.3 && ($6 - x) ^ 2 + ($8 - z) ^ 2 < 4)) exit 1; ok = 1 } END { exit !ok }' ||
    { echo "FAIL: client $i's copy of soldier 6001 does not lie where he fell"; grep 'body 6001 alone' "$c" | tail -1; fail=1; }
  [ "$(grep "^Corvane.Test.ListCharacters: body 6001 alone" "$c" | tail -1 | grep -c ' health 0.0 dead$')" = 1 ] ||
    { echo "FAIL: client $i lists soldier 6001's body alive"; grep 'body 6001 alone' "$c" | tail -1; fail=1; }
  # The last frame: 6003's chest and thighs (1.2 m and 0.7 m up) drawn
  # where the host has him, nothing of 6001 there any more.
  for up in 1.2 0.7; do
    for s in "6003 $sx $sz" "6001 $kx $kz"; do
      read -r who x z <<<"$s"
      p="$(pixel "$c" "$x" "-$up" "$z")"
      if [ -z "$p" ]; then
        echo "FAIL: client $i's view does not hold soldier $who ($x $z)"; grep 'LocalPlayer view' "$c" | tail -1; fail=1
        continue
      fi
      rgb="$(mean "$c.png" $p)"
      if [ "$who" = 6003 ]; then
        soldier "$rgb" || { echo "FAIL: client $i does not draw soldier 6003 $up m up at $p ($rgb)"; fail=1; }
      else
        soldier "$rgb" && { echo "FAIL: soldier 6001 still stands on client $i, $up m up at $p ($rgb)"; fail=1; }
      fi
    done
  done
done
# The host's brains think for its soldiers.
need '^AI.TraceActors: soldier 6003 ' "$h" "no brain thinks for soldier 6003 on the host"
# The host refuses nothing the honest clients send.
refusals="$(grep -c -E 'refused|dropped: (not|neither)' "$h")"
[ "$refusals" = 0 ] || { echo "FAIL: the host refused $refusals messages"; grep -E 'refused|dropped: (not|neither)' "$h" | sort | uniq -c | sort -rn | head; fail=1; }
[ $fail -eq 0 ] && echo "LAN level soldiers: $clients clients show the host's soldiers as bodies of his records, no brain thinking for them, his kill of 6001 fells the body on each; the host refused $refusals messages"
exit $fail
