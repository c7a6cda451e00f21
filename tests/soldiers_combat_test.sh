#!/usr/bin/env bash
# End-to-end runs of the sample soldiers in a fight: the program ($1) on
# the sample game root made by the sample-data generator ($2) starts the
# sample level with "AI.TraceActors" on, and each row of the table below is
# one scripted run: console lines after the level started, the frames it
# lasts, and the lines its output must hold.
#
# With "Corvane.TraceCombat" on too, the rows follow the fight through: the
# soldiers' shots reach the player, who dies standing in the open, and the
# player's own head shot on a soldier sends the others to cover.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" soldiers-combat

# run NAME FRAMES LINES...: the level started, then one console line a frame;
# with $keys set, the program plays that input file too.
keys=""
run() {
  local name="$1" frames="$2"
  shift 2
  {
    wait_lines 400 'start-up waits'
    printf 'AI.TraceActors 1\nCorvane.TraceCombat 1\n'
    printf 'Core.StartGame Sample\\Sample\n'
    wait_lines 60 'the level runs'
    for line in "$@"; do printf '%s\n' "$line"; done
    wait_lines "$frames" 'the soldiers act'
    printf 'Corvane.Test.ListCharacters\n'
    printf 'Core.OnQuitApplicationConfirmed\n'
  } >"$work/$name.txt"
  "$exe" -novid -fixedstep -frames=$((frames + 700)) -exec="$work/$name.txt" ${keys:+-input="$keys"} >"$work/$name" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: $name: run exit code"; cat "$work/$name"; fail=1; }
}

# The player steps into 6001's view, 8 m in front of him, facing him.
in_view='Corvane.Test.PlaceCharacter 6002 -4 0 20 180'

# ---- the sample soldiers: their squad, their brains and their senses
run roster 120
need 'Corvane.Test.ListCharacters: character 6001 team 0xb587e586 squad 7502 .* alive brain' "$work/roster" \
  "soldier 6001 in squad 7502, alive and driven by his brain"
need 'Corvane.Test.ListCharacters: character 6002 .* alive player' "$work/roster" "the player's Character listed"
need 'AI.TraceActors: soldier 6001 at (-4.00 0.00 12.00) facing .* alert 0 next ' "$work/roster" "an unaware soldier traced"
need 'AI.TraceActors: soldier 6001 target none task 103 running' "$work/roster" "an unaware soldier idles"

# ---- noticing and targeting: the player steps into view; the squad walks
# to the cover node at (8 0 0) over the waypoints (0 8) and (8 8) and fires
# from there, alert state 3 from the moment they notice him
run noticed 1500 "$in_view"
need 'Corvane.Test.PlaceCharacter: character 6002 at (-4.00 0.00 20.00)' "$work/noticed" "the player placed in view"
need 'AI.TraceActors: soldier 6001 target 6002 seen' "$work/noticed" "6001 notices and targets the player"
need 'AI.TraceActors: soldier 6001 at .* alert 3 ' "$work/noticed" "6001's alert state rises to 3"
need 'AI.TraceActors: soldier 600[0-3] target 6002 .* task 1002 running' "$work/noticed" "the squad decides to fire (the shooting task)"
need 'AI.TraceActors: soldier 600[0-3] shoots at 6002' "$work/noticed" "a soldier asks his weapon for a shot at the player"
need 'AI.TraceActors: soldier 10000001 target 6002 told' "$work/noticed" "the spawned squad member is told of the player"
# The route's corners, then the cover (within 1.5 m of it), facing the
# player (about (-0.54 0.84) from there).
awk '
  /^AI.TraceActors: soldier 6001 at / {
    split($0, f, /[( )]+/); x = f[5] + 0; z = f[7] + 0
    if (leg == 0 && x > -1 && x < 1 && z > 7 && z < 9) leg = 1
    if (leg == 1 && x > 7 && x < 9 && z > 7 && z < 9) leg = 2
    if (leg == 2 && x > 6.5 && x < 9.5 && z > -1.5 && z < 1.5) leg = 3
    if (leg == 3 && f[9] + 0 < -0.4 && f[10] + 0 > 0.7) leg = 4
  }
  END { exit !(leg == 4) }' "$work/noticed" || {
  echo "FAIL: 6001 walks by the waypoints to the cover and turns to the player there"
  grep 'soldier 6001 at' "$work/noticed" | tail -20
  fail=1
}
# Every shot leaves once the shooter's body has turned to the player (the
# yard's north-west from the cover), and none follows the player's death;
# with the threat gone the soldiers stand down (alert state 0).
awk '
  /^Corvane.TraceCombat: shot by 600[0-3] / {
    if (dead) late = 1
    if (!($12 + 0 < -0.4 && $14 + 0 > 0.7)) { wrong = 1; print "FAIL: a shot leaves before the turn: " $0 }
  }
  /^Corvane.TraceCombat: death of 6002 / { dead = 1 }
  dead && /^AI.TraceActors: soldier 6001 at .* alert 0 / { calm = 1 }
  END {
    if (late) print "FAIL: a soldier fires at the dead player"
    if (!calm) print "FAIL: 6001 does not stand down after the player died"
    exit wrong || late || !calm
  }' "$work/noticed" || fail=1
