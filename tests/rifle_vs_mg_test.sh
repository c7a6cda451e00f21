#!/usr/bin/env bash
# A rifle-against-machine-gun match (game type 13) between three processes
# through the store hub: the program ($1) on the sample game root ($2),
# storehub beside it.
# The host makes an adversarial lobby, sets game type 13 on the team level
# "SampleTeam\SampleTeam" and two members join; the lobby puts every joiner
# in team 0. As the match is launched the host deals the one special
# player: exactly one of the three is moved to team 1 (under
# "Corvane.TraceRules 1" the host names it), and every machine lists that
# one player in team 1 and the two others in team 0. Each soldier is
# armed by its side: team 0 gives up the rifle's slot, team 1 the pistol's
# (and the third), so the special player carries the rifle alone. A member
# of team 0 takes the sample machine gun in the pistol's place on the
# loadout page, dies ("Player.Die") and comes back with it, then shoots
# the special player dead ("Corvane.Test.FireAtPlayer"): the host swaps
# the two (the killer to team 1, the special player to team 0) and sets
# the killer's health to 0; the swap needs a killer without a rifle, so
# it shows that the host armed the killer by its side.
# Every machine lists the swapped teams, shows both moves as chat lines in
# the sample texts ("... has been moved to Axis" and "... to Allies") and
# sees the killer die after its kill; the host lists the killer's soldier
# at health 0. In this game type team 0 leads throughout, so the end
# page's "Frontend.MP.IsTeamVictorious" answers 1 on the machines whose
# player is in team 0 and 0 on the special player's, before and after the
# swap. Each exits 0.
# The host's random numbers are seeded, so that the deal falls on the
# host's own player in the first round (-seed=1) and on a member in the
# second (-seed=2; RVM_SEEDS="A B" to change them): the special player is
# taken over whichever machine plays it.
# The run is paced (the processes meet in real time): each step waits at a
# gate this script opens once the step before shows in the outputs, and
# only lines that do not depend on timing are checked. Played twice: the
# checked lines of each round are the same from run to run.
set -u
exe="$1"
gen="$2"
hubexe="$(dirname "$exe")/storehub"
source "$(dirname "$0")/sample_run_support.sh" riflevsmg
"$hubexe" -port=0 -portfile="$work/hub.port" >"$work/hub.log" 2>&1 &
hub=$!
trap 'kill "$hub" 2>/dev/null; wait "$hub" 2>/dev/null; [ -n "${RVM_KEEP:-}" ] && cp -r "$work" "$RVM_KEEP"; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -s "$work/hub.port" ] && break; sleep 0.05; done
[ -s "$work/hub.port" ] || { echo "FAIL: the hub did not start"; cat "$work/hub.log"; exit 1; }
settings="$work/store_settings.txt"
printf 'client_id=10000000000000017\nclient_secret=%s\npersona=Wren\nuser_id=4200\nhub=%s\n' \
  "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef" "$(cat "$work/hub.port")" >"$settings"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"

hold() { printf 'Exec.WaitFor %s %s\n' "$(gate "$1")" "${2:-150}"; }
count_of() { grep -c -- "$1" "$2"; }
at_least() { [ "$(count_of "$1" "$3")" -ge "$2" ]; }  # at_least PATTERN N FILE
every() {  # every PATTERN FILE...: PATTERN in each FILE
  local p="$1" f
  shift
  for f; do grep -q -- "$p" "$f" 2>/dev/null || return 1; done
}
# The killer's steps (its target's player id $1): the machine gun in the
# pistol's place, confirmed; a death and the respawn that brings the
# soldier with it; two shots at the rifleman.
killer_steps() {
  printf 'Frontend.AMP.Loadout.OnInit 0\nFrontend.LoadingScreen.Loadout.CurrentPistol 1\n'
  printf 'Frontend.AMP.Loadout.ConfirmLoadout\n'
  wait_lines 30 "the loadout reaches the host"
  printf 'Player.Die\n'
  wait_lines 360 "the countdown"
  printf 'Player.RequestRespawn\n'
  hold respawned
  printf 'Corvane.Test.LocalPlayer\nCorvane.Test.FireAtPlayer %s\n' "$1"
  wait_lines 80 "the gun is worked"
  printf 'Corvane.Test.FireAtPlayer %s\n' "$1"
}
# Each machine's view after the swap: the rosters, the chat box's lines
# and every soldier's health.
after_lines() {
  rosters
  printf 'Multiplayer.GetSpamMessageByIndex %s\n' 0 1 2 3
  printf 'Corvane.Test.ListCharacters\n'
}
# The rosters, and whether this machine's player is on the winning team.
rosters() {
  local t r
  for t in 1 2; do for r in 0 1; do printf 'Corvane.MP.Team%s.GetPlayerName %s\n' "$t" "$r"; done; done
  printf 'Frontend.MP.IsTeamVictorious\n'
}

