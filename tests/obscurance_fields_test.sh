#!/usr/bin/env bash
# The characters' obscurance fields in play: the program ($1) on the sample
# game root made by the sample-data generator ($2) starts the effects level
# "SampleFx\SampleFx", whose stone mannequin (container 7848, a figure lying
# on the floor ahead and to the left of the player's start) has the
# characters' 77-bone body layout, so every frame that draws it queues its
# fields. With "Render.GraphicsOptions.UseComputeShaders" on, the fields'
# tiles and their composite darken the figure and the floor round it: in
# the player's first view (-shot at 640 x 360, $4 reads the pixels; the
# view-projection from the world-mesh trace) the pixels round its hips are
# far darker than with the switch off, and 1 and 7 rasteriser workers draw
# the same bytes. In a window on an X server (Xvfb, Mesa's software GL) the
# same frame drawn through OpenGL, whose 4.3 context runs the tiles as
# compute dispatches, is the software rasteriser's within a small tolerance
# ($3 compares them), and the run's closing line counts the dispatches on
# the card. The window's half skips, saying why, where no X server or no GL
# can be had.
set -u
exe="$1"
gen="$2"
compare="$3"
probe="$4"
source "$(dirname "$0")/sample_run_support.sh" obscurance
# script SWITCH: the level started, the switch set, the fade-in over; the
# camera printed two frames before the last.
script() {
  printf 'Render.WorldMesh.Trace 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame SampleFx\\SampleFx\nRender.GraphicsOptions.UseComputeShaders %s\n' "$1"
  wait_lines 260 "the level loads and the fade-in ends"
  printf 'Corvane.Test.PlayerCamera\n'
  wait_lines 2 "the frame"
}
shoot() {  # shoot NAME SWITCH WORKERS
  script "$2" >"$work/$1.txt"
  QUILLFEN_RASTER_WORKERS="$3" "$exe" -novid -fixedstep -frames=$(($(wc -l <"$work/$1.txt") + 1)) -winsize=640,360 \
    -exec="$work/$1.txt" -shot="$work/$1.png" >"$work/$1" 2>&1 || { echo "FAIL: $1: run exit code"; tail -5 "$work/$1"; fail=1; }
}
shoot off 0 7
shoot on 1 7
shoot one 1 1
cmp -s "$work/on.png" "$work/one.png" || { echo "FAIL: 1 and 7 workers drew different fields"; fail=1; }
# The pixel where the mannequin's hips (x -2.6, 0.1 m up, z 4.5; up is -y)
# project.
view="$(grep '^WorldMesh: render 640 x 360, view-projection' "$work/on" | tail -1 | sed 's/.*view-projection //')"
[ "$(echo "$view" | wc -w)" -eq 16 ] || { echo "FAIL: no view-projection traced"; exit 1; }
read -r x y < <(echo "$view" | awk '{
  for (i = 1; i <= 16; i++) m[i] = $i
  px = -2.6; py = -0.1; pz = 4.5
  for (j = 0; j < 4; j++) c[j] = px * m[1 + j] + py * m[5 + j] + pz * m[9 + j] + m[13 + j]
  printf "%d %d\n", (c[0] / c[3] * 0.5 + 0.5) * 640, (0.5 - c[1] / c[3] * 0.5) * 360 }')
sum() { "$probe" "$1" $((x - 12)) $((y - 6)) $((x + 18)) $((y + 4)) mean | awk '{ print $3 + $4 + $5 }'; }
dark="$(sum "$work/on.png")" plain="$(sum "$work/off.png")"
echo "the mannequin's hips at $x $y: switch off $plain, on $dark (sums of the mean channels)"
[ "${dark:-999}" -le $((${plain:-0} - 90)) ] || { echo "FAIL: the fields do not darken the mannequin's place"; fail=1; }
# Only the pixels round the figure change.
read -r _ _ over _ _ < <("$compare" "$work/off.png" "$work/on.png" 8)
echo "switch on against off: ${over:-?} pixels past 8"
[ "${over:-0}" -ge 200 ] && [ "${over:-999999}" -le 20000 ] ||
  { echo "FAIL: the fields' darkening is not confined round the figure"; fail=1; }

# The window: the same frame both ways (two instances at once).
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIP: xvfb-run is not installed, so no X server can be had for the window"
  exit $fail
fi
export SDL_AUDIODRIVER=dummy
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
for device in software gl; do
  QUILLFEN_INSTANCE="$QUILLFEN_INSTANCE-$device" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}detect_deadlocks=0" \
    xvfb-run -a -s "-screen 0 1024x768x24" "$exe" -window -winsize=640,360 -gpu=$device -novid -fixedstep \
    -frames=$(($(wc -l <"$work/on.txt") + 1)) -exec="$work/on.txt" -shot="$work/win_$device.png" >"$work/win_$device" 2>&1 &
done
wait
for device in software gl; do
  [ -s "$work/win_$device.png" ] || { echo "FAIL: the $device window drew no frame"; tail -20 "$work/win_$device"; fail=1; }
done
if grep -q "has no desktop window" "$work/win_software"; then
  echo "SKIP: this build has no desktop window (SDL2's development files were not installed)"
  exit $fail
fi
if grep -q "^quillfen: -gpu=gl: .*: frames drawn by the software rasteriser" "$work/win_gl"; then
  echo "SKIP: no GL here ($(sed -n 's/^quillfen: -gpu=gl: \(.*\): frames drawn.*/\1/p' "$work/win_gl"))"
  exit $fail
fi
grep "^quillfen: GL: .*dispatches" "$work/win_gl"
read -r card soft < <(sed -n 's/^quillfen: GL: \([0-9]*\) dispatches on the card, \([0-9]*\) by the software rasteriser.*/\1 \2/p' "$work/win_gl")
[ "${card:-0}" -ge 1 ] && [ "${soft:-1}" -eq 0 ] ||
  { echo "FAIL: the fields' tiles did not run on the card"; grep "^quillfen: GL" "$work/win_gl"; fail=1; }
read -r w h over worst mean < <("$compare" "$work/win_software.png" "$work/win_gl.png" 8) ||
  { echo "FAIL: the window's frames could not be compared"; fail=1; }
echo "GL against software: ${w:-?} x ${h:-?}, ${over:-?} pixels past 8, largest difference ${worst:-?}, mean ${mean:-?}"
awk -v o="${over:-999999}" -v m="${mean:-999}" 'BEGIN { exit !(o <= 1000 && m <= 1.2) }' ||
  { echo "FAIL: the GL frame differs from the software one"; fail=1; }
dark="$(sum "$work/win_gl.png")"
echo "the card's frame at the mannequin's hips: $dark"
[ "${dark:-999}" -le $((${plain:-0} - 90)) ] || { echo "FAIL: the card's frame does not show the fields"; fail=1; }
exit $fail
