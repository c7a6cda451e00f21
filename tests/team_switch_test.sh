#!/usr/bin/env bash
# A team change in a lobby match between three processes through the store
# hub: the program ($1) on the sample game root ($2), storehub beside it,
# the picture probe ($3).
# The host makes an adversarial lobby on "SampleTeam\SampleTeam" (team
# deathmatch); two members join it, so its two teams hold two players and
# one (a match starts only with every team manned). In the match both
# members ask to change team ("Corvane.Multiplayer.CanChangeTeam",
# "Corvane.Multiplayer.ChangeTeam" opens the question, Return answers Yes):
# only a member of the larger team may, and the host grants one change by
# its switch test (another team is smaller), moving exactly one member; on
# every machine the rosters then list the mover in its new team, two
# against one; the mover's soldier is replaced by one on its new side's
# row of start points, which the mover plays and its view follows; asked
# again at once it may
# not change ("0": it changed less than 30 s ago). Then both members die
# ("Player.Die"): the death camera drives the view while the countdown runs,
# and after "Player.RequestRespawn" the new soldier's own camera, on its
# side of the field; "Player.FlyCam 1" then flies the view away (W held)
# and "Player.FlyCam 0" gives it back to the soldier's camera, pictured in
# its last frame (-shot). The members' loadouts, chosen on the loadout page
# (two mines added) and confirmed ("Frontend.AMP.Loadout.ConfirmLoadout"),
# reach the host, which makes their next soldiers with them. Each exits 0.
# The lobby deals the teams at random, so which member moves is read from
# the host's lines; the run is paced (the processes meet in real time):
# the steps are far apart and only lines that do not depend on timing are
# checked.
set -u
exe="$1"
gen="$2"
probe="$3"
hubexe="$(dirname "$exe")/storehub"
source "$(dirname "$0")/sample_run_support.sh" teamswitch
"$hubexe" -port=0 -portfile="$work/hub.port" >"$work/hub.log" 2>&1 &
hub=$!
trap 'kill "$hub" 2>/dev/null; wait "$hub" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -s "$work/hub.port" ] && break; sleep 0.05; done
[ -s "$work/hub.port" ] || { echo "FAIL: the hub did not start"; cat "$work/hub.log"; exit 1; }
settings="$work/store_settings.txt"
printf 'client_id=10000000000000017\nclient_secret=%s\npersona=Wren\nuser_id=4200\nhub=%s\n' \
  "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef" "$(cat "$work/hub.port")" >"$settings"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"

rosters() {
  local t r
  for t in 1 2; do for r in 0 1 2; do printf 'Corvane.MP.Team%s.GetPlayerName %s\n' "$t" "$r"; done; done
}

