#!/usr/bin/env bash
# End-to-end run of the multiplayer root and the lobby pages without a
# network: the program ($1) on the sample game root made by the sample-data
# generator ($2), walked by keys from the start page to the main menu. The
# lobby pages initialise over the null lobby system and the front end's
# next frame leaves them again (the link is not up); without a lobby the
# lists answer empty and the lobby cannot start; a link type of 5 is
# refused; muting by name changes nothing and the invite page is not open.
# The co-op root page "frontend_coop_root_davswti" opened over the main
# menu (the camera set on its way to the multiplayer menus) shows its
# captions in the frame (-shot, read by the probe $3); a second walk
# presses Escape on it: its back command takes the way back to the main
# menu, which has the focus again. Two walks print the same lines. A third
# run signs in to the store stand-in (storehub beside the program, on
# loopback) and creates a co-op lobby from the settings page's commands: the
# lobby page "frontend_coop_lobby_bioqtla" opened over the main menu shows
# the host's row in its frame.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" lobbypages
keys() {
  printf '%s\n' "390 key down 0x0D" "392 key up 0x0D" "420 key down 0x0D" "422 key up 0x0D"
  [ "$1" = back ] && printf '%s\n' "565 key down 0x1B" "567 key up 0x1B"
  return 0
}
walk() {
  wait_lines 500 "start-up, the title page and the main menu"
  echo "GUIMenu.FocusedPage"
  echo "Frontend.Lobby.IsInitalised"
  echo "Frontend.Lobby.Initialise"
  echo "Frontend.Lobby.IsInitalised"
  echo "Corvane.NetLink.Connect 5"
  echo "Corvane.NetLink.IsConnected"
  echo "Corvane.NetLink.IsConnectedFull"
  echo "Frontend.Lobby.GetPlayerName 0"
  echo "Frontend.Lobby.TemplateLookup 0"
  echo "Frontend.Lobby.IsReady"
  echo "Frontend.Lobby.CanStartGame"
  echo "Frontend.Lobby.GetLocalPlayerIndex"
  echo "Frontend.Lobby.Team1.GetPlayerLatency 0"
  echo "Frontend.Lobby.Shutdown"
  echo "Frontend.Lobby.IsInitalised"
  echo "Frontend.QuickMatch.PopulateGameTypeFilterName 1"
  echo "Voice.Mute bo"
  echo "Frontend.InviteFriends.IsOpen"
  echo "FrontEnd.ActivateCutscene mainmenu-multiplayer"
  echo "Frontend.TraceStates 1"
  echo "GUIMenu.OpenPage frontend_coop_root_davswti"
  wait_lines 40 "the co-op root is drawn"
  echo "GUIMenu.FocusedPage"
  wait_lines 20 "Escape in the back walk"
  echo "GUIMenu.FocusedPage"
  wait_lines 10 "the frame"
}
walk >"$work/walk.txt"
keys stay >"$work/keys_stay.txt"
keys back >"$work/keys_back.txt"
for run in a b back; do
  k="$work/keys_stay.txt"
  [ "$run" = back ] && k="$work/keys_back.txt"
  rm -rf "$QUILLFEN_USER_ROOT" && mkdir -p "$QUILLFEN_USER_ROOT"
  (cd "$work" && "$exe" -novid -fixedstep -frames=610 -exec="$work/walk.txt" -input="$k" \
    -shot="$work/walk_$run.png") >"$work/walk_$run" 2>"$work/walk_err_$run"
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of walk $run"; cat "$work/walk_$run" "$work/walk_err_$run"; fail=1; }
done
# Each command's answer is the line after its echo.
grep -A1 -E "^> (GUIMenu.FocusedPage|Frontend|Corvane|Voice)" "$work/walk_a" | grep -v "^--" >"$work/lines"
cat >"$work/want" <<'LINES'
> GUIMenu.FocusedPage
GUIMenu.FocusedPage: 1173039574
> Frontend.Lobby.IsInitalised
Frontend.Lobby.IsInitalised: false
> Frontend.Lobby.Initialise
> Frontend.Lobby.IsInitalised
Frontend.Lobby.IsInitalised: false
> Corvane.NetLink.Connect 5
Invalid NetLink type
> Corvane.NetLink.IsConnected
0
> Corvane.NetLink.IsConnectedFull
0
> Frontend.Lobby.GetPlayerName 0

> Frontend.Lobby.TemplateLookup 0
0
> Frontend.Lobby.IsReady
0
> Frontend.Lobby.CanStartGame
0
> Frontend.Lobby.GetLocalPlayerIndex
> Frontend.Lobby.Team1.GetPlayerLatency 0

