#!/usr/bin/env bash
# End-to-end run of the store statistics and the leaderboard browser: the
# program ($1) on the sample game root ($2) with the stand-in's settings
# file signing a user in and seeding the deathmatch board. The statistics
# arrive ("Corvane.Stats.IsInitComplete" prints 1), the browser reads the
# board a frame at a time: its entry count, the first row's name, rank and
# score, the user found on the board; a board past the last is refused.
# Exits 0 and the same run twice prints the same lines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" stats
export QUILLFEN_INSTANCE=7
settings="$work/store_settings.txt"
{
  printf 'client_id=10000000000000017\nclient_secret=%s\npersona=Wren\nuser_id=4200\n' \
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
  printf 'board=DAZ_CORVANE_LB_DEATHMATCH_MP,5001,1200,Ash\n'
  printf 'board=DAZ_CORVANE_LB_DEATHMATCH_MP,5002,700,Birch\n'
  printf 'board=DAZ_CORVANE_LB_DEATHMATCH_MP,4207,950\n'
} >"$settings"
{
  wait_lines 30 "the statistics arrive"
  printf 'Corvane.Stats.IsInitComplete\n'
  printf 'Network.Leaderboards.Init\n'
  printf 'Network.Leaderboards.SetCurrent 8\n'
  for i in 1 2 3 4 5 6; do printf 'Network.Leaderboards.Update\n'; done
  printf 'Network.Leaderboards.NumEntries\n'
  printf 'Network.Leaderboards.Name 0\n'
  printf 'Network.Leaderboards.Rank 1\n'
  printf 'Network.Leaderboards.Col0 1\n'
  printf 'Network.Leaderboards.Name 2\n'
  printf 'Network.Leaderboards.FindLoggedInUser\n'
  for i in 1 2 3 4 5 6; do printf 'Network.Leaderboards.Update\n'; done
  printf 'Network.Leaderboards.LoggedInUserVis 1\n'
  printf 'Network.Leaderboards.LoggedInUserNotFound\n'
  printf 'Network.Leaderboards.SetCurrent 12\n'
  printf 'Network.Leaderboards.Shutdown\n'
} >"$work/lines.txt"
run() {
  "$exe" -novid -fixedstep -frames=80 -exec="$work/lines.txt" >"$1" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$1"; fail=1; }
}
QUILLFEN_STORE_SETTINGS="$settings" run "$work/out"
need '^Store: signed in as Wren-7$' "$work/out" "the sign-in"
# The console echoes each line; the answers follow their lines.
after() { grep -A1 -x -- "> $1" "$work/out" | sed -n "${2}p"; }
[ "$(after 'Corvane.Stats.IsInitComplete' 2)" = "1" ] || { echo "FAIL: stats not complete"; cat "$work/out"; fail=1; }
[ "$(after 'Network.Leaderboards.NumEntries' 2)" = "3" ] || { echo "FAIL: entry count"; cat "$work/out"; fail=1; }
[ "$(after 'Network.Leaderboards.Name 0' 2)" = "Ash" ] || { echo "FAIL: row 0's name"; cat "$work/out"; fail=1; }
[ "$(after 'Network.Leaderboards.Rank 1' 2)" = "2" ] || { echo "FAIL: row 1's rank"; cat "$work/out"; fail=1; }
[ "$(after 'Network.Leaderboards.Col0 1' 2)" = "950" ] || { echo "FAIL: row 1's score"; cat "$work/out"; fail=1; }
[ "$(after 'Network.Leaderboards.Name 2' 2)" = "Birch" ] || { echo "FAIL: row 2's name"; cat "$work/out"; fail=1; }
[ "$(after 'Network.Leaderboards.LoggedInUserVis 1' 2)" = "1" ] || { echo "FAIL: the user's row"; cat "$work/out"; fail=1; }
[ "$(after 'Network.Leaderboards.LoggedInUserNotFound' 2)" = "0" ] || { echo "FAIL: user not found"; cat "$work/out"; fail=1; }
QUILLFEN_STORE_SETTINGS="$settings" run "$work/again"
same() { grep -v '^Run summary\|^Stage times\|^Task system' "$1"; }
[ "$(same "$work/out")" = "$(same "$work/again")" ] ||
  { echo "FAIL: two runs differ"; diff <(same "$work/out") <(same "$work/again"); fail=1; }
exit "$fail"
