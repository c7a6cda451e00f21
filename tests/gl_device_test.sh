#!/usr/bin/env bash
# The render device on the graphics card: the program ($1) on the sample game
# root made by the sample-data generator ($2) plays the sample level in a
# window on an X server (Xvfb, Mesa's software GL) twice, its frames drawn
# once by the software rasteriser and once through OpenGL (-gpu=gl), and the
# two PNGs of the same frame are compared pixel by pixel (by $3): the GL
# frame is the software one within a small tolerance. It skips, saying why,
# where no X server or no GL can be had.
set -u
exe="$1"
gen="$2"
compare="$3"
source "$(dirname "$0")/sample_run_support.sh" gldevice
# -gpu takes two values; GL without a window stays with the rasteriser.
"$exe" -gpu=vulkan -novid -fixedstep -frames=3 >"$work/badvalue" 2>&1
[ $? -ne 0 ] || { echo "FAIL: -gpu=vulkan was taken"; fail=1; }
need "quillfen: -gpu takes gl or software" "$work/badvalue" "an unknown device was not refused"
"$exe" -gpu=gl -novid -fixedstep -frames=3 >"$work/nowindow" 2>&1 || { echo "FAIL: -gpu=gl without -window failed"; fail=1; }
need "quillfen: -gpu=gl draws in a window only" "$work/nowindow" "-gpu=gl without a window did not say so"
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIP: xvfb-run is not installed, so no X server can be had for the window"
  exit $fail
fi
export SDL_AUDIODRIVER=dummy
# Mesa's software GL, the same pixels on any machine.
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
windowed() {
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    xvfb-run -a -s "-screen 0 1024x768x24" "$exe" -window -winsize=320,180 "$@"
}
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 61 "the level loads"
} >"$work/level.txt"
# The player's view of the level a second after it began.
windowed -novid -fixedstep -frames=540 -exec="$work/level.txt" -gpu=software \
  -shot="$work/software.png" >"$work/software_run" 2>&1 || { echo "FAIL: the software run's exit code"; cat "$work/software_run"; fail=1; }
if grep -q "has no desktop window" "$work/software_run"; then
  echo "SKIP: this build has no desktop window (SDL2's development files were not installed)"
  exit $fail
fi
windowed -novid -fixedstep -frames=540 -exec="$work/level.txt" -gpu=gl \
  -shot="$work/gl.png" -windowshot="$work/gl_window.png" >"$work/gl_run" 2>&1 ||
  { echo "FAIL: the GL run's exit code"; cat "$work/gl_run"; fail=1; }
if grep -q "^quillfen: -gpu=gl: .*: frames drawn by the software rasteriser" "$work/gl_run"; then
  echo "SKIP: no GL here ($(sed -n 's/^quillfen: -gpu=gl: \(.*\): frames drawn.*/\1/p' "$work/gl_run"))"
  exit $fail
fi
need "^quillfen: -gpu=gl: frames drawn by OpenGL [34]\." "$work/gl_run" "the GL device did not start"
grep "^quillfen: -gpu=gl\|^quillfen: GL:" "$work/gl_run"
# Most draws ran on the card.
read -r card soft < <(sed -n 's/^quillfen: GL: \([0-9]*\) draws on the card, \([0-9]*\) by the software rasteriser$/\1 \2/p' "$work/gl_run")
[ "${card:-0}" -gt 0 ] && [ "${card:-0}" -gt "${soft:-0}" ] ||
  { echo "FAIL: ${card:-no} draws on the card, ${soft:-?} in software"; fail=1; }
# The window shows what the device drew.
cmp -s "$work/gl.png" "$work/gl_window.png" || { echo "FAIL: the window does not show the GL frame"; fail=1; }
# Pixel by pixel: no colour channel more than 8 of 255 apart, bar a few
# pixels on the edges of triangles (the card's rasterisation rules are its
# own), and a small mean difference.
compare_frames() {
  read -r w h over worst mean < <("$compare" "$1" "$2" 8) || { echo "FAIL: $3: the frames could not be compared"; fail=1; }
  echo "GL against software, $3: ${w:-?} x ${h:-?}, ${over:-?} pixels past 8, largest difference ${worst:-?}, mean ${mean:-?}"
  [ "${w:-0}x${h:-0}" = "320x180" ] || { echo "FAIL: $3: the frames are not 320 x 180"; fail=1; }
  awk -v o="${over:-999999}" -v m="${mean:-999}" 'BEGIN { exit !(o <= 64 && m <= 0.25) }' ||
    { echo "FAIL: $3: the GL frame differs from the software one"; fail=1; }
}
compare_frames "$work/software.png" "$work/gl.png" "the level"
# The front end's menu (its text drawn from distance fields) both ways.
for device in software gl; do
  windowed -novid -fixedstep -frames=420 -gpu=$device -shot="$work/menu_$device.png" >"$work/menu_$device" 2>&1 ||
    { echo "FAIL: the $device menu run's exit code"; cat "$work/menu_$device"; fail=1; }
done
compare_frames "$work/menu_software.png" "$work/menu_gl.png" "the front end"
exit $fail
