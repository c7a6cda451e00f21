#!/usr/bin/env bash
# End-to-end run of the front end's in-world screen: the program ($1) on the
# sample game root made by the sample-data generator ($2) walks the title
# and the brightness page by keys to the main menu, whose camera rests
# before the scene's screen; the page "frontend_screen" is drawn into the
# GUI's output texture, which the screen's material shows. Scripted input
# puts the system cursor over the screen: the mouse ray's hit on the screen
# becomes the GUI cursor ("Frontend.TraceStates" prints it), the focus
# follows it from EXTRAS to CREDITS, and a hit on the frame beside the
# screen leaves the focus where it was (pointer off screen). The -shot frame
# (read by the probe $3) shows the page on the screen: CREDITS' lit square,
# EXTRAS' dark one, the captions lit over the screen's dark face, the sky
# outside it. Two runs print the same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" frontscreen
{
  echo "Frontend.TraceStates 1"
  wait_lines 520 "title, brightness page, main menu and its camera"
  echo "FrontEnd.ActivateCutscene screen"
  wait_lines 8 "the camera before the screen"
  echo "GUIMenu.ChangePage frontend_screen"
  wait_lines 20 "the mouse on EXTRAS"
  echo "GUIMenu.ActiveWidget"
  wait_lines 20 "the mouse on CREDITS"
  echo "GUIMenu.ActiveWidget"
  wait_lines 20 "the mouse on the frame"
  echo "GUIMenu.ActiveWidget"
} >"$work/walk.txt"
# The shot is 1920 x 1080: the screen's face spans x 460..1459, y 260..822.
printf '%s\n' "390 key down 0x0D" "392 key up 0x0D" "420 key down 0x0D" "422 key up 0x0D" \
  "540 mouse at 840 410" "565 mouse at 840 675" "585 mouse at 440 540" >"$work/keys.txt"
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=600 -exec="$work/walk.txt" -input="$work/keys.txt" \
    -shot="$work/screen_$run.png") >"$work/out_$run" 2>"$work/err_$run"
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of run $run"; cat "$work/out_$run" "$work/err_$run"; fail=1; }
  grep -E "^FrontEnd: (screen|pointer)|^GUIMenu.ActiveWidget:" "$work/out_$run" >"$work/lines_$run"
done
# The ids are the name hashes of "frontend_screen_extras" and "..._credits".
cat >"$work/want" <<'LINES'
FrontEnd: screen cursor 960 540
FrontEnd: screen cursor 730 290
GUIMenu.ActiveWidget: 72577577
FrontEnd: screen cursor 731 799
GUIMenu.ActiveWidget: 288860564
FrontEnd: pointer off screen
GUIMenu.ActiveWidget: 288860564
LINES
cmp -s "$work/want" "$work/lines_a" || {
  echo "FAIL: the cursor and focus lines differ"
  diff "$work/want" "$work/lines_a"
  cat "$work/out_a"
  fail=1
}
for run in a b; do grep -v "^Run summary\|^Stage times\|^Task system\|^Render: frame written" "$work/out_$run" >"$work/same_$run"; done
cmp -s "$work/same_a" "$work/same_b" || { echo "FAIL: two runs printed different lines"; diff "$work/same_a" "$work/same_b"; fail=1; }
lum() { "$probe" "$work/screen_a.png" "$1" "$2" "$3" "$4" mean | awk '{ print $3 + $4 + $5 }'; }
credits_lit=$(lum 760 665 778 683)
extras_lit=$(lum 760 399 778 417)
credits_text=$(lum 804 652 903 670)
extras_text=$(lum 804 388 890 406)
face=$(lum 1000 480 1300 600)
sky=$(lum 100 100 400 200)
[ "$face" -lt 150 ] || { echo "FAIL: the screen's empty face is lit ($face)"; fail=1; }
[ "$credits_lit" -gt 600 ] || { echo "FAIL: CREDITS' square is not lit ($credits_lit)"; fail=1; }
[ "$extras_lit" -lt $((face + 30)) ] || { echo "FAIL: EXTRAS' square is lit without the focus ($extras_lit)"; fail=1; }
for t in "$credits_text" "$extras_text"; do
  [ "$t" -gt $((face + 60)) ] || { echo "FAIL: a caption is not lit on the screen ($t against $face)"; fail=1; }
done
[ "$sky" -gt "$face" ] || { echo "FAIL: the sky is not beside the screen ($sky against $face)"; fail=1; }
[ $fail -eq 0 ] && echo "front-end screen: the page on the scene's screen, the mouse ray's hit as its cursor, the focus following it"
exit $fail
