#!/usr/bin/env bash
# Lobby games between processes through the store hub: the program ($1) on
# the sample game root ($2), storehub beside it. A host creates a lobby
# ("Frontend.Lobby.CreateGame"), others find it ("Frontend.Browse.Refresh")
# and join ("Frontend.Browse.JoinLobby"); under "Network.TraceLobby 1" each
# prints its states up to 2 and the host lists its members; a member that
# leaves ends in 19 then 0 and is gone from the others' lists. Two and then
# four processes; then three that chat ("Network.Chat.") and lose their
# host, the best-rated member taking over ("Network.Lobby."); each exits 0.
# The runs are paced (the processes meet in
# real time), so only the lines that do not depend on timing are compared.
set -u
exe="$1"
gen="$2"
hubexe="$(dirname "$exe")/storehub"
source "$(dirname "$0")/sample_run_support.sh" lobby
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

# Exec files: one line a frame at 60 frames a second. The lobby page's
# commands exist once the start-up load is done, in the front end (some 340
# frames here; a loaded machine's count may be any). Each step that
# waits for another process waits at a gate that this script opens once the
# outputs show it (every process in the front end, the host's lobby up,
# every member in it and counted everywhere, the host's roll call, every
# leave seen); frame counts pace only a process's own work. A process's
# first hold lasts as long as it may run (600 s); the script waits $up
# seconds for the front ends.
up=240
host_lines() {  # $1: members expected
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nNetwork.NetLink.Connect 0\n'
  hold front 550
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Lobby.CreateGame\n'
  hold joined
  local m
  for m in $(seq 0 $(($1 - 1))); do printf 'Frontend.Lobby.GetPlayerName %s\n' "$m"; done
  hold left
  printf 'Frontend.Lobby.GetPlayerName 1\n'
  printf 'Frontend.Lobby.OnBackKeypress\n'
  wait_lines 60 "the end"
  printf 'Network.Lobby.ErrorCode\n'
}
client_lines() {
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nNetwork.NetLink.Connect 0\n'
  hold lobby 550
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Browse.Init\n'
  local t
  for t in 1 2 3; do
    printf 'Frontend.Browse.Refresh\n'
    wait_lines 40 "the search"
    printf 'Frontend.Browse.JoinLobby\n'
    wait_lines 40 "the join"
  done
  hold called
  printf 'Frontend.Lobby.OnBackKeypress\n'
  wait_lines 120 "the leave"
}

# A player leaves as the lobby page's back key does: the question it asks
# is answered with Return some frames later (the -input file of $1; its
# frames are the -exec file's lines, held frames uncounted).
leave_keys() {  # $1: exec file
  local line
  line="$(grep -n '^Frontend.Lobby.OnBackKeypress$' "$1" | cut -d: -f1)"
  printf '%d key down 0x0D\n%d key up 0x0D\n' $((line + 10)) $((line + 12)) >"$1.keys"
}
# rolled N FILE: the host answered its roll call's last name.
rolled() { [ "$(grep -A1 -x -- "> Frontend.Lobby.GetPlayerName $(($1 - 1))" "$2" | wc -l)" -ge 2 ]; }

