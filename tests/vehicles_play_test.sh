#!/usr/bin/env bash
# End-to-end run of the vehicles in play: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level with
# both vehicle traces on. The parked car 8400 beside the player's start
# keeps its driver seated and its body where it stands (within 1 mm) while
# the player runs into its side for 600 frames and stops there; the other
# vehicles stand still too; a weak-point hit of the armoured car 7800
# damages it and the next one destroys it into its wreck (a container of
# the sample group 7000), which the trace reports. The
# same run twice prints the same vehicle lines.
#
# The player on the turret 7501 (a second run): he walks round the box
# before him and up behind the turret, takes it with the pad's A button
# (the context action), turns right with the right stick until he looks at
# the tank 7801 and fires the turret's gun (the sample rifle): the bullet
# hits the tank's side. He turns on right and up until the arcs stop the gun
# and his camera (60 degrees each way across, 45 up and down), fires again
# along his look and leaves the turret with A. Meanwhile the tank, which
# faces the turret 22 m off, beyond its crew's 20 m, does not see him; the
# armoured car, facing away, holds its fire (its turret turns 8 degrees
# each way).
#
# The weak spot (a fourth run): the player stands behind the armoured car
# and fires his rifle at the plate on its rear, a part of its model: the
# bullet names the part, which the car's body reports weak, so the one
# round wrecks the car at its first weak point and its wreck replaces it.
#
# The tank's commander (a fifth run) dies when the tank is destroyed.
#
# The tank engages a player at its side (a seventh run), and a round of the
# turret's gun that the player fires at the armoured car's plate wrecks it
# (an eighth run).
#
# The squad's gunner (a third run): the player steps into the yard's far
# end, in the soldiers' sight and in the turret's arcs, and out of their
# sight behind the armoured car again; the squad 7502 has him for its
# threat, and its member nearest the turret, 6003, walks onto it and fires
# its gun at him (back in sight, the gun follows him). Once the player is
# dead the squad calms down and the gunner leaves the turret.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" vehicles-play
# One -exec line runs a frame: the level starts at frame 405 and plays once
# its fade-in is over; the stick pushes the player left from frame 570.
{
  printf 'Corvane.TraceVehicles 1\nCorvane.TraceArmedVehicles 1\nCorvane.TraceCharacters 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 160 "the level loads and fades in"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 120 "the player runs into the car's side"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 600 "pressed against the car"
  printf 'Corvane.Test.LocalPlayer\n'
  printf 'Corvane.Test.HitVehicle 7800 6002 300 4\n'
  wait_lines 30 "the armoured car is hit"
  printf 'Corvane.Test.HitVehicle 7800 6002 5000 4\n'
  wait_lines 30 "and destroyed"
  printf 'Corvane.Test.ListCharacters\n'
} >"$work/play.txt"
printf '570 pad 0 stick left -1.0 0.0\n' >"$work/pad.txt"
run() {
  "$exe" -novid -fixedstep -frames=1420 -exec="$work/play.txt" -input="$work/pad.txt" >"$work/$1" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: exit code of run $1"; cat "$work/$1"; fail=1; }
}
run first
out="$work/first"
need "Vehicle 8400: occupant 8401 on seat 0, seat flags 0x200, seated at its bone" "$out" "the parked car's driver seated"
# The car's body where it was placed, to the millimetre, in every line
# from its first to the end of the run (the trace prints it once a second).
car=$(grep -c "^Vehicle 8400: at " "$out")
[ "$car" -ge 15 ] || { echo "FAIL: the parked car was traced $car times"; fail=1; }
moved=$(grep "^Vehicle 8400: at " "$out" | grep -v "at -6.000 0.000 0.000, speed 0.00, drive 0" | head -3)
[ -z "$moved" ] || { echo "FAIL: the parked car's body moved: $moved"; fail=1; }
grep "^Vehicle 8400: at " "$out" | tail -1 | grep -q "crew 1," || { echo "FAIL: the car's driver left"; fail=1; }
for v in "7600: at -8.000 0.000 20.000" "7800: at -16.000 0.000 30.000" \
         "7801: at 16.000 0.000 30.000"; do
  bad=$(grep "^Vehicle ${v%%:*}: at " "$out" | grep -v "^Vehicle $v, speed 0.00, drive 0" | head -1)
  [ -z "$bad" ] || { echo "FAIL: a parked vehicle moved: $bad"; fail=1; }
