#!/usr/bin/env bash
# A quick match found across two processes through the store hub: the
# program ($1) on the sample game root ($2), storehub beside it, two
# processes on loopback. Both go online to the co-op root. The host picks
# QUICK MATCH and SEARCH (Return, Return): its search finds no lobby and
# asks whether to search again, Return (Yes) searches again, and it hosts
# ("Network.Matchmaking.AcceptCreateGame"): a public lobby made with its
# game data, the quick match's key among them. Once it is up the member
# picks QUICK MATCH and SEARCH by the same keys: its first search finds the
# host's lobby (over the hub, with the store's measured ping) and joins it.
# The pair is full: the host's quick match is complete and its co-op
# session page lists both (its picture, probed by $3: both members' rows
# lit); the member sits in the host's lobby, both listed, its quick match
# waiting there for the start with its searching popup up (its last frame:
# the popup's text lit). Every step waits on what the other printed. On a
# loaded machine the member's measured ping may put the host's lobby below
# the quality asked for: asked to host, it declines and searches again at
# once (the popup's Yes), its demands lowered, until it joins; the host
# accepts again should its hosting time out and the question come back.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" quickmatch
source "$(dirname "$0")/store_hub_support.sh" "$exe"
# Under the thread checker the processes' frames are slow: the waits there
# are longer.
slow=0
[ -n "${TSAN_OPTIONS:-}" ] && slow=240
traces='Network.TraceLobby 1\nGUIMenu.Trace 1\nNetwork.NetLink.Connect 0\n'
# The keys follow each process's -exec lines (held frames count for
# neither): Return on QUICK MATCH and on SEARCH once the pages are open.
line() { grep -n -x -F -- "\\\\ $2" "$1" | head -1 | cut -d: -f1; }
key() { printf '%s key down 0x0D\n%s key up 0x0D\n' "$1" $(($1 + 2)); }
search_lines() {  # the road to the search: $1 the gate before it, $2 whose page gate
  hold "$1"
  wait_lines 40 "the co-op root"
  hold "qm-$2"
  wait_lines 40 "the quick-match page"
}
{
  wait_lines 5 "the store signs in"
  printf "$traces"
  search_lines online-host host
  # No lobby yet: the search asks whether to search again.
  hold asked
  wait_lines 20 "the question"
  # The second search finds none either and offers to host.
  hold offered
  printf 'Network.Matchmaking.ShouldPromptToCreate\nNetwork.Matchmaking.AcceptCreateGame\n'
  poll paired 'Network.Matchmaking.AcceptCreateGame' "" 240
  wait_lines 60 "the session page"
  printf 'Network.Lobby.GetNumPlayers\nFrontend.Lobby.GetPlayerName 0\nFrontend.Lobby.GetPlayerName 1\n'
  printf 'GUIMenu.FocusedPage\nRender.GrabScreenshot\n'
  hold done
  printf 'Core.Quit\n'
} >"$work/host.txt"
{
  wait_lines 5 "the store signs in"
  printf "$traces"
  search_lines hosting member
  poll paired "$decline" "" 240
  wait_lines 60 "the lobby's data"
  printf 'Network.Lobby.GetNumPlayers\nFrontend.Lobby.GetPlayerName 0\nFrontend.Lobby.GetPlayerName 1\n'
  printf 'GUIMenu.FocusedPage\nNetwork.Matchmaking.AutomatchActive\n'
  wait_lines 30 "the picture"
  printf 'Core.Quit\n'
} >"$work/member.txt"
for who in host member; do
  f="$work/$who.txt"
  { key $(($(line "$f" "the co-op root") + 30)); key $(($(line "$f" "the quick-match page") + 30))
    [ $who = host ] && key $(($(line "$f" "the question") + 10)); } >"$work/keys-$who.txt"
done
QUILLFEN_INSTANCE=1 QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 $((300 + slow)) \
  "$exe" -novid -ip="$net.11" -exec="$work/host.txt" -input="$work/keys-host.txt" \
  -frames=$(($(wc -l <"$work/host.txt") + 30)) >"$work/host.out" 2>&1 &
hostpid=$!
QUILLFEN_INSTANCE=2 QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 $((300 + slow)) \
  "$exe" -novid -ip="$net.12" -exec="$work/member.txt" -input="$work/keys-member.txt" -shot="$work/member.png" \
  -frames=$(($(wc -l <"$work/member.txt") + 30)) >"$work/member.out" 2>&1 &
