#!/usr/bin/env bash
# End-to-end run of the in-game pages on the sample level: the program ($1)
# on the sample game root made by the sample-data generator ($2), its frames
# probed by the PNG probe ($3).
# - In play the "hud" page shows the rifle's rounds ("05" in the clip).
# - Escape asks for the pause: the pause takes effect, then the pause page
#   (fa612831) is queued, opened at the end of the controller's update and
#   shown; the frame shows its dark blue panel over the level.
# - A second Escape is the pause page's back input: the page closes, the
#   game resumes and the HUD comes back; the panel has gone from the frame.
# Two runs print the same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hudpages
# The pause page's panel (340..940 x 90..660 of 1280 x 720) right of its
# items, in the 1920 x 1080 frame: its dark blue.
panel() {
  local r g b
  read -r r g b < <("$probe" "$1" 1100 300 1350 900 mean | cut -d' ' -f3-5)
  [ "${b:-0}" -gt $((${r:-0} + 40)) ] && [ "${r:-255}" -lt 160 ]
}
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the level loads and plays"
  printf 'Qel.HUD.RemainingAmmoInClip 0\nFrontend.InGame.IsInBulletCam\nFrontend.InGame.IsInBinoculars\n'
} >"$work/play.txt"
printf '640 key down 0x1B\n642 key up 0x1B\n' >"$work/pause.txt"
printf '640 key down 0x1B\n642 key up 0x1B\n680 key down 0x1B\n682 key up 0x1B\n' >"$work/resume.txt"
lines() { grep -E '^(HUD screen|[0-9]+$)' "$1"; }
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=700 -exec="$work/play.txt" -input="$work/pause.txt" \
    -shot="$work/pause_$run.png") >"$work/pause_$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: pause run $run exit code"; cat "$work/pause_$run"; fail=1; }
  lines "$work/pause_$run" >"$work/pause_lines_$run"
done
(cd "$work" && "$exe" -novid -fixedstep -frames=720 -exec="$work/play.txt" -input="$work/resume.txt" \
  -shot="$work/resume.png") >"$work/resume" 2>&1
[ $? -eq 0 ] || { echo "FAIL: resume run exit code"; cat "$work/resume"; fail=1; }
cat >"$work/want_pause" <<'LINES'
05
0
0
HUD screen: page fa612831 shown
LINES
cmp -s "$work/want_pause" "$work/pause_lines_a" ||
  { echo "FAIL: the pause"; diff "$work/want_pause" "$work/pause_lines_a"; fail=1; }
cmp -s "$work/pause_lines_a" "$work/pause_lines_b" || { echo "FAIL: two pause runs differ"; fail=1; }
need "HUD screen: page fa612831 closed, play resumes" "$work/resume" "the second Escape resumes"
panel "$work/pause_a.png" || { echo "FAIL: the pause page's panel is not shown"; fail=1; }
panel "$work/resume.png" && { echo "FAIL: the pause page shows after the resume"; fail=1; }
[ $fail -eq 0 ] && echo "hud pages: Escape pauses and shows the pause page; a second Escape resumes"
exit $fail
