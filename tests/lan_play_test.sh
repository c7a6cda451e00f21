#!/usr/bin/env bash
# End-to-end LAN play over loopback UDP: the program ($1) on the sample game
# root made by the sample-data generator ($2), several processes at once,
# paced (they share real time), one instance each, on .11 to .15 of a loopback net of
# this run's own (127.A.B.x by the process id), so runs side by side meet
# no other run's host.
#  1. A host (.11) and a client (.12) play Sample\Sample: the
#     handshake, the host's player-id message reaching the client, pings;
#     NETSTATS counts 2 players on the host and a latency on the client; the
#     client quits and the host releases its machine with close reason 1.
#     Played twice: the network lines are the same both times.
#  2. A host and three clients: NETSTATS counts 4; the host quits and every
#     client prints disconnect reason 2 and is back in the front end.
#  3. A match of a host and a client (team deathmatch, no lobby): the
#     client's join entry goes 0 -> 1 -> 2 -> 3, both soldiers spawn at the
#     start points of their sides, the host's soldier walked by its -input
#     script moves on the client (its replicated positions), and the
#     client's last frame shows it. Played twice: the same lines.
#  4. A death in that match: the host's "Player.Die" kills its soldier, its
#     respawn countdown runs from 5 by whole seconds, the prompt shows, and
#     "Player.RequestRespawn" brings a new soldier at its side's start point
#     (the match goes on: a death notice does not end it).
#  5. A team match of a host and three clients on "SampleTeam\SampleTeam"
#     under a one-minute time limit and one-shot kills: every client's join
#     entry goes 0 -> 1 -> 2 -> 3, the players' soldiers spawn on their
#     sides' rows (the teams take turns by join), the host's walking soldier
#     is seen on every client, the host's "Corvane.Test.FireAt" kills the
#     first client's soldier (the rules print the kill), and after 60 s of
#     play the host decides the end by the time limit and every process
#     prints the match end with reason 1.
#  5b. A client's shots: its own rifle fires at the host's soldier, the
#     host applies the damage, decides the death, the rules print the
#     client's kill and the client sees the soldier die; the client's own
#     "Player.Die" reaches it: countdown, prompt and a new soldier on request.
#  5c. A client joins a match already in play (the host does not wait):
#     the host sends it the players already there, so when the host's
#     rifle kills the client's soldier the client's kill feed names both
#     players and shows the rifle's icon and class, as the host's does; the
#     host's last frame shows the notice's row on the multiplayer page
#     (its band, the rifle's picture, the distance).
#  6. The LAN browser: a client asks the host and an address where no game
#     runs, lists the one game that answered (its name, players and address)
#     and joins it by its index in the list.
#  7. The host's world by bundle (no match): the host of Sample\Sample waits
#     for its one joiner ("Network.Lan.WaitForPlayers 2") before it plays,
#     so the client is sent the level's state from its start: the host's
#     soldiers and the crate 7505 arrive, the crate while it is still in the
#     air (before its landing), soldiers move and the crate's move to where
#     it landed follows; the landing reaches it as a decal impact, whose
#     scorch mark it places, and as the thud's contact-effect snapshot; its
#     own physics places no mark.
# Bad LAN commands are refused with a console line.
# Each step that waits for another process waits at a gate that this script
# opens once the outputs show what it waits for (every process in the front
# end, a host up, a join, a spawn, a kill, a leave); frame counts only time
# what a process does on its own. A host hosts once every process of its
# run shows the front end, and its clients join once it hosts: a process
# still in its start-up load refuses a game ("a game starts only from the
# front end"), however many frames it has run.
set -u
exe="$1"
gen="$2"
probe="${3:-}"
source "$(dirname "$0")/sample_run_support.sh" lan
base="$QUILLFEN_INSTANCE"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"

# run NAME IP EXECFILE [OPTION...]: one process in the background, its
# output in $work/NAME; it closes a few frames after the file's last line
# (the quit).
pids=()
run() {
  : >"$work/$1"
  QUILLFEN_INSTANCE="$base-$1" timeout -k 10 400 "$exe" -novid -ip="$2" -frames=$(($(wc -l <"$3") + 30)) -exec="$3" \
    "${@:4}" >"$work/$1" 2>&1 &
  pids+=($!)
  names+=("$1")
}
finish() {
  local i
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || { echo "FAIL: ${names[$i]} exit code"; tail -20 "$work/${names[$i]}"; fail=1; }
  done
  pids=()
  names=()
  rm -f "$work"/gate-*
}
# every PATTERN FILE...: PATTERN in each FILE.
every() {
  local p="$1" f
  shift
  for f; do has "$p" "$f" || return 1; done
}
# at_least COUNT PATTERN FILE: COUNT lines of FILE or more match.
at_least() { [ "$(grep -cs -- "$2" "$3")" -ge "$1" ]; }
# joins HOST COUNT: the host took COUNT machines in.
joins() { at_least "$2" '^Network: machine [0-9]* joined from ' "$1"; }
# The host's "hosting on" line: then it takes joiners.
hosting() { has "^Network: hosting on $net.11:3658$" "$1"; }
# joined_pair HOST CLIENT: the host took the client in and the client has
# its player id.
joined_pair() { has '^Network: machine 1 joined from ' "$1" && has '^Network: the host gave this machine player ' "$2"; }
net_lines() { grep -E '^(Network: |- Players|Game flow: mode|Network\.Lan)' "$1"; }
stats='Network.Stats.ShowSummmaryInConsole\n'
# The seconds a run waits for its machines' front ends (their start-up
# loads, slow on a loaded machine); each process's first hold lasts as long
# as the process may (400 s).
up=240
# The kill feed's icon of the sample rifle (its HUD picture's key).
rifle_icon=9C527192

# ---- a host and a client; the client leaves first
{ printf 'Core.TraceGameFlow 1\n'; hold front 400; printf 'Network.Lan.Host Sample\\Sample\n'
  hold joined; printf "$stats"; hold left; printf 'Core.Quit\n'; } >"$work/host1.txt"
# Pings go every 2 s: 600 frames (10 s or more) bring some back.
{ printf 'Core.TraceGameFlow 1\n'; hold hosted 400; printf 'Network.Lan.Join %s.11 Sample\\Sample\n' "$net"
  hold joined; wait_lines 600 "pings"; hold counted; printf "$stats"; printf 'Core.Quit\n'; } >"$work/client1.txt"
