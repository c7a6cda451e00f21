#!/usr/bin/env bash
# End-to-end runs of the soldiers shooting at the player where he is: the
# program ($1) on the sample game root made by the sample-data generator
# ($2) starts the sample level with "Corvane.TraceCombat" on. The player
# walks about 7 m back and right of his start with the pad's left stick,
# looks up and fires once into the air; the shot is heard and the squad
# comes for him.
#
# Standing: he stays where the walk ended, in the open. Every shot of the
# squad's soldiers leaves their muzzle towards where he stands (its line
# passes within 2 m of his chest), none towards his start, and within 60 s
# he is hurt or dead.
#
# Moving: after the shot he walks back and forth between two places 5 m
# apart; every shot leaves towards where he is when it is fired, and he is
# hurt or dead within 60 s too.
#
# The place of the player's body is traced every 10 frames
# ("Corvane.Test.LocalPlayer"); a shot is checked against the last place
# traced before it. Each run twice gives the same output.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" soldiers-aim

# The level starts at frame 401; the walk and the shot into the air.
walk='490 pad 0 stick left 0 -1
610 pad 0 stick left 1 0
690 pad 0 stick left 0 0
700 mouse move 0 -200
720 mouse button left down
722 mouse button left up'
printf '%s\n' "$walk" >"$work/standing_keys"
# Back and forth along x between the walk's end and 5 m to its left, 2 s a
# leg, from frame 900 to the end.
{
  printf '%s\n' "$walk"
  for leg in $(seq 0 25); do
    f=$((900 + leg * 120))
    if [ $((leg % 2)) -eq 0 ]; then printf '%s pad 0 stick left -1 0\n' "$f"; else printf '%s pad 0 stick left 1 0\n' "$f"; fi
  done
} >"$work/moving_keys"

frames=4200  # 60 s of play after the shot into the air
{
  wait_lines 400 'start-up waits'
  printf 'Corvane.TraceCombat 1\nCore.StartGame Sample\\Sample\n'
  for i in $(seq 1 $((frames / 10))); do
    printf 'Corvane.Test.LocalPlayer\n'
    wait_lines 9 'the squad comes for him'
  done
  printf 'Corvane.Test.ListCharacters\n'
} >"$work/play.txt"

run() {
  "$exe" -novid -fixedstep -frames=$((frames + 420)) -exec="$work/play.txt" -input="$work/$1_keys" >"$work/$2" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: $2: run exit code"; cat "$work/$2"; fail=1; }
}

# check NAME: the shots of the squad's soldiers (6000, 6001, 6003 and the
# spawned 10000001) leave towards the player's place, he is hurt or dead
# within 60 s, and he walked more than 5 m from his start.
check() {
  awk -v name="$1" '
    function pass(px, pz,   vx, vy, vz, t, cx, cy, cz) {
      # The line of the shot: how close it passes to the chest (1.3 m up).
      vx = px - ox; vy = -1.3 - oy; vz = pz - oz
      t = vx * dx + vy * dy + vz * dz
      if (t < 0) return 1e9
      cx = vx - t * dx; cy = vy - t * dy; cz = vz - t * dz
      return sqrt(cx * cx + cy * cy + cz * cz)
    }
    /^Corvane.Test.LocalPlayer: body 6002 at / {
      px = $5; pz = $7 + 0; placed = 1
      d = sqrt(px * px + pz * pz); if (d > far) far = d
      if (px < minx) minx = px; if (px > maxx) maxx = px
    }
    /^Corvane.TraceCombat: shot by (600[013]|10000001) / && placed {
      ox = $8; oy = $9; oz = $10; dx = $12; dy = $13; dz = $14
      shots++
      if (pass(px, pz) < 2.0) towards++
      else print "FAIL: " name ": a shot does not leave towards the player at " px " " pz ": " $0
      if (sqrt(px * px + pz * pz) > 5 && pass(0, 0) < 1.0) { start++; print "FAIL: " name ": a shot at his start: " $0 }
    }
    /^Corvane.TraceCombat: hit 6002 part [0-9]/ { hurt = 1 }
    /^Corvane.TraceCombat: death of 6002 / { dead = 1 }
    END {
      bad = 0
      if (far < 5) { print "FAIL: " name ": the player did not walk away from his start (" far " m)"; bad = 1 }
      if (shots < 2) { print "FAIL: " name ": the squad fired " shots + 0 " shots at him"; bad = 1 }
      if (towards != shots || start) bad = 1
      if (!hurt && !dead) { print "FAIL: " name ": the player is neither hurt nor dead after 60 s"; bad = 1 }
      if (name == "moving" && maxx - minx < 3) { print "FAIL: moving: the player did not walk between two places (x " minx " to " maxx ")"; bad = 1 }
      exit bad
    }' minx=1e9 maxx=-1e9 "$work/$1" || { grep -E 'shot by|hit 6002|death of 6002' "$work/$1" | head -40; fail=1; }
}

for name in standing moving; do
  run "$name" "$name"
  check "$name"
  run "$name" "$name-again"
  cmp -s <(grep -v '^Run summary\|^Stage times\|^Task system' "$work/$name") \
    <(grep -v '^Run summary\|^Stage times\|^Task system' "$work/$name-again") ||
    { echo "FAIL: $name: two runs differ"; diff "$work/$name" "$work/$name-again" | head -20; fail=1; }
done
exit $fail
