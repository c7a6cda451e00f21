#!/usr/bin/env bash
# End-to-end run of the player's ghost image on the sample level: the
# program ($1) on the sample game root made by the sample-data generator
# ($2) plays at 640 x 360 with the ghosts' trace on, and grabs three frames
# ("Render.GrabScreenshot") that the probe ($3) reads. The player (kept
# alive) is put at -6 0 17 in the soldiers' view and seen; then he walks
# (-input keys: A west, W north past the end of the wall at x -13, A west
# beyond it, S south behind it, still bearing west for a while), out of
# their sight more than 2 m from where they last saw him and west of it, so
# that the camera behind him sees the ghost beside his body, not hidden
# behind it. The ghost is placed where they last saw him, beyond the
# wall's end, and shows once he is more than 2 m from it and the camera more
# than 5 m. Walking on south he steps out of the wall's cover and is seen:
# the ghost is hidden and dissolves slowly (the controller's rise at speed
# 1.0, 5 s from solid to gone) through the level's noise texture. The
# frames show it where its place projects (through the view-projection the
# world-mesh trace prints): solid in the player's clothes' green while it
# shows, holed by the noise halfway through the dissolve, its green gone
# later, and nothing of it once the dissolve has run out (the wall's and
# the sky's colours where it stood). While it dissolves, the glow stage's
# scene-copy pass draws the shape again over a copy of the scene: where
# the noise has taken it, the scene shows through rippled and lifted to a
# pale grey (the ripple distortion's tint), with the band of the transition
# colour round each hole, where the plain scene would show the sand's
# yellow. Two runs give the same trace, and 1 and 7 rasteriser workers the
# same pictures, byte for byte.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" ghost
# The grabs' frames: shown (1049, 10 frames before he is seen again), in
# the dissolve's holed stretch (1172, a dissolve amount of 0.38), its green
# gone (1229, 0.57) and the dissolve run out (1363).
{
  printf 'Entities.TraceGhosts 1\nRender.WorldMesh.Trace 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 100 "the level plays"
  printf 'Corvane.Test.PlaceCharacter 6002 -6 0 17 0\n'
  for i in $(seq 1 34); do printf 'Corvane.Test.KeepAlive 6002\n'; wait_lines 14 "seen, then the walk"; done
  wait_lines 36 "the ghost shows"
  printf 'Render.GrabScreenshot\n'
  wait_lines 122 "the dissolve runs"
  printf 'Render.GrabScreenshot\n'
  wait_lines 56 "the dissolve runs on"
  printf 'Render.GrabScreenshot\n'
  wait_lines 133 "the dissolve runs out"
  printf 'Render.GrabScreenshot\n'
  wait_lines 1 "the last grab is written"
} >"$work/play.txt"
printf '%s\n' '720 key down 0x41' '800 key up 0x41' '801 key down 0x57' '870 key up 0x57' \
  '871 key down 0x41' '946 key down 0x53' '1000 key up 0x41' '1045 key up 0x53' >"$work/walk.txt"
run() {  # run NAME WORKERS
  mkdir -p "$work/user_$1"
  QUILLFEN_USER_ROOT="$work/user_$1" QUILLFEN_RASTER_WORKERS="$2" "$exe" -novid -fixedstep -frames=1370 \
    -winsize=640,360 -exec="$work/play.txt" -input="$work/walk.txt" >"$work/$1" 2>&1 ||
    { echo "FAIL: run $1 exit code"; tail -20 "$work/$1"; fail=1; }
  grep '^Entities.TraceGhosts: ' "$work/$1" >"$work/$1.ghost"
}
run a 7
run b 1
cmp -s "$work/a.ghost" "$work/b.ghost" || { echo "FAIL: two runs traced other ghosts"; diff "$work/a.ghost" "$work/b.ghost"; fail=1; }
cat "$work/a.ghost" | grep -v ' dissolving: ' || true
trace="$work/a.ghost"
# Placed on the ground where the soldiers last saw him (a wall's length
# from where he was put), shown while he keeps away, then hidden and
# dissolved.
placed="$(grep -m1 ' placed: visible 1 shown 0 at ([-0-9.]* -*0.00 [-0-9.]*) state 1 ' <(grep -v 'at (-6.00 -*0.00 17.00)' "$trace"))"
[ -n "$placed" ] || { echo "FAIL: the ghost was not placed where the player went out of sight"; cat "$trace"; exit 1; }
read -r gx gy gz < <(echo "$placed" | sed -E 's/.* at \(([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\).*/\1 \2 \3/')
awk -v x="$gx" -v z="$gz" 'BEGIN { exit !((x + 6) * (x + 6) + (z - 17) * (z - 17) > 25) }' ||
  { echo "FAIL: the ghost stands near where he was put ($gx $gz)"; fail=1; }
