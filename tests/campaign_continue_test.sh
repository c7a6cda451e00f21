#!/usr/bin/env bash
# End-to-end runs of the campaign page's continue: the program ($1) on the
# sample game root made by the sample-data generator ($2).
# - A run plays the sample level up to the checkpoint trigger, which saves
#   the checkpoint with the first crate counted; the profile's slots 0 and 1
#   are written.
# - The next run on the same user folder reads both slots back when its
#   front end starts: the profile's current level is the sample level, and
#   the campaign page's continue starts it from the checkpoint ("Corvane.
#   Game.ContinuingFromCheckpoint" answers 1): the objective shows the one
#   crate counted at the save, and the player stands where the checkpoint
#   was taken, not at the level's start. Run twice, it says the same.
# - The same by the keys: Return through the title and brightness pages,
#   Down twice and Return on the main menu's CAMPAIGN, Down onto CONTINUE
#   (the frame ($3 probes it) shows its amber bar, not NEW GAME's) and
#   Return: the level plays on from the checkpoint.
# - On a fresh user folder there is nothing to continue: the press starts
#   no level.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" continue
saves="$QUILLFEN_USER_ROOT/LocalAppData/instance_$QUILLFEN_INSTANCE/Quillfen DAZ/PC_ProfileSaves"
# The save: the yard's walk (the README's keys) up past the first crate and
# the checkpoint trigger.
{
  wait_lines 400 "start-up waits"
  printf 'Corvane.TraceTriggers 1\nCore.StartGame Sample\\Sample\n'
  wait_lines 330 "the player walks to the checkpoint trigger"
  printf 'Objective.GetText 0\nCorvane.Test.LocalPlayer\n'
} >"$work/save.txt"
grep '^[0-9]' "$(dirname "$0")/../docs/level_playthrough_keys.txt" | head -6 >"$work/walk.txt"
"$exe" -novid -fixedstep -frames=760 -exec="$work/save.txt" -input="$work/walk.txt" >"$work/save" 2>&1
[ $? -eq 0 ] || { echo "FAIL: save run exit code"; cat "$work/save"; fail=1; }
need "Corvane.TraceTriggers: volume trigger 8321 fires" "$work/save" "the checkpoint trigger did not fire"
need "^Gather the crates (2 / 3)" "$work/save" "the walk did not reach the second crate"
for n in 0 1; do [ -s "$saves/slot$n.sav" ] || { echo "FAIL: the save run wrote no slot $n"; fail=1; }; done
# The continue: the front end has read the slots; the campaign page opens
# and its continue is pressed.
{
  printf 'Core.TraceGameFlow 1\n'
  wait_lines 400 "start-up waits"
  printf 'Corvane.Test.Profile\nFrontend.SinglePlayer.Campaign.OnInit\n'
  printf 'FrontEnd.SinglePlayer.Campaign.OnContinuePressed\nCorvane.Game.ContinuingFromCheckpoint\n'
  wait_lines 200 "the level loads and the checkpoint is restored"
  printf 'Objective.GetText 0\nCorvane.Test.LocalPlayer\n'
} >"$work/continue.txt"
for run in 1 2; do
  "$exe" -novid -fixedstep -frames=620 -exec="$work/continue.txt" >"$work/continue$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: continue run $run exit code"; cat "$work/continue$run"; fail=1; }
done
out="$work/continue1"
need "Corvane.Test.Profile: current level Sample, furthest level none, slot 0 read at the scan" "$out" \
  "the next run did not read the profile's progress back"
[ "$(sed -n '/> Corvane.Game.ContinuingFromCheckpoint/{n;p;}' "$out")" = "1" ] ||
  { echo "FAIL: the continue does not go on from the checkpoint"; fail=1; }
need 'Game flow: loading envs\\Sample\\Sample.pc' "$out" "the continue did not start the sample level"
[ "$(sed -n '/> Objective.GetText 0/{n;p;}' "$out")" = "Gather the crates (1 / 3)" ] ||
  { echo "FAIL: the continued level does not count the crate taken before the checkpoint"; grep -E 'Gather|Game flow: state' "$out"; fail=1; }
# Back in the checkpoint trigger's reach on the walk's first leg (x = -2),
# not at the start (0 0 0).
at=$(grep 'Corvane.Test.LocalPlayer: body' "$out" | sed 's/.* at \([-0-9. ]*\), speed.*/\1/')
awk -v p="$at" 'BEGIN { n = split(p, q, " "); exit !(n == 3 && q[1] > -2.1 && q[1] < -1.9 && q[3] > 3.5 && q[3] < 6.0) }' ||
  { echo "FAIL: the continued player does not stand where the checkpoint was taken ($at)"; fail=1; }
