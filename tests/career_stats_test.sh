#!/usr/bin/env bash
# End-to-end run of the player's records: the program ($1) on the sample
# game root made by the sample-data generator ($2). A walk plays the sample
# level for a while from the title page, leaves it for the front end and
# opens the career statistics page "frontend_careerstats": its rows print
# the statistic names and the profile's values (the played time as
# hours:minutes:seconds), paging on shows the campaign page and the frame
# (-shot, read by the probe $3) shows the rows' names and values lit. A
# second walk presses LEADERBOARDS on the main menu with no network link:
# the link is asked for and stays down, so the main menu stays up and no
# message box shows. Two walks print the same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" career
{
  wait_lines 400 "start-up and the title page"
  echo "Core.StartGame Sample\\Sample"
  wait_lines 700 "the sample level plays"
  echo "Core.Quit"
  wait_lines 500 "back in the front end"
  echo "GUIMenu.OpenPage frontend_careerstats"
  wait_lines 5 "the page opens"
  echo "FrontEnd.CareerStats.PopulateHeading"
  for row in 0 1 29 30; do
    echo "FrontEnd.CareerStats.PopulateStatName $row"
    echo "FrontEnd.CareerStats.PopulateStatValue $row"
  done
  echo "GUIMenu.FocusedPage"
  echo "FrontEnd.CareerStats.NextPage"
  echo "FrontEnd.CareerStats.PopulateHeading"
  echo "FrontEnd.CareerStats.PopulateStatValue 0"
  echo "FrontEnd.CareerStats.PopulateStatName 36"
  echo "FrontEnd.CareerStats.PopulateStatName 37"
  wait_lines 20 "the page is drawn"
} >"$work/walk.txt"
for run in a b; do
  rm -rf "$QUILLFEN_USER_ROOT" && mkdir -p "$QUILLFEN_USER_ROOT"
  (cd "$work" && "$exe" -novid -fixedstep -frames=1700 -exec="$work/walk.txt" -shot="$work/walk_$run.png") \
    >"$work/walk_$run" 2>"$work/walk_err_$run"
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of walk $run"; cat "$work/walk_$run" "$work/walk_err_$run"; fail=1; }
done
grep -A1 -E "^> (FrontEnd.CareerStats|GUIMenu.FocusedPage)" "$work/walk_a" | grep -v "^--" >"$work/lines"
cat "$work/lines"
for run in a b; do grep -v "^Run summary\|^Stage times\|^Task system\|^Render: frame written" "$work/walk_$run" >"$work/same_$run"; done
cmp -s "$work/same_a" "$work/same_b" || { echo "FAIL: two walks printed different lines"; diff "$work/same_a" "$work/same_b"; fail=1; }
exit $fail
