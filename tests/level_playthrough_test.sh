#!/usr/bin/env bash
# End-to-end runs of the level's flow: the program ($1) on the sample game
# root made by the sample-data generator ($2).
# - Play to the end and on, by the keys alone: the player walks the yard
#   (A, W, D, S), takes its three crates ("Gather the crates" counts 1, 2,
#   3), passes the checkpoint trigger halfway (it lets the parked vehicles'
#   crews out, and the checkpoint is taken there) and leaves by the exit
#   trigger, which the gathered crates switched on; "Leave the yard"
#   completes and the level is won, the profile's slot is written, and the
#   campaign's next level ("Village") loads, its behaviour trees without a
#   refusal, and plays. Run twice, the output (the wind's drawn speeds
#   included) is the same line for line: fixed-step runs draw the same
#   random numbers. A third run on the same user folder reads the progress
#   back from the slot: "Village" is the furthest level and the next to play.
# - Restart: a save asked for while the riders sit waits and says why, once;
#   after "Core.Restart" the level's triggers fire again, the lift travels
#   again, the player's body is bound again (no chunk refused) and the left
#   stick moves it.
# - Checkpoint (a root without the riders, so the save is allowed at once):
#   walk, save, walk on, kill a soldier (the test hook), load (the console
#   loads it where the soldiers would kill the player): the player stands
#   where the checkpoint was taken, the stick moves its body again and the
#   soldier is back. Then the play's walk on the sample level itself: the
#   checkpoint trigger saves after the first crate, the second is taken, and
#   the load counts one crate again.
# - Crates: the player takes the yard's three crates by walking over them,
#   and each counts once; the spawn point's crates count too.
# - Ammunition: the pickup beside the prop fills the rifle's reserve.
# - The campaign: the last level won returns to the front end, and the first
#   level started again loads its behaviour trees without a refusal.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" playthrough
slot="$QUILLFEN_USER_ROOT/LocalAppData/instance_$QUILLFEN_INSTANCE/Quillfen DAZ/PC_ProfileSaves/slot0.sav"
# The play (the README's: docs/level_playthrough.sh plays the same files):
# the walk of the yard, the first crate, the checkpoint, the second and
# third crates, the exit; the console lines ask for the profile once the
# front end has read the slots, start the level and show the objective.
docs="$(cd "$(dirname "$0")/../docs" && pwd)"
play="$docs/level_playthrough_play.txt" keys="$docs/level_playthrough_keys.txt"
for run in 1 2; do
  rm -f "$slot" "${slot%0.sav}1.sav"
  "$exe" -novid -fixedstep -frames=1500 -exec="$play" -input="$keys" >"$work/play$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: play run $run exit code"; cat "$work/play$run"; fail=1; }
  [ -s "$slot" ] || { echo "FAIL: run $run wrote no profile slot"; fail=1; }
done
# A new run on the same user folder reads the progress back from the slot:
# the won level unlocked the next one, which the profile now plays.
"$exe" -novid -fixedstep -frames=420 -exec="$play" >"$work/again" 2>&1
need "Corvane.Test.Profile: current level none, furthest level none, slot 0 absent at the scan" "$work/play1" \
  "a fresh user folder's profile"
need "Corvane.Test.Profile: current level Village, furthest level Village, slot 0 read at the scan" "$work/again" \
  "the next run did not read the progress back from the slot"
out="$work/play1"
# The checkpoint trigger lets the parked vehicles' crews out and saves at
# once, with the first crate counted.
[ "$(sed -n '/volume trigger 8321 fires/,/^Gather the crates (2/p' "$out" | grep -c '^Game flow: checkpoint taken')" -eq 1 ] &&
  [ "$(grep -c -E '^Game flow: checkpoint|^Checkpoint:' "$out")" -eq 1 ] ||
  { echo "FAIL: the checkpoint trigger's save was not taken there, once"; grep -E 'checkpoint|Checkpoint' "$out"; fail=1; }
