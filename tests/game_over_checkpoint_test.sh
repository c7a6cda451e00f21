#!/usr/bin/env bash
# End-to-end run of a lost level retried from its checkpoint on the sample
# level: the program ($1) on the sample game root made by the sample-data
# generator ($2), its frames probed by the PNG probe ($3). The player walks
# the yard past the checkpoint trigger (the checkpoint is taken after the
# first crate) and takes the second crate; then he steps into a soldier's
# view and is shot dead. The game-over page offers "from the checkpoint"
# below its retry, since a checkpoint was saved: Down, Return, and Return
# on the box's Yes restore the checkpoint: the level plays again with the
# player alive where the checkpoint was taken and one crate counted. A run
# that dies without a checkpoint shows the page without the choice (the
# game-over script's frame). Two runs print the same.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" overcheckpoint
page_frame=1700  # the game-over page is up, the shot of the page run
{
  printf 'Core.TraceGameFlow 1\nCorvane.TraceCombat 1\nCorvane.TraceTriggers 1\n'
  wait_lines 396 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 320 "the player walks the yard past the checkpoint to the second crate"
  printf 'Objective.GetText 0\n'
  # The player stands 8 m in front of soldier 6001, facing him.
  printf 'Corvane.Test.PlaceCharacter 6002 -4 0 20 180\n'
  wait_lines 1400 "the soldiers shoot the player dead; the page offers the checkpoint; it loads"
  printf 'Corvane.Test.LocalPlayer\nObjective.GetText 0\nCorvane.Test.ListCharacters\n'
} >"$work/play.txt"
# The walk (the play-through's first legs), then on the page: Down to
# "from the checkpoint", Return, and Return on the box's Yes.
docs="$(cd "$(dirname "$0")/../docs" && pwd)"
grep '^[0-9]' "$docs/level_playthrough_keys.txt" | head -6 >"$work/keys.txt"
printf '%s key down 0x28\n%s key up 0x28\n%s key down 0x0D\n%s key up 0x0D\n%s key down 0x0D\n%s key up 0x0D\n' \
  1720 1722 1740 1742 1770 1772 >>"$work/keys.txt"
"$exe" -novid -fixedstep -frames=$page_frame -exec="$work/play.txt" -input="$work/keys.txt" -shot="$work/page.png" \
  >"$work/page" 2>&1 || { echo "FAIL: the page run's exit code"; cat "$work/page"; fail=1; }
for run in a b; do
  "$exe" -novid -fixedstep -frames=2200 -exec="$work/play.txt" -input="$work/keys.txt" \
    >"$work/$run" 2>&1 || { echo "FAIL: run $run exit code"; cat "$work/$run"; fail=1; }
  grep -E '^Game flow: (state [0-9]|checkpoint|loading)|^Corvane.TraceCombat: death of 6002 |^Gather the crates|^Corvane.Test.LocalPlayer: body|^Corvane.Test.ListCharacters: character 6002 team ' \
    "$work/$run" | uniq >"$work/flow_$run"
done
cmp -s "$work/flow_a" "$work/flow_b" || { echo "FAIL: two runs differ"; diff "$work/flow_a" "$work/flow_b"; fail=1; }
# The checkpoint is taken on the walk; the player dies, shot by the yard's
# squad or by a rider let out at the checkpoint (state 11 behind the page); the checkpoint's restore (9, 10) plays the level again (8).
sed -E 's/^(Corvane.TraceCombat: death of 6002 by )(600[0-3]|8401|7602) .*/\1a soldier/; s/ team .* health / health /; /^Corvane.Test.LocalPlayer/d' \
  "$work/flow_a" >"$work/road_a"
cat >"$work/want_road" <<'LINES'
Game flow: loading Envs/Sample\Sample.pc
Game flow: state 0
Game flow: state 1
Game flow: state 3
Game flow: state 4
Game flow: state 6
Game flow: state 7
Game flow: state 8
Game flow: checkpoint taken (objectives 1, completed 0)
Gather the crates (2 / 3)
Corvane.TraceCombat: death of 6002 by a soldier
Game flow: state 11
Game flow: state 9
Game flow: state 10
Game flow: state 4
Game flow: state 6
Game flow: state 7
Game flow: state 8
Gather the crates (1 / 3)
Corvane.Test.ListCharacters: character 6002 health 80.0 alive player
LINES
cmp -s "$work/want_road" "$work/road_a" || { echo "FAIL: the road to the checkpoint"; diff "$work/want_road" "$work/road_a"; fail=1; }
# Restored where the checkpoint was taken: on the walk's first leg
# (x = -2, between the first crate and the trigger's far side), not where
# he fell.
at=$(grep 'Corvane.Test.LocalPlayer: body' "$work/a" | tail -1 | sed 's/.* at \([-0-9. ]*\), speed.*/\1/')
awk -v p="$at" 'BEGIN { split(p, q, " "); exit !(q[1] > -2.1 && q[1] < -1.9 && q[3] > 3.5 && q[3] < 6.0) }' ||
  { echo "FAIL: the player is not back where the checkpoint was taken ($at)"; fail=1; }
# The restored soldiers stand where they were saved, on the floor: the
# driver 8401 and the crew man 7602, let out of their vehicles before the
# checkpoint (still where they sat, inside the vehicles' bodies), are not
# pushed up onto the roofs (a floor of 0, within half a centimetre).
for who in "8401 at \(-6.00 -?0.00 0.00\)" "7602 at \(-8.00 -?0.00 20.00\)"; do
  grep -qE "Corvane.Test.ListCharacters: character ${who%% *} team 0xb587e586 squad 999 ${who#* } health" "$work/a" ||
    { echo "FAIL: soldier ${who%% *} is not restored where he was saved"; grep "character ${who%% *} " "$work/a"; fail=1; }
done
# The page's frame: its title and, below the retry, "from the checkpoint"
# lit over the faded game.
red() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | cut -d' ' -f3; }
[ "$(red "$work/page.png" 365 305 780 345)" -ge 40 ] || { echo "FAIL: the page's title is not lit"; fail=1; }
[ "$(red "$work/page.png" 365 600 870 645)" -ge 20 ] ||
  { echo "FAIL: the checkpoint's choice is not lit ($(red "$work/page.png" 365 600 870 645))"; fail=1; }
[ $fail -eq 0 ] && echo "game over: a player who took the checkpoint and died plays again from it"
exit $fail