done
# The truck 7601 drives its road (GS2 nodes 7610 to 7616): up the yard's
# right side (x 8) from z 20, round the bend to the left, steering into it
# and out again, and across the far end (z 46) to the last node (x -12),
# where it brakes and stands, its crew of three aboard, their bodies riding
# on its seat (1 m up). The trace prints it once a second, so its places
# are those of set frames.
truck=$(grep "^Vehicle 7601: at " "$out")
field() { sed -E "s/^Vehicle 7601: at ([-0-9.]+) ([-0-9.]+) ([-0-9.]+), speed ([0-9.]+), drive ([0-9]+), steer ([-0-9.]+), crew ([0-9]+).*/$1/"; }
printf '%s\n' "$truck" | field '\1 \3 \4 \5 \6 \7' | awk '
  NR == 1 && !($1 == 8 && $2 == 20 && $3 == 0 && $4 == 0) { print "FAIL: the truck does not start parked at its first node: " $0; bad = 1 }
  $4 == 4 && $1 == 8 && $2 > 25 && $2 < 30 && $3 == 4 { up = 1 }
  $4 == 4 && $2 > 38 && $2 < 45 && $1 < 7.9 && $1 > 0 && $5 < -0.3 { bend = 1 }
  $4 == 4 && $2 > 45 && $1 < -1 && $1 > -11 && $5 > -0.2 { across = 1 }
  $4 == 4 && $6 != 3 { print "FAIL: the truck drives without its crew of three: " $0; bad = 1 }
  { last = $0 }
  END {
    if (!up) { print "FAIL: the truck did not drive up the right side at its top speed"; bad = 1 }
    if (!bend) { print "FAIL: the truck did not steer round the bend"; bad = 1 }
    if (!across) { print "FAIL: the truck did not drive across the far end, steering straight"; bad = 1 }
    split(last, f, " ")
    if (!(f[1] < -11 && f[1] > -12.1 && f[2] > 45.9 && f[2] < 46.1 && f[3] == 0 && f[4] == 0 && f[6] == 3)) {
      print "FAIL: the truck does not stand at the road'"'"'s end: " last; bad = 1 }
    exit bad }' || { printf '%s\n' "$truck"; fail=1; }
riders=$(grep -cE "^Corvane.Test.ListCharacters: character 760[345] body at \(-11\.[0-9]* -1\.0[0-9] 4[56]\.[0-9]*\)" "$out")
[ "$riders" = 3 ] || { echo "FAIL: the truck's riders did not ride with it"; grep "ListCharacters: character 760" "$out"; fail=1; }
need "^Corvane.Test.ListCharacters: character 8401 body at (-6.00 " "$out" "the parked car's driver sits in it"
# It stops once and stays stopped.
stops=$(printf '%s\n' "$truck" | awk '/speed 0.00, drive 0/ { if (moving) n++; moving = 0; next } { moving = 1 } END { print n + 0 }')
[ "$stops" = 1 ] || { echo "FAIL: the truck stopped $stops times after driving"; fail=1; }
# The player runs left into the car's side (x -5, his half width 0.3) and
# stays there while the stick still pushes.
shown() { grep "^Corvane.Test.LocalPlayer: " "$out" | sed -n "$1p"; }
x() { shown "$1" | sed -E 's/.* at ([-0-9.]+) .*/\1/'; }
for n in 2 3; do
  case "$(shown $n)" in *"speed mode 2, move input -1.00 0.00"*) ;;
    *) echo "FAIL: the player does not push left: $(shown $n)"; fail=1 ;; esac
  awk -v x="$(x $n)" 'BEGIN { exit !(x > -4.75 && x < -4.65) }' ||
    { echo "FAIL: the player did not stop at the car's side: $(shown $n)"; fail=1; }