play() {  # $1: number of processes
  local n="$1" k
  local -a pids=() outs=()
  rm -f "$work"/gate-*
  host_lines "$n" >"$work/host$n.txt"
  leave_keys "$work/host$n.txt"
  : >"$work/out$n-1"
  QUILLFEN_INSTANCE=1 QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 600 \
    "$exe" -novid -ip="$net.11" -exec="$work/host$n.txt" -input="$work/host$n.txt.keys" \
    -frames=$(($(wc -l <"$work/host$n.txt") + 30)) >"$work/out$n-1" 2>&1 &
  pids+=($!)
  for k in $(seq 2 "$n"); do
    client_lines >"$work/client$n-$k.txt"
    leave_keys "$work/client$n-$k.txt"
    : >"$work/out$n-$k"
    outs+=("$work/out$n-$k")
    QUILLFEN_INSTANCE=$k QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 600 \
      "$exe" -novid -ip="$net.1$k" -exec="$work/client$n-$k.txt" -input="$work/client$n-$k.txt.keys" \
      -frames=$(($(wc -l <"$work/client$n-$k.txt") + 30)) >"$work/out$n-$k" 2>&1 &
    pids+=($!)
  done
  await front $up "$n: a process did not reach the front end" fronts "$work/out$n-1" "${outs[@]}"
  await lobby 150 "$n: the host's lobby did not come up" has '^Lobby: state 1 -> 2$' "$work/out$n-1"
  await joined 240 "$n: not every process counts $n members" members "$n" "$work/out$n-1" "${outs[@]}"
  await called 60 "$n: the host's roll call did not end" rolled "$n" "$work/out$n-1"
  await left 180 "$n: the host did not see every member leave" members 1 "$work/out$n-1"
  for k in $(seq 1 "$n"); do
    local rc=0
    wait "${pids[$((k - 1))]}" || rc=$?
    [ "$rc" -eq 0 ] || { echo "FAIL: process $k of $n exited $rc"; cat "$work/out$n-$k"; fail=1; }
  done
}

check() {  # $1: number of processes
  local n="$1" k
  local f="$work/out$n-1"
  need '^Lobby: state 0 -> 1$' "$f" "$n: the host creates"
  need '^Lobby: state 1 -> 2$' "$f" "$n: the host's lobby is up"
  for k in $(seq 1 "$n"); do need "^Wren-$k\$" "$f" "$n: the host lists Wren-$k"; done
  for k in $(seq 2 "$n"); do
    f="$work/out$n-$k"
    need '^Lobby: state 0 -> 4$' "$f" "$n/$k: the join starts"
    need '^Lobby: state 4 -> 5$' "$f" "$n/$k: the host's address"
    need '^Lobby: state 5 -> 6$' "$f" "$n/$k: accepted"
    need '^Lobby: state 6 -> 2$' "$f" "$n/$k: in the lobby"
    need '^Lobby: state 2 -> 19$' "$f" "$n/$k: the leave"
    need '^Lobby: state 19 -> 0$' "$f" "$n/$k: the lobby is gone"
  done
}

# The host's list after the others left holds only the host.
gone() {  # $1: number of processes
  local last
  last="$(grep -A1 '^> Frontend.Lobby.GetPlayerName 1$' "$work/out$1-1" | tail -1)"
  [ -z "$last" ] || { echo "FAIL: $1: the host still lists \"$last\""; cat "$work/out$1-1"; fail=1; }
}
states() { grep '^Lobby: state ' "$1"; }

