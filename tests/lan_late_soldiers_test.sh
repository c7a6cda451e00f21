#!/usr/bin/env bash
# The level's soldiers on a LAN client that joins a running match, over
# loopback UDP: the program ($1) on the sample game root made by the
# sample-data generator ($2), the PNG probe ($3). The host plays the team
# level alone, its soldiers' brains thinking there, and kills soldier 6001;
# once his body has settled a client joins. The client makes no Character
# of the level's soldiers, nor of the level's player Character that the
# host's player took: it shows the bodies the host's records make, and no
# brain thinks for them there. It sets its soldier down at (-6 0 4)
# looking up the yard (+z): its last frame draws 6003 standing where the
# host has him and the background above the knees where 6001 stood, and
# it lists 6001's body dead on the floor where he fell. The riders the
# host seated before it joined ride on its copies of their vehicles.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" lanlate
base="$QUILLFEN_INSTANCE"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"
source "$(dirname "$0")/lan_view_support.sh"
# The bodies a team match may make for the client's soldier (after the
# level's own spawned soldier); the host keeps them alive (the level's
# soldiers shoot players) until the client has drawn its last frame.
keep="$(printf 'Corvane.Test.KeepAlive %s\\n' 10000002 10000003 10000004)"
keep="${keep%\\n}"
traces='Core.TraceGameFlow 1\nCorvane.TraceRules 1\nAI.TraceActors 1\n'
{ printf "$traces"; hold front; printf 'Corvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n'
  hold playing; printf 'Corvane.Test.ListCharacters\nCorvane.Test.KillCharacter 6001\n'
  wait_lines 150 "the fallen body settles"; printf 'Corvane.Test.ListCharacters\n'
  poll done "$keep"; printf 'Corvane.Test.ListCharacters\n'; } >"$work/host.txt"
{ printf "$traces"; hold settled
  printf 'Corvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"
  poll mine 'Corvane.Test.LocalPlayer'; printf 'Corvane.Test.PlaceCharacter local -6 0 4 0\n'
  wait_lines 90 "the view settles"; printf 'Corvane.Test.LocalPlayer\nCorvane.Test.ListCharacters\n'; } >"$work/late.txt"
launch host "$net.11" "$work/host.txt"
launch late "$net.12" "$work/late.txt" -shot="$work/late.png"
h="$work/host" c="$work/late"
await front 180 "a machine did not reach the front end" fronts "$h" "$c"
await playing 120 "the host did not play" seen '^Corvane.TraceRules: player 1000 spawns character 6002 ' "$h"
await killed 60 "the host did not kill soldier 6001" seen '^Corvane.Test.KillCharacter: character 6001 ' "$h"
settled() { [ "$(grep -c '^Corvane.Test.ListCharacters: [0-9]* characters$' "$h" 2>/dev/null)" -ge 2 ]; }
await settled 120 "the host's fallen soldier did not settle" settled
looks='^Corvane.Test.LocalPlayer view: camera at [-0-9.]* [-0-9.]* [-0-9.]*, ' still='camera at 0.00 0.00 0.00,'
plays() { grep -- "$looks" "$1" 2>/dev/null | grep -v -q -- "$still"; }
await mine 150 "the late client does not play its soldier" plays "$c"
await done 150 "the late client did not draw its last frame" seen '^Run summary: ' "$c"
finish
need '^Corvane.Test.KillCharacter: character 6001 health 0.0, body dead$' "$h" "the host did not kill soldier 6001"
# The host's brains think for its soldiers; the client has no Character of
# them, and no brain of its own thinks for them.
need '^AI.TraceActors: soldier 6003 ' "$h" "no brain thinks for soldier 6003 on the host"
grep -q '^Corvane.Test.ListCharacters: character 600[013] ' "$c" &&
  { echo "FAIL: the late client made Characters of the level's soldiers"; grep 'character 600[013] ' "$c"; fail=1; }
# Nor of the level's player Character, which the host's player took: the
# client has the body the host's Character announces, where the host has
# it.
grep -q '^Corvane.Test.ListCharacters: character 6002 ' "$c" &&
  { echo "FAIL: the late client made a Character of the host's player"; grep 'character 6002 ' "$c"; fail=1; }
grep -q '^AI.TraceActors: soldier 600[013] ' "$c" &&
  { echo "FAIL: a brain thinks for the host's soldiers on the late client"; grep '^AI.TraceActors: soldier 600[013] ' "$c" | head -3; fail=1; }
