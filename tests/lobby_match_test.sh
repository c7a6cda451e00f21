#!/usr/bin/env bash
# A lobby match's start between processes through the store hub: the
# program ($1) on the sample game root ($2), storehub beside it. The host
# sets a one-minute time limit ("Frontend.ServerSettings.TimeLimitMins 1"),
# makes an adversarial lobby, whose map is the team level of the map list
# ("SampleTeam\SampleTeam", team deathmatch); the others find and join it;
# the host starts the match: with two processes by the lobby system's
# request ("Network.Lobby.RequestStartGame"), which the front end follows
# into the launch, with four by the lobby page's start
# ("Frontend.Lobby.ForceStartGame", five seconds of countdown). Under "Corvane.TraceRules 1" every member prints the
# settings it unpacked from the host's lobby data (the same type, level and
# limit); under "Network.TraceLobby 1" the host goes 2 -> 11 -> 13 and every
# member follows it to the start handshake (13). There the match's network
# game starts over the store's packets: the host hosts, each member joins
# the host its lobby names, the host takes each member's machine and player
# (1001, ...), which marks the member as joined, and all go 13 -> 14 -> 15;
# the host's NETSTATS count the players. Every member then plays its
# soldier in the level, the host's summary some twenty seconds in still
# counts them all, and the one-minute limit ends the match with reason 1
# on every process. After the match the first member leaves the lobby
# ("Network.Lobby.LeaveLobby": 19, then 0) and the others count one
# member fewer. Two and then four processes; each exits 0.
# The two-process match also plays a fight through (see fight_lines): the
# member's rifle kills the host's soldier on both machines, both count the
# member's kill and score, name it in the kill feed and in its team's rows;
# the member's own death runs its respawn countdown and a new soldier comes
# from the host on the member's side. Once the match has ended the end
# page's "Frontend.MP.IsTeamVictorious" answers 1 on the member's machine,
# whose team won by that kill, and 0 on the host's; neither is a draw.
# Its host keeps a map rotation of the lobby's map and then the flag
# level's capture the flag: back in the lobby after the match it moves to
# the flag level.
# The runs are paced (the processes meet in real time), so only lines that
# do not depend on timing are checked.
set -u
exe="$1"
gen="$2"
probe="${3:-}"  # orvex_png_probe: the four-process match's frame is probed with it
hubexe="$(dirname "$exe")/storehub"
source "$(dirname "$0")/sample_run_support.sh" lobbymatch
"$hubexe" -port=0 -portfile="$work/hub.port" >"$work/hub.log" 2>&1 &
hub=$!
trap 'kill "$hub" 2>/dev/null; wait "$hub" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -s "$work/hub.port" ] && break; sleep 0.05; done
[ -s "$work/hub.port" ] || { echo "FAIL: the hub did not start"; cat "$work/hub.log"; exit 1; }
port="$(cat "$work/hub.port")"
settings="$work/store_settings.txt"
printf 'client_id=10000000000000017\nclient_secret=%s\npersona=Wren\nuser_id=4200\nhub=%s\n' \
  "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef" "$port" >"$settings"
# Each process on its own loopback address of this run's net (127.A.B.x by
# the process id), so the game's sockets meet no other run's.
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"

# Exec files: one line a frame at 60 frames a second. The lobby page's
# commands exist once the start-up load is done, in the front end (some 340
# frames here; a loaded machine's count may be any). Each step that
# waits for another process waits at a gate that this script opens once the
# outputs show it (see play): the host makes its lobby once every process
# shows the front end, the members search once the lobby is up; frame
# counts pace only a process's own work. A process's first hold lasts as
# long as it may run; the script waits $up seconds for the front ends.
up=240
host_lines() {  # $1: members expected, $2: 1 with the fight
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nCorvane.TraceRules 1\nNetwork.NetLink.Connect 0\n'
  [ "$2" = 1 ] && printf 'Corvane.TraceCombat 1\n'
  hold front 850
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Lobby.CreateGame\n'
  # The lobby starts from the adversarial defaults; its host then sets the
  # time limit (as on the settings page), which the lobby data carry.
  wait_lines 20 "the lobby is made"
  printf 'Frontend.ServerSettings.TimeLimitMins 1\n'
  # The two-process host's map rotation: the lobby's own map first (its
  # settings stay), then the flag level, which a host back in the lobby
  # after the match plays next.
  if [ "$2" = 1 ]; then
    printf 'MapRotation.AddMap "Sample Team" tdm TL=1\nMapRotation.AddMap "Sample Flag" ctf\n'
  fi
  hold joined
  local m
  for m in $(seq 0 $(($1 - 1))); do printf 'Frontend.Lobby.GetPlayerName %s\n' "$m"; done
  # Two processes start by the lobby system's own request, four by the
  # lobby page's start (five seconds of countdown).
  if [ "$2" = 1 ]; then printf 'Network.Lobby.RequestStartGame\n'; else printf 'Frontend.Lobby.ForceStartGame\n'; fi
  # Once every member plays its soldier: the summary every 20 frames a
  # while, then the host's soldier and the count of players still in the
  # level; then the one-minute limit ends the match.
  hold spawned
  local i
  for i in $(seq 1 5); do
    printf 'Network.Stats.ShowSummmaryInConsole\n'
    wait_lines 19 "the summary again"
  done
  printf 'Corvane.Test.LocalPlayer\nNetwork.Stats.ShowSummmaryInConsole\n'
  if [ "$2" = 1 ]; then
    # The member's kill: the feed keeps a notice 8 s, so it is read until
    # it names the killer; then the teams' standings.
    hold killed
    poll feed 'Corvane.Chat.KilledMessageKillerName 0'
    hold scored
    fight_standings
  fi
  # The limit ends the match; the level's end page then holds every
  # process 30 s (from the host's time of the end) before the front end,
  # and the first member leaves only after that. The end page's team flags
  # are read once the match has ended everywhere.
  hold ended 300
  [ "$2" = 1 ] && end_flags
  # After the first member's leave: the lobby's count and list.
  hold left 300
  # The two-process host back in its lobby (the lobby's post-game states
  # run out first) has moved to the rotation's next map.
  [ "$2" = 1 ] && printf 'Exec.WaitFor %s 120\nMapRotation.NextMap\nMapRotation.RotateMapIndex\n' "$(gate rotated)"
  printf 'Network.Lobby.GetNumPlayers\n'
  for m in $(seq 0 $(($1 - 1))); do printf 'Frontend.Lobby.GetPlayerName %s\n' "$m"; done
  printf 'Core.Quit\n'
}
client_lines() {  # $1: 1 leaves first, $2: 1 fights
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nCorvane.TraceRules 1\nNetwork.NetLink.Connect 0\n'
  [ "$2" = 1 ] && printf 'Corvane.TraceCombat 1\nNetwork.TraceReplication 1\n'
  hold lobby 850
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Browse.Init\n'
  local t
  for t in 1 2 3; do
    printf 'Frontend.Browse.Refresh\n'
    wait_lines 40 "the search"
    printf 'Frontend.Browse.JoinLobby\n'
    wait_lines 40 "the join"
  done
  # In the level: the member's own soldier, then the limit ends the match.
  hold spawned 300
  poll bodies 'Corvane.Test.LocalPlayer'
  if [ "$2" = 1 ]; then
    fight_lines
    # The match's end, then its end page's 30 s (timed from the host's
    # end, on the clock the two share) before the front end.
    hold ended 300
    end_flags
  else
    hold ended 300
  fi
  if [ "$1" = 1 ]; then
    # The leave comes once the member is back in the lobby.
    hold back
    printf 'Network.Lobby.LeaveLobby\n'
    hold left 300
  else
    hold left 300
    printf 'Network.Lobby.GetNumPlayers\n'
  fi
  printf 'Core.Quit\n'
}

