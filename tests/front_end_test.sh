#!/usr/bin/env bash
# End-to-end run of the front end: the program ($1) on the sample game root
# made by the sample-data generator ($2) loads the front-end scene once at
# start-up and, in mode 4, steps from state 0 through the scene's loading
# (1) to the title page (3), each printed once under "Frontend.TraceStates"
# with the one scene load; the start page's caption is lit in the frame
# (-shot, read by the probe $3) over the scene's dark sky. Return presses
# the start page's button (state 4, the boot checks); the brightness page's
# end moves on to the main menu (5), whose camera plays the transition
# "start-mainmenu" and then rests at "mainmenu"; Down moves the focus to the
# second button (VIEW) and Return presses it: the camera turns to the
# scene's screen, whose page takes the keys. Two runs print the same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" frontend
{
  echo "Frontend.TraceStates 1"
} >"$work/title.txt"
(cd "$work" && "$exe" -novid -fixedstep -frames=390 -exec="$work/title.txt" -shot="$work/title.png") \
  >"$work/title_out" 2>"$work/title_err"
code=$?
[ $code -eq 0 ] || { echo "FAIL: exit code $code of the title run"; cat "$work/title_out" "$work/title_err"; fail=1; }
grep -E "^FrontEnd: " "$work/title_out" >"$work/title_lines"
cat >"$work/want_title" <<'LINES'
FrontEnd: scene load Envs\3D_FrontEnd\3D_FrontEnd.pc
FrontEnd: state 0
FrontEnd: state 1
FrontEnd: state 3
LINES
cmp -s "$work/want_title" "$work/title_lines" || {
  echo "FAIL: the title run's front-end lines differ"
  diff "$work/want_title" "$work/title_lines"
  cat "$work/title_out"
  fail=1
}
grep -q "could not load" "$work/title_out" && { echo "FAIL: a front-end file is missing"; fail=1; }
# The caption "PRESS START" (design x 440..840, y 420..480 of 1280 x 720)
# is lit; the sky beside it is dark.
lum() { "$probe" "$work/title.png" "$1" "$2" "$3" "$4" mean | awk '{ print $3 + $4 + $5 }'; }
text=$(lum 660 630 1000 720)
sky=$(lum 100 630 400 720)
[ "$sky" -lt 200 ] || { echo "FAIL: the sky beside the caption is lit ($sky)"; fail=1; }
[ "$text" -gt $((sky + 30)) ] || { echo "FAIL: the start page's caption is not lit ($text against $sky)"; fail=1; }
# The walk: Return at the title page, the brightness page's end, then Down
# and Return on the main menu once the camera rests.
{
  echo "Frontend.TraceStates 1"
  wait_lines 398 "start-up and the title page"
  echo "FrontEnd.BootBrightnessAdjust.OnDeInit"
  wait_lines 3 "the main menu opens"
  echo "FrontEnd.IsTransitionCutscene"
  wait_lines 80 "the transition plays"
  echo "FrontEnd.IsTransitionCutscene"
} >"$work/walk.txt"
printf '390 key down 0x0D\n392 key up 0x0D\n490 key down 0x28\n492 key up 0x28\n496 key down 0x0D\n498 key up 0x0D\n' \
  >"$work/keys.txt"
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=510 -exec="$work/walk.txt" -input="$work/keys.txt") \
    >"$work/walk_$run" 2>"$work/walk_err_$run"
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of walk $run"; cat "$work/walk_$run" "$work/walk_err_$run"; fail=1; }
  grep -E "^FrontEnd|^GUIMenu.ActiveWidget" "$work/walk_$run" | grep -v "^FrontEnd: scene" >"$work/walk_lines_$run"
done
cat >"$work/want_walk" <<'LINES'
FrontEnd: state 0
FrontEnd: state 1
FrontEnd: state 3
FrontEnd: state 4
FrontEnd: state 5
FrontEnd: transition start-mainmenu
FrontEnd.IsTransitionCutscene: true
FrontEnd: location mainmenu
FrontEnd.IsTransitionCutscene: false
FrontEnd: location screen
FrontEnd: screen cursor 960 540
LINES
grep -v "^GUIMenu.ActiveWidget" "$work/walk_lines_a" >"$work/walk_states"
cmp -s "$work/want_walk" "$work/walk_states" || {
  echo "FAIL: the walk's front-end lines differ"
  diff "$work/want_walk" "$work/walk_states"
  cat "$work/walk_a"
  fail=1
}
# Return on the second button turns to the screen (above); the first would
# start a level.
grep -q "^Game flow: mode [12] " "$work/walk_a" && { echo "FAIL: the first button was pressed"; fail=1; }
for run in a b; do grep -v "^Run summary\|^Stage times\|^Task system" "$work/walk_$run" >"$work/same_$run"; done
cmp -s "$work/same_a" "$work/same_b" || { echo "FAIL: two walks printed different lines"; diff "$work/same_a" "$work/same_b"; fail=1; }
[ $fail -eq 0 ] && echo "front end: title, boot checks and main menu in order; the start caption lit; the camera's transition played; keys move and press"
exit $fail