# The host makes its lobby once every process shows the front end (the
# lobby page's commands exist from then: some 340 frames here, any number
# on a loaded machine), the members search once it is up; a process's
# first hold lasts as long as it may run.
host_lines() {
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nCorvane.TraceRules 1\nNetwork.NetLink.Connect 0\n'
  hold front 250
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Lobby.CreateGame\n'
  wait_lines 20 "the lobby is made"
  # Rifle against machine gun (the tenth adversarial type) on the team
  # level (the second of every adversarial level, by name).
  printf 'Frontend.ServerSettings.GameTypeIndex 9\nFrontend.ServerSettings.Update\n'
  printf 'Frontend.ServerSettings.MapIndex 1\nFrontend.ServerSettings.Update\n'
  hold joined
  printf 'Network.Lobby.RequestStartGame\n'
  hold settled
  wait_lines 300 "the lobby's teams reach every machine"
  rosters
  hold dealt
  hold swapped
  after_lines
  hold done
  printf 'Core.Quit\n'
}
member_lines() {  # $1: the member's process number
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nCorvane.TraceRules 1\nNetwork.NetLink.Connect 0\n'
  hold lobby 250
  wait_lines $((10 * ($1 - 2))) "the other member's search"
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Browse.Init\n'
  local t
  for t in 1 2 3; do
    printf 'Frontend.Browse.Refresh\n'
    wait_lines 40 "the search"
    printf 'Frontend.Browse.JoinLobby\n'
    wait_lines 40 "the join"
  done
  hold settled
  wait_lines 300 "the lobby's teams reach every machine"
  rosters
  hold dealt
  # The killer's steps against each player it may be told to shoot.
  local target
  for target in 1000 1001 1002; do
    printf 'Exec.SkipUnless %s %s\n' "$(gate "killer-$1-$target")" "$(killer_steps "$target" | wc -l)"
    killer_steps "$target"
  done
  hold swapped
  after_lines
  hold done
  printf 'Core.Quit\n'
}
in_play() {  # in_play HOST MEMBER MEMBER
  every '^Lobby: state 14 -> 15$' "$@" && every '^Corvane.TraceRules: player 1000 spawns character ' "$1" &&
    every '^Corvane.TraceRules: player 1001 spawns character ' "$1" &&
    every '^Corvane.TraceRules: player 1002 spawns character ' "$1"
}
# The player a process plays (1000 the host's).
player_of() {  # player_of OUTPUT
  case "$1" in
    */host*) printf 1000 ;;
    *) sed -n 's/^Network: the host gave this machine player \([0-9]*\)$/\1/p' "$1" | head -1 ;;
  esac
}