# The fight of the two-process match, as the member plays it: two rifle
# shots at the host's soldier (6002; 60 and then the rest of its 80) once
# it has the soldier in its world, the kill feed read until it names the
# killer, the member's own death with its countdown (read every third
# frame until the prompt shows: it runs by real time) and the prompt, then
# "Player.RequestRespawn" and the member's new soldier.
fight_lines() {
  hold traced
  printf 'Corvane.Test.FireAt 6002\n'; wait_lines 80 "the rifle is worked"
  printf 'Corvane.Test.FireAt 6002\n'
  poll feed 'Corvane.Chat.KilledMessageKillerName 0'
  hold scored
  fight_standings
  printf 'Player.Die\n'
  : >"$(gate prompted).shut"
  local i
  for i in $(seq 1 150); do
    printf 'Exec.SkipUnless %s %d\nCorvane.Player.RespawnTimer\nCorvane.Player.DisplayRespawnMessage\n' \
      "$(gate prompted).shut" $((2 + (150 - i) * 3))
  done
  # The prompt may have been read a frame after the timer's last read (a
  # slow member's gate opens within a frame or two): the timer once more,
  # at 0 while the prompt shows.
  printf 'Corvane.Player.RespawnTimer\nPlayer.RequestRespawn\n'
  poll again 'Corvane.Test.LocalPlayer'
}
fight_standings() {
  local t
  for t in 1 2; do
    printf 'Corvane.MP.Team%s.GetPlayerName 0\nCorvane.MP.Team%s.GetPlayerKills 0\nCorvane.MP.Team%s.GetPlayerLatency 0\n' "$t" "$t" "$t"
  done
}
# The end page's flags: is this machine's player on the winning team, and
# is the match a draw.
end_flags() { printf 'Frontend.MP.IsTeamVictorious\nFrontend.MP.IsTeamMatchADraw\n'; }

answers() { grep --no-group-separator -A1 -x -- "> $1" "$2" | sed -n '2~2p' | tail -1; }
# spawned N: every process in the match and the host spawned every member's soldier.
all_spawned() {
  local n="$1" k
  every '^Lobby: state 14 -> 15$' "$work/out$n-"* || return 1
  for k in $(seq 1 $((n - 1))); do has "^Corvane.TraceRules: player 100$k spawns character " "$work/out$n-1" || return 1; done
}
# two_bodies FILE: its local player has played two soldiers.
two_bodies() { [ "$(sed -n 's/^Corvane.Test.LocalPlayer: body \([0-9]*\) at .*/\1/p' "$1" | sort -u | wc -l)" -ge 2 ]; }
# left N: the first member has left the lobby and the others count N - 1.
first_left() {
  local n="$1" k
  has '^Lobby: state 19 -> 0$' "$work/out$n-2" && members $((n - 1)) "$work/out$n-1" || return 1
  for k in $(seq 3 "$n"); do members $((n - 1)) "$work/out$n-$k" || return 1; done
}

play() {  # $1: number of processes
  local n="$1" k rc fight=0
  local -a pids=() outs=()
  [ "$n" = 2 ] && fight=1
  rm -f "$work"/gate-*
  host_lines "$n" "$fight" >"$work/host$n.txt"
  : >"$work/out$n-1"
  QUILLFEN_INSTANCE=1 QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 900 \
    "$exe" -novid -ip="$net.11" -exec="$work/host$n.txt" -frames=$(($(wc -l <"$work/host$n.txt") + 30)) >"$work/out$n-1" 2>&1 &
  pids+=($!)
  for k in $(seq 2 "$n"); do
    client_lines $([ "$k" = 2 ] && echo 1 || echo 0) "$fight" >"$work/client$n-$k.txt"
    : >"$work/out$n-$k"
    outs+=("$work/out$n-$k")
    QUILLFEN_INSTANCE=$k QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 900 \
      "$exe" -novid -ip="$net.1$k" -exec="$work/client$n-$k.txt" -frames=$(($(wc -l <"$work/client$n-$k.txt") + 30)) \
      >"$work/out$n-$k" 2>&1 &
    pids+=($!)
  done
  # The host's rotation: its gate opens once the host, back in its lobby,
  # moved to the next map (or the host has ended).
  local watch=
  if [ "$n" = 2 ]; then
    { until grep -qs -e '^Next map will be Sample Flag' -e '^Quillfen: shutting down' "$work/out$n-1"; do sleep 0.2; done
      : >"$(gate rotated)"; } &
    watch=$!
  fi
  local h="$work/out$n-1" c="$work/out$n-2"
  await front $up "$n: a process did not reach the front end" fronts "$h" "${outs[@]}"
  await lobby 150 "$n: the host's lobby did not come up" has '^Lobby: state 1 -> 2$' "$h"
  await joined 240 "$n: not every process counts $n members" members "$n" "$h" "${outs[@]}"
  await spawned 240 "$n: not every member plays in the match" all_spawned "$n"
  await bodies 60 "$n: a member has no soldier" every '^Corvane.Test.LocalPlayer: body [0-9]* at ' "${outs[@]}"
  if [ "$fight" = 1 ]; then
    await traced 60 "fight: the member does not see the host's soldier" has '^Network.TraceReplication: player 1000 body 6002 at ' "$c"
    await killed 60 "fight: the host's rules did not see the kill" has '^Corvane.TraceRules: player 1001 kills player 1000 ' "$h"
    await feed 30 "fight: a kill feed did not name the member" answered 'Corvane.Chat.KilledMessageKillerName 0' Wren-2 "$h" "$c"
    await scored 60 "fight: the kill did not count on both" every '^Corvane.TraceRules: player 1001 has 1 kills, score 1$' "$h" "$c"
    await prompted 60 "fight: the member's respawn prompt did not show" \
      has '^Corvane.Player.DisplayRespawnMessage: true$' "$c"
    await again 60 "fight: the member does not play a new soldier" two_bodies "$c"
  fi
  await ended 180 "$n: the match did not end everywhere" every '^Corvane.TraceRules: match ends, reason 1$' "$h" "${outs[@]}"
  await back 120 "$n: the first member's match did not close" has '^Lobby: state 16 -> 17$' "$c"
  await left 120 "$n: the first member's leave was not seen everywhere" first_left "$n"
  for k in $(seq 1 "$n"); do
    rc=0
    wait "${pids[$((k - 1))]}" || rc=$?
    [ "$rc" -eq 0 ] || { echo "FAIL: process $k of $n exited $rc"; last_words "$work/out$n-$k"; fail=1; }
  done
  [ -n "$watch" ] && { kill "$watch" 2>/dev/null; wait "$watch" 2>/dev/null; }
  return 0
}

