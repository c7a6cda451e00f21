#!/usr/bin/env bash
# End-to-end run of the idle set picking its clip by the body's animation
# tags: the program ($1) on the sample game root made by the sample-data
# generator ($2), its pictures probed by the PNG probe ($3). The squad dead
# and the player placed in the open yard (-12 0 -15), he stands still; in a
# second run he crouches by a tap of his crouch key (C) and keeps still; in
# a third he holds the key down for a second and a half, which crouches
# him once (a press toggles, however long it is held).
# Once he has stood idle long enough his idle set plays; its clip names no
# animation but the body's tags (awareness, stance, speed) pick one: the
# standing idle ("sample idle stand", tagged Stand and Idle) for the standing
# body, the kneeling one ("sample idle kneel", Kneel and Idle) for the
# crouched body, as the body's layers (Corvane.Test.BodyLayers) show under
# the idle's node (eb66b2b9). The fly camera, 4 m to the body's left, shows
# the standing body's head up against the sky and the kneeling body lower,
# the sky where its head stood. The same script twice prints the same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" idle_tags_play
{
  printf 'Corvane.TraceCharacters 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 5 "the level starts"
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6001 6003 10000001
  printf 'Corvane.Test.PlaceCharacter 6002 -12 0 -15 0\n'
  wait_lines 269 "the player stands"
  # The fly camera once the key has been read (it takes the keys).
  for n in $(seq 1 50); do
    printf 'Corvane.Test.BodyLayers 6002\n'
    wait_lines 4 "the layers"
    [ "$n" = 10 ] && printf 'Player.FlyCam 1\nCamera.FlyCam.LoadPosRot\n'
  done
} >"$work/play.txt"
printf '0 %s\r\n' '-16 -0.6 -15 0 0 1 0 1 0 -1 0 0' >"$QUILLFEN_GAME_ROOT/default.cam.txt"
printf '700 key down 0x43\n701 key up 0x43\n' >"$work/crouch.txt"
printf '700 key down 0x43\n790 key up 0x43\n' >"$work/held.txt"
: >"$work/none.txt"
play() {  # NAME KEYS
  "$exe" -novid -fixedstep -frames=930 -winsize=640,360 -exec="$work/play.txt" -input="$work/$2.txt" \
    -shot="$work/$1.png" >"$work/$1" 2>&1 || { echo "FAIL: exit code of run $1"; tail -20 "$work/$1"; fail=1; }
}
play stand none
play kneel crouch
play again crouch
play held held
# The idle's clips, from the start (standing) or from the first idle that
# starts after the crouch.
idles() {  # RUN [AFTER]
  awk -v after="${2:-}" 'after == "" || index($0, after) { seen = 1 }
    seen && / idle set 1 plays$/ { on = 1 }
    on && /^Corvane.Test.BodyLayers: body 6002 node eb66b2b9 / && / sample idle (stand|kneel) / {
      for (i = 1; i < NF; i++) if ($i == "sample" && $(i + 1) == "idle") print $(i + 2) }' "$work/$1" | uniq
}
[ "$(idles stand)" = stand ] ||
  { echo "FAIL: the standing body's idle set does not play the standing clip (plays: $(idles stand | tr '\n' ' '))"; fail=1; }
grep -q '^Corvane.TraceCharacters: body 6002 commits context action 10 ' "$work/kneel" ||
  { echo "FAIL: the crouch key does not crouch the player"; fail=1; }
[ "$(idles kneel 'commits context action 10 ')" = kneel ] ||
  { echo "FAIL: the crouched body's idle set does not play the kneeling clip (plays: $(idles kneel 'commits context action 10 ' | tr '\n' ' '))"; fail=1; }
toggles="$(grep -o '^Corvane.TraceCharacters: body 6002 commits context action \(9\|10\) ' "$work/held" | awk '{ printf "%s ", $7 }')"
[ "$toggles" = "10 " ] && [ "$(idles held 'commits context action 10 ')" = kneel ] ||
  { echo "FAIL: the crouch key held down does not crouch the player once (stance actions: ${toggles:-none})"; fail=1; }
# From the side: the standing head against the sky above the body; the
# kneeling body lower, the sky where the head stood and the head below.
mean() { "$probe" "$work/$1.png" $2 $3 $4 $5 mean | cut -d' ' -f3-; }
headS=$(mean stand 310 55 330 75); headK=$(mean kneel 310 55 330 75); lowK=$(mean kneel 310 105 330 125)
awk -v a="$headS" -v b="$headK" -v c="$lowK" 'BEGIN { split(a, s, " "); split(b, k, " "); split(c, l, " ")
  exit !(s[3] < 110 && k[3] > 150 && l[3] < 110) }' ||
  { echo "FAIL: the kneeling idle is not drawn lower than the standing one (standing head $headS; kneeling: head's place $headK, lower $lowK)"; fail=1; }
lines='^Corvane.TraceCharacters: body 6002 (commits|starts|ends|idle)|^Corvane.Test.BodyLayers: body 6002'
diff <(grep -E "$lines" "$work/kneel") <(grep -E "$lines" "$work/again") >/dev/null ||
  { echo "FAIL: the same script printed other lines"; fail=1; }
exit $fail