# Exec files: one line a frame at 60 frames a second. The team change is
# stepped by what the processes print, not by frame counts (free-running
# processes drift apart): each member holds at a gate ("Exec.WaitFor FILE
# SECONDS") until both have reached it, so that both read their rosters and
# ask before either's request is granted; the host reads its rosters once
# it has moved a member, and quits once both members have ended. The host makes its lobby once every process shows
# the front end (the lobby page's commands exist from then, some 340 frames
# here, any number on a loaded machine), the members search once it is up
# and the host starts the match once both are in it. Held frames count for
# neither -frames nor -input; a process's first hold lasts as long as it
# may run.
gate() { printf '%s/gate-%s' "$work" "$1"; }
hold() { printf 'Exec.WaitFor %s %s\n' "$(gate "$1")" "${2:-150}"; }
host_lines() {
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nCorvane.TraceRules 1\nNetwork.NetLink.Connect 0\n'
  hold front 370
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Lobby.CreateGame\n'
  hold joined
  wait_lines 120 "the last join settles"
  printf 'Frontend.Lobby.GetPlayerName %s\n' 0 1 2
  printf 'Network.Lobby.RequestStartGame\n'
  wait_lines 1900 "the match starts and a member changes team"
  hold changed
  wait_lines 60 "the change reaches every machine"
  rosters
  # The members die and come back: the host stays until both have ended.
  hold over 200
  printf 'Core.Quit\n'
}
member_lines() {  # $1: frames to wait before the search once the lobby is up
  wait_lines 5 "the store signs in"
  printf 'Network.TraceLobby 1\nCorvane.TraceRules 1\nNetwork.NetLink.Connect 0\n'
  hold lobby 370
  wait_lines "$1" "the other member's search"
  printf 'Frontend.Test.AdversarialMenus\nFrontend.Browse.Init\n'
  local t
  for t in 1 2 3; do
    printf 'Frontend.Browse.Refresh\n'
    wait_lines 40 "the search"
    printf 'Frontend.Browse.JoinLobby\n'
    wait_lines 40 "the join"
  done
  wait_lines $((1460 - $1)) "the host starts the match"
  printf 'Network.Lobby.GetNumPlayers\n'
  hold ask
  rosters
  printf 'Corvane.Test.LocalPlayer\nCorvane.Multiplayer.CanChangeTeam\nCorvane.Multiplayer.ChangeTeam\n'
  hold asked
  wait_lines 600 "the host moves a member"
  # The loadout page: the sniper set's rifle and pistol, one grenade (its
  # default) and two mines, confirmed.
  printf 'Corvane.Test.LocalPlayer\nCorvane.Multiplayer.CanChangeTeam\nFrontend.AMP.Loadout.OnInit 0\n'
  printf 'Frontend.LoadingScreen.Loadout.ItemCount_2 2\nFrontend.AMP.Loadout.ConfirmLoadout\n'
  rosters
  wait_lines 500 "the host reads its rosters"
  # Death and respawn: the soldier's own camera, the death camera while the
  # countdown runs, nothing asked of the view while the request waits, the
  # new soldier's camera once it stands.
  printf 'Corvane.Test.PlayerCamera\nPlayer.Die\n'
  wait_lines 60 "the death camera takes over"
  printf 'Corvane.Test.PlayerCamera\n'
  wait_lines 360 "the countdown"
  printf 'Corvane.Player.DisplayRespawnMessage\nPlayer.RequestRespawn\n'
  wait_lines 180 "the host's new soldier"
  printf 'Corvane.Test.PlayerCamera\nCorvane.Test.LocalPlayer\n'
  # The fly camera: switched on it takes the view where it stands and W
  # flies it forward; switched off, the soldier's camera has it again.
  printf 'Player.FlyCam 1\n'
  wait_lines 60 "the fly camera flies"
  printf 'Corvane.Test.PlayerCamera\nPlayer.FlyCam 0\n'
  wait_lines 20 "the soldier's camera again"
  printf 'Corvane.Test.PlayerCamera\n'
  wait_lines 20 "the last lines"
  printf 'Core.Quit\n'
}
host_lines >"$work/host.txt"
pids=()
QUILLFEN_INSTANCE=1 QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 420 \
  "$exe" -novid -ip="$net.11" -exec="$work/host.txt" -frames=$(($(wc -l <"$work/host.txt") + 30)) >"$work/out1" 2>&1 &
pids+=($!)
for k in 2 3; do
  member_lines $((10 * (k - 2))) >"$work/member$k.txt"
  # The question's Yes: Return a few frames after the request.
  line="$(grep -n '^Corvane.Multiplayer.ChangeTeam$' "$work/member$k.txt" | cut -d: -f1)"
  fly="$(grep -n '^Player.FlyCam 1$' "$work/member$k.txt" | cut -d: -f1)"
  { printf '%d key down 0x0D\n%d key up 0x0D\n' $((line + 20)) $((line + 22))
    printf '%d key down 0x57\n%d key up 0x57\n' $((fly + 5)) $((fly + 50)); } >"$work/member$k.keys"
  QUILLFEN_INSTANCE=$k QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 420 \
    "$exe" -novid -ip="$net.1$k" -exec="$work/member$k.txt" -input="$work/member$k.keys" -shot="$work/member$k.png" \
    -frames=$(($(wc -l <"$work/member$k.txt") - 5)) >"$work/out$k" 2>&1 &
  pids+=($!)
done
# await GATE SECONDS WHAT TEST...: opens GATE once TEST succeeds; after
# SECONDS it fails the run with WHAT and opens the gate anyway, so that the
# processes go on to their end.
await() {
  local g="$1" secs="$2" what="$3" end
  shift 3
  end=$((SECONDS + secs))
  until "$@"; do
    [ "$SECONDS" -ge "$end" ] && { echo "FAIL: $what (not seen in $secs s)"; break; }
    sleep 0.2
  done
  : >"$(gate "$g")"
}
every() {  # every PATTERN FILE...: PATTERN in each FILE
  local p="$1" f
  shift
  for f; do grep -q -- "$p" "$f" || return 1; done
}
{
  await front 240 "a process did not reach the front end" fronts "$work/out1" "$work/out2" "$work/out3"
  await lobby 120 "the host's lobby did not come up" every '^Lobby: state 1 -> 2$' "$work/out1"
  await joined 150 "the members did not join" \
    eval 'every "^Lobby: state 6 -> 2\$" "$work/out2" "$work/out3" && members 3 "$work/out1"'
  await ask 200 "the members did not reach the team change" every '^> Network.Lobby.GetNumPlayers$' "$work/out2" "$work/out3"
  await asked 100 "the members did not both ask" every '^> Corvane.Multiplayer.ChangeTeam$' "$work/out2" "$work/out3"
  await changed 100 "the host moved nobody" every '^Corvane.TraceRules: player 100[12] changes to team' "$work/out1"
  await over 200 "the members did not end" every '^Quillfen: shutting down after ' "$work/out2" "$work/out3"
} >"$work/gates" &
gates=$!
for k in 1 2 3; do
  rc=0; wait "${pids[$((k - 1))]}" || rc=$?
  [ "$rc" -eq 0 ] || { echo "FAIL: process $k exited $rc"; last_words "$work/out$k"; fail=1; }
