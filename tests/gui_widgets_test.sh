#!/usr/bin/env bash
# End-to-end run of the menu widgets: the program ($1) on the sample game
# root made by the sample-data generator ($2) opens the page "sample_menu"
# of the common menu file, whose default focus is the button "sample_go".
# Return (key 0x0D, frames 10 to 12) reaches the focused button as Accept:
# under the GUI trace the button is pressed, its action runs its command
# (it prints the active widget), opens "sample_next" and closes its own
# page; "sample_next" opens, takes the page focus and focuses its button
# "sample_back". Escape (frames 20 and 21) is the second page's back input,
# which presses its back-key button: it goes back along the back link to
# "sample_menu", which opens and focuses "sample_go" again, and the second
# page closes. Two runs print the same lines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" guiw
{
  echo "GUIMenu.Trace 1"
  echo "GUIMenu.OpenPage sample_menu"
  wait_lines 14 "the page opens; Return presses its button; the next page opens"
  echo "GUIMenu.FocusedPage"
  echo "GUIMenu.ActiveWidget"
  wait_lines 6 "Escape presses the back-key button of the second page"
  echo "GUIMenu.FocusedPage"
} >"$work/exec.txt"
printf '10 key down 0x0D\n12 key up 0x0D\n20 key down 0x1B\n21 key up 0x1B\n' >"$work/keys.txt"
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=30 -exec="$work/exec.txt" -input="$work/keys.txt") \
    >"$work/out_$run" 2>"$work/err_$run"
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of run $run"; cat "$work/out_$run" "$work/err_$run"; fail=1; }
  grep -E "^GUIMenu" "$work/out_$run" >"$work/gui_$run"
done
# The ids are the NameHash of the names: sample_menu 91f52d4, sample_go
# 4257239d, sample_next 91fc868 (153077864), sample_back 91a425c
# (152715868). The pressed line carries the input bits (10: Accept).
cat >"$work/want" <<'LINES'
GUIMenu: page 91f52d4 opened
GUIMenu: widget 4257239d focused (0)
GUIMenu: page 91f52d4 updated
GUIMenu: page 91f52d4 drawn
GUIMenu: widget 4257239d pressed (10)
GUIMenu.ActiveWidget: 1113007005
GUIMenu: page 91fc868 opened
GUIMenu: widget 91a425c focused (0)
GUIMenu: page 91f52d4 closed
GUIMenu: page 91fc868 updated
GUIMenu: page 91fc868 drawn
GUIMenu.FocusedPage: 153077864
GUIMenu.ActiveWidget: 152715868
GUIMenu: widget 91a425c pressed (10)
GUIMenu: page 91f52d4 opened
GUIMenu: widget 4257239d focused (0)
GUIMenu: page 91fc868 closed
GUIMenu: page 91f52d4 updated
GUIMenu: page 91f52d4 drawn
GUIMenu.FocusedPage: 153047764
LINES
cmp -s "$work/want" "$work/gui_a" || { echo "FAIL: the GUI lines differ"; diff "$work/want" "$work/gui_a"; cat "$work/out_a"; fail=1; }
for run in a b; do grep -v "^Run summary\|^Stage times\|^Task system" "$work/out_$run" >"$work/same_$run"; done
cmp -s "$work/same_a" "$work/same_b" || { echo "FAIL: two runs printed different lines"; diff "$work/same_a" "$work/same_b"; fail=1; }
# The check box: Down (frame 10) moves the focus from "sample_go" along its
# down link to "sample_box" (88d3db6, 143474102), and Return (frame 14)
# toggles it, which writes its variable, the subtitles switch.
{
  echo "GUIMenu.Trace 1"
  echo "Corvane.HUD.ShowSubtitles"
  echo "GUIMenu.OpenPage sample_menu"
  wait_lines 14 "Down moves to the check box; Return toggles it"
  echo "Corvane.HUD.ShowSubtitles"
  echo "GUIMenu.ActiveWidget"
} >"$work/box.txt"
printf '10 key down 0x28\n11 key up 0x28\n14 key down 0x0D\n15 key up 0x0D\n' >"$work/box_keys.txt"
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=30 -exec="$work/box.txt" -input="$work/box_keys.txt") \
    >"$work/box_$run" 2>"$work/box_err_$run"
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of box run $run"; cat "$work/box_$run" "$work/box_err_$run"; fail=1; }
  grep -E "^GUIMenu|^Corvane.HUD" "$work/box_$run" >"$work/box_gui_$run"
done
cat >"$work/want_box" <<'LINES'
Corvane.HUD.ShowSubtitles: false
GUIMenu: page 91f52d4 opened
GUIMenu: widget 4257239d focused (0)
GUIMenu: page 91f52d4 updated
GUIMenu: page 91f52d4 drawn
GUIMenu: widget 88d3db6 focused (2)
Corvane.HUD.ShowSubtitles: true
GUIMenu.ActiveWidget: 143474102
LINES
cmp -s "$work/want_box" "$work/box_gui_a" || { echo "FAIL: the check box lines differ"; diff "$work/want_box" "$work/box_gui_a"; cat "$work/box_a"; fail=1; }
cmp -s "$work/box_gui_a" "$work/box_gui_b" || { echo "FAIL: two check box runs differ"; diff "$work/box_gui_a" "$work/box_gui_b"; fail=1; }
exit $fail
