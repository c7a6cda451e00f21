#!/usr/bin/env bash
# End-to-end run of the threat indicators on the sample level: the program
# ($1) on the sample game root made by the sample-data generator ($2). The
# player is set down in front of the soldiers north of the start, facing
# them; a soldier's sight starts noticing him, and once its countdown is
# below the threshold of its alert state the "hud" page's awareness meter
# (its update and draw scripts) shows an indicator that fades in over a
# second; the soldier sees him and the indicator fades out over the next.
# The meter's variables are printed every 8 frames; two runs print the same.
# While the indicators show, the threat page's image is drawn turned toward
# each soldier (lit in a -shot frame, probed by $3); once they are gone it
# is not.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hud_threat
meter() { grep -A1 '^> Corvane.HUD.AwarenessMeter' "$1" | grep -v -E '^(--|> )' | cut -d' ' -f2 | paste - -; }
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 210 "the level loads and plays"
  printf 'Corvane.Test.PlaceCharacter 6002 0 0 22 180\n'
  for i in $(seq 1 30); do
    printf 'Corvane.HUD.AwarenessMeter.FadeIn\nCorvane.HUD.AwarenessMeter.FadeOut\n'
    wait_lines 8 "the soldiers look"
  done
} >"$work/play.txt"
for run in a b; do
  "$exe" -novid -fixedstep -frames=900 -exec="$work/play.txt" -shot="$work/$run.png" >"$work/$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run $run exit code"; cat "$work/$run"; fail=1; }
  meter "$work/$run" >"$work/meter_$run"
done
cmp -s "$work/meter_a" "$work/meter_b" || { echo "FAIL: two runs differ"; paste "$work/meter_a" "$work/meter_b"; fail=1; }
# The phases in their order: nothing yet, fading in, fading out, faded.
phases=$(awk '{ p = $1 == 0 ? "none" : $1 < 1 ? "in" : $2 < 1 ? "out" : "gone"; if (p != last) print p; last = p }' \
  "$work/meter_a" | paste -s -d' ')
[ "$phases" = "none in out gone" ] || { echo "FAIL: the indicator's phases ($phases)"; cat "$work/meter_a"; fail=1; }
# Frame 700, fading in: the image (page 600..680 x 160..240, 1.5 times in
# the frame) is lit; at the end, with the indicators gone, the sky shows.
"$exe" -novid -fixedstep -frames=700 -exec="$work/play.txt" -shot="$work/in.png" >"$work/in" 2>&1 ||
  { echo "FAIL: the frame run's exit code"; cat "$work/in"; fail=1; }
mean() { "$probe" "$1" 930 270 990 330 mean | cut -d' ' -f3-; }
# The image is orange (0xFFFF8000 as the frame shows it).
[ "$(mean "$work/in.png")" = "255 128 0" ] || { echo "FAIL: the threat image is not lit ($(mean "$work/in.png"))"; fail=1; }
[ "$(mean "$work/a.png")" != "255 128 0" ] || { echo "FAIL: the threat image stayed after the indicators"; fail=1; }
exit $fail
