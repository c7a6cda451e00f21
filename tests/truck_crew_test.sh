#!/usr/bin/env bash
# End-to-end run of the truck's crew getting off: the program ($1) on the
# sample game root made by the sample-data generator ($2), its last frame
# probed by the PNG probe ($3).
#
# The squad dead, the truck drives its road to its end past the yard's far
# end; then the player steps into the checkpoint halfway up the yard, whose
# script releases the crews' seats. The truck's cab crew get out by their
# seats' cab moves, the driver (seat 0) to the truck's left, his mate
# (seat 1) to its right; the rider on the back (seat 2) jumps off by the
# tailgate: he stands up, walks to the tailgate, jumps and lands on the
# ground behind the truck, each clip of his seat and his way off under the
# animation controller's move-state node, which leaves with it
# ("Corvane.Test.BodyLayers"); seated, his seat's loop plays on. The
# player, back south of the truck (-9 0 37), sees the rider standing behind
# it where a run without the checkpoint (the crew seated) shows the sand. The same script twice gives the same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" truck-crew
script() {
  {
    printf 'Corvane.TraceVehicles 1\nCorvane.TraceCharacters 1\nCore.TraceGameFlow 1\n'
    wait_lines 396 "start-up waits"
    printf 'Core.StartGame Sample\\Sample\n'
    wait_lines 5 "the level starts"
    printf 'Corvane.Test.KillCharacter %s\n' 6000 6001 6003 10000001
    wait_lines 999 "the truck drives to its road's end"
    printf 'Corvane.Test.ListCharacters\nCorvane.Test.BodyLayers 7605\n'
    if [ "$1" = off ]; then printf 'Corvane.Test.PlaceCharacter 6002 -1 0 5.5 0\n'
    else printf 'Corvane.Test.PlaceCharacter 6002 -9 0 37 0\n'; fi
    wait_lines 20 "the checkpoint releases the seats"
    printf 'Corvane.Test.PlaceCharacter 6002 -9 0 37 0\n'
    for i in $(seq 1 42); do printf 'Corvane.Test.BodyLayers 7605\n'; wait_lines 4 "the crew gets off"; done
    printf 'Corvane.Test.ListCharacters\n'
  } >"$work/$1.txt"
}
play() {
  "$exe" -novid -fixedstep -frames=1660 -winsize=640,360 -exec="$work/$1.txt" -shot="$work/$2.png" >"$work/$2" 2>&1 ||
    { echo "FAIL: exit code of run $2"; tail -20 "$work/$2"; fail=1; }
}
script off
script seated
play off off
play off again
play seated seated
out="$work/off"
# Where the truck stands at its road's end, seated crew and all.
truck=$(grep -E "^Corvane.Test.ListCharacters: character 7603 body at" "$out" | head -1 | sed -E 's/.*\(([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\).*/\1 \3/')
[ -n "$truck" ] || { echo "FAIL: no seated driver listed"; fail=1; truck="0 0"; }
awk -v t="$truck" 'BEGIN { split(t, p, " "); exit !(p[1] < -8 && p[2] > 42) }' ||
  { echo "FAIL: the truck is not at its road's end ($truck)"; fail=1; }
# In this order for each: on his seat, the checkpoint, out by his own way.
for who in "7603 0 Dismount" "7604 1 Dismount" "7605 2 DismountLand"; do
  set -- $who
  grep -E "^Corvane.Test.ListCharacters: character $1 |^Vehicle 7601: occupant $1 |body $1 (enters|ends) move|checkpoint taken" "$out" |
    awk -v id="$1" -v seat="$2" -v last="Corvane_Move_VehiclePassenger$3\"" '
      !stage && $0 ~ "character " id " team .* at \\([-0-9.]+ -1\\.0[0-9] " { stage = 1; next }
      stage == 1 && /checkpoint taken/ { stage = 2; next }
      stage == 2 && seat < 2 && $0 ~ "occupant " id " gets out of seat " seat " " { stage = 3; next }
      stage == 2 && seat == 2 && $0 ~ "occupant " id " jumps off seat 2 \\(kind 0\\)" { stage = 3; next }
      stage == 3 && index($0, "ends move \"" substr(last, 1)) { stage = 4; next }
      stage == 4 && $0 ~ "character " id " team " { stage = 5 }
      END { exit stage != 5 }' ||
    { echo "FAIL: rider $1 of seat $2 does not get off by his seat's way"
      grep -E "ListCharacters: character $1 |occupant $1 |body $1 (enters|ends)|checkpoint" "$out"; fail=1; }
done
# The back rider's chain: stand up, walk to the tailgate, jump, land.
chain=$(grep -oE 'body 7605 ends move "Corvane_Move_VehiclePassengerDismount[A-Za-z]*"' "$out" | cut -d'"' -f2 | paste -sd' ')
[ "$chain" = "Corvane_Move_VehiclePassengerDismountStand Corvane_Move_VehiclePassengerDismountWalk Corvane_Move_VehiclePassengerDismountJump Corvane_Move_VehiclePassengerDismountLand" ] ||
  { echo "FAIL: the back rider's way off: $chain"; fail=1; }
