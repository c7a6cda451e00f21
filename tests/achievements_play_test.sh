#!/usr/bin/env bash
# End-to-end runs of the game's achievements on the sample level, with the
# store stand-in signing a user in: the program ($1) on the sample game
# root made by the sample-data generator ($2).
# - Checkpoint (a root with the soldiers beside their vehicles, so that a
#   save is allowed at once): the level's start resets its conditions;
#   "Corvane.Checkpoint.Save" keeps them in the checkpoint ("rwrd"); the
#   player's rifle shot at a soldier then marks the rifle used, and
#   "Corvane.Checkpoint.Load" brings the saved conditions back.
# - The sample level played to its end (the walk of docs/level_playthrough_*):
#   each crate the player gathers is a gold item, whose progress (1 / 100
#   of "ACHIEVEMENT_GOLD_RUSH") is queued and shown by the HUD's reward
#   pop-up, one at a time, titled with the achievement's store name; after the walk the player's rifle hits a soldier,
#   and the level won with the rifle used and no shot missed unlocks
#   "ACHIEVEMENT_RIFLE_NOMISS" in the store; nothing hurt the player on the
#   way (the soldiers fall to his rifle, the tank's crew does not see him),
#   so "ACHIEVEMENT_PLAYER_UNDAMAGED" unlocks too.
# Two runs of each print the same lines.
set -u
exe="$1"
generator="$2"
gen="$generator"
gen_without_riders() { "$generator" --without-riders "$1"; }
source "$(dirname "$0")/sample_run_support.sh" achievements
settings="$work/store_settings.txt"
{
  printf 'client_id=10000000000000017\nclient_secret=%s\npersona=Wren\nuser_id=4200\n' \
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
  printf 'achievement=ACHIEVEMENT_PLAYER_UNDAMAGED,Untouched,Finish a level unhurt\n'
  printf 'achievement=ACHIEVEMENT_GOLD_RUSH,Gold Rush,Find the gold\n'
} >"$settings"
export QUILLFEN_STORE_SETTINGS="$settings"
riders="$work/riders"
mkdir -p "$riders/bin"
gen_without_riders "$riders" || { echo "FAIL: sample data without riders"; exit 1; }
{
  printf 'Corvane.TraceAchievements 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the level plays"
  printf 'Corvane.Stats.IsInitComplete\n'
  printf 'Corvane.Checkpoint.Save\n'
  wait_lines 30 "the checkpoint is taken"
  printf 'Corvane.Test.FireAt 6001\n'
  wait_lines 60 "the shot"
  printf 'Corvane.Checkpoint.Load\n'
  wait_lines 200 "the level restarts from the checkpoint"
} >"$work/checkpoint.txt"
docs="$(cd "$(dirname "$0")/../docs" && pwd)"
# Four wait lines give way: the trace switch at the start, the HUD's
# pop-up texts after the first crate, and a rifle shot at soldier 6001 once
# the walk is over.
sed -e '7s/.*/Corvane.TraceAchievements 1/' -e '700s/.*/Qel.HUD.PopulateRewardPopupName 0/' \
  -e '701s/.*/Qel.HUD.PopulateRewardPopupProgress 0/' -e '870s/.*/Corvane.Test.FireAt 6001/' \
  "$docs/level_playthrough_play.txt" >"$work/play.txt"
keys="$docs/level_playthrough_keys.txt"
lines() { grep -E '^(Achievements:|Store: signed|Gold Rush|[0-9]+ / [0-9]+$)' "$1"; }
for run in a b; do
  (cd "$work" && QUILLFEN_GAME_ROOT="$riders" "$exe" -novid -fixedstep -frames=1000 -exec="$work/checkpoint.txt") \
    >"$work/checkpoint_$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: checkpoint run $run exit code"; tail -20 "$work/checkpoint_$run"; fail=1; }
  rm -rf "$QUILLFEN_USER_ROOT"/*
  (cd "$work" && "$exe" -novid -fixedstep -frames=1300 -exec="$work/play.txt" -input="$keys") >"$work/play_$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: play run $run exit code"; tail -20 "$work/play_$run"; fail=1; }
  rm -rf "$QUILLFEN_USER_ROOT"/*
  { lines "$work/checkpoint_$run"; lines "$work/play_$run"; } >"$work/lines_$run"
done
out="$work/checkpoint_a"
need "^Achievements: level conditions reset" "$out" "the level's start did not reset its conditions"
[ "$(grep -A1 -x '> Corvane.Stats.IsInitComplete' "$out" | sed -n 2p)" = "1" ] ||
  { echo "FAIL: the statistics had not arrived"; grep -A1 'IsInitComplete' "$out"; fail=1; }
sed -n '/^> Corvane.Checkpoint.Save/,/^> Corvane.Checkpoint.Load/p' "$out" >"$work/saved"
sed -n '/^> Corvane.Checkpoint.Load/,$p' "$out" >"$work/loaded"
need "^Achievements: level conditions saved: rifle 0, no miss 1, undamaged 1, misses 0" "$work/saved" \
  "the checkpoint did not keep the level's conditions"
need "^Achievements: weapon of kind 1 used" "$work/saved" "the shot did not use the rifle"
need "^Achievements: level conditions restored: rifle 0, no miss 1, undamaged 1, misses 0" "$work/loaded" \
  "the load did not bring the saved conditions back"
out="$work/play_a"
need "Game flow: state 11" "$out" "the level did not end"
[ "$(grep -c '^Achievements: progress 13 1 / 100 queued' "$out")" -eq 3 ] ||
  { echo "FAIL: the three crates did not queue their progress"; grep '^Achievements' "$out"; fail=1; }
[ "$(grep -c '^Achievements: progress of 13 shown' "$out")" -ge 2 ] ||
  { echo "FAIL: the HUD did not show the queued progress"; grep '^Achievements' "$out"; fail=1; }
[ "$(grep -A1 -x '> Qel.HUD.PopulateRewardPopupName 0' "$out" | sed -n 2p)" = "Gold Rush" ] &&
  [ "$(grep -A1 -x '> Qel.HUD.PopulateRewardPopupProgress 0' "$out" | sed -n 2p)" = "1 / 100" ] ||
  { echo "FAIL: the HUD's pop-up"; grep -A1 'PopulateRewardPopup' "$out"; fail=1; }
need "^Achievements: level complete in game type 14: rifle 1, no miss 1, undamaged 1" "$out" \
  "the won level's conditions"
need "^Achievements: unlocked 17 (ACHIEVEMENT_RIFLE_NOMISS)" "$out" "the won level unlocked nothing"
need "^Achievements: unlocked 18 (ACHIEVEMENT_PLAYER_UNDAMAGED)" "$out" "the unhurt player did not unlock 18"
cmp -s "$work/lines_a" "$work/lines_b" || { echo "FAIL: two runs differ"; diff "$work/lines_a" "$work/lines_b"; fail=1; }
exit $fail