need " shown: visible 1 shown 1 at ($gx $gy $gz) state 1 " "$trace" "the ghost shown at its place"
need " hidden: visible 0 shown 1 at ($gx $gy $gz) state 2 " "$trace" "the ghost hidden when he is seen again"
need " dissolved: visible 0 shown 1 at ($gx $gy $gz) state 0 1.000" "$trace" "the dissolve run out"
# The slow rise: 1/300 of the amount a frame, from the hiding frame on.
hidden=$(grep ' hidden: ' "$trace" | tail -1 | sed -E 's/.*frame ([0-9]+) .*/\1/')
awk -v h="$hidden" '/ dissolving: / { split($0, f, "frame "); split(f[2], g, " "); n = $NF + 0
    want = (g[1] - h) / 300; if (n - want > 0.01 || want - n > 0.01) { print "FAIL: dissolve amount " n " at frame " g[1]; bad = 1 } }
  END { exit bad }' "$trace" || fail=1
dissolved=$(grep -m1 ' dissolved: ' "$trace" | sed -E 's/.*frame ([0-9]+) .*/\1/')
[ $((dissolved - hidden)) -ge 298 ] && [ $((dissolved - hidden)) -le 302 ] ||
  { echo "FAIL: the slow dissolve took $((dissolved - hidden)) frames, not 5 s"; fail=1; }

shots="$(dirname "$(grep -m1 '^Render: screenshot written to .*00000000.png' "$work/a" | sed 's/^Render: screenshot written to \(.*\) (640 x 360)$/\1/')")"
other="$(dirname "$(grep -m1 '^Render: screenshot written to .*00000000.png' "$work/b" | sed 's/^Render: screenshot written to \(.*\) (640 x 360)$/\1/')")"
for i in 0 1 2 3; do
  [ -f "$shots/0000000$i.png" ] || { echo "FAIL: no grab $i"; grep '^Render: ' "$work/a" | tail -5; exit 1; }
  cmp -s "$shots/0000000$i.png" "$other/0000000$i.png" || { echo "FAIL: 1 and 7 workers drew grab $i differently"; fail=1; }
