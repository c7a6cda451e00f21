#!/usr/bin/env bash
# End-to-end run of an emitter kept in view by the wind: the program ($1) on
# the sample game root made by the sample-data generator ($2) plays the
# effects level "SampleFx\SampleFx", whose placed effect 7846 ("sample wind
# drift") lets pale cyan motes ride the level's wind (+x, about 8 m/s) from
# 22 m left of the start for three seconds, then starts again. Its place
# projects outside the player's first view (through the view-projection the
# world-mesh trace prints). In its first three seconds its bounds were taken
# before the wind's extent was known: the effect trace shows them ending
# left of the view and the effect unseen, and a frame half way through them
# (-shot at 640 x 360, $3 reads the pixels) holds no motes. From its second start on the
# bounds reach 13 m right of the emitter, the effect is seen, and the motes
# are drawn in a row across the left half of the view, 1.5 m up at their
# depth, with the sky above the row free of them.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" wind-drift
{
  printf 'Entities.TraceWind 1\nRender.WorldMesh.Trace 1\nRender.Effects.TraceFrames 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame SampleFx\\SampleFx\n'
} >"$work/run.txt"
# shot NAME FRAMES: the run cut at FRAMES; the drift's last traced line.
shot() {
  "$exe" -novid -fixedstep -frames="$2" -winsize=640,360 -exec="$work/run.txt" -shot="$work/$1.png" \
    >"$work/$1" 2>&1 || { echo "FAIL: $1: run exit code"; tail -20 "$work/$1"; fail=1; }
  grep '^Effects: effect [0-9]* of 7846 "sample wind drift" state 0 ' "$work/$1" | tail -1 >"$work/$1.last"
}
# A later start's frame; the effect trace tells the passes of the first
# start (a pass a frame), and a frame half way through them is cut too.
shot drift 900
need "^Wind speed [1-9]" "$work/drift" "the level's wind"
read -r first grown last < <(awk '/^Effects: pass / { pass = $3 + 0 }
  /^Effects: effect [0-9]* of 7846 "sample wind drift" / { if (!first) first = pass
    if (!grown && $0 ~ / to [0-9]/) grown = pass }
  END { print first + 0, grown + 0, pass + 0 }' "$work/drift")
echo "the drift's first pass $first, its bounds grown from pass $grown; pass $last is frame 900"
[ "$first" -gt 0 ] && [ "$grown" -gt $((first + 60)) ] ||
  { echo "FAIL: the drift's first start is not traced before its bounds grow"; exit 1; }
shot calm $(((first + grown) / 2 + 900 - last))
# seen NAME: the drift's seen flag and its bounds' largest x in NAME's last
# traced pass.
seen() { sed 's/.* seen \([01]\) bounds .* to \([-0-9.]*\) .*/\1 \2/' "$work/$1.last"; }
read -r calmSeen calmMax < <(seen calm)
read -r driftSeen driftMax < <(seen drift)
echo "first start: seen $calmSeen, bounds to x $calmMax; later: seen $driftSeen, bounds to x $driftMax"
[ "$calmSeen" = 0 ] && awk -v x="$calmMax" 'BEGIN { exit !(x < -20) }' ||
  { echo "FAIL: before the wind's extent the drift should be culled, its bounds round its place"; fail=1; }
[ "$driftSeen" = 1 ] && awk -v x="$driftMax" 'BEGIN { exit !(x > 0) }' ||
  { echo "FAIL: the wind-grown bounds should reach into the view and the drift be seen"; fail=1; }
view="$(grep '^WorldMesh: render 640 x 360, view-projection' "$work/drift" | tail -1 | sed 's/.*view-projection //')"
[ "$(echo "$view" | wc -w)" -eq 16 ] || { echo "FAIL: no view-projection traced"; exit 1; }
# at X Y Z: the pixel where a world point projects.
at() {
  echo "$view $1 $2 $3" | awk '{
    for (i = 1; i <= 16; i++) m[i] = $i
    for (j = 0; j < 4; j++) c[j] = $17 * m[1 + j] + $18 * m[5 + j] + $19 * m[9 + j] + m[13 + j]
    printf "%d %d\n", (c[0] / c[3] * 0.5 + 0.5) * 640, (0.5 - c[1] / c[3] * 0.5) * 360 }'
}
read -r ox oy < <(at -22 -1.5 12)
echo "the emitter's place projects at $ox $oy"
[ "$ox" -lt -40 ] || { echo "FAIL: the emitter's own place should lie outside the view"; fail=1; }
# cyan FILE X0 X1 Y: the count of pale cyan pixels of row Y from X0 to X1.
cyan() {
  local n=0 x r g b
  for ((x = $2; x < $3; x++)); do
    read -r r g b < <("$probe" "$1" "$x" "$4" $((x + 1)) $(($4 + 1)) mean | cut -d' ' -f3-)
    [ "$g" -ge 170 ] && [ "$b" -ge 170 ] && [ "$r" -le $((g - 60)) ] && n=$((n + 1))
  done
  echo "$n"
}
read -r x0 y0 < <(at -14 -1.5 12)
read -r x1 y1 < <(at -2 -1.5 12)
[ "$x0" -lt 0 ] && x0=0
y=$(((y0 + y1) / 2))
row=$(cyan "$work/drift.png" "$x0" "$x1" "$y")
above=$(cyan "$work/drift.png" "$x0" "$x1" $((y - 30)))
calm=$(cyan "$work/calm.png" "$x0" "$x1" "$y")
echo "the motes' row $y from $x0 to $x1: $row cyan pixels, 30 above it $above; in the first start's frame $calm"
[ "$row" -ge $(((x1 - x0) / 4)) ] || { echo "FAIL: the wind-blown motes are not drawn in view"; fail=1; }
[ "$above" -eq 0 ] || { echo "FAIL: cyan above the motes' row"; fail=1; }
[ "$calm" -eq 0 ] || { echo "FAIL: the culled drift drew motes"; fail=1; }
# The first start's frame is played, not the fade-in's black.
lit=$("$probe" "$work/calm.png" "$x0" "$y" "$x1" $((y + 1)) | cut -d' ' -f3)
[ "$lit" -eq $((x1 - x0)) ] || { echo "FAIL: the first start's frame is dark ($lit of $((x1 - x0)) lit)"; fail=1; }
exit $fail
