#!/usr/bin/env bash
# End-to-end run of a standing player swinging his view far round: the
# program ($1) on the sample game root made by the sample-data generator
# ($2), its pictures probed by the PNG probe ($3). The player stands still in
# the open yard (-12 0 -15) facing +z, kept alive through the run, and the
# mouse alone turns his view: 80 degrees to the right, 80 to the left, and
# at once 159 degrees round. Only the view turns; the body follows it by its
# turns on the spot (Corvane.Test.BodyFacing names the turn clip playing):
# the whole turn for the 80 degrees, the about turn past 135. Some frames
# later the body faces within the look's comfortable reach (36 degrees) of
# the view, and the camera behind him sees his back: his head shows one
# face, square on, where a body left facing its start shows it turned.
# Then soldier 6001, left 9 health, is set down under the crosshair and the
# player fires his rifle: the round leaves his muzzle towards the soldier
# and kills him, which a body left facing away (its muzzle 60 degrees and
# more off the view) would not do. The same script twice prints the same
# lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" stand_turn

# script NAME [PLACE]: the level started, the squad's other two dead, the
# player set down facing +z with his view and kept alive; then rounds of
# the body's facing and the view, one each 10 frames. With PLACE ("x z yaw")
# soldier 6001 is set down there, left 9 health, at round 45 (frame 860),
# after the turns have ended and before the shot.
script() {
  local place="${2:-}"
  {
    printf 'Corvane.TraceCombat 1\n'
    wait_lines 399 "start-up waits"
    printf 'Core.StartGame Sample\\Sample\n'
    wait_lines 5 "the level starts"
    printf 'Corvane.Test.KillCharacter %s\n' 6000 6003
    printf 'Corvane.Test.PlaceCharacter 6002 -12 0 -15 0 view\nCorvane.Test.KeepAlive 6002 120\n'
    for i in $(seq 1 60); do
      if [ "$i" = 45 ] && [ -n "$place" ]; then
        printf 'Corvane.Test.PlaceCharacter 6001 %s 0 %s %s\nCorvane.Test.HitCharacter 6001 6002 91\n' $place
      fi
      printf 'Corvane.Test.LocalPlayer\nCorvane.Test.BodyFacing 6002\n'
      wait_lines 8 "the turn"
    done
  } >"$work/$1.txt"
}

# keys NAME MOVES DX [FIRE]: MOVES mouse moves of DX each, two frames
# apart from frame 700; with FIRE the left button at frame 880.
keys() {
  : >"$work/$1.keys"
  for i in $(seq 0 $(($2 - 1))); do printf '%s mouse move %s 0\n' $((700 + 2 * i)) "$3" >>"$work/$1.keys"; done
  [ -z "${4:-}" ] || printf '880 mouse button left down\n882 mouse button left up\n' >>"$work/$1.keys"
}

play() {  # NAME SCRIPT KEYS
  "$exe" -novid -fixedstep -frames=1010 -winsize=640,360 -exec="$work/$2.txt" -input="$work/$3.keys" \
    -shot="$work/$1.png" >"$work/$1" 2>&1 || { echo "FAIL: exit code of run $1"; tail -20 "$work/$1"; fail=1; }
}

# The facing rounds of a run: "view yaw, body yaw, turn clip" each.
rounds() {
  awk '/^Corvane.Test.LocalPlayer view: / { v = $NF }
       /^Corvane.Test.BodyFacing: body 6002 / { t = $7; for (i = 8; i <= NF; i++) t = t "_" $i; print v, $5, t }' "$1"
}