for round in 1 2; do
  names=()
  h="$work/host1-$round" c="$work/client1-$round"
  run "host1-$round" $net.11 "$work/host1.txt"
  run "client1-$round" $net.12 "$work/client1.txt"
  await front $up "round $round: a machine did not reach the front end" fronts "$h" "$c"
  await hosted 120 "round $round: the host did not host" hosting "$h"
  await joined 120 "round $round: the client did not join" joined_pair "$h" "$c"
  await counted 60 "round $round: the host printed no NETSTATS" has '^- Players ' "$h"
  await left 120 "round $round: the host did not see the client leave" has '^Network: machine 1 released' "$h"
  finish
  need "Network: hosting on $net.11:3658" "$h" "round $round: the host did not bind $net.11:3658"
  need "Network: joining $net.11:3658" "$c" "round $round: the client did not join"
  need "Network: machine 1 joined from $net.12:3658 with player 1001" "$h" "round $round: no handshake"
  need "Network: the host gave this machine player 1001" "$c" "round $round: the host's message did not arrive"
  need "^- Players       : 2$" "$h" "round $round: the host does not count 2 players"
  lat="$(grep -- "^- Latency" "$c" | head -1)"
  [[ "$lat" =~ ^-\ Latency\ +:\ ([0-9]+)\ ms\.$ ]] && [ "${BASH_REMATCH[1]}" -lt 999 ] ||
    { echo "FAIL: round $round: no latency on the client ($lat)"; fail=1; }
  need "Network: machine 1 released, close reason 1$" "$h" "round $round: the client's leave was not seen"
  net_lines "$h" >"$work/host1-$round.net"
  net_lines "$c" >"$work/client1-$round.net"
done
cmp -s "$work/host1-1.net" "$work/host1-2.net" || { echo "FAIL: the host's network lines differ"; diff "$work/host1-1.net" "$work/host1-2.net"; fail=1; }
cmp -s "$work/client1-1.net" "$work/client1-2.net" || { echo "FAIL: the client's network lines differ"; diff "$work/client1-1.net" "$work/client1-2.net"; fail=1; }

# ---- a host and three clients; the host leaves first
{ printf 'Core.TraceGameFlow 1\n'; hold front 400; printf 'Network.Lan.Host Sample\\Sample\n'
  hold joined; printf "$stats"; wait_lines 60 "then leave"; printf 'Core.Quit\n'; } >"$work/host2.txt"
# Each client stays until it is back in the front end ($1: its gate).
client2() {
  printf 'Core.TraceGameFlow 1\n'; hold hosted 400; printf 'Network.Lan.Join %s.11 Sample\\Sample\n' "$net"
  wait_lines 600 "pings"; printf "$stats"; hold "$1"; printf 'Core.Quit\n'
}
# back_in_front FILE: the client saw the host leave and is back in the
# front end.
back_in_front() { sed -n '/disconnect reason 2$/,/^> Core.Quit$/p' "$1" | grep -q "Game flow: mode 4 (front end)"; }
names=()
run host2 $net.11 "$work/host2.txt"
for n in 13 14 15; do
  client2 "front-$n" >"$work/client2-$n.txt"
  run "client2-$n" "$net.$n" "$work/client2-$n.txt"
done
await front $up "a machine of four did not reach the front end" fronts "$work/host2" "$work"/client2-1[345]
await hosted 120 "the host of three did not host" hosting "$work/host2"
await joined 120 "not all three clients joined" joins "$work/host2" 3
for n in 13 14 15; do
  await "front-$n" 120 "client $n did not see the host leave" back_in_front "$work/client2-$n"
done
finish
need "^- Players       : 4$" "$work/host2" "the host does not count 4 players"
for n in 13 14 15; do
  c="$work/client2-$n"
  need "Network: the host gave this machine player 10" "$c" "client $n got no player id"
  need "Network: the connection to the host closed, close reason 1, disconnect reason 2$" "$c" "client $n: no disconnect reason 2"
  # Back in the front end after the host left, before its own quit.
  back_in_front "$c" || { echo "FAIL: client $n is not back in the front end"; fail=1; }
done

