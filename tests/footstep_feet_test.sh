#!/usr/bin/env bash
# End-to-end run of the footsteps at the feet: the program ($1) on the sample
# game root made by the sample-data generator ($2) plays the sample level
# with the animation events' trace ("Anim.TraceEvents") and the effects'
# frame trace on. The player, put in the open yard, walks up it (the pad's left stick). Each
# foot-fall of his walk clip plays the
# footstep dust at the foot that comes down: the left foot's event at the
# body's point on bone 17, the right foot's on bone 20 (the feet that the
# footprint probe takes), each at the sole, 0.11 m to its side of the body
# and a little before it. Over a walk the puffs fall left, right, left in
# turn, and the effects trace shows them played. The same script twice
# plays the same puffs. The soldiers' feet throw up the same dust: once the
# player fires (frame 600) they run for cover and take aim, and each of
# their foot-falls (at whatever gait) plays the dust at a foot of the
# soldier's, on the ground and 0.10 to 0.14 m from his body's place; the
# effects trace shows it played for that soldier.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" footstep-feet
{
  printf 'Anim.TraceEvents 1\nRender.Effects.TraceFrames 1\n'
  wait_lines 397 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  # Put in the open yard, facing up it: from his start a box stops him
  # within half a metre.
  wait_lines 120 "the level plays"
  printf 'Corvane.Test.PlaceCharacter 6002 4 0 18 0\n'
  wait_lines 179 "the level plays"
} >"$work/play.txt"
# The walk starts at frame 600 (the level plays from 405).
printf '600 pad 0 stick left 0 1\n' >"$work/walk.txt"
printf '600 mouse button left down\n602 mouse button left up\n' >"$work/fire.txt"
run() {
  "$exe" -novid -fixedstep -frames=${3:-800} -exec="$work/play.txt" -input="$work/${2:-walk}.txt" >"$work/$1" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: exit code of run $1"; tail -20 "$work/$1"; fail=1; }
}
run walk
run again
run fight fire 1000
steps() { grep '^Anim.TraceEvents: body 6002 event ' "$work/$1"; }
n=$(steps walk | wc -l)
[ "$n" -ge 3 ] || { echo "FAIL: $n footstep events in 3.3 s of walking"; steps walk; fail=1; }
[ "$(grep -c '^Effects: effect [0-9]* of 6002 "sample footstep dust" state 0 time 0.000 ' "$work/walk")" -ge 3 ] ||
  { echo "FAIL: the footstep dust did not play"; fail=1; }
# Each event: its place against the body's, at its height and 0.10 to
# 0.14 m from it; the left foot's (its walk event 3ff8b48c, its run event
# bfffb368: the full stick runs) and the right foot's (61eb7483, 87499891)
# come in turn, and two foot-falls in a row lie 0.2 to 0.24 m apart across
# the body (the two feet 0.22 m apart).
steps walk | sed -E 's/.* event ([0-9a-f]+) .* at \(([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\), body at \(([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\)$/\1 \2 \3 \4 \5 \6 \7/' |
  awk '
  $1 == "3ff8b48c" || $1 == "bfffb368" { foot = "left" }
  $1 == "61eb7483" || $1 == "87499891" { foot = "right" }
  $1 != "3ff8b48c" && $1 != "bfffb368" && $1 != "61eb7483" && $1 != "87499891" { next }
  {
    dx = $2 - $5; dz = $4 - $7; d = sqrt(dx * dx + dz * dz)
    if (d < 0.1 || d > 0.14 || $3 != $6) { print "FAIL: a foot-fall away from the feet: " $0; bad = 1 }
    if (n > 0) {
      if (foot == key) { print "FAIL: the same foot came down twice in a row: " $0; bad = 1 }
      ax = dx - px; az = dz - pz; a = sqrt(ax * ax + az * az)
      if (a < 0.2 || a > 0.24) { print "FAIL: two foot-falls " a " m apart across the body: " $0; bad = 1 }
    }
    key = foot; px = dx; pz = dz; n++
  }
  END { if (n < 3) { print "FAIL: only " n " foot-falls while walking"; bad = 1 } exit bad }' ||
  { steps walk; fail=1; }
diff <(steps walk) <(steps again) >/dev/null || { echo "FAIL: the same walk played other foot-falls"; fail=1; }

# The soldiers' foot-falls: the footstep keys of both feet at every gait.
feet='3ff8b48c|61eb7483|bec2fec1|db283daa|036df3bd|73b091f4|bfffb368|87499891|1ea0801d|8ee31e54'
grep -E "^Anim.TraceEvents: body 600[0-3] event ($feet) " "$work/fight" >"$work/soldier-steps"
sed -E 's/.* body ([0-9]+) event .* at \(([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\), body at \(([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\)$/\1 \2 \3 \4 \5 \6 \7/' \
  "$work/soldier-steps" | awk '
  {
    dx = $2 - $5; dz = $4 - $7; d = sqrt(dx * dx + dz * dz)
    if (d < 0.1 || d > 0.14 || $3 != $6) { print "FAIL: a soldier'"'"'s foot-fall away from his feet: " $0; bad = 1 }
    seen[$1] = 1; n++
  }
  END {
    for (b in seen) m++
    if (n < 10 || m < 2) { print "FAIL: " n + 0 " foot-falls of " m + 0 " soldiers in the fight"; bad = 1 }
    exit bad }' || { head -20 "$work/soldier-steps"; fail=1; }
for b in $(awk '{ print $3 }' "$work/soldier-steps" | sort -u); do
  grep -q "^Effects: effect [0-9]* of $b \"sample footstep dust\" state 0 time 0.000 " "$work/fight" ||
    { echo "FAIL: soldier $b's footstep dust did not play"; fail=1; }
done
echo "the fight: $(wc -l <"$work/soldier-steps") soldiers' foot-falls played their dust"
exit $fail
