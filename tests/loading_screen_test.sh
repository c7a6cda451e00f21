#!/usr/bin/env bash
# End-to-end run of the loading screen on the sample level: the program
# ($1) on the sample game root made by the sample-data generator ($2), its
# frame probed by the PNG probe ($3).
# - A run started by "Core.StartGame Sample\Sample" and cut during the load
#   shows the loading page: its objective line (the level's "oinf" chunk,
#   "Gather the crates (0 / 3)") and its hint line are lit over black.
# - The page's commands print the hint the tactical difficulty names, the
#   remaining item points of
#   the built-in loadout (a budget of 2, one grenade chosen) and the first
#   objective; the loadout is confirmed by the page and the level plays.
# - Two runs print the same lines and probe the same frame.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" loading
# The page's lines (80..1200 x 120..160 and 560..600 of 1280 x 720) in the
# 1920 x 1080 frame, and the black between them.
objective() { "$probe" "$1" 120 180 1800 240 | cut -d' ' -f3; }
hint() { "$probe" "$1" 120 840 1800 900 | cut -d' ' -f3; }
between() { "$probe" "$1" 120 400 1800 700 mean | cut -d' ' -f3-; }
lines() { grep -A1 -E '^> Frontend\.LoadingScreen' "$1" | grep -v -E '^--'; }

{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  printf 'Frontend.LoadingScreen.Map.DisplayObjectiveText 0\n'
  printf 'Frontend.LoadingScreen.Loadout.PopulateRemaingItemCount 0\n'
  printf 'Frontend.LoadingScreen.PopulateHintText\n'
  printf 'Frontend.LoadingScreen.Loadout.ConfirmedLoadout\n'
} >"$work/load.txt"
for run in a b; do
  "$exe" -novid -fixedstep -frames=402 -exec="$work/load.txt" -shot="$work/load_$run.png" >"$work/load_$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: load run $run exit code"; cat "$work/load_$run"; fail=1; }
  lines "$work/load_$run" >"$work/lines_$run"
done
cat >"$work/want" <<'LINES'
> Frontend.LoadingScreen.Map.DisplayObjectiveText 0
Gather the crates (0 / 3)
> Frontend.LoadingScreen.Loadout.PopulateRemaingItemCount 0
1
> Frontend.LoadingScreen.PopulateHintText
Crouch behind the crates
LINES
head -6 "$work/lines_a" | cmp -s - "$work/want" ||
  { echo "FAIL: the loading page's commands"; cat "$work/lines_a"; fail=1; }
cmp -s "$work/lines_a" "$work/lines_b" || { echo "FAIL: two runs printed different lines"; fail=1; }
for run in a b; do
  [ "$(objective "$work/load_$run.png")" -gt 2000 ] ||
    { echo "FAIL: run $run: the objective line is not lit ($(objective "$work/load_$run.png"))"; fail=1; }
  [ "$(hint "$work/load_$run.png")" -gt 2000 ] ||
    { echo "FAIL: run $run: the hint line is not lit ($(hint "$work/load_$run.png"))"; fail=1; }
  [ "$(between "$work/load_$run.png")" = "0 0 0" ] || { echo "FAIL: run $run: the page is not over black"; fail=1; }
done
cmp -s "$work/load_a.png" "$work/load_b.png" || { echo "FAIL: two runs drew different frames"; fail=1; }

# The page confirms the built-in loadout and the level goes on to play.
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 130 "the level loads and plays"
  printf 'Frontend.LoadingScreen.Loadout.ConfirmedLoadout\nFrontend.LoadingScreen.PopulateHintText\n'
} >"$work/play.txt"
"$exe" -novid -fixedstep -frames=560 -exec="$work/play.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: play run exit code"; cat "$work/play"; fail=1; }
need 'Run summary: 560 frames run, [1-9]' "$work/play" "the level plays after the loading page"
printf '> Frontend.LoadingScreen.Loadout.ConfirmedLoadout\n0\n> Frontend.LoadingScreen.PopulateHintText\n\n' >"$work/want_play"
lines "$work/play" | cmp -s - "$work/want_play" ||
  { echo "FAIL: the level's start keeps the loading page's state"; lines "$work/play"; fail=1; }
exit $fail