done
# green FILE VIEW: the share (per mille) of the 2 x 2 blocks in the
# clothes' green (green 6 over red and 11 over blue) in a box round its body, from
# its feet to 1.7 m above them and 0.3 m to its sides, as the frame's
# view-projection puts it.
green() {
  local box n=0 all=0 x y r g b
  box="$(echo "$2 $gx $gz" | awk '{
    for (i = 1; i <= 16; i++) m[i] = $i
    for (k = 0; k < 3; k++) {
      px = $17 + (k == 1 ? -0.3 : (k == 2 ? 0.3 : 0)); py = (k == 0 ? 0 : -1.7); pz = $18
      for (j = 0; j < 4; j++) c[j] = px * m[1 + j] + py * m[5 + j] + pz * m[9 + j] + m[13 + j]
      sx[k] = (c[0] / c[3] * 0.5 + 0.5) * 640; sy[k] = (0.5 - c[1] / c[3] * 0.5) * 360 }
    printf "%d %d %d %d\n", sx[1], sy[2], sx[2], sy[0] }')"
  read -r x0 y0 x1 y1 <<<"$box"
  for ((y = y0; y < y1; y += 2)); do
    for ((x = x0; x < x1; x += 2)); do
      read -r r g b < <("$probe" "$1" "$x" "$y" $((x + 2)) $((y + 2)) mean | cut -d' ' -f3-)
      [ "$g" -gt $((r + 5)) ] && [ "$g" -gt $((b + 10)) ] && n=$((n + 1))
      all=$((all + 1))
    done
  done
  # Per mille of the box's blocks (the camera moves between the grabs).
  echo $((all ? n * 1000 / all : 0))
}
# pale FILE VIEW: the share (per mille) of the blocks in the same box that
# are a light, nearly neutral grey (red and blue within 15, the channels'
# sum over 400): the refracted holes and their band, not the sand (blue
# some 37 under red), the sky (blue well over red) or the clothes.
pale() {
  local box n=0 all=0 x y r g b
  box="$(echo "$2 $gx $gz" | awk '{
    for (i = 1; i <= 16; i++) m[i] = $i
    for (k = 0; k < 3; k++) {
      px = $17 + (k == 1 ? -0.3 : (k == 2 ? 0.3 : 0)); py = (k == 0 ? 0 : -1.7); pz = $18
      for (j = 0; j < 4; j++) c[j] = px * m[1 + j] + py * m[5 + j] + pz * m[9 + j] + m[13 + j]
      sx[k] = (c[0] / c[3] * 0.5 + 0.5) * 640; sy[k] = (0.5 - c[1] / c[3] * 0.5) * 360 }
    printf "%d %d %d %d\n", sx[1], sy[2], sx[2], sy[0] }')"
  read -r x0 y0 x1 y1 <<<"$box"
  for ((y = y0; y < y1; y += 2)); do
    for ((x = x0; x < x1; x += 2)); do
      read -r r g b < <("$probe" "$1" "$x" "$y" $((x + 2)) $((y + 2)) mean | cut -d' ' -f3-)
      [ $((r - b)) -le 15 ] && [ $((b - r)) -le 15 ] && [ $((r + g + b)) -gt 400 ] && n=$((n + 1))
      all=$((all + 1))
    done
  done
  echo $((all ? n * 1000 / all : 0))
}
# Each grab's frame: the view-projection its opaque pass traced last.
views() {
  awk '/^WorldMesh: render 640 x 360, view-projection / { v = $0; sub(/.*view-projection /, "", v) }
       /^Render: screenshot written to / { print v }' "$work/a"
}
mapfile -t view < <(views)
[ "${#view[@]}" -eq 4 ] || { echo "FAIL: no view-projection traced for the grabs"; exit 1; }
shown=$(green "$shots/00000000.png" "${view[0]}")
fading=$(green "$shots/00000001.png" "${view[1]}")
gone=$(green "$shots/00000002.png" "${view[2]}")
over=$(green "$shots/00000003.png" "${view[3]}")
echo "ghost's green blocks (per mille of its box): shown $shown, dissolving $fading, green gone $gone, over $over"
[ "$shown" -ge 300 ] || { echo "FAIL: the shown ghost is not where it stands"; fail=1; }
[ "$fading" -lt $((shown * 3 / 4)) ] && [ "$fading" -gt $((shown / 8)) ] ||
  { echo "FAIL: the dissolving ghost is not holed through"; fail=1; }
[ "$gone" -le 1 ] && [ "$over" -le 1 ] || { echo "FAIL: the dissolved ghost still shows its green"; fail=1; }
solid=$(pale "$shots/00000000.png" "${view[0]}")
holed=$(pale "$shots/00000001.png" "${view[1]}")
glassy=$(pale "$shots/00000002.png" "${view[2]}")
after=$(pale "$shots/00000003.png" "${view[3]}")
echo "ghost's pale refracted blocks (per mille of its box): shown $solid, dissolving $holed, green gone $glassy, over $after"
[ "$holed" -ge 150 ] && [ "$glassy" -ge 100 ] ||
  { echo "FAIL: the dissolving ghost's holes do not show the refracted scene"; fail=1; }