# Chat and host migration with three processes: the host sends a line to
# the lobby, every process prints the lobby's size and whether it hosts;
# then the host's process ends, the first member to have joined (the ratings
# are equal, so the lower member id: the host's list, in join order, names
# it second) takes over and the other rejoins it. The steps wait at gates:
# the host speaks once all three count three and the members have entered
# the lobby page, and says its line again each second until both members
# have it (a member's chat channels reach the host in its lobby record a
# moment after it enters; a line sent before goes to no one), each member
# reads the chat until the line has come, the host ends once both have answered, and the others
# answer again once each counts two after the migration (a lost host's
# connection closes after 5 s, then the rejoin).
migrant_host_lines() {  # $1: exec file
  { wait_lines 5 "the store signs in"
    printf 'Network.TraceLobby 1\nNetwork.NetLink.Connect 0\n'
    hold mfront 550
    printf 'Frontend.Test.AdversarialMenus\nFrontend.Lobby.CreateGame\nFrontend.Lobby.EnterLobby\n'
    hold mjoined
    poll heard "$(printf 'Network.Chat.OutgoingMessage hello from the host\nNetwork.Chat.ConsumeMessage')"
    printf 'Network.Chat.GetTextBlob 0\nNetwork.Lobby.GetNumPlayers\nNetwork.Lobby.IsHost\n'
    printf 'Network.Lobby.GetPlayerName 1\n'
    hold asked; } >"$1"
}
migrant_client_lines() {  # $1: exec file, $2: process
  { wait_lines 5 "the store signs in"
    printf 'Network.TraceLobby 1\nNetwork.NetLink.Connect 0\n'
    hold mlobby 550
    # One member after the other: two joins at once may list their members
    # in other orders on the host and in the store, whose order the
    # migration follows.
    [ "$2" = 3 ] && hold mjoin3
    printf 'Frontend.Test.AdversarialMenus\nFrontend.Browse.Init\n'
    local t
    for t in 1 2 3; do
      printf 'Frontend.Browse.Refresh\n'
      wait_lines 40 "the search"
      printf 'Frontend.Browse.JoinLobby\n'
      wait_lines 40 "the join"
    done
    printf 'Frontend.Lobby.EnterLobby\n'
    hold mjoined
    poll heard 'Network.Chat.GetTextBlob 0'
    printf 'Network.Lobby.GetNumPlayers\nNetwork.Lobby.IsHost\n'
    hold migrated 200
    printf 'Network.Lobby.GetNumPlayers\nNetwork.Lobby.IsHost\nNetwork.Lobby.GetPlayerName 0\nNetwork.Lobby.GetPlayerName 1\n'; } >"$1"
}
# The answers printed after the lines "> $1" in file $2, one a line.
answers() { grep --no-group-separator -A1 -x -- "> $1" "$2" | sed -n '2~2p'; }
migrate() {
  local k rc
  local -a pids=()
  rm -f "$work"/gate-*
  migrant_host_lines "$work/mhost.txt"
  : >"$work/mout-1"
  QUILLFEN_INSTANCE=1 QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 600 \
    "$exe" -novid -ip="$net.11" -exec="$work/mhost.txt" -frames=$(($(wc -l <"$work/mhost.txt") + 30)) >"$work/mout-1" 2>&1 &
  pids+=($!)
  for k in 2 3; do
    migrant_client_lines "$work/mclient-$k.txt" "$k"
    : >"$work/mout-$k"
    QUILLFEN_INSTANCE=$k QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 600 \
      "$exe" -novid -ip="$net.1$k" -exec="$work/mclient-$k.txt" \
      -frames=$(($(wc -l <"$work/mclient-$k.txt") + 30)) >"$work/mout-$k" 2>&1 &
    pids+=($!)
  done
  local m1="$work/mout-1" m2="$work/mout-2" m3="$work/mout-3"
  await mfront $up "migration: a process did not reach the front end" fronts "$m1" "$m2" "$m3"
  await mlobby 150 "migration: the host's lobby did not come up" has '^Lobby: state 1 -> 2$' "$m1"
  await mjoin3 150 "migration: the first member did not join" has '^Lobby: state 6 -> 2$' "$m2"
  await mjoined 240 "migration: not every process counts three members in its lobby page" \
    eval 'members 3 "$m1" "$m2" "$m3" && has "^> Frontend.Lobby.EnterLobby\$" "$m2" && has "^> Frontend.Lobby.EnterLobby\$" "$m3"'
  await heard 60 "migration: the host's line did not reach both members" \
    eval 'has "^Wren-1: hello from the host\$" "$m2" && has "^Wren-1: hello from the host\$" "$m3"'
  await asked 60 "migration: the members did not answer" \
    eval '[ "$(answers Network.Lobby.IsHost "$m2")" ] && [ "$(answers Network.Lobby.IsHost "$m3")" ] && [ "$(answers "Network.Lobby.GetPlayerName 1" "$m1")" ]'
  await migrated 180 "migration: the members did not meet again" \
    eval 'has "^Lobby: state 7 -> 2\$" "$m2" && has "^Lobby: state 7 -> 2\$" "$m3" && members 2 "$m2" "$m3"'
  for k in 1 2 3; do
    rc=0
    wait "${pids[$((k - 1))]}" || rc=$?
    [ "$rc" -eq 0 ] || { echo "FAIL: migration process $k exited $rc"; cat "$work/mout-$k"; fail=1; }
  done
  for k in 2 3; do
    need '^Wren-1: hello from the host$' "$work/mout-$k" "process $k prints the host's line with its name"
  done
  local f expect
  for k in 1 2 3; do
    f="$work/mout-$k"
    [ "$(answers Network.Lobby.GetNumPlayers "$f" | sed -n 1p)" = 3 ] ||
      { echo "FAIL: process $k does not count three members"; cat "$f"; fail=1; }
    expect=0; [ "$k" = 1 ] && expect=1
    [ "$(answers Network.Lobby.IsHost "$f" | sed -n 1p)" = "$expect" ] ||
      { echo "FAIL: process $k's first IsHost is not $expect"; cat "$f"; fail=1; }
  done
  # The first to have joined: Wren-2 or Wren-3, as the paced joins fell.
  local first
  first="$(answers 'Network.Lobby.GetPlayerName 1' "$work/mout-1" | sed -n 's/^Wren-\([23]\)$/\1/p')"
  [ -n "$first" ] || { echo "FAIL: the host does not list its first member"; cat "$work/mout-1"; fail=1; }
  for k in 2 3; do
    f="$work/mout-$k"
    need '^Lobby: state 2 -> 7$' "$f" "process $k migrates"
    need '^Lobby: state 7 -> 2$' "$f" "process $k is back in the lobby"
    [ "$(answers Network.Lobby.GetNumPlayers "$f" | sed -n 2p)" = 2 ] ||
      { echo "FAIL: process $k does not count two members after the migration"; cat "$f"; fail=1; }
    expect=0; [ "$k" = "$first" ] && expect=1
    [ "$(answers Network.Lobby.IsHost "$f" | sed -n 2p)" = "$expect" ] ||
      { echo "FAIL: process $k's IsHost after the migration is not $expect"; cat "$f"; fail=1; }
  done
}

