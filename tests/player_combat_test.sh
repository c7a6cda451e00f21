#!/usr/bin/env bash
# End-to-end run of the player's fight: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level; the
# view camera stands behind and above the player's body, follows it as it
# walks and turns with the mouse; the rifle fires along the view; the combat
# trace prints the shot, its hit on the soldier's head and his death, and
# the dead soldier's body may then be searched. The same run twice prints
# the same lines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" combat
{
  # The trace is on from the start, so that it shows every shot, hit and
  # death the run summary counts.
  printf 'Corvane.TraceCombat 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 61 "the level loads"
  # Every action of a fresh life is blocked for its first second.
  wait_lines 150 "the block of the spawn runs out"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 80 "walk forward"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 40 "turn"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 150 "three shots"
  printf 'Corvane.Test.KillCharacter 6001\n'
  printf 'Corvane.Test.SearchCorpse 6002 6001\n'
} >"$work/fight.txt"
cat >"$work/keys.txt" <<'KEYS'
# walk forward with the pad's left stick, turn the view left with the mouse
# towards soldier 6001's head and fire the rifle three times
615 pad 0 stick left 0 1
675 pad 0 stick left 0 0
700 mouse move -300 0
702 mouse move -300 0
720 mouse button left down
722 mouse button left up
790 mouse button left down
792 mouse button left up
860 mouse button left down
862 mouse button left up
KEYS
run() {
  "$exe" -novid -fixedstep -frames=900 -exec="$work/fight.txt" -input="$work/keys.txt" >"$1" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$1"; fail=1; }
}
run "$work/one"
need "Game flow: mode 1 (in game)" "$work/one" "the level was not started"
# The camera lines: x y z of the camera, then of its facing, and the yaw.
cameras="$(grep 'Corvane.Test.LocalPlayer view: camera at' "$work/one")"
bodies="$(grep 'Corvane.Test.LocalPlayer: body 6002 at' "$work/one")"
[ "$(printf '%s\n' "$cameras" | grep -c .)" -eq 3 ] || { echo "FAIL: the view has no camera"; cat "$work/one"; fail=1; }
# Behind the body (z below the body's) and above it (y up is negative), by
# less than the camera's offsets (3 m).
printf '%s\n%s\n' "$bodies" "$cameras" | awk '
  /body 6002 at/ { n++; bz[n] = $7 + 0; by[n] = $6 + 0 }
  /camera at/ { m++; cz[m] = $7 + 0; cy[m] = $6 + 0 }
  END {
    for (i = 1; i <= 2; i++) {
      dz = bz[i] - cz[i]; dy = by[i] - cy[i]
      if (!(dz > 0.5 && dz < 3.0 && dy > 0.5 && dy < 3.0)) { print "FAIL: camera " i " not behind and above the body"; exit 1 }
    }
    if (!(bz[2] > bz[1] && cz[2] > cz[1])) { print "FAIL: the camera did not follow the body forward"; exit 1 }
  }' || fail=1
last_yaw="$(printf '%s\n' "$cameras" | tail -1 | sed 's/.*yaw //')"
awk -v y="$last_yaw" 'BEGIN { exit !(y < -15.0 && y > -30.0) }' || { echo "FAIL: the mouse did not turn the view ($last_yaw)"; fail=1; }
# One shot of the loadout's rifle, along the view, from a magazine of five.
need "Corvane.TraceCombat: shot by 6002 weapon [0-9a-f]* from .* towards -0.3[0-9]* 0.000 0.9[0-9]*, 4 rounds left" "$work/one" \
  "the rifle did not fire along the view" 