# Where the host has each soldier after the kill (x y z).
host_at() { grep "^Corvane.Test.ListCharacters: character $1 body at" "$h" | tail -1 | sed 's/.*(\(.*\)).*/\1/'; }
read -r kx ky kz <<<"$(host_at 6001)"
read -r sx sy sz <<<"$(host_at 6003)"
# Where 6001 stood before the kill.
read -r ux uy uz <<<"$(grep '^Corvane.Test.ListCharacters: character 6001 body at' "$h" | head -1 | sed 's/.*(\(.*\)).*/\1/')"
[ -n "${kx:-}" ] && [ -n "${sx:-}" ] && [ -n "${ux:-}" ] ||
  { echo "FAIL: the host did not list soldiers 6001 and 6003"; fail=1; kx=-4 kz=12 sx=0 sz=14 ux=-4 uz=12; }
# The client's copies: 6003 within half a metre of the host's place, alive;
# 6001 dead, his body on the floor (its origin some 0.2 m up) within half a
# metre of where the host's lies.
body() { grep "^Corvane.Test.ListCharacters: body $1 alone at" "$c" | tail -1 | tr -d '()'; }
read -r px py pz <<<"$(host_at 6002)"
body 6002 | awk -v x="${px:-0}" -v z="${pz:-0}" '{ if (!(($6 - x) ^ 2 + ($8 - z) ^ 2 < 0.25)) exit 1; ok = 1 } END { exit !ok }' ||
  { echo "FAIL: the late client does not have the host's player 6002 where the host has him (${px:-} ${pz:-}): $(body 6002)"; fail=1; }
body 6003 | awk -v x="$sx" -v z="$sz" '{ if (!(($6 - x) ^ 2 + ($8 - z) ^ 2 < 0.25 && $NF == "alive")) exit 1; ok = 1 } END { exit !ok }' ||
  { echo "FAIL: the late client has soldier 6003 elsewhere than the host ($sx $sy $sz) or not alive: $(body 6003)"; fail=1; }
body 6001 | awk -v x="$kx" -v z="$kz" '{ y = $7 + 0; if (!(y < -0.1 && y > -0.3 && ($6 - x) ^ 2 + ($8 - z) ^ 2 < 0.25 && $NF == "dead")) exit 1; ok = 1 }
  END { exit !ok }' ||
  { echo "FAIL: the late client's copy of soldier 6001 does not lie dead where the host's fell ($kx $ky $kz): $(body 6001)"; fail=1; }
# The riders the host seated before the client joined ride on the client
# too: the truck's soldier 7603 near where the host's truck took him (his
# copy follows the client's copy of the truck, a little behind), far from
# where the truck started; the tank's commander 7802 at his hatch (2 m
# down, as on the host).
read -r ax ay az <<<"$(grep '^Corvane.Test.ListCharacters: character 7603 body at' "$h" | head -1 | sed 's/.*(\(.*\)).*/\1/')"
read -r rx ry rz <<<"$(host_at 7603)"
read -r tx ty tz <<<"$(host_at 7802)"
body 7603 | awk -v x="$rx" -v z="$rz" -v ax="${ax:-0}" -v az="${az:-0}" '{ near = ($6 - x) ^ 2 + ($8 - z) ^ 2 < 36
    left = ($6 - ax) ^ 2 + ($8 - az) ^ 2 > 100; if (!(near && left)) exit 1; ok = 1 } END { exit !ok }' ||
  { echo "FAIL: the late client's copy of rider 7603 is not on the host's truck (from $ax $az to $rx $rz): $(body 7603)"; fail=1; }
body 7802 | awk -v x="$tx" -v y="$ty" -v z="$tz" '{ if (!(($6 - x) ^ 2 + ($7 - y) ^ 2 + ($8 - z) ^ 2 < 0.01)) exit 1; ok = 1 }
  END { exit !ok }' ||
  { echo "FAIL: the late client's copy of the tank's commander 7802 is not at his hatch ($tx $ty $tz): $(body 7802)"; fail=1; }
# The last frame: 6003's chest and thighs (1.2 m and 0.7 m up) drawn where
# the host has him, nothing of 6001 standing where he stood.
for up in 1.2 0.7; do
  for s in "6003 $sx $sz" "6001 $ux $uz"; do
    read -r who x z <<<"$s"
    p="$(pixel "$c" "$x" "-$up" "$z")"
    if [ -z "$p" ]; then
      echo "FAIL: the late client's view does not hold soldier $who ($x $z)"; grep 'LocalPlayer view' "$c" | tail -1; fail=1
      continue
    fi
    rgb="$(mean "$c.png" $p)"
    if [ "$who" = 6003 ]; then
      soldier "$rgb" || { echo "FAIL: the late client does not draw soldier 6003 $up m up at $p ($rgb)"; fail=1; }
    else
      soldier "$rgb" && { echo "FAIL: soldier 6001 stands on the late client, $up m up at $p ($rgb)"; fail=1; }
    fi
  done
done
[ $fail -eq 0 ] && echo "LAN late soldiers: a client joining after the host's kill shows 6001 fallen at ($kx $kz) and 6003 standing at ($sx $sz), no brain of its own thinking for them"
exit $fail