unmeasured() { grep -Ev '^(Run summary: (frame work|process CPU)|Stage times: |Task system: )' "$1"; }
cmp -s <(unmeasured "$work/continue1") <(unmeasured "$work/continue2") ||
  { echo "FAIL: two continue runs differ"; diff <(unmeasured "$work/continue1") <(unmeasured "$work/continue2") | head; fail=1; }
# By the keys, through the menus to the campaign page's CONTINUE.
printf '%s\n' "390 key down 0x0D" "392 key up 0x0D" "420 key down 0x0D" "422 key up 0x0D" \
  "490 key down 0x28" "492 key up 0x28" "496 key down 0x28" "498 key up 0x28" "502 key down 0x0D" "504 key up 0x0D" \
  "530 key down 0x28" "532 key up 0x28" "540 key down 0x0D" "542 key up 0x0D" >"$work/keys.txt"
{
  printf 'Core.TraceGameFlow 1\n'
  wait_lines 700 "the menus, the level loads and the checkpoint is restored"
  printf 'Objective.GetText 0\nCorvane.Test.LocalPlayer\n'
} >"$work/keys_exec.txt"
"$exe" -novid -fixedstep -frames=536 -exec="$work/keys_exec.txt" -input="$work/keys.txt" -shot="$work/page.png" \
  >"$work/page" 2>&1 || { echo "FAIL: the run to the campaign page"; cat "$work/page"; fail=1; }
# The focus bar left of the captions (design x 400..415, 1.5 pixels a unit):
# amber beside CONTINUE (design y 400), the page's dark beside NEW GAME (300).
bar() { "$probe" "$work/page.png" 602 "$1" 622 $(($1 + 80)) mean | awk '{ print $3, $4, $5 }'; }
read -r r g b <<<"$(bar 605)"
[ "${r:-0}" -gt 200 ] && [ "${g:-0}" -gt 150 ] && [ "${b:-255}" -lt 80 ] ||
  { echo "FAIL: CONTINUE does not have the focus ($r $g $b)"; fail=1; }
read -r r g b <<<"$(bar 455)"
[ "${r:-255}" -lt 100 ] || { echo "FAIL: NEW GAME still has the focus ($r $g $b)"; fail=1; }
"$exe" -novid -fixedstep -frames=710 -exec="$work/keys_exec.txt" -input="$work/keys.txt" >"$work/keys" 2>&1
[ $? -eq 0 ] || { echo "FAIL: keys run exit code"; cat "$work/keys"; fail=1; }
need 'Game flow: loading envs\\Sample\\Sample.pc' "$work/keys" "CONTINUE did not start the sample level"
[ "$(sed -n '/> Objective.GetText 0/{n;p;}' "$work/keys")" = "Gather the crates (1 / 3)" ] ||
  { echo "FAIL: CONTINUE did not play on from the checkpoint"; grep -E 'Gather|Game flow' "$work/keys"; fail=1; }
[ "$(grep 'Corvane.Test.LocalPlayer: body' "$work/keys" | sed 's/.* at \([-0-9. ]*\), speed.*/\1/')" = "$at" ] ||
  { echo "FAIL: CONTINUE put the player elsewhere than the console's continue"; fail=1; }
# A fresh user folder: no level to continue.
mkdir -p "$work/fresh-user"
QUILLFEN_USER_ROOT="$work/fresh-user" "$exe" -novid -fixedstep -frames=420 -exec="$work/continue.txt" >"$work/fresh" 2>&1
[ $? -eq 0 ] || { echo "FAIL: fresh run exit code"; cat "$work/fresh"; fail=1; }
need "Corvane.Test.Profile: current level none, furthest level none, slot 0 absent at the scan" "$work/fresh" \
  "a fresh user folder's profile"
if grep -q 'Profile: could not write' "$work/fresh"; then echo "FAIL: a fresh profile was not written"; fail=1; fi
if grep -q 'Game flow: mode 1 (in game)' "$work/fresh"; then echo "FAIL: a fresh profile's continue started a level"; fail=1; fi
[ "$(sed -n '/> Corvane.Game.ContinuingFromCheckpoint/{n;p;}' "$work/fresh")" = "0" ] ||
  { echo "FAIL: a fresh profile continues from a checkpoint"; fail=1; }
if [ -n "${CONTINUE_TEST_SHOW:-}" ]; then
  grep -hE 'Profile:|Continuing|^[01]$|^Gather|LocalPlayer: body|mode 1' "$work/save" "$work/continue1" "$work/fresh"
fi
exit $fail
