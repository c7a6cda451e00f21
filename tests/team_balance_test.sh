#!/usr/bin/env bash
# The host balancing a team match between four processes through the store
# hub: the program ($1) on the sample game root ($2), storehub beside it.
# The host makes an adversarial lobby (team deathmatch on
# "SampleTeam\SampleTeam", its teams balanced by default) with a five-minute
# limit; three members join one after another, two and two in the lobby's
# teams, and a member of the other team than the host's changes team in the
# lobby ("Frontend.Lobby.ChangeTeam"): three against one as the match
# starts. Under "Corvane.TraceRules 1" the host sees the teams two apart
# with far more than 60 s left and sets the balance deadline 10 s of match
# time ahead. Its own soldier, on the larger team, dies at once
# ("Player.Die"): a death before the deadline moves nobody. Past the
# deadline every machine shows the balance warning in its chat box, once;
# then a member of the larger team dies and the host moves it to the
# smaller team: the host names the move, every machine's rosters then list
# two against two with the mover in its new team, and every chat box shows
# "... has been moved to" that team's name above the warning. The mover's
# next soldier stands on its new side's row of start points, and it plays
# it. Each exits 0.
# The run is paced (the processes meet in real time): each step waits at a
# gate this script opens once the step before shows in the outputs, and
# only lines that do not depend on timing are checked. Played twice: the
# checked lines of both rounds are the same.
set -u
exe="$1"
gen="$2"
hubexe="$(dirname "$exe")/storehub"
source "$(dirname "$0")/sample_run_support.sh" teambalance
"$hubexe" -port=0 -portfile="$work/hub.port" >"$work/hub.log" 2>&1 &
hub=$!
trap 'kill "$hub" 2>/dev/null; wait "$hub" 2>/dev/null; [ -n "${TB_KEEP:-}" ] && cp -r "$work" "$TB_KEEP"; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -s "$work/hub.port" ] && break; sleep 0.05; done
[ -s "$work/hub.port" ] || { echo "FAIL: the hub did not start"; cat "$work/hub.log"; exit 1; }
settings="$work/store_settings.txt"
printf 'client_id=10000000000000017\nclient_secret=%s\npersona=Wren\nuser_id=4200\nhub=%s\n' \
  "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef" "$(cat "$work/hub.port")" >"$settings"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"
warning="The teams are uneven: the next death on the larger team moves that player"

# gate, hold, poll and await: tests/sample_run_support.sh's.
every() {  # every PATTERN FILE...: PATTERN in each FILE
  local p="$1" f
  shift
  for f; do grep -q -- "$p" "$f" 2>/dev/null || return 1; done
}
# The answers of a console name, one a line ("" for an empty one), the
# style marks of chat lines (private-use characters) left out.
answers() {
  grep --no-group-separator -A1 -x -- "> $1" "$2" | sed -n '2~2p' | sed 's/^> .*//' | LC_ALL=C sed 's/[\x80-\xff]//g'
}
answered() {  # answered COMMAND VALUE FILE...: some answer is VALUE (a pattern) in each FILE
  local c="$1" v="$2" f
  shift 2
  for f; do answers "$c" "$f" | grep -qx -- "$v" || return 1; done
}
last_answer() { [ "$(answers "$1" "$3" | grep -v '^Exec.WaitFor' | tail -1)" = "$2" ]; }
rosters() {
  local t r
  for t in 1 2; do for r in 0 1 2 3; do printf 'Corvane.MP.Team%s.GetPlayerName %s\n' "$t" "$r"; done; done
}
chat_lines() { printf 'Multiplayer.GetSpamMessageByIndex %s\n' 0 1 2 3 4 5; }

