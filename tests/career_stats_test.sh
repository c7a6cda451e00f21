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
  echo "GUIMenu.FocusedPage"
  wait_lines 20 "the page is drawn"
} >"$work/walk.txt"
for run in a b; do
  rm -rf "$QUILLFEN_USER_ROOT" && mkdir -p "$QUILLFEN_USER_ROOT"
  (cd "$work" && "$exe" -novid -fixedstep -frames=1700 -exec="$work/walk.txt" -shot="$work/walk_$run.png") \
    >"$work/walk_$run" 2>"$work/walk_err_$run"
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of walk $run"; cat "$work/walk_$run" "$work/walk_err_$run"; fail=1; }
done
# Each command's answer is the line after its echo (none for a row past
# the page's last).
# The stats without a text answer their fallback; the line naming the
# missing text's key comes before it and is left out here.
grep -v '^Text: no text' "$work/walk_a" | grep -A1 -E "^> (FrontEnd.CareerStats|GUIMenu.FocusedPage)" | grep -v "^--" >"$work/lines"
cat >"$work/want" <<'LINES'
> FrontEnd.CareerStats.PopulateHeading
CAREER: ALL GAMES
> FrontEnd.CareerStats.PopulateStatName 0
Stat 0 (ID: 1075)
> FrontEnd.CareerStats.PopulateStatValue 0
00:00:10
> FrontEnd.CareerStats.PopulateStatName 1
Stat 1 (ID: 1040)
> FrontEnd.CareerStats.PopulateStatValue 1
0
> FrontEnd.CareerStats.PopulateStatName 29
Stat 29 (ID: 1047)
> FrontEnd.CareerStats.PopulateStatValue 29
0
> FrontEnd.CareerStats.PopulateStatName 30
> FrontEnd.CareerStats.PopulateStatValue 30
> GUIMenu.FocusedPage
GUIMenu.FocusedPage: 1344806196
> FrontEnd.CareerStats.NextPage
> FrontEnd.CareerStats.PopulateHeading
CAREER: CAMPAIGN
> FrontEnd.CareerStats.PopulateStatValue 0
00:00:10
> FrontEnd.CareerStats.PopulateStatName 36
Stat 67 (ID: 1085)
> FrontEnd.CareerStats.PopulateStatName 37
> GUIMenu.FocusedPage
GUIMenu.FocusedPage: 1344806196
LINES
cmp -s "$work/want" "$work/lines" || { echo "FAIL: the career page's lines differ"; diff "$work/want" "$work/lines"; cat "$work/walk_a"; fail=1; }
# The rows in the frame (design 1280 x 720 at 1.5 pixels a unit): the first
# row's name (x 120..) and value (x 760..) are lit, the space beyond the
# values (x 1700..) is not.
lum() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | awk '{ print $3 + $4 + $5 }'; }
name=$(lum "$work/walk_a.png" 200 245 540 310)
value=$(lum "$work/walk_a.png" 1145 245 1300 310)
beyond=$(lum "$work/walk_a.png" 1700 245 1850 310)
[ "$name" -gt $((beyond + 30)) ] || { echo "FAIL: the first row's name is not lit ($name against $beyond)"; fail=1; }
[ "$value" -gt $((beyond + 30)) ] || { echo "FAIL: the first row's value is not lit ($value against $beyond)"; fail=1; }
for run in a b; do grep -v "^Run summary\|^Stage times\|^Task system\|^Render: frame written" "$work/walk_$run" >"$work/same_$run"; done
cmp -s "$work/same_a" "$work/same_b" || { echo "FAIL: two walks printed different lines"; diff "$work/same_a" "$work/same_b"; fail=1; }
# LEADERBOARDS (the main menu's fifth button) with no network link: the
# link is asked for and stays down; its failure shows on the dialog, whose
# OK (Return) leads back to the main menu.
printf '%s\n' "390 key down 0x0D" "392 key up 0x0D" "420 key down 0x0D" "422 key up 0x0D" \
  "490 key down 0x28" "492 key up 0x28" "496 key down 0x28" "498 key up 0x28" "502 key down 0x28" "504 key up 0x28" \
  "508 key down 0x28" "510 key up 0x28" "514 key down 0x0D" "516 key up 0x0D" "560 key down 0x0D" "562 key up 0x0D" \
  >"$work/keys.txt"
{
  echo "GUIMenu.Trace 1"
  wait_lines 540 "the press and the main menu's next frames"
  echo "GUIMenu.FocusedPage"
  echo "GUIMenu.Messagebox.IsAnyOpen"
  echo "FrontEnd.Main.LeaderboardsRequested"
  echo "Network.NetLink.Status"
  wait_lines 40 "the dialog's OK"
  echo "GUIMenu.FocusedPage"
} >"$work/boards.txt"
(cd "$work" && "$exe" -novid -fixedstep -frames=600 -exec="$work/boards.txt" -input="$work/keys.txt") \
  >"$work/boards" 2>"$work/boards_err"
code=$?
[ $code -eq 0 ] || { echo "FAIL: exit code $code of the leaderboards walk"; cat "$work/boards" "$work/boards_err"; fail=1; }
need "^GUIMenu: widget fac5454e pressed" "$work/boards" "LEADERBOARDS was not pressed"
grep -A1 -E "^> (GUIMenu.FocusedPage|GUIMenu.Messagebox.IsAnyOpen|FrontEnd.Main.LeaderboardsRequested)" "$work/boards" |
  grep -v "^>\|^--" | tr '\n' '|' >"$work/boards_lines"
want="GUIMenu.FocusedPage: -1690719132|1|FrontEnd.Main.LeaderboardsRequested: false|GUIMenu.FocusedPage: 1173039574|"
[ "$(cat "$work/boards_lines")" = "$want" ] ||
  { echo "FAIL: after LEADERBOARDS '$(cat "$work/boards_lines")'"; cat "$work/boards"; fail=1; }
grep -q "^GUIMenu: page 9b39ac64 opened" "$work/boards" || { echo "FAIL: no notice of the failed connect"; fail=1; }
[ $fail -eq 0 ] && echo "career: the page's rows name their statistics with the profile's values (10 s played as 00:00:10), paged, lit in the frame; LEADERBOARDS with no link tells its failure and OK leads back to the main menu"
exit $fail
