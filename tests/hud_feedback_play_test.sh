#!/usr/bin/env bash
# End-to-end run of the HUD's feedback and read-outs on the sample level:
# the program ($1) on the sample game root made by the sample-data
# generator ($2).
# - In play the heart-rate read-out answers the body's rate, which settles
#   from its start as the player stands.
# - The player steps into the soldiers' view: a soldier's shot that hits
#   him lists its attacker with the direction it came from ("HUD: hit by"),
#   and "Qel.HUD.IsPlayerHit" is raised; it is lowered the frame after (read
#   every frame of the fight), so it says the player was hit since the last
#   frame.
# - A shot and the reload key: the reload figure is 0 before, reaches 1
#   while the rifle reloads (its animations give the reload no length) and
#   is 0 again once the clip is full; the clip reads "05" after it. A
#   grenade thrown takes the items read-out from 2 to 1.
# Two runs print the same lines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" hudfeedback
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the level loads and plays"
  printf 'Corvane.CMD.HeartRate 0\nQel.HUD.IsPlayerHit\n'
  wait_lines 300 "the player stands"
  printf 'Corvane.CMD.HeartRate 0\n'
  printf 'Corvane.Test.PlaceCharacter 6002 -4 0 20 180\n'
  for i in $(seq 1 1500); do printf 'Qel.HUD.IsPlayerHit\n'; done
} >"$work/play.txt"
answers() { grep -A1 -E '^> (Corvane\.CMD|Qel\.HUD)' "$1" | grep -v -E '^(--|> )'; }
lines() { answers "$1"; grep -E '^HUD: hit by' "$1"; }
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=2500 -exec="$work/play.txt") >"$work/play_$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run $run exit code"; cat "$work/play_$run"; fail=1; }
  lines "$work/play_$run" >"$work/lines_$run"
done
# The reload.
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 210 "the level loads and plays"
  printf 'Qel.HUD.ReloadingMetric\nQel.HUD.RemainingItems 0\n'
  wait_lines 80 "a shot and the reload key"
  printf 'Qel.HUD.ReloadingMetric\n'
  wait_lines 60 "the reload ends"
  printf 'Qel.HUD.ReloadingMetric\nQel.HUD.RemainingAmmoInClip 0\n'
  wait_lines 100 "a grenade is thrown"
  printf 'Qel.HUD.RemainingItems 0\n'
} >"$work/reload.txt"
printf '%s\n' '670 mouse button left down' '672 mouse button left up' '690 key down 0x52' '692 key up 0x52' \
  '760 key down 0x47' '762 key up 0x47' '780 key down 0x54' '800 key up 0x54' >"$work/keys.txt"
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=900 -exec="$work/reload.txt" -input="$work/keys.txt") \
    >"$work/reload_$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: reload run $run exit code"; cat "$work/reload_$run"; fail=1; }
  answers "$work/reload_$run" >"$work/reload_lines_$run"
done
printf '%s\n' 'Qel.HUD.ReloadingMetric: 0.000000' 2 'Qel.HUD.ReloadingMetric: 1.000000' \
  'Qel.HUD.ReloadingMetric: 0.000000' 05 1 >"$work/want_reload"
cmp -s "$work/want_reload" "$work/reload_lines_a" ||
  { echo "FAIL: the reload figure"; diff "$work/want_reload" "$work/reload_lines_a"; fail=1; }
cmp -s "$work/reload_lines_a" "$work/reload_lines_b" || { echo "FAIL: two reload runs differ"; fail=1; }
mapfile -t got <"$work/lines_a"
[ "${got[1]:-}" = "Qel.HUD.IsPlayerHit: false" ] || { echo "FAIL: the player is hit before the fight"; cat "$work/lines_a"; fail=1; }
# The rate is a whole number of beats and it moves as the player stands.
[[ "${got[0]:-}" =~ ^[0-9]+$ && "${got[2]:-}" =~ ^[0-9]+$ ]] || { echo "FAIL: no heart rate read-out"; cat "$work/lines_a"; fail=1; }
[ "${got[0]:-}" != "${got[2]:-}" ] || { echo "FAIL: the heart rate did not change by play"; cat "$work/lines_a"; fail=1; }
# The fight's frames: raised by a hit, lowered again the frames after.
printf '%s\n' "${got[@]:3}" | grep -v '^HUD: hit by' | awk '
  /: true$/ { hit = 1 }
  hit && /: false$/ { lowered = 1 }
  END { exit !(hit && lowered) }' || { echo "FAIL: the soldiers' hit did not reach the HUD, or the flag stays raised"; cat "$work/lines_a"; fail=1; }
need '^HUD: hit by 600[0-3] from -\?[0-9]\.[0-9][0-9] rad$' "$work/play_a" "the hit's attacker and direction"
need '^Corvane.TraceCombat: hit 6002\|^HUD: hit by' "$work/play_a" "a hit on the player"
cmp -s "$work/lines_a" "$work/lines_b" || { echo "FAIL: two runs differ"; diff "$work/lines_a" "$work/lines_b"; fail=1; }
[ $fail -eq 0 ] && echo "hud feedback: the heart rate, the reload and the items follow play; a soldier's hit shows its direction"
exit $fail