need "Game flow: loading Envs/Sample" "$out" "the sample level was not loaded"
# The objective counts each crate once, the checkpoint trigger and then the
# exit fire, and nothing but the walk ends the level.
counts=$(grep '^Gather the crates' "$out" | uniq | tr '\n' ';')
[ "$counts" = "Gather the crates (0 / 3);Gather the crates (1 / 3);Gather the crates (2 / 3);Gather the crates (3 / 3);" ] ||
  { echo "FAIL: the objective counted '$counts'"; fail=1; }
[ "$(sed '/Game flow: state 11/q' "$out" | grep -c 'Corvane.TraceTriggers: volume trigger 8321 fires')" -eq 1 ] ||
  { echo "FAIL: the checkpoint trigger did not fire once in the yard"; fail=1; }
sed -n '/^Gather the crates (3 \/ 3)/,/Game flow: state 11/p' "$out" | grep -q 'Corvane.TraceTriggers: volume trigger 8320 fires' ||
  { echo "FAIL: the exit trigger did not end the level"; fail=1; }
if grep -q 'Corvane.Cheat' "$play"; then echo "FAIL: the play uses a cheat"; fail=1; fi
# Every entity's posted state reads whole on its run-time copy.
if grep -q 'message 152 of [0-9]* bytes dropped' "$out"; then
  echo "FAIL: a posted state was dropped"; grep 'message 152 of' "$out" | sort -u; fail=1
fi
need "Game flow: state 11" "$out" "the level did not end"
need "Game flow: mode 2 (level transition)" "$out" "the won level did not go on"
need 'Game flow: loading envs\\Village\\Village.pc' "$out" "the next level was not loaded"
# The next level plays: its own state 8 after the transition.
sed -n '/mode 2 (level transition)/,$p' "$out" | grep -q 'Game flow: state 8$' ||
  { echo "FAIL: the next level did not play"; fail=1; }
if grep -Eq 'is present already|"AXBT" chunk refused' "$out"; then
  echo "FAIL: the next level refused its trees"; grep -E 'present already|AXBT' "$out"; fail=1
fi
# The dropped crate's contact effects, the last ended with the level, are
# timed on the clock that started them.
need "object of 7505 on 0 stopped after [0-9]" "$out" "no contact effect of the dropped crate"
if grep -q 'stopped after -' "$out"; then echo "FAIL: a negative contact-effect age"; grep 'stopped after' "$out"; fail=1; fi
# The wind's speed is drawn from the random numbers: the runs print it.
need "^Wind speed [0-9]" "$out" "no wind speeds traced"
# The run summary's measured work and CPU, and the task counters, differ from run to run.
unmeasured() { grep -Ev '^(Run summary: (frame work|process CPU)|Stage times: |Task system: )' "$1"; }
cmp -s <(unmeasured "$work/play1") <(unmeasured "$work/play2") ||
  { echo "FAIL: two fixed-step runs differ"; diff <(unmeasured "$work/play1") <(unmeasured "$work/play2") | head -20; fail=1; }

# The left stick held forward from frame 700 to 760, after the restart.
{
  wait_lines 400 "start-up waits"
  printf 'Corvane.TraceTriggers 1\nCorvane.TraceLifts 1\n'
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 150 "the level plays"
  printf 'Corvane.Checkpoint.Save\n'
  wait_lines 5 "the save waits: the riders sit in their vehicles"
  printf 'Core.Restart\n'
  wait_lines 140 "the level restarts"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 80 "the player walks"
  printf 'Corvane.Test.LocalPlayer\n'
} >"$work/restart.txt"
printf '700 pad 0 stick left 0 1\n760 pad 0 stick left 0 0\n' >"$work/walk.txt"
"$exe" -novid -fixedstep -frames=800 -exec="$work/restart.txt" -input="$work/walk.txt" >"$work/restart" 2>&1
[ $? -eq 0 ] || { echo "FAIL: restart run exit code"; cat "$work/restart"; fail=1; }
if grep -q 'refused' "$work/restart"; then echo "FAIL: the restart refused a chunk"; grep refused "$work/restart"; fail=1; fi
# The save asked for while the riders sit says why it waits, once.
[ "$(grep -c '^Checkpoint: the save waits until it is allowed: a vehicle seat is occupied$' "$work/restart")" -eq 1 ] ||
  { echo "FAIL: the waiting save did not say why, once"; grep Checkpoint "$work/restart"; fail=1; }