# ---- a match between a host and a client
# match_files NAME HOSTSTART CLIENTSTART: the -exec files of a match's host
# ($work/NAME-host.txt) and client ($work/NAME-client.txt), each started by
# its start line, and the host's -input script ($work/NAME-keys.txt): the
# host's soldier walks forward for a second once the client sees it; the
# client ends in play (its last frame is its shot).
match_files() {
  # The level's soldiers shoot players in a match: the host keeps its soldier
  # alive while it waits for its client, and the client's once it spawned (the
  # joiner's id follows what the host made before: each of the few it can be),
  # so both matches spawn alike.
  { printf 'Corvane.TraceRules 1\n'; hold front 400; printf '%s\n' "$2"
    hold hostspawn; printf 'Corvane.Test.KeepAlive 6002 600\n'
    hold playing; printf 'Corvane.Test.KeepAlive %s 600\n' $(seq 10000002 10000008)
    # The second look comes some seconds after the walk, when the soldier stands.
    hold tracing; printf 'Corvane.Test.LocalPlayer\n'; wait_lines 250 "the soldier walks"
    printf 'Corvane.Test.LocalPlayer\n'; hold looked; printf 'Core.Quit\n'; } >"$work/$1-host.txt"
  local look
  look=$(grep -n '^Corvane.Test.LocalPlayer$' "$work/$1-host.txt" | head -1 | cut -d: -f1)
  printf '%d pad 0 stick left 0 1\n%d pad 0 stick left 0 0\n' $((look + 17)) $((look + 77)) >"$work/$1-keys.txt"
  { printf 'Corvane.TraceRules 1\n'; hold hosted 400; printf '%s\n' "$3"
    hold playing; printf 'Network.TraceReplication 1\n'; hold walked; wait_lines 60 "the last moves arrive"
    printf 'Corvane.Test.LocalPlayer\n'; } >"$work/$1-client.txt"
}
# plays HOST CLIENT: the host spawned the client's soldier, which reports
# ready.
plays() { has '^Corvane.TraceRules: player 1001 spawns character ' "$1" && has '^Corvane.TraceRules: player 1001 is ready$' "$2"; }
# match_run NAME HOSTIP CLIENTIP: plays the files of match_files.
match_run() {
  local h="$work/$1-host" c="$work/$1-client"
  : >"$h"
  : >"$c"
  QUILLFEN_INSTANCE="$base-$1-host" timeout -k 10 400 "$exe" -novid -ip="$2" -input="$work/$1-keys.txt" \
    -frames=$(($(wc -l <"$work/$1-host.txt") + 30)) -exec="$work/$1-host.txt" >"$h" 2>&1 &
  pids+=($!)
  names+=("$1-host")
  QUILLFEN_INSTANCE="$base-$1-client" timeout -k 10 400 "$exe" -novid -ip="$3" -shot="$work/$1-client.png" \
    -frames=$(($(wc -l <"$work/$1-client.txt") + 30)) -exec="$work/$1-client.txt" >"$c" 2>&1 &
  pids+=($!)
  names+=("$1-client")
  await front $up "$1: a machine did not reach the front end" fronts "$h" "$c"
  await hosted 120 "$1: the host did not host" hosting "$h"
  await hostspawn 120 "$1: the host's soldier did not spawn" has '^Corvane.TraceRules: player 1000 spawns character 6002 ' "$h"
  await playing 120 "$1: the client's soldier did not spawn" plays "$h" "$c"
  await tracing 60 "$1: the client does not see the host's soldier" has '^Network.TraceReplication: player 1000 body 6002 at ' "$c"
  await walked 60 "$1: the host did not look at its soldier twice" at_least 2 '^Corvane.Test.LocalPlayer: body 6002 at' "$h"
  await looked 120 "$1: the client did not end" has '^Quillfen: shutting down after ' "$c"
  finish
}
# match_check NAME: what both machines printed of the match, and the frame.
match_check() {
  local h="$work/$1-host" c="$work/$1-client" e
  for e in added "0 -> 1" "1 -> 2" "2 -> 3"; do
    need "^Corvane.TraceRules: join entry of player 1001 $e$" "$h" "$1: the client's join entry did not go $e"
  done
  need "^Corvane.TraceRules: player 1001 is ready$" "$c" "$1: the client did not report ready"
  # Team 0's start point lies at z -3, team 1's at z 6.
  need "^Corvane.TraceRules: player 1000 spawns character 6002 at start point 0 (-1.50 0.00 -3.00)$" "$h" \
    "$1: the host's soldier did not spawn at team 0's start point"
  need "^Corvane.TraceRules: player 1001 spawns character [0-9]* at start point 1 (1.50 0.00 6.00)$" "$h" \
    "$1: the client's soldier did not spawn at team 1's start point"
  need "^Corvane.Test.LocalPlayer: body [0-9]* at 1.50 0.00 6.00" "$c" "$1: the client does not play its soldier"
  # The host's soldier walked from its start point; the client saw it go.
  local walked seen
  walked="$(grep '^Corvane.Test.LocalPlayer: body 6002 at' "$h" | tail -1 | awk '{print $7}')"
  seen="$(grep '^Network.TraceReplication: player 1000 body 6002 at' "$c" | tail -1 | awk '{print $9}')"
  awk -v w="${walked:--9}" 'BEGIN { exit !(w > 1.0) }' || { echo "FAIL: $1: the host's soldier did not walk ($walked)"; fail=1; }
  awk -v s="${seen:--9}" -v w="${walked:--9}" 'BEGIN { exit !(s > 1.0 && s - w < 0.5 && w - s < 0.5) }' ||
    { echo "FAIL: $1: the client saw the host's soldier at z $seen, not $walked"; fail=1; }
  # The soldier stands drawn, dark green, right of the client's view (from
  # behind the client's own soldier, at the left): some 40-pixel column of
  # its band between the pillar and the red wall is dark (how far it
  # walked, paced by real time, moves it sideways on screen).
  if [ -n "$probe" ]; then
    local rgb x drawn=0 seen_rgb=""
    for x in $(seq 1000 20 1620); do
      rgb="$("$probe" "$work/$1-client.png" "$x" 580 $((x + 40)) 720 mean)"
      [[ "$rgb" =~ ^1920\ 1080\ ([0-9]+)\ ([0-9]+)\ ([0-9]+)$ ]] || { seen_rgb="$rgb"; break; }
      seen_rgb="$seen_rgb ${BASH_REMATCH[1]},${BASH_REMATCH[2]},${BASH_REMATCH[3]}"
      [ "${BASH_REMATCH[1]}" -lt 80 ] && [ "${BASH_REMATCH[2]}" -lt 80 ] &&
        [ "${BASH_REMATCH[2]}" -ge "${BASH_REMATCH[1]}" ] && { drawn=1; break; }
    done
    [ "$drawn" = 1 ] || { echo "FAIL: $1: no soldier drawn in the client's frame ($seen_rgb)"; fail=1; }
  fi
  # A joiner's character id depends on what the host made before the join
  # (paced runs): compared without it. How one player's steps interleave
  # with another's on a machine is paced by real time too, so each player's
  # lines are compared in their own order, machine by machine.
  grep -E '^Corvane.TraceRules: (join entry|player [0-9]+ (spawns|is ready))' "$h" "$c" |
    sed -e "s|$work/||" -e 's/character 1[0-9]\{7\} at/character N at/' |
    awk '{ match($0, /player [0-9]+/); f = $0; sub(/:.*/, "", f); print f "\t" substr($0, RSTART + 7, RLENGTH - 7) "\t" $0 }' |
    sort -s -t "$(printf '\t')" -k1,1 -k2,2 | cut -f3- >"$work/$1.rules"
}
match_files match "Corvane.Multiplayer.LanHost Sample\\Sample" "Corvane.Multiplayer.LanJoin $net.11 Sample\\Sample"
for round in 1 2; do
  names=()
  cp "$work/match-host.txt" "$work/match$round-host.txt"
  cp "$work/match-keys.txt" "$work/match$round-keys.txt"
  cp "$work/match-client.txt" "$work/match$round-client.txt"
  match_run "match$round" $net.11 $net.12
  match_check "match$round"
done
sed 's/match1/match/' "$work/match1.rules" >"$work/match1.cmp"
sed 's/match2/match/' "$work/match2.rules" >"$work/match2.cmp"
cmp -s "$work/match1.cmp" "$work/match2.cmp" || { echo "FAIL: the matches' lines differ"; diff "$work/match1.cmp" "$work/match2.cmp"; fail=1; }

# ---- a death in a match: the host's "Player.Die" starts its respawn
# countdown; at its end the prompt shows (the respawn is not forced) and
# "Player.RequestRespawn" brings a new soldier at the host's side's start
# point; the request while the soldier lives does nothing
{ printf 'Corvane.TraceRules 1\nFrontend.ServerSettings.ForceRespawn 0\n'; hold front 400
  printf 'Corvane.Multiplayer.LanHost Sample\\Sample\n'
  # The level's soldiers, who shoot players in a match, leave the kill to the
  # host's new soldier.
  hold playing; printf 'Corvane.Test.KillCharacter %s\n' 10000001 7802 8401 7605 7604 7603 7602 6003 6001 6000
  printf 'Corvane.Test.LocalPlayer\n'
  printf 'Corvane.Player.RespawnTimer\nCorvane.Player.DisplayRespawnMessage\nPlayer.RequestRespawn\nPlayer.Die\n'
  # The countdown is paced by real time: read it every few frames.
  for i in $(seq 1 90); do printf 'Corvane.Player.RespawnTimer\nCorvane.Player.DisplayRespawnMessage\n\n\n\n'; done
  printf 'Player.RequestRespawn\n'; wait_lines 60 "the new soldier comes"
  printf 'Corvane.Player.DisplayRespawnMessage\nCorvane.Test.LocalPlayer\n'
  # The new soldier's shots are its own (the dead one fires no more) and
  # its kill is the host's player's.
  printf 'Corvane.Test.FireAtPlayer 1001\n'; wait_lines 80 "the rifle is worked"
  printf 'Corvane.Test.FireAtPlayer 1001\n'; wait_lines 60 "the client dies"; printf 'Core.Quit\n'; } >"$work/respawn-host.txt"
