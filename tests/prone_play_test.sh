#!/usr/bin/env bash
# End-to-end run of the player lying down: the program ($1) on the sample
# game root made by the sample-data generator ($2), its pictures probed by
# the PNG probe ($3). The squad dead, the player presses his prone key (Z)
# at his start: the prone test finds room (the box 0.8 m ahead puts him a
# little back) and commits the go-prone action, the "Corvane_Move_ToProne"
# move plays the sample's clip and he lies (Corvane.Test.LocalPlayer shows
# the prone line and the camera low behind him, 0.75 m up). A second press
# gets him up by "Corvane_Move_ToStand", the camera back at a standing man's
# height. Lying in the open yard (-12 0 -15), the fly camera looks at him
# from his left side: a long low body along the ground, head ahead, where
# the same run without the key shows a standing man. There he looks 160
# degrees to his right: the lying body follows his view by paced steps (the
# look's turns, one after another while the view stays turned) until it
# lies within the look's range of it, and the fly camera above shows it
# lying along the turned view, not along its first heading. Lying 0.7 m from
# the yard's end (its ground stops at x 30) and looking round towards it,
# he gets the edge turn: his body cannot turn on the spot (its head would
# hang over the edge), so the turn test offers the edge turn, committed and
# played as its move; the body ends turned and further from the edge, as
# the fly camera above shows. The same script twice prints the same lines.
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
# The open yard, the fly camera switched on once the body lies (its slot
# 0: 4 m to the left of the body looking at its side, or 6 m above it
# looking down), the HUD's awareness ring round the body switched off for
# its pictures (the ring lies level about the body, which looks level).
open() {  # NAME WAITS [PLACE]
  sed "s/^Corvane.Test.KillCharacter .*/&\nCorvane.Test.PlaceCharacter 6002 ${3:--12 0 -15} 0/" "$work/play.txt" |
    awk -v n="$2" '/^Corvane.Test.LocalPlayer$/ && ++k == n { print "Player.FlyCam 1\nCamera.FlyCam.LoadPosRot\nQel.HUD.DisplayAwarenessMeter 0" } 1' >"$work/$1.txt"
}
open side 9
open top 15
# Lying 0.7 m from the yard's end (its ground stops at x 30), facing along
# it.
open edge 15 "29.3 0 0"
printf '700 key down 0x5A\n704 key up 0x5A\n' >"$work/down.txt"
{ printf '700 key down 0x5A\n704 key up 0x5A\n'; for i in $(seq 0 11); do printf '%s mouse move 560 0\n' $((780 + 2 * i)); done; } >"$work/turn.txt"
{ printf '700 key down 0x5A\n704 key up 0x5A\n'; for i in $(seq 0 6); do printf '%s mouse move 560 0\n' $((780 + 2 * i)); done; } >"$work/edge_keys.txt"
printf '700 key down 0x5A\n704 key up 0x5A\n1000 key down 0x5A\n1004 key up 0x5A\n' >"$work/up.txt"
: >"$work/none.txt"
play() {  # NAME KEYS FRAMES [SCRIPT]
  "$exe" -novid -fixedstep -frames="$3" -winsize=640,360 -exec="$work/${4:-play}.txt" -input="$work/$2.txt" \
    -shot="$work/$1.png" >"$work/$1" 2>&1 || { echo "FAIL: exit code of run $1"; tail -20 "$work/$1"; fail=1; }
}
cam() { printf '0 %s\r\n' "$1" >"$QUILLFEN_GAME_ROOT/default.cam.txt"; }
play down down 800
play up up 1200
play again up 1200
cam '-16 -0.6 -15 0 0 1 0 1 0 -1 0 0'
play side down 860 side
play standing none 860 side
cam '-12 -6 -15 1 0 0 0 0 1 0 -1 0'
play turn turn 1100 top
cam '29.3 -6 0 1 0 0 0 0 1 0 -1 0'
play edge edge_keys 1100 edge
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
# What the player sees from the side: lying, the body fills a long low
# strip by the ground and the sky shows above its middle; standing, the
# body rises through that sky and the strip shows the ground either side.
mean() { "$probe" "$work/$1.png" $2 $3 $4 $5 mean | cut -d' ' -f3-; }
lowL=$(mean side 280 215 420 240); highL=$(mean side 305 90 335 170)
lowS=$(mean standing 280 215 420 240); highS=$(mean standing 305 90 335 170)
awk -v a="$lowL" -v b="$highL" -v c="$lowS" -v d="$highS" 'BEGIN { split(a, l, " "); split(b, h, " "); split(c, m, " "); split(d, s, " ")
  exit !(l[1] < 100 && l[2] < 110 && h[3] > 140 && m[1] > 110 && s[3] < 90 && h[3] - s[3] > 60) }' ||
  { echo "FAIL: from the side the lying body is not drawn long and low (lying: strip $lowL, above $highL; standing: strip $lowS, above $highS)"; fail=1; }
