#!/usr/bin/env bash
# The level's squads, spawners and triggers that name soldiers, on a LAN
# client over loopback UDP: the program ($1) on the sample game root made by
# the sample-data generator ($2), the PNG probe ($3). The host plays the
# team level: its squad 7502 orders its soldiers, its spawn controller 7710
# spawns a soldier (10000001) into that squad, and once the client plays,
# the host's player (6002) walks into the patrol trigger 7640 (the box round
# (26 26) that watches him), whose script starts the tank's patrol, its
# commander 7802 at the hatch; the tank drives once its crew has lost the
# host's player, sent off to (-20 -20). The client makes no Character of
# any of them: its copies of the squad, the controller and the triggers
# decide nothing (no orders, no spawn, no trigger firing, no word of its own
# dropped), and it shows what the host decided: the spawned soldier's body
# alive on the host's soldier's way, and the tank's commander on the
# host's way round the loop, the tank drawn there in its last picture and no
# more where it stood. The client's last picture is taken once its copy
# of the commander is on the loop's far side, however slow its frames
# (the run's last frame would come after the frames of the poll rounds it
# skipped, the tank driving on round its loop), and the client quits.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" lanlogic
base="$QUILLFEN_INSTANCE"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"
source "$(dirname "$0")/lan_view_support.sh"
# The host's player and the bodies a team match may make for the client's
# soldier stay alive (the level's soldiers and the tank shoot players) until
# the client has taken its last picture.
keep="$(printf 'Corvane.Test.KeepAlive %s\\n' $(seq 10000002 10000009))"
keep="${keep%\\n}"
traces='Core.TraceGameFlow 1\nCorvane.TraceRules 1\nCorvane.TraceSquads 1\nCorvane.TraceTriggers 1\nAI.TraceActors 1\n'
{ printf "$traces"; hold front; printf 'Corvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n'
  hold mine; printf 'Corvane.Test.ListCharacters\nCorvane.Test.PlaceCharacter local 26 0 26 180\n'
  poll fired "$keep"; printf 'Corvane.Test.PlaceCharacter local -20 0 -20 0\n'
  poll moved "$keep\\nCorvane.Test.ListCharacters"
  poll done "$keep\\nCorvane.Test.ListCharacters"; printf 'Corvane.Test.ListCharacters\n'; } >"$work/host.txt"
{ printf "$traces"; hold playing
  printf 'Corvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"
  poll mine 'Corvane.Test.LocalPlayer'; printf 'Corvane.Test.ListCharacters\n'
  hold moved; printf 'Corvane.Test.PlaceCharacter local 16 0 14 0 view\n'; wait_lines 20 "the view settles"
  poll far 'Corvane.Test.ListCharacters'; printf 'Corvane.Test.LocalPlayer\nCorvane.Test.ListCharacters\nRender.GrabScreenshot\nCore.Quit\n'; } >"$work/client.txt"
launch host "$net.11" "$work/host.txt"
launch client "$net.12" "$work/client.txt"
h="$work/host" c="$work/client"
await front 180 "a machine did not reach the front end" fronts "$h" "$c"
await playing 120 "the host did not play" seen '^Corvane.TraceRules: player 1000 spawns character 6002 ' "$h"
looks='^Corvane.Test.LocalPlayer view: camera at [-0-9.]* [-0-9.]* [-0-9.]*, ' still='camera at 0.00 0.00 0.00,'
plays() { grep -- "$looks" "$1" 2>/dev/null | grep -v -q -- "$still"; }
await mine 150 "the client does not play its soldier" plays "$c"
await fired 90 "the host's patrol trigger did not fire for its player" \
  seen '^Corvane.TraceTriggers: volume trigger 7640 fires its event links (6002 inside)$' "$h"
# The tank drives its patrol once its crew has lost the host's player: it
# has turned the loop's first corner (16 26), 5 m from its place, driving
# east along z 26.
moved() {
  grep '^Corvane.Test.ListCharacters: character 7802 body at' "$h" 2>/dev/null | tail -1 |
    awk '{ gsub(/[()]/, ""); if (!(($6 - 16) ^ 2 + ($8 - 30) ^ 2 > 25)) exit 1; ok = 1 } END { exit !ok }'
}
await moved 120 "the host's tank did not drive its patrol" moved
# The client's copy of him on the loop's far side: the east leg's end or
# the leg north from it (22 26 to 22 30), where the hull hides no part of
# the tank's place from the client's view (on the east leg's start it
# stands before it, on the way back on it).
far() {
  grep '^Corvane.Test.ListCharacters: body 7802 alone at' "$c" 2>/dev/null | tail -1 |
    awk '{ gsub(/[()]/, ""); if (!($6 >= 20.5 && $8 <= 29)) exit 1; ok = 1 } END { exit !ok }'
}
await far 120 "the client's copy of the tank's commander did not come round the loop's far side" far
await done 150 "the client did not end" seen '^Run summary: ' "$c"
finish
# (A long path's line goes on on the next.)
shot="$(sed -n 's/^Render: screenshot written to \(.*\.png\) (.*/\1/p' "$c" | tail -1)"
[ -s "$shot" ] && cp "$shot" "$c.png" || { echo "FAIL: the client took no picture"; fail=1; }
# The host decides: its squad orders the soldiers (the spawned one too), its
# controller spawns him into the squad, its trigger fires for its player.
need '^Corvane.TraceSquads: squad 7502 first orders: member 6003 ' "$h" "the host's squad gave no orders"
need '^Corvane.TraceSquads: squad 7502 first orders: member 10000001 ' "$h" "the host's squad did not order the spawned soldier"
need '^Corvane.Test.ListCharacters: character 10000001 team 0xb587e586 squad 7502 at .* alive brain$' "$h" \
  "the host's controller did not spawn soldier 10000001 into squad 7502"
