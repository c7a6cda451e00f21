#!/usr/bin/env bash
# A vote in a lobby of four processes through the store hub: the program
# ($1) on the sample game root ($2), storehub beside it. A host creates a
# lobby, three others find it and join; the second process calls
# "Vote.Call startgame" (its own yes goes with the call), the host and the
# other two cast yes; the host counts four yes of four and announces the
# vote passed: "Vote.Passed" prints 1 on all four, or the process has
# followed the start the vote asked for into the match. Each exits 0.
set -u
exe="$1"
gen="$2"
hubexe="$(dirname "$exe")/storehub"
source "$(dirname "$0")/sample_run_support.sh" vote
# Each process on its own loopback address of this run's net (127.A.B.x by
# the process id): the game's sockets bind that address, not every one, so
# they hold no port that another run's processes bind.
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"
"$hubexe" -port=0 -portfile="$work/hub.port" >"$work/hub.log" 2>&1 &
hub=$!
trap 'kill "$hub" 2>/dev/null; wait "$hub" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -s "$work/hub.port" ] && break; sleep 0.05; done
[ -s "$work/hub.port" ] || { echo "FAIL: the hub did not start"; cat "$work/hub.log"; exit 1; }
port="$(cat "$work/hub.port")"
settings="$work/store_settings.txt"
printf 'client_id=10000000000000017\nclient_secret=%s\npersona=Wren\nuser_id=4200\nhub=%s\n' \
  "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef" "$port" >"$settings"

# Exec files: one line a frame. The call comes once all have joined (the
# host's frame 860 or so); the others cast twice, the second time only
# to be told they have voted, in case the call reached them late (the
# caller asks whether it has voted instead); then every process reads the
# vote's state every ten frames.
tail_lines() {  # $1: the cast line or nothing
  if [ -n "$1" ]; then
    wait_lines 120 "the call travels"; printf '%s\nVote.InProgress\n' "$1"
    wait_lines 120 "the ballots travel"; printf '%s\n' "$1"
  else
    wait_lines 242 "the ballots travel"
  fi
  local i
  for i in $(seq 1 40); do printf 'Vote.Passed\n'; wait_lines 9 "the result"; done
}
host_lines() {
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nNetwork.NetLink.Connect 0\n'
  wait_lines 400 "the start-up load"
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Lobby.CreateGame\n'
  wait_lines 460 "the others join"
  printf 'Network.Lobby.GetNumPlayers\n'
  tail_lines 'Vote.CastYes'
}
client_lines() {  # $1: process number
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nNetwork.NetLink.Connect 0\n'
  wait_lines $((420 + 10 * $1)) "the host creates its lobby"
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Browse.Init\n'
  local t
  for t in 1 2 3; do
    printf 'Frontend.Browse.Refresh\n'
    wait_lines 40 "the search"
    printf 'Frontend.Browse.JoinLobby\n'
    wait_lines 40 "the join"
  done
  wait_lines $((190 - 10 * $1)) "all have joined"
  if [ "$1" = 2 ]; then
    printf 'Vote.Call startgame\n\n'
    tail_lines 'Vote.HasVoted'
  else
    printf '\n\n'
    tail_lines 'Vote.CastYes'
  fi
}

pids=()
host_lines >"$work/host.txt"
QUILLFEN_INSTANCE=1 QUILLFEN_STORE_SETTINGS="$settings" \
  "$exe" -novid -ip="$net.11" -exec="$work/host.txt" -frames=$(($(wc -l <"$work/host.txt") + 30)) >"$work/out-1" 2>&1 &
pids+=($!)
for k in 2 3 4; do
  client_lines "$k" >"$work/client-$k.txt"
  QUILLFEN_INSTANCE=$k QUILLFEN_STORE_SETTINGS="$settings" \
    "$exe" -novid -ip="$net.1$k" -exec="$work/client-$k.txt" -frames=$(($(wc -l <"$work/client-$k.txt") + 30)) >"$work/out-$k" 2>&1 &
  pids+=($!)
done
for k in 1 2 3 4; do
  rc=0
  wait "${pids[$((k - 1))]}" || rc=$?
  [ "$rc" -eq 0 ] || { echo "FAIL: process $k exited $rc"; tail -40 "$work/out-$k"; fail=1; }
done
# The answers printed after the lines "> $1" in file $2, one a line.
answers() { grep --no-group-separator -A1 -x -- "> $1" "$2" | sed -n '2~2p'; }
[ "$(answers Network.Lobby.GetNumPlayers "$work/out-1")" = 4 ] ||
  { echo "FAIL: the host does not count four members"; tail -60 "$work/out-1"; fail=1; }
[ "$(answers Vote.HasVoted "$work/out-2" | head -1)" = 1 ] || { echo "FAIL: the caller's yes did not go with its call"; fail=1; }
for k in 1 2 3 4; do
  f="$work/out-$k"
  grep -q "Cannot call a vote\|Vote is not valid\|Unrecognised vote type" "$f" &&
    { echo "FAIL: process $k: the call was refused"; grep "Cannot call\|not valid\|Unrecognised" "$f"; fail=1; }
  # The passed vote starts the match: a process that follows the start
  # into the level (the handshake, 13) reads no vote there any more.
  answers Vote.Passed "$f" | grep -qx 1 || grep -q '^Lobby: state [0-9]* -> 13$' "$f" ||
    { echo "FAIL: process $k never saw the vote passed"; answers Vote.Passed "$f" | tr '\n' ' '; echo; fail=1; }
done
for k in 1 2 3 4; do
  [ "$(answers Vote.InProgress "$work/out-$k")" = 1 ] ||
    { echo "FAIL: process $k did not see the vote in progress when it cast"; fail=1; }
done
exit "$fail"