[ "$solid" -le 60 ] && [ "$after" -le 60 ] ||
  { echo "FAIL: pale refracted blocks where the ghost is solid or gone"; fail=1; }
# The glass levels: the sample level with every character in an amber glass
# bubble helmet (translucent, blend mode 2), and with the glass ghost
# besides, whose dissolve is a plane cut 3 m up that every ghost lies
# wholly behind. The same play to the first two grabs: the ghost shown
# (1049) and in its dissolve's holed stretch (1172). Shown, the glass ghost's
# helmet is drawn by the skinned models' translucent pass over the sky and
# its head: its face turned from the sun is lit by the level's probe light
# at the ghost (the model's lighting step), so over the sky above the head
# it shows the light through the amber glass (red over blue, where the sky
# beside has blue over red) and is not darkened towards black; the head
# still shows through it (a colour of its own, not the glass's over the
# sky). Dissolving, the helmet is drawn through the noise by the skin
# effect's translucent draw: holed, less of it turns the sky amber. The glass ghost is
# fully transformed once shown: only the scene-copy pass draws it, all of
# it refracting (no lit draw: none of the clothes' green), the sand
# behind it rippled and turned bluer than the sand beside it by the ripple
# distortion's tint (0.04, 0.08, 0.16). Two runs of each (7 and 1 rasteriser workers) draw the
# same pictures, byte for byte.
sed -e 's/^Core.StartGame Sample\\Sample$/Core.StartGame SampleGlass\\SampleGlass/' "$work/play.txt" |
  awk '/^Render.GrabScreenshot$/ { n++ } { print } n == 2 { exit }' >"$work/glass.txt"