need "Corvane.Test.KillCharacter: character 6001 health 0.0, body dead" "$work/one" "soldier 6001's body did not die"
need "Corvane.Test.SearchCorpse: corpse 6001 searched by 6002 (marked)" "$work/one" "the dead soldier was not offered"
# A bullet meets the soldier's head box (part 10) and kills him at once.
need "Corvane.TraceCombat: hit 6001 part 10 (head) damage [0-9.]* health 0.0" "$work/one" "the bullet did not hit the head"
need "Corvane.TraceCombat: death of 6001 by 6002 weapon 06119dfb, headshot" "$work/one" "the soldier did not die of the shot"
need "Corvane.TraceCombat: shot by 6002 .* 2 rounds left" "$work/one" "the rifle did not fire again"
# The run summary counts what the combat trace printed.
shots=$(grep -c '^Corvane.TraceCombat: shot by' "$work/one")
hits=$(grep -c '^Corvane.TraceCombat: hit ' "$work/one")
kills=$(grep -c '^Corvane.TraceCombat: death of' "$work/one")
need "^Run summary: $shots shots fired, $hits hits, $kills kills$" "$work/one" "the run summary's counters differ from the trace ($shots, $hits, $kills)"
# The rifle's scope: the right button held takes the view through it (view
# mode 3), zoomed in to the rifle's full zoom; before, the third-person view.
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 211 "the level loads and the block of the spawn runs out"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 100 "aim"
  printf 'Corvane.Test.LocalPlayer\n'
} >"$work/scope.txt"
printf '700 mouse button right down\n780 mouse button right up\n' >"$work/scope-keys.txt"
"$exe" -novid -fixedstep -frames=800 -exec="$work/scope.txt" -input="$work/scope-keys.txt" >"$work/scope" 2>&1
aims="$(grep '^Corvane.Test.LocalPlayer aim:' "$work/scope" | tr '\n' ';')"
[ "$aims" = "Corvane.Test.LocalPlayer aim: view mode 1, field of view 46.7;Corvane.Test.LocalPlayer aim: view mode 3, field of view 8.0, zoomed;" ] ||
  { echo "FAIL: aiming does not look through the rifle's scope: $aims"; fail=1; }
# The view follows a run: the mouse turns the view left of the obstacle
# before the player, the left stick runs the body more than 10 m along the
# view, and the camera stands behind the body along its facing and above it
# (within the camera's offsets, 3 m); the right stick then turns the view to
# the right and the camera swings round behind the body.
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 211 "the level loads and the block of the spawn runs out"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 260 "the run and its stop"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 80 "the right stick turns the view"
  printf 'Corvane.Test.LocalPlayer\n'
} >"$work/follow.txt"
cat >"$work/follow-keys.txt" <<'KEYS'
600 mouse move -700 0
602 mouse move -700 0
615 pad 0 stick left 0 1
775 pad 0 stick left 0 0
880 pad 0 stick right 1 0
910 pad 0 stick right 0 0
KEYS
"$exe" -novid -fixedstep -frames=980 -exec="$work/follow.txt" -input="$work/follow-keys.txt" >"$work/follow" 2>&1
grep -E '^Corvane.Test.LocalPlayer(:| view:)' "$work/follow" | awk '
  /: body/ { n++; bx[n] = $5 + 0; by[n] = $6 + 0; bz[n] = $7 + 0 }
  /view:/ { m++; cx[m] = $5 + 0; cy[m] = $6 + 0; cz[m] = $7 + 0; fx[m] = $9 + 0; fz[m] = $11 + 0; yaw[m] = $13 + 0 }
  function behind(i,   along, up) {
    along = (bx[i] - cx[i]) * fx[i] + (bz[i] - cz[i]) * fz[i]; up = by[i] - cy[i]
    return along > 0.5 && along < 3.0 && up > 0.5 && up < 3.0
  }
  END {
    if (n != 3 || m != 3) { print "FAIL: " n " body and " m " view lines"; exit 1 }
    run = sqrt((bx[2] - bx[1]) ^ 2 + (bz[2] - bz[1]) ^ 2)
    if (!(run > 10.0)) { print "FAIL: the body ran " run " m"; exit 1 }
    if (!(yaw[2] < -30.0 && yaw[2] > -60.0)) { print "FAIL: the mouse did not turn the view (" yaw[2] ")"; exit 1 }
    if (!behind(2)) { print "FAIL: the camera is not behind and above the body after the run"; exit 1 }
    if (!(yaw[3] > yaw[2] + 10.0)) { print "FAIL: the right stick did not turn the view (" yaw[2] " to " yaw[3] ")"; exit 1 }
    if (!behind(3)) { print "FAIL: the camera is not behind the body after the turn"; exit 1 }
  }' || { grep '^Corvane' "$work/follow"; fail=1; }
# A long scoped kill plays the bullet camera: the player turns towards
# soldier 6001 (12.6 m away), looks through the scope, raises the view onto
# his head and fires. The bullet leaves from the eyes, the soldier's rule
# key starts the fly-by, the view rides with the bullet to him, his death
# comes when the bullet reaches him, and the view is the player's again
# after the shot, and he fires again.
{
  printf 'Corvane.TraceCombat 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 391 "the level loads, the view turns, the scope comes up"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 20 "the shot and the fly-by"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 40 "the fly-by nears the soldier"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 100 "the view comes back"
  printf 'Corvane.Test.LocalPlayer\n'
  printf 'Corvane.Test.SearchCorpse 6002 6001\n'
  wait_lines 60 "the rifle fires again"
} >"$work/bulletcam.txt"
cat >"$work/bulletcam-keys.txt" <<'KEYS'
700 mouse move -300 0
702 mouse move -300 0
720 mouse button right down
760 mouse move 0 10
800 mouse button left down
802 mouse button left up
900 mouse button right up
960 mouse button left down
962 mouse button left up
KEYS
"$exe" -novid -fixedstep -frames=1040 -exec="$work/bulletcam.txt" -input="$work/bulletcam-keys.txt" >"$work/bulletcam" 2>&1
need "Corvane.TraceCombat: shot by 6002 weapon 06119dfb from -0.00 -1.70 0.00 towards" "$work/bulletcam" \
  "the scoped shot did not leave from the eyes"
