#!/usr/bin/env bash
# End-to-end run of the value widgets: the program ($1) on the sample game
# root made by the sample-data generator ($2) opens the options page
# "sample_options" of the common menu file. Its default focus is the
# ten-step slider "sample_slider" on Corvane.Actor.RagdollImpulseToAllFraction (0..1).
# The right arrow (0x27) held from frame 10 to 40 makes it Active and then
# steps it at once, after the repeat delay and at every repeat interval:
# under the GUI trace each step prints the written fraction (x 100, hex)
# and the variable rises step by step. Return leaves the slider, Down moves
# the focus to the masked box "sample_password" on Rcon.Password, Return
# begins the entry, "abc" is typed and Return commits it (its command
# prints the active widget). The variable then holds "abc", yet a query line
# of it prints no value. The frame (-shot, read by the probe $3) shows the
# progress bar on the slider's variable cut to its fraction and the numeric
# field's text of it. Two runs print the same lines and draw the same frame.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" guiv
{
  echo "GUIMenu.Trace 1"
  echo "Corvane.Actor.RagdollImpulseToAllFraction 0"
  echo "GUIMenu.OpenPage sample_options"
  for i in 1 2 3 4 5 6 7 8; do
    wait_lines 4 "right held: the slider steps"
    echo "Corvane.Actor.RagdollImpulseToAllFraction"
  done
  wait_lines 40 "Return, Down, Return, abc, Return"
  echo "Corvane.Actor.RagdollImpulseToAllFraction"
  echo "Rcon.Password"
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
  (cd "$work" && "$exe" -novid -fixedstep -frames=90 -winsize=1280,720 -exec="$work/exec.txt" -input="$work/keys.txt" \
    -shot="$work/shot_$run.png") >"$work/out_$run" 2>"$work/err_$run"
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of run $run"; cat "$work/out_$run" "$work/err_$run"; fail=1; }
  grep -E "^GUIMenu|^Corvane.Actor|^Rcon" "$work/out_$run" | grep -v "updated$\|drawn$" >"$work/gui_$run"
done
# The ids are the NameHash of the names: sample_options 110a5909,
# sample_slider 49332d16, sample_password 5d803590 (1568683408). A "wrote"
# line carries the fraction x 100: the first step comes on the frame after
# the press made the slider Active, the next after the 0.3 s delay and then
# every 0.1 s; leaving the slider writes it once more. The commit command
# prints the active widget, the committed line the length of the text; the
# Return that commits is the entry's own and begins no new entry.
cat >"$work/want" <<'LINES'
GUIMenu: page 110a5909 opened
GUIMenu: widget 49332d16 focused (0)
Corvane.Actor.RagdollImpulseToAllFraction: 0.000000
GUIMenu: widget 49332d16 wrote (a)
Corvane.Actor.RagdollImpulseToAllFraction: 0.100000
Corvane.Actor.RagdollImpulseToAllFraction: 0.100000
Corvane.Actor.RagdollImpulseToAllFraction: 0.100000
Corvane.Actor.RagdollImpulseToAllFraction: 0.100000
GUIMenu: widget 49332d16 wrote (14)
Corvane.Actor.RagdollImpulseToAllFraction: 0.200000
GUIMenu: widget 49332d16 wrote (1e)
Corvane.Actor.RagdollImpulseToAllFraction: 0.300000
Corvane.Actor.RagdollImpulseToAllFraction: 0.300000
GUIMenu: widget 49332d16 wrote (1e)
GUIMenu: widget 5d803590 focused (2)
GUIMenu.ActiveWidget: 1568683408
GUIMenu: widget 5d803590 committed (3)
Corvane.Actor.RagdollImpulseToAllFraction: 0.300000
Rcon.Password: (set)
LINES
cmp -s "$work/want" "$work/gui_a" || { echo "FAIL: the GUI lines differ"; diff "$work/want" "$work/gui_a"; fail=1; }
# The typed password never reaches the output.
grep -q "abc" "$work/out_a" && { echo "FAIL: the password was printed"; fail=1; }
# The progress bar (design 440..840 x 420..520, one pixel a unit) shows
# 0.3 of the variable's range: its image of four quarters is cut to the
# left 120 pixels with the left 0.3 of its UVs, so only the red (top) and
# yellow (bottom) quarters show, and the rest of the bar is empty.
rgb() { "$probe" "$work/$1" "$2" "$3" "$4" "$5" mean | awk '{ printf "%d %d %d", $3, $4, $5 }'; }
colour() {
  local got
  got="$(rgb shot_a.png "$1" "$2" "$3" "$4")"
  [ "$got" = "$5" ] || { echo "FAIL: ($1,$2)-($3,$4) is $got, not $5 ($6)"; fail=1; }
}
colour 445 425 555 465 "255 0 0" "the cut bar's top"
colour 445 475 555 515 "255 255 0" "the cut bar's bottom"
colour 565 425 835 515 "0 0 0" "the empty rest of the bar"
# The numeric field below shows the same variable ("0.30") in white.
lit="$(rgb shot_a.png 440 540 500 560 | awk '{ print $1 + $2 + $3 }')"
[ "${lit:-0}" -gt 0 ] || { echo "FAIL: the numeric field shows no value"; fail=1; }
cmp -s "$work/shot_a.png" "$work/shot_b.png" || { echo "FAIL: two runs drew different frames"; fail=1; }
cmp -s "$work/gui_a" "$work/gui_b" || { echo "FAIL: two runs printed different lines"; diff "$work/gui_a" "$work/gui_b"; fail=1; }
exit $fail