# The client stays until the host is done.
{ printf 'Corvane.TraceRules 1\n'; hold hosted 400; printf 'Corvane.Multiplayer.LanJoin %s.11 Sample\\Sample\n' "$net"
  hold over 200; printf 'Core.Quit\n'; } >"$work/respawn-client.txt"
names=()
h="$work/respawn-host"
run respawn-host $net.11 "$work/respawn-host.txt"
run respawn-client $net.12 "$work/respawn-client.txt"
await front $up "respawn: a machine did not reach the front end" fronts "$h" "$work/respawn-client"
await hosted 120 "respawn: the host did not host" hosting "$h"
await playing 120 "respawn: the client's soldier did not spawn" plays "$h" "$work/respawn-client"
await over 180 "respawn: the host did not end" has '^> Core.Quit$' "$h"
finish
need "^Corvane.TraceRules: player 1000 spawns character 6002 at start point 0 (-1.50 0.00 -3.00)$" "$h" \
  "respawn: the host's soldier did not spawn"
# Alive: no countdown; dead: the countdown from 5 by whole seconds to 0.
countdown="$(sed -n '/^Corvane.Player.RespawnTimer:/{s/.* //;p}' "$h" | uniq | tr '\n' ' ')"
[ "$countdown" = "0 5 4 3 2 1 0 " ] || { echo "FAIL: respawn: the countdown ran '$countdown'"; fail=1; }
# The prompt: off while alive and counting, on at 0, off again once asked.
prompt="$(sed -n '/^Corvane.Player.DisplayRespawnMessage:/{s/.* //;p}' "$h" | uniq | tr '\n' ' ')"
[ "$prompt" = "false true false " ] || { echo "FAIL: respawn: the prompt went '$prompt'"; fail=1; }
# The new soldier kills the client's and the rules count the kill to the
# host's player (with the dead soldier's rifle firing too, its shot named
# that soldier: "player 999 kills").
shooter="$(sed -n 's/^Corvane.Test.FireAt: body \([0-9]*\) fires at character .*/\1/p' "$h" | sort -u | tr '\n' ' ')"
[ -n "$shooter" ] && [ "$shooter" != "6002 " ] || { echo "FAIL: respawn: the new soldier did not fire ('$shooter')"; fail=1; }
need "^Corvane.TraceRules: player 1000 kills player 1001 (character " "$h" "respawn: the new soldier's kill is not the host's player's"
# One new soldier, made after the last request, at team 0's start point.
before="$(sed -n '/^> Player.RequestRespawn$/=' "$h" | tail -1)"
made="$(grep -n "^Corvane.TraceRules: player 1000 spawns character [0-9]* at start point 0 (-1.50 0.00 -3.00)$" "$h" |
  grep -v ' 6002 ' | cut -d: -f1)"
[ -n "$made" ] && [ "$(printf '%s\n' "$made" | wc -l)" = 1 ] && [ "$made" -gt "${before:-0}" ] ||
  { echo "FAIL: respawn: no single new soldier after the request (lines '$made', request at $before)"; grep spawns "$h"; fail=1; }
grep -q '^Corvane.Test.LocalPlayer: body [0-9]* at -1.50 0.00 -3.00' <(grep -v 'body 6002' "$h") ||
  { echo "FAIL: respawn: the host does not play its new soldier"; fail=1; }

# ---- a team match of four processes that the time limit ends
{ printf 'Corvane.TraceRules 1\nCorvane.TraceCombat 1\n'
  printf 'Frontend.ServerSettings.TimeLimitMins 1\nFrontend.ServerSettings.OneShotKills 1\n'
  hold front 400; printf 'Corvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n'
  # The level's soldiers shoot players in a match (where frames are slow,
  # the waits below, timed by frames, give them long to): they are taken
  # out once the host's soldier stands, which the host keeps alive.
  hold hostspawn; printf 'Corvane.Test.KeepAlive 6002 600\n'; printf 'Corvane.Test.KillCharacter %s\n' 6000 6001 6003
  hold playing 200; } >"$work/team-host.txt"
# A life's first second blocks every action of its player: a stick held
# then moves the soldier not at all (a short wait for the clients, who may
# be in before the host's soldier stands, once left all of a slow machine's
# walk in that second). The host looks at its soldier until it says it is
# in control, in rounds that take the same frames either way (its keys
# count its frames), then looks once more; the walk starts 5 frames after
# that look and lasts 60 frames (a second), to the yard's middle. Under the
# thread checker (its options set) a frame takes some 40 to 150 ms: there
# 12 frames walk about as far, short of the other side's row.
rounds=10
start=$(($(wc -l <"$work/team-host.txt") + rounds * 3 + 1))
{ even control 'Corvane.Test.LocalPlayer' "$rounds" 1
  printf 'Corvane.Test.LocalPlayer\n'; wait_lines 250 "the soldier walks and stands"
  printf 'Corvane.Test.LocalPlayer\nCorvane.Test.FireAtPlayer 1001\n'
  hold ended 300; printf 'Core.Quit\n'; } >>"$work/team-host.txt"
walk=60
[ -n "${TSAN_OPTIONS:-}" ] && walk=12
printf '%d pad 0 stick left 0 1\n%d pad 0 stick left 0 0\n' $((start + 5)) $((start + 5 + walk)) >"$work/team-keys.txt"
names=()
h="$work/team-host"
: >"$h"
QUILLFEN_INSTANCE="$base-team-host" timeout -k 10 400 "$exe" -novid -ip=$net.11 -input="$work/team-keys.txt" \
  -frames=$(($(wc -l <"$work/team-host.txt") + 30)) -exec="$work/team-host.txt" >"$h" 2>&1 &
pids+=($!)
names+=(team-host)
# Each client traces the replication from when all play until the host's
# soldier stands (and its last moves have come).
for k in 2 3 4; do
  { printf 'Corvane.TraceRules 1\nCorvane.TraceCombat 1\n'
    hold hosted 400; printf 'Corvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"
    hold playing 200; printf 'Network.TraceReplication 1\n'; hold stood; wait_lines 60 "the last moves arrive"
    printf 'Network.TraceReplication 0\nCorvane.Test.LocalPlayer\n'; hold ended 300; printf 'Core.Quit\n'; } >"$work/team-client$k.txt"
  run "team-client$k" "$net.1$k" "$work/team-client$k.txt"
