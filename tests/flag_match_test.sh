#!/usr/bin/env bash
# A capture-the-flag match between two processes through the store hub: the
# program ($1) on the sample game root ($2), storehub beside it, the picture
# probe ($3).
# The host makes an adversarial lobby, sets capture the flag (game type 8)
# on the flag level "SampleFlag\SampleFlag" and a member joins; the lobby
# gives each a team. As play starts the host sets out the flags (under
# "Corvane.TraceRules 1"): team 0's at the first base zone (z -3), team 1's
# at the zone it links to (z 3), in front of each side's row of start
# points. The host's soldier is put (the "Corvane.Test.PlaceCharacter"
# hook) on the enemy flag and takes it: the enemy base's marker shows on
# both machines while the flag is away. Put back on its own flag, standing
# at its base, the carrier captures: the host counts the point, both
# machines print the capturer's score 1, the base's marker goes once the
# flags stand at their bases again (placed anew once the capture counted).
# The host takes the enemy flag once more; once the member marks its base
# for that take it runs the frames the smoke needs to rise, and its last
# frame (-shot), its base still marked and its view towards it, shows the
# marker's smoke over the member's base. Each exits 0.
# The lobby deals the teams at random, so the host's side is read from its
# spawn line and its steps are chosen by it; the run is paced (the
# processes meet in real time): each step waits at a gate this script opens
# once the step before shows in the outputs, and only lines that do not
# depend on timing are checked. Played twice: the checked lines are the same.
set -u
exe="$1"
gen="$2"
probe="$3"
hubexe="$(dirname "$exe")/storehub"
source "$(dirname "$0")/sample_run_support.sh" flagmatch
"$hubexe" -port=0 -portfile="$work/hub.port" >"$work/hub.log" 2>&1 &
hub=$!
trap 'kill "$hub" 2>/dev/null; wait "$hub" 2>/dev/null; [ -n "${FLAG_MATCH_KEEP:-}" ] && cp -r "$work" "$FLAG_MATCH_KEEP"; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -s "$work/hub.port" ] && break; sleep 0.05; done
[ -s "$work/hub.port" ] || { echo "FAIL: the hub did not start"; cat "$work/hub.log"; exit 1; }
settings="$work/store_settings.txt"
printf 'client_id=10000000000000017\nclient_secret=%s\npersona=Wren\nuser_id=4200\nhub=%s\n' \
  "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef" "$(cat "$work/hub.port")" >"$settings"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"

hold() { printf 'Exec.WaitFor %s %s\n' "$(gate "$1")" "${2:-150}"; }
# await GATE SECONDS WHAT TEST...: opens GATE once TEST succeeds; after
# SECONDS it fails the run with WHAT and opens the gate anyway.
every() {  # every PATTERN FILE...: PATTERN in each FILE
  local p="$1" f
  shift
  for f; do grep -q -- "$p" "$f" || return 1; done
}
in_play() {  # in_play HOST MEMBER
  every '^Lobby: state 14 -> 15$' "$1" "$2" && every '^Corvane.TraceRules: flag of team 1 placed at ' "$1" &&
    every '^Corvane.TraceRules: player 1000 spawns character 6002 ' "$1"
}
count_of() { grep -c -- "$1" "$2"; }
# marked_after N TEAM FILE: FILE shows the host's soldier carrying a flag
# for the Nth time and the marker of TEAM's base up (its last line shown,
# none removed since). Each take shows it and may take it down and show it
# again within a frame or two, and the flags placed anew after a capture
# may show it until they stand at home, so a count of shown lines says
# nothing.
marked_after() {
  awk -v n="$1" -v team="$2" '
    /^Corvane.TraceRules: body 6002 carries a flag$/ { ++c }
    index($0, "Corvane.TraceRules: flag base marker of team " team " ") == 1 { up = / shown at / }
    END { exit !(c >= n && up) }' "$3"
}
at_least() { [ "$(count_of "$1" "$3")" -ge "$2" ]; }  # at_least PATTERN N FILE

