#!/usr/bin/env bash
# End-to-end run of the HUD's flag markers in a capture-the-flag match: the
# program ($1) on the sample game root made by the sample-data generator
# ($2), its frames probed by the PNG probe ($3). One process hosts a flag
# game (game type 8) of the flag level "SampleFlag\SampleFlag" alone
# (fixed steps, 640 x 360): the flags are set out at their bases, team 0's
# 3 m ahead of the host's soldier and team 1's beyond it. The HUD marks
# each where it stands: its own flag with a blue square (at (452, 308) of
# the frame), the enemy's with an orange one (at (382, 242)), and each flag
# stands there as a pole with its cloth, its dark pole above its mark (at
# (452, 220) and (383, 205)). A team match on the same level, its soldier
# put where the flag game's starts, has no flags, no marks and sand there. Two flag runs give the same frame.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hudflags
base="$QUILLFEN_INSTANCE"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 4 ))"
play() {  # game type index
  wait_lines 399 "start-up"
  printf 'Corvane.TraceRules 1\nFrontend.ServerSettings.GameTypeIndex %s\nFrontend.ServerSettings.Update\n' "$1"
  printf 'Corvane.Multiplayer.LanHost SampleFlag\\SampleFlag\n'
  wait_lines 500 "the match plays"
  # The team match's soldier stands where the flag game's starts (start
  # point 0), looking as he does there.
  [ "$1" = 0 ] && printf 'Corvane.Test.PlaceCharacter 6002 2.5 0 -6 0\n'
  printf 'Corvane.Settings.GameType\n'
  wait_lines 5 "the HUD draws"
}
play 8 >"$work/flag.txt"
play 0 >"$work/team.txt"
for run in flag again team; do
  script="$work/$run.txt"
  [ "$run" = again ] && script="$work/flag.txt"
  QUILLFEN_INSTANCE="$base-$run" timeout -k 10 300 "$exe" -novid -fixedstep -ip="$net.11" -winsize=640,360 \
    -frames=$(wc -l <"$script") -exec="$script" -shot="$work/$run.png" >"$work/$run" 2>&1 ||
    { echo "FAIL: $run run exit code"; tail -20 "$work/$run"; fail=1; }
done
need '^Corvane.Settings.GameType: 8$' "$work/flag" "the flag run is no flag game"
need '^Corvane.TraceRules: flag of team 0 placed at (4.75 0.00 -3.00)' "$work/flag" "team 0's flag was not set out"
need '^Corvane.TraceRules: flag of team 1 placed at (4.75 0.00 3.00)' "$work/flag" "team 1's flag was not set out"
need '^Corvane.Settings.GameType: 4$' "$work/team" "the team run is no team match"
# A 6 x 6 box's mean colour about a pixel.
colour() { "$probe" "$1" $(($2 - 3)) $(($3 - 3)) $(($2 + 3)) $(($3 + 3)) mean | cut -d' ' -f3-5; }
is_blue() { read -r r g b <<<"$(colour "$@")"; [ "$b" -gt 200 ] && [ "$r" -lt 140 ] && [ "$g" -lt 190 ]; }
is_orange() { read -r r g b <<<"$(colour "$@")"; [ "$r" -gt 220 ] && [ "$g" -gt 90 ] && [ "$g" -lt 190 ] && [ "$b" -lt 60 ]; }
is_blue "$work/flag.png" 452 308 || { echo "FAIL: no blue mark on the own flag ($(colour "$work/flag.png" 452 308))"; fail=1; }
is_orange "$work/flag.png" 382 242 || { echo "FAIL: no orange mark on the enemy flag ($(colour "$work/flag.png" 382 242))"; fail=1; }
! is_blue "$work/team.png" 452 308 && ! is_orange "$work/team.png" 382 242 ||
  { echo "FAIL: flag marks in a team match"; fail=1; }
# A flag's pole (a few pixels wide): dark wood, not the sand behind it.
narrow() { "$probe" "$1" $(($2 - 1)) $(($3 - 2)) $(($2 + 1)) $(($3 + 2)) mean | cut -d' ' -f3-5; }
is_pole() { read -r r g b <<<"$(narrow "$@")"; [ "$r" -lt 100 ] && [ "$g" -lt 100 ] && [ "$b" -lt 90 ]; }
for at in "452 220" "383 205"; do
  is_pole "$work/flag.png" $at || { echo "FAIL: no flag pole above the mark at ($at) ($(narrow "$work/flag.png" $at))"; fail=1; }
  ! is_pole "$work/team.png" $at || { echo "FAIL: a flag pole at ($at) in a team match"; fail=1; }
done
cmp -s "$work/flag.png" "$work/again.png" || { echo "FAIL: two flag runs differ"; fail=1; }
[ $fail -eq 0 ] && echo "flags: each flag stands on its base, the HUD marking the own blue and the enemy's orange"
exit $fail