done
# The weak-point hits: damage, then the destruction at that weak point.
need "Vehicle 7800: hit on part 0x88cc4583 for 300.0 by 6002, health 700" "$out" "the armoured car's damage"
need "Corvane.Test.HitVehicle: vehicle 7800 hit, health 700" "$out" "the hook's first hit"
need "Vehicle 7800: destroyed by 6002 at weak point 4" "$out" "the armoured car's destruction"
need "Vehicle 7800: wreck [0-9]* replaces it" "$out" "the armoured car's wreck"
need "Vehicle 7800: at -16.000 0.000 30.000, speed 0.00, drive 0, steer 0.00, crew 2, target [0-9]*, health 700, turret 0.00" "$out" \
  "the trace line of the damaged armoured car"
# The armoured car sees the player all round (its sight's cupola cone) and
# takes him for its target (none before its first sight of him); the
# tank's view of him is blocked while he stands at the car.
need "^Vehicle 7800: .*, crew 2, target 6002, health 1000" "$out" "the armoured car targets the player"
first_target=$(grep -n "^Vehicle 7800: " "$out" | grep -m1 "target 6002" | cut -d: -f1)
first_seen=$(grep -n "^Vehicle 7800: " "$out" | grep -m1 "target 999" | cut -d: -f1)
[ -n "$first_target" ] && [ -n "$first_seen" ] && [ "$first_seen" -lt "$first_target" ] ||
  { echo "FAIL: the armoured car had its target before it could see"; fail=1; }
# The same script twice gives the same vehicle lines.
run second
diff <(grep -E "^Vehicle |^Corvane.Test.(LocalPlayer|HitVehicle)" "$work/first") \
     <(grep -E "^Vehicle |^Corvane.Test.(LocalPlayer|HitVehicle)" "$work/second") >/dev/null ||
  { echo "FAIL: the second run printed other vehicle lines"; fail=1; }

{
  printf 'Corvane.TraceArmedVehicles 1\nCorvane.TraceCharacters 1\nCorvane.TraceCombat 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  # The squad in the yard would shoot him dead on the turret (he stands in
  # their sight there), and so would the cars' drivers, who get out once he
  # walks through the checkpoint: this run is the turret's and the tank's,
  # so they fall first.
  wait_lines 5 "the level starts"
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6001 6003 10000001 7602 8401
  wait_lines 682 "the player walks to the turret, mans it, shoots the tank and turns past the arcs"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 67 "he fires at the arcs' edge and leaves"
  printf 'Corvane.Test.LocalPlayer\n'
} >"$work/turret.txt"
{
  printf '570 pad 0 stick left -1.0 0.0\n592 pad 0 stick left 0.0 1.0\n'
  printf '756 pad 0 stick left 0.4 1.0\n776 pad 0 stick left 0.0 0.0\n'
  printf '830 pad 0 button 0x1000 down\n840 pad 0 button 0x1000 up\n'
  # Right onto the tank 7801 and a little down, then the trigger.
  printf '860 pad 0 stick right 1.0 0.0\n918 pad 0 stick right 0.0 -0.5\n928 pad 0 stick right 0.0 0.0\n'
  printf '950 pad 0 trigger right 1.0\n955 pad 0 trigger right 0.0\n'
  # On to the right and up past the arcs, the trigger again, and off.
  printf '970 pad 0 stick right 1.0 0.0\n1030 pad 0 stick right 0.0 1.0\n1099 pad 0 stick right 0.0 0.0\n'
  printf '1100 pad 0 trigger right 1.0\n1105 pad 0 trigger right 0.0\n'
  printf '1140 pad 0 button 0x1000 down\n1150 pad 0 button 0x1000 up\n'
} >"$work/turret_pad.txt"
on_turret() {
  "$exe" -novid -fixedstep -frames=1240 -exec="$work/turret.txt" -input="$work/turret_pad.txt" >"$work/$1" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: exit code of run $1"; cat "$work/$1"; fail=1; }
}
on_turret turret_first
out="$work/turret_first"
turret=$(grep -E "^Turret 7501: |body 6002 (starts|commits context action)|^Corvane.TraceCombat: shot by 7501|^Vehicle 7801: hit" "$out")
expected='body 6002 commits context action 20
body 6002 starts "Corvane_Move_Mount"
Turret 7501: manned by 6002
Turret 7501: trigger pulled by 6002, fired
Corvane.TraceCombat: shot by 7501 weapon 06119dfb
Vehicle 7801: hit on part 0x0 for 60.0 by 7501
Turret 7501: aim yaw 60.0 pitch
Turret 7501: aim yaw 60.0 pitch 45.0
Turret 7501: trigger pulled by 6002, fired
Corvane.TraceCombat: shot by 7501 weapon 06119dfb
body 6002 commits context action 21
body 6002 starts "Corvane_Move_Dismount"
Turret 7501: left by 6002'
# In this order (the aim lines in between are its turning; each line, an
# extended pattern, is looked for after the one before).
at=0
while IFS= read -r line; do
  n=$(printf '%s\n' "$turret" | tail -n +$((at + 1)) | grep -nE -- "$line" | head -1 | cut -d: -f1)
  if [ -z "$n" ]; then
    echo "FAIL: the turret run lacks, or has out of order: $line"; printf '%s\n' "$turret"; fail=1; break
  fi
  at=$((at + n))