check() {  # $1: number of processes
  local n="$1" k f
  f="$work/out$n-1"
  need '^Lobby: state 1 -> 2$' "$f" "$n: the host's lobby is up"
  for k in $(seq 1 "$n"); do need "^Wren-$k\$" "$f" "$n: the host lists Wren-$k"; done
  need '^Lobby: state 2 -> 11$' "$f" "$n: the host's start"
  need '^Lobby: state 11 -> 13$' "$f" "$n: the host's start handshake"
  need '^Lobby: state 13 -> 14$' "$f" "$n: every member joined the host's network game"
  need '^Lobby: state 14 -> 15$' "$f" "$n: the host in the match"
  for k in $(seq 1 $((n - 1))); do
    need "^Network: machine [0-9]* joined from .* with player 100$k\$" "$f" "$n: the host took player 100$k"
  done
  # Every member's machine had joined when the host's lobby entered the
  # match (no machine released before it); the host's summary counts them
  # all then (a summary counts them in the level).
  sed -n '/^Lobby: state 14 -> 15$/q;p' "$f" | grep -q 'released' &&
    { echo "FAIL: $n: a machine was released before the match"; fail=1; }
  local most
  most="$(sed -n 's/^- Players       : \([0-9]*\)$/\1/p' "$f" | sort -n | tail -1)"
  [ "${most:-0}" -ge 2 ] && [ "${most:-0}" -le "$n" ] ||
    { echo "FAIL: $n: the host's summary never counted the members"; grep '^- Players' "$f" | uniq -c; fail=1; }
  # The members stay in the level: the summary some twenty seconds into
  # the match (the last before its end) still counts every player, and the
  # time limit ends the match on every process.
  local last
  last="$(sed -n '/^Corvane.TraceRules: match end decided/q;s/^- Players       : \([0-9]*\)$/\1/p' "$f" | tail -1)"
  [ "${last:-0}" = "$n" ] ||
    { echo "FAIL: $n: the host's summary in the match counts ${last:-none}, not $n"; fail=1; }
  grep -q "^- Players       : $n\$" "$f" || { echo "FAIL: $n: the host's NETSTATS never printed $n players"; fail=1; }
  need '^Corvane.Test.LocalPlayer: body [0-9]* at ' "$f" "$n: the host's soldier in the level"
  # (At the limit's first frame: one frame, at most 0.2 s, may pass it.)
  need '^Corvane.TraceRules: match end decided, reason 1 after 60\.[0-2] s of play$' "$f" "$n: the time limit ended the match"
  need '^Corvane.TraceRules: match ends, reason 1$' "$f" "$n: the host's match ends by the limit"
  sed -n '/^Corvane.TraceRules: match ends/q;p' "$f" | grep -q 'released' &&
    { echo "FAIL: $n: a machine was released before the match's end"; grep 'released' "$f"; fail=1; }
  # The first member's leave after the match: gone from the host's list.
  [ "$(answers Network.Lobby.GetNumPlayers "$f")" = $((n - 1)) ] ||
    { echo "FAIL: $n: the host does not count $((n - 1)) members after the leave"; fail=1; }
  sed -n '/^> Network.Lobby.GetNumPlayers$/,$p' "$f" | grep -q '^Wren-2$' &&
    { echo "FAIL: $n: the host still lists the member that left"; fail=1; }
  for k in $(seq 3 "$n"); do
    [ "$(answers Network.Lobby.GetNumPlayers "$work/out$n-$k")" = $((n - 1)) ] ||
      { echo "FAIL: $n/$k: the member does not count $((n - 1)) after the leave"; fail=1; }
    sed -n '/^> Network.Lobby.GetNumPlayers$/,$p' "$work/out$n-1" | grep -q "^Wren-$k\$" ||
      { echo "FAIL: $n: the host no longer lists Wren-$k after the other's leave"; fail=1; }
  done
  for k in $(seq 2 "$n"); do
    f="$work/out$n-$k"
    need '^Corvane.Test.LocalPlayer: body [0-9]* at ' "$f" "$n/$k: the member's soldier in the level"
    need '^Corvane.TraceRules: match ends, reason 1$' "$f" "$n/$k: the member stayed until the limit ended the match"
    sed -n '/^Corvane.TraceRules: match ends/q;p' "$f" | grep -q '^connection terminated/failed' &&
      { echo "FAIL: $n/$k: the member left the level"; grep '^connection terminated' "$f"; fail=1; }
    need '^Lobby: state 6 -> 2$' "$f" "$n/$k: in the lobby"
    need '^Corvane.TraceRules: settings from the host: game type 4, level .*SampleTeam.SampleTeam.*, time limit 1 min, ' \
      "$f" "$n/$k: the host's settings (team deathmatch on the team level, one minute)"
    need '^Lobby: state 2 -> 13$' "$f" "$n/$k: the host's start reached this member"
    need '^Network: the host gave this machine player 100[1-9]$' "$f" "$n/$k: joined the host's network game"
    need '^Lobby: state 14 -> 15$' "$f" "$n/$k: in the match"
  done
  f="$work/out$n-2"
  sed -n '/^> Network.Lobby.LeaveLobby$/,$p' "$f" | grep -q '^Lobby: state [0-9]* -> 19$' ||
    { echo "FAIL: $n/2: the leave did not end in 19"; grep '^Lobby: state' "$f" | tail -5; fail=1; }
  sed -n '/^> Network.Lobby.LeaveLobby$/,$p' "$f" | grep -q '^Lobby: state 19 -> 0$' ||
    { echo "FAIL: $n/2: the leave did not end in 0"; fail=1; }
}