# The bases (the flag level's zones): team 0's at z -3, team 1's at z 3.
base() { if [ "$1" = 0 ]; then printf '4.75 0 -3'; else printf '4.75 0 3'; fi; }
# The host's steps for its side $1: onto the enemy flag, then (holding it)
# back onto its own flag at its base, then once more onto the enemy flag.
host_steps() {
  local own="$1" enemy=$((1 - $1))
  printf 'Corvane.Test.PlaceCharacter 6002 %s\n' "$(base "$enemy")"
  hold taken
  printf 'Corvane.Test.PlaceCharacter 6002 %s\n' "$(base "$own")"
  hold back
  printf 'Corvane.Test.PlaceCharacter 6002 %s\n' "$(base "$enemy")"
}
# The host makes its lobby once every process shows the front end (the
# lobby page's commands exist from then: some 340 frames here, any number
# on a loaded machine), the members search once it is up; a process's
# first hold lasts as long as it may run.
host_lines() {
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nCorvane.TraceRules 1\nNetwork.NetLink.Connect 0\n'
  hold front 350
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Lobby.CreateGame\n'
  wait_lines 20 "the lobby is made"
  # Capture the flag (the fifth adversarial type) on the flag level.
  printf 'Frontend.ServerSettings.GameTypeIndex 4\nFrontend.ServerSettings.Update\n'
  printf 'Frontend.ServerSettings.MapIndex %s\nFrontend.ServerSettings.Update\n' "$map"
  printf 'Frontend.ServerSettings.TimeLimitMins 5\n'
  hold joined
  printf 'Frontend.Lobby.GetPlayerName %s\n' 0 1
  printf 'Network.Lobby.RequestStartGame\n'
  hold play
  printf 'Corvane.Test.LocalPlayer\n'
  hold settled
  # The steps of the side the host plays.
  local steps
  steps="$(host_steps 0 | wc -l)"
  printf 'Exec.SkipUnless %s %s\n' "$(gate side0)" "$steps"
  host_steps 0
  printf 'Exec.SkipUnless %s %s\n' "$(gate side1)" "$steps"
  host_steps 1
  hold gone
  printf 'Core.Quit\n'
}
member_lines() {
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nCorvane.TraceRules 1\nNetwork.NetLink.Connect 0\n'
  hold lobby 350
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Browse.Init\n'
  local t
  for t in 1 2 3; do
    printf 'Frontend.Browse.Refresh\n'
    wait_lines 40 "the search"
    printf 'Frontend.Browse.JoinLobby\n'
    wait_lines 40 "the join"
  done
  hold play
  printf 'Corvane.Test.LocalPlayer\n'
  # Held until this machine marks the base for the host's second take (a
  # paced frame lasts at least 1/60 s, so the smoke then rises for 1.6 s
  # or more, whatever the load).
  hold again
  wait_lines 100 "the smoke rises"
  # The run's frame count ends it at this line: where the member stands
  # and looks in the frame of the picture.
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 4 "the close"
  printf 'Core.Quit\n'
}

# The flag level's row in capture the flag's map list: the list of every
# adversarial level, in the level descriptors' order.
map=0