done <<<"$expected"
# The gun's first shot goes where the player looks, onto the tank's side
# (x 14.5); the tank's crew is German, the turret neutral.
need "Corvane.TraceCombat: shot by 7501 weapon 06119dfb from .* towards 0.7[0-9]* 0.04[0-9] 0.6[0-9]*" "$out" \
  "the turret's shot along the player's look"
# Turned past the arcs, the player's camera stops at their edge with the
# gun (60 degrees right, 45 up: up is -y), and the second shot leaves along
# that look.
need "Corvane.Test.LocalPlayer view: .* facing 0.6[12] -0.71 0.35, yaw 60.0" "$out" "the camera held at the arcs' edge"
need "Corvane.TraceCombat: shot by 7501 weapon 06119dfb from .* towards 0.61[0-9] -0.70[0-9] 0.35[0-9]" "$out" \
  "the turret's shot at the arcs' edge along the player's look"
# The tank, 22 m off, faces the turret, but its crew sees only 20 m (its
# turret turns all round): it neither takes him for its target nor fires at
# him, and he lives to leave the turret. The armoured car, facing the
# yard's far end, has him outside its arc and holds its fire.
[ -z "$(grep -E '^Vehicle 7801: .*target 6002|^Corvane.TraceCombat: shot by 7801' "$out")" ] ||
  { echo "FAIL: the tank engaged the player on the turret beyond its sight"; fail=1; }
[ -z "$(grep '^Corvane.TraceCombat: shot by 7800' "$out")" ] || { echo "FAIL: the armoured car fired outside its arc"; fail=1; }
[ -z "$(grep '^Corvane.TraceCombat: death of 6002' "$out")" ] || { echo "FAIL: the player died on the turret"; fail=1; }
# The gun is the turret's own: it fires its rounds, not the player's rifle.
[ -z "$(grep '^Corvane.TraceCombat: shot by 6002' "$out")" ] || { echo "FAIL: the player's own rifle fired"; fail=1; }
# Neither the yaw nor the pitch ever passes the arcs (120 and 90 degrees).
beyond=$(printf '%s\n' "$turret" | sed -nE 's/^Turret 7501: aim yaw ([-0-9.]+) pitch ([-0-9.]+) .*/\1 \2/p' |
         awk '$1 > 60 || $1 < -60 || $2 > 45 || $2 < -45')
[ -z "$beyond" ] || { echo "FAIL: the turret turned beyond its arcs: $beyond"; fail=1; }
on_turret turret_second
lines='^Turret |^Corvane.Test.LocalPlayer|^Corvane.TraceCombat: (shot|hit)|^Vehicle 7801: hit'
diff <(grep -E "$lines" "$work/turret_first") <(grep -E "$lines" "$work/turret_second") >/dev/null ||
  { echo "FAIL: the second turret run printed other turret lines"; fail=1; }