for who in 6000 6003; do
  need "Corvane.Test.ListCharacters: character $who .* at (\(7\|8\)\.[0-9]* -*0.00 [01]\.[0-9]*) .* alive brain" \
    "$work/noticed" "squad mate $who in cover too"
done

# ---- out of view: the player behind the soldiers stays unseen
run unseen 300
if grep -q 'AI.TraceActors: soldier 6001 target 6002' "$work/unseen"; then
  echo "FAIL: the player behind the soldiers was noticed"
  fail=1
fi

# ---- a shot out of sight: the player behind the soldiers fires (a gunfire
# noise at his place); 6001 hears him, turns from his post and moves off it
run heard 300 'Corvane.Test.MakeNoise 6002 2 10'
need 'Corvane.Test.MakeNoise: kind 2 loudness 10.0 at (0.00 0.00 0.00) from 6002' "$work/heard" "the noise made"
need 'AI.TraceActors: soldier 6001 target 6002 heard at (0.0 0.0 0.0)' "$work/heard" "6001 hears the player"
need 'AI.TraceActors: soldier 6001 at (-[0-3]\.[0-9]* -*0.00 [0-9.]*) facing (0.[0-9]* -0.[0-9]*)' "$work/heard" \
  "6001 turns from his post and walks off it"
need 'AI.TraceActors: soldier 6001 at .* alert 2 ' "$work/heard" "6001 investigates with alert state 2"
need 'AI.TraceActors: soldier 6001 target 6002 heard .* task 5 running' "$work/heard" "6001 walks to the noise"
first=$(grep -m1 'AI.TraceActors: soldier 6001 target 6002' "$work/heard")
case "$first" in
  *' heard at '*) ;;
  *) echo "FAIL: 6001 first knows the player out of sight by hearing, not by sight: $first"; fail=1 ;;
esac

# ---- a real shot out of sight: the player fires once where he stands; the
# firing is heard at his muzzle by soldiers in range, who investigate it
keys="$work/shot_keys"
printf '722 mouse button left down\n724 mouse button left up\n' >"$keys"
run gunfire 400
keys=""
need 'Corvane.TraceCombat: shot by 6002 ' "$work/gunfire" "the player fires"
need 'AI.TraceActors: soldier 6001 target 6002 heard at (0.5 -1.7 0.7)' "$work/gunfire" "6001 hears the shot at the muzzle"
need 'AI.TraceActors: soldier 7802 target 6002 heard at (0.5 -1.7 0.7)' "$work/gunfire" "7802, 33 m off, hears it too"
need 'AI.TraceActors: soldier 6001 at .* alert 2 ' "$work/gunfire" "6001 investigates the shot"
first=$(grep -m1 'AI.TraceActors: soldier 6001 target 6002' "$work/gunfire")
case "$first" in
  *' heard at '*) ;;
  *) echo "FAIL: 6001 first knows of the shooter by hearing, not by sight: $first"; fail=1 ;;
esac

