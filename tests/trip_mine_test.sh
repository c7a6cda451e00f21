#!/usr/bin/env bash
# End-to-end runs of the sample level's trip mine 7901 (the program $1 on
# the sample game root made by $2, frames probed with $3): its wire runs
# across the way from the yard's north-east waypoint to the one beyond it.
# Seen from behind the yard, the last frame draws its anchor's post and
# the red wire beside it. A soldier who hears a shot at the far waypoint
# walks there, crosses the wire and sets the mine off: it blows once,
# wounds him and goes. The same script prints the same lines twice.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" tripmine
source "$(dirname "$0")/view_probe_support.sh"
# run NAME FRAMES LINES...: the level started, the lines, FRAMES frames more.
run() {
  local name="$1" frames="$2"
  shift 2
  {
    printf 'Corvane.TraceTraps 1\nCorvane.TraceCombat 1\n'
    wait_lines 400 'start-up waits'
    printf 'Core.StartGame Sample\\Sample\n'
    wait_lines 100 'the level loads'
    for line in "$@"; do printf '%s\n' "$line"; done
    wait_lines "$frames" 'the level plays'
    printf 'Corvane.Test.LocalPlayer\n'
  } >"$work/$name.txt"
  "$exe" -novid -fixedstep -frames=$(($(wc -l <"$work/$name.txt") + 1)) -winsize=640,360 -exec="$work/$name.txt" \
    -shot="$work/$name.png" >"$work/$name" 2>&1 || { echo "FAIL: $name: run exit code"; cat "$work/$name"; fail=1; }
}

# ---- drawn: the player stands south of the mine looking north at it
run view 30 'Corvane.Test.PlaceCharacter 6002 11 0 2 0'
need 'Corvane.TraceTraps: trap 7901 (class 32789, owner 999) armed' "$work/view" "the trip mine arms"
# The anchor's post halfway up, a grey (blue at least red); the wire
# beside the anchor, a dark red (red twice green), probed over its few
# rows. The ground there is a brown, red above blue and near green.
look() {  # look WHAT X Y Z HALF TEST
  local p rgb
  p="$(pixel "$work/view" "$2" "$3" "$4")"
  [ -n "$p" ] || { echo "FAIL: the view does not hold the $1"; grep 'LocalPlayer view' "$work/view"; fail=1; return; }
  read -r px py <<<"$p"
  rgb="$("$probe" "$work/view.png" $((px - $5)) $((py - 1)) $((px + $5)) $((py + 1)) mean | cut -d' ' -f3-)"
  read -r r g b <<<"$rgb"
  eval "$6" || { echo "FAIL: the $1 is not drawn at $p ($rgb)"; fail=1; }
}
look "anchor's post" 12.5 -0.3 11.5 1 '[ "$b" -ge "$r" ]'
look "wire" 12.2 -0.14 11.5 2 '[ "$r" -ge $((2 * g)) ]'
# Off the wire, the same colour tests fail on the ground beside it.
look "ground" 12.2 0 13 2 '! [ "$r" -ge $((2 * g)) ] && ! [ "$b" -ge "$r" ]'

# ---- set off: soldier 6001 (whom blasts wound) stands by the yard's
# north-east corner facing south; the player fires a shot at the far
# waypoint behind him and goes far off; the soldier walks to where he heard
# it, over the wire, and the blast wounds him
walk=('Corvane.Test.PlaceCharacter 6002 15 0 17 0' 'Corvane.Test.PlaceCharacter 6001 7 0 7 180')
for i in $(seq 30); do walk+=('\\ they stand'); done
walk+=('Corvane.Test.MakeNoise 6002 2 10' 'Corvane.Test.PlaceCharacter 6002 0 0 -90 0')
run walk 700 "${walk[@]}"
need 'Corvane.TraceTraps: trap 7901 sees target 6001' "$work/walk" "the soldier crossing the wire sets the mine off"
need 'Corvane.TraceTraps: trap 7901 (class 32789, owner 999) detonated' "$work/walk" "the trip mine blows"
need 'Corvane.TraceTraps: trap 7901 (class 32789, owner 999) removed after its blast' "$work/walk" "the trip mine goes"
[ "$(grep -c 'trap 7901 (class 32789, owner 999) detonated' "$work/walk")" -eq 1 ] || { echo "FAIL: the mine blows more than once"; fail=1; }
# The blast's hit: right after the blast, on 6001, his health falling.
awk '/^Corvane.TraceTraps: trap 7901 sees target 6001/ { seen = 1; next }
  seen && /^Corvane.TraceCombat: hit 6001 part -1 damage [1-9][0-9.]* health / { hurt = 1 }
  /^Corvane.TraceTraps: trap 7901 .* detonated/ { exit !hurt }
  END { exit !hurt }' "$work/walk" || { echo "FAIL: the blast does not wound the soldier"; grep 'TraceCombat: hit 6001\|7901' "$work/walk" | head; fail=1; }
# Only the walk sets it off: in the view run nobody crosses the wire.
if grep -q 'trap 7901 sees' "$work/view"; then echo "FAIL: the mine went off with nobody on the wire"; fail=1; fi
run walk_again 700 "${walk[@]}"
cmp -s <(grep -E '^Corvane.Trace(Traps|Combat)' "$work/walk") <(grep -E '^Corvane.Trace(Traps|Combat)' "$work/walk_again") ||
  { echo "FAIL: the same script printed different lines"; fail=1; }
exit $fail