{
  printf 'Corvane.TraceArmedVehicles 1\nCorvane.TraceCombat 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 "the level runs"
  printf 'Corvane.Test.PlaceCharacter 6002 -6 0 30 180\n'
  wait_lines 200 "the soldiers see him"
  printf 'Corvane.Test.PlaceCharacter 6002 -16 0 33.5 180\n'
  wait_lines 500 "behind the armoured car, the squad mans its turret"
  printf 'Corvane.Test.PlaceCharacter 6002 -6 0 30 180\n'
  wait_lines 300 "in sight again"
  printf 'Corvane.Test.KillCharacter 6002\n'
  wait_lines 600 "the squad calms down"
} >"$work/gunner.txt"
"$exe" -novid -fixedstep -frames=2200 -exec="$work/gunner.txt" >"$work/gunner" 2>&1 ||
  { echo "FAIL: exit code of the gunner run"; cat "$work/gunner"; fail=1; }
out="$work/gunner"
gunner=$(grep -E "^Turret 7501: (manned|left)|^Corvane.TraceCombat: (shot by 7501|death of 6002)|^Corvane.Test.KillCharacter:" "$out")
printf '%s\n' "$gunner" | awk '
  /^Turret 7501: manned by 6003$/ && !stage { stage = 1; next }
  # Aimed at the player in the yard'"'"'s far end, to the turret'"'"'s left (-x)
  # and ahead (+z), not along its rest axis.
  stage == 1 && /shot by 7501 .* towards -0\.[1-4][0-9]* -?0\.[0-9]* 0\.9/ { stage = 2; next }
  # Dead (the squad may shoot him down before the hook kills him).
  stage == 2 && /KillCharacter: character 6002 health 0.0|TraceCombat: death of 6002 / { stage = 3; next }
  stage == 3 && /^Turret 7501: left by 6003$/ { stage = 4 }
  END { exit stage != 4 }' ||
  { echo "FAIL: the squad member does not man the turret, fire at the player and leave once calm"; printf '%s\n' "$gunner"; fail=1; }
# The sun's radial glow shows in this run's frames: they bind no target that is
# still a shader view.
grep -q "^gpu: validation" "$out" &&
  { echo "FAIL: the gunner run's frames misuse the device"; grep -m3 "^gpu: validation" "$out"; fail=1; }

{
  printf 'Corvane.TraceVehicles 1\nCorvane.TraceCombat 1\nCorvane.TraceArmedVehicles 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 160 "the level loads and fades in"
  printf 'Corvane.Test.PlaceCharacter 6002 -16.4 0 22 0\n'
  wait_lines 200 "he fires at the plate"
} >"$work/weak.txt"
printf '640 pad 0 trigger right 1.0\n645 pad 0 trigger right 0.0\n' >"$work/weak_pad.txt"
"$exe" -novid -fixedstep -frames=800 -exec="$work/weak.txt" -input="$work/weak_pad.txt" >"$work/weak" 2>&1 ||
  { echo "FAIL: exit code of the weak-spot run"; cat "$work/weak"; fail=1; }
weak=$(grep -E "^Corvane.TraceCombat: shot by 6002|^Vehicle 7800: (hit|destroyed|wreck)" "$work/weak")
expected='Corvane.TraceCombat: shot by 6002 weapon 06119dfb from -15.95 -1.73 22.70 towards 0.000 0.000 1.000, 4 rounds left
Vehicle 7800: destroyed by 6002 at weak point 0'
[ "$(printf '%s\n' "$weak" | head -2)" = "$expected" ] ||
  { echo "FAIL: the rifle round on the armoured car's weak spot does not wreck it"; printf '%s\n' "$weak"; fail=1; }
need "^Vehicle 7800: wreck [0-9]* replaces it" "$work/weak" "the wreck replaces the armoured car"
# The tank's crew dies with it (a fifth run): a killing hit on the tank
# 7801 destroys it, and its commander 7802, riding under its closed hatch,
# dies with it, killed by the player who destroyed the tank.
{
  printf 'Corvane.TraceArmedVehicles 1\nCorvane.TraceCombat 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the level runs"
  printf 'Corvane.Test.HitVehicle 7801 6002 5000 -1\n'
  wait_lines 30 "the tank is destroyed"
} >"$work/crew.txt"
"$exe" -novid -fixedstep -frames=640 -exec="$work/crew.txt" >"$work/crew" 2>&1 ||
  { echo "FAIL: exit code of the crew run"; cat "$work/crew"; fail=1; }