done

wait "$gates"
grep . "$work/gates" && fail=1
h="$work/out1"
answers() { grep --no-group-separator -A1 -x -- "> $1" "$2" | sed -n '2~2p'; }
for k in 1 2 3; do need '^Lobby: state 14 -> 15$' "$work/out$k" "$k: in the match"; done
# Exactly one member moved, by its own request.
moves="$(sed -n 's/^Corvane.TraceRules: player \(100[12]\) changes to team \([01]\)$/\1 \2/p' "$h")"
[ "$(printf '%s\n' "$moves" | grep -c .)" = 1 ] || { echo "FAIL: the host moved '$moves'"; fail=1; }
mover="${moves%% *}" team="${moves##* }"
# The mover's process: the one the host gave that player.
m="$(grep -l "^Network: the host gave this machine player ${mover:-none}\$" "$work/out2" "$work/out3" | head -1)"
[ -n "$m" ] || { echo "FAIL: no process plays player '${mover:-none}'"; m="$work/out2"; }
name="Wren-${m##*out}"
[ "$(answers Corvane.Multiplayer.CanChangeTeam "$m" | head -1)" = 1 ] ||
  { echo "FAIL: the mover could not change before it asked"; fail=1; }
need '^Corvane.TraceRules: team change requested$' "$m" "the mover's Yes sent no request"
# The new soldier on the new side's row (the row of its team-mates'
# first soldiers), played by the mover.
row() { sed -n "s/^Corvane.TraceRules: player $1 spawns character [0-9]* at start point [0-9]* ([-0-9.]* [-0-9.]* \([-0-9.]*\))$/\1/p" "$h"; }
first="$(row "${mover:-none}" | head -1)" second="$(row "${mover:-none}" | sed -n 2p)"
[ -n "$first" ] && [ -n "$second" ] && [ "$first" != "$second" ] ||
  { echo "FAIL: no new soldier for the mover on another row ('$first', '$second')"; grep spawns "$h"; fail=1; }
body="$(sed -n "s/^Corvane.TraceRules: player ${mover:-none} spawns character \([0-9]*\) .*/\1/p" "$h" | sed -n 2p)"
need "^Corvane.Test.LocalPlayer: body ${body:-none} at " "$m" "the mover does not play its new soldier"
# The mover's view follows the new soldier: its camera stands behind the
# new side's row (the rows are 12 m apart either side of 0).
view="$(sed -n 's/^Corvane.Test.LocalPlayer view: camera at [-0-9.]* [-0-9.]* \([-0-9.]*\),.*/\1/p' "$m" | tail -1)"
[ -n "$view" ] && [ "${view%%[0-9]*}" = "${second%%[0-9]*}" ] ||
  { echo "FAIL: the mover's view ($view) is not on its new side (row $second)"; fail=1; }
[ "$(answers Corvane.Multiplayer.CanChangeTeam "$m" | sed -n 2p)" = 0 ] ||
  { echo "FAIL: the mover may change again at once"; fail=1; }
