#!/usr/bin/env bash
# End-to-end run of the in-game pages on the sample level: the program ($1)
# on the sample game root made by the sample-data generator ($2), its frames
# probed by the PNG probe ($3).
# - In play the "hud" page shows the rifle's rounds ("05" in the clip).
# - Escape asks for the pause: the pause takes effect, then the pause page
#   (fa612831) is queued, opened at the end of the controller's update and
#   shown; the frame shows its band lit over the level.
# - A second Escape is the pause page's back input: the page closes, the
#   game resumes and the HUD comes back; the band has gone from the frame.
# Two runs print the same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hudpages
# The pause page's band (160..1120 x 260..460 of 1280 x 720) away from its
# caption, in the 1920 x 1080 frame.
band() { "$probe" "$1" 900 500 1500 650 mean | cut -d' ' -f3-; }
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
# The band is blue (0xFF2040C0 as the frame shows it).
[ "$(band "$work/pause_a.png")" = "99 137 225" ] ||
  { echo "FAIL: the pause page's band is not lit ($(band "$work/pause_a.png"))"; fail=1; }
[ "$(band "$work/resume.png")" != "99 137 225" ] || { echo "FAIL: the pause page shows after the resume"; fail=1; }
[ $fail -eq 0 ] && echo "hud pages: Escape pauses and shows the pause page; a second Escape resumes"
exit $fail