# The level's triggers fire again as on its first start: the volume trigger
# round the player's start and the two state triggers (one starts the lift).
for guid in 7860 7861 7874; do
  n=$(grep -c "Corvane.TraceTriggers: [a-z]* trigger $guid " "$work/restart")
  [ "$n" -eq 2 ] || { echo "FAIL: trigger $guid fired $n times, not once before and once after the restart"; fail=1; }
done
# The lift's start (the script the state trigger runs) and its run along the
# spline, before the restart and after it.
n=$(grep -c 'Corvane.TraceLifts: lift 7870 starts (message 68)' "$work/restart")
[ "$n" -eq 2 ] || { echo "FAIL: the lift started $n times, not once before and once after the restart"; fail=1; }
sed -n '/> Core.Restart/,$p' "$work/restart" | grep -q 'Corvane.TraceLifts: lift 7870 at (-3' ||
  { echo "FAIL: the lift did not travel after the restart"; grep TraceLifts "$work/restart"; fail=1; }
positions=$(grep 'Corvane.Test.LocalPlayer: body' "$work/restart" | sed 's/.* at \([-0-9. ]*\), speed.*/\1/')
[ "$(echo "$positions" | wc -l)" -eq 2 ] && [ "$(echo "$positions" | sort -u | wc -l)" -eq 2 ] ||
  { echo "FAIL: the player's body did not move after the restart"; grep LocalPlayer "$work/restart"; fail=1; }

# Without the riders: walk along +x, save, walk along +z, load, walk.
"$gen" --without-riders "$work/quiet" >/dev/null || { echo "FAIL: sample data without riders"; exit 1; }
mkdir -p "$work/quiet/bin"
{
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the player walks"
  printf 'Corvane.Checkpoint.Save\n'
  printf 'Corvane.Test.LocalPlayer\n'
  printf 'Corvane.Test.KillCharacter 6000\n'
  wait_lines 59 "the player walks on"
  printf 'Corvane.Test.LocalPlayer\n'
  printf 'Corvane.Checkpoint.Load\n'
  wait_lines 200 "the checkpoint loads"
  printf 'Corvane.Test.LocalPlayer\n'
  printf 'Corvane.Test.SearchCorpse 6002 6000\n'
  wait_lines 59 "the player walks again"
  printf 'Corvane.Test.LocalPlayer\n'
} >"$work/checkpoint.txt"
printf '560 pad 0 stick left 1 0\n600 pad 0 stick left 0 0\n610 pad 0 stick left 0 1\n650 pad 0 stick left 0 0\n' \
  >"$work/steps.txt"
printf '880 pad 0 stick left 0 1\n920 pad 0 stick left 0 0\n' >>"$work/steps.txt"
QUILLFEN_GAME_ROOT="$work/quiet" "$exe" -novid -fixedstep -frames=960 -exec="$work/checkpoint.txt" \
  -input="$work/steps.txt" >"$work/checkpoint" 2>&1
[ $? -eq 0 ] || { echo "FAIL: checkpoint run exit code"; cat "$work/checkpoint"; fail=1; }
if grep -q 'refused' "$work/checkpoint"; then echo "FAIL: the checkpoint load refused a chunk"; fail=1; fi
# The soldier killed after the save is back, alive.
need "Corvane.Test.KillCharacter: character 6000 health 0.0, body dead" "$work/checkpoint" "soldier 6000 not killed"
need "Corvane.Test.SearchCorpse: corpse 6000 not offered (alive)" "$work/checkpoint" \
  "the soldier killed after the save is not back"
mapfile -t at < <(grep 'Corvane.Test.LocalPlayer: body' "$work/checkpoint" | sed 's/.* at \([-0-9. ]*\), speed.*/\1/')
# Taken, walked on, loaded (back where it was taken, within 5 cm), walked again.
near() { awk -v a="$1" -v b="$2" 'BEGIN { split(a, p, " "); split(b, q, " "); d = 0
  for (i = 1; i <= 3; ++i) d += (p[i] - q[i]) ^ 2; exit !(d < 0.0025) }'; }
