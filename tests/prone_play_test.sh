#!/usr/bin/env bash
# End-to-end run of the player lying down: the program ($1) on the sample
# game root made by the sample-data generator ($2), its last frame probed
# by the PNG probe ($3). The squad dead, the player presses his prone key
# (Z) at his start: the prone test finds room (the box 0.8 m ahead puts him
# a little back) and commits the go-prone action, the "Corvane_Move_ToProne"
# move plays the sample's clip and he lies (Corvane.Test.LocalPlayer shows
# the prone line and the camera low behind him, 0.75 m up); the picture
# (frame 800) is the low view, his body's top seen from below against the
# standing run's sky. A second press gets him up by "Corvane_Move_ToStand",
# the camera back at a standing man's height. Lying in the open yard
# (-12 0 -15), he looks 80 degrees to his right: the lying body turns after
# his view by a paced step (its look's half turn), not all the way at once.
# The same script twice prints the same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" prone_play
{
  printf 'Corvane.TraceCharacters 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 5 "the level starts"
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6001 6003 10000001
  for i in $(seq 1 20); do printf 'Corvane.Test.LocalPlayer\n'; wait_lines 40 "the player"; done
} >"$work/play.txt"
sed "s/^Corvane.Test.KillCharacter .*/&\nCorvane.Test.PlaceCharacter 6002 -12 0 -15 0/" "$work/play.txt" >"$work/open.txt"
printf '700 key down 0x5A\n704 key up 0x5A\n' >"$work/down.txt"
{ printf '700 key down 0x5A\n704 key up 0x5A\n'; for f in 780 782 784 786 788 790; do printf '%s mouse move 560 0\n' $f; done; } >"$work/turn.txt"
printf '700 key down 0x5A\n704 key up 0x5A\n1000 key down 0x5A\n1004 key up 0x5A\n' >"$work/up.txt"
: >"$work/none.txt"
play() {  # NAME KEYS FRAMES [SCRIPT]
  "$exe" -novid -fixedstep -frames="$3" -winsize=640,360 -exec="$work/${4:-play}.txt" -input="$work/$2.txt" \
    -shot="$work/$1.png" >"$work/$1" 2>&1 || { echo "FAIL: exit code of run $1"; tail -20 "$work/$1"; fail=1; }
}
play down down 800
play standing none 800
play up up 1200
play again up 1200
play turn turn 1000 open
# Down: the action, the move, then lying with the camera low.
grep -E "^Corvane.TraceCharacters: body 6002 (commits context action|starts|ends move)|^Corvane.Test.LocalPlayer (prone|view)" "$work/down" |
  awk '
    !stage && /body 6002 commits context action 8 at / { stage = 1; next }
    stage == 1 && /starts "Corvane_Move_ToProne"/ { stage = 2; next }
    stage == 2 && /ends move "Corvane_Move_ToProne"/ { stage = 3; next }
    stage == 3 && /^Corvane.Test.LocalPlayer prone: body yaw / { stage = 4; next }
    stage == 4 && /^Corvane.Test.LocalPlayer view: camera at [-0-9.]+ -0\.[67][0-9] / { stage = 5 }
    END { exit stage != 5 }' ||
  { echo "FAIL: the player does not lie down by his prone key"; grep -E "body 6002 (commits|starts|ends)|LocalPlayer (prone|view)" "$work/down"; fail=1; }
[ -z "$(grep '^Corvane.Test.LocalPlayer prone' "$work/standing")" ] || { echo "FAIL: prone without the key"; fail=1; }
# Up again: the stand-up move, no prone line after it, the camera high.
grep -E "^Corvane.TraceCharacters: body 6002 (commits context action|starts|ends move)|^Corvane.Test.LocalPlayer (prone|view)" "$work/up" |
  awk '
    /starts "Corvane_Move_ToProne"/ { down = 1 }
    down && /body 6002 commits context action 9 at / { stage = 1; next }
    stage == 1 && /starts "Corvane_Move_ToStand"/ { stage = 2; next }
    stage >= 2 && /^Corvane.Test.LocalPlayer prone/ { prone = 1 }
    stage >= 2 && /^Corvane.Test.LocalPlayer view: camera at [-0-9.]+ -1\.[6-9][0-9] / { high = 1 }
    END { exit !(stage == 2 && !prone && high) }' ||
  { echo "FAIL: the second press does not get him up"; grep -E "body 6002 (commits|starts|ends)|LocalPlayer (prone|view)" "$work/up"; fail=1; }
# What the player sees: from the low camera the top of his body (its dark
# head) fills the frame's top, where the standing run shows the sky.
low=$("$probe" "$work/down.png" 215 5 255 40 mean | cut -d' ' -f3-)
high=$("$probe" "$work/standing.png" 215 5 255 40 mean | cut -d' ' -f3-)
awk -v a="$low" -v b="$high" 'BEGIN { split(a, x, " "); split(b, y, " ")
  exit !(y[3] - x[3] > 60 && y[3] > 150 && x[1] < 120) }' ||
  { echo "FAIL: the prone view is not the low one (prone $low, standing $high)"; fail=1; }
# The turn: the view swings past 60 degrees, the lying body follows by a
# step (more than 5, less than 40 degrees) and stays prone.
grep -E '^Corvane.Test.LocalPlayer (prone|view)' "$work/turn" | awk '
  /prone: body yaw/ { yaw = $NF + 0; prone++ }
  /view: .* yaw / { view = $NF + 0 }
  END { exit !(prone >= 3 && view > 60 && yaw > 5 && yaw < 40 && view - yaw > 30) }' ||
  { echo "FAIL: the lying body does not turn after the view by a paced step"; grep -E 'LocalPlayer (prone|view)' "$work/turn" | tail -6; fail=1; }
[ -z "$(grep -E 'body 6002 starts "Corvane_Move_To(Crouch|Stand)"' "$work/turn")" ] ||
  { echo "FAIL: the turn got the lying player up"; fail=1; }
lines='^Corvane.TraceCharacters: body 6002 (commits|starts|ends)|^Corvane.Test.LocalPlayer'
diff <(grep -E "$lines" "$work/up") <(grep -E "$lines" "$work/again") >/dev/null ||
  { echo "FAIL: the same script printed other lines"; fail=1; }
exit $fail
