#!/usr/bin/env bash
# End-to-end run of the vehicles' riders: the program ($1) on the sample game
# root made by the sample-data generator ($2) plays the sample level with
# the vehicles' and the characters' traces on.
#
# Riding (a first run): the truck 7601 drives its road to the yard's far
# end with its crew of three; each rider's Character goes with his body on
# the truck's seat (1 m up), not where he got in, and the parked car's
# driver 8401 sits on his seat in the car 8400.
#
# Getting out (a second run, the squad dead): the player steps into the
# checkpoint halfway up the yard, whose script releases the crews' seats;
# the car's driver gets out by his seat's dismount move, a step out of the
# car's right side, and stands on the floor beside it (his seat's and his
# dismount's clips each under the animation controller's move-state node,
# which leaves with them, "Corvane.Test.BodyLayers"; seated, the seat's
# loop plays on; over the dismount's middle, its weapon-hold window, the
# rifle's held pose lays over him, seen in a run that ends there), where
# the player, back behind the car (-8 0 -11), sees him: in the picture of
# frame 760 ($3 probes it) the soldier stands between the crate and the
# car where a third run (the same without the checkpoint, the driver
# seated) shows the sand. The same script twice gives the same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" vehicle-riders
source "$(dirname "$0")/view_probe_support.sh"
{
  printf 'Corvane.TraceVehicles 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 1000 "the truck drives its road"
  printf 'Corvane.Test.ListCharacters\n'
} >"$work/ride.txt"
"$exe" -novid -fixedstep -frames=1420 -exec="$work/ride.txt" >"$work/ride" 2>&1 ||
  { echo "FAIL: exit code of the ride"; tail -20 "$work/ride"; fail=1; }
riders=$(grep -cE "^Corvane.Test.ListCharacters: character 760[345] team .* at \(-11\.[0-9]* -1\.0[0-9] 4[56]\.[0-9]*\)" "$work/ride")
[ "$riders" = 3 ] || { echo "FAIL: the truck's riders' Characters did not go with it"; grep "ListCharacters: character 760" "$work/ride"; fail=1; }
need "^Corvane.Test.ListCharacters: character 8401 team .* at (-6.00 -1.00 0.00)" "$work/ride" "the parked car's driver on his seat"

out_script() {
  {
    printf 'Corvane.TraceVehicles 1\nCorvane.TraceCharacters 1\nCore.TraceGameFlow 1\n'
    wait_lines 396 "start-up waits"
    printf 'Core.StartGame Sample\\Sample\n'
    wait_lines 5 "the level starts"
    printf 'Corvane.Test.KillCharacter %s\n' 6000 6001 6003 10000001
    wait_lines 149 "the level fades in"
    printf 'Corvane.Test.ListCharacters\nCorvane.Test.BodyLayers 8401\n'
    if [ "$1" != seated ]; then printf 'Corvane.Test.PlaceCharacter 6002 -1 0 5.5 0\n'
    else printf 'Corvane.Test.PlaceCharacter 6002 -8 0 -11 0\n'; fi
    wait_lines 20 "the checkpoint releases the seats"
    printf 'Corvane.Test.PlaceCharacter 6002 -8 0 -11 0\n'
    for i in $(seq 1 "${2:-20}"); do printf 'Corvane.Test.BodyLayers 8401\n'; wait_lines 4 "the driver gets out"; done
    printf 'Corvane.Test.ListCharacters\nCorvane.Test.LocalPlayer\n'
  } >"$work/$1.txt"
}
play() {
  "$exe" -novid -fixedstep -frames=760 -winsize=640,360 -exec="$work/$1.txt" -shot="$work/$2.png" >"$work/$2" 2>&1 ||
    { echo "FAIL: exit code of run $2"; tail -20 "$work/$2"; fail=1; }
}
out_script out
out_script seated
# Halfway out (the dismount's fourth listing, its clip at half its length).
out_script hold 4
play out out
play out again
play seated seated
"$exe" -novid -fixedstep -frames=$(($(wc -l <"$work/hold.txt") + 2)) -winsize=640,360 -exec="$work/hold.txt" \
  -shot="$work/hold.png" >"$work/hold" 2>&1 || { echo "FAIL: exit code of run hold"; tail -20 "$work/hold"; fail=1; }
out="$work/out"
# In this order: on his seat, released, out by the dismount move, standing
# beside the car.
grep -E "^Corvane.Test.ListCharacters: character 8401 |^Vehicle 8400: occupant 8401 gets out|body 8401 (enters|ends) move|checkpoint taken" "$out" |
  awk '
    !stage && /character 8401 team .* at \(-6\.00 -1\.00 0\.00\)/ { stage = 1; next }
    stage == 1 && /checkpoint taken/ { stage = 2; next }
    stage == 2 && /^Vehicle 8400: occupant 8401 gets out of seat 0 \(move 82d9adcd\) at -6\.00 -1\.00 0\.00$/ { stage = 3; next }
    stage == 3 && /8401 enters move "Corvane_Move_VehiclePassengerDismount"/ { stage = 4; next }
    stage == 4 && /8401 ends move "Corvane_Move_VehiclePassengerDismount"/ { stage = 5; next }
    stage == 5 && /character 8401 team / {
      split($0, f, "[()]"); split(f[2], p, " ")
      if (p[1] > -5.0 && p[1] < -2.5 && p[2] > -0.1 && p[2] < 0.1 && p[3] > -2.5 && p[3] < 2.5) stage = 6 }
    END { exit stage != 6 }' ||
  { echo "FAIL: the released driver does not get out by the dismount move and stand beside the car"
    grep -E "ListCharacters: character 8401|8401 gets out|body 8401 (enters|ends)|checkpoint" "$out"; fail=1; }