if [ "${#at[@]}" -ne 4 ] || near "${at[0]}" "${at[1]}" || ! near "${at[2]}" "${at[0]}" || near "${at[2]}" "${at[3]}"; then
  echo "FAIL: the checkpoint load did not give the player back where it was taken, bound to the input (${at[*]:-})"
  grep -E 'LocalPlayer|Checkpoint' "$work/checkpoint"; fail=1
fi
# The crates of the yard: the player set down at each in turn (the test
# hook) walks over it and takes it; each counts once, the last one twice
# asked for.
{
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 400 "the level plays"
  printf 'Sample.Crates\n'
  for at in "-2 0 3.5" "-1 0 6.5" "1 0 8.5"; do
    printf 'Corvane.Test.PlaceCharacter 6002 %s\n' "$at"
    wait_lines 30 "the crate is taken"
    printf 'Sample.Crates\n'
  done
  wait_lines 30 "the last crate stays taken"
  printf 'Sample.Crates\n'
  # The spawn point's node, where the three crates it made lie.
  printf 'Corvane.Test.PlaceCharacter 6002 3 0 6\n'
  wait_lines 30 "the made crates are taken"
  printf 'Sample.Crates\nObjective.GetText 0\n'
} >"$work/crates.txt"
"$exe" -novid -fixedstep -frames=1000 -exec="$work/crates.txt" >"$work/crates" 2>&1
[ $? -eq 0 ] || { echo "FAIL: crates run exit code"; cat "$work/crates"; fail=1; }
counts=$(grep '^Sample.Crates: ' "$work/crates" | sed 's/^Sample.Crates: //' | tr '\n' ' ')
[ "$counts" = "0 1 2 3 3 6 " ] || { echo "FAIL: the crates counted '$counts', not 0 1 2 3 3 6"; grep -E 'Crates|PlaceCharacter' "$work/crates"; fail=1; }
need "^Gather the crates (6 / 3)" "$work/crates" "the objective did not count the made crates"

# The checkpoint trigger on the sample level (its riders let out by the
# trigger): the yard's walk up to the second crate; the trigger saves after the first; a soldier is killed and
# the checkpoint loaded: one crate counted, the player back in the
# trigger's reach, the soldier alive.
{
  wait_lines 400 "start-up waits"
  printf 'Corvane.TraceTriggers 1\n'
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 150 "the level plays"
  for i in $(seq 1 10); do
    printf 'Objective.GetText 0\n'
    wait_lines 18 "the player walks the yard"
  done
  printf 'Corvane.Test.LocalPlayer\nCorvane.Test.KillCharacter 6000\nCorvane.Checkpoint.Load\n'
  wait_lines 200 "the checkpoint loads"
  printf 'Corvane.Test.LocalPlayer\nObjective.GetText 0\nCorvane.Test.SearchCorpse 6002 6000\n'
} >"$work/halfway.txt"
grep '^[0-9]' "$keys" | head -6 >"$work/walk_halfway.txt"
"$exe" -novid -fixedstep -frames=1000 -exec="$work/halfway.txt" -input="$work/walk_halfway.txt" >"$work/halfway" 2>&1
[ $? -eq 0 ] || { echo "FAIL: checkpoint trigger run exit code"; cat "$work/halfway"; fail=1; }
need "Corvane.TraceTriggers: volume trigger 8321 fires" "$work/halfway" "the checkpoint trigger did not fire"
counts=$(sed '/> Corvane.Checkpoint.Load/q' "$work/halfway" | grep '^Gather the crates' | uniq | tr '\n' ';')
[ "$counts" = "Gather the crates (0 / 3);Gather the crates (1 / 3);Gather the crates (2 / 3);" ] ||
  { echo "FAIL: before the load the objective counted '$counts'"; fail=1; }
[ "$(sed -n '/> Corvane.Checkpoint.Load/,$p' "$work/halfway" | grep '^Gather the crates')" = "Gather the crates (1 / 3)" ] ||
  { echo "FAIL: the load did not give back the crate counted at the checkpoint"; grep -E 'Gather|Checkpoint' "$work/halfway"; fail=1; }
need "Corvane.Test.SearchCorpse: corpse 6000 not offered (alive)" "$work/halfway" \
  "the soldier killed after the trigger's save is not back"