# The client's copies decide nothing: no orders, no Character spawned, no
# trigger fired, nothing of its own dropped, no brain for the host's
# soldiers.
for bad in '^Corvane.TraceSquads: squad [0-9]* first orders' '^Corvane.TraceTriggers: volume trigger' ' dropped: ' \
  '^Spawn' '^AI.TraceActors: soldier ' '^Corvane.Test.ListCharacters: character '; do
  grep -q -- "$bad" "$c" && { echo "FAIL: the client acts on its own or drops its own word ($bad)"; grep -- "$bad" "$c" | head -3; fail=1; }
done
# What the client shows follows the host: the spawned soldier's body
# alive on the way the host's soldier went (within a metre of one of the
# host's listings of him).
host_at() { grep "^Corvane.Test.ListCharacters: character $1 body at" "$h" | "$2" -1 | sed 's/.*(\(.*\)).*/\1/'; }
body() { grep "^Corvane.Test.ListCharacters: body $1 alone at" "$c" | tail -1 | tr -d '()'; }
on_way() {  # on_way GUID X Z: the point within a metre of one of the host's places of the Character
  grep "^Corvane.Test.ListCharacters: character $1 body at" "$h" | tr -d '()' |
    awk -v x="$2" -v z="$3" '{ d = ($6 - x) ^ 2 + ($8 - z) ^ 2; if (!n++ || d < best) best = d } END { exit !(n && best < 1) }'
}
read -r nx ny nz state <<<"$(body 10000001 | awk '{ print $6, $7, $8, $NF }')"
[ -n "${nx:-}" ] && [ "$state" = alive ] && on_way 10000001 "$nx" "$nz" ||
  { echo "FAIL: the client does not show the host's spawned soldier alive where the host had him: $(body 10000001)"; fail=1; nx=8 nz=14; }
# The trigger's effect: the tank drives its patrol on the host, and the
# client's copy of its commander leaves the tank's place with it, on the
# way the host's commander went (within a metre of one of the host's
# listings of him).
read -r ax ay az <<<"$(host_at 7802 head)"
read -r tx ty tz <<<"$(host_at 7802 tail)"
[ -n "${ax:-}" ] && [ -n "${tx:-}" ] || { echo "FAIL: the host did not list the tank's commander 7802"; fail=1; ax=16 az=30 tx=16 tz=30; }
read -r cx cy cz <<<"$(body 7802 | awk '{ print $6, $7, $8 }')"
[ -n "${cx:-}" ] && awk -v ax="$ax" -v az="$az" -v x="$cx" -v z="$cz" 'BEGIN { exit !((x - ax) ^ 2 + (z - az) ^ 2 > 25) }' &&
  on_way 7802 "$cx" "$cz" ||
  { echo "FAIL: the client's copy of the tank's commander does not follow the host's patrol ($ax $az to $tx $tz): $(body 7802)"; fail=1; }
# The last picture (the client's soldier set down at (16 0 14) looking up the
# yard, +z, at the tank's loop, the tank's place to the right of his head
# and the loop's far side further right: a wounded soldier's blood is red
# too) draws the tank's dark red hull 1 m up where the client has its
# commander (at his hatch, above the tank's place; his copy may trail the
# tank's a little: a point within 0.75 m of it), and no more where the
# tank stood.
hull() { read -r r g b <<<"$1"; [ "${r:-0}" -ge 60 ] && [ $((r * 10)) -ge $((g * 16)) ] && [ $((r * 10)) -ge $((b * 16)) ]; }
drawn() {  # drawn X Z: the hull at one of the points round (X 1 Z)
  local d p
  for d in "0 0" "0.75 0" "-0.75 0" "0 0.75" "0 -0.75"; do
    p="$(pixel "$c" "$(awk -v a="$1" -v d="${d% *}" 'BEGIN { print a + d }')" -1 "$(awk -v a="$2" -v d="${d#* }" 'BEGIN { print a + d }')")"
    [ -n "$p" ] && hull "$(mean "$c.png" $p)" && return 0
  done
  return 1
}
read -r ux uy uz <<<"$(grep '^Corvane.Test.ListCharacters: character 7802 body at' "$h" | head -1 | sed 's/.*(\(.*\)).*/\1/')"
if [ -z "$(pixel "$c" "${cx:-16}" -1 "${cz:-30}")" ] || [ -z "$(pixel "$c" "${ux:-16}" -1 "${uz:-30}")" ]; then
  echo "FAIL: the client's view does not hold the tank's loop"; grep 'LocalPlayer view' "$c" | tail -1; fail=1
else
  drawn "${cx:-16}" "${cz:-30}" ||
    { echo "FAIL: the client does not draw the tank where its commander is (${cx:-} ${cz:-}): $(mean "$c.png" $(pixel "$c" "${cx:-16}" -1 "${cz:-30}"))"; fail=1; }
  p="$(pixel "$c" "${ux:-16}" -1 "${uz:-30}")"
  hull "$(mean "$c.png" $p)" && { echo "FAIL: the client still draws the tank where it stood, at $p ($(mean "$c.png" $p))"; fail=1; }
fi
[ $fail -eq 0 ] && echo "LAN level logic: the client shows the host's spawned soldier at ($nx $nz) and draws the patrolling tank with its commander gone from ($ax $az) to ($cx $cz), its own squad, spawner and triggers deciding nothing"
exit $fail