# The host makes its lobby once every process shows the front end (the
# lobby page's commands exist from then: some 340 frames here, any number
# on a loaded machine), the members search once it is up; a process's
# first hold lasts as long as it may run.
host_lines() {
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nCorvane.TraceRules 1\nNetwork.NetLink.Connect 0\n'
  hold front 850
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Lobby.CreateGame\n'
  wait_lines 20 "the lobby is made"
  printf 'Frontend.ServerSettings.TimeLimitMins 5\nFrontend.ServerSettings.RespawnTimeSecs 3\n'
  hold joined
  wait_lines 60 "the last join settles"
  printf 'Frontend.Lobby.GetLocalPlayerTeam\n'
  hold uneven
  printf 'Network.Lobby.RequestStartGame\n'
  hold spawned
  # The host's soldier, on the larger team, dies before the deadline.
  printf 'Player.Die\n'
  hold warned
  rosters
  hold heard
  poll done "$(rosters)"
  chat_lines
  hold quit
  printf 'Core.Quit\n'
}
# The larger team's member that dies past the deadline, comes back after
# the countdown and looks where its new soldier stands.
dying_steps() {
  printf 'Player.Die\n'
  wait_lines 300 "the countdown"
  printf 'Player.RequestRespawn\n'
  hold respawned
  printf 'Corvane.Test.LocalPlayer\n'
}
member_lines() {  # $1: the member's process number
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nCorvane.TraceRules 1\nNetwork.NetLink.Connect 0\n'
  hold lobby 850
  [ "$1" -gt 2 ] && hold "join$1"
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Browse.Init\n'
  local t
  for t in 1 2 3; do
    printf 'Frontend.Browse.Refresh\n'
    wait_lines 40 "the search"
    printf 'Frontend.Browse.JoinLobby\n'
    wait_lines 40 "the join"
  done
  hold joined
  # The member this script picks (one of the other team than the host's)
  # changes team.
  wait_lines 60 "the last join settles"
  printf 'Frontend.Lobby.GetLocalPlayerTeam\n'
  hold picked
  printf 'Exec.SkipUnless %s 1\nFrontend.Lobby.ChangeTeam\n' "$(gate "change$1")"
  poll uneven 'Frontend.Lobby.GetLocalPlayerTeam'
  poll warned 'Multiplayer.GetSpamMessageByIndex 0'
  rosters
  hold counted
  printf 'Exec.SkipUnless %s %s\n' "$(gate "die$1")" "$(dying_steps | wc -l)"
  dying_steps
  hold heard
  poll done "$(rosters)"
  chat_lines
  hold quit
  printf 'Core.Quit\n'
}
# The player a process plays (1000 the host's).
player_of() {  # player_of OUTPUT
  case "$1" in
    */host*) printf 1000 ;;
    *) sed -n 's/^Network: the host gave this machine player \([0-9]*\)$/\1/p' "$1" | head -1 ;;
  esac
}
# The z of the row of start points of player $1's soldier number $2 in
# the host's output $3.
row() {
  sed -n "s/^Corvane.TraceRules: player $1 spawns character [0-9]* at start point [0-9]* ([-0-9.]* [-0-9.]* \([-0-9.]*\))\$/\1/p" \
    "$3" | sed -n "$2p"
}
spawned_all() {  # spawned_all HOST: every player's first soldier
  local p
  for p in 1000 1001 1002 1003; do [ -n "$(row "$p" 1 "$1")" ] || return 1; done
}
spawned_twice() { [ -n "$(row "$1" 2 "$2")" ]; }