# Death and respawn on both members: the camera the manager chose, in
# turn the soldier's own, the death camera, and the new soldier's, whose
# view stands on its row (the host's last spawn of that player).
for k in 2 3; do
  f="$work/out$k"
  cams="$(sed -n 's/^Corvane.Test.PlayerCamera: \([a-z]*\), view at .*/\1/p' "$f" | tr '\n' ' ')"
  [ "$cams" = "character follow character character character " ] ||
    { echo "FAIL: $k: the cameras were '$cams'"; fail=1; }
  # The fly camera moved the view away from the soldier's camera, and
  # switched off the view is back behind the soldier.
  views="$(sed -n 's/^Corvane.Test.PlayerCamera: [a-z]*, view at \(.*\)$/\1/p' "$f" | tail -3)"
  moved="$(printf '%s\n' "$views" | awk 'NR == 1 { split($0, a) } NR == 2 { split($0, b) } NR == 3 { split($0, c) }
    END { d = 0; e = 0; for (i = 1; i <= 3; ++i) { d += (b[i] - a[i]) ^ 2; e += (c[i] - a[i]) ^ 2 }
          print (d > 4 ? "flew" : "stayed") " " (e < 0.25 ? "back" : "away") }')"
  [ "$moved" = "flew back" ] || { echo "FAIL: $k: the fly camera's view ($moved): $(echo $views)"; fail=1; }
  [ "$(answers Corvane.Player.DisplayRespawnMessage "$f")" = "Corvane.Player.DisplayRespawnMessage: true" ] ||
    { echo "FAIL: $k: the countdown did not run out"; fail=1; }
  p="$(sed -n 's/^Network: the host gave this machine player \([0-9]*\)$/\1/p' "$f" | head -1)"
  last="$(row "${p:-none}" | tail -1)"
  now="$(sed -n "s/^Corvane.TraceRules: player ${p:-none} spawns character \([0-9]*\) .*/\1/p" "$h" | tail -1)"
  need "^Corvane.Test.LocalPlayer: body ${now:-none} at " "$f" "$k does not play its soldier after the respawn"
  [ "$(grep -c "^Corvane.TraceRules: player ${p:-none} spawns character" "$h")" -ge 2 ] ||
    { echo "FAIL: $k: no new soldier after the death"; fail=1; }
  # The last frame, as pictured: the new soldier stands dark green just
  # before the view, left of its centre (over its shoulder).
  rgb="$("$probe" "$work/member$k.png" 620 850 780 1000 mean)"
  [[ "$rgb" =~ ^1920\ 1080\ ([0-9]+)\ ([0-9]+)\ ([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -lt 80 ] &&
    [ "${BASH_REMATCH[2]}" -lt 80 ] && [ "${BASH_REMATCH[2]}" -ge "${BASH_REMATCH[1]}" ] ||
    { echo "FAIL: $k: no soldier before the view after the respawn ($rgb)"; fail=1; }
  view="$(sed -n 's/^Corvane.Test.PlayerCamera: character, view at [-0-9.]* [-0-9.]* \([-0-9.]*\)$/\1/p' "$f" | tail -1)"
  [ -n "$view" ] && [ "${view%%[0-9]*}" = "${last%%[0-9]*}" ] ||
    { echo "FAIL: $k: the view ($view) after the respawn is not on its soldier's side (row $last)"; fail=1; }
done
for k in 2 3; do
  need "^Corvane.TraceRules: loadout of player 100$((k - 1)) stored, spawn flag 1$" "$h" "the loadout of member $k did not reach the host"
done
# The confirmed loadout (the sniper set: its kar98 and p38, a grenade and
# two mines) is the one both members' next soldiers are made with.
[ "$(grep '^Corvane.TraceRules: loadout 906AE0BC applied: rifle [0-9A-F]\{8\}, pistol [0-9A-F]\{8\}, 2 items$' "$h" |
  grep -vc 'rifle 00000000\|pistol 00000000')" -ge 2 ] ||
  { echo "FAIL: the confirmed loadouts were not applied to the new soldiers"; grep 'loadout' "$h"; fail=1; }
# The rosters: before the change the mover is listed in its old team (on
# the members); after it, alike on every machine, in its new team, which
# then has two players, the other team one.
team_of() {  # $1: output, $2: 1 for the rosters read first, 2 for the last
  local t q
  for t in 1 2; do
    for q in 0 1 2; do
      [ "$(answers "Corvane.MP.Team$t.GetPlayerName $q" "$1" | sed -n "$2p")" = "$name" ] && echo "$((t - 1))"
    done
  done
}
count() {  # $1: output, $2: team number (1 or 2)
  local q
  for q in 0 1 2; do answers "Corvane.MP.Team$2.GetPlayerName $q" "$1" | tail -1; done | grep -c '^Wren-'
}
# Both members read their rosters before either asks: the mover is in its
# old team there.
for k in 2 3; do
  [ "$(team_of "$work/out$k" 1)" = "$((1 - ${team:-0}))" ] ||
    { echo "FAIL: $k: before the change the mover is not in its old team"; fail=1; }
done
for k in 1 2 3; do
  f="$work/out$k"
  [ "$(team_of "$f" '$')" = "${team:-none}" ] || { echo "FAIL: $k: the mover is not in its new team's roster"; fail=1; }
  r="$(count "$f" 1) $(count "$f" 2)"
  want="$([ "${team:-0}" = 0 ] && echo "2 1" || echo "1 2")"
  [ "$r" = "$want" ] || { echo "FAIL: $k: the teams count '$r', not '$want'"; fail=1; }
done
exit "$fail"
