#!/usr/bin/env bash
# End-to-end run of the objective marker on the sample level: the program
# ($1) on the sample game root made by the sample-data generator ($2). The
# first objective's marker stands 20 m ahead of the player's start; while
# the objective information shows, the HUD draws the marker's icon where
# the marker projects, with its distance label "20m" under it. The frame
# (probed by $3) shows the icon lit against the scenery above it and the
# label's text against the body below it; a second run gives the same
# picture there. A third run turns the view right (mouse) until the marker
# lies off the left of the frame: its edge arrow is lit on the left border,
# nothing where the icon stood.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hud_indicators
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the level loads and shows its objective"
} >"$work/play.txt"
for run in a b; do
  "$exe" -novid -fixedstep -frames=602 -exec="$work/play.txt" -shot="$work/$run.png" >"$work/$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run $run exit code"; cat "$work/$run"; fail=1; }
done
need "Game flow: mode 1 (in game)" "$work/a" "the level did not start"
# Mean brightness of a rectangle of the frame (1920 x 1080: the 1280 x 720
# page 1.5 times).
light() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | awk '{ print int(($3 + $4 + $5) / 3) }'; }
# How cyan (the marker's and the arrow's colour) a rectangle is: green and
# blue over red.
cyan() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | awk '{ print int(($4 + $5) / 2 - $3) }'; }
for run in a b; do
  icon=$(cyan "$work/$run.png" 750 708 780 738)
  above=$(cyan "$work/$run.png" 750 660 780 690)
  label=$(light "$work/$run.png" 705 742 765 764)
  below=$(light "$work/$run.png" 705 772 765 794)
  echo "$icon $above $label $below" >"$work/probe_$run"
  [ "$icon" -gt 200 ] && [ "$icon" -gt $((above + 60)) ] ||
    { echo "FAIL: run $run: the marker icon is not lit (icon $icon, above $above)"; fail=1; }
  [ "$label" -gt $((below + 30)) ] ||
    { echo "FAIL: run $run: the distance label is not lit (label $label, below $below)"; fail=1; }
done
printf '590 mouse move 900 0\n592 mouse move 600 0\n' >"$work/turn.txt"
"$exe" -novid -fixedstep -frames=612 -exec="$work/play.txt" -input="$work/turn.txt" -shot="$work/turned.png" \
  >"$work/turned" 2>&1 || { echo "FAIL: the turned run's exit code"; cat "$work/turned"; fail=1; }
edge=$(cyan "$work/turned.png" 4 696 36 728)
beside=$(cyan "$work/turned.png" 4 650 36 680)
left=$(cyan "$work/turned.png" 750 708 780 738)
[ "$edge" -gt 200 ] && [ "$edge" -gt $((beside + 60)) ] ||
  { echo "FAIL: the edge arrow is not lit on the left border (edge $edge, above $beside)"; fail=1; }
[ "$left" -lt 100 ] || { echo "FAIL: the icon still shows where the marker stood ($left)"; fail=1; }
cmp -s "$work/probe_a" "$work/probe_b" ||
  { echo "FAIL: two runs differ: $(cat "$work/probe_a") / $(cat "$work/probe_b")"; fail=1; }
exit $fail
