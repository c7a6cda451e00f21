#!/usr/bin/env bash
# End-to-end run of a search place on the sample level: the program ($1) on
# the sample game root made by the sample-data generator ($2), its shots
# read by the PNG probe ($3). The player stands in the search place behind
# him (7891, 1 s) and holds the search key (V): the HUD's search bar shows
# and fills ("Qel.HUD.DisplaySearchProgressBar", "Qel.HUD.SearchProgress")
# and the "hud" page's bar is lit; when the search completes the bar goes,
# the player carries the part ("Qel.HUD.CarryingPart") and the part
# collected message shows, then times out. Let go early, the bar goes and
# nothing is carried. Two runs alike.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hudsearch
show() { printf 'Qel.HUD.DisplaySearchProgressBar\nQel.HUD.SearchProgress\nQel.HUD.CarryingPart\nQel.HUD.DisplayPartCollectedMessage\n'; }
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 240 "the level loads and plays"
  printf 'Corvane.Test.PlaceCharacter 6002 -5 0 -2\n'
  wait_lines 109 "the search key held half the search"
  show
  wait_lines 46 "the search completes"
  show
  wait_lines 300 "the message times out"
  printf 'Qel.HUD.DisplayPartCollectedMessage\n'
} >"$work/play.txt"
printf '%s\n' '720 key down 0x56' '840 key up 0x56' >"$work/keys.txt"
printf '%s\n' '720 key down 0x56' '740 key up 0x56' >"$work/short.txt"
answers() { grep -A1 -E '^> Qel\.HUD' "$1" | grep -v -E '^(--|> )'; }
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=1150 -exec="$work/play.txt" -input="$work/keys.txt" \
    -shot="$work/after_$run.png") >"$work/play_$run" 2>&1 || { echo "FAIL: exit code of run $run"; cat "$work/play_$run"; fail=1; }
done
(cd "$work" && "$exe" -novid -fixedstep -frames=760 -exec="$work/play.txt" -input="$work/keys.txt" \
  -shot="$work/searching.png") >"$work/cut" 2>&1 || { echo "FAIL: exit code of the cut run"; fail=1; }
(cd "$work" && "$exe" -novid -fixedstep -frames=850 -exec="$work/play.txt" -input="$work/short.txt") >"$work/short" 2>&1 ||
  { echo "FAIL: exit code of the short run"; fail=1; }
answers "$work/play_a" >"$work/got"
cat >"$work/want" <<'LINES'
Qel.HUD.DisplaySearchProgressBar: true
Qel.HUD.SearchProgress: 0.500001
Qel.HUD.CarryingPart: false
Qel.HUD.DisplayPartCollectedMessage: false
Qel.HUD.DisplaySearchProgressBar: false
Qel.HUD.SearchProgress: 0.000000
Qel.HUD.CarryingPart: true
Qel.HUD.DisplayPartCollectedMessage: true
Qel.HUD.DisplayPartCollectedMessage: false
LINES
cmp -s "$work/want" "$work/got" || { echo "FAIL: the search in play"; diff "$work/want" "$work/got"; fail=1; }
answers "$work/play_b" | cmp -s "$work/got" - || { echo "FAIL: two runs differ"; answers "$work/play_b" | diff "$work/got" -; fail=1; }
# Let go after a third of a second: the bar went and nothing is carried.
answers "$work/short" | sed -n '5,7p' >"$work/got_short"
printf '%s\n' 'Qel.HUD.DisplaySearchProgressBar: false' 'Qel.HUD.SearchProgress: 0.000000' 'Qel.HUD.CarryingPart: false' \
  >"$work/want_short"
cmp -s "$work/want_short" "$work/got_short" || { echo "FAIL: the search let go early"; diff "$work/want_short" "$work/got_short"; fail=1; }
# The search bar (1100..1240 x 260..280 of 1280 x 720, inside) lit while
# searching, dark after.
bar() { "$probe" "$1" 1665 395 1845 415 mean | cut -d' ' -f3-; }
# The bar is red (0xFFC02020 as the frame shows it).
[ "$(bar "$work/searching.png")" = "225 99 99" ] || { echo "FAIL: the search bar is not lit ($(bar "$work/searching.png"))"; fail=1; }
[ "$(bar "$work/after_a.png")" != "225 99 99" ] || { echo "FAIL: the search bar is lit after the search"; fail=1; }
exit $fail
