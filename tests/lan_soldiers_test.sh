#!/usr/bin/env bash
# The level's soldiers on a LAN client, over loopback UDP: the program ($1)
# on the sample game root made by the sample-data generator ($2), the PNG
# probe ($3). A host and two clients play the team level, each step gated on
# the outputs. Each client sets its soldier down a few metres before soldier
# 6001, looking at him. The first client's last frame draws him standing;
# then the host kills him, and the second client's last frame, some 2.5 s
# later, shows the background where he stood above his knees: his copy fell
# as the host's did, and it lies on the floor. A third client stands behind
# the level's spawned soldier, looking up the yard past him: its last frame
# draws his copy.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" lansoldiers
base="$QUILLFEN_INSTANCE"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"
source "$(dirname "$0")/lan_view_support.sh"
# The bodies a team match may make for the clients' soldiers (after the
# level's own spawned soldier; the host's spawn lines name them).
bodies="10000002 10000003 10000004 10000005"
# Where each stands (x, z, yaw), looking up the yard (+z) at soldier 6001
# (-4 0 12), who stands right of each one's own soldier in his view: the
# first 8 m before him, the second 2 m ahead of the first, left of the
# first's line to him.
first="-6 4 0" second="-6 6 0"
traces='Core.TraceGameFlow 1\nCorvane.TraceRules 1\nCorvane.TraceCombat 1\n'
# The host keeps the clients' soldiers alive (the level's soldiers shoot
# players) until the second client has drawn its last frame.
{ printf "$traces"; hold front; printf 'Network.Lan.WaitForPlayers 3\nCorvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n'
  keep="$(printf 'Corvane.Test.KeepAlive %s\\n' $bodies)"; keep="${keep%\\n}"
  hold placed; poll before "$keep"; printf 'Corvane.Test.ListCharacters\nCorvane.Test.KillCharacter 6001\n'
  poll after "$keep"; poll watched "$keep"; printf 'Corvane.Test.ListCharacters\n'; } >"$work/host.txt"
client() {  # client NAME X Z YAW: joins, sets its soldier down there once it plays him
  printf "$traces"; hold hosting; printf 'Corvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"
  poll "mine-$1" 'Corvane.Test.LocalPlayer'; printf 'Corvane.Test.PlaceCharacter local %s 0 %s %s\n' "$2" "$3" "$4"
}
{ client before $first; hold placed; wait_lines 60 "the view settles"
  printf 'Network.TraceReplication 1\nCorvane.Test.LocalPlayer\nCorvane.Test.ListCharacters\n'; } >"$work/before.txt"
{ hold spawned; client after $second; hold killed
  printf 'Network.TraceReplication 1\n'; wait_lines 150 "the host's kill reaches the copy, which falls"
  printf 'Corvane.Test.LocalPlayer\nCorvane.Test.ListCharacters\n'; } >"$work/after.txt"
{ hold all; client watch 6 6 0; hold placed-watch; wait_lines 60 "the view settles"
  printf 'Corvane.Test.LocalPlayer\nCorvane.Test.ListCharacters\n'; } >"$work/watch.txt"
