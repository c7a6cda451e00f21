#!/usr/bin/env bash
# End-to-end runs of the sample level's objectives as the HUD follows them
# and as the level's own script fails them: the program ($1) on the sample
# game root made by the sample-data generator ($2), its frames probed by
# the PNG probe ($3).
# - The HUD's current objective: "Gather the crates" (primary, number 0)
#   while it runs; once the walk of the yard gathers the three crates,
#   "Leave the yard" (primary, number 1) takes its place and its
#   information shows again.
# - The failure: the player walks out of the yard's exit before gathering
#   the crates. The early-exit trigger fails "Gather the crates", whose
#   failure ends the level lost: the game-over page shows the failure's text
#   over the faded game; Return on retry and on the box's Yes play the level
#   again with the objective ready and nothing counted. Two runs alike.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" objfail
docs="$(cd "$(dirname "$0")/../docs" && pwd)"
# The HUD's objective before and after the crates.
{
  wait_lines 398 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 150 "the level plays"
  printf 'Corvane.Test.HudObjective\n'
  wait_lines 320 "the walk of the yard gathers the crates"
  printf 'Objective.GetText 0\nCorvane.Test.HudObjective\n'
} >"$work/current.txt"
grep '^[0-9]' "$docs/level_playthrough_keys.txt" | head -12 >"$work/walk.txt"
"$exe" -novid -fixedstep -frames=900 -exec="$work/current.txt" -input="$work/walk.txt" >"$work/current" 2>&1 ||
  { echo "FAIL: the walk's exit code"; cat "$work/current"; fail=1; }
grep -E '^Corvane.Test.HudObjective:|^Gather the crates \(3' "$work/current" >"$work/current_lines"
cat >"$work/want_current" <<'LINES'
Corvane.Test.HudObjective: current 5300, number 0, state 1, primary, information shown
Gather the crates (3 / 3)
Corvane.Test.HudObjective: current 5301, number 1, state 1, primary, information shown
LINES
cmp -s "$work/want_current" "$work/current_lines" ||
  { echo "FAIL: the HUD's current objective"; diff "$work/want_current" "$work/current_lines"; fail=1; }
# The failure: the player placed west of the exit walks east (D) out of
# the yard with no crate gathered.
{
  printf 'Core.TraceGameFlow 1\nCorvane.TraceTriggers 1\n'
  wait_lines 397 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 150 "the level plays"
  printf 'Corvane.Test.PlaceCharacter 6002 1.5 0 6.5\n'
  wait_lines 150 "the player walks out of the yard"
  printf 'Objective.IsFailed 0\n'
  wait_lines 850 "the level ends lost; retry, yes; the level loads and plays again"
  printf 'Objective.IsReady 0\nObjective.GetText 0\n'
} >"$work/fail.txt"
printf '%s\n' "560 key down 68" "660 key up 68" "1020 key down 0x0D" "1022 key up 0x0D" "1050 key down 0x0D" \
  "1052 key up 0x0D" >"$work/keys.txt"
"$exe" -novid -fixedstep -frames=1000 -exec="$work/fail.txt" -input="$work/keys.txt" -shot="$work/page.png" \
  >"$work/page" 2>&1 || { echo "FAIL: the page run's exit code"; cat "$work/page"; fail=1; }
for run in a b; do
  "$exe" -novid -fixedstep -frames=1560 -exec="$work/fail.txt" -input="$work/keys.txt" >"$work/$run" 2>&1 ||
    { echo "FAIL: run $run exit code"; cat "$work/$run"; fail=1; }
  grep -E '^Game flow: (state [0-9]|loading)|volume trigger 832[02] fires|^> Objective|^[01]$|^Gather the crates' \
    "$work/$run" | uniq >"$work/flow_$run"
done
cmp -s "$work/flow_a" "$work/flow_b" || { echo "FAIL: two runs differ"; diff "$work/flow_a" "$work/flow_b"; fail=1; }
cat >"$work/want_road" <<'LINES'
Game flow: loading Envs/Sample\Sample.pc
Game flow: state 0
Game flow: state 1
Game flow: state 3
Game flow: state 4
Game flow: state 6
Game flow: state 7
Game flow: state 8
Corvane.TraceTriggers: volume trigger 8322 fires its event links (6002 inside)
> Objective.IsFailed 0
1
Game flow: state 11
Game flow: state 9
Game flow: state 10
Game flow: state 4
Game flow: state 6
Game flow: state 7
Game flow: state 8
> Objective.IsReady 0
1
> Objective.GetText 0
Gather the crates (0 / 3)
LINES
cmp -s "$work/want_road" "$work/flow_a" || { echo "FAIL: the failed level's road"; diff "$work/want_road" "$work/flow_a"; fail=1; }
# The page waits for the player with the failure's text under its title.
grep -q '^Game flow: state 11' "$work/page" || { echo "FAIL: the level did not end by the page's frame"; fail=1; }
grep -q '^Game flow: state 9' "$work/page" && { echo "FAIL: the level restarted before the player's choice"; fail=1; }
red() { "$probe" "$work/page.png" "$1" "$2" "$3" "$4" mean | cut -d' ' -f3; }
[ "$(red 365 305 780 345)" -ge 40 ] || { echo "FAIL: the page's title is not lit"; fail=1; }
[ "$(red 365 420 1080 460)" -ge 40 ] || { echo "FAIL: the failure's text is not lit ($(red 365 420 1080 460))"; fail=1; }
[ $fail -eq 0 ] && echo "objectives: the HUD follows the running primary; leaving the crates fails the level on its page"
exit $fail