# The back rider's body's layers: seated, the seat's clip under the
# animation controller's move-state node; then each clip of his way off
# under a move-state node of its own, in turn; none held at the model's
# root, and once he has landed neither node nor clip is left.
grep -E "^Corvane.Test.BodyLayers: body 7605 " "$out" |
  awk '
    /BodyLayers: body 7605 clip / { atRoot = 1 }
    function under(clip) { return index($0, "(move state)") && index($0, " clips " clip " ") }
    !stage && under("sample idle") { stage = 1 }
    stage == 1 && under("sample truck stand up") { stage = 2 }
    stage == 2 && under("sample truck walk back") { stage = 3 }
    stage == 3 && under("sample truck jump") { stage = 4 }
    stage == 4 && under("sample truck land") { stage = 5 }
    END { exit !(stage == 5 && !atRoot) }' ||
  { echo "FAIL: the back rider's seat and way off do not play under the move-state node"
    grep -E "BodyLayers: body 7605 .*(4d4f|clip )" "$out"; fail=1; }
last=$(grep '^Corvane.Test.BodyLayers: body 7605 ' "$out" | tail -7)
grep -q ' node 571c179b ' <<<"$last" && ! grep -qE 'node 4d4f|sample truck| clip ' <<<"$last" ||
  { echo "FAIL: a vehicle move's clip stays on the back rider's model once he has landed"; echo "$last"; fail=1; }
# Their places afterwards, on the ground: the driver and his mate on either
# side of the truck, the back rider behind it (its back is east, +x: the
# truck came west along the road's last stretch).
places=$(grep -E "^Corvane.Test.ListCharacters: character 760[345] team" "$out" | tail -3 |
         sed -E 's/.*character ([0-9]+) .* at \(([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\).*/\1 \2 \3 \4/')
printf '%s\n' "$places" | awk -v t="$truck" '
  BEGIN { split(t, c, " ") }
  { dx = $2 - c[1]; dz = $4 - c[2]; d = sqrt(dx * dx + dz * dz)
    if ($3 < -0.1 || $3 > 0.1 || d < 1.5 || d > 7) bad = 1
    if ($1 == 7603) left = dz; if ($1 == 7604) right = dz
    if ($1 == 7605 && (dx < 3 || dz * dz > 1)) bad = 1; n++ }
  END { exit !(n == 3 && !bad && left < -1 && right > 1) }' ||
  { echo "FAIL: the crew does not stand beside and behind the truck (truck at $truck)"; printf '%s\n' "$places"; fail=1; }
# Seated, the back rider's loop plays on: each listing after the first (taken
# before the checkpoint's wait) finds it a few frames further on (past its
# end, round again from its start).
grep -E "^Corvane.Test.BodyLayers: body 7605 node 4d4f[0-9a-f]* \(move state\) .* clips sample idle " "$work/seated" |
  sed -E 's/.* clips sample idle ([0-9.]+).*/\1/' |
  awk 'NR > 2 { d = $1 - last; if (d < 0) d += 1; if (d < 0.02 || d > 0.3) bad = 1 } { last = $1; n++ }
       END { exit !(n >= 40 && !bad) }' ||
  { echo "FAIL: the seated back rider's loop does not play on"; grep "BodyLayers: body 7605 node 4d4f" "$work/seated" | head; fail=1; }
# Without the checkpoint they stay seated.
[ "$(grep -cE "^Corvane.Test.ListCharacters: character 760[345] body at \([-0-9.]+ -1\.0[0-9] " "$work/seated")" = 6 ] ||
  { echo "FAIL: the crew is not seated without the release"; grep "ListCharacters: character 760[345]" "$work/seated"; fail=1; }
[ -z "$(grep -E 'Vehicle 7601: occupant .* (gets out|jumps off)' "$work/seated")" ] ||
  { echo "FAIL: a rider got off without the release"; fail=1; }
# What the player sees: the back rider's dark green behind the truck where
# the seated run shows the pale sand.
off=$("$probe" "$work/off.png" 354 195 362 228 mean | cut -d' ' -f3-)
seated=$("$probe" "$work/seated.png" 354 195 362 228 mean | cut -d' ' -f3-)
awk -v a="$off" -v b="$seated" 'BEGIN { split(a, x, " "); split(b, y, " ")
  exit !(x[2] > x[1] && y[1] - x[1] > 40 && y[1] > y[3] && y[1] > 130) }' ||
  { echo "FAIL: the rider off the truck is not seen behind it (off $off, seated $seated)"; fail=1; }
lines='^Vehicle 7601: occupant|^Corvane.Test.ListCharacters: character 760[345]|760[345] (enters|ends) move|^Corvane.Test.BodyLayers: body 7605'
diff <(grep -E "$lines" "$work/off") <(grep -E "$lines" "$work/again") >/dev/null ||
  { echo "FAIL: the same script printed other lines"; fail=1; }
exit $fail