# ---- the player is seen, then leaves the soldiers' sight (80 m away): the
# soldiers search where they saw him last (alert state 2), then forget him
# and stand down (alert state 0)
hide=("$in_view")
for i in $(seq 150); do hide+=('\\ the player stands in view'); done
hide+=('Corvane.Test.PlaceCharacter 6002 0 0 -90 0')
run hidden 3000 "${hide[@]}"
awk '
  /^AI.TraceActors: soldier 6001 at / {
    if (phase == 0 && / alert 3 /) phase = 1
    if (phase == 1 && / alert 2 /) phase = 2
    if (phase == 2 && / alert 0 /) phase = 3
  }
  phase == 3 && /^AI.TraceActors: soldier 6001 target none / { calm = 1 }
  END { exit !calm }' "$work/hidden" || {
  echo "FAIL: 6001 engages, searches, then calms down"
  grep 'soldier 6001' "$work/hidden" | awk "!seen[\$0]++" | tail -20
  fail=1
}

# ---- an empty magazine: the shooting task of the first in cover reloads
# (1003)
run reload 1500 "$in_view" 'Corvane.Test.EmptyMagazine 6000'
need 'Corvane.Test.EmptyMagazine: character 6000 firearm ' "$work/reload" "6000's clip emptied"
need 'AI.TraceActors: soldier 6000 target .* task 1003 ' "$work/reload" "6000 reloads"

# ---- the same script twice prints the same lines
run noticed_again 1500 "$in_view"
grep -E '^(AI.TraceActors|Corvane.Test)' "$work/noticed" >"$work/first"
grep -E '^(AI.TraceActors|Corvane.Test)' "$work/noticed_again" >"$work/second"
cmp -s "$work/first" "$work/second" || {
  echo "FAIL: the same script printed different lines"
  diff "$work/first" "$work/second" | head -20
  fail=1
}

# ---- the soldiers' shots reach the player, who stands in the open and dies
# (the noticing run above); from his body's muzzle point, 1.5 m up
need 'Corvane.TraceCombat: shot by 600[0-3] weapon [0-9a-f]* from [0-9.-]* -1.50 ' "$work/noticed" "a soldier fires from his muzzle"
need 'Corvane.TraceCombat: hit 6002 part [0-9]* damage' "$work/noticed" "the player is hit, his health falls"
need 'Corvane.TraceCombat: death of 6002 by 600[0-3] ' "$work/noticed" "a soldier's shot kills the player"
need 'Corvane.Test.ListCharacters: character 6002 .* health 0.0 dead player' "$work/noticed" "a player in the open dies"
for who in 6000 6001 6003; do
  grep -q "Corvane.Test.ListCharacters: character $who body at (\(7\|8\)\.[0-9]* -*0.00 [01]\.[0-9]*)" "$work/noticed" ||
    { echo "FAIL: $who's body stands with him in cover"; grep "character $who" "$work/noticed"; fail=1; }
done

# ---- the player kills 6001 from behind the soldiers with a head shot (he
# walks half a metre, turns left and fires three times); the shots are
# heard, and the others take the player as their target, go to cover, and
# from there (where the yard's block hides him) search for him
cat >"$work/kill_keys" <<'KEYS'
617 pad 0 stick left 0 1
677 pad 0 stick left 0 0
702 mouse move -300 0
704 mouse move -300 0
722 mouse button left down
724 mouse button left up
792 mouse button left down
794 mouse button left up
862 mouse button left down
864 mouse button left up
KEYS
keys="$work/kill_keys" run killed 2100
need 'Corvane.TraceCombat: death of 6001 by 6002 weapon [0-9a-f]*, headshot' "$work/killed" "the player kills 6001"
need 'AI.TraceActors: soldier 6000 target 6002 ' "$work/killed" "6000 learns of the player"
awk '
  /^AI.TraceActors: soldier 6000 at / {
    split($0, f, /[( )]+/); x = f[5] + 0; z = f[7] + 0
    if (!cover && x > 6.5 && x < 9.5 && z > -1.5 && z < 1.5 && / alert 3 /) cover = 1
    if (cover && / alert 2 /) search = 1
  }
  END { exit !search }' "$work/killed" || {
  echo "FAIL: 6000 takes cover, then searches"
  grep 'soldier 6000 at' "$work/killed" | tail -10
  fail=1
}
exit $fail