crew=$(grep -E "^Vehicle 7801: destroyed|^Corvane.TraceCombat: (hit|death of) 7802" "$work/crew")
expected='Corvane.TraceCombat: hit 7802 part -1 damage 100.0 health 0.0
Corvane.TraceCombat: death of 7802 by 6002 weapon 00000000, no headshot
Vehicle 7801: destroyed by 6002'
[ "$crew" = "$expected" ] || { echo "FAIL: the tank's commander does not die with it"; printf '%s\n' "$crew"; fail=1; }
# The patrols (a sixth run): the tank and the armoured car stand until the
# player steps into the box in the yard's east corner (x 24 to 28, z 24
# to 28), whose script turns their loops of GS2 splines on. Then both
# drive round their loops at a walking pace: the tank from its place (16
# 30) south, east along z 26 to x 22, north and back west; the armoured car
# from its own (-16 30) south and east and back round. The tank, seeing
# the player in the box, halts its patrol at its place and turns its
# turret towards him.
# The player then steps into the open between the two loops (0 0 22),
# where neither the tank nor the truck driving up the yard's right side
# stands between him and the armoured car (a vehicle hides what lies
# behind it from a crew's sight): the armoured car sees him and takes him
# for its target as it drives. The tank drives on once he is dead. The
# same run twice prints the same lines. "Corvane.TraceVehicles" alone
# follows the armed vehicles too.
{
  printf 'Corvane.TraceVehicles 1\nCorvane.TraceCombat 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 160 "the level loads and fades in"
  printf 'Corvane.Test.PlaceCharacter 6002 26 0 26 180\n'
  wait_lines 120 "the patrols start and the tank sees him"
  printf 'Corvane.Test.PlaceCharacter 6002 0 0 22 0\n'
  wait_lines 180 "the armoured car sees him"
  printf 'Corvane.Test.KillCharacter 6002\n'
  wait_lines 1200 "the vehicles patrol"
} >"$work/patrol.txt"
patrol() {
  "$exe" -novid -fixedstep -frames=2100 -exec="$work/patrol.txt" >"$work/$1" 2>&1 ||
    { echo "FAIL: exit code of the patrol run $1"; cat "$work/$1"; fail=1; }
}
patrol patrol_first
out="$work/patrol_first"
# Standing until the player steps in: the first lines at their places.
for v in "7800: at -16.000 0.000 30.000" "7801: at 16.000 0.000 30.000"; do
  grep -m1 "^Vehicle ${v%%:*}: at " "$out" | grep -q "^Vehicle $v, speed 0.00, drive 0" ||
    { echo "FAIL: vehicle ${v%%:*} did not stand at its place before the patrol"; fail=1; }
done
# Round the loops, in order, driving (drive 4) at no more than 3 m/s.
loop() {
  grep "^Vehicle $1: at " "$out" | sed -E 's/^Vehicle [0-9]+: at ([-0-9.]+) [-0-9.]+ ([-0-9.]+), speed ([0-9.]+), drive ([0-9]+).*/\1 \2 \3 \4/' |
    awk -v id="$1" -v stages="$2" '
      BEGIN { n = split(stages, s, ";"); at = 1 }
      $3 > 3.001 { print "FAIL: vehicle " id " drives faster than its patrol pace: " $0; bad = 1 }
      at <= n && $4 == 4 { split(s[at], c, " "); if ($1 >= c[1] && $1 <= c[2] && $2 >= c[3] && $2 <= c[4]) at++ }
      END { if (at <= n) { print "FAIL: vehicle " id " did not reach stage " at " of its patrol (" s[at] ")"; bad = 1 }
            exit bad }' || fail=1
}
# The stages: x from, x to, z from, z to.
loop 7801 "15.9 16.1 26 29.5;17 21 25.8 26.4;21.7 22.3 26.5 29.8;16.5 21 29.5 30.3"
loop 7800 "-16.1 -14 26 30;-12 -10 26 30;-16 -14 26 30"
# The tank halts with the player for its target, its turret turned to him.
grep "^Vehicle 7801: at " "$out" | grep "speed 0.00, drive 0, .* target 6002, " |
  awk '{ t = $(NF - 1) + 0 } t > 0.2 { ok = 1 } END { exit !ok }' ||
  { echo "FAIL: the tank does not halt its patrol and turn its turret to the player"; fail=1; }
