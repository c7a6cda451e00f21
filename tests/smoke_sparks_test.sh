#!/usr/bin/env bash
# End-to-end run of the smoke's sparks: the program ($1) on the sample game
# root made by the sample-data generator ($2) plays the sample level with
# the player put 5 m from the smoke column of placed effect 7840
# ("sample_smoke", at (-8, 0, 10)), which throws six sparks up at each
# start of its four-second loop, each with a ribbon trail, both drawn with
# the spark texture. The effect trace of a first run tells at which pass
# the loop starts again after the level's fade-in; a frame cut 0.5 s after
# that start (-shot at 640 x 360, $3 reads the pixels, the view-projection
# from the world-mesh trace) shows orange spark pixels over the column's
# lower part, where they fly; a frame cut 2 s later in the same loop, the
# sparks dead, shows none there.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" smoke-sparks
{
  printf 'Render.WorldMesh.Trace 1\nRender.Effects.TraceFrames 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 "the level runs"
  printf 'Corvane.Test.PlaceCharacter 6002 -5 0 5 0\n'
} >"$work/run.txt"
# The smoke's time at every effect pass: "PASS TIME".
times() {
  awk '/^Effects: pass / { pass = $3 + 0 }
    /^Effects: effect [0-9]* of 7840 "sample_smoke" state 0 time / { print pass, $10 }' "$1"
}
"$exe" -novid -fixedstep -frames=900 -exec="$work/run.txt" >"$work/trace" 2>&1 ||
  { echo "FAIL: trace run exit code"; tail -20 "$work/trace"; fail=1; }
last=$(grep '^Effects: pass ' "$work/trace" | tail -1 | awk '{ print $3 + 0 }')
# The loop's second start: the first pass whose time falls below the last.
start=$(times "$work/trace" | awk 'NR > 1 && $2 < t { print $1; exit } { t = $2 }')
[ -n "$last" ] && [ -n "$start" ] || { echo "FAIL: the smoke's loop is not traced"; exit 1; }
# A pass a frame.
echo "the smoke starts again at pass $start; pass $last is frame 900"
frame() { echo $(($1 + 900 - last)); }
# shot NAME FRAMES: the run cut at FRAMES, and the smoke's last time.
shot() {
  "$exe" -novid -fixedstep -frames="$2" -winsize=640,360 -exec="$work/run.txt" -shot="$work/$1.png" \
    >"$work/$1" 2>&1 || { echo "FAIL: $1: run exit code"; tail -20 "$work/$1"; fail=1; }
  times "$work/$1" | tail -1 | cut -d' ' -f2
}
flying=$(shot flying "$(frame $((start + 30)))")
dead=$(shot dead "$(frame $((start + 150)))")
echo "the smoke's time: $flying with the sparks flying, $dead after they died"
awk -v a="$flying" -v b="$dead" 'BEGIN { exit !(a > 0.05 && a < 0.25 && b > 0.35 && b < 0.95) }' ||
  { echo "FAIL: the frames should fall 0.5 s and 2.5 s into the smoke's loop"; fail=1; }
# spark NAME: the orange pixels over the column's lower part, from 1.5 m
# beyond it to 1.5 m before it and from the ground to 1.3 m up (every
# second column of every third row).
spark() {
  local view
  view="$(grep '^WorldMesh: render 640 x 360, view-projection' "$work/$1" | tail -1 | sed 's/.*view-projection //')"
  [ "$(echo "$view" | wc -w)" -eq 16 ] || { echo "FAIL: $1: no view-projection traced" >&2; echo 0; return; }
  read -r x0 y0 x1 y1 < <(echo "$view" | awk '
    function at(x, y, z,   j, c) {
      for (j = 0; j < 4; j++) c[j] = x * m[1 + j] + y * m[5 + j] + z * m[9 + j] + m[13 + j]
      px = int((c[0] / c[3] * 0.5 + 0.5) * 640); py = int((0.5 - c[1] / c[3] * 0.5) * 360) }
    { for (i = 1; i <= 16; i++) m[i] = $i
      at(-9.5, -1.3, 10); ax = px; ay = py; at(-6.5, 0, 10)
      if (ax < 0) ax = 0
      print ax, ay, px, py }')
  local n=0 x y r g b
  for ((y = y0; y < y1; y += 3)); do
    for ((x = x0; x < x1; x += 2)); do
      read -r r g b < <("$probe" "$work/$1.png" "$x" "$y" $((x + 1)) $((y + 1)) mean | cut -d' ' -f3-)
      [ "$r" -ge 170 ] && [ $((r - b)) -ge 90 ] && [ "$g" -le $((r - 25)) ] && n=$((n + 1))
    done
  done
  echo "$1: the column's lower part from $x0 $y0 to $x1 $y1" >&2
  echo "$n"
}
lit=$(spark flying)
none=$(spark dead)
echo "orange pixels: $lit with the sparks flying, $none after"
[ "$lit" -ge 8 ] || { echo "FAIL: the sparks and their trails are not drawn where they fly"; fail=1; }
[ "$none" -eq 0 ] || { echo "FAIL: orange where the sparks flew, after they died"; fail=1; }
exit $fail
