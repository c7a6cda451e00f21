#!/usr/bin/env bash
# End-to-end run of a kill and a corpse search: the program ($1) on the
# sample game root made by the sample-data generator ($2) starts the sample
# level, one of its soldiers is killed through the test hook, and the
# player's body searches the corpse once; a second search is not offered.
# The search finds nothing: its info prompt (55) is the text the "hud"
# page's info element prints by its render command, lit in the last frame
# (probed by $3); two runs print the same prompt lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" corpse
{
  printf 'Core.TraceGameFlow 1\n'
  for i in $(seq 1 400); do printf '\\\\ start-up waits\n'; done
  printf 'Core.StartGame Sample\\Sample\n'
  for i in $(seq 1 220); do printf '\\\\ the level loads and its HUD comes up\n'; done
  printf 'Corvane.Test.KillCharacter 6000\n'
  printf 'Corvane.Test.SearchCorpse 6002 6000\n'
  printf 'Corvane.Test.SearchCorpse 6002 6000\n'
  printf 'Corvane.Test.SearchCorpse 6002 6001\n'
  printf 'Corvane.HUDPrompt.RenderInfoPrompt\nCorvane.HUDPrompt.CurrentPriorityTutorialPromptID\n'
} >"$work/kill.txt"
for run in b kill; do
  "$exe" -novid -fixedstep -frames=700 -exec="$work/kill.txt" -shot="$work/$run.png" >"$work/$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run $run exit code"; cat "$work/$run"; fail=1; }
done
prompts() { grep -A1 '^> Corvane.HUDPrompt' "$1" | grep -v -E '^(--|> )'; }
printf 'NOTHING FOUND\nCorvane.HUDPrompt.CurrentPriorityTutorialPromptID: -1\n' >"$work/want"
prompts "$work/kill" | cmp -s - "$work/want" || { echo "FAIL: the search's info prompt"; prompts "$work/kill"; fail=1; }
prompts "$work/b" | cmp -s - "$work/want" || { echo "FAIL: two runs differ"; prompts "$work/b"; fail=1; }
# The prompt's letters (page 440..840 x 560..620, 1.5 times in the frame)
# against the body behind them just below.
red() { "$probe" "$work/kill.png" "$@" mean | cut -d' ' -f3; }
text=$(red 662 845 800 880)
below=$(red 662 890 800 925)
[ "$text" -gt $((below + 40)) ] || { echo "FAIL: the info prompt is not lit (text $text, below $below)"; fail=1; }
need "Game flow: playing frame 10" "$work/kill" "the level was not played"
need "Corvane.Test.KillCharacter: character 6000 health 0.0, body dead" "$work/kill" "soldier 6000 not killed"
[ "$(grep -c 'Corvane.Test.SearchCorpse: corpse 6000 searched by 6002 (marked)' "$work/kill")" -eq 1 ] ||
  { echo "FAIL: the corpse was not searched exactly once"; grep 'Corvane.Test' "$work/kill"; fail=1; }
need "Corvane.Test.SearchCorpse: corpse 6000 not offered (searched)" "$work/kill" "a searched corpse was offered again"
need "Corvane.Test.SearchCorpse: corpse 6001 not offered (alive)" "$work/kill" "a living soldier was offered"
exit $fail
