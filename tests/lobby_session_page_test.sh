#!/usr/bin/env bash
# The adversarial session page as a member meets it: the program ($1) on
# the sample game root ($2), storehub beside it, two processes on loopback.
# The host makes an adversarial lobby (team deathmatch on the team level);
# the member opens the game browser (the adversarial root page) from the
# main menu's road, presses REFRESH and JOIN with Return and Down keys
# until it is in the lobby, and the lobby's status popup then opens the
# adversarial session page 0x57FB04E1 in the browser's place. Its frame
# (-shot, probed by $3) shows the page's title, the player count, the two
# teams' names and the members' names lit under them, LEAVE focused; the
# rows beyond the members stay dark. Every step waits on printed lines,
# never on time.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" lobbysession
source "$(dirname "$0")/store_hub_support.sh" "$exe"
{
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nNetwork.NetLink.Connect 0\n'
  hold front 250
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Lobby.CreateGame\n'
  hold joined
  hold shot
  printf 'Core.Quit\n'
} >"$work/host.txt"
# The member: the browser page, Return on REFRESH (focused) and the
# search's count asked again until it finds the host's lobby, then Down and
# Return on JOIN; the session page is drawn a second before
# the picture.
{
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nGUIMenu.Trace 1\nNetwork.NetLink.Connect 0\n'
  hold lobby 250
  printf 'Frontend.Test.AdversarialMenus\nGUIMenu.ChangePage frontend_adversarial_root\n'
  wait_lines 30 "the browser opens"
  for i in $(seq 1 15); do
    wait_lines 20 "a search"
    printf 'Network.Lobby.NumSearchResults\n%s\n' "$(hold found | sed 's/ 150$/ 1/')"
  done
  wait_lines 30 "the results listed"
  hold session
  wait_lines 60 "the session page opens"
  printf 'GUIMenu.FocusedPage\nFrontend.Lobby.Team1.GetTeamName 0\nFrontend.Lobby.Team2.GetTeamName 0\n'
  printf 'Frontend.Lobby.Team1.GetPlayerName 0\nFrontend.Lobby.Team2.GetPlayerName 0\n'
  printf 'Core.Quit\n'
} >"$work/member.txt"
# The keys by the member's exec lines (a held frame counts for neither).
line() { grep -n -x -F -- "\\\\ $1" "$work/member.txt" | head -1 | cut -d: -f1; }
key() { printf '%s key down %s\n%s key up %s\n' "$1" "$2" $(($1 + 2)) "$2"; }
# Return on REFRESH at the start of each search round (a round ends in a
# wait for the test to see a result, of a frame once it has).
{
  grep -n -x -F -- "\\\\ a search" "$work/member.txt" | cut -d: -f1 | awk 'NR % 20 == 1' |
    while read -r at; do key "$at" 0x0D; done
  key $(($(line "the results listed") + 5)) 0x28
  key $(($(line "the results listed") + 15)) 0x0D
} >"$work/keys.txt"
QUILLFEN_INSTANCE=1 QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 300 \
  "$exe" -novid -ip="$net.11" -exec="$work/host.txt" -frames=$(($(wc -l <"$work/host.txt") + 30)) \
  >"$work/host.out" 2>&1 &
hostpid=$!
QUILLFEN_INSTANCE=2 QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 300 \
  "$exe" -novid -ip="$net.12" -exec="$work/member.txt" -input="$work/keys.txt" -shot="$work/session.png" \
  -frames=$(($(wc -l <"$work/member.txt") + 30)) >"$work/member.out" 2>&1 &
memberpid=$!
await front 200 "a process did not reach the front end" fronts "$work/host.out" "$work/member.out"
await lobby 120 "the host's lobby did not come up" seen '^Lobby: state 1 -> 2$' "$work/host.out"
await found 60 "the member's search did not find the lobby" seen '^Network.Lobby.NumSearchResults: [1-9]' "$work/member.out"
await joined 150 "the member did not join the lobby" seen '^Lobby: state 6 -> 2$' "$work/member.out"
await session 60 "the member's session page did not open" seen '^GUIMenu: page 57fb04e1 opened' "$work/member.out"
await done 90 "the member did not end" seen '^Quillfen: shutting down after ' "$work/member.out"
: >"$(gate shot)"
wait "$memberpid" || { echo "FAIL: the member exited $?"; last_words "$work/member.out"; fail=1; }
wait "$hostpid" || { echo "FAIL: the host exited $?"; last_words "$work/host.out"; fail=1; }
m="$work/member.out"
# The browser's page was the one the join left for the session page.
sed -n '/GUIMenu: page 81d2b677 opened/,$p' "$m" | grep -q '^GUIMenu: page 57fb04e1 opened' ||
  { echo "FAIL: the session page did not follow the browser"; fail=1; }
[ "$(answers GUIMenu.FocusedPage "$m")" = "GUIMenu.FocusedPage: 1476068577" ] ||
  { echo "FAIL: the session page is not focused ($(answers GUIMenu.FocusedPage "$m"))"; fail=1; }
for t in "Team1.GetTeamName 0:Allies" "Team2.GetTeamName 0:Axis"; do
  [ "$(answers "Frontend.Lobby.${t%%:*}" "$m")" = "${t#*:}" ] ||
    { echo "FAIL: ${t%%:*} answers '$(answers "Frontend.Lobby.${t%%:*}" "$m")', not ${t#*:}"; fail=1; }
done
names="$(answers 'Frontend.Lobby.Team1.GetPlayerName 0' "$m") $(answers 'Frontend.Lobby.Team2.GetPlayerName 0' "$m")"
[ "$names" = "Wren-1 Wren-2" ] || [ "$names" = "Wren-2 Wren-1" ] ||
  { echo "FAIL: the teams' first members are '$names', not the host and the member"; fail=1; }
# The page's texts in the frame (design units x 1.5, the rows' first 85
# units from 860): the title, the count, each team's name and first member
# lit over the dark front end, brighter than the teams' second rows (nobody
# there).
row() {
  "$probe" "$work/session.png" 1290 $((($1 + 5) * 3 / 2)) 1420 $((($1 + 45) * 3 / 2)) mean |
    awk '{ print $3 + $4 + $5 }'
}
[ -s "$work/session.png" ] || { echo "FAIL: no picture of the session page"; fail=1; }
dark=$(( $(row 340) > $(row 510) ? $(row 340) : $(row 510) ))
for r in "title 100" "count 180" "team1 240" "team1_row0 290" "team2 410" "team2_row0 460" "leave 620"; do
  read -r what top <<<"$r"
  [ "$(row "$top")" -gt $((dark + 15)) ] ||
    { echo "FAIL: the page's $what row is not lit ($(row "$top") against $dark)"; fail=1; }
done
# LEAVE carries the focus's amber bar at its left.
read -r r g b <<<"$("$probe" "$work/session.png" 1232 940 1250 1010 mean | cut -d' ' -f3-5)"
[ "${r:-0}" -gt 200 ] && [ "${g:-0}" -gt 120 ] && [ "${b:-255}" -lt 80 ] ||
  { echo "FAIL: LEAVE is not marked focused ($r $g $b)"; fail=1; }
[ $fail -eq 0 ] && echo "adversarial session page: reached from the browser by keys, its teams and members shown"
exit $fail