done
# all_play: the host spawned the three clients' soldiers and each reports
# its player ready.
all_play() {
  local p k
  for p in 1001 1002 1003; do has "^Corvane.TraceRules: player $p spawns character " "$h" || return 1; done
  for k in 2 3 4; do has '^Corvane.TraceRules: player 100[123] is ready$' "$work/team-client$k" || return 1; done
}
await front $up "team match: a machine did not reach the front end" fronts "$h" "$work"/team-client[234]
await hosted 120 "team match: the host did not host" hosting "$h"
await hostspawn 120 "team match: the host's soldier did not spawn" has '^Corvane.TraceRules: player 1000 spawns character 6002 ' "$h"
await playing 180 "team match: not all three clients play" all_play
await control 30 "team match: the host's player did not come in control of its soldier" \
  has '^Corvane.Test.LocalPlayer control: in control$' "$h"
await stood 60 "team match: the host did not look at its soldier after the walk" has '^> Corvane.Test.FireAtPlayer 1001$' "$h"
await ended 240 "team match: not every machine ended the match" \
  every '^Corvane.TraceRules: match ends, reason 1$' "$h" "$work"/team-client[234]
finish
# Players 1000 and 1002 play team 0 (the row at z -6), 1001 and 1003 team 1 (z 6).
for p in 1000 1001 1002 1003; do
  z=-6.00; [ $((p % 2)) = 1 ] && z=6.00
  grep -q "^Corvane.TraceRules: player $p spawns character [0-9]* at start point [0-9] ([0-9.]* 0.00 $z)$" "$h" ||
    { echo "FAIL: team match: player $p did not spawn on its side's row (z $z)"; grep "spawns" "$h"; fail=1; }
done
walked="$(grep '^Corvane.Test.LocalPlayer: body 6002 at' "$h" | tail -1 | awk '{print $7}' | tr -d ,)"
awk -v w="${walked:--9}" 'BEGIN { exit !(w + 0 > -5.0) }' || { echo "FAIL: team match: the host's soldier did not walk ($walked)"; fail=1; }
for k in 2 3 4; do
  # Under load the clients may join out of their start order: each one's
  # player is the id its host gave it.
  c="$work/team-client$k"
  p="$(sed -n 's/^Network: the host gave this machine player \([0-9]*\)$/\1/p' "$c" | head -1)"
  [ -n "$p" ] || { echo "FAIL: team match: client $k got no player id"; p=0; fail=1; }
  for e in added "0 -> 1" "1 -> 2" "2 -> 3"; do
    need "^Corvane.TraceRules: join entry of player $p $e$" "$h" "team match: player $p's join entry did not go $e"
  done
  need "^Corvane.TraceRules: player $p is ready$" "$c" "team match: client $k did not report ready"
  z=-6.00; [ $((p % 2)) = 1 ] && z=6.00
  # The body it plays stood on its side's row when the trace came on (it
  # may have been shot dead since, and lie where it fell).
  b="$(sed -n 's/^Corvane.Test.LocalPlayer: body \([0-9]*\) at .*/\1/p' "$c" | head -1)"
  need "^Network.TraceReplication: player $p body ${b:-none} at [0-9.]* 0.00 $z$" "$c" "team match: client $k does not play its soldier"
  seen="$(grep '^Network.TraceReplication: player 1000 body 6002 at' "$c" | tail -1 | awk '{print $9}')"
  awk -v s="${seen:--99}" -v w="${walked:--9}" 'BEGIN { exit !(s - w < 0.5 && w - s < 0.5) }' ||
    { echo "FAIL: team match: client $k saw the host's soldier at z $seen, not $walked"; fail=1; }
  need "^Corvane.TraceRules: match ends, reason 1$" "$c" "team match: client $k did not end the match by the time limit"
done
victim="$(sed -n 's/^Corvane.TraceRules: player 1001 spawns character \([0-9]*\) .*/\1/p' "$h" | head -1)"
# A team-mate may have spawned on the same start point (the team rule draws
# among all four points of a side, the taken one too): both stand in the
# shot's way, and the one it meets first dies.
point="$(sed -n 's/^Corvane.TraceRules: player 1001 spawns character [0-9]* at \(start point [0-9]*\) .*/\1/p' "$h" | head -1)"
killed="$(grep -E "^Corvane.TraceRules: player (1001|1003) spawns character [0-9]+ at ${point:-none} " "$h" |
  sed -E 's/^Corvane.TraceRules: player ([0-9]+) spawns character ([0-9]+) .*/\1 \2/' |
  while read -r pl ch; do grep -q "^Corvane.TraceCombat: death of $ch by 6002 " "$h" && echo "$pl $ch"; done | head -1)"
[ -n "$killed" ] || { echo "FAIL: team match: the host's shot did not kill the first client's soldier (${victim:-none})"; fail=1; }
need "^Corvane.TraceRules: player 1000 kills player ${killed% *} (character ${killed#* })$" "$h" "team match: the rules did not see the kill"
# Decided in the first frame past the minute (a frame counts 0.2 s at most:
# slow frames pass it by more than a tenth).
need "^Corvane.TraceRules: match end decided, reason 1 after 60\.[0-2] s of play$" "$h" "team match: the time limit did not end the match"
need "^Corvane.TraceRules: match ends, reason 1$" "$h" "team match: the host did not end the match"

# ---- a client's shots kill the host's soldier: the client's own rifle
# fires (its soldier was made with its weapons), its damage goes to the
# host, which decides the death, the rules count the client's kill and the
# client sees the soldier die. Then the client's "Player.Die" (applied on the
# host) reaches the client: its countdown runs from 5, the prompt shows and
# "Player.RequestRespawn" brings a new soldier from the host at its side's
# row, which the client plays. The host waits for its client before it
# plays, so the client knows the host's player from its announcement and
# its kill feed shows the kill too.
{ printf 'Corvane.TraceRules 1\nCorvane.TraceCombat 1\nFrontend.ServerSettings.ForceRespawn 0\n'; hold front 400
  printf 'Network.Lan.WaitForPlayers 2\nCorvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n'; hold shot
  # The kill feed keeps a notice 8 s: read it every few frames meanwhile.
  for i in $(seq 1 10); do printf 'Corvane.Chat.KilledMessageWeaponIsRifle 0\n'; wait_lines 10 "the feed"; done
  hold done 200; printf 'Core.Quit\n'; } >"$work/shoot-host.txt"
{ printf 'Corvane.TraceRules 1\nCorvane.TraceCombat 1\nCorvane.TracePlayers 1\nFrontend.ServerSettings.ForceRespawn 0\n'
  hold hosted 400; printf 'Network.TraceReplication 1\nCorvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"
  hold seen; wait_lines 30 "the soldier stands"
  # Two rifle shots at the chest: 60 of the soldier's 80, then the rest.
  printf 'Corvane.Test.FireAt 6002\n'; wait_lines 80 "the rifle is worked"
  printf 'Corvane.Test.FireAt 6002\n'; hold killed
  for i in $(seq 1 5); do printf 'Corvane.Chat.KilledMessageWeaponIsRifle 0\n'; wait_lines 9 "the feed"; done
  printf 'Player.Die\n'; hold died
  # The countdown is paced by real time: read it every few frames.
  for i in $(seq 1 90); do printf 'Corvane.Player.RespawnTimer\nCorvane.Player.DisplayRespawnMessage\n\n\n\n'; done
  printf 'Player.RequestRespawn\n'; hold again 200
  printf 'Corvane.Test.LocalPlayer\nCore.Quit\n'; } >"$work/shoot-client.txt"