need "^Vehicle 7800: at .*, drive 4, .* target 6002, " "$out" "the patrolling armoured car takes the player for its target"
patrol patrol_second
lines='^Vehicle 78|^Corvane.TraceCombat: (shot|hit)'
diff <(grep -E "$lines" "$work/patrol_first") <(grep -E "$lines" "$work/patrol_second") >/dev/null ||
  { echo "FAIL: the second patrol run printed other lines"; fail=1; }

# The tank engages a player at its side (a seventh run): with the squad
# dead, the player stands 10 m off the tank's left flank (23 0 23, 70
# degrees round from the way its hull faces), within its sight. Once it has
# him for its target, the hull stays where it is and its turret turns to
# him (0.39 of a half turn); both guns fire from the muzzle on the turret's
# top, 2 m up, elevated down at him (+y is down) and east-south-east; the
# machine gun's rounds hit him for 5 each, the shells (the sample tank
# gun) burst at his chest and the blast hits him for its 6 within a metre,
# and he dies by the tank's guns.
{
  printf 'Corvane.TraceArmedVehicles 1\nCorvane.TraceCombat 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 5 "the level starts"
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6001 6003 10000001
  wait_lines 160 "the level loads and fades in"
  printf 'Corvane.Test.PlaceCharacter 6002 23 0 23 0\n'
  wait_lines 900 "the tank engages him"
} >"$work/side.txt"
"$exe" -novid -fixedstep -frames=1500 -exec="$work/side.txt" >"$work/side" 2>&1 ||
  { echo "FAIL: exit code of the side run"; cat "$work/side"; fail=1; }
out="$work/side"
[ -z "$(grep '^Vehicle 7801: at .*target 6002' "$out" | grep -v 'at 16.000 0.000 30.000, speed 0.00, ')" ] ||
  { echo "FAIL: the tank's hull moved to engage the player at its side"; fail=1; }
need "^Vehicle 7801: at .*, target 6002, health 1000, turret 0.3[5-9] left" "$out" "the tank's turret turned to its side"
need "^Corvane.TraceCombat: shot by 7801 weapon 9ef728d6 from 18.[0-9]* -2.0[0-9] 27.[0-9]* towards 0.70[0-9] 0.1[0-9]* -0.70[0-9]" \
  "$out" "the tank's gun elevated down at the player at its side"
grep -E "^Corvane.TraceCombat: (round of 7801 weapon 770cf6c0 bursts|hit 6002 part)" "$out" | awk '
  / bursts at / { split($0, f, " bursts at "); split(f[2], p, "[ ,]+");
                  near = (p[1] > 22 && p[1] < 24 && p[2] > -1.6 && p[2] < -1.2 && p[3] > 22 && p[3] < 24); next }
  near && /hit 6002 part -1 damage 6.0 / { ok = 1 }
  { near = 0 }
  END { exit !ok }' || { echo "FAIL: no shell of the tank bursts at the chest of the player at its side"; fail=1; }
hits=$(grep -c "^Corvane.TraceCombat: hit 6002 part [0-9]* damage 5.0 " "$out")
[ "$hits" -ge 5 ] || { echo "FAIL: the tank's rounds hit the player at its side $hits times"; fail=1; }
need "^Corvane.TraceCombat: death of 6002 by 7801 weapon" "$out" "the player at the tank's side dies by its guns"
first_shot=$(grep -n -m1 "^Corvane.TraceCombat: shot by 7801" "$out" | cut -d: -f1)
first_sight=$(grep -n -m1 "^Vehicle 7801: .*target 6002" "$out" | cut -d: -f1)
[ -n "$first_shot" ] && [ "$first_sight" -lt "$first_shot" ] ||
  { echo "FAIL: the tank fired before it had the player for its target"; fail=1; }