# The fight of the two-process match: the member's shots kill the host's
# soldier on both machines, the rules count the member's kill and score on
# both, the killer's team row and the kill feed name the member on both;
# the member's own death counts down from 5, shows the prompt and its
# request brings a new soldier from the host on its side's row.
check_fight() {
  local h="$work/out2-1" c="$work/out2-2" f shooter again row t name
  shooter="$(sed -n 's/^Corvane.TraceRules: player 1001 spawns character \([0-9]*\) .*/\1/p' "$h" | head -1)"
  [ -n "$shooter" ] || { echo "FAIL: fight: the member's soldier did not spawn"; grep spawns "$h"; fail=1; }
  # The member's join entry on the host went the whole way before it spawned.
  [ "$(sed -n 's/^Corvane.TraceRules: join entry of player 1001 \([0-9]\) -> \([0-9]\)$/\1\2/p' "$h" | tr '\n' ' ')" = "01 12 23 " ] ||
    { echo "FAIL: fight: the member's join entry"; grep 'join entry' "$h"; fail=1; }
  need "^Corvane.TraceCombat: shot by ${shooter:-none} weapon " "$c" "fight: the member's rifle fired nothing"
  need "^Corvane.TraceCombat: death of 6002 by ${shooter:-none} " "$h" "fight: the member's shots did not kill the host's soldier"
  need "^Network.TraceReplication: player 1000 body 6002 dies$" "$c" "fight: the member did not see the host's soldier die"
  need '^Corvane.TraceRules: player 1001 kills player 1000 (character 6002)$' "$h" "fight: the host's rules did not see the kill"
  for f in "$h" "$c"; do
    need '^Corvane.TraceRules: player 1001 has 1 kills, score 1$' "$f" "fight: $(basename "$f"): the member's kill and score"
    grep -A1 -x '> Corvane.Chat.KilledMessageKillerName 0' "$f" | grep -qx 'Wren-2' ||
      { echo "FAIL: fight: $(basename "$f"): the kill feed never named the member"; fail=1; }
    # The killer's team: the one whose first row is the member.
    name=""
    for t in 1 2; do
      [ "$(answers "Corvane.MP.Team$t.GetPlayerName 0" "$f")" = Wren-2 ] || continue
      name="$t"
      [ "$(answers "Corvane.MP.Team$t.GetPlayerKills 0" "$f")" = 1 ] ||
        { echo "FAIL: fight: $(basename "$f"): team $t does not count the member's kill"; fail=1; }
    done
    [ -n "$name" ] || { echo "FAIL: fight: $(basename "$f"): no team lists the member"; fail=1; }
    # Both rows show a ping the network game's ping table gave their lobby
    # members (the host's own 0, the member's round trip), not the 999 of
    # a member whose ping is unknown.
    for t in 1 2; do
      ping="$(answers "Corvane.MP.Team$t.GetPlayerLatency 0" "$f")"
      [[ "$ping" =~ ^[0-9]+$ ]] && [ "$ping" -lt 999 ] ||
        { echo "FAIL: fight: $(basename "$f"): team $t's first row shows the ping '${ping}'"; fail=1; }
    done
  done
  need "^Corvane.TraceCombat: death of ${shooter:-none} by ${shooter:-none} " "$h" "fight: the member's Player.Die did not kill its soldier on the host"
  need "^Network.TraceReplication: player 1001 body ${shooter:-none} dies$" "$c" "fight: the member's own death did not reach it"
  local countdown prompt
  countdown="$(sed -n '/^Corvane.Player.RespawnTimer:/{s/.* //;p}' "$c" | uniq | tr '\n' ' ')"
  [ "${countdown#0 }" = "5 4 3 2 1 0 " ] || { echo "FAIL: fight: the member's countdown ran '$countdown'"; fail=1; }
  prompt="$(sed -n '/^Corvane.Player.DisplayRespawnMessage:/{s/.* //;p}' "$c" | uniq | tr '\n' ' ')"
  [ "$prompt" = "false true " ] || { echo "FAIL: fight: the member's prompt went '$prompt'"; fail=1; }
  # The new soldier, on the row of the member's first one (its side's).
  row="$(sed -n "s/^Corvane.TraceRules: player 1001 spawns character ${shooter:-none} at start point [0-9]* ([-0-9.]* [-0-9.]* \([-0-9.]*\))$/\1/p" "$h" | head -1)"
  again="$(grep "^Corvane.TraceRules: player 1001 spawns character [0-9]* at start point [0-9]* ([-0-9.]* [-0-9.]* ${row:-none})$" "$h" |
    sed -n 's/.* character \([0-9]*\) .*/\1/p' | grep -v "^${shooter:-none}\$" | head -1)"
  [ -n "$again" ] || { echo "FAIL: fight: no new soldier for the member on its side's row"; grep spawns "$h"; fail=1; }
  need "^Corvane.Test.LocalPlayer: body ${again:-none} at " "$c" "fight: the member does not play its new soldier"
  # The member's kill won the match for its team: once the match has ended
  # its end page counts a victory and the host's a defeat, neither a draw.
  local want
  for f in "$h" "$c"; do
    want="$([ "$f" = "$c" ] && echo 1 || echo 0)"
    row="$(sed -n '/^Corvane.TraceRules: match ends, reason 1$/,$p' "$f" |
      grep --no-group-separator -A1 -x -e '> Frontend.MP.IsTeamVictorious' -e '> Frontend.MP.IsTeamMatchADraw' |
      sed -n '2~2p' | head -2 | tr '\n' ,)"
    [ "$row" = "$want,0," ] || { echo "FAIL: fight: $(basename "$f"): the end page's victory and draw read '$row', not '$want,0,'"; fail=1; }
  done
}

