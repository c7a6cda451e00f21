#!/usr/bin/env bash
# End-to-end run of a grid: the program ($1) on the sample game root made
# by the sample-data generator ($2) opens the page "sample_grid", whose
# default focus is the 2 x 3 grid "sample_cells". The grid clones its six
# cells ("Group 1" to "Group 6") from its template, each labelled by the
# key-binding command for its index; the text list beside it fills its four
# lines from the same command, and the list view below it builds its five
# entries when the opening hides it. Three right arrows (key 0x27) move the
# selection 0, 1, 2 and wrap it from the third column back to the first.
# The frame (-shot, read by the probe $3) shows the six cells, the first in
# its selected look (full colour) and the others dimmed. Two runs print the
# same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" guigrid
{
  echo "GUIMenu.Trace 1"
  echo "GUIMenu.OpenPage sample_grid"
} >"$work/exec.txt"
printf '10 key down 0x27\n11 key up 0x27\n16 key down 0x27\n17 key up 0x27\n22 key down 0x27\n23 key up 0x27\n' \
  >"$work/keys.txt"
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=40 -exec="$work/exec.txt" -input="$work/keys.txt" \
    -shot="$work/grid_$run.png") >"$work/out_$run" 2>"$work/err_$run"
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of run $run"; cat "$work/out_$run" "$work/err_$run"; fail=1; }
  grep -E "^GUIMenu" "$work/out_$run" | grep -v " updated$\| drawn$" >"$work/gui_$run"
done
grid=1a3e147c
lines=1abec02a
{
  echo "GUIMenu: widget 923781a built (5)"
  echo "GUIMenu: widget 91c3de2 played (200)"
  for i in 1 2 3 4 5 6; do echo "GUIMenu: widget $grid built Group $i ($i)"; done
  echo "GUIMenu: page 91cc8bb opened"
  echo "GUIMenu: widget $grid focused (0)"
  echo "GUIMenu: widget $grid selected (0)"
  echo "GUIMenu: widget $lines filled (4)"
  echo "GUIMenu: widget $grid selected (1)"
  echo "GUIMenu: widget $grid selected (2)"
  echo "GUIMenu: widget $grid selected (0)"
} >"$work/want"
cmp -s "$work/want" "$work/gui_a" || { echo "FAIL: the grid lines differ"; diff "$work/want" "$work/gui_a"; cat "$work/out_a"; fail=1; }
for run in a b; do grep -v "^Run summary\|^Stage times\|^Task system\|^Render: frame written" "$work/out_$run" >"$work/same_$run"; done
cmp -s "$work/same_a" "$work/same_b" || { echo "FAIL: two runs printed different lines"; diff "$work/same_a" "$work/same_b"; fail=1; }
cmp -s "$work/grid_a.png" "$work/grid_b.png" || { echo "FAIL: two runs drew different frames"; fail=1; }
# Cells are 200 x 120 design units from (60, 80), their faces inset by 8;
# the frame has 1.5 pixels a unit. The red quarter of each face: full red
# on the selected first cell, dimmed on the five others.
red() { "$probe" "$work/grid_a.png" "$1" "$2" $(($1 + 60)) $(($2 + 40)) mean | awk '{ print $3 " " $4 " " $5 }'; }
[ "$(red 120 150)" = "255 0 0" ] || { echo "FAIL: the first cell is $(red 120 150), not selected red"; fail=1; }
for at in "420 150" "720 150" "120 330" "420 330" "720 330"; do
  got="$(red $at)"
  r="${got%% *}"
  [ "${r:-0}" -gt 0 ] && [ "${r:-255}" -lt 200 ] || { echo "FAIL: the cell at $at is $got, not dimmed"; fail=1; }
done
# The flip-book, 160 pixels square from (60, 400) units: one quarter's colour
# fills it, another 15 frames earlier.
(cd "$work" && "$exe" -novid -fixedstep -frames=25 -exec="$work/exec.txt" -shot="$work/grid_early.png") \
  >"$work/out_early" 2>&1 || { echo "FAIL: exit code of the early run"; fail=1; }
flip() { "$probe" "$1" 100 610 240 750 mean | awk '{ print $3 " " $4 " " $5 }'; }
quarter() {
  read -r r g b <<<"$1"
  for q in "red 255 0 0" "green 0 255 0" "yellow 255 255 0" "blue 0 0 255"; do
    read -r name qr qg qb <<<"$q"
    [ $((r - qr)) -lt 40 ] && [ $((qr - r)) -lt 40 ] && [ $((g - qg)) -lt 40 ] && [ $((qg - g)) -lt 40 ] &&
      [ $((b - qb)) -lt 40 ] && [ $((qb - b)) -lt 40 ] && { echo "$name"; return; }
  done
  echo "none ($1)"
}
late="$(quarter "$(flip "$work/grid_a.png")")"
early="$(quarter "$(flip "$work/grid_early.png")")"
case "$late $early" in
  none* | *" none"*) echo "FAIL: the flip-book shows no quarter (frame 40: $late, frame 25: $early)"; fail=1 ;;
esac
[ "$late" != "$early" ] || { echo "FAIL: the flip-book shows $late at frames 25 and 40: it does not play"; fail=1; }
[ $fail -eq 0 ] && echo "gui grid: six cells built, four lines filled, the selection wrapping 0, 1, 2, 0, the flip-book playing"
exit $fail