play() {  # play ROUND
  local r="$1" k rc
  local -a pids=()
  rm -f "$work"/gate-*
  host_lines >"$work/host.txt"
  member_lines >"$work/member.txt"
  { QUILLFEN_INSTANCE=1 QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 400 \
      "$exe" -novid -ip="$net.11" -exec="$work/host.txt" \
      -frames=$(($(wc -l <"$work/host.txt") + 30)) >"$work/host$r" 2>&1; echo $? >"$work/rc-host$r"; } &
  pids+=($!)
  { QUILLFEN_INSTANCE=2 QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 400 \
      "$exe" -novid -ip="$net.12" -exec="$work/member.txt" -shot="$work/member$r.png" \
      -frames=$(($(wc -l <"$work/member.txt") - 5)) >"$work/member$r" 2>&1; echo $? >"$work/rc-member$r"; } &
  pids+=($!)
  local h="$work/host$r" m="$work/member$r"
  await front 240 "$r: a process did not reach the front end" fronts "$h" "$m"
  await lobby 120 "$r: the host's lobby did not come up" every '^Lobby: state 1 -> 2$' "$h"
  await joined 120 "$r: the member did not join" every '^Lobby: state 6 -> 2$' "$m"
  await play 180 "$r: not both in the match with the flags and the host's soldier" in_play "$h" "$m"
  # The host's side: its soldier's row (z -6 for team 0, z 6 for team 1).
  local side=0
  grep -q '^Corvane.TraceRules: player 1000 spawns character 6002 at start point [0-9]* ([-0-9.]* [-0-9.]* 6.00)$' "$h" &&
    side=1
  printf '%s\n' "$side" >"$work/side$r"
  : >"$(gate "side$side")"
  # The member plays its soldier and has had the world's state a while.
  sleep 5
  await settled 60 "$r: the member does not play its soldier" every '^Corvane.Test.LocalPlayer: body ' "$m"
  local enemy=$((1 - side))
  await taken 60 "$r: the enemy base's marker did not show on both machines" \
    every "^Corvane.TraceRules: flag base marker of team $enemy shown at " "$h" "$m"
  await back 90 "$r: the capture did not count on both machines" \
    every '^Corvane.TraceRules: player 1000 has 0 kills, score 1$' "$h" "$m"
  await back 60 "$r: the flags did not come back to their bases" \
    at_least '^Corvane.TraceRules: flag of team 1 placed at ' 2 "$h"
  await again 60 "$r: the marker did not show on the member for the second take" marked_after 2 "$enemy" "$m"
  await gone 120 "$r: the member's process did not end" every '^Quillfen: shutting down after ' "$m"
  for k in "${pids[@]}"; do wait "$k" 2>/dev/null; done
  for k in host member; do
    rc="$(cat "$work/rc-$k$r" 2>/dev/null)"
    [ "$rc" = 0 ] || { echo "FAIL: $r: the $k exited ${rc:-without a code}"; last_words "$work/$k$r"; fail=1; }
  done
}