play() {  # play ROUND
  local r="$1" k rc ht
  local -a pids=()
  rm -f "$work"/gate-*
  host_lines >"$work/host.txt"
  { QUILLFEN_INSTANCE=1 QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 900 \
      "$exe" -novid -ip="$net.11" -exec="$work/host.txt" \
      -frames=$(($(wc -l <"$work/host.txt") + 30)) >"$work/host$r" 2>&1; echo $? >"$work/rc-host$r"; } &
  pids+=($!)
  for k in 2 3 4; do
    member_lines "$k" >"$work/member$k.txt"
    : >"$work/member$k-$r"
    { QUILLFEN_INSTANCE=$k QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 900 \
        "$exe" -novid -ip="$net.1$k" -exec="$work/member$k.txt" \
        -frames=$(($(wc -l <"$work/member$k.txt") + 30)) >"$work/member$k-$r" 2>&1; echo $? >"$work/rc-member$k-$r"; } &
    pids+=($!)
  done
  local h="$work/host$r" m2="$work/member2-$r" m3="$work/member3-$r" m4="$work/member4-$r"
  await front 240 "$r: a process did not reach the front end" fronts "$h" "$m2" "$m3" "$m4"
  await lobby 150 "$r: the host's lobby did not come up" every '^Lobby: state 1 -> 2$' "$h"
  # One member after another: each in the lobby before the next searches.
  await join3 150 "$r: the second process did not join" every '^Lobby: state 6 -> 2$' "$m2"
  await join4 120 "$r: the third process did not join" every '^Lobby: state 6 -> 2$' "$m3"
  await joined 120 "$r: the fourth process did not join" every '^Lobby: state 6 -> 2$' "$m4"
  # The member that changes: the first of the other team than the host's;
  # its change reaches the host and comes back to it.
  local changer="" t
  await teams 150 "$r: a machine does not know its team" answered Frontend.Lobby.GetLocalPlayerTeam '[01]' "$h" "$m2" "$m3" "$m4"
  ht="$(answers Frontend.Lobby.GetLocalPlayerTeam "$h" | head -1)"
  for k in 2 3 4; do
    t="$(answers Frontend.Lobby.GetLocalPlayerTeam "$work/member$k-$r" | head -1)"
    [ -z "$changer" ] && [ "$t" != "$ht" ] && changer="$k"
  done
  printf '%s\n' "${ht:-0}" >"$work/hostteam$r"
  : >"$(gate "change${changer:-none}")"
  : >"$(gate picked)"
  await uneven 90 "$r: member ${changer:-none} did not change team in the lobby" \
    last_answer Frontend.Lobby.GetLocalPlayerTeam "${ht:-none}" "$work/member${changer:-none}-$r"
  await play 180 "$r: not all in the match" every '^Lobby: state 14 -> 15$' "$h" "$m2" "$m3" "$m4"
  await spawned 60 "$r: not every player has a soldier" spawned_all "$h"
  await warned 90 "$r: the balance warning did not reach every machine" \
    answered 'Multiplayer.GetSpamMessageByIndex 0' "$warning" "$m2" "$m3" "$m4"
  # The dying member: the first whose soldier stands on the host's row.
  local dying="" p
  for k in 2 3 4; do
    p="$(player_of "$work/member$k-$r")"
    [ -z "$dying" ] && [ -n "$p" ] && [ "$(row "$p" 1 "$h")" = "$(row 1000 1 "$h")" ] && dying="$k"
  done
  printf '%s\n' "${dying:-none}" >"$work/dying$r"
  : >"$(gate "die${dying:-none}")"
  # Every machine reads its rosters before anyone dies past the deadline.
  await counted 60 "$r: a machine did not read its rosters" every '^> Corvane.MP.Team2.GetPlayerName 3$' "$h" "$m2" "$m3" "$m4"
  p="$(player_of "$work/member${dying:-none}-$r" 2>/dev/null)"
  await moved 60 "$r: the host did not move the dying member" \
    every "^Corvane.TraceRules: player ${p:-none} moved to team $((1 - ${ht:-0}))\$" "$h"
  await respawned 60 "$r: the mover did not come back" spawned_twice "${p:-none}" "$h"
  # The last rosters are read once every member has heard the host's notice
  # of the move (a loaded machine may take seconds), again until every
  # machine's hold two against two.
  await heard 60 "$r: a member did not hear of the move" \
    every "^Corvane.TraceRules: the host's notice moves player ${p:-none} to team $((1 - ${ht:-0}))\$" "$m2" "$m3" "$m4"
  await done 60 "$r: the rosters do not hold two against two everywhere" even_rosters "$h" "$m2" "$m3" "$m4"
  await quit 60 "$r: a machine did not read its chat box" every '^> Multiplayer.GetSpamMessageByIndex 5$' "$h" "$m2" "$m3" "$m4"
  for k in "${pids[@]}"; do wait "$k" 2>/dev/null; done
  for k in host member2- member3- member4-; do
    rc="$(cat "$work/rc-$k$r" 2>/dev/null)"
    [ "$rc" = 0 ] || { echo "FAIL: $r: the ${k%-} exited ${rc:-without a code}"; last_words "$work/${k}$r"; fail=1; }
  done
}