# look NAME MOVES DX CLIP: the view swings by the mouse alone; the body
# plays CLIP, ends turned more than 45 degrees from its start and within
# 36 degrees of the view, and stays so.
look() {
  script "$1"
  keys "$1" "$2" "$3"
  play "$1" "$1" "$1"
  rounds "$work/$1" | awk -v clip="$4" -v what="$1" '
    function off(a, b) { d = a - b; while (d > 180) d -= 360; while (d < -180) d += 360; return d < 0 ? -d : d }
    NR == 20 && $1 != "0.0" { bad = "the view turned before the mouse" }
    $3 == clip { played = 1 }
    NR >= 40 { n++; if (off($1, $2) < 36 && off($2, 0) > 45) good++; last = $0 }
    END {
      if (!bad && !played) bad = "no " clip " played"
      if (!bad && good != n) bad = "the body does not face the view (view, body, turn: " last ")"
      if (bad) { print "FAIL: " what ": " bad; exit 1 }
    }' || { rounds "$work/$1" | sed -n '28,42p'; fail=1; }
}

look right 6 560 sample_turn_right
look left 6 -560 sample_turn_left
look round 1 6720 sample_turn_about_right

# The picture behind the turned body: the head, seen from behind, shows one
# face square on (both halves of it the same dark shade, the sky right
# beside it), where a head seen at a slant shows its side face there.
mean() { "$probe" "$work/$1.png" $2 $3 $4 $5 mean | cut -d' ' -f3-; }
headL=$(mean right 215 175 235 200); headR=$(mean right 237 175 255 200); skyR=$(mean right 259 175 266 200)
awk -v a="$headL" -v b="$headR" -v c="$skyR" 'BEGIN { split(a, l, " "); split(b, r, " "); split(c, s, " ")
  exit !(l[1] + l[2] + l[3] < 300 && (l[1] - r[1]) ^ 2 + (l[2] - r[2]) ^ 2 + (l[3] - r[3]) ^ 2 < 100 && s[3] > 120 &&
         s[1] + s[2] + s[3] > 400) }' ||
  { echo "FAIL: the camera does not see the turned body from behind (head $headL and $headR, beside it $skyR)"; fail=1; }

# fire NAME MOVES DX: after the turn soldier 6001 stands 9 m along the view
# from the camera (where the run without him left it), facing the player;
# one round from the rifle kills him.
fire() {
  local place
  place=$(grep '^Corvane.Test.LocalPlayer view: ' "$work/$1" | tail -1 |
    awk '{ x = $5 + 9 * $9; z = $7 + 9 * $11; printf "%.2f %.2f %.0f", x, z, atan2(-$9, -$11) * 57.29578 }')
  script "$1-fire" "$place"
  keys "$1-fire" "$2" "$3" fire
  play "$1-fire${4:-}" "$1-fire" "$1-fire"
  need "^Corvane.TraceCombat: shot by 6002 weapon " "$work/$1-fire${4:-}" "$1: the rifle did not fire"
  need "^Corvane.TraceCombat: death of 6001 by 6002 weapon " "$work/$1-fire${4:-}" \
    "$1: the round did not kill the soldier the view was turned to (placed at $place)"
  # The rifle came round with the body: seen from the player's feet its
  # muzzle (where the round's trail starts) lies within 30 degrees of the
  # way the body faces.
  awk '/^Corvane.Test.BodyFacing: body 6002 / { body = $5 }
       /^Corvane.TraceCombat: trail of a shot by 6002,/ && !m { m = 1; x = $11 + 12; z = $13 + 15 }
       END { d = atan2(x, z) * 57.29578 - body; while (d > 180) d -= 360; while (d < -180) d += 360
             exit !(m && d * d < 900) }' "$work/$1-fire${4:-}" ||
    { echo "FAIL: $1: the muzzle did not come round with the body"; grep -E "trail of a shot by 6002|BodyFacing: body" "$work/$1-fire${4:-}" | tail -2; fail=1; }
}
fire right 6 560
fire left 6 -560
fire round 1 6720
fire right 6 560 -again
lines() { grep -E '^Corvane\.(Test\.(BodyFacing|LocalPlayer)|TraceCombat)' "$1"; }
diff <(lines "$work/right-fire") <(lines "$work/right-fire-again") >/dev/null ||
  { echo "FAIL: the same script printed other lines"; fail=1; }
exit $fail