h="$work/shoot-host" c="$work/shoot-client"
# sees_both CLIENT: its own soldier and the host's reached it.
sees_both() { has '^Network.TraceReplication: player 1000 body 6002 at ' "$1" && has '^Network.TraceReplication: player 1001 body [0-9]* at ' "$1"; }
# new_body CLIENT: a second soldier of its player reached it.
new_body() {
  [ "$(sed -n 's/^Network.TraceReplication: player 1001 body \([0-9]*\) at .*/\1/p' "$1" | sort -u | wc -l)" -ge 2 ]
}
names=()
run shoot-host $net.11 "$work/shoot-host.txt"
run shoot-client $net.12 "$work/shoot-client.txt"
await front $up "shooting: a machine did not reach the front end" fronts "$h" "$c"
await hosted 120 "shooting: the host did not host" hosting "$h"
await seen 120 "shooting: the client does not see both soldiers" sees_both "$c"
await shot 60 "shooting: the client's shots did not kill" has '^Corvane.TraceRules: player 1001 kills player 1000 ' "$h"
await killed 60 "shooting: the death did not reach the client" has '^Network.TraceReplication: player 1000 body 6002 dies$' "$c"
await died 60 "shooting: the client's own death did not reach it" has '^Network.TraceReplication: player 1001 body [0-9]* dies$' "$c"
await again 180 "shooting: no new soldier reached the client" new_body "$c"
await done 60 "shooting: the client did not end" has '^> Core.Quit$' "$c"
finish
shooter="$(sed -n 's/^Corvane.TraceRules: player 1001 spawns character \([0-9]*\) .*/\1/p' "$h" | head -1)"
[ -n "$shooter" ] || { echo "FAIL: shooting: the client's soldier did not spawn"; grep spawns "$h"; fail=1; }
need "^Corvane.Test.FireAt: body ${shooter:-none} fires at character 6002$" "$c" "shooting: the client did not aim at the host's soldier"
need "^Corvane.TraceCombat: shot by ${shooter:-none} weapon " "$c" "shooting: the client's rifle fired nothing"
need "^Corvane.TraceCombat: death of 6002 by ${shooter:-none} " "$h" "shooting: the client's shots did not kill the host's soldier"
need "^Corvane.TraceRules: player 1001 kills player 1000 (character 6002)$" "$h" "shooting: the rules did not count the client's kill"
grep -A1 '^> Corvane.Chat.KilledMessageWeaponIsRifle 0$' "$h" | grep -qx 1 ||
  { echo "FAIL: shooting: the host's kill feed showed no rifle kill"; fail=1; }
grep -A1 '^> Corvane.Chat.KilledMessageWeaponIsRifle 0$' "$c" | grep -qx 1 ||
  { echo "FAIL: shooting: the client's kill feed showed no rifle kill"; fail=1; }
for f in "$h" "$c"; do
  need "^Corvane.TraceRules: kill notice: player 1001 kills player 1000, icon $rifle_icon, class 0$" "$f" \
    "shooting: a kill feed did not show the rifle's icon and class"
done
need "^Network.TraceReplication: player 1000 body 6002 dies$" "$c" "shooting: the client did not see the host's soldier die"
# The host's kill notice reaches the killer's player record on the client:
# its hit report names the soldier killed (a character).
need "^Corvane.TracePlayers: player 1001's hit report: subject 6002, shot [0-9]*, kills 1, characters 1$" "$c" \
  "shooting: the kill notice did not reach the client's player"
need "^Corvane.TraceCombat: death of ${shooter:-none} by ${shooter:-none} " "$h" "shooting: the client's Player.Die did not kill its soldier on the host"
need "^Network.TraceReplication: player 1001 body ${shooter:-none} dies$" "$c" "shooting: the client's own death did not reach it"
# The first reads may come before the death reaches the client.
countdown="$(sed -n '/^Corvane.Player.RespawnTimer:/{s/.* //;p}' "$c" | uniq | tr '\n' ' ')"
[ "${countdown#0 }" = "5 4 3 2 1 0 " ] || { echo "FAIL: shooting: the client's countdown ran '$countdown'"; fail=1; }
prompt="$(sed -n '/^Corvane.Player.DisplayRespawnMessage:/{s/.* //;p}' "$c" | uniq | tr '\n' ' ')"
[ "$prompt" = "false true " ] || { echo "FAIL: shooting: the client's prompt went '$prompt'"; fail=1; }
again="$(grep "^Corvane.TraceRules: player 1001 spawns character [0-9]* at start point [0-9] ([0-9.]* 0.00 6.00)$" "$h" |
  sed -n 's/.* character \([0-9]*\) .*/\1/p' | grep -v "^${shooter:-none}\$" | head -1)"
[ -n "$again" ] || { echo "FAIL: shooting: no new soldier for the client on its side's row"; grep spawns "$h"; fail=1; }
need "^Corvane.Test.LocalPlayer: body ${again:-none} at [0-9.]* 0.00 6.00" "$c" "shooting: the client does not play its new soldier"

# ---- a client joins a match in play: the host plays alone for a while,
# the client joins, and the host's rifle kills the client's soldier. The
# client was sent the host's player when it joined, so its kill feed names
# the killer; both feeds show the rifle's icon and class. The host closes
# while its notice lasts (8 s): its last frame shows the feed's row.
# The level's soldiers, who shoot players in a match, are taken out once
# the host plays: a death of theirs is no notice, one of the players' by
# them would be the feed's newest row. The host shoots once the client
# has the host's soldier (its first move traced there): a notice of a
# killer the client does not hold yet names no killer.
{ printf 'Corvane.TraceRules 1\nFrontend.ServerSettings.OneShotKills 1\n'; hold front 400
  printf 'Corvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n'; hold alone
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6001 6003; hold playing; wait_lines 30 "the soldier stands"
  # No quit: the run's frame count closes the window in play (a quit goes
  # through the front end), so its last frame is the match's. It waits a
  # few seconds at most for the client's notice and draws the feed a few
  # frames, well inside its own notice's 8 s also where frames are slow.
  printf 'Corvane.Test.LocalPlayer\nCorvane.Test.FireAtPlayer 1001\n'; hold noticed 5; wait_lines 10 "the feed draws"
  printf 'Corvane.Chat.KilledMessageDistance 0\n'; } >"$work/late-host.txt"
{ printf 'Corvane.TraceRules 1\nNetwork.TraceReplication 1\n'; hold alone 400
  printf 'Corvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"; hold noticed
  printf 'Network.TraceReplication 0\n'
  for i in $(seq 1 10); do printf 'Corvane.Chat.KilledMessageWeaponIsRifle 0\n'; wait_lines 9 "the feed"; done
  printf 'Core.Quit\n'; } >"$work/late-client.txt"