# Quick match between two processes, walked by keys: the link up, the
# front end goes to its online state and opens the co-op root, whose QUICK
# MATCH (Return) opens the quick-match page, whose SEARCH (Return) starts
# the automatch with its searching popup. The first
# process finds nothing; its own rating is below the first threshold, so it
# waits to search again, which the popup's Yes (Return) does at once; the
# second search finds nothing either and it offers to host
# ("Network.Matchmaking.ShouldPromptToCreate" 1), accepted with
# "Network.Matchmaking.AcceptCreateGame": it hosts a quick-match lobby. The
# second process finds that lobby and the store measures its ping (a ping
# through the hub that the host's process answers): a loopback ping scores
# in full, so it joins on its first search, at the first threshold 0.90,
# with no retry. The lobby full, the host's
# automatch is complete; the member's waits in the lobby for its game (it
# ends as the game loads); the host's status history's first line says
# what its first search found.
# The exec files are padded to fixed lines (pad_to FILE LINE TEXT): each
# process's own steps (the keys of its -input file) by frames; what waits
# on the other waits at a gate: both hold at line 340 until both show the
# front end online (their link up, "FrontEnd: state 8"), however long their
# start-up loads take, so the first key comes 60 frames after; the host
# asks whether to host until its second search has offered it, the member
# searches once the host's lobby is up, both answer once each counts two
# members, and the host stays until the member has answered. On a loaded machine the member's measured
# ping may score the host's lobby below the quality asked for (from 250 ms
# it scores nothing): asked to host, it declines and searches again at
# once (the popup's Yes), its demands lowered and the lobby pinged anew,
# until it joins; the host accepts again should its hosting time out and
# the question come back. Their pictures are small: what a frame draws
# there is not looked at, and a loaded machine's frames are shorter so.
pad_to() { local n; n=$(wc -l <"$1"); [ "$n" -lt "$2" ] && wait_lines $(($2 - n)) "$3" >>"$1"; return 0; }
# Under the thread checker the processes' frames are slow: the waits there
# are longer.
slow=0
[ -n "${TSAN_OPTIONS:-}" ] && slow=240
quick_lines() {  # $1: exec file, $2: 1 hosts, 2 joins
  { wait_lines 5 "the store signs in"
    printf 'Network.TraceLobby 1\nNetwork.NetLink.Connect 0\nFrontend.TraceStates 1\n'; } >"$1"
  pad_to "$1" 339 "the start-up load"
  hold qfront 550 >>"$1"
  pad_to "$1" 700 "the search, the retry and the second search"
  if [ "$2" = 1 ]; then
    poll prompt 'Network.Matchmaking.ShouldPromptToCreate' >>"$1"
    printf 'Network.Matchmaking.AcceptCreateGame\n' >>"$1"
    poll qjoined 'Network.Matchmaking.AcceptCreateGame' "" 240 >>"$1"
  else
    hold qlobby >>"$1"
    pad_to "$1" 880 "the search"
    poll qjoined "$decline" "" 240 >>"$1"
  fi
  printf 'Network.Matchmaking.AutomatchComplete\nNetwork.Matchmaking.AutomatchActive\n' >>"$1"
  printf 'Network.Lobby.GetNumPlayers\nNetwork.Lobby.IsHost\n' >>"$1"
  printf 'Network.Matchmaking.PrintAutomatchStatus 0\n' >>"$1"
  [ "$2" = 1 ] && hold qasked >>"$1"
  wait_lines 20 "the end" >>"$1"
}
quick() {
  local k rc f
  local -a pids=()
  rm -f "$work"/gate-*
  # Return on QUICK MATCH, on SEARCH, then on the popup's Yes.
  printf '%s\n' "400 key down 0x0D" "402 key up 0x0D" "460 key down 0x0D" "462 key up 0x0D" \
    "580 key down 0x0D" "582 key up 0x0D" >"$work/qkeys-1"
  # Return on QUICK MATCH and on SEARCH, once the host's lobby is up (its
  # gate at line 701).
  printf '%s\n' "800 key down 0x0D" "802 key up 0x0D" "860 key down 0x0D" "862 key up 0x0D" >"$work/qkeys-2"
  for k in 1 2; do
    quick_lines "$work/quick-$k.txt" "$k"
    : >"$work/qout-$k"
    QUILLFEN_INSTANCE=$k QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 $((600 + slow)) \
      "$exe" -novid -ip="$net.1$k" -winsize=640,360 -exec="$work/quick-$k.txt" -input="$work/qkeys-$k" \
      -frames=$(($(wc -l <"$work/quick-$k.txt") + 10)) >"$work/qout-$k" 2>&1 &
    pids+=($!)
  done
  local q1="$work/qout-1" q2="$work/qout-2"
  await qfront $up "a quick-match process did not reach the front end online" \
    eval 'fronts "$q1" "$q2" && has "^FrontEnd: state 8\$" "$q1" && has "^FrontEnd: state 8\$" "$q2"'
  await prompt 240 "the first quick match does not offer to host" \
    eval 'answers Network.Matchmaking.ShouldPromptToCreate "$q1" | grep -qx 1'
  await qlobby 120 "the first quick match does not host" has '^Lobby: state 1 -> 2$' "$q1"
  await qjoined $((240 + slow)) "the quick match's two do not count two members" members 2 "$q1" "$q2"
  await qasked 60 "the member did not answer" eval '[ "$(answers Network.Lobby.IsHost "$q2")" ]'
  for k in 1 2; do
    rc=0
    wait "${pids[$((k - 1))]}" || rc=$?
    [ "$rc" -eq 0 ] || { echo "FAIL: quick-match process $k exited $rc"; cat "$work/qout-$k"; fail=1; }
  done
  f="$work/qout-1"
  [ "$(answers Network.Matchmaking.ShouldPromptToCreate "$f" | tail -1)" = 1 ] ||
    { echo "FAIL: the first quick match does not offer to host"; cat "$f"; fail=1; }
  need '^Lobby: state 0 -> 1$' "$f" "the first quick match creates a lobby"
  need '^Lobby: state 1 -> 2$' "$f" "the first quick match hosts"
  [ "$(answers 'Network.Matchmaking.PrintAutomatchStatus 0' "$f")" = "Found 0 games" ] ||
    { echo "FAIL: the host's first status line"; cat "$f"; fail=1; }
  f="$work/qout-2"
  grep -q '^Lobby: state 0 -> 1$' "$f" && { echo "FAIL: the second quick match hosts a lobby of its own"; cat "$f"; fail=1; }
  retries=$(grep -c '^Automatch: state 6 -> 1$' "$f")
  [ "$retries" -gt 0 ] && echo "note: the second quick match searched $((retries + 1)) times before it joined (pings" \
    "$(sed -n 's/^Automatch: result [0-9]* ping \([-0-9]*\) .*/\1/p' "$f" | tr '\n' ' '| sed 's/ $//'))"
  need '^Lobby: state 0 -> 4$' "$f" "the second quick match joins"
  need '^Lobby: state 6 -> 2$' "$f" "the second quick match is in the lobby"
  # The result it scored carried a measured ping (loopback and the two
  # processes' store pumps: some tens of milliseconds, never the "not yet"
  # code), and its quality is that ping's score: full up to 50 ms, none from
  # 250 ms. A ping this low scores at least the first threshold, so it joins
  # on its first search; only a loaded machine's slower ping needs the retry.
  line="$(grep -m1 '^Automatch: result 0 ping ' "$f")"
  [[ "$line" =~ ^Automatch:\ result\ 0\ ping\ ([0-9]+)\ quality\ ([0-9.]+)\ \(at\ least\ 0\.90\)$ ]] &&
    [ "${BASH_REMATCH[1]}" -ge 1 ] &&
    awk -v p="${BASH_REMATCH[1]}" -v q="${BASH_REMATCH[2]}" \
      'BEGIN { e = p <= 50 ? 1 : (p >= 250 ? 0 : 1 - (p - 50) / 200); exit !(q - e < 0.006 && e - q < 0.006) }' ||
    { echo "FAIL: the second quick match's first result has no measured ping scored by it: '$line'"; cat "$f"; fail=1; }
  [ "$(answers Network.Matchmaking.AutomatchComplete "$work/qout-1")" = 1 ] ||
    { echo "FAIL: the host's quick match is not complete"; cat "$work/qout-1"; fail=1; }
  [ "$(answers Network.Matchmaking.AutomatchActive "$work/qout-2")" = 1 ] ||
    { echo "FAIL: the member's quick match does not wait for its game"; cat "$work/qout-2"; fail=1; }
  for k in 1 2; do
    f="$work/qout-$k"
    need '^FrontEnd: state 8$' "$f" "quick match $k: the link up takes the front end online"
    [ "$(answers Network.Lobby.GetNumPlayers "$f")" = 2 ] ||
      { echo "FAIL: quick match $k does not count two members"; cat "$f"; fail=1; }
    [ "$(answers Network.Lobby.IsHost "$f")" = "$([ "$k" = 1 ] && echo 1 || echo 0)" ] ||
      { echo "FAIL: quick match $k's IsHost"; cat "$f"; fail=1; }
  done
}

