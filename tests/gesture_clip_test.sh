#!/usr/bin/env bash
# End-to-end run of a clip asked for by name: the program ($1) on the sample
# game root made by the sample-data generator ($2) plays the sample level
# while soldier 6001 stands in the player's view, and a script hands his
# body message 32888 with the name of the gesture "sample lean" (through
# "Corvane.Test.BodyClip"). The pictures (-shot, probed by $3) show him
# leaning over to his side 1 s later, against the same frame of a run
# without the message, and upright again once the clip has ended.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" gesture_clip
rgb() { "$probe" "$1" $2 mean | cut -d' ' -f3-; }
# shot NAME FRAMES [CLIP]: the level, the view on 6001, then CLIP (if any)
# asked for on his body at frame 702; the picture of the last frame.
printf '700 mouse move -300 0\n702 mouse move -300 0\n' >"$work/keys.txt"
shot() {
  { printf 'Corvane.TraceCharacters 1\n'; wait_lines 399 "start-up waits"
    printf 'Core.StartGame Sample\\Sample\n'; wait_lines 300 "the level plays"
    [ -n "${3:-}" ] && printf 'Corvane.Test.BodyClip 6001 %s\n' "$3"
  } >"$work/$1.txt"
  "$exe" -novid -fixedstep -frames="$2" -winsize=640,360 -exec="$work/$1.txt" -input="$work/keys.txt" \
    -shot="$work/$1.png" >"$work/$1" 2>&1 || { echo "FAIL: run $1 exit code"; tail -20 "$work/$1"; fail=1; }
}
shot plain 760
shot lean 760 "sample lean"
shot plain_after 900
shot lean_after 900 "sample lean"
need 'Corvane.TraceCharacters: body 6001 idle clip 05a7141c plays' "$work/lean" "the gesture plays on 6001's body"
# His upper body (12.6 m off, x 316-328) and beside it to the right, where
# it leans: the lean darkens the right and uncovers the crates behind him.
upper="316 182 328 196"
side="330 182 350 200"
darker() {  # A B: every channel of B at least 25 below A's
  awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, " "); split(b, y, " ")
    for (i = 1; i <= 3; i++) if (x[i] - y[i] < 25) exit 1 }'
}
darker "$(rgb "$work/plain.png" "$side")" "$(rgb "$work/lean.png" "$side")" ||
  { echo "FAIL: 6001 does not lean over to his side: $(rgb "$work/plain.png" "$side") / $(rgb "$work/lean.png" "$side")"; fail=1; }
[ "$(rgb "$work/plain.png" "$upper")" != "$(rgb "$work/lean.png" "$upper")" ] ||
  { echo "FAIL: 6001's upper body stays where it stood"; fail=1; }
for r in "$upper" "$side"; do
  [ "$(rgb "$work/plain_after.png" "$r")" = "$(rgb "$work/lean_after.png" "$r")" ] ||
    { echo "FAIL: 6001 does not stand upright again after the gesture ($r)"; fail=1; }
done
exit $fail