> Frontend.Lobby.Shutdown
> Frontend.Lobby.IsInitalised
Frontend.Lobby.IsInitalised: false
> Frontend.QuickMatch.PopulateGameTypeFilterName 1
COOP
> Voice.Mute bo
> Frontend.InviteFriends.IsOpen
0
> Frontend.TraceStates 1
> GUIMenu.OpenPage frontend_coop_root_davswti
> GUIMenu.FocusedPage
GUIMenu.FocusedPage: -1059659942
> GUIMenu.FocusedPage
GUIMenu.FocusedPage: -1059659942
LINES
cmp -s "$work/want" "$work/lines" || { echo "FAIL: the lobby pages' lines differ"; diff "$work/want" "$work/lines"; fail=1; }
for run in a b; do grep -v "^Run summary\|^Stage times\|^Task system\|^Render: frame written" "$work/walk_$run" >"$work/same_$run"; done
cmp -s "$work/same_a" "$work/same_b" || { echo "FAIL: two walks printed different lines"; diff "$work/same_a" "$work/same_b"; fail=1; }
cmp -s "$work/walk_a.png" "$work/walk_b.png" || { echo "FAIL: two walks drew different frames"; fail=1; }
# Escape on the co-op root runs its back command: the multiplayer menus
# are left with the camera's way back to the main menu.
need "^FrontEnd: transition multiplayer-mainmenu$" "$work/walk_back" "Escape did not run the co-op page's back"
grep -q "multiplayer-mainmenu" "$work/walk_a" && { echo "FAIL: the way back ran without Escape"; fail=1; }
# Escape on the co-op root gives the focus back to the main menu.
grep -A1 "^> GUIMenu.FocusedPage" "$work/walk_back" | grep -v "^>\|^--" | tail -n 1 >"$work/back_focus"
[ "$(cat "$work/back_focus")" = "GUIMenu.FocusedPage: 1173039574" ] ||
  { echo "FAIL: Escape left the focus on '$(cat "$work/back_focus")'"; cat "$work/walk_back"; fail=1; }
# The root's title "CO-OP" (design x 860..1240, y 120..180 of 1280 x 720,
# 1.5 pixels a unit) is lit while the page is open and dark once Escape
# has closed it.
lum() { "$probe" "$1" 1290 185 1500 265 mean | awk '{ print $3 + $4 + $5 }'; }
open_lum=$(lum "$work/walk_a.png")
back_lum=$(lum "$work/walk_back.png")
[ "$open_lum" -gt $((back_lum + 30)) ] ||
  { echo "FAIL: the co-op root's title is not lit ($open_lum against $back_lum after Escape)"; fail=1; }
# The main menu is back in Escape's frame: its PLAY caption (design x 440..,
# y 300..330) is lit.
play_lum=$("$probe" "$work/walk_back.png" 665 455 770 490 mean | awk '{ print $3 + $4 + $5 }')
dark_lum=$("$probe" "$work/walk_back.png" 100 455 205 490 mean | awk '{ print $3 + $4 + $5 }')
[ "$play_lum" -gt $((dark_lum + 30)) ] ||
  { echo "FAIL: the main menu is not drawn after Escape ($play_lum against $dark_lum)"; fail=1; }

# A co-op lobby through the store stand-in. The hub answers in real time:
# the page is opened some 600 frames after the create, a wide margin.
hubexe="$(dirname "$exe")/storehub"
"$hubexe" -port=0 -portfile="$work/hub.port" >"$work/hub.log" 2>&1 &
hub=$!
trap 'kill "$hub" 2>/dev/null; wait "$hub" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -s "$work/hub.port" ] && break; sleep 0.05; done
[ -s "$work/hub.port" ] || { echo "FAIL: the hub did not start"; cat "$work/hub.log"; exit 1; }
printf 'client_id=10000000000000017\nclient_secret=%s\npersona=Wren\nuser_id=4200\nhub=%s\n' \
  "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef" "$(cat "$work/hub.port")" >"$work/store.txt"
{
  wait_lines 5 "the store signs in"
  echo "Network.NetLink.Connect 0"
  wait_lines 495 "start-up, the title page and the main menu"
  echo "FrontEnd.ActivateCutscene mainmenu-multiplayer"
  echo "Frontend.ServerSettings.Init"
  echo "Frontend.ServerSettings.GameTypeIndex 0"
  echo "Frontend.ServerSettings.Update"
  echo "Frontend.ServerSettings.Create"
  wait_lines 600 "the hub makes the lobby"
  echo "GUIMenu.OpenPage frontend_coop_lobby_bioqtla"
  wait_lines 30 "the lobby page is drawn"
  echo "Frontend.Lobby.IsInitalised"
  echo "Frontend.Lobby.Pop.PlayerDetails 0"
  echo "Frontend.Lobby.IsReady"
  wait_lines 10 "the frame"
} >"$work/lobby.txt"
rm -rf "$QUILLFEN_USER_ROOT" && mkdir -p "$QUILLFEN_USER_ROOT"
(cd "$work" && QUILLFEN_STORE_SETTINGS="$work/store.txt" "$exe" -novid -fixedstep -frames=1160 \
  -exec="$work/lobby.txt" -input="$work/keys_stay.txt" -shot="$work/lobby.png") >"$work/lobby" 2>"$work/lobby_err"
code=$?
[ $code -eq 0 ] || { echo "FAIL: exit code $code of the lobby run"; cat "$work/lobby" "$work/lobby_err"; fail=1; }
grep -A1 -E "^> Frontend.Lobby" "$work/lobby" | grep -v "^>\|^--" | tr '\n' '|' >"$work/lobby_lines"
[ "$(cat "$work/lobby_lines")" = "Frontend.Lobby.IsInitalised: true|Wren-$QUILLFEN_INSTANCE|0|" ] ||
  { echo "FAIL: in the lobby '$(cat "$work/lobby_lines")'"; cat "$work/lobby"; fail=1; }
# The host's row (design x 860.., y 280..340) is lit on the lobby page and
# dark in Escape's frame, where no lobby page is open.
row() { "$probe" "$1" 1290 420 1500 500 mean | awk '{ print $3 + $4 + $5 }'; }
lobby_row=$(row "$work/lobby.png")
no_row=$(row "$work/walk_back.png")
[ "$lobby_row" -gt $((no_row + 25)) ] || { echo "FAIL: the lobby's row is not lit ($lobby_row against $no_row)"; fail=1; }
[ $fail -eq 0 ] && echo "lobby pages: no lobby answered, the link type refused, the co-op root drawn and left by Escape to the main menu; a co-op lobby's page shows its host"
exit $fail