# ==== Four processes, stepped by what they print ============================
# The four-process match is played step by step: each process's -exec file
# holds at a gate ("Exec.WaitFor FILE SECONDS") until this script, watching
# every process's output, sees that the step before it happened everywhere
# and makes the gate's file. Held frames count for neither -frames nor
# -input, so the host's walk keys follow its -exec lines (its polls run
# every round; the members leave theirs once the gate opens). The members
# join one after another (the lobby gives them their teams in join order);
# once every process counts the four (each past its own join lines: one
# still at them would see a vote of 18 s end before it looks), the second
# process calls "Vote.Call startgame", the host votes yes once it runs and
# the other two once every process has seen it:
# "Vote.Passed" 1 on all four, and the passed vote starts the match. Every
# soldier spawns on its side's row; the host's soldier walks, every member
# has it in its world ("Network.TraceReplication 1"); the rifle of a member
# on the other side kills it, all four count the kill and score and show
# the killer in its team's first row, every kill feed names it; the
# host's chat line reaches the others ("Network.Chat.GetTextBlob 0"); the
# last member, once its copy of the host's dead soldier lies where the
# host's lies still, leaves the match (its process ends, its last frame a
# -shot of the level with the soldiers drawn, the dead one where the host
# listed it) and the others' rosters hold
# three players; the two-minute limit (eight under the thread checker) ends
# the match for the three; after it the first member leaves the lobby and
# the two left count two. Each exits 0.
every() {  # every PATTERN FILE...: PATTERN in each FILE
  local p="$1" f
  shift
  for f; do grep -q -- "$p" "$f" || return 1; done
}
answered() {  # answered COMMAND VALUE FILE...: COMMAND answered VALUE in each FILE
  local c="$1" v="$2" f
  shift 2
  for f; do grep --no-group-separator -A1 -x -- "> $c" "$f" | sed -n '2~2p' | grep -qx -- "$v" || return 1; done
}
sized() {  # sized FILE...: the last team sizes each FILE printed sum to 3
  local f a b
  for f; do
    a="$(answers 'Corvane.MP.Team1.GetTeamSize 0' "$f")"
    b="$(answers 'Corvane.MP.Team2.GetTeamSize 0' "$f")"
    [[ "$a" =~ ^[0-9]+$ && "$b" =~ ^[0-9]+$ ]] && [ $((a + b)) = 3 ] || return 1
  done
}
# player4 K: the player process K plays; row4 P: the z of player P's first start point.
player4() { sed -n 's/^Network: the host gave this machine player \([0-9]*\)$/\1/p' "$work/out4-$1" | head -1; }
row4() {
  sed -n "s/^Corvane.TraceRules: player $1 spawns character [0-9]* at start point [0-9]* ([-0-9.]* [-0-9.]* \([-0-9.]*\))\$/\1/p" \
    "$work/out4-1" | head -1
}
killer4() {
  local k
  for k in 2 3 4; do
    [ -n "$(player4 $k)" ] && [ "$(row4 "$(player4 $k)")" != "$(row4 1000)" ] && { echo "$k"; return; }
  done
  echo 0
}
looked_twice() { [ "$(grep -c '^Corvane.Test.LocalPlayer: body 6002 at ' "$1")" -ge 2 ]; }
# corpse FILE [K]: "X Y Z" of the host's soldier's body in FILE's Kth
# listing from the end (the last by default); a member lists it as a body
# alone (the Character is the host's).
corpse() {
  grep -E '^Corvane.Test.ListCharacters: (character 6002 body|body 6002 alone) at ' "$1" 2>/dev/null | tail -"${2:-1}" | head -1 |
    tr -d '()' | awk '{ print $6, $7, $8 }'
}
# lies_still HOST MEMBER: the host's dead soldier lies still (its last two
# listings within 2 cm) and MEMBER's last listing has its copy within 25 cm
# (the copy's own fall settles a few centimetres off: 3 to 13 cm seen).
lies_still() {
  local a b c
  a="$(corpse "$1")" b="$(corpse "$1" 2)" c="$(corpse "$2")"
  grep -q '^Corvane.Test.ListCharacters: character 6002 .* health 0.0 dead ' "$1" 2>/dev/null || return 1
  awk -v a="$a" -v b="$b" -v c="$c" 'BEGIN {
    if (split(a, p, " ") != 3 || split(b, q, " ") != 3 || split(c, r, " ") != 3) exit 1
    exit !((p[1] - q[1]) ^ 2 + (p[3] - q[3]) ^ 2 < 0.0004 && (p[1] - r[1]) ^ 2 + (p[3] - r[3]) ^ 2 < 0.0625) }'
}
standings4() {
  local t
  printf 'Corvane.Chat.KilledMessageKillerName 0\n'
  for t in 1 2; do printf 'Corvane.MP.Team%s.GetPlayerName 0\nCorvane.MP.Team%s.GetPlayerKills 0\n' "$t" "$t"; done
}
sizes4() { printf 'Corvane.MP.Team1.GetTeamSize 0\nCorvane.MP.Team2.GetTeamSize 0'; }
# The four-process match's time limit, in minutes: two, so that the steps
# from the spawns to the last member's leave run within it. Under the
# thread checker (its options set, as ./sanitize.sh does) those steps take
# longer than that on a loaded machine: the leaving member's process ends
# once it has run its -frames, which count the frames of its polls' rounds
# that were skipped (some thousand frames, minutes at the checker's frame
# rate). There the limit is eight, and the waits on the leave and the
# match's end and each process's bound grow by twice the six minutes: the
# limit counts the host's play time, whose step is at most 0.2 s a frame,
# and a checked host on a loaded machine takes longer frames than that (its
# match once went on past the end of a wait grown by six minutes alone).
limit4=2
[ -n "${TSAN_OPTIONS:-}" ] && limit4=8
extra4=$(((limit4 - 2) * 60 * 2))

host4_lines() {
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nCorvane.TraceRules 1\nCorvane.TraceCombat 1\nNetwork.NetLink.Connect 0\n'
  hold front $((850 + extra4))
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Lobby.CreateGame\nFrontend.Lobby.EnterLobby\n'
  wait_lines 20 "the lobby is made"
  # The dead soldier stays where it fell until the leaving member's last
  # frame has shown it: no respawn within the time the steps after the kill
  # take on a loaded machine (5 s by default, and the match forces it).
  printf 'Frontend.ServerSettings.TimeLimitMins %s\nFrontend.ServerSettings.RespawnTimeSecs 30\n' "$limit4"
  # (It waits without a poll: its polls run every round, and rounds left
  # over after the gate would hold back its yes past the vote's 18 s.)
  hold joined
  printf 'Network.Lobby.GetNumPlayers\n'
  local m
  for m in 0 1 2 3; do printf 'Frontend.Lobby.GetPlayerName %s\n' "$m"; done
  # The host reads the vote, casts its yes once it runs and reads whether
  # it passed, in one poll: it runs every round (its walk keys count its
  # lines), and a passed vote shows for 5 s only.
  poll passed "$(printf 'Vote.InProgress\nVote.CastYes\nVote.Passed')" all
  hold play
  # The walk: a second forward from 5 lines after the first look, once
  # every member traced where the soldier stands.
  hold bodies
  hold traced
  wait_lines 30 "the members trace"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 140 "the soldier walks and stands"
  printf 'Corvane.Test.LocalPlayer\n'
  hold killed
  hold died
  poll feed 'Corvane.Chat.KilledMessageKillerName 0' all
  standings4
  printf 'Network.Chat.OutgoingMessage good game\nNetwork.Chat.ConsumeMessage\n'
  # Where its dead soldier lies, until it lies still and the leaving
  # member's copy lies there too.
  poll lies 'Corvane.Test.ListCharacters'
  hold left $((150 + extra4))
  poll sized "$(sizes4)" all
  hold ended $((150 + extra4))
  hold gone
  printf 'Network.Lobby.GetNumPlayers\n'
  for m in 0 1 2 3; do printf 'Frontend.Lobby.GetPlayerName %s\n' "$m"; done
  printf 'Core.Quit\n'
}
client4_lines() {  # $1: process number (2 calls the vote and shoots, 4 leaves the match)
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nCorvane.TraceRules 1\nCorvane.TraceCombat 1\nNetwork.NetLink.Connect 0\n'
  hold lobby $((850 + extra4))
  [ "$1" -gt 2 ] && hold "join$1"
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Browse.Init\n'
  local t
  for t in 1 2 3; do
    printf 'Frontend.Browse.Refresh\n'
    wait_lines 40 "the search"
    printf 'Frontend.Browse.JoinLobby\n'
    wait_lines 40 "the join"
  done
  printf 'Frontend.Lobby.EnterLobby\n'
  hold lobbied
  poll joined 'Network.Lobby.GetNumPlayers'
  if [ "$1" = 2 ]; then
    printf 'Vote.Call startgame\n'
    poll called 'Vote.HasVoted'
  else
    poll called 'Vote.InProgress'
    printf 'Vote.CastYes\n'
  fi
  poll passed 'Vote.Passed'
  hold play
  poll bodies 'Corvane.Test.LocalPlayer'
  # The trace prints where every player's soldier stands when it is turned
  # on, then each move of it: the host walks once every member traced its
  # soldier's first place.
  printf 'Network.TraceReplication 1\n'
  hold walked
  wait_lines 30 "the last moves arrive"
  # The member playing player 1001 (the other side's, told by its gate)
  # fires two rifle shots at the host's soldier: 60 of its 80, then the rest.
  printf 'Exec.SkipUnless %s 82\n' "$(gate "shooter$1")"
  printf 'Corvane.Test.FireAt 6002\n'; wait_lines 80 "the rifle is worked"
  printf 'Corvane.Test.FireAt 6002\n'
  hold killed
  hold died
  printf 'Network.TraceReplication 0\n'
  poll feed 'Corvane.Chat.KilledMessageKillerName 0'
  standings4
  poll chat 'Network.Chat.GetTextBlob 0'
  if [ "$1" = 4 ]; then
    # Its copy of the host's dead soldier, until it lies where the host's
    # does; then it leaves the match: its process ends (-frames), its last
    # frame drawn.
    poll lies 'Corvane.Test.ListCharacters'
    printf 'Corvane.Test.LocalPlayer\n'
    return
  fi
  hold left $((150 + extra4))
  poll sized "$(sizes4)"
  hold ended $((150 + extra4))
  if [ "$1" = 2 ]; then
    hold back
    printf 'Network.Lobby.LeaveLobby\n'
    wait_lines 300 "the leave"
  else
    hold gone
    printf 'Network.Lobby.GetNumPlayers\n'
  fi
  printf 'Core.Quit\n'
}