play() {  # play ROUND SEED
  local r="$1" seed="$2" k rc
  local -a pids=()
  rm -f "$work"/gate-*
  host_lines >"$work/host.txt"
  { QUILLFEN_INSTANCE=1 QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 300 \
      "$exe" -novid -ip="$net.11" -seed="$seed" -exec="$work/host.txt" \
      -frames=$(($(wc -l <"$work/host.txt") + 30)) >"$work/host$r" 2>&1; echo $? >"$work/rc-host$r"; } &
  pids+=($!)
  for k in 2 3; do
    member_lines "$k" >"$work/member$k.txt"
    : >"$work/member$k-$r"
    { QUILLFEN_INSTANCE=$k QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 300 \
        "$exe" -novid -ip="$net.1$k" -exec="$work/member$k.txt" \
        -frames=$(($(wc -l <"$work/member$k.txt") + 30)) >"$work/member$k-$r" 2>&1; echo $? >"$work/rc-member$k-$r"; } &
    pids+=($!)
  done
  local h="$work/host$r" m2="$work/member2-$r" m3="$work/member3-$r"
  await front 200 "$r: a process did not reach the front end" fronts "$h" "$m2" "$m3"
  await lobby 120 "$r: the host's lobby did not come up" every '^Lobby: state 1 -> 2$' "$h"
  await joined 150 "$r: the members did not join" every '^Lobby: state 6 -> 2$' "$m2" "$m3"
  await play 180 "$r: not all in the match" in_play "$h" "$m2" "$m3"
  await settled 60 "$r: the members are not ready" \
    every '^Corvane.TraceRules: player 100[12] is ready$' "$m2" "$m3"
  # The special player the host dealt; a member of team 0 kills it.
  local special killer=""
  special="$(sed -n 's/^Corvane.TraceRules: player \(100[012]\) dealt team 1$/\1/p' "$h" | head -1)"
  for k in 2 3; do
    [ -z "$killer" ] && [ "$(player_of "$work/member$k-$r")" != "$special" ] && killer="$k"
  done
  printf '%s %s\n' "${special:-none}" "$(player_of "$work/member$killer-$r")" >"$work/sides$r"
  sleep 3
  : >"$(gate "killer-$killer-${special:-none}")"
  : >"$(gate dealt)"
  # The killer's second soldier, made with the machine gun.
  await respawned 90 "$r: the killer did not come back with the machine gun" \
    at_least "^Corvane.TraceRules: player $(player_of "$work/member$killer-$r") spawns character " 2 "$h"
  await moved 60 "$r: the host did not swap the two" \
    every "^Corvane.TraceRules: player ${special:-none} moved to team 0$" "$h"
  # The members ask for their rosters once the host's notice of the move has
  # reached each (a loaded machine may take seconds), and the lobby's data
  # has had time to follow it.
  await heard 60 "$r: a member did not hear of the swap" \
    every "^Corvane.TraceRules: the host's notice moves player ${special:-none} to team 0$" "$m2" "$m3"
  # The killer's own death (health set to 0 by the swap) has reached every
  # machine before the machines end.
  await killed 60 "$r: a machine did not hear of the killer's death" \
    every "^Corvane.TraceRules: kill notice: player $(player_of "$work/member$killer-$r") dies, " "$h" "$m2" "$m3"
  sleep 2
  : >"$(gate swapped)"
  sleep 3
  : >"$(gate done)"
  for k in "${pids[@]}"; do wait "$k" 2>/dev/null; done
  for k in host member2- member3-; do
    rc="$(cat "$work/rc-$k$r" 2>/dev/null)"
    [ "$rc" = 0 ] || { echo "FAIL: $r: the ${k%-} exited ${rc:-without a code}"; last_words "$work/${k}$r"; fail=1; }
  done
}

