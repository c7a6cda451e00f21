#!/usr/bin/env bash
# End-to-end run of the value widgets: the program ($1) on the sample game
# root made by the sample-data generator ($2) opens the options page
# "sample_options" of the common menu file. Its default focus is the
# ten-step slider "sample_slider" on Player.FirstPersonTurnSpeedX (0..1).
# The right arrow (0x27) held from frame 10 to 40 makes it Active and then
# steps it at once, after the repeat delay and at every repeat interval:
# under the GUI trace each step prints the written fraction (x 100, hex)
# and the variable rises step by step. Return leaves the slider, Down moves
# the focus to the masked box "sample_password" on Rcon.Password, Return
# begins the entry, "abc" is typed and Return commits it (its command
# prints the active widget). The variable then holds "abc", yet a query line
# of it prints no value. Two runs print the same lines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" guiv
{
  echo "GUIMenu.Trace 1"
  echo "Player.FirstPersonTurnSpeedX 0"
  echo "GUIMenu.OpenPage sample_options"
  wait_lines 20 "right held: the slider steps"
  echo "Player.FirstPersonTurnSpeedX"
  wait_lines 25 "the slider steps on; Return, Down, Return, abc, Return"
  echo "Player.FirstPersonTurnSpeedX"
  echo "Rcon.Password"
  echo "GUIMenu.ActiveWidget"
} >"$work/exec.txt"
{
  echo "10 key down 0x27"
  echo "40 key up 0x27"
  echo "44 key down 0x0D"
  echo "45 key up 0x0D"
  echo "48 key down 0x28"
  echo "49 key up 0x28"
  echo "52 key down 0x0D"
  echo "53 key up 0x0D"
  echo "56 char a"
  echo "57 char b"
  echo "58 char c"
  echo "62 key down 0x0D"
  echo "63 key up 0x0D"
} >"$work/keys.txt"
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=80 -exec="$work/exec.txt" -input="$work/keys.txt") \
    >"$work/out_$run" 2>"$work/err_$run"
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of run $run"; cat "$work/out_$run" "$work/err_$run"; fail=1; }
  grep -E "^GUIMenu|^Player.FirstPerson|^Rcon" "$work/out_$run" | grep -v "updated$\|drawn$" >"$work/gui_$run"
done
cat "$work/gui_a"
cmp -s "$work/gui_a" "$work/gui_b" || { echo "FAIL: two runs printed different lines"; diff "$work/gui_a" "$work/gui_b"; fail=1; }
exit $fail
