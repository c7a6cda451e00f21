#!/usr/bin/env bash
# End-to-end run of the menu manager: the program ($1) on the sample game
# root made by the sample-data generator ($2) loads the page "sample" from
# the common menu file at start-up. "GUIMenu.OpenPage sample" lists it; under
# the GUI trace the page is opened at the end of the next pass, updated in
# the pass after and drawn once updated, and "GUIMenu.FocusedPage" then gives
# its id (the NameHash of "sample", 0xC9C775AA, as a signed int). An unknown
# name opens nothing. In play, the page opened by the console takes the
# menu input: Escape is its back input, so the page goes back, and since it
# closes on going back, the closing message closes it: its deinit command
# prints the active widget, its back command whether going back is allowed,
# and it leaves the open pages. Two runs print the same lines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" gui
{
  echo "GUIMenu.Trace 1"
  wait_lines 3 "start-up frames"
  echo "GUIMenu.OpenPage nosuchpage"
  echo "GUIMenu.OpenPage sample"
  wait_lines 3 "opened, updated, drawn"
  echo "GUIMenu.FocusedPage"
} >"$work/exec.txt"
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=10 -exec="$work/exec.txt") >"$work/out_$run" 2>"$work/err_$run"
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of run $run"; cat "$work/out_$run" "$work/err_$run"; fail=1; }
  grep -E "^GUIMenu" "$work/out_$run" >"$work/gui_$run"
done
cat >"$work/want" <<'LINES'
GUIMenu.OpenPage: no page named 'nosuchpage' is loaded
GUIMenu: page c9c775aa opened
GUIMenu: page c9c775aa updated
GUIMenu: page c9c775aa drawn
GUIMenu.FocusedPage: -909675094
LINES
cmp -s "$work/want" "$work/gui_a" || { echo "FAIL: the GUI lines differ"; diff "$work/want" "$work/gui_a"; cat "$work/out_a"; fail=1; }
# The run summary's timings are the machine's own.
for run in a b; do grep -v "^Run summary\|^Stage times\|^Task system" "$work/out_$run" >"$work/same_$run"; done
cmp -s "$work/same_a" "$work/same_b" || { echo "FAIL: two runs printed different lines"; diff "$work/same_a" "$work/same_b"; fail=1; }
# In play: the front end's start page is up at the title; the level
# starts, the page opens, Escape goes back from it.
{
  echo "GUIMenu.Trace 1"
  wait_lines 399 "start-up frames"
  echo 'Core.StartGame Sample\Sample'
  wait_lines 120 "the level loads and plays"
  echo "GUIMenu.OpenPage sample"
  wait_lines 5 "opened, updated, drawn"
  echo "GUIMenu.FocusedPage"
} >"$work/play.txt"
printf '532 key down 0x1B\n534 key up 0x1B\n' >"$work/keys.txt"
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=560 -exec="$work/play.txt" -input="$work/keys.txt") \
    >"$work/play_$run" 2>"$work/play_err_$run"
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of play run $run"; cat "$work/play_$run" "$work/play_err_$run"; fail=1; }
  grep -E "^GUIMenu" "$work/play_$run" >"$work/play_gui_$run"
done
# The front end's start page at the title; the level's loading page
# (c7cf6a8) while it loads; in the level the player's body opens the
# in-game "hud" page (194f7) first, whose item list (10c4215b) fills and
# selects its one row.
cat >"$work/want_play" <<'LINES'
GUIMenu: page 42f0e8a4 opened
GUIMenu: widget 3a7aeb9 focused (0)
GUIMenu: page 42f0e8a4 updated
GUIMenu: page 42f0e8a4 drawn
GUIMenu: page c7cf6a8 opened
GUIMenu: page c7cf6a8 updated
GUIMenu: page c7cf6a8 drawn
GUIMenu: page c7cf6a8 closed
GUIMenu: page 194f7 opened
GUIMenu: widget 10c4215b populated (1)
GUIMenu: widget 10c4215b selected (0)
GUIMenu: page 194f7 updated
GUIMenu: page 194f7 drawn
GUIMenu: page c9c775aa opened
GUIMenu: page c9c775aa updated
GUIMenu: page c9c775aa drawn
GUIMenu.FocusedPage: -909675094
GUIMenu.ActiveWidget: 0
GUIMenu.AllowBack: true
GUIMenu: page c9c775aa closed
LINES
cmp -s "$work/want_play" "$work/play_gui_a" || { echo "FAIL: the GUI lines in play differ"; diff "$work/want_play" "$work/play_gui_a"; cat "$work/play_a"; fail=1; }
for run in a b; do grep -v "^Run summary\|^Stage times\|^Task system" "$work/play_$run" >"$work/play_same_$run"; done
cmp -s "$work/play_same_a" "$work/play_same_b" || { echo "FAIL: two play runs printed different lines"; diff "$work/play_same_a" "$work/play_same_b"; fail=1; }
[ $fail -eq 0 ] && echo "gui pages: opened, updated, drawn and focused; Escape goes back and closes the page"
exit $fail
