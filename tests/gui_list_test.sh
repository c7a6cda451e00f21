#!/usr/bin/env bash
# End-to-end run of a list box: the program ($1) on the sample game root
# made by the sample-data generator ($2) opens the page "sample_list",
# whose default focus is the list "sample_rows" (921bf4e). Its five rows
# are filled by the key-binding row command; the down arrow (key 0x28,
# frames 10 and 20) moves the selection 0, 1, 2, which the list writes to
# its output variable "FrontEnd.Leaderboards.Row". The frame (-shot, read
# by the probe $3) shows the third row in its selected look (full colour)
# and the others dimmed. Two runs print the same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" guilist
{
  echo "GUIMenu.Trace 1"
  echo "GUIMenu.OpenPage sample_list"
  wait_lines 12 "the list populates; the first down arrow"
  echo "FrontEnd.Leaderboards.Row"
  wait_lines 10 "the second down arrow"
  echo "FrontEnd.Leaderboards.Row"
} >"$work/exec.txt"
printf '10 key down 0x28\n11 key up 0x28\n20 key down 0x28\n21 key up 0x28\n' >"$work/keys.txt"
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=40 -exec="$work/exec.txt" -input="$work/keys.txt" \
    -shot="$work/list_$run.png") >"$work/out_$run" 2>"$work/err_$run"
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of run $run"; cat "$work/out_$run" "$work/err_$run"; fail=1; }
  grep -E "^GUIMenu|^FrontEnd" "$work/out_$run" | grep -v " updated$\| drawn$" >"$work/gui_$run"
done
cat >"$work/want" <<'LINES'
GUIMenu: page 91eee13 opened
GUIMenu: widget 921bf4e focused (0)
GUIMenu: widget 921bf4e populated (5)
GUIMenu: widget 921bf4e selected (0)
GUIMenu: widget 921bf4e selected (1)
FrontEnd.Leaderboards.Row: 1
GUIMenu: widget 921bf4e selected (2)
FrontEnd.Leaderboards.Row: 2
LINES
cmp -s "$work/want" "$work/gui_a" || { echo "FAIL: the list lines differ"; diff "$work/want" "$work/gui_a"; cat "$work/out_a"; fail=1; }
for run in a b; do grep -v "^Run summary\|^Stage times\|^Task system\|^Render: frame written" "$work/out_$run" >"$work/same_$run"; done
cmp -s "$work/same_a" "$work/same_b" || { echo "FAIL: two runs printed different lines"; diff "$work/same_a" "$work/same_b"; fail=1; }
cmp -s "$work/list_a.png" "$work/list_b.png" || { echo "FAIL: two runs drew different frames"; fail=1; }
# Rows are 48 design units high, 60 apart from y 200, x 80..480; the frame
# has 1.5 pixels a unit. The red quarter of each row's bar: full red on
# the selected third row, dimmed on the others.
red() { "$probe" "$work/list_a.png" 140 "$1" 400 "$2" mean | awk '{ print $3 " " $4 " " $5 }'; }
[ "$(red 485 510)" = "255 0 0" ] || { echo "FAIL: the third row is $(red 485 510), not selected red"; fail=1; }
for rows in "305 330" "395 420" "575 600"; do
  got="$(red $rows)"
  r="${got%% *}"
  [ "${r:-0}" -gt 0 ] && [ "${r:-255}" -lt 200 ] || { echo "FAIL: the row at $rows is $got, not dimmed"; fail=1; }
done
[ $fail -eq 0 ] && echo "gui list: five rows populated, the selection 0, 1, 2 and the selected look"
exit $fail
