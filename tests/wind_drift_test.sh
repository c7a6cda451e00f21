#!/usr/bin/env bash
# End-to-end run of an emitter kept in view by the wind: the program ($1) on
# the sample game root made by the sample-data generator ($2) plays the
# sample level, whose placed effect 7846 ("sample wind drift") lets pale cyan
# motes ride the level's wind (+x, about 8 m/s) from 22 m left of the start
# for three seconds. Its place projects outside the player's first view
# (through the view-projection the world-mesh trace prints), so only its
# bounds grown by the wind's extent reach the view; in the frame (-shot at
# 640 x 360, $3 reads the pixels) the motes are drawn in a row across the
# left half of the view, 1.5 m up at its depth, and the sky above the row is
# free of them. The wind's trace shows it blowing.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" wind-drift
{
  printf 'Entities.TraceWind 1\nRender.WorldMesh.Trace 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/run.txt"
"$exe" -novid -fixedstep -frames=900 -winsize=640,360 -exec="$work/run.txt" -shot="$work/drift.png" \
  >"$work/drift" 2>&1 || { echo "FAIL: run exit code"; tail -20 "$work/drift"; fail=1; }
need "^Wind speed [1-9]" "$work/drift" "the level's wind"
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
# cyan COUNT FILE X0 X1 Y: the pale cyan pixels of row Y from X0 to X1.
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
echo "the motes' row $y from $x0 to $x1: $row cyan pixels; 30 above it: $above"
[ "$row" -ge $(((x1 - x0) / 4)) ] || { echo "FAIL: the wind-blown motes are not drawn in view"; fail=1; }
[ "$above" -eq 0 ] || { echo "FAIL: cyan above the motes' row"; fail=1; }
exit $fail