# A roster as its names in order, sorted (the ranks go by score).
roster_of() {  # roster_of FILE TEAM(1|2) FIRST|LAST
  local q
  for q in 0 1 2 3; do
    answers "Corvane.MP.Team$2.GetPlayerName $q" "$1" | if [ "$3" = first ]; then head -1; else tail -1; fi
  done | grep '^Wren-' | sort | tr '\n' ' '
}
# even_rosters FILE...: each FILE's last rosters hold two against two.
even_rosters() {
  local f
  for f; do [ "$(roster_of "$f" 1 last | wc -w) $(roster_of "$f" 2 last | wc -w)" = "2 2" ] || return 1; done
}
check() {  # check ROUND: the checked lines go to $work/lines$ROUND
  local r="$1" h="$work/host$1" f k dying p mover out="$work/lines$1"
  read -r dying <"$work/dying$r"
  read -r ht <"$work/hostteam$r"
  p="$(player_of "$work/member$dying-$r" 2>/dev/null)"
  mover="Wren-$dying"
  # The host's team (the larger) and the other, by their rosters' numbers
  # (1 and 2) and the other's name.
  local big=$((ht + 1)) small=$((2 - ht)) name
  name="$([ "$ht" = 0 ] && echo Axis || echo Allies)"
  : >"$out"
  # Three against one with more than 60 s left: a deadline, one warning.
  need '^Corvane.TraceRules: teams of 3 and 1, balance after ' "$h" "$r: the host set no balance deadline"
  [ "$(grep -c ' balance after ' "$h")" = 1 ] || { echo "FAIL: $r: more than one balance deadline"; fail=1; }
  [ "$(grep -c '^Corvane.TraceRules: teams will be balanced$' "$h")" = 1 ] ||
    { echo "FAIL: $r: the host did not warn exactly once"; fail=1; }
  # The host's own death came before the deadline and moved nobody.
  local body
  body="$(sed -n 's/^Corvane.TraceRules: player 1000 spawns character \([0-9]*\) .*/\1/p' "$h" | head -1)"
  awk -v d="Corvane.TraceRules: death of ${body:-none} before the balance deadline moves nobody" '
    $0 == d { early = NR } /^Corvane.TraceRules: teams will be balanced$/ { warned = NR }
    END { exit !(early && warned && early < warned) }' "$h" ||
    { echo "FAIL: $r: the host's death before the deadline was not seen as such"; grep 'TraceRules: \(death\|teams\)' "$h"; fail=1; }
  # The one move: the dying member to team 1.
  [ "$(grep '^Corvane.TraceRules: player [0-9]* moved to team ' "$h" | tr '\n' ,)" = \
    "Corvane.TraceRules: player ${p:-none} moved to team $((1 - ht))," ] || { echo "FAIL: $r: the host's moves were wrong"; fail=1; }
  grep '^Corvane.TraceRules: \(teams of\|teams will\)' "$h" | sed 's/, balance after.*//' >>"$out"
  # The checked lines name the players by their parts, as the lobby's
  # dealing may put other processes in those parts from run to run.
  local lone
  lone="$(roster_of "$h" $small first)"
  lone="${lone% }"
  part() {  # part NAME...: host, mover, lone or mate, sorted
    local n
    for n; do
      case "$n" in
        Wren-1) echo host ;; "$mover") echo mover ;; "$lone") echo lone ;; *) echo mate ;;
      esac
    done | sort | tr '\n' ' '
  }
  for f in "$h" "$work/member2-$r" "$work/member3-$r" "$work/member4-$r"; do
    k="$(basename "$f")"
    case "$k" in host*) k=1 ;; *) k="${k%-$r}" k="${k#member}" ;; esac
    k="$(part "Wren-$k")"
    k="${k% }"
    # The rosters as the match began (three in the host's team, one in the
    # other) and at the end (two against two, the mover in the other team).
    local first0 first1 last0 last1
    first0="$(roster_of "$f" $big first)" first1="$(roster_of "$f" $small first)"
    last0="$(roster_of "$f" $big last)" last1="$(roster_of "$f" $small last)"
    [ "$(echo $first0 | wc -w) $(echo $first1 | wc -w)" = "3 1" ] ||
      { echo "FAIL: $r: the $k's first rosters were '$first0' and '$first1'"; fail=1; }
    [ "$(echo $last0 | wc -w) $(echo $last1 | wc -w)" = "2 2" ] && [[ " $last1" == *" $mover "* ]] ||
      { echo "FAIL: $r: the $k's last rosters were '$last0' and '$last1'"; fail=1; }
    printf '%s: rosters %s| %s then %s| %s\n' "$k" "$(part $first0)" "$(part $first1)" "$(part $last0)" "$(part $last1)" >>"$out"
    # The chat box, newest first: the move, then the warning, shown once.
    local rows
    rows="$(for q in 0 1 2 3 4 5; do answers "Multiplayer.GetSpamMessageByIndex $q" "$f" | tail -1; done)"
    [ "$(printf '%s\n' "$rows" | sed -n 1p)" = "$mover has been moved to $name" ] &&
      [ "$(printf '%s\n' "$rows" | sed -n 2p)" = "$warning" ] &&
      [ "$(printf '%s\n' "$rows" | grep -cx -- "$warning")" = 1 ] ||
      { echo "FAIL: $r: the $k's chat box held:"; printf '%s\n' "$rows"; fail=1; }
    printf '%s: chat %s\n' "$k" "$(printf '%s\n' "$rows" | sed -n '1,2p' | sed "s/^$mover has been moved to $name\$/the mover has been moved to the other team/" |
      tr '\n' '|')" >>"$out"
  done
  # The mover's next soldier: on the row of the lone member's first one,
  # not its old side's; the mover plays it.
  local lonep="" q old new
  for q in 2 3 4; do [ "Wren-$q" = "$lone" ] && lonep="$(player_of "$work/member$q-$r")"; done
  old="$(row "${p:-none}" 1 "$h")" new="$(row "${p:-none}" 2 "$h")"
  [ -n "$new" ] && [ "$new" != "$old" ] && [ "$new" = "$(row "${lonep:-none}" 1 "$h")" ] ||
    { echo "FAIL: $r: the mover's new soldier is not on its new side's row ('$old', '$new')"; grep spawns "$h"; fail=1; }
  local second
  second="$(sed -n "s/^Corvane.TraceRules: player ${p:-none} spawns character \([0-9]*\) .*/\1/p" "$h" | sed -n 2p)"
  need "^Corvane.Test.LocalPlayer: body ${second:-none} at " "$work/member$dying-$r" "$r: the mover does not play its new soldier"
  printf 'new soldier on the lone member'"'"'s row: %s\n' "$([ "$new" = "$(row "${lonep:-none}" 1 "$h")" ] && echo yes || echo no)" >>"$out"
  sort -o "$out" "$out"
}

play 1
check 1
play 2
check 2
cmp -s "$work/lines1" "$work/lines2" || { echo "FAIL: the two rounds differ:"; diff "$work/lines1" "$work/lines2"; fail=1; }
[ "$fail" = 0 ] && cat "$work/lines1"
exit "$fail"
