#!/usr/bin/env bash
# End-to-end run of a won level's mission-complete page on the sample level:
# the program ($1) on the sample game root made by the sample-data generator
# ($2), its frames probed by the PNG probe ($3). The level is won (the
# skip-level cheat ends it in success); the mission-complete page opens
# over the faded game with its title and its first column's heading (the
# score's display name) lit and waits: the level does not go
# on by itself. Return on its continue button goes on to the campaign's next
# level ("Village"), which loads and plays. Two runs print the same.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" missioncomplete
{
  printf 'Core.TraceGameFlow 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 300 "the level loads and plays"
  printf 'Corvane.Cheat.SkipLevel\n'
  for i in $(seq 1 30); do
    wait_lines 19 "the page waits; Return goes on"
    printf 'Frontend.InGame.MissionComplete.IsOpen\n'
  done
} >"$work/play.txt"
printf '1040 key down 0x0D\n1042 key up 0x0D\n' >"$work/keys.txt"
"$exe" -novid -fixedstep -frames=1030 -exec="$work/play.txt" -input="$work/keys.txt" -shot="$work/page.png" \
  >"$work/page" 2>&1 || { echo "FAIL: the page run's exit code"; cat "$work/page"; fail=1; }
for run in a b; do
  "$exe" -novid -fixedstep -frames=1320 -exec="$work/play.txt" -input="$work/keys.txt" -shot="$work/$run.png" \
    >"$work/$run" 2>&1 || { echo "FAIL: run $run exit code"; cat "$work/$run"; fail=1; }
  # The page's state every 20 frames, and the flow's changes of level.
  awk '/^> Frontend.InGame.MissionComplete.IsOpen/ { getline v; printf "%s", v } END { print "" }' "$work/$run" \
    >"$work/open_$run"
  grep -E '^Game flow: (state 11|mode 2|loading|state 8$)' "$work/$run" | uniq >>"$work/open_$run"
done
cmp -s "$work/open_a" "$work/open_b" || { echo "FAIL: two runs differ"; paste "$work/open_a" "$work/open_b"; fail=1; }
# Closed while the level ends, open from the page's first frame until
# Return (frame 1040), closed again as the next level loads.
states=$(head -1 "$work/open_a")
[[ "$states" =~ ^0+1{5,}0+$ ]] || { echo "FAIL: the page did not wait for the player ($states)"; fail=1; }
cat >"$work/want_flow" <<'LINES'
Game flow: loading Envs/Sample\Sample.pc
Game flow: state 8
Game flow: state 11
Game flow: mode 2 (level transition)
Game flow: loading envs\Village\Village.pc
Game flow: state 8
LINES
tail -n +2 "$work/open_a" >"$work/flow_a"
cmp -s "$work/want_flow" "$work/flow_a" || { echo "FAIL: the level's flow"; diff "$work/want_flow" "$work/flow_a"; fail=1; }
# The continue comes only from the player: nothing moved on before Return.
sed -n '/^Game flow: state 11/,/^Game flow: mode 2/p' "$work/page" | grep -q 'mode 2' &&
  { echo "FAIL: the level went on before Return"; fail=1; }
# The title "MISSION COMPLETE" lit in the page's frame (over the black of
# the faded game).
red() { "$probe" "$1" 365 305 780 345 mean | cut -d' ' -f3; }
[ "$(red "$work/page.png")" -ge 40 ] || { echo "FAIL: the page's title is not lit ($(red "$work/page.png"))"; fail=1; }
# Below it the first column's heading, the score statistic's display name
# ("SCORE"), lit; the space right of it dark.
heading() { "$probe" "$1" "$2" 425 "$3" 460 mean | cut -d' ' -f3; }
[ "$(heading "$work/page.png" 365 490)" -ge 40 ] && [ "$(heading "$work/page.png" 600 800)" -lt 10 ] ||
  { echo "FAIL: the column heading is not lit ($(heading "$work/page.png" 365 490))"; fail=1; }
[ $fail -eq 0 ] && echo "mission complete: the won level waits on its page; Return goes on to the next level"
exit $fail
