#!/usr/bin/env bash
# End-to-end runs of photo mode in a network match: the program ($1) on the
# sample game root made by the sample-data generator ($2), its frames read
# by the PNG probe ($3). One process hosts a team match of
# "SampleTeam\SampleTeam" alone with its soldier (fixed steps, 640 x 360).
# - With the host's settings allowing it (the default), the player's
#   photo-mode key (P) enters photo mode while the match runs on: the
#   camera is photo mode's, a filter goes into the game mix, and the HUD's
#   green panel leaves the frame's top right.
# - With "Frontend.ServerSettings.PhotoMode 0" before hosting, the same key
#   is refused: photo mode stays off and the HUD stays.
# Two allowed runs give the same frame.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" photomatch
base="$QUILLFEN_INSTANCE"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 2 ))"
play() {  # allowed: 1 or 0
  wait_lines 399 "start-up"
  printf 'Render.PhotoMode.Trace 1\n'
  [ "$1" = 1 ] || printf 'Frontend.ServerSettings.PhotoMode 0\n'
  printf 'Frontend.ServerSettings.Update\n'
  printf 'Corvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n'
  wait_lines 500 "the match plays"
  printf 'Wendrak.PhotoMode.IsActive\n'
  wait_lines 8 "the photo-mode key"
  printf 'Wendrak.PhotoMode.Filter 15\n'
  wait_lines 30 "the filter shows"
  printf 'Wendrak.PhotoMode.IsActive\n'
}
play 1 >"$work/allowed.txt"
play 0 >"$work/refused.txt"
# P at frame 906 enters (after the first IsActive line); the shot is taken
# with photo mode on.
printf '906 key down 0x50\n907 key up 0x50\n' >"$work/keys.txt"
frames=$(wc -l <"$work/allowed.txt")
for run in allowed again refused; do
  script="$work/$run.txt"
  [ "$run" = again ] && script="$work/allowed.txt"
  QUILLFEN_INSTANCE="$base-$run" timeout -k 10 300 "$exe" -novid -fixedstep -ip="$net.11" -winsize=640,360 \
    -frames="$frames" -exec="$script" -input="$work/keys.txt" -shot="$work/$run.png" >"$work/$run" 2>&1 ||
    { echo "FAIL: $run run exit code"; tail -20 "$work/$run"; fail=1; }
done
need '^Game flow: mode 1 (in game)' "$work/allowed" "the match did not start"
actives() { grep '^Wendrak.PhotoMode.IsActive:' "$1" | sed 's/.*: //' | tr '\n' ' '; }
[ "$(actives "$work/allowed")" = "false true " ] ||
  { echo "FAIL: the key did not enter photo mode in the match ($(actives "$work/allowed"))"; fail=1; }
need '^PhotoMode: camera at' "$work/allowed" "photo mode did not take the camera"
need '^PhotoMode: preset 0x[0-9A-F]* weight 1.00' "$work/allowed" "the filter did not go into the game mix"
[ "$(grep -c '^Wendrak.PhotoMode.IsActive: false' "$work/refused")" = 2 ] ||
  { echo "FAIL: photo mode entered against the host's settings"; grep 'PhotoMode' "$work/refused"; fail=1; }
# The HUD's green panel at the frame's top right shows in play and hides
# while photo mode has the view.
panel() { "$probe" "$1" 560 20 610 40 mean | awk '{ exit !($4 > $3 + 60 && $4 > $5 + 40) }'; }
panel "$work/refused.png" || { echo "FAIL: no HUD panel where photo mode was refused"; fail=1; }
! panel "$work/allowed.png" || { echo "FAIL: the HUD panel shows in photo mode"; fail=1; }
cmp -s "$work/allowed.png" "$work/again.png" || { echo "FAIL: two allowed runs differ"; fail=1; }
[ $fail -eq 0 ] && echo "photo mode in a match: the host's settings allow it (the HUD leaves the frame) or refuse it"
exit $fail
