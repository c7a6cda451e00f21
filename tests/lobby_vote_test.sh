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

# The processes are stepped by what they print, not by frame counts (four
# free-running processes do not keep step): each -exec file holds at a gate
# ("Exec.WaitFor FILE SECONDS") until this script, watching the outputs,
# sees the step before it done everywhere and makes the gate's file. The
# members join one after another; once all have and every process counts
# the four (each past its own join lines: a slow one still at them would
# see a vote of 18 s end before it looks), the second process calls the
# vote (its own yes goes with the call) and every process asks whether a
# vote is in progress until each has seen it; only then do the other three
# cast yes, and all ask "Vote.Passed" until each has seen it pass (or has
# followed the start into the match). Held frames count for neither
# -frames nor -input; a poll's rounds left once its gate opens are skipped.
host_lines() {
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nNetwork.NetLink.Connect 0\n'
  # (The lobby page's commands exist once the start-up load is done: the
  # host makes its lobby once every process shows the front end.)
  hold front 550
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Lobby.CreateGame\n'
  hold lobbied
  poll joined 'Network.Lobby.GetNumPlayers'
  poll called 'Vote.InProgress'
  printf 'Vote.CastYes\n'
  poll passed 'Vote.Passed'
}
client_lines() {  # $1: process number
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nNetwork.NetLink.Connect 0\n'
  hold lobby 550
  [ "$1" -gt 2 ] && hold "join$1"
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Browse.Init\n'
  local t
  for t in 1 2 3; do
    printf 'Frontend.Browse.Refresh\n'
    wait_lines 40 "the search"
    printf 'Frontend.Browse.JoinLobby\n'
    wait_lines 40 "the join"
  done
  hold lobbied
  poll joined 'Network.Lobby.GetNumPlayers'
  if [ "$1" = 2 ]; then
    printf 'Vote.Call startgame\n'
    poll called "$(printf 'Vote.HasVoted\nVote.InProgress')"
  else
    poll called 'Vote.InProgress'
    printf 'Vote.CastYes\n'
  fi
  poll passed 'Vote.Passed'
}
# await GATE SECONDS WHAT TEST...: opens GATE once TEST succeeds; after
# SECONDS it fails the run with WHAT and opens the gate anyway, so that the
# processes go on to their end.
every() {  # every PATTERN FILE...: PATTERN in each FILE
  local p="$1" f
  shift
  for f; do grep -q -- "$p" "$f" || return 1; done
}
# The answers printed after the lines "> $1" in file $2, one a line.
answers() { grep --no-group-separator -A1 -x -- "> $1" "$2" | sed -n '2~2p'; }
answered() {  # answered COMMAND VALUE FILE...: COMMAND answered VALUE in each FILE
  local c="$1" v="$2" f
  shift 2
  for f; do answers "$c" "$f" | grep -qx -- "$v" || return 1; done
}
# The passed vote starts the match: a process that follows the start into
# the level (the handshake, 13) reads no vote there any more.
passed() {
  local f
  for f; do answered Vote.Passed 1 "$f" || grep -q '^Lobby: state [0-9]* -> 13$' "$f" || return 1; done
}

pids=()
host_lines >"$work/host.txt"
# Each process's exit code goes to a file (the many short commands of the
# watch below would outlast what the shell keeps of its children).
{ QUILLFEN_INSTANCE=1 QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 600 \
    "$exe" -novid -ip="$net.11" -exec="$work/host.txt" -frames=$(($(wc -l <"$work/host.txt") + 30)) \
    >"$work/out-1" 2>&1; echo $? >"$work/rc-1"; } &
pids+=($!)
for k in 2 3 4; do
  client_lines "$k" >"$work/client-$k.txt"
  { QUILLFEN_INSTANCE=$k QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 600 \
      "$exe" -novid -ip="$net.1$k" -exec="$work/client-$k.txt" -frames=$(($(wc -l <"$work/client-$k.txt") + 30)) \
      >"$work/out-$k" 2>&1; echo $? >"$work/rc-$k"; } &
  pids+=($!)
done
h="$work/out-1" c2="$work/out-2" c3="$work/out-3" c4="$work/out-4"
await front 240 "a process did not reach the front end" fronts "$h" "$c2" "$c3" "$c4"
await lobby 150 "the host's lobby did not come up" every '^Lobby: state 1 -> 2$' "$h"
await join3 150 "the second process did not join" every '^Lobby: state 6 -> 2$' "$c2"
await join4 150 "the third process did not join" every '^Lobby: state 6 -> 2$' "$c3"
await lobbied 150 "the fourth process did not join" every '^Lobby: state 6 -> 2$' "$c4"
await joined 60 "not every process counts four members" answered Network.Lobby.GetNumPlayers 4 "$h" "$c2" "$c3" "$c4"
await called 90 "the vote call did not reach every process" answered Vote.InProgress 1 "$h" "$c2" "$c3" "$c4"
await passed 90 "the vote did not pass everywhere" passed "$h" "$c2" "$c3" "$c4"
for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
for k in 1 2 3 4; do
  rc="$(cat "$work/rc-$k" 2>/dev/null)"
  [ "$rc" = 0 ] || { echo "FAIL: process $k exited ${rc:-without a code}"; tail -40 "$work/out-$k"; fail=1; }
done
[ "$(answers Network.Lobby.GetNumPlayers "$work/out-1" | tail -1)" = 4 ] ||
  { echo "FAIL: the host does not count four members"; tail -60 "$work/out-1"; fail=1; }
# Its call reached, the caller counts as voted while the others have not
# cast yet (they wait for everyone to see the vote in progress).
answered Vote.HasVoted 1 "$work/out-2" || { echo "FAIL: the caller's yes did not go with its call"; fail=1; }
for k in 1 2 3 4; do
  f="$work/out-$k"
  grep -q "Cannot call a vote\|Vote is not valid\|Unrecognised vote type" "$f" &&
    { echo "FAIL: process $k: the call was refused"; grep "Cannot call\|not valid\|Unrecognised" "$f"; fail=1; }
  passed "$f" ||
    { echo "FAIL: process $k never saw the vote passed"; answers Vote.Passed "$f" | tr '\n' ' '; echo; fail=1; }
done
for k in 1 2 3 4; do
  answered Vote.InProgress 1 "$work/out-$k" ||
    { echo "FAIL: process $k did not see the vote in progress"; fail=1; }
done
exit "$fail"
