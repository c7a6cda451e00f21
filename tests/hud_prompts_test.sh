#!/usr/bin/env bash
# End-to-end run of the HUD's action prompts on the sample level: the
# program ($1) on the sample game root made by the sample-data generator
# ($2), its frames probed by the PNG probe ($3). The player is set down
# south of the interaction trigger beside the start and walks into it (W);
# inside, the trigger offers its prompt "USE", which the "hud" page's action
# prompt prints by its render command and draws (lit in the frame taken
# there); the interact key (E) sets the trigger off and retires the prompt.
# Two runs print the same prompt lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hud_prompts
prompts() { grep -A1 '^> Corvane.HUDPrompt' "$1" | grep -v -E '^(--|> )'; }
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 210 "the level loads and plays"
  printf 'Corvane.HUDPrompt.RenderActionPrompt 0\n'
  printf 'Corvane.Test.PlaceCharacter 6002 -2 0 -4\n'
  wait_lines 140 "the player walks into the trigger"
  printf 'Corvane.HUDPrompt.RenderActionPrompt 0\n'
  wait_lines 100 "the interact key sets the trigger off"
  printf 'Corvane.HUDPrompt.RenderActionPrompt 0\n'
} >"$work/play.txt"
# Frame 700: W for 18 frames; frame 770: E.
printf '700 key down 0x57\n718 key up 0x57\n770 key down 0x45\n774 key up 0x45\n' >"$work/keys.txt"
for run in a b; do
  "$exe" -novid -fixedstep -frames=900 -exec="$work/play.txt" -input="$work/keys.txt" >"$work/$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run $run exit code"; cat "$work/$run"; fail=1; }
done
# Nothing before the walk, "USE" in the trigger, nothing once it went off.
printf '\nUSE\n\n' >"$work/want"
prompts "$work/a" | cmp -s - "$work/want" || { echo "FAIL: the trigger's action prompt"; prompts "$work/a"; fail=1; }
prompts "$work/b" | cmp -s - "$work/want" || { echo "FAIL: two runs differ"; prompts "$work/b"; fail=1; }
# The frame inside the trigger: the prompt's letters (page 440..840 x
# 480..540, 1.5 times in the frame) against the player's body just below.
"$exe" -novid -fixedstep -frames=760 -exec="$work/play.txt" -input="$work/keys.txt" -shot="$work/in.png" \
  >"$work/in" 2>&1 || { echo "FAIL: the frame run's exit code"; cat "$work/in"; fail=1; }
red() { "$probe" "$work/in.png" "$@" mean | cut -d' ' -f3; }
text=$(red 662 725 740 755)
below=$(red 662 790 740 820)
[ "$text" -gt $((below + 40)) ] || { echo "FAIL: the action prompt is not lit (text $text, below $below)"; fail=1; }
exit $fail
