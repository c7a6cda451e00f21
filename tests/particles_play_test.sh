#!/usr/bin/env bash
# End-to-end run of the particles: the program ($1) on the sample game root
# made by the sample-data generator ($2) plays the sample level with the
# particle frame trace on, with no task-system workers and with four, twice
# each. The level's placed effect 7840 plays "sample_smoke": a smoke column
# and a burst of sparks with a trail behind each. Every pass prints the live
# particles, the vertices they took (with a digest of the vertex memory) and
# the draws per layer; the particles and vertices grow from nothing, the
# sparks' trails take vertices of their own, the textured smoke is drawn,
# and all four runs print the same lines. The frame written at 640 x 360
# (-shot) shows the grey column where the smoke's place projects (through
# the view-projection the world-mesh trace prints), over the sandy floor
# beside it ($3 reads the pixels).
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" particles-play
{
  printf 'Render.Effects.TraceParticles 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/start.txt"
runs=0
for workers in 0 4; do
  for run in 1 2; do
    out="$work/play-$workers-$run"
    "$exe" -novid -fixedstep -frames=760 -workers=$workers -exec="$work/start.txt" >"$out" 2>&1
    [ $? -eq 0 ] || { echo "FAIL: run $run with $workers workers: exit code"; tail -20 "$out"; fail=1; }
    grep -E "^Particles: " "$out" | sed 's/^Particles: pass [0-9]*, //' >"$out.trace"
    runs=$((runs + 1))
  done
done
trace="$work/play-0-1.trace"
# The smoke: particles live and take six vertices each; the sparks' trails
# add two vertices per trail point on top.
[ "$(grep -c '^[1-9][0-9]* particles, [1-9][0-9]* vertices' "$trace")" -ge 100 ] ||
  { echo "FAIL: no particles and vertices frame after frame"; tail -5 "$trace"; fail=1; }
awk '{ p = $1; v = $3 } v > 6 * p { more++ } END { exit more >= 10 ? 0 : 1 }' "$trace" ||
  { echo "FAIL: the spark trails took no vertices"; sort -u "$trace" | tail -5; fail=1; }
# The smoke has its texture, so it is drawn: one layer-0 draw of the whole
# column in the passes between the sparks' bursts (the trails add a draw
# each while they live).
awk '$10 == 1 && $16 >= 20 { alone++ } END { exit alone >= 50 ? 0 : 1 }' "$trace" ||
  { echo "FAIL: the smoke column was not drawn on its own"; sort -u "$trace" | tail -5; fail=1; }
most=$(awk '{ if ($1 > m) m = $1 } END { print m + 0 }' "$trace")
[ "$most" -ge 30 ] && [ "$most" -le 70 ] ||
  { echo "FAIL: the smoke's 20 a second over 2 s (and 6 sparks) should keep 30 to 70 particles, not $most"; fail=1; }
for other in "$work"/play-*.trace; do
  cmp -s "$trace" "$other" ||
    { echo "FAIL: $(basename "$other") traced differently"; diff "$trace" "$other" | head -6; fail=1; }
done
# The picture: the column rises from the ground at (-8, 0, 10) (up is -y);
# half way up it is grey where the floor beside it is sandy.
{
  printf 'Render.WorldMesh.Trace 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/shot.txt"
"$exe" -novid -fixedstep -frames=700 -winsize=640,360 -exec="$work/shot.txt" -shot="$work/smoke.png" >"$work/shot.out" 2>&1 ||
  { echo "FAIL: shot run exit code"; tail -5 "$work/shot.out"; fail=1; }
view="$(grep '^WorldMesh: render 640 x 360, view-projection' "$work/shot.out" | tail -1 | sed 's/.*view-projection //')"
[ -n "$view" ] || { echo "FAIL: no view-projection traced"; tail -5 "$work/shot.out"; exit 1; }
read -r px py < <(echo "$view -8 -0.6 10" | awk '{
  for (i = 1; i <= 16; i++) m[i] = $i
  for (j = 0; j < 4; j++) c[j] = $17 * m[1 + j] + $18 * m[5 + j] + $19 * m[9 + j] + m[13 + j]
  printf "%d %d\n", (c[0] / c[3] * 0.5 + 0.5) * 640, (0.5 - c[1] / c[3] * 0.5) * 360 }')
mean() { "$probe" "$work/smoke.png" $(($1 - 3)) $(($2 - 3)) $(($1 + 4)) $(($2 + 4)) mean | cut -d' ' -f3-; }
read -r cr cg cb < <(mean "$px" "$py")
read -r fr fg fb < <(mean $((px + 45)) "$py")
echo "smoke at $px $py: $cr $cg $cb; floor beside it: $fr $fg $fb"
[ $((cb - cr)) -gt $((fb - fr + 15)) ] && [ $((cr + cg + cb)) -gt 300 ] ||
  { echo "FAIL: no grey smoke where its column projects"; fail=1; }
exit $fail
