#!/usr/bin/env bash
# A network game over the store's peer-to-peer packets between processes
# through the store hub: the program ($1) on the sample game root ($2),
# storehub beside it. Both sign in and connect the link ("Network.NetLink.
# Connect 0"); the host creates a lobby and the client joins it (each
# member's store user gets its peer record); the host then plays
# Sample\Sample as the lobby's game ("Network.Test.PlayLobbyGame") and the
# client joins it at the address the lobby gives, a store user's text, not
# an IP address. The handshake, the player id and the pings run inside
# store packets: the host hosts on its store user and sees machine 1 join
# from the client's; NETSTATS counts 2 players on the host with traffic
# both ways, a latency on the client; the client quits and the host
# releases its machine with close reason 1; both exit 0. Played twice:
# the network lines are the same both times. The runs are paced, so only
# lines that do not depend on timing are compared.
set -u
exe="$1"
gen="$2"
hubexe="$(dirname "$exe")/storehub"
source "$(dirname "$0")/sample_run_support.sh" storeplay
# Each process binds its own loopback address of this run's net (127.A.B.x
# by the process id); the hub listens on 127.0.0.1 on a port of its choice.
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"
"$hubexe" -port=0 -portfile="$work/hub.port" >"$work/hub.log" 2>&1 &
hub=$!
trap 'kill "$hub" 2>/dev/null; wait "$hub" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -s "$work/hub.port" ] && break; sleep 0.05; done
[ -s "$work/hub.port" ] || { echo "FAIL: the hub did not start"; cat "$work/hub.log"; exit 1; }
settings="$work/store_settings.txt"
printf 'client_id=10000000000000017\nclient_secret=%s\npersona=Wren\nuser_id=4200\nhub=%s\n' \
  "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef" "$(cat "$work/hub.port")" >"$settings"
stats='Network.Stats.ShowSummmaryInConsole\n'

# One line a frame at 60 frames a second; the lobby page's commands exist
# once the start-up load is done, in the front end (some 340 frames here;
# a loaded machine's count may be any). Each step that waits for the other
# process waits at a gate that this script opens once the outputs show it
# (both in the front end, the lobby up, the client in it, the host's game,
# the join, the host's count, the leave).
{ wait_lines 5 "the store signs in"; printf 'Network.TraceLobby 1\nNetwork.NetLink.Connect 0\n'
  hold front 250; printf 'Frontend.Test.AdversarialMenus\nFrontend.Lobby.CreateGame\n'
  hold member; printf 'Network.Test.PlayLobbyGame Sample\\Sample\n'
  hold joined; printf "$stats"; hold left
  printf "$stats"'Core.Quit\n'; } >"$work/host.txt"
# The search may miss a lobby a moment old: asked three times. Pings go
# every 2 s: 600 frames (10 s or more) bring some back.
{ wait_lines 5 "the store signs in"; printf 'Network.TraceLobby 1\nNetwork.NetLink.Connect 0\n'
  hold lobby 250; printf 'Frontend.Test.AdversarialMenus\nFrontend.Browse.Init\n'
  for t in 1 2 3; do printf 'Frontend.Browse.Refresh\n'; wait_lines 40 "the search"; printf 'Frontend.Browse.JoinLobby\n'
    wait_lines 40 "the join"; done
  hold hosting; printf 'Network.Test.PlayLobbyGame Sample\\Sample\n'
  wait_lines 600 "pings"; hold counted; printf "$stats"'Core.Quit\n'; } >"$work/client.txt"

net_lines() { grep -E '^(Network: |- Players|Lobby: state)' "$1"; }
for round in 1 2; do
  h="$work/host-$round" c="$work/client-$round"
  rm -f "$work"/gate-*
  : >"$h"
  : >"$c"
  QUILLFEN_INSTANCE=1 QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 300 "$exe" -novid -ip="$net.11" \
    -exec="$work/host.txt" -frames=$(($(wc -l <"$work/host.txt") + 30)) >"$h" 2>&1 &
  hp=$!
  QUILLFEN_INSTANCE=2 QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 300 "$exe" -novid -ip="$net.12" \
    -exec="$work/client.txt" -frames=$(($(wc -l <"$work/client.txt") + 30)) >"$c" 2>&1 &
  cp=$!
  await front 200 "round $round: a process did not reach the front end" fronts "$h" "$c"
  await lobby 120 "round $round: the host's lobby did not come up" has '^Lobby: state 1 -> 2$' "$h"
  await member 120 "round $round: the client did not join the lobby" has '^Lobby: state 6 -> 2$' "$c"
  await hosting 120 "round $round: the host did not host the lobby's game" has '^Network: hosting on ' "$h"
  await joined 120 "round $round: the client did not join the game" has '^Network: machine 1 joined from ' "$h"
  await counted 60 "round $round: the host printed no NETSTATS" has '^- Players ' "$h"
  await left 120 "round $round: the host did not see the client leave" has '^Network: machine 1 released' "$h"
  wait "$hp" || { echo "FAIL: round $round: the host exited $?"; tail -20 "$h"; fail=1; }
  wait "$cp" || { echo "FAIL: round $round: the client exited $?"; tail -20 "$c"; fail=1; }
  # Wren-1 is store user 4201 (0x1069), Wren-2 4202 (0x106A).
  need '^Lobby: state 1 -> 2$' "$h" "round $round: the host's lobby is up"
  need '^Lobby: state 6 -> 2$' "$c" "round $round: the client is in the lobby"
  need '^Network: hosting on 000\.000\.000\.000\.000\.000\.016\.105$' "$h" "round $round: the host did not host on its store user"
  need '^Network: joining 000\.000\.000\.000\.000\.000\.016\.105$' "$c" "round $round: the client did not join the lobby's host"
  need '^Network: machine 1 joined from 000\.000\.000\.000\.000\.000\.016\.106 with player 1001$' "$h" \
    "round $round: no handshake over store packets"
  need '^Network: the host gave this machine player 1001$' "$c" "round $round: the player id did not arrive"
  need '^- Players       : 2$' "$h" "round $round: NETSTATS on the host does not count 2 players"
  grep -q '^- Sending       : [1-9][0-9]* (max' "$h" && grep -q '^- Receiving     : [1-9][0-9]* (max' "$h" ||
    { echo "FAIL: round $round: NETSTATS on the host shows no traffic"; grep '^- ' "$h"; fail=1; }
  grep -q '^- Latency       : [1-9][0-9]* ms\.$' "$c" ||
    { echo "FAIL: round $round: the client measured no latency"; grep '^- ' "$c"; fail=1; }
  need '^Network: machine 1 released, close reason 1$' "$h" "round $round: the client's leave was not seen"
  grep -q 'hosting on [0-9]*\.[0-9]*\.[0-9]*\.[0-9]*:' "$h" && { echo "FAIL: round $round: the host hosted on UDP"; fail=1; }
  net_lines "$h" | grep -v '^- Players' >"$work/lines-host-$round"
  net_lines "$c" >"$work/lines-client-$round"
done
for side in host client; do
  cmp -s "$work/lines-$side-1" "$work/lines-$side-2" ||
    { echo "FAIL: the $side's network lines differ between the rounds"; diff "$work/lines-$side-1" "$work/lines-$side-2"; fail=1; }
done
exit $fail