h="$work/late-host" c="$work/late-client"
# late_plays: the client's soldier plays and the host's has reached it.
late_plays() { plays "$h" "$c" && has '^Network.TraceReplication: player 1000 body 6002 at ' "$c"; }
names=()
run late-host $net.11 "$work/late-host.txt" -shot="$work/late-host.png"
run late-client $net.12 "$work/late-client.txt"
await front $up "late join: a machine did not reach the front end" fronts "$h" "$c"
await alone 120 "late join: the host did not play" has '^Corvane.TraceRules: play starts at ' "$h"
await playing 120 "late join: the client's soldier did not spawn or the host's did not reach it" late_plays
await noticed 60 "late join: no kill notice on the client" has '^Corvane.TraceRules: kill notice: player 1000 kills player 1001,' "$c"
finish
# The host was in play before the client's machine joined.
sed -n '/^Network: machine 1 joined/q;p' "$h" | grep -q '^Corvane.TraceRules: play starts at ' ||
  { echo "FAIL: late join: the client joined before the host played"; grep 'play starts\|joined' "$h"; fail=1; }
victim="$(sed -n 's/^Corvane.TraceRules: player 1001 spawns character \([0-9]*\) .*/\1/p' "$h" | head -1)"
need "^Corvane.TraceRules: player 1000 kills player 1001 (character ${victim:-none})$" "$h" "late join: the host's shot did not kill the client's soldier"
notice='^Corvane.TraceRules: kill notice: player 1000 kills player 1001, icon \([0-9A-F]*\), class 0$'
hostIcon="$(sed -n "s/$notice/\1/p" "$h" | head -1)"
clientIcon="$(sed -n "s/$notice/\1/p" "$c" | head -1)"
[ "$hostIcon" = "$rifle_icon" ] ||
  { echo "FAIL: late join: the host's kill notice has not the rifle's icon ('$hostIcon')"; grep 'kill notice' "$h"; fail=1; }
[ "$clientIcon" = "$rifle_icon" ] ||
  { echo "FAIL: late join: the client's kill notice does not name both players with the rifle ('$clientIcon')"; grep 'kill notice' "$c"; fail=1; }
grep -A1 '^> Corvane.Chat.KilledMessageWeaponIsRifle 0$' "$c" | grep -qx 1 ||
  { echo "FAIL: late join: the client's kill feed showed no rifle kill"; fail=1; }
# The multiplayer page's kill feed in the host's last frame (1.5 times the
# 1280 x 720 page): the first row's band (660..1080 x 20..46) with the
# rifle's orange picture as the icon (806..854) and the distance's letters
# (from 996, in the row's upper part) lighter than the band where no name
# stands (LAN players have none); no second row (the band's place 30 lower
# shows the level).
if [ -n "$probe" ]; then
  rgb() { "$probe" "$work/late-host.png" "$@" mean | cut -d' ' -f3-; }
  icon="$(rgb 1216 36 1274 63)" band="$(rgb 1300 36 1480 63)" digits="$(rgb 1494 32 1570 52)" next="$(rgb 1300 81 1480 108)"
  read -r ir ig ib <<<"$icon"
  # The picture's 255, 120, 0 as the frame encodes it: about 255, 183, 0.
  [ "${ir:-0}" -gt 220 ] && [ "${ig:-0}" -gt 150 ] && [ "${ig:-0}" -lt 215 ] && [ "${ib:-255}" -lt 40 ] ||
    { echo "FAIL: late join: the kill feed's row shows no rifle icon ($icon)"; fail=1; }
  read -r br bg bb <<<"$band"
  read -r dr dg db <<<"$digits"
  [ "${br:-255}" -lt 100 ] && [ "${bg:-255}" -lt 100 ] && [ "${bb:-255}" -lt 100 ] ||
    { echo "FAIL: late join: the kill feed's row has no dark band ($band)"; fail=1; }
  [ "${dr:-0}" -gt $((${br:-255} + 15)) ] ||
    { echo "FAIL: late join: the kill feed's row shows no distance ($digits against $band)"; fail=1; }
  [ "$next" != "$band" ] || { echo "FAIL: late join: the kill feed shows a second row ($next)"; fail=1; }
fi

# ---- the LAN browser finds the host, lists it and joins it by its index;
# the host is asked three times once the browser shows its front end, as a
# player would while the host starts up, the last time once it hosts
{ printf 'Core.TraceGameFlow 1\n'; hold front 400; printf 'Network.Lan.Host Sample\\Sample\n'
  hold joined; printf "$stats"; hold left; printf 'Core.Quit\n'; } >"$work/host3.txt"
{ printf 'Core.TraceGameFlow 1\n'; hold browsing 400
  printf 'Network.Lan.List\nNetwork.Lan.Join 0 Sample\\Sample\nNetwork.Lan.Search\n'
  for i in 1 2 3; do
    [ $i = 3 ] && hold hosted
    printf 'Network.Lan.Search %s.11 %s.16 nowhere\n' "$net" "$net"; wait_lines 100 "replies"
  done
  printf 'Network.Lan.List\nNetwork.Lan.Join 1 Sample\\Sample\nNetwork.Lan.Join 0 Sample\\Sample\n'
  hold counted; printf "$stats"; printf 'Core.Quit\n'; } >"$work/browser.txt"
