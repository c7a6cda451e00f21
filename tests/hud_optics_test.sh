#!/usr/bin/env bash
# End-to-end run of the scope page on the sample level: the program ($1) on
# the sample game root made by the sample-data generator ($2), its frames
# probed by the PNG probe ($3). The player aims the rifle's scope (right
# button held from frame 700 to 1000): every frame the player controller
# asks for the scope page, which opens in place of the "hud" page
# ("Player.InScope" set, its overlay over the frame, no HUD panel); a crouch
# (C) while looking through it shows the stance icons, which the page's
# read-out timer clears 3 s later with the scope still up; letting go
# closes the page and the "hud" page comes back. Two runs print the same.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hud_optics
optics() { grep -A1 -E '^> (Player.InScope|Qel.HUD.Scope)' "$1" | grep -v -E '^(--|> )' | cut -d' ' -f2 | paste - -; }
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 211 "the level loads and the block of the spawn runs out"
  for i in $(seq 1 20); do
    printf 'Player.InScope\nQel.HUD.Scope.DisplayStanceIcons\n'
    wait_lines 20 "the scope"
  done
} >"$work/play.txt"
printf '700 mouse button right down\n730 key down 0x43\n734 key up 0x43\n1000 mouse button right up\n' >"$work/keys.txt"
for run in a b; do
  "$exe" -novid -fixedstep -frames=1100 -exec="$work/play.txt" -input="$work/keys.txt" -shot="$work/$run.png" \
    >"$work/$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run $run exit code"; cat "$work/$run"; fail=1; }
  optics "$work/$run" >"$work/optics_$run"
done
cmp -s "$work/optics_a" "$work/optics_b" || { echo "FAIL: two runs differ"; paste "$work/optics_a" "$work/optics_b"; fail=1; }
# The phases in their order, and how long the stance icons stayed (lines 20
# frames apart).
phases=$(awk '{ p = $1 == "false" ? "out" : $2 == "true" ? "icons" : "scope"; if (p != last) print p; last = p }' \
  "$work/optics_a" | paste -s -d' ')
[ "$phases" = "out scope icons scope out" ] || { echo "FAIL: the scope's phases ($phases)"; cat "$work/optics_a"; fail=1; }
icons=$(grep -c 'true.*true' "$work/optics_a")
[ "$icons" -ge 8 ] && [ "$icons" -le 9 ] || { echo "FAIL: the stance icons stayed $icons lines, not 3 s"; fail=1; }
# Frame 900 through the scope: its overlay's black surround, the HUD panel
# gone; the last frame: the panel (green) back, the overlay gone.
"$exe" -novid -fixedstep -frames=900 -exec="$work/play.txt" -input="$work/keys.txt" -shot="$work/in.png" \
  >"$work/in" 2>&1 || { echo "FAIL: the frame run's exit code"; cat "$work/in"; fail=1; }
mean() { "$probe" "$1" "${@:2}" mean | cut -d' ' -f3-; }
surround_in=$(mean "$work/in.png" 0 0 200 200)
panel_in=$(mean "$work/in.png" 1670 60 1840 120)
surround_out=$(mean "$work/a.png" 0 0 200 200)
panel_out=$(mean "$work/a.png" 1670 60 1840 120)
[ "$surround_in" = "0 0 0" ] || { echo "FAIL: the scope page's overlay is not drawn ($surround_in)"; fail=1; }
[ "$panel_in" != "99 225 137" ] || { echo "FAIL: the HUD panel shows through the scope"; fail=1; }
[ "$panel_out" = "99 225 137" ] || { echo "FAIL: the HUD panel did not come back ($panel_out)"; fail=1; }
[ "$surround_out" != "0 0 0" ] || { echo "FAIL: the scope's overlay stayed"; fail=1; }
exit $fail