play4() {
  local k rc
  local -a pids=()
  rm -f "$work"/gate-*
  host4_lines >"$work/host4.txt"
  # The walk keys: the host's exec line N runs in its frame N (held frames uncounted).
  local look
  look="$(grep -n -x 'Corvane.Test.LocalPlayer' "$work/host4.txt" | head -1 | cut -d: -f1)"
  printf '%d pad 0 stick left 0 1\n%d pad 0 stick left 0 0\n' $((look + 5)) $((look + 65)) >"$work/keys4.txt"
  # Each process's exit code goes to a file (the many short commands of the
  # watch below would outlast what the shell keeps of its children).
  { QUILLFEN_INSTANCE=1 QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 $((900 + extra4)) \
      "$exe" -novid -ip="$net.11" -exec="$work/host4.txt" -input="$work/keys4.txt" \
      -frames=$(($(wc -l <"$work/host4.txt") + 30)) >"$work/out4-1" 2>&1; echo $? >"$work/rc4-1"; } &
  pids+=($!)
  for k in 2 3 4; do
    client4_lines "$k" >"$work/client4-$k.txt"
    local shot=()
    [ "$k" = 4 ] && shot=(-shot="$work/member4.png")
    { QUILLFEN_INSTANCE=$k QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 $((900 + extra4)) \
        "$exe" -novid -ip="$net.1$k" -exec="$work/client4-$k.txt" "${shot[@]}" \
        -frames=$(($(wc -l <"$work/client4-$k.txt") + 30)) >"$work/out4-$k" 2>&1; echo $? >"$work/rc4-$k"; } &
    pids+=($!)
  done
  local h="$work/out4-1" c2="$work/out4-2" c3="$work/out4-3" c4="$work/out4-4"
  await front $up "4: a process did not reach the front end" fronts "$h" "$c2" "$c3" "$c4"
  await lobby 150 "4: the host's lobby did not come up" has '^Lobby: state 1 -> 2$' "$h"
  # One member after another: each in the lobby before the next searches.
  await join3 120 "4: the second process did not join" every '^Lobby: state 6 -> 2$' "$c2"
  await join4 120 "4: the third process did not join" every '^Lobby: state 6 -> 2$' "$c3"
  await lobbied 120 "4: the fourth process did not join" every '^Lobby: state 6 -> 2$' "$c4"
  await joined 60 "4: not every process counts four members" \
    eval 'members 4 "$h" && answered Network.Lobby.GetNumPlayers 4 "$c2" "$c3" "$c4"'
  # (The caller's own copy of the vote comes back from the host: a loaded
  # caller may see it after the others, and its poll must not end first.)
  await called 60 "4: the vote call did not reach every process" \
    eval 'answered Vote.InProgress 1 "$h" "$c3" "$c4" && answered Vote.HasVoted 1 "$c2"'
  await passed 60 "4: the vote did not pass everywhere" answered Vote.Passed 1 "$h" "$c2" "$c3" "$c4"
  await play 150 "4: not every process is in the match" every '^Lobby: state 14 -> 15$' "$h" "$c2" "$c3" "$c4"
  await bodies 60 "4: a member has no soldier" every '^Corvane.Test.LocalPlayer: body [0-9]* at ' "$c2" "$c3" "$c4"
  await traced 60 "4: a member does not trace the host's soldier" \
    every '^Network.TraceReplication: player 1000 body 6002 at ' "$c2" "$c3" "$c4"
  # The shooter: the first member whose soldier spawned on the other side's row.
  : >"$(gate "shooter$(killer4)")"
  await walked 60 "4: the host's soldier did not stand again" looked_twice "$h"
  await killed 60 "4: the kill did not count everywhere" \
    every "^Corvane.TraceRules: player $(player4 "$(killer4)") has 1 kills, score 1\$" "$h" "$c2" "$c3" "$c4"
  # (The members' copies of the host's soldier die by the host's word.)
  await died 60 "4: a member's copy of the host's soldier did not die" \
    every '^Network.TraceReplication: player 1000 body 6002 dies$' "$c2" "$c3" "$c4"
  await feed 30 "4: a kill feed did not name the killer" \
    answered 'Corvane.Chat.KilledMessageKillerName 0' "Wren-$(killer4)" "$h" "$c2" "$c3" "$c4"
  await chat 60 "4: the host's chat line did not reach every member" every '^Wren-1: good game$' "$c2" "$c3" "$c4"
  await lies 60 "4: the leaving member's copy of the host's dead soldier does not lie where the host's does" \
    lies_still "$h" "$c4"
  lies_still "$h" "$c4" ||
    echo "note: 4: the host's dead soldier at $(corpse "$h") (before that $(corpse "$h" 2)), the leaving member's copy at $(corpse "$c4")"
  await left $((120 + extra4)) "4: the leaving member's process did not end" every '^Quillfen: shutting down after ' "$c4"
  await sized 60 "4: the rosters do not hold three players" sized "$h" "$c2" "$c3"
  await ended $((120 + extra4)) "4: the match did not end everywhere" every '^Corvane.TraceRules: match ends, reason 1$' "$h" "$c2" "$c3"
  await back 120 "4: the first member's match did not close" every '^Lobby: state 16 -> 17$' "$c2"
  # (The others hear of the leave a moment after the leaver ends in 0.)
  await gone 60 "4: the first member did not leave the lobby" \
    eval 'every "^Lobby: state 19 -> 0\$" "$c2" && members 2 "$h" "$c3"'
  for k in "${pids[@]}"; do wait "$k" 2>/dev/null; done
  for k in 1 2 3 4; do
    rc="$(cat "$work/rc4-$k" 2>/dev/null)"
    [ "$rc" = 0 ] || { echo "FAIL: process $k of 4 exited ${rc:-without a code}"; last_words "$work/out4-$k"; fail=1; }
  done
}