names=()
run host3 $net.11 "$work/host3.txt"
run browser $net.12 "$work/browser.txt"
await browsing $up "the browser did not reach the front end" fronts "$work/browser"
await front $up "the listed host did not reach the front end" fronts "$work/host3" "$work/browser"
await hosted 120 "the listed host did not host" hosting "$work/host3"
await joined 120 "the browser did not join" joined_pair "$work/host3" "$work/browser"
await counted 60 "the listed host printed no NETSTATS" has '^- Players ' "$work/host3"
await left 120 "the listed host did not see the browser leave" has '^Network: machine 1 released' "$work/host3"
finish
b="$work/browser"
need '^Network.Lan.List: no games found$' "$b" "the browser listed a game before it searched"
need '^Network.Lan.Join: the LAN list has no game 0; not joined$' "$b" "a join of an empty list's entry was not refused"
need '^Network.Lan.Search: give one or more addresses to ask$' "$b" "a search without addresses was not refused"
need '^Network.Lan.Search: "nowhere" is no IPv4 address; not asked$' "$b" "a bad search address was not refused"
need '^Network.Lan.Search: asked 2 addresses$' "$b" "the search did not ask both addresses"
[ "$(grep -c '^[0-9]*: host, ' "$b")" = 1 ] || { echo "FAIL: the browser did not list exactly one game"; grep '^[0-9]*: ' "$b"; fail=1; }
need "^0: host, 1/4 players, $net.11:3658$" "$b" "the browser did not list the host"
need '^Network.Lan.Join: the LAN list has no game 1; not joined$' "$b" "a join past the list was not refused"
need "Network: joining $net.11:3658" "$b" "the browser did not join the listed host"
need "Network: machine 1 joined from $net.12:3658 with player 1001" "$work/host3" "the listed host did not take the browser in"
need "^- Players       : 2$" "$work/host3" "the listed host does not count 2 players"

# ---- refused LAN commands
{ hold front 400; printf 'Network.Lan.Join nowhere Sample\\Sample\nNetwork.Lan.Join %s.11\n' "$net"
  printf 'Network.Lan.Host ..\\..\\etc\\passwd\nNetwork.Lan.Host\nNetwork.Lan.Host Sample\\Sample\n'
  wait_lines 200 "in game"; printf 'Network.Lan.Host Sample\\Sample\nCore.Quit\n'; } >"$work/bad.txt"
names=()
run bad $net.11 "$work/bad.txt"
await front $up "the refusing process did not reach the front end" fronts "$work/bad"
finish
need 'Network.Lan.Join: "nowhere" is no IPv4 address; not joined' "$work/bad" "a bad address was not refused"
need 'Network.Lan.Join: no level name given; not started' "$work/bad" "a join without a level was not refused"
need 'is not a plain data path; not started' "$work/bad" "a level path out of the game root was not refused"
need 'Network.Lan.Host: no level name given; not started' "$work/bad" "a host without a level was not refused"
need "^Network: hosting on $net.11:3658$" "$work/bad" "the host from the front end did not host"
need 'Network.Lan.Host: refused: a game starts only from the front end' "$work/bad" "a host in game was not refused"
# ---- the host's world by bundle (a run of its own, after the rest)
# repl_seen: the client has seen the soldier 6001 and the crate move, the
# crate's landing (its impact and thud) and the host has placed its mark.
repl_seen() {
  local c="$work/repl-client" p
  for p in 'object 6001 moves' 'object 7505 moves' 'decal impact of set ' 'contact effect of 7505 '; do
    has "^Network.TraceReplication: $p" "$c" || return 1
  done
  has '^Decals: set [0-9a-f]* at -4\.50 0\.05 2\.50 placed ' "$work/repl-host"
}
# load_wait HOST: the host hosts and waits in its load wait.
load_wait() { hosting "$1" && has '^Game flow: state 1$' "$1"; }
replication_run() {
  { printf 'Render.Decals.Trace 1\nCore.TraceGameFlow 1\n'; hold front 400
    printf 'Network.Lan.WaitForPlayers 2\nNetwork.Lan.Host Sample\\Sample\n'
    hold watched; printf 'Core.Quit\n'; } >"$work/repl-host.txt"
  # The client joins once the host waits for it (its load wait, state 1):
  # a join while the host still loads (state 0) is taken in as well, but
  # shows nothing of the wait.
  { printf 'Network.TraceReplication 1\nRender.Decals.Trace 1\n'; hold waiting 400
    printf 'Network.Lan.Join %s.11 Sample\\Sample\n' "$net"; hold watched; printf 'Core.Quit\n'; } >"$work/repl-client.txt"
  names=()
  run repl-host $net.11 "$work/repl-host.txt"
  run repl-client $net.12 "$work/repl-client.txt"
  await front $up "replication: a machine did not reach the front end" fronts "$work/repl-host" "$work/repl-client"
  await waiting 120 "replication: the host did not host and wait in its load wait" load_wait "$work/repl-host"
  await watched 120 "replication: the client did not see the crate land and the soldiers move" repl_seen
  finish
  local h="$work/repl-host" c="$work/repl-client" o
  need "^Network: machine 1 joined from $net.12:3658 with player 1001$" "$h" "replication: the client did not join"
  for o in 6000 6001 6003 7505; do
    need "^Network.TraceReplication: object $o (152/[0-9]*) arrives$" "$c" "replication: object $o did not arrive by bundle"
  done
  need '^Network.TraceReplication: object 6001 moves' "$c" "replication: soldier 6001's moves did not arrive"
  # The host played only once its joiner was in: it waited in its load
  # wait (1) until then, and the crate came in the air, then moved.
  sed -n '/^Network: machine 1 joined/q;p' "$h" | grep -q '^Game flow: state 1$' &&
    ! sed -n '/^Network: machine 1 joined/q;p' "$h" | grep -q '^Game flow: state 3$' ||
    { echo "FAIL: replication: the host did not wait for its joiner in its load wait"; grep 'Game flow: state\|joined' "$h"; fail=1; }
  sed -n '/^Network.TraceReplication: decal impact/q;p' "$c" | grep -q '^Network.TraceReplication: object 7505 (152/[0-9]*) arrives$' ||
    { echo "FAIL: replication: the crate did not arrive before it landed"; grep '7505\|decal impact' "$c" | head; fail=1; }
  need '^Network.TraceReplication: object 7505 moves' "$c" "replication: the crate's move did not arrive"
  # The crate came down at -4.5 2.5: its mark on the host by its physics,
  # on the client from the impact it received (right after it).
  local mark='^Decals: set [0-9a-f]* at -4\.50 0\.05 2\.50 placed [1-9][0-9]* polygons$'
  need "$mark" "$h" "replication: the host placed no scorch mark"
  grep -A1 '^Network.TraceReplication: decal impact of set [0-9]* at -4\.50 0\.05 2\.50$' "$c" | grep -q "$mark" ||
    { echo "FAIL: replication: the client did not place the impact's mark"; grep 'Decals: set\|decal impact' "$c"; fail=1; }
  [ "$(grep -c '^Decals: set .* placed' "$c")" = "$(grep -c '^Network.TraceReplication: decal impact' "$c")" ] ||
    { echo "FAIL: replication: the client placed marks of its own"; grep 'Decals: set\|decal impact' "$c"; fail=1; }
  need '^Network.TraceReplication: contact effect of 7505 on 0, flags 04000000$' "$c" "replication: no snapshot of the crate's thud"
  grep -q 'bundle ends\|cut short\|more refused' "$c" && { echo "FAIL: replication: a bundle was not read whole"; fail=1; }
}
replication_run
exit $fail