# The player's own shots (the soldiers' answer comes when it will).
order="$(grep -E '^Corvane.TraceCombat: (shot by 6002|bullet camera|hit 6001 part 10|death)' "$work/bulletcam" | awk '{ print $2 }' | tr '\n' ';')"
[ "$order" = "shot;bullet;hit;death;shot;" ] || { echo "FAIL: no bullet camera before the kill: $order"; cat "$work/bulletcam"; fail=1; }
# 3c5c4b3c: the rules "soldier kill" the soldiers' blueprints name.
need "Corvane.TraceCombat: bullet camera for 6002, rule 3c5c4b3c, 2 path events" "$work/bulletcam" \
  "the bullet camera did not start with the soldier's rules"
need "Corvane.TraceCombat: death of 6001 by 6002 weapon 06119dfb, headshot" "$work/bulletcam" "the scoped shot did not kill"
# The shot's damage waits for the replayed bullet: the soldier dies as the
# fly-by reaches him (after the view seen near him), not at the round's own
# flight time, while the view still rides with the bullet.
[ "$(grep -E '^Corvane.TraceCombat: death of 6001|^Corvane.Test.LocalPlayer view:' "$work/bulletcam" | awk '{ print $2 }' | tr '\n' ';')" = \
  "view:;view:;view:;death;view:;" ] ||
  { echo "FAIL: the soldier did not die as the replayed bullet reached him"; grep -E 'death of|LocalPlayer view' "$work/bulletcam"; fail=1; }
need "Corvane.Test.SearchCorpse: corpse 6001 searched by 6002 (marked)" "$work/bulletcam" "the soldier killed in the fly-by is not dead"
# The views: through the scope at the eyes, twice out by the bullet between
# the player and the soldier (further along the second time), then behind
# and above the body again in the third-person view.
grep -E '^Corvane.Test.LocalPlayer (view|aim):' "$work/bulletcam" | awk '
  /view:/ { n++; x[n] = $5 + 0; y[n] = $6 + 0; z[n] = $7 + 0 }
  /aim:/ { mode[n] = $5 + 0 }
  END {
    if (n != 4) { print "FAIL: " n " view lines"; exit 1 }
    if (!(mode[1] == 3 && y[1] > -1.75 && y[1] < -1.65 && z[1] > -0.1 && z[1] < 0.1)) { print "FAIL: the scope is not at the eyes"; exit 1 }
    if (!(z[2] > 1.0 && z[3] > z[2] + 3.0 && z[3] < 12.0 && x[3] < x[2])) { print "FAIL: the view does not ride with the bullet"; exit 1 }
    if (!(mode[4] == 1 && z[4] < -0.5 && y[4] < -1.0)) { print "FAIL: the view did not come back behind the player"; exit 1 }
  }' || { grep '^Corvane' "$work/bulletcam"; fail=1; }
# The shot's hold on the shooter is let go: he fires again.
need "Corvane.TraceCombat: shot by 6002 weapon 06119dfb .* 3 rounds left" "$work/bulletcam" \
  "the player cannot fire after the bullet camera"
# The third-person kill of the first run plays no bullet camera.
if grep -q 'Corvane.TraceCombat: bullet camera' "$work/one"; then echo "FAIL: a kill outside the scope started the bullet camera"; fail=1; fi
run "$work/two"
# A fixed-step run draws the same random numbers: the same lines, the hit
# and the death included.
lines() { grep '^Corvane\.' "$1"; }
diff <(lines "$work/one") <(lines "$work/two") >/dev/null ||
  { echo "FAIL: the same run printed other lines"; diff <(lines "$work/one") <(lines "$work/two"); fail=1; }
for f in "$work/one" "$work/two"; do
  [ "$(grep -c 'Corvane.TraceCombat: death of 6001 by 6002' "$f")" -eq 1 ] || { echo "FAIL: not one death of 6001"; fail=1; }
  need "Corvane.TraceCombat: hit 6001 part 10 (head) damage [0-9.]* health 0.0" "$f" "a run without the killing head hit"
done
exit $fail