check() {  # check ROUND
  local r="$1" h="$work/host$1" m="$work/member$1" side enemy f
  side="$(cat "$work/side$r")"
  enemy=$((1 - side))
  need '^Corvane.TraceRules: settings from the host: game type 8, level .*SampleFlag.SampleFlag' "$m" \
    "$r: the member's match is not capture the flag on the flag level"
  need '^Corvane.TraceRules: match begins, game type 8$' "$h" "$r: the host's match is not capture the flag"
  # The flags at their bases, team 0's first.
  [ "$(sed -n 's/^Corvane.TraceRules: flag of team \([01]\) placed at (\(.*\))$/\1 \2/p' "$h" | head -2 | tr '\n' ,)" = \
    "0 4.75 0.00 -3.00,1 4.75 0.00 3.00," ] || { echo "FAIL: $r: the flags were not placed at their bases"; fail=1; }
  # The host's soldier took the enemy flag: its base marked on both
  # machines, at the base lowered 0.05.
  local z=-3.00; [ "$enemy" = 1 ] && z=3.00
  for f in "$h" "$m"; do
    need "^Corvane.TraceRules: flag base marker of team $enemy shown at (4.75 -0.05 $z)$" "$f" "$r: no marker at the enemy base"
  done
  # The capture: the host counts the point once; both print the score.
  [ "$(count_of '^Corvane.TraceRules: player 1000 scores a flag point$' "$h")" = 1 ] ||
    { echo "FAIL: $r: the host did not count exactly one capture"; fail=1; }
  grep -q 'scores a flag point' "$m" && { echo "FAIL: $r: the member counted a point itself"; fail=1; }
  # The flags placed anew after the capture, at the same bases; the
  # marker taken down meanwhile, and shown again for the second take.
  [ "$(sed -n 's/^Corvane.TraceRules: flag of team \([01]\) placed at (\(.*\))$/\1 \2/p' "$h" | sed -n '3,4p' | tr '\n' ,)" = \
    "0 4.75 0.00 -3.00,1 4.75 0.00 3.00," ] || { echo "FAIL: $r: the flags did not come back to their bases"; fail=1; }
  need "^Corvane.TraceRules: flag base marker of team $enemy removed$" "$h" "$r: the host's marker stayed after the flags came back"
  need "^Corvane.TraceRules: flag base marker of team $enemy removed$" "$m" "$r: the member's marker stayed after the flags came back"
  # The frame of the member's picture: its base still marked, the member
  # at its row looking along the yard towards its base (+z from team 0's
  # row, -z from team 1's).
  local upto facing=1.00
  [ "$enemy" = 1 ] && facing=-1.00
  upto="$(grep -n '^> Corvane.Test.LocalPlayer$' "$m" | tail -1 | cut -d: -f1)"
  if [ -z "$upto" ]; then
    echo "FAIL: $r: the member did not show where it stands at its last frame"; fail=1
  else
    head -n "$upto" "$m" | marked_after 2 "$enemy" /dev/stdin ||
      { echo "FAIL: $r: the member's base was not marked at its last frame"; fail=1; }
    tail -n +"$upto" "$m" | grep -q "^Corvane.Test.LocalPlayer view: camera at .*, facing -\?0.00 -\?0.00 $facing, " ||
      { echo "FAIL: $r: the member does not look towards its base at its last frame"; tail -n +"$upto" "$m" | head -5; fail=1; }
  fi
  # The member's frame: the marker's grey smoke over its base in front of
  # its row, where the ground shows otherwise.
  # The ground there is tan (some 160 150 125), the yard's wall bluish;
  # the smoke is a neutral grey: some 40-pixel column of the band below
  # the horizon shows it (where depends on the member's start point).
  if [ -n "$probe" ]; then
    local x rgb grey=0 seen=""
    for x in $(seq 0 40 1880); do
      rgb="$("$probe" "$work/member$r.png" "$x" 780 $((x + 40)) 900 mean)"
      [[ "$rgb" =~ ^1920\ 1080\ ([0-9]+)\ ([0-9]+)\ ([0-9]+)$ ]] || { seen="$rgb"; break; }
      seen="$seen ${BASH_REMATCH[1]},${BASH_REMATCH[2]},${BASH_REMATCH[3]}"
      local dr=$((BASH_REMATCH[1] - BASH_REMATCH[2])) db=$((BASH_REMATCH[1] - BASH_REMATCH[3]))
      [ "${BASH_REMATCH[1]}" -gt 100 ] && [ "${dr#-}" -le 8 ] && [ "${db#-}" -le 12 ] && { grey=1; break; }
    done
    [ "$grey" = 1 ] || { echo "FAIL: $r: no marker smoke in the member's frame ($seen)"; fail=1; }
  fi
  # The lines that do not depend on timing, for the two rounds.
  grep -E '^Corvane.TraceRules: (flag of team|player 1000 scores|player 1000 has|match begins)' "$h" >"$work/rules$r"
  grep -E "^Corvane.TraceRules: flag base marker of team $enemy " "$m" | sed -e "s/team $enemy/team E/" -e 's/ at (.*)$//' | sort -u >>"$work/rules$r"
}

for round in ${FLAG_MATCH_ROUNDS:-1 2}; do
  play "$round"
  check "$round"
done
cmp -s "$work/rules1" "$work/rules2" || { echo "FAIL: the two matches' lines differ"; diff "$work/rules1" "$work/rules2"; fail=1; }
[ $fail -eq 0 ] && echo "flag match: flags at their bases, the enemy flag taken and captured, the score on both, the base marker while away"
exit $fail