# The answers of a console name, one a line ("" for an empty one).
answers() { grep --no-group-separator -A1 -x -- "> $1" "$2" | sed -n '2~2p' | sed 's/^> .*//'; }
name_of() {  # name_of PLAYER ROUND: the persona of the process playing it
  local k
  [ "$1" = 1000 ] && { printf 'Wren-1'; return; }
  for k in 2 3; do [ "$(player_of "$work/member$k-$2")" = "$1" ] && printf 'Wren-%s' "$k"; done
}
check() {  # check ROUND
  local r="$1" h="$work/host$1" special killer other f row k p
  read -r special killer <"$work/sides$r"
  for p in 1000 1001 1002; do [ "$p" != "$special" ] && [ "$p" != "$killer" ] && other="$p"; done
  local s_name k_name o_name
  s_name="$(name_of "$special" "$r")" k_name="$(name_of "$killer" "$r")" o_name="$(name_of "${other:-none}" "$r")"
  need '^Corvane.TraceRules: match begins, game type 13$' "$h" "$r: the host's match is not of game type 13"
  # With the seeds as given here the host plays the special player first,
  # a member the second time.
  if [ -z "${RVM_SEEDS:-}" ]; then
    case "$r:$special" in
      1:1000 | 2:1001 | 2:1002) ;;
      *) echo "FAIL: $r: the deal fell on player $special"; fail=1 ;;
    esac
  fi
  for k in 2 3; do
    need '^Corvane.TraceRules: settings from the host: game type 13, level .*SampleTeam.SampleTeam' "$work/member$k-$r" \
      "$r: member $k's match is not game type 13 on the team level"
  done
  # One special player, dealt once, before the match begins.
  [ "$(count_of ' dealt team 1$' "$h")" = 1 ] || { echo "FAIL: $r: the host did not deal exactly one special player"; fail=1; }
  [ "$(grep -n -m1 ' dealt team 1$' "$h" | cut -d: -f1)" -lt "$(grep -n -m1 'match begins' "$h" | cut -d: -f1)" ] ||
    { echo "FAIL: $r: the special player was not dealt at the set-up"; fail=1; }
  for f in "$h" "$work/member2-$r" "$work/member3-$r"; do
    # The rosters as dealt and after the swap: the special player alone in
    # team 1 (the lobby's second team), then the killer there instead.
    row="$(answers 'Corvane.MP.Team2.GetPlayerName 0' "$f" | tr '\n' ,)"
    [ "$row" = "$s_name,$k_name," ] || { echo "FAIL: $r: $(basename "$f"): team 1 held '$row'"; fail=1; }
    [ "$(answers 'Corvane.MP.Team2.GetPlayerName 1' "$f" | grep -c '^Wren-')" = 0 ] ||
      { echo "FAIL: $r: $(basename "$f"): a second player in team 1"; fail=1; }
    row="$(paste -d' ' <(answers 'Corvane.MP.Team1.GetPlayerName 0' "$f") <(answers 'Corvane.MP.Team1.GetPlayerName 1' "$f") |
      awk '{ if ($1 > $2) { t = $1; $1 = $2; $2 = t } print $1 " " $2 }' | tr '\n' ,)"
    local first second
    first="$(printf '%s\n%s\n' "$k_name" "$o_name" | sort | tr '\n' ' ')" second="$(printf '%s\n%s\n' "$s_name" "$o_name" | sort | tr '\n' ' ')"
    [ "$row" = "${first% },${second% }," ] || { echo "FAIL: $r: $(basename "$f"): team 0 held '$row'"; fail=1; }
    # Team 0 wins this game type: the special player's machine is on the
    # losing side as dealt, the killer's after the swap.
    local mine want
    mine="$(player_of "$f")"
    want="$([ "$mine" = "$special" ] && echo 0 || echo 1),$([ "$mine" = "$killer" ] && echo 0 || echo 1),"
    row="$(answers 'Frontend.MP.IsTeamVictorious' "$f" | tr '\n' ,)"
    [ "$row" = "$want" ] || { echo "FAIL: $r: $(basename "$f"): team victory '$row', not '$want'"; fail=1; }
    # The host's two notices as the chat box shows them, newest first.
    # (Their style marks, private-use characters, left out.)
    row="$(answers 'Multiplayer.GetSpamMessageByIndex 0' "$f")|$(answers 'Multiplayer.GetSpamMessageByIndex 1' "$f")"
    row="$(printf '%s' "$row" | LC_ALL=C sed 's/[\x80-\xff]//g')"
    [ "$row" = "$s_name has been moved to Allies|$k_name has been moved to Axis" ] ||
      { echo "FAIL: $r: $(basename "$f"): the chat lines were '$row'"; fail=1; }
    # The kill, then the killer's own death (its health set to 0).
    awk -v k="$killer" -v s="$special" '
      index($0, "Corvane.TraceRules: kill notice: player " k " kills player " s ", ") == 1 { kill = 1 }
      kill && index($0, "Corvane.TraceRules: kill notice: player " k " dies, ") == 1 { died = 1 }
      END { exit !died }' "$f" || { echo "FAIL: $r: $(basename "$f"): no death of the killer after its kill"; fail=1; }
  done
  # On the host: the swap, the killer first, and the killer's soldier that
  # fired dead at health 0.
  [ "$(sed -n 's/^Corvane.TraceRules: player \(100[012]\) moved to team \([01]\)$/\1 \2/p' "$h" | tr '\n' ,)" = \
    "$killer 1,$special 0," ] || { echo "FAIL: $r: the host did not swap the killer and the special player"; fail=1; }
  local body
  body="$(sed -n "s/^Corvane.TraceRules: player $killer spawns character \([0-9]*\) .*/\1/p" "$h" | sed -n 2p)"
  need "^Corvane.Test.ListCharacters: character ${body:-none} team .* health 0.0 dead player$" "$h" \
    "$r: the killer's soldier is not dead at health 0"
  # It was made with the machine gun ("sample machine gun", 855ED871) in
  # the pistol's place.
  need '^Corvane.TraceRules: loadout 906AE0BC applied: rifle [0-9A-F]*, pistol 855ED871, ' "$h" \
    "$r: the killer's soldier was not made with the machine gun"
}

read -r -a seeds <<<"${RVM_SEEDS:-1 2}"
play 1 "${seeds[0]}"
check 1
play 2 "${seeds[1]:-${seeds[0]}}"
check 2
exit "$fail"