# What he meets there (the same run, its frame 900, set down facing the
# tank with his view, which his standing body follows): the HUD's hit
# marker, a red arc above his head, points ahead to where the tank's
# rounds come from.
{
  printf 'Corvane.TraceCombat 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 5 "the level starts"
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6001 6003 10000001
  wait_lines 160 "the level loads and fades in"
  printf 'Corvane.Test.PlaceCharacter 6002 23 0 23 -45 view\n'
  wait_lines 300 "the tank's rounds hit him"
} >"$work/side_view.txt"
"$exe" -novid -fixedstep -frames=900 -winsize=640,360 -exec="$work/side_view.txt" -shot="$work/side.png" >"$work/side_view" 2>&1 ||
  { echo "FAIL: exit code of the side view run"; cat "$work/side_view"; fail=1; }
need "^Corvane.TraceCombat: hit 6002 " "$work/side_view" "the tank's rounds hit the player before the picture"
arc=$("$probe" "$work/side.png" 300 82 380 118 mean | cut -d' ' -f3-)
sky=$("$probe" "$work/side.png" 420 82 500 118 mean | cut -d' ' -f3-)
awk -v a="$arc" -v s="$sky" 'BEGIN { split(a, x, " "); split(s, y, " "); exit !(x[1] - x[2] > 60 && y[3] - y[1] > 20) }' ||
  { echo "FAIL: no hit marker drawn for the tank's rounds (marker $arc, sky $sky)"; fail=1; }

# The weak spot from the turret (an eighth run): the player mans the turret
# 7501 as in the turret run, turns left onto the armoured car's rear (55
# degrees) and a little down, and fires its gun (the sample rifle) at the
# plate there: the shot is the player's, so the weak-spot rule of his rifle
# holds, and the one round wrecks the car at its first weak point.
{
  printf 'Corvane.TraceVehicles 1\nCorvane.TraceCombat 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 5 "the level starts"
  # The squad and the cars' drivers (out at the checkpoint) fall first.
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6001 6003 10000001 7602 8401
  wait_lines 698 "the player mans the turret and fires at the plate"
} >"$work/weak_turret.txt"
{
  printf '570 pad 0 stick left -1.0 0.0\n592 pad 0 stick left 0.0 1.0\n'
  printf '756 pad 0 stick left 0.4 1.0\n776 pad 0 stick left 0.0 0.0\n'
  printf '830 pad 0 button 0x1000 down\n840 pad 0 button 0x1000 up\n'
  printf '860 pad 0 stick right -1.0 0.0\n929 pad 0 stick right 0.0 -0.5\n935 pad 0 stick right 0.0 0.0\n'
  printf '1000 pad 0 trigger right 1.0\n1005 pad 0 trigger right 0.0\n'
} >"$work/weak_turret_pad.txt"
"$exe" -novid -fixedstep -frames=1080 -exec="$work/weak_turret.txt" -input="$work/weak_turret_pad.txt" >"$work/weak_turret" 2>&1 ||
  { echo "FAIL: exit code of the turret's weak-spot run"; cat "$work/weak_turret"; fail=1; }
weak=$(grep -E "^Corvane.TraceCombat: shot by 7501|^Vehicle 7800: (hit|destroyed|wreck)" "$work/weak_turret")
printf '%s\n' "$weak" | awk '
  NR == 1 && /shot by 7501 weapon 06119dfb .* towards -0\.8[0-9]* 0\.0[0-9]* 0\.5[0-9]*/ { shot = 1; next }
  NR == 2 && shot && $0 == "Vehicle 7800: destroyed by 7501 at weak point 0" { wrecked = 1; next }
  NR == 3 && wrecked && /^Vehicle 7800: wreck [0-9]* replaces it$/ { ok = 1 }
  END { exit !ok }' || { echo "FAIL: the turret's round on the armoured car's weak spot does not wreck it"; printf '%s\n' "$weak"; fail=1; }
exit $fail