memberpid=$!
h="$work/host.out" m="$work/member.out"
# count N PATTERN FILE: PATTERN on N lines or more of FILE.
count() { [ "$(grep -c -- "$2" "$3" 2>/dev/null)" -ge "$1" ]; }
both() { seen "$1" "$h" && seen "$1" "$m"; }
await online-host 120 "the host did not reach the co-op root" seen '^GUIMenu: page c0d6df5a opened' "$h"
await qm-host 60 "the host's quick-match page did not open" seen '^GUIMenu: page bc024757 opened' "$h"
await asked 90 "the host's search did not ask to search again" seen '^Automatch: state 5 -> 6$' "$h"
await offered 90 "the host's second search did not offer to host" count 2 '^Automatch: state 4 -> 5$' "$h"
await hosting 60 "the host's lobby did not come up" seen '^Lobby: state 1 -> 2$' "$h"
await online-member 60 "the member did not reach the co-op root" seen '^GUIMenu: page c0d6df5a opened' "$m"
await qm-member 60 "the member's quick-match page did not open" seen '^GUIMenu: page bc024757 opened' "$m"
paired() { seen '^GUIMenu: page e214af19 opened' "$h" && seen '^Automatch: state 2 -> 8$' "$m"; }
await paired $((60 + slow)) "the member's quick match did not join the host's lobby, or the host's did not complete" paired
await done $((90 + slow)) "the member did not end" seen '^Quillfen: shutting down after ' "$m"
wait "$memberpid" || { echo "FAIL: the member exited $?"; tail -30 "$m"; fail=1; }
wait "$hostpid" || { echo "FAIL: the host exited $?"; tail -30 "$h"; fail=1; }
# The host: nothing found twice (the question between), then its own lobby,
# which the member joined; its quick match complete once the pair is full.
need '^Automatch: state 5 -> 6$' "$h" "the host's first search did not ask again"
need '^Automatch: state 6 -> 1$' "$h" "the host's Yes did not search again"
need '^Automatch: state 5 -> 3$' "$h" "the host did not accept to host"
need '^Lobby: member added 2$' "$h" "the member did not join the host's lobby"
need '^Automatch: state 3 -> 10$' "$h" "the host's quick match did not complete"
# The member: its first search found one lobby, the host's, weighed it and
# joined it, never hosting; its quick match waits in the lobby for the
# start. (Where the first search's measured ping puts the lobby below the
# quality asked for, as on a loaded machine, the member relaxes and
# searches again before it joins, declining each offer to host.)
path="$(sed -n 's/^Automatch: state \([0-9]* -> [0-9]*\)$/\1/p' "$m" | tr '\n' ,)"
case "$path" in
  "0 -> 1,1 -> 4,4 -> 2,2 -> 8,") ;;
  "0 -> 1,1 -> 4,4 -> 5,"*"1 -> 4,4 -> 2,2 -> 8,")
    [[ "$path" != *"-> 3,"* ]] || { echo "FAIL: the member's quick match went $path"; fail=1; } ;;
  *) echo "FAIL: the member's quick match went $path"; fail=1 ;;
esac
retries=$(grep -c '^Automatch: state 6 -> 1$' "$m")
[ "$retries" -gt 0 ] && echo "note: the member searched $((retries + 1)) times before it joined (pings" \
  "$(sed -n 's/^Automatch: result [0-9]* ping \([-0-9]*\) .*/\1/p' "$m" | tr '\n' ' '| sed 's/ $//'))"
first="$(sed -n '1,/^Automatch: state 4 -> /p' "$m")"
# (A host whose frames outlast the list's wait for its pings is weighed as
# not yet measured, -2.)
grep -q '^Automatch: result 0 ping -\?[0-9]* quality ' <<<"$first" ||
  { echo "FAIL: the member's first search did not find and weigh the host's lobby"; fail=1; }
need '^Lobby: state 6 -> 2$' "$m" "the member is not in the host's lobby"
[ "$(answers Network.Matchmaking.AutomatchActive "$m")" = 1 ] || { echo "FAIL: the member's quick match is not waiting"; fail=1; }
grep -q '^Lobby: leaving' "$m" && { echo "FAIL: the member left the lobby"; grep '^Lobby: leaving' "$m"; fail=1; }
for f in "$h" "$m"; do
  [ "$(answers Network.Lobby.GetNumPlayers "$f")" = 2 ] ||
    { echo "FAIL: $(basename "$f") counts '$(answers Network.Lobby.GetNumPlayers "$f")' members, not 2"; fail=1; }
  names="$(answers 'Frontend.Lobby.GetPlayerName 0' "$f") $(answers 'Frontend.Lobby.GetPlayerName 1' "$f")"
  [ "$names" = "Wren-1 Wren-2" ] || { echo "FAIL: $(basename "$f") lists '$names'"; fail=1; }
done
[ "$(answers GUIMenu.FocusedPage "$h")" = "GUIMenu.FocusedPage: $((0xE214AF19 - 0x100000000))" ] ||
  { echo "FAIL: the host's focused page is $(answers GUIMenu.FocusedPage "$h"), not the co-op session page"; fail=1; }
[ "$(answers GUIMenu.FocusedPage "$m")" = "GUIMenu.FocusedPage: $((0x9B39AC64 - 0x100000000))" ] ||
  { echo "FAIL: the member's focused page is $(answers GUIMenu.FocusedPage "$m"), not the searching popup"; fail=1; }
# lum PNG X0 Y0 X1 Y1: the summed mean channels of the box.
lum() { "$probe" "$@" mean | awk '{ print $3 + $4 + $5 }'; }
# The host's picture: its session page's title, count and both members'
# rows lit (design units x 1.5, the texts' first 73 units from 860, their
# top 30) against the empty band below the rows.
shot="$(sed -n 's/^Render: screenshot written to \(.*\) (1920 x 1080)$/\1/p' "$h" | tail -1)"
if [ -s "$shot" ]; then
  cp "$shot" "$work/host.png"
  row() { lum "$work/host.png" 1290 $(($1 * 3 / 2)) 1400 $((($1 + 30) * 3 / 2)); }
  dark=$(row 400)
  for r in "title 100" "count 200" "host's_row 280" "member's_row 340"; do
    read -r what top <<<"$r"
    [ "$(row "$top")" -gt $((dark + 40)) ] ||
      { echo "FAIL: the host's session page's ${what//_/ } is not lit ($(row "$top") against $dark)"; fail=1; }
  done
else
  echo "FAIL: no picture of the host's session page"
  fail=1
fi
# The member's last frame: the searching popup's text lit over its panel.
if [ -s "$work/member.png" ]; then
  text=$(lum "$work/member.png" 360 445 900 490) panel=$(lum "$work/member.png" 360 520 900 560)
  [ "$text" -gt $((panel + 60)) ] || { echo "FAIL: the member's searching popup is not drawn ($text against $panel)"; fail=1; }
else
  echo "FAIL: no picture of the member's frame"
  fail=1
fi
[ $fail -eq 0 ] && echo "quick match: the member's first search finds the host's lobby on another process and joins it"
exit $fail
