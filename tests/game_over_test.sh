#!/usr/bin/env bash
# End-to-end run of a lost level and its retry on the sample level: the
# program ($1) on the sample game root made by the sample-data generator
# ($2), its frames probed by the PNG probe ($3). The player steps into a
# soldier's view and stands in the open; the soldiers' shots kill him. His
# body's death ends the level in failure: the game-over page opens over the
# faded game with its title lit and waits, the level frozen behind it.
# Return on its retry button asks to restart, Return on the box's Yes
# restarts the level from its start: it loads and plays again with the
# player alive at full health. Two runs print the same.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" gameover
# The frames (of the -exec file's lines) the run is timed by.
page_frame=1100    # the game-over page is up, the shot of the page run
retry_frame=1150  # Return on the retry button
{
  printf 'Core.TraceGameFlow 1\nCorvane.TraceCombat 1\n'
  wait_lines 398 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 "the level runs"
  # The player stands 8 m in front of soldier 6001, facing him.
  printf 'Corvane.Test.PlaceCharacter 6002 -4 0 20 180\n'
  wait_lines 658 "the soldiers shoot the player dead; the game-over page waits"
  printf 'Corvane.Test.ListCharacters\n'
  wait_lines 480 "retry, yes; the level loads and plays again"
  printf 'Corvane.Test.ListCharacters\n'
} >"$work/play.txt"
printf '%s key down 0x0D\n%s key up 0x0D\n' $retry_frame $((retry_frame + 2)) \
  $((retry_frame + 30)) $((retry_frame + 32)) >"$work/keys.txt"
"$exe" -novid -fixedstep -frames=$page_frame -exec="$work/play.txt" -input="$work/keys.txt" -shot="$work/page.png" \
  >"$work/page" 2>&1 || { echo "FAIL: the page run's exit code"; cat "$work/page"; fail=1; }
for run in a b; do
  "$exe" -novid -fixedstep -frames=1700 -exec="$work/play.txt" -input="$work/keys.txt" \
    >"$work/$run" 2>&1 || { echo "FAIL: run $run exit code"; cat "$work/$run"; fail=1; }
  grep -E '^Game flow: (state [0-9]|loading)|^Corvane.TraceCombat: death of 6002 |^Corvane.Test.ListCharacters: character 6002 team ' \
    "$work/$run" | uniq >"$work/flow_$run"
done
cmp -s "$work/flow_a" "$work/flow_b" || { echo "FAIL: two runs differ"; diff "$work/flow_a" "$work/flow_b"; fail=1; }
# The soldiers' fire kills the player in the running level (state 8); the
# level ends (11) with his body dead behind the page; the restart (9, 10)
# loads the level again and plays it (8) with the player alive.
sed -E 's/^(Corvane.TraceCombat: death of 6002 by 600[0-3]) .*/\1/; s/ team .* health / health /' "$work/flow_a" \
  >"$work/road_a"
cat >"$work/want_road" <<'LINES'
Game flow: loading Envs/Sample\Sample.pc
Game flow: state 0
Game flow: state 1
Game flow: state 3
Game flow: state 4
Game flow: state 6
Game flow: state 7
Game flow: state 8
Corvane.TraceCombat: death of 6002 by 600
Game flow: state 11
Corvane.Test.ListCharacters: character 6002 health 0.0 dead player
Game flow: state 9
Game flow: state 10
Game flow: state 4
Game flow: state 6
Game flow: state 7
Game flow: state 8
Corvane.Test.ListCharacters: character 6002 health 80.0 alive player
LINES
sed -i -E 's/^(Corvane.TraceCombat: death of 6002 by 600)[0-3]$/\1/' "$work/road_a"
cmp -s "$work/want_road" "$work/road_a" || { echo "FAIL: the lost level's road"; diff "$work/want_road" "$work/road_a"; fail=1; }
# The page waits for the player: nothing restarted by frame 1100, nor
# after Return on retry alone (the restart box asks first).
grep -q '^Game flow: state 11' "$work/page" || { echo "FAIL: the level did not end by the page's frame"; fail=1; }
grep -q '^Game flow: state 9' "$work/page" && { echo "FAIL: the level restarted before the player's choice"; fail=1; }
printf '%s key down 0x0D\n%s key up 0x0D\n' $retry_frame $((retry_frame + 2)) >"$work/retry_only.txt"
"$exe" -novid -fixedstep -frames=1400 -exec="$work/play.txt" -input="$work/retry_only.txt" >"$work/once" 2>&1 ||
  { echo "FAIL: the retry-only run's exit code"; fail=1; }
grep -q '^Game flow: state 9' "$work/once" && { echo "FAIL: the retry restarted without the box's Yes"; fail=1; }
# The title "MISSION FAILED" lit in the page's frame, over the black of
# the faded game.
red() { "$probe" "$1" 365 305 780 345 mean | cut -d' ' -f3; }
[ "$(red "$work/page.png")" -ge 40 ] || { echo "FAIL: the page's title is not lit ($(red "$work/page.png"))"; fail=1; }
# No checkpoint was taken: the page does not offer one (the line below the
# retry stays dark; tests/game_over_checkpoint_test.sh lights it).
[ "$("$probe" "$work/page.png" 365 600 870 645 mean | cut -d' ' -f3)" -le 5 ] ||
  { echo "FAIL: the page offers a checkpoint that was never taken"; fail=1; }
[ $fail -eq 0 ] && echo "game over: the player shot dead ends the level on its page; retry plays it again"
exit $fail
