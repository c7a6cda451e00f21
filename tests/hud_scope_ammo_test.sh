#!/usr/bin/env bash
# The scope's ammunition read-out on the sample level: the program ($1) on
# the sample game root made by the sample-data generator ($2), its frames
# probed by the PNG probe ($3). The player raises the rifle's scope (right
# button held from frame 700 to 1100, and looked at until about 1180) and
# fires once (left button at 760):
# the shot sets "Qel.HUD.Scope.DisplayAmmo" (again each frame of the
# rifle's single-shot step), and the scope page shows the rounds left in
# the clip at the bottom left of its black surround; the page's read-out
# timer clears it 3 s after that step with the scope still up. Before
# the shot the read-out is off and the corner black. Two runs print the
# same.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hud_scope_ammo
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 211 "the level loads and the block of the spawn runs out"
  # The soldiers' fire would kill him before his scope comes down: he
  # stands through it.
  printf 'Corvane.Test.KeepAlive 6002 60\n'
  for i in $(seq 1 30); do
    printf 'Player.InScope\nQel.HUD.Scope.DisplayAmmo\n'
    wait_lines 18 "the scope"
  done
} >"$work/play.txt"
printf '700 mouse button right down\n760 mouse button left down\n763 mouse button left up\n1100 mouse button right up\n' \
  >"$work/keys.txt"
readouts() { grep -A1 -E '^> (Player.InScope|Qel.HUD.Scope.DisplayAmmo)$' "$1" | grep -v -E '^(--|> )' | cut -d' ' -f2 | paste - -; }
for run in a b; do
  "$exe" -novid -fixedstep -frames=1250 -exec="$work/play.txt" -input="$work/keys.txt" >"$work/$run" 2>&1 ||
    { echo "FAIL: run $run exit code"; tail -20 "$work/$run"; fail=1; }
  readouts "$work/$run" >"$work/readouts_$run"
done
cmp -s "$work/readouts_a" "$work/readouts_b" || { echo "FAIL: two runs differ"; paste "$work/readouts_a" "$work/readouts_b"; fail=1; }
# The phases in their order (lines 20 frames apart): out of the scope, in
# it without the read-out, with it after the shot, without it again, out.
phases=$(awk '{ p = $1 == "false" ? "out" : $2 == "true" ? "ammo" : "scope"; if (p != last) print p; last = p }' \
  "$work/readouts_a" | paste -s -d' ')
[ "$phases" = "out scope ammo scope out" ] || { echo "FAIL: the read-out's phases ($phases)"; cat "$work/readouts_a"; fail=1; }
shown=$(grep -c 'true.*true' "$work/readouts_a")
[ "$shown" -ge 9 ] && [ "$shown" -le 13 ] || { echo "FAIL: the read-out stayed $shown lines, not 3 s after the shot's step"; fail=1; }
# The frames: before the shot, just after it, and once the timer ran out.
# The read-out (design units 20 to 200 by 640 to 680, x 1.5) lies on the
# scope's black surround.
lit() { "$probe" "$1" 30 960 300 1020; }
for cut in "before 750" "after 820" "later 1030"; do
  read -r name frames <<<"$cut"
  "$exe" -novid -fixedstep -frames="$frames" -exec="$work/play.txt" -input="$work/keys.txt" -shot="$work/$name.png" \
    >"$work/$name" 2>&1 || { echo "FAIL: the $name frame's run"; fail=1; }
done
n() { lit "$1" | cut -d' ' -f3; }
[ "$(n "$work/before.png")" = 0 ] || { echo "FAIL: the corner is not black before the shot ($(n "$work/before.png"))"; fail=1; }
[ "$(n "$work/after.png")" -gt 100 ] || { echo "FAIL: no read-out after the shot ($(n "$work/after.png") lit pixels)"; fail=1; }
[ "$(n "$work/later.png")" = 0 ] || { echo "FAIL: the read-out stayed ($(n "$work/later.png") lit pixels)"; fail=1; }
[ $fail -eq 0 ] && echo "hud scope ammo: the shot shows the rounds left in the scope for 3 s"
exit $fail
