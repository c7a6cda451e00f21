#!/usr/bin/env bash
# End-to-end run of the enemies' awareness of the player on the sample
# level: the program ($1) on the sample game root made by the sample-data
# generator ($2). The player (player 1000 in single play) stands behind the
# soldiers, unseen: the awareness level is 0 and no soldier's body says it
# knows him. He steps into soldier 6001's view: the soldiers that notice him
# carry the awareness of him and the level is their highest alert state, 3
# while they fight. The squad killed, the level is 0 again.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" awareness
{
  wait_lines 400 'start-up waits'
  printf 'AI.TraceActors 1\n'
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 'the level runs'
  printf 'Corvane.Test.PlayerAwareness\n'
  wait_lines 100 'the player stands unseen'
  printf 'Corvane.Test.PlayerAwareness\n'
  printf 'Corvane.Test.PlaceCharacter 6002 -4 0 20 180\n'
  for i in $(seq 1 120); do printf 'Corvane.Test.PlayerAwareness\n'; done
  for who in 6000 6001 6003 10000001; do printf 'Corvane.Test.KillCharacter %s\n' "$who"; done
  wait_lines 30 'the squad falls'
  printf 'Corvane.Test.PlayerAwareness\n'
  printf 'Corvane.Test.ListCharacters\n'
  printf 'Core.OnQuitApplicationConfirmed\n'
} >"$work/play.txt"
for run in a b; do
  "$exe" -novid -fixedstep -frames=1400 -exec="$work/play.txt" >"$work/play_$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run $run exit code"; cat "$work/play_$run"; fail=1; }
  grep '^Corvane.Test.PlayerAwareness: ' "$work/play_$run" >"$work/levels_$run"
done
mapfile -t got <"$work/levels_a"
none='Corvane.Test.PlayerAwareness: level 0, aware of 1000: none, aware of 1001: none'
[ "${got[0]:-}" = "$none" ] || { echo "FAIL: the level is not 0 at the start"; cat "$work/levels_a"; fail=1; }
[ "${got[1]:-}" = "$none" ] || { echo "FAIL: the player behind the soldiers is known"; cat "$work/levels_a"; fail=1; }
[ "${got[-1]:-}" = "$none" ] || { echo "FAIL: the level is not 0 once the squad is dead"; cat "$work/levels_a"; fail=1; }
# In view: 6001 notices him, and the level follows the highest alert of
# those aware of him (3 once they fight); none is aware of player 1001.
need 'Corvane.Test.PlayerAwareness: level [1-3], aware of 1000: [0-9 ]*6001[0-9 ]*, aware of 1001: none' \
  "$work/levels_a" "6001 aware of the player and the level raised"
need 'Corvane.Test.PlayerAwareness: level 3, aware of 1000: ' "$work/levels_a" "the level 3 in the fight"
need 'AI.TraceActors: soldier 6001 target 6002 seen' "$work/play_a" "6001 sees the player"
# The level rises only once a soldier knows him and never falls while the
# squad fights on.
awk -F'level ' 'NR > 2 && NR < '"${#got[@]}"' { split($2, f, ","); l = f[1] + 0
    if (l < last) { print "FAIL: the level fell in the fight: " $0; bad = 1 }
    if (l > 0 && $0 ~ /aware of 1000: none/) { print "FAIL: a level without an aware soldier: " $0; bad = 1 }
    last = l }
  END { exit bad }' "$work/levels_a" || fail=1
need 'Corvane.Test.ListCharacters: character 6001 .* dead' "$work/play_a" "6001 killed"
cmp -s "$work/levels_a" "$work/levels_b" || { echo "FAIL: two runs differ"; diff "$work/levels_a" "$work/levels_b"; fail=1; }
[ $fail -eq 0 ] && echo "player awareness: 0 unseen, raised once a soldier knows the player, 0 once the squad is dead"
exit $fail
