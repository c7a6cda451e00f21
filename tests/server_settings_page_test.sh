#!/usr/bin/env bash
# End-to-end run of the multiplayer set-up pages: the program ($1) on the
# sample game root made by the sample-data generator ($2) opens the server
# settings page "frontend_server_settings" of the front end over the title
# page. Return on "DEATHMATCH" sets game-type row 5: the score limit becomes
# 25 and the player count is clamped to 2; Down and Return on "ONE FLAG"
# (row 12) bring 10 with the fixed flags and the time limit cleared and a
# 10 s respawn; Down, Return, "QF" and Return type the lobby name (the
# box's commit prints it). A typed
# lobby password reads "(set)" and no line holds it. The browser, without a
# lobby system, refuses its refresh and lists no results. Two filters are
# changed and the profile saved; a second start of the program reads them
# back. The frame (-shot, read by the probe $3) shows the score limit's two
# digits after the walk and one digit ("0") on a page left alone. Two walks
# print the same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" ssettings
{
  wait_lines 400 "start-up and the title page"
  echo "GUIMenu.OpenPage frontend_server_settings"
  wait_lines 18 "Return on DEATHMATCH"
  echo "Frontend.ServerSettings.ScoreLimit"
  echo "Frontend.ServerSettings.MaxPlayers"
  wait_lines 26 "Down and Return on ONE FLAG"
  echo "Frontend.ServerSettings.ScoreLimit"
  echo "Frontend.ServerSettings.FixedFlags"
  echo "Frontend.ServerSettings.TimeLimitMins"
  echo "Frontend.ServerSettings.RespawnTimeSecs"
  wait_lines 36 "Down, Return, QF, Return"
  echo "Frontend.ServerSettings.LobbyName"
  echo "Frontend.ServerSettings.LobbyPassword hunter7"
  echo "Frontend.ServerSettings.LobbyPassword"
  echo "Frontend.Browse.Init"
  echo "Frontend.Browse.Refresh"
  echo "Frontend.Browse.CanRefresh"
  echo "Frontend.Browse.IsRefreshing"
  echo "Frontend.Browse.NoResults"
  echo "Frontend.Lobby.Filter.BulletDrop 2"
  echo "Frontend.Lobby.Filter.ShowFull 0"
  echo "Profile.CMD.Control.Save"
  wait_lines 10 "the profile is written"
} >"$work/walk.txt"
printf '412 key down 0x0D\n413 key up 0x0D\n440 key down 0x28\n441 key up 0x28\n444 key down 0x0D\n445 key up 0x0D\n466 key down 0x28\n467 key up 0x28\n470 key down 0x0D\n471 key up 0x0D\n474 char Q\n475 char F\n478 key down 0x0D\n479 key up 0x0D\n' \
  >"$work/keys.txt"
for run in a b; do
  rm -rf "$QUILLFEN_USER_ROOT" && mkdir -p "$QUILLFEN_USER_ROOT"
  (cd "$work" && "$exe" -novid -fixedstep -frames=520 -exec="$work/walk.txt" -input="$work/keys.txt" \
    -shot="$work/walk_$run.png") >"$work/walk_$run" 2>"$work/walk_err_$run"
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of walk $run"; cat "$work/walk_$run" "$work/walk_err_$run"; fail=1; }
done
grep -E "^Frontend" "$work/walk_a" >"$work/lines"
cat >"$work/want" <<'LINES'
Frontend.ServerSettings.ScoreLimit: 25
Frontend.ServerSettings.MaxPlayers: 2
Frontend.ServerSettings.ScoreLimit: 10
Frontend.ServerSettings.FixedFlags: false
Frontend.ServerSettings.TimeLimitMins: 0
Frontend.ServerSettings.RespawnTimeSecs: 10
Frontend.ServerSettings.LobbyName: QF
Frontend.ServerSettings.LobbyName: QF
Frontend.ServerSettings.LobbyPassword: (set)
LINES
cmp -s "$work/want" "$work/lines" || { echo "FAIL: the settings page's lines differ"; diff "$work/want" "$work/lines"; cat "$work/walk_a"; fail=1; }
grep -q "hunter7" "$work/walk_a" "$work/walk_err_a" && { echo "FAIL: a line holds the lobby password"; fail=1; }
need "^> Frontend.ServerSettings.LobbyPassword \*\*\*\*$" "$work/walk_a" "the password line is not masked"
# The browser's answers without a lobby system: no refresh, no results.
grep -A1 -E "^> Frontend.Browse.(CanRefresh|IsRefreshing|NoResults)$" "$work/walk_a" | grep -v "^>\|^--" | tr '\n' ' ' >"$work/browse"
[ "$(cat "$work/browse")" = "0 0 1 " ] || { echo "FAIL: the browser's answers are '$(cat "$work/browse")'"; fail=1; }
for run in a b; do grep -v "^Run summary\|^Stage times\|^Task system\|^Render: frame written" "$work/walk_$run" >"$work/same_$run"; done
cmp -s "$work/same_a" "$work/same_b" || { echo "FAIL: two walks printed different lines"; diff "$work/same_a" "$work/same_b"; fail=1; }
cmp -s "$work/walk_a.png" "$work/walk_b.png" || { echo "FAIL: two walks drew different frames"; fail=1; }
# A second start on walk b's profile: the filters come back; the page left
# alone shows a score limit of 0.
{
  wait_lines 400 "start-up and the title page"
  echo "Frontend.Lobby.Filter.BulletDrop"
  echo "Frontend.Lobby.Filter.ShowFull"
  echo "GUIMenu.OpenPage frontend_server_settings"
  wait_lines 10 "the page is drawn"
} >"$work/again.txt"
(cd "$work" && "$exe" -novid -fixedstep -frames=420 -exec="$work/again.txt" -shot="$work/again.png") \
  >"$work/again" 2>"$work/again_err"
code=$?
[ $code -eq 0 ] || { echo "FAIL: exit code $code of the second start"; cat "$work/again" "$work/again_err"; fail=1; }
need "^Frontend.Lobby.Filter.BulletDrop: 2$" "$work/again" "the bullet-drop filter was not kept in the profile"
need "^Frontend.Lobby.Filter.ShowFull: false$" "$work/again" "the full-lobby filter was not kept in the profile"
# The score limit's text starts at design x 720 (1.5 pixels per unit) on
# the row y 540..590: its first digit is lit in both frames, the second
# only after the walk ("10" against "0").
lum() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | awk '{ print $3 + $4 + $5 }'; }
first_walk=$(lum "$work/walk_a.png" 1080 818 1102 870)
second_walk=$(lum "$work/walk_a.png" 1106 818 1128 870)
second_alone=$(lum "$work/again.png" 1106 818 1128 870)
first_alone=$(lum "$work/again.png" 1080 818 1102 870)
[ "$first_walk" -gt $((second_alone + 30)) ] || { echo "FAIL: the score limit's first digit is not lit ($first_walk against $second_alone)"; fail=1; }
[ "$first_alone" -gt $((second_alone + 30)) ] || { echo "FAIL: the page left alone shows no score limit ($first_alone)"; fail=1; }
[ "$second_walk" -gt $((second_alone + 30)) ] || { echo "FAIL: the new score limit's second digit is not lit ($second_walk against $second_alone)"; fail=1; }
[ $fail -eq 0 ] && echo "server settings: game types bring their limits, players clamped, the name typed, the password secret; the browser refuses without lobbies; filters kept in the profile"
exit $fail