check4() {
  local h="$work/out4-1" k f p z start walked seen
  need '^Lobby: state 1 -> 2$' "$h" "4: the host's lobby is up"
  for k in 1 2 3 4; do need "^Wren-$k\$" "$h" "4: the host lists Wren-$k"; done
  need '^Lobby: state 2 -> 11$' "$h" "4: the vote started the host's match"
  need '^Lobby: state 14 -> 15$' "$h" "4: the host in the match"
  # (Its polls run on until every other process saw the vote, which may have
  # passed and been cleared by the last of them.)
  answered Vote.HasVoted 1 "$work/out4-2" || { echo "FAIL: 4: the caller's yes did not go with its call"; fail=1; }
  for k in 1 2 3 4; do
    f="$work/out4-$k"
    grep -q "Cannot call a vote\|Vote is not valid\|Unrecognised vote type" "$f" &&
      { echo "FAIL: 4/$k: the call was refused"; fail=1; }
    answered Vote.Passed 1 "$f" || { echo "FAIL: 4/$k: \"Vote.Passed\" never printed 1"; fail=1; }
  done
  # Every member joined in its turn, took the host's settings and played
  # its soldier on its side's row: the host and the second member on one
  # row, the first and third on the other (the lobby's teams alternate).
  for k in 2 3 4; do
    f="$work/out4-$k"
    p="$(sed -n 's/^Network: the host gave this machine player \([0-9]*\)$/\1/p' "$f" | head -1)"
    [ -n "$p" ] || { echo "FAIL: 4/$k: no player from the host"; p=0; fail=1; }
    for e in "0 -> 1" "1 -> 2" "2 -> 3"; do
      need "^Corvane.TraceRules: join entry of player $p $e\$" "$h" "4: player $p's join entry did not go $e"
    done
    need "^Corvane.TraceRules: settings from the host: game type 4, level .*SampleTeam.SampleTeam.*, time limit $limit4 min, " \
      "$f" "4/$k: the host's settings"
    need '^Lobby: state 14 -> 15$' "$f" "4/$k: in the match"
  done
  # Two a side, each side on its row of start points (team 0's at z -6 or
  # 6 as the level has it, the other's opposite).
  local rows=""
  for p in 1000 1001 1002 1003; do
    z="$(row4 $p)"
    [ -n "$z" ] || { echo "FAIL: 4: player $p did not spawn at a start point"; grep spawns "$h"; fail=1; continue; }
    rows="$rows$z "
  done
  [ "$(echo $rows | tr ' ' '\n' | sort | uniq -c | awk '{print $1}' | tr '\n' ' ')" = "2 2 " ] ||
    { echo "FAIL: 4: the soldiers did not spawn two on each side's row ($rows)"; fail=1; }
  for k in 2 3 4; do
    z="$(row4 "$(player4 $k)")"
    need "^Corvane.Test.LocalPlayer: body [0-9]* at [-0-9.]* [-0-9.]* ${z:-none}," "$work/out4-$k" "4/$k: does not play its soldier on its row"
  done
  # The host's soldier walked; every member has it where it stood first,
  # then where the walk took it, and sees it die.
  walked="$(grep '^Corvane.Test.LocalPlayer: body 6002 at' "$h" | awk '{print $7}' | tr -d , | sed -n '1p;$p' | tr '\n' ' ')"
  awk -v a="${walked% * }" -v b="${walked#* }" 'BEGIN { d = b - a; exit !(d > 1.0 || d < -1.0) }' ||
    { echo "FAIL: 4: the host's soldier did not walk ($walked)"; fail=1; }
  start="${walked%% *}"; walked="${walked#* }"; walked="${walked% }"
  for k in 2 3 4; do
    f="$work/out4-$k"
    seen="$(grep '^Network.TraceReplication: player 1000 body 6002 at' "$f" | head -1 | awk '{print $9}')"
    awk -v a="${seen:--99}" -v s="${start:--99}" 'BEGIN { exit !(a - s < 0.5 && s - a < 0.5) }' ||
      { echo "FAIL: 4/$k: the host's soldier stands at z ${seen:-nowhere} here, not $start"; fail=1; }
    # Its last place before it dies: where the host's walk ended.
    seen="$(sed '/^Network.TraceReplication: player 1000 body 6002 dies$/q' "$f" |
      grep '^Network.TraceReplication: player 1000 body 6002 at' | tail -1 | awk '{print $9}')"
    awk -v a="${seen:--99}" -v s="${walked:--99}" 'BEGIN { exit !(a - s < 0.5 && s - a < 0.5) }' ||
      { echo "FAIL: 4/$k: the host's soldier did not walk here (z ${seen:-nowhere}, not $walked)"; fail=1; }
    need '^Network.TraceReplication: player 1000 body 6002 dies$' "$f" "4/$k: the host's soldier did not die here"
  done
  # The kill by the member on the other side: counted and in the killer's
  # team's first row on all four, named in every kill feed; every member's copy of it dies.
  local shooter t name killer
  killer="Wren-$(killer4)"
  p="$(player4 "$(killer4)")"
  shooter="$(sed -n "s/^Corvane.TraceRules: player ${p:-none} spawns character \([0-9]*\) .*/\1/p" "$h" | head -1)"
  need "^Corvane.TraceCombat: death of 6002 by ${shooter:-none} " "$h" "4: the member's shots did not kill the host's soldier"
  need "^Corvane.TraceRules: player ${p:-none} kills player 1000 (character 6002)\$" "$h" "4: the host's rules did not see the kill"
  for k in 1 2 3 4; do
    f="$work/out4-$k"
    need "^Corvane.TraceRules: player ${p:-none} has 1 kills, score 1\$" "$f" "4/$k: the member's kill and score"
    answered 'Corvane.Chat.KilledMessageKillerName 0' "$killer" "$f" ||
      { echo "FAIL: 4/$k: the kill feed does not name the killer"; fail=1; }
    name=""
    for t in 1 2; do
      [ "$(answers "Corvane.MP.Team$t.GetPlayerName 0" "$f")" = "$killer" ] || continue
      name="$t"
      [ "$(answers "Corvane.MP.Team$t.GetPlayerKills 0" "$f")" = 1 ] ||
        { echo "FAIL: 4/$k: team $t does not count the killer's kill"; fail=1; }
    done
    [ -n "$name" ] || { echo "FAIL: 4/$k: no team's first row is the killer"; fail=1; }
  done
  # The three left play the match out; after it the first member leaves
  # the lobby and the host and the last one count two.
  need "^Corvane.TraceRules: match end decided, reason 1 after $((limit4 * 60))\\.[0-2] s of play\$" "$h" "4: the time limit ended the match"

  f="$work/out4-2"
  sed -n '/^> Network.Lobby.LeaveLobby$/,$p' "$f" | grep -q '^Lobby: state [0-9]* -> 19$' ||
    { echo "FAIL: 4/2: the leave did not end in 19"; fail=1; }
  for k in 1 3; do
    [ "$(answers Network.Lobby.GetNumPlayers "$work/out4-$k")" = 2 ] ||
      { echo "FAIL: 4/$k: does not count 2 members after the leaves"; fail=1; }
  done
  tac "$h" | sed '/^> Network.Lobby.GetNumPlayers$/q' | grep -q '^Wren-[24]$' &&
    { echo "FAIL: 4: the host still lists a member that left"; fail=1; }
  # The leaving member's last frame: the match's soldiers stand drawn, dark
  # green, in its view (its team-mates across the field): some 40-pixel
  # column of the band is dark (green at least red, and above blue: the
  # blue-grey wall is not a soldier).
  if [ -n "$probe" ]; then
    local rgb x drawn=0 seen_rgb=""
    dark_green() {
      [[ "$1" =~ ^1920\ 1080\ ([0-9]+)\ ([0-9]+)\ ([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -lt 80 ] &&
        [ "${BASH_REMATCH[2]}" -lt 80 ] && [ "${BASH_REMATCH[2]}" -ge "${BASH_REMATCH[1]}" ] &&
        [ "${BASH_REMATCH[2]}" -gt "${BASH_REMATCH[3]}" ]
    }
    for x in $(seq 0 20 1880); do
      rgb="$("$probe" "$work/member4.png" "$x" 650 $((x + 40)) 850 mean)"
      [[ "$rgb" =~ ^1920\ 1080\ ([0-9]+)\ ([0-9]+)\ ([0-9]+)$ ]] || { seen_rgb="$rgb"; break; }
      seen_rgb="$seen_rgb ${BASH_REMATCH[1]},${BASH_REMATCH[2]},${BASH_REMATCH[3]}"
      dark_green "$rgb" && { drawn=1; break; }
    done
    [ "$drawn" = 1 ] || { echo "FAIL: 4: no soldier drawn in the leaving member's frame ($seen_rgb)"; fail=1; }
    # The host's dead soldier where the host last listed it (it lay still
    # there, and the member's copy with it, before the member's last frame):
    # seen through the member's last view (its camera, facing and vertical
    # field of view, 1920 x 1080), the body's place and the points 0.5 and
    # 1 m from it along the axes, at the body's height, are probed: the
    # body lies from its place toward one of them (its fall's way), so some
    # probe is drawn dark green; those that the member's own soldier, just
    # in front of its camera, hides, or that lie off the frame, are skipped;
    # with one skipped and none drawn the body may lie there (a note).
    local cam look fov own dead p box off found=0 visible=0 unseen=0 tried=""
    cam="$(grep "^Corvane.Test.LocalPlayer view: " "$work/out4-4" | tail -1)"
    look="$(grep "^Corvane.Test.LocalPlayer aim: " "$work/out4-4" | tail -1 | sed -E 's/.*field of view ([0-9.]+).*/\1/')"
    fov="${look:-0}"
    dead="$(corpse "$h")"
    own="$(grep '^Corvane.Test.LocalPlayer: body [0-9]* at' "$work/out4-4" | tail -1 | tr -d , | awk '{print $5, $7}')"
    # onscreen X Z ACROSS UP: the pixel of the point ACROSS m right of and
    # UP m above (X, 0, Z) in the member's view; nothing behind the camera.
    onscreen() {
      awk -v cam="$cam" -v fov="$fov" -v x="$1" -v z="$2" -v across="$3" -v up="$4" 'BEGIN {
        split(cam, w, /[ ,]+/)
        cx = w[5]; cy = w[6]; cz = w[7]; fx = w[9]; fz = w[11]
        n = sqrt(fx * fx + fz * fz); if (n == 0 || fov == 0 || x == "" || z == "") exit 1
        fx /= n; fz /= n
        rx = x + across * fz - cx; ry = -up - cy; rz = z - across * fx - cz
        depth = rx * fx + rz * fz; side = rx * fz - rz * fx
        if (depth < 1) exit 1
        t = sin(fov * 3.14159265 / 360) / cos(fov * 3.14159265 / 360)
        printf "%d %d\n", 960 + 540 * side / depth / t, 540 + 540 * ry / depth / t
      }'
    }
    # The member's own soldier's box on screen: 0.3 m either side, 2 m tall.
    box="$(onscreen ${own:-x} -0.3 2.0) $(onscreen ${own:-x} 0.3 0.0)"
    read -r dx dy dz <<<"$dead"
    [ -n "${dz:-}" ] || { echo "FAIL: 4: the host did not list its dead soldier"; fail=1; }
    for off in "0 0" "0.5 0" "-0.5 0" "0 0.5" "0 -0.5" "1 0" "-1 0" "0 1" "0 -1"; do
      [ -n "${dz:-}" ] || break
      read -r ox oz <<<"$off"
      p="$(onscreen "$(awk -v a="$dx" -v b="$ox" 'BEGIN { print a + b }')" \
        "$(awk -v a="$dz" -v b="$oz" 'BEGIN { print a + b }')" 0 "$(awk -v y="$dy" 'BEGIN { print -y }')")"
      [ -n "$p" ] || { unseen=$((unseen + 1)); continue; }
      set -- $box
      [ $# = 4 ] && [ "${p% *}" -ge "$1" ] && [ "${p% *}" -le "$3" ] && [ "${p#* }" -ge "$2" ] &&
        [ "${p#* }" -le "$4" ] && { unseen=$((unseen + 1)); continue; }
      [ "${p% *}" -ge 4 ] && [ "${p% *}" -le 1915 ] && [ "${p#* }" -ge 4 ] && [ "${p#* }" -le 1075 ] ||
        { unseen=$((unseen + 1)); continue; }
      visible=$((visible + 1))
      rgb="$("$probe" "$work/member4.png" $((${p% *} - 4)) $((${p#* } - 4)) $((${p% *} + 4)) $((${p#* } + 4)) mean)"
      tried="$tried ${p/ /,}:${rgb#1920 1080 }"
      dark_green "$rgb" && { found=1; break; }
    done
    if [ -n "${dz:-}" ] && [ "$found" = 0 ] && [ "$unseen" -gt 0 ]; then
      echo "note: 4: the host's dead soldier may lie behind the leaving member's own or off its frame ($dead:$tried; $unseen points unseen)"
    elif [ -n "${dz:-}" ]; then
      [ "$found" = 1 ] ||
        { echo "FAIL: 4: the host's dead soldier is not drawn where it lies in the leaving member's frame ($dead:$tried)"; fail=1; }
    fi
  fi
}

# The two-process host's rotation: its lobby map first, so the match is
# played on the lobby's own settings; back in the lobby after the match the
# host moves to the rotation's next map, the flag level's capture the flag.
check_rotation() {
  local h="$work/out2-1"
  need '^Map Sample Flag added to rotation (slot 1)$' "$h" "rotation: the flag level was not added"
  sed -n '/^Corvane.TraceRules: match ends, reason 1$/q;p' "$h" | grep -q '^Next map will be Sample Flag' &&
    { echo "FAIL: rotation: the rotation moved before the match's end"; fail=1; }
  sed -n '/^Lobby: state 18 -> 2$/,$p' "$h" | grep -q '^Next map will be Sample Flag (CTF)$' ||
    { echo "FAIL: rotation: the host back in the lobby did not move to the next map"; fail=1; }
  # Sample Flag is now the map played; the one after it, the first again.
  [ "$(answers MapRotation.NextMap "$h")" = 'Next map is Sample Team (TDM)' ] ||
    { echo "FAIL: rotation: the next map is $(answers MapRotation.NextMap "$h")"; fail=1; }
  [ "$(answers MapRotation.RotateMapIndex "$h")" = 'Current rotation index = 1.' ] ||
    { echo "FAIL: rotation: $(answers MapRotation.RotateMapIndex "$h")"; fail=1; }
}

play 2
check 2
check_fight
check_rotation
play4
check4
exit "$fail"