launch host "$net.11" "$work/host.txt"
launch before "$net.12" "$work/before.txt" -shot="$work/before.png"
launch after "$net.13" "$work/after.txt" -shot="$work/after.png"
launch watch "$net.14" "$work/watch.txt" -shot="$work/watch.png"
h="$work/host" b="$work/before" a="$work/after" w="$work/watch"
await front 180 "a machine did not reach the front end" fronts "$h" "$b" "$a" "$w"
await hosting 60 "the host did not host" seen "^Network: hosting on $net.11:3658$" "$h"
await spawned 150 "the first client's soldier did not spawn" seen '^Corvane.TraceRules: player 1001 spawns character' "$h"
await all 150 "the second client's soldier did not spawn" seen '^Corvane.TraceRules: player 1002 spawns character' "$h"
# A client plays his soldier once its camera has taken its first look.
looks='^Corvane.Test.LocalPlayer view: camera at [-0-9.]* [-0-9.]* [-0-9.]*, ' still='camera at 0.00 0.00 0.00,'
plays() { grep -- "$looks" "$1" 2>/dev/null | grep -v -q -- "$still"; }
await mine-before 60 "the first client does not play its soldier" plays "$b"
await mine-after 60 "the second client does not play its soldier" plays "$a"
placed() { seen '^Corvane.Test.PlaceCharacter: body [0-9]* at' "$b" && seen '^Corvane.Test.PlaceCharacter: body [0-9]* at' "$a"; }
await placed 120 "the clients did not set their soldiers down" placed
await before 120 "the first client did not draw its last frame" seen '^Run summary: ' "$b"
await killed 60 "the host did not kill soldier 6001" seen '^Corvane.Test.KillCharacter: character 6001 ' "$h"
await after 120 "the second client did not draw its last frame" seen '^Run summary: ' "$a"
await mine-watch 60 "the third client does not play its soldier" plays "$w"
await placed-watch 120 "the third client did not set its soldier down" seen '^Corvane.Test.PlaceCharacter: body [0-9]* at' "$w"
await watched 120 "the third client did not draw its last frame" seen '^Run summary: ' "$w"
finish
# Each client set down its own soldier, the one the host spawned for it.
for f in before:1001 after:1002; do
  body="$(sed -n "s/^Corvane.TraceRules: player ${f#*:} spawns character \([0-9]*\) .*/\1/p" "$h" | head -1)"
  need "^Corvane.Test.PlaceCharacter: body ${body:-none} at" "$work/${f%:*}" "the ${f%:*} client did not set down its soldier"
done
need '^Corvane.Test.KillCharacter: character 6001 health 0.0, body dead$' "$h" "the host did not kill soldier 6001"
# The clients' copies of the level's soldiers fly none of their shots (the
# host does, and relays what they hit): a client fires only its own
# soldier's shots, and its soldier fires none here.
for f in before after watch; do
  grep '^Corvane.TraceCombat: shot by ' "$work/$f" | head -3 | grep . &&
    { echo "FAIL: the $f client flies shots of the host's soldiers"; fail=1; }
done
# Where the host had him when it killed him: his column is probed there.
at="$(grep '^Corvane.Test.ListCharacters: character 6001 body at' "$h" | head -1 | sed 's/.*(\(.*\)).*/\1/')"
read -r sx sy sz <<<"${at:-0 0 0}"
# The second client's copy of him (a body of the host's records, without a
# Character there) lies on the floor (his body's origin some 0.2 m up),
# near where he stood.
grep '^Corvane.Test.ListCharacters: body 6001 alone at' "$a" | tail -1 | tr -d '()' |
  awk -v x="$sx" -v z="$sz" '{ y = $7 + 0; d = ($6 - x) ^ 2 + ($8 - z) ^ 2; ok = 1
    if (!(y < -0.1 && y > -0.3 && d < 4)) { print "FAIL: the client'"'"'s copy of soldier 6001 does not lie where he fell: " $0; exit 1 } }
    END { if (!ok) { print "FAIL: the second client lists no copy of soldier 6001"; exit 1 } }' ||
  { grep 'ListCharacters: .*6001' "$a" | tail -2; fail=1; }
# His chest and his thighs (1.2 m and 0.7 m up), each a small patch.
for f in before after; do
  for up in 1.2 0.7; do
    p="$(pixel "$work/$f" "$sx" "-$up" "$sz")"
    if [ -z "$p" ]; then
      echo "FAIL: the $f client's view does not hold soldier 6001 ($sx $sz)"; grep 'LocalPlayer view' "$work/$f" | tail -1; fail=1
      continue
    fi
    rgb="$(mean "$work/$f.png" $p)"
    if [ $f = before ]; then
      soldier "$rgb" || { echo "FAIL: the first client does not draw soldier $up m up at $p ($rgb)"; fail=1; }
    else
      soldier "$rgb" && { echo "FAIL: soldier 6001 still stands on the second client, $up m up at $p ($rgb)"; fail=1; }
    fi
  done
done
# The spawned soldier's copy on the second client: a body of its own,
# within a metre of where the host last had him.
made="$(sed -n 's/^Corvane.Test.ListCharacters: character \(1[0-9]\{7\}\) team .* brain$/\1/p' "$h" | head -1)"
spawned="$(grep "^Corvane.Test.ListCharacters: body ${made:-none} alone at" "$a" | tail -1 | sed 's/.*(\(.*\)).*/\1/')"
host_at="$(grep "^Corvane.Test.ListCharacters: character ${made:-none} body at" "$h" | tail -1 | sed 's/.*(\(.*\)).*/\1/')"
if [ -z "$spawned" ] || [ -z "$host_at" ]; then
  echo "FAIL: no copy of the spawned soldier ${made:-none} on the second client (${spawned:-none}) or none on the host (${host_at:-none})"; fail=1
else
  awk -v a="$spawned" -v b="$host_at" 'BEGIN { split(a, p, " "); split(b, q, " ")
    exit !((p[1] - q[1]) ^ 2 + (p[3] - q[3]) ^ 2 < 1) }' ||
    { echo "FAIL: the second client has the spawned soldier at $spawned, the host at $host_at"; fail=1; }
fi
# The third client draws the spawned soldier's copy where it has him: his
# chest and his thighs a soldier's green.
copy="$(grep "^Corvane.Test.ListCharacters: body ${made:-none} alone at" "$w" | tail -1 | sed 's/.*(\(.*\)).*/\1/')"
if [ -z "$copy" ]; then
  echo "FAIL: no copy of the spawned soldier ${made:-none} on the third client"; fail=1
else
  read -r cx cy cz <<<"$copy"
  for up in 1.2 0.7; do
    p="$(pixel "$w" "$cx" "-$up" "$cz")"
    if [ -z "$p" ]; then
      echo "FAIL: the third client's view does not hold the spawned soldier ($copy)"; grep 'LocalPlayer view' "$w" | tail -1; fail=1
      continue
    fi
    rgb="$(mean "$w.png" $p)"
    soldier "$rgb" || { echo "FAIL: the third client does not draw the spawned soldier $up m up at $p ($rgb)"; fail=1; }
  done
fi
[ $fail -eq 0 ] && echo "LAN soldiers: the host's kill of soldier 6001 (at ${at:-nowhere}) fells his copy on the client"
exit $fail