mapfile -t at < <(grep 'Corvane.Test.LocalPlayer: body' "$work/halfway" | sed 's/.* at \([-0-9. ]*\), speed.*/\1/')
# Loaded: on the walk's first leg (x = -2), between the first crate and the
# trigger's far side, and no longer where the player stood at the load.
if [ "${#at[@]}" -ne 2 ] || near "${at[0]}" "${at[1]}" ||
  ! awk -v p="${at[1]}" 'BEGIN { split(p, q, " "); exit !(q[1] > -2.1 && q[1] < -1.9 && q[3] > 3.5 && q[3] < 6.0) }'; then
  echo "FAIL: the checkpoint trigger's load did not give the player back where it was taken (${at[*]:-})"; fail=1
fi

# Ammunition: a shot, the ammunition pickup beside the prop taken, a second
# shot and a reload: the reserve holds the pickup's ten rounds more than the
# magazine took from it.
{
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 150 "the level plays"
  printf 'Corvane.TraceCombat 1\n'
  wait_lines 60 "two shots"
  printf 'Corvane.Test.PlaceCharacter 6002 3 0 2.5\n'
  wait_lines 80 "the pickup is taken, a shot and a reload"
} >"$work/ammo.txt"
printf '600 mouse button left down\n602 mouse button left up\n' >"$work/fire.txt"
printf '700 mouse button left down\n702 mouse button left up\n720 key down 82\n722 key up 82\n' >>"$work/fire.txt"
"$exe" -novid -fixedstep -frames=800 -exec="$work/ammo.txt" -input="$work/fire.txt" >"$work/ammo" 2>&1
[ $? -eq 0 ] || { echo "FAIL: ammunition run exit code"; cat "$work/ammo"; fail=1; }
# 30 in reserve at the start, ten taken, two shots reloaded from it.
need "Corvane.TraceCombat: reload by 6002 weapon [0-9a-f]*, 5 rounds, 38 in reserve" "$work/ammo" \
  "the ammunition pickup did not fill the reserve"

# The campaign to its end and the level again: each level skipped (the
# cheat ends it in success; the first waits on its mission-complete page
# for Return), the last one returns to the front end, and the
# first level started there a second time loads its trees again, without a
# refusal, and plays.
{
  printf 'Core.TraceGameFlow 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 150 "the level plays"
  printf 'Corvane.Cheat.SkipLevel\n'
  wait_lines 700 "the mission-complete page, Return, the next level loads and plays"
  printf 'Corvane.Cheat.SkipLevel\n'
  wait_lines 250 "the last level ends in the front end"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the level plays again"
} >"$work/campaign.txt"
# Return on the first level's mission-complete page goes on.
printf '780 key down 13\n782 key up 13\n' >"$work/campaign_keys.txt"
"$exe" -novid -fixedstep -frames=1900 -exec="$work/campaign.txt" -input="$work/campaign_keys.txt" >"$work/campaign" 2>&1
[ $? -eq 0 ] || { echo "FAIL: campaign run exit code"; cat "$work/campaign"; fail=1; }
flow=$(grep -E '^Game flow: (mode [124] |loading|state 8$)' "$work/campaign" | uniq | tr '\n' ';')
expected='Game flow: mode 4 (front end);Game flow: mode 1 (in game);Game flow: loading Envs/Sample\Sample.pc;Game flow: state 8;'
expected+='Game flow: mode 2 (level transition);Game flow: mode 1 (in game);Game flow: loading envs\Village\Village.pc;'
expected+='Game flow: state 8;Game flow: mode 4 (front end);Game flow: mode 1 (in game);Game flow: loading Envs/Sample\Sample.pc;'
expected+='Game flow: state 8;'
[ "$flow" = "$expected" ] || { echo "FAIL: the campaign went '$flow'"; fail=1; }
if grep -Eq 'is present already|"AXBT" chunk refused|refused' "$work/campaign"; then
  echo "FAIL: a level's second start refused its data"; grep -E 'present already|refused' "$work/campaign"; fail=1
fi

if [ -n "${PLAYTHROUGH_TEST_SHOW:-}" ]; then
  cat "$work/play1" "$work/restart" "$work/checkpoint" "$work/crates" "$work/halfway" "$work/ammo" "$work/campaign"
fi
exit $fail