# The turn: the view swings to about 160 degrees; once it stands there the
# lying body is still more than the look's reach (36 degrees) behind it and
# comes after it by at least two paced steps (each more than 5 degrees) to
# within that reach, and stays prone. Each print gives the body's yaw, then
# the view of the player's camera (the fly camera above looks straight
# down and is not his).
grep -E '^Corvane.Test.LocalPlayer (prone|view)' "$work/turn" | awk '
  /prone: body yaw/ { yaw = $NF + 0; prone++ }
  /view: .* yaw / && $10 == "0.00" { view = $NF + 0
    if (view > 150) { if (!seen) { seen = 1; behind = view - yaw } else if (yaw > last + 5) steps++; last = yaw } }
  END { exit !(prone >= 10 && seen && behind > 36 && steps >= 2 && view - yaw >= 0 && view - yaw < 36) }' ||
  { echo "FAIL: the lying body does not follow the view by paced steps"; grep -E 'LocalPlayer (prone|view)' "$work/turn" | tail -12; fail=1; }
# From above: the body lies along the turned view (towards the lower right
# of the picture), and where it lay at first (up the picture from where it
# lies) the ground shows, the edge of the body's sun shadow on it.
along=$(mean turn 318 215 338 240); first=$(mean turn 318 150 338 185); ground=$(mean turn 40 300 80 340)
awk -v a="$along" -v b="$first" -v g="$ground" 'BEGIN { split(a, x, " "); split(b, y, " "); split(g, z, " ")
  exit !(z[1] - x[1] > 60 && (y[1] - z[1]) ^ 2 < 900 && (y[3] - z[3]) ^ 2 < 900) }' ||
  { echo "FAIL: from above the body does not lie along the turned view (along $along, first heading $first, ground $ground)"; fail=1; }
[ -z "$(grep -E 'body 6002 starts "Corvane_Move_To(Crouch|Stand)"' "$work/turn")" ] ||
  { echo "FAIL: the turn got the lying player up"; fail=1; }
# The edge: turned towards the yard's end, the lying body cannot turn
# there (its head would hang over the edge); the turn test offers the edge
# turn, which is committed (context action 30 at a spot further from the
# edge) and played ("Corvane_Move_Prone_EdgeTurn"): the body ends back from
# the edge, turned round towards the view. The open yard's turn needs none.
grep -E "^Corvane.TraceCharacters: body 6002 (commits context action|starts|ends move)|^Corvane.Test.LocalPlayer(:| prone)" "$work/edge" |
  awk '
    /^Corvane.Test.LocalPlayer: body 6002 at / { x = $5 + 0 }
    /prone: body yaw/ { yaw = $NF + 0 }
    !stage && /starts "Corvane_Move_ToProne"/ { stage = 1; next }
    stage == 1 && /body 6002 commits context action 30 at / { stage = 2; at = $9 + 0; next }
    stage == 2 && /starts "Corvane_Move_Prone_EdgeTurn"/ { stage = 3; next }
    stage == 3 && /ends move "Corvane_Move_Prone_EdgeTurn"/ { stage = 4 }
    END { exit !(stage == 4 && at < 29.1 && x < 29.1 && (x - at) ^ 2 < 0.01 && yaw > 40) }' ||
  { echo "FAIL: at the edge the lying body does not play the edge turn"; grep -E "body 6002 (commits|starts|ends)|LocalPlayer(:| prone)" "$work/edge" | tail -8; fail=1; }
[ -z "$(grep -E 'body 6002 commits context action 30 ' "$work/turn")" ] || { echo "FAIL: an edge turn in the open yard"; fail=1; }
# From above: the body lies back from the edge, down and to the left of
# where it lay down, not on the spot turned where its head would reach the
# edge.
back=$(mean edge 262 238 292 262); spot=$(mean edge 330 176 342 190); ground=$(mean edge 40 300 80 340)
awk -v a="$back" -v b="$spot" -v g="$ground" 'BEGIN { split(a, x, " "); split(b, y, " "); split(g, z, " ")
  exit !(z[1] - x[1] > 60 && (y[1] - z[1]) ^ 2 < 400 && (y[3] - z[3]) ^ 2 < 400) }' ||
  { echo "FAIL: from above the edge-turned body does not lie back from the edge (back $back, on the spot $spot, ground $ground)"; fail=1; }
lines='^Corvane.TraceCharacters: body 6002 (commits|starts|ends)|^Corvane.Test.LocalPlayer'
diff <(grep -E "$lines" "$work/up") <(grep -E "$lines" "$work/again") >/dev/null ||
  { echo "FAIL: the same script printed other lines"; fail=1; }
exit $fail
