#!/usr/bin/env bash
# End-to-end run of the stance moves' clips handed over to the body's
# animation controller: the program ($1) on the sample game root made by the
# sample-data generator ($2), its pictures probed by the PNG probe ($3). The
# squad dead and the player placed in the open yard (-12 0 -15), he lies
# down by his prone key (Z) and gets up by it again; the body's layers
# (Corvane.Test.BodyLayers) are listed every few frames. Each stance move's
# clip plays under the controller's move-state node at the model's root,
# which blends in from nothing to full weight; once the move ends the node
# blends out and leaves, with its clip, and the controller's locomotion
# shows the next pose: the prone cell's lying clip, then the standing idle.
# No move's clip stays at the root. Seen from the side, the standing body
# is drawn upright again once the stand-up's node has gone. The same script
# twice prints the same layers.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" handover_play
{
  printf 'Corvane.TraceCharacters 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 5 "the level starts"
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6001 6003 10000001
  printf 'Corvane.Test.PlaceCharacter 6002 -12 0 -15 0\n'
  wait_lines 269 "the player stands"
  for i in $(seq 1 100); do printf 'Corvane.Test.BodyLayers 6002\n'; wait_lines 5 "the layers"; done
  printf 'Player.FlyCam 1\nCamera.FlyCam.LoadPosRot\n'
} >"$work/play.txt"
printf '700 key down 0x5A\n704 key up 0x5A\n1000 key down 0x5A\n1004 key up 0x5A\n' >"$work/keys.txt"
# The fly camera 4 m to the body's left, looking at its side.
printf '0 %s\r\n' '-16 -0.6 -15 0 0 1 0 1 0 -1 0 0' >"$QUILLFEN_GAME_ROOT/default.cam.txt"
play() {  # NAME
  "$exe" -novid -fixedstep -frames=1330 -winsize=640,360 -exec="$work/play.txt" -input="$work/keys.txt" \
    -shot="$work/$1.png" >"$work/$1" 2>&1 || { echo "FAIL: exit code of run $1"; tail -20 "$work/$1"; fail=1; }
}
play first
play again
# Each move (the listings apart by their echoed commands): started, its clip under the move-state node blending in (a
# weight below a half, then full), the move's end, the node blending out
# (below full) and gone, and the next pose on the controller's locomotion
# node (571c179b) before the next key.
handover() {  # MOVE CLIP NEXT
  grep -E '^Corvane.TraceCharacters: body 6002 (starts|ends move)|^>? ?Corvane.Test.BodyLayers' "$work/first" |
    awk -v move="$1" -v clip=" $2 " -v pose=" $3 " '
      function weight(   i) { for (i = 1; i < NF; i++) if ($i == "weight") return $(i + 1) + 0; return -1 }
      function snapshot() {
        if (stage == 1 && state && w < 0.5) stage = 2
        else if (stage == 2 && state && w == 1) stage = 3
        else if (stage == 4 && state && w < 1) stage = 5
        else if (stage == 5 && !any && nextSeen) stage = 6
        listing = state = any = nextSeen = 0
      }
      /^Corvane.Test.BodyLayers/ {
        listing = 1
        if (index($0, clip)) { any = 1; if (/\(move state\)/) { state = 1; w = weight() } }
        if (/ node 571c179b / && index($0, pose)) nextSeen = 1
        next
      }
      listing { snapshot() }
      /^> / { next }
      $0 ~ "starts \"" move "\"" && !stage { stage = 1 }
      $0 ~ "ends move \"" move "\"" && stage == 3 { stage = 4 }
      END { if (listing) snapshot(); exit stage != 6 }'
}
handover Corvane_Move_ToProne "sample prone down" "sample prone idle" ||
  { echo "FAIL: lying down, the clip is not handed over and blended out onto the lying pose"; grep -E 'body 6002 (starts|ends)|node 4d4f' "$work/first" | head -30; fail=1; }
handover Corvane_Move_ToStand "sample prone up" "sample idle" ||
  { echo "FAIL: getting up, the clip is not handed over and blended out onto the standing pose"; grep -E 'body 6002 (starts|ends)|node 4d4f' "$work/first" | tail -30; fail=1; }
# At the end nothing of the moves is left at the model's root.
last=$(grep '^Corvane.Test.BodyLayers: body 6002 ' "$work/first" | tail -12)
[ -n "$last" ] && ! grep -qE 'node 4d4f|clip sample prone|sample prone (down|up)' <<<"$last" ||
  { echo "FAIL: a move's clip stays on the body's model"; echo "$last"; fail=1; }
# Seen from the side after getting up: the body rises through the sky
# above the ground strip (a lying body would leave it bright).
mean() { "$probe" "$work/$1.png" $2 $3 $4 $5 mean | cut -d' ' -f3-; }
high=$(mean first 305 90 335 170); sky=$(mean first 40 90 80 170)
awk -v a="$high" -v s="$sky" 'BEGIN { split(a, h, " "); split(s, k, " "); exit !(k[3] - h[3] > 60) }' ||
  { echo "FAIL: the body is not drawn standing after the hand-over (body $high, sky $sky)"; fail=1; }
lines='^Corvane.TraceCharacters: body 6002 (starts|ends)|^Corvane.Test.BodyLayers: body 6002'
diff <(grep -E "$lines" "$work/first") <(grep -E "$lines" "$work/again") >/dev/null ||
  { echo "FAIL: the same script printed other lines"; fail=1; }
exit $fail
