#!/usr/bin/env bash
# End-to-end run of the objective notifications and the map page on the
# sample level: the program ($1) on the sample game root made by the
# sample-data generator ($2), its frames probed by the PNG probe ($3).
# - In play the first objective's notification lights the "hud" page's two
#   lines: the new-objective heading and "Gather the crates (0/3)".
# - Escape pauses; Return on the pause page's map button opens the
#   map-and-objectives page over the hidden HUD: its frame shows the two
#   objective lines lit (newest first) where the play frame has none, and
#   the HUD's notification lines have gone.
# - The mission-complete page's commands answer for the sample's game type.
# Two runs print the same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" mappages
# A box's mean red in the 1920 x 1080 frame (design units x 1.5).
red() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | cut -d' ' -f3; }
# The boxes hug the heading's text and the map page's first line.
notice_line() { red "$1" 61 211 411 248; }
map_line() { red "$1" 182 451 560 490; }
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the level loads and plays"
  printf 'Qel.HUD.RenderObjectiveInfo 0\nQel.HUD.RenderObjectiveInfo 1\n'
} >"$work/play.txt"
{
  cat "$work/play.txt"
  wait_lines 89 "the pause, then the map page"
  printf 'Frontend.MapAndObjectives.IsOpen\nFrontend.MapAndObjectives.RenderObjective 0\n'
  printf 'Frontend.MapAndObjectives.RenderObjective 1\nFrontend.MapAndObjectives.CanRenderReadyObjective 1\n'
  printf 'FrontEnd.InGame.MissionComplete.MissionCleared\nFrontEnd.InGame.MissionComplete.PopulateStat1 0\n'
  printf 'FrontEnd.InGame.MissionComplete.PopulateStatHeaders 0\n'
  printf 'Frontend.InGame.Pause.IsOpen\n'
} >"$work/map.txt"
# Escape, then Down past RESTART (no checkpoint is kept) to MAP.
printf '640 key down 0x1B\n642 key up 0x1B\n650 key down 0x28\n652 key up 0x28\n654 key down 0x28\n656 key up 0x28\n' \
  >"$work/map_input.txt"
printf '664 key down 0x0D\n666 key up 0x0D\n' >>"$work/map_input.txt"
lines() { grep -E '^(HUD screen|NEW OBJECTIVE|Gather|Leave|SCORE|[0-9]+$)' "$1"; }
(cd "$work" && "$exe" -novid -fixedstep -frames=604 -exec="$work/play.txt" -shot="$work/notice.png") >"$work/notice" 2>&1
[ $? -eq 0 ] || { echo "FAIL: notice run exit code"; cat "$work/notice"; fail=1; }
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=700 -exec="$work/map.txt" -input="$work/map_input.txt" \
    -shot="$work/map_$run.png") >"$work/map_$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: map run $run exit code"; cat "$work/map_$run"; fail=1; }
  lines "$work/map_$run" >"$work/map_lines_$run"
done
need "^NEW OBJECTIVE$" "$work/notice" "the first objective's heading"
need "^Gather the crates (0/3)$" "$work/notice" "the first objective's line"
cat >"$work/want_map" <<'LINES'
NEW OBJECTIVE
Gather the crates (0/3)
HUD screen: page fa612831 shown
1
Leave the yard
Gather the crates (0 / 3)
1
0
0
SCORE
1
LINES
cmp -s "$work/want_map" "$work/map_lines_a" ||
  { echo "FAIL: the map page"; diff "$work/want_map" "$work/map_lines_a"; fail=1; }
cmp -s "$work/map_lines_a" "$work/map_lines_b" || { echo "FAIL: two map runs differ"; fail=1; }
cmp -s "$work/map_a.png" "$work/map_b.png" || { echo "FAIL: two map frames differ"; fail=1; }
# Lit: the heading over the sky of the play frame, against the map frame
# (the HUD hidden); the map page's first line against the play frame.
n_on=$(notice_line "$work/notice.png") n_off=$(notice_line "$work/map_a.png")
m_on=$(map_line "$work/map_a.png") m_off=$(map_line "$work/notice.png")
[ "$n_on" -ge $((n_off + 8)) ] || { echo "FAIL: the notification lines are not lit ($n_on against $n_off)"; fail=1; }
[ "$m_on" -ge $((m_off + 8)) ] || { echo "FAIL: the map page's lines are not lit ($m_on against $m_off)"; fail=1; }
[ $fail -eq 0 ] && echo "map pages: the first objective's notification shows; the pause page's map button shows the objectives"
exit $fail