play 2
check 2
gone 2
for k in 1 2; do states "$work/out2-$k" >"$work/states2-$k"; done
play 2
for k in 1 2; do
  [ "$(states "$work/out2-$k")" = "$(cat "$work/states2-$k")" ] ||
    { echo "FAIL: process $k's states differ between two runs"; diff "$work/states2-$k" <(states "$work/out2-$k"); fail=1; }
done
play 4
check 4
gone 4
migrate
quick

# ==== The lobby match (its own section) ===================================
# Two and then four processes through a hub of their own: the lobby up
# (states to 2, the host lists every member), "Network.Lobby.RequestStartGame"
# (two) and "Frontend.Lobby.ForceStartGame" (four) take all to 15 with the
# host's NETSTATS counting "- Players       : 2" and then 4, every member
# plays in the level until the one-minute limit ends the match with reason
# 1 everywhere (with two, the member's "Corvane.Test.FireAt" kills the
# host's soldier everywhere, both count and name the kill, and the member's
# "Player.Die" and "Player.RequestRespawn" bring it a new soldier), the first member's
# "Network.Lobby.LeaveLobby" ends in 19 then 0 on it and the others count
# one member fewer; each exits 0 (tests/lobby_match_test.sh).
"$(dirname "$0")/lobby_match_test.sh" "$exe" "$gen" "${3:-}" >"$work/match.log" 2>&1 ||
  { echo "FAIL: the lobby match"; cat "$work/match.log"; fail=1; }
exit "$fail"
