#!/usr/bin/env bash
# End-to-end run of the single-player road: the program ($1) on the sample
# game root made by the sample-data generator ($2), walked by keys from the
# start page to the sample level. Return presses the start page's button
# (state 4, the boot checks) and the first start's brightness page (state 5,
# the main menu); Down twice and Return press the main menu's third button,
# which opens the campaign page; Return on its first button (a new game at
# the first campaign level) opens the difficulty page with the stored
# difficulty focused, and Return there chooses it and starts the level: the
# game loads "envs\Sample\Sample.pc" and plays. Runs cut at the main menu,
# the campaign page and the difficulty page write frames in which the probe
# ($3) finds the pages' button captions lit over the dark scene. Two walks
# print the same lines; a third, on the profile they saved, is asked on the
# message-box page before the new game.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" campaign
{
  echo "Frontend.TraceStates 1"
  echo "Core.TraceGameFlow 1"
} >"$work/walk.txt"
printf '%s\n' "390 key down 0x0D" "392 key up 0x0D" "420 key down 0x0D" "422 key up 0x0D" \
  "490 key down 0x28" "492 key up 0x28" "496 key down 0x28" "498 key up 0x28" "502 key down 0x0D" "504 key up 0x0D" \
  "530 key down 0x0D" "532 key up 0x0D" "560 key down 0x0D" "562 key up 0x0D" >"$work/keys.txt"
for run in a b; do
  rm -rf "$QUILLFEN_USER_ROOT" && mkdir -p "$QUILLFEN_USER_ROOT"
  (cd "$work" && "$exe" -novid -fixedstep -frames=760 -exec="$work/walk.txt" -input="$work/keys.txt") \
    >"$work/walk_$run" 2>"$work/walk_err_$run"
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of walk $run"; cat "$work/walk_$run" "$work/walk_err_$run"; fail=1; }
done
grep -E "^FrontEnd: state|^Game flow: (mode|loading|state 8)" "$work/walk_a" | grep -v "mode 3" >"$work/lines"
cat >"$work/want" <<'LINES'
Game flow: mode 0 (start-up loading)
FrontEnd: state 0
Game flow: mode 4 (front end)
FrontEnd: state 1
FrontEnd: state 3
FrontEnd: state 4
FrontEnd: state 5
Game flow: mode 1 (in game)
Game flow: loading envs\Sample\Sample.pc
Game flow: state 8
LINES
cmp -s "$work/want" "$work/lines" || {
  echo "FAIL: the walk's lines differ"
  diff "$work/want" "$work/lines"
  cat "$work/walk_a"
  fail=1
}
grep -q "^FrontEnd: transition singleplayer-difficulty" "$work/walk_a" ||
  { echo "FAIL: the new game did not move on to the difficulty page"; fail=1; }
grep -q "could not load\|is in no level list" "$work/walk_a" && { echo "FAIL: a file or the level is missing"; fail=1; }
for run in a b; do grep -v "^Run summary\|^Stage times\|^Task system" "$work/walk_$run" >"$work/same_$run"; done
cmp -s "$work/same_a" "$work/same_b" || { echo "FAIL: two walks printed different lines"; diff "$work/same_a" "$work/same_b"; fail=1; }
# The profile that walk saved has a campaign started: the same walk now
# asks on the message-box page (9b39ac64) before a new game, and Return on
# its Yes button (d431dc8c) goes on to the difficulty page and the level.
{ cat "$work/keys.txt"; printf '%s\n' "590 key down 0x0D" "592 key up 0x0D"; } >"$work/keys_again.txt"
{ cat "$work/walk.txt"; echo "GUIMenu.Trace 1"; } >"$work/walk_again.txt"
(cd "$work" && "$exe" -novid -fixedstep -frames=820 -exec="$work/walk_again.txt" -input="$work/keys_again.txt") \
  >"$work/again" 2>&1 || { echo "FAIL: the second walk"; cat "$work/again"; fail=1; }
sed -n '/widget 74f4b6be pressed/,/^Game flow: loading/p' "$work/again" |
  grep -E "^GUIMenu: (page 9b39ac64 opened|widget d431dc8c pressed|page dd627df8 opened)|^Game flow: (mode 1|loading)" >"$work/again_lines"
cat >"$work/want_again" <<'LINES'
GUIMenu: page 9b39ac64 opened
GUIMenu: widget d431dc8c pressed (10)
GUIMenu: page dd627df8 opened
Game flow: mode 1 (in game)
Game flow: loading envs\Sample\Sample.pc
LINES
cmp -s "$work/want_again" "$work/again_lines" || {
  echo "FAIL: a new game over a started campaign was not asked first"
  diff "$work/want_again" "$work/again_lines"
  cat "$work/again"
  fail=1
}
# The pages in their frames: each run stops on a page and its button's
# caption (design x 440..667, 1.5 pixels a unit) is lit beside the dark sky.
shot() {
  rm -rf "$QUILLFEN_USER_ROOT" && mkdir -p "$QUILLFEN_USER_ROOT"
  (cd "$work" && "$exe" -novid -fixedstep -frames="$1" -input="$work/keys.txt" -shot="$work/$2.png") \
    >"$work/$2_out" 2>&1 || { echo "FAIL: the run to the $2 page"; cat "$work/$2_out"; fail=1; }
}
lum() { "$probe" "$work/$1.png" "$2" "$3" "$4" "$5" mean | awk '{ print $3 + $4 + $5 }'; }
lit() {
  local page="$1" top="$2" what="$3"
  local text sky
  text=$(lum "$page" 660 "$top" 1000 $((top + 90)))
  sky=$(lum "$page" 100 "$top" 400 $((top + 90)))
  [ "$sky" -lt 200 ] || { echo "FAIL: the sky beside $what is lit ($sky)"; fail=1; }
  [ "$text" -gt $((sky + 30)) ] || { echo "FAIL: $what is not lit ($text against $sky)"; fail=1; }
}
shot 486 main
shot 525 campaign
shot 555 difficulty
lit main 750 "the main menu's campaign button"
lit campaign 450 "the campaign page's new-game button"
lit difficulty 540 "the difficulty page's medium button"
[ $fail -eq 0 ] && echo "front end: start, brightness, main menu, campaign and difficulty pages walked by keys into the sample level; the buttons lit"
exit $fail