sed -e 's/^Core.StartGame SampleGlass\\SampleGlass$/Core.StartGame SampleGlass\\SampleGlassGhost/' "$work/glass.txt" >"$work/glassghost.txt"
grep -q 'SampleGlassGhost' "$work/glassghost.txt" || { echo "FAIL: no glass play made"; exit 1; }
glass_run() {  # glass_run NAME PLAY WORKERS
  mkdir -p "$work/user_$1"
  QUILLFEN_USER_ROOT="$work/user_$1" QUILLFEN_INSTANCE="ghost-$1-$$" QUILLFEN_RASTER_WORKERS="$3" "$exe" -novid -fixedstep \
    -frames=$(($(wc -l <"$work/$2") + 2)) -winsize=640,360 -exec="$work/$2" -input="$work/walk.txt" >"$work/$1" 2>&1 ||
    { echo "FAIL: run $1 exit code"; tail -20 "$work/$1"; return 1; }
}
glass_run glass_a glass.txt 7 & p1=$!
glass_run glass_b glass.txt 1 & p2=$!
glass_run cut_a glassghost.txt 7 & p3=$!
glass_run cut_b glassghost.txt 1 & p4=$!
for p in $p1 $p2 $p3 $p4; do wait $p || fail=1; done
shotdir() { dirname "$(grep -m1 '^Render: screenshot written to .*00000000.png' "$work/$1" | sed 's/^Render: screenshot written to \(.*00000000.png\).*/\1/')"; }
for pair in glass_a:glass_b cut_a:cut_b; do
  a="$(shotdir "${pair%:*}")" b="$(shotdir "${pair#*:}")"
  for i in 0 1; do
    [ -f "$a/0000000$i.png" ] || { echo "FAIL: ${pair%:*}: no grab $i"; exit 1; }
    cmp -s "$a/0000000$i.png" "$b/0000000$i.png" || { echo "FAIL: ${pair%:*}: 1 and 7 workers drew grab $i differently"; fail=1; }
  done
done
gtrace() { grep '^Entities.TraceGhosts: ' "$work/$1" | grep -v ' dissolving: ' | sed 's/ state [0-9].*//'; }
cmp -s <(gtrace glass_a) <(gtrace cut_a) || { echo "FAIL: the glass levels' ghosts did not play alike"; fail=1; }
need ' shown: visible 1 shown 1 at .* state 0 ' "$work/cut_a" "the glass ghost shown fully transformed"
need ' dissolving: visible 0 shown 1 .* state 2 0\.[3-6]' "$work/glass_a" "the helmeted ghost dissolving at the second grab"
read -r hx hz < <(grep ' shown: ' "$work/glass_a" | tail -1 | sed -E 's/.* at \(([-0-9.]+) [-0-9.]+ ([-0-9.]+)\).*/\1 \2/')
mapfile -t gview < <(awk '/^WorldMesh: render 640 x 360, view-projection / { v = $0; sub(/.*view-projection /, "", v) }
       /^Render: screenshot written to / { print v }' "$work/glass_a")
[ "${#gview[@]}" -eq 2 ] || { echo "FAIL: no view-projection traced for the glass grabs"; exit 1; }
# region FILE VIEW X0 X1 H0 H1: the mean red, green and blue of the screen box
# of the ghost's space from X0 to X1 across and H0 to H1 m up.
region() {
  local b
  b="$(echo "$2 $hx $hz $3 $4 $5 $6" | awk '{ for (i = 1; i <= 16; i++) m[i] = $i
    for (k = 0; k < 2; k++) { px = $17 + (k ? $20 : $19); py = -(k ? $21 : $22); pz = $18
      for (j = 0; j < 4; j++) c[j] = px * m[1 + j] + py * m[5 + j] + pz * m[9 + j] + m[13 + j]
      sx[k] = (c[0] / c[3] * 0.5 + 0.5) * 640; sy[k] = (0.5 - c[1] / c[3] * 0.5) * 360 }
    printf "%d %d %d %d\n", sx[0], sy[0], sx[1], sy[1] }')"
  "$probe" "$1" $b mean | cut -d' ' -f3-
}
g="$(shotdir glass_a)" c="$(shotdir cut_a)"
above="$(region "$g/00000000.png" "${gview[0]}" -0.15 0.15 1.9 2.12)"
sky="$(region "$g/00000000.png" "${gview[0]}" -0.9 -0.6 1.9 2.12)"
head="$(region "$g/00000000.png" "${gview[0]}" -0.07 0.07 1.55 1.75)"
holed="$(region "$g/00000001.png" "${gview[1]}" -0.15 0.15 1.9 2.12)"
holedsky="$(region "$g/00000001.png" "${gview[1]}" -0.9 -0.6 1.9 2.12)"
echo "glass helmet: over the sky $above (the sky beside $sky), over the head $head; dissolving $holed (the sky beside $holedsky)"
echo "$above $sky $head" | awk '{ s = $4 + $5 + $6; a = $1 + $2 + $3; h = $7 + $8 + $9
  exit !($1 >= $3 + 10 && $6 >= $4 + 10 && a > s - 30 && a < s + 30 && h < a - 40) }' ||
  { echo "FAIL: the shown ghost's glass helmet is not drawn over the sky and its head, see-through and lit"; fail=1; }
# The helmet's amber: how much redder (against blue) than the sky beside.
echo "$above $sky $holed $holedsky" | awk '{ d0 = ($1 - $3) - ($4 - $6); d1 = ($7 - $9) - ($10 - $12)
  exit !(d1 > 3 && d1 < d0 * 3 / 4) }' ||
  { echo "FAIL: the dissolving ghost's helmet is not drawn holed through the noise"; fail=1; }
body="$(region "$c/00000000.png" "${gview[0]}" -0.2 0.2 0.3 1.3)"
beside="$(region "$c/00000000.png" "${gview[0]}" 0.5 0.9 0.3 1.3)"
solid="$(region "$g/00000000.png" "${gview[0]}" -0.2 0.2 0.3 1.3)"
echo "glass ghost's body: $body (the sand beside $beside; the helmeted ghost's solid body $solid)"
echo "$body $beside $solid" | awk '{ green = $2 > $1 + 5 && $2 > $3 + 10; solid = $8 > $7 + 5 && $8 > $9 + 10
  exit !(!green && solid && $3 - $1 >= $6 - $4 + 4) }' ||
  { echo "FAIL: the fully transformed ghost is not drawn as a refracting shape over the sand"; fail=1; }
exit $fail