# His body's layers: seated, the seat's clip under the animation
# controller's move-state node (nothing of the moves held at the model's
# root); getting out, the dismount's clip under a move-state node of its
# own; out, neither node nor clip is left, and the controller's locomotion
# poses him.
grep -E "^Corvane.Test.BodyLayers: body 8401 |body 8401 (enters|ends) move" "$out" |
  awk '
    /BodyLayers: body 8401 clip / { atRoot = 1 }
    !stage && /node 4d4f[0-9a-f]* \(move state\) .* clips sample idle / { stage = 1; next }
    stage == 1 && /enters move "Corvane_Move_VehiclePassengerDismount"/ { stage = 2; next }
    stage == 2 && /node 4d4f[0-9a-f]* \(move state\) .* clips sample car dismount / { stage = 3; next }
    stage == 3 && /ends move "Corvane_Move_VehiclePassengerDismount"/ { stage = 4; next }
    END { exit !(stage == 4 && !atRoot) }' ||
  { echo "FAIL: the driver's seat and dismount clips do not play under the move-state node"
    grep -E "BodyLayers: body 8401 .*(4d4f|clip )|body 8401 (enters|ends)" "$out"; fail=1; }
# Over the dismount's middle (its weapon-hold window) the rifle's held pose
# plays under his dismount's node ("sample rifle hold", the listing's line
# cut short): the item pose of the rifle's standing
# neutral cell (the seat moves' pose keys), which holds him 0.3 m lower.
grep -qE "^Corvane.Test.BodyLayers: body 8401 node 4d4f[0-9a-f]* \(move state\) .* clips sample car dismount [0-9.]+ sample rifle" "$out" ||
  { echo "FAIL: the dismount plays no rifle-hold layer"; grep "BodyLayers: body 8401 node 4d4f" "$out"; fail=1; }
# Seen halfway out, above the car's roof: the held pose's head 1.35 m over
# his feet, and nothing of him at 1.65 m, where a standing body's head is.
read -r hx hy hz <<<"$(sed -n 's/^Corvane.Test.ListCharacters: character 8401 body at (\([-0-9.]*\) \([-0-9.]*\) \([-0-9.]*\))$/\1 \2 \3/p' "$work/hold" | tail -1)"
dark() { read -r r g b <<<"$1"; [ "${r:-255}" -lt 100 ] && [ "${g:-255}" -lt 100 ] && [ "${b:-255}" -lt 100 ]; }
head=$(pixel "$work/hold" "${hx:-0}" "$(awk -v y="${hy:-0}" 'BEGIN { print y - 1.35 }')" "${hz:-0}")
above=$(pixel "$work/hold" "${hx:-0}" "$(awk -v y="${hy:-0}" 'BEGIN { print y - 1.65 }')" "${hz:-0}")
if [ -z "$head" ] || [ -z "$above" ]; then
  echo "FAIL: the dismounting driver is not in view (${hx:-?} ${hy:-?} ${hz:-?})"; fail=1
else
  dark "$(mean "$work/hold.png" $head)" && ! dark "$(mean "$work/hold.png" $above)" ||
    { echo "FAIL: the driver getting out is not drawn in the held pose (head $(mean "$work/hold.png" $head), above it $(mean "$work/hold.png" $above))"; fail=1; }
fi
last=$(grep '^Corvane.Test.BodyLayers: body 8401 ' "$out" | tail -7)
grep -q ' node 571c179b ' <<<"$last" && ! grep -qE 'node 4d4f|sample car dismount| clip ' <<<"$last" ||
  { echo "FAIL: a vehicle move's clip stays on the driver's model once he is out"; echo "$last"; fail=1; }
# Seated, his seat's loop plays on: each listing after the first (taken
# before the checkpoint's wait) finds it a few frames further on (past its
# end, round again from its start).
grep -E "^Corvane.Test.BodyLayers: body 8401 node 4d4f[0-9a-f]* \(move state\) .* clips sample idle " "$work/seated" |
  sed -E 's/.* clips sample idle ([0-9.]+).*/\1/' |
  awk 'NR > 2 { d = $1 - last; if (d < 0) d += 1; if (d < 0.02 || d > 0.3) bad = 1 } { last = $1; n++ }
       END { exit !(n >= 20 && !bad) }' ||
  { echo "FAIL: the seated driver's loop does not play on"; grep "BodyLayers: body 8401 node 4d4f" "$work/seated" | head; fail=1; }
# Without the checkpoint he stays on his seat.
need "^Corvane.Test.ListCharacters: character 8401 body at (-6.00 -1.00 0.00)" "$work/seated" "the driver seated without the release"
[ -z "$(grep 'gets out' "$work/seated")" ] || { echo "FAIL: a driver got out without the release"; fail=1; }
# What the player sees: the soldier's dark green beside the car where the
# seated run shows the pale sand (his own columns: his sun shadow lies on
# the sand behind him either side).
outside=$("$probe" "$work/out.png" 503 195 511 235 mean | cut -d' ' -f3-)
inside=$("$probe" "$work/seated.png" 503 195 511 235 mean | cut -d' ' -f3-)
awk -v a="$outside" -v b="$inside" 'BEGIN { split(a, x, " "); split(b, y, " ")
  exit !(x[2] > x[1] && y[1] - x[1] > 40 && y[1] > y[2] && y[1] > 140) }' ||
  { echo "FAIL: the driver out of the car is not seen beside it (out $outside, seated $inside)"; fail=1; }
lines='^Vehicle 8400|^Corvane.Test.ListCharacters|8401 (enters|ends) move|^Corvane.Test.BodyLayers: body 8401'
diff <(grep -E "$lines" "$work/out") <(grep -E "$lines" "$work/again") >/dev/null ||
  { echo "FAIL: the same script printed other lines"; fail=1; }
exit $fail
