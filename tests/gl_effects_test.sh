#!/usr/bin/env bash
# The full-screen effects and the stereo pair on the graphics card: the
# program ($1) on the sample game root made by the sample-data generator
# ($2) plays the sample level in a window on an X server (Xvfb, Mesa's
# software GL), each run twice at once (two instances), its frames drawn by the software
# rasteriser (-gpu=software) and through OpenGL, and the two PNGs of the
# same frame are compared (by $3) and probed (by $4). The sample's presets,
# switched on by the console's "Render.FSFX.Activate", draw the fish-eye,
# the radial blur and the double vision ("sample lens"), the colour map and
# the bokeh depth of field ("sample bokeh"), the film grain, a custom filter
# and a texture blend ("sample filters"); a device that can show a stereo
# pair ("-stereocapable", "Stereo3D" in the display settings) draws both
# eyes. Every program of them runs on the card, and the window's frame is the
# software one within a small tolerance. It skips, saying why, where no X
# server or no GL can be had.
set -u
exe="$1"
gen="$2"
compare="$3"
probe="$4"
source "$(dirname "$0")/sample_run_support.sh" gleffects
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIP: xvfb-run is not installed, so no X server can be had for the window"
  exit $fail
fi
export SDL_AUDIODRIVER=dummy
# Mesa's software GL, the same pixels on any machine.
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
windowed() {
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}detect_deadlocks=0" \
    xvfb-run -a -s "-screen 0 1024x768x24" "$exe" -window -winsize=320,180 -novid -fixedstep -frames=540 "$@"
}
# play NAME EXTRA-LINES [OPTIONS]: the level a second after it began, with
# the lines given after its start, both ways at once; NAME_software and
# NAME_gl hold their output, NAME_*.png their last frame.
play() {
  local name="$1" lines="$2"
  shift 2
  {
    printf 'Render.FSFX.Trace 1\nRender.Stereo.Trace 1\n'
    wait_lines 399 "start-up waits"
    printf 'Core.StartGame Sample\\Sample\n%s' "$lines"
    wait_lines 60 "the level plays"
  } >"$work/$name.txt"
  for device in software gl; do
    QUILLFEN_INSTANCE="$QUILLFEN_INSTANCE-$device" windowed -exec="$work/$name.txt" -gpu=$device \
      -shot="$work/${name}_$device.png" "$@" >"$work/${name}_$device" 2>&1 &
  done
  wait
  for device in software gl; do
    [ -s "$work/${name}_$device.png" ] || { echo "FAIL: the $device $name run drew no frame"; tail -20 "$work/${name}_$device"; fail=1; }
  done
}
play plain ""
if grep -q "has no desktop window" "$work/plain_software"; then
  echo "SKIP: this build has no desktop window (SDL2's development files were not installed)"
  exit $fail
fi
if grep -q "^quillfen: -gpu=gl: .*: frames drawn by the software rasteriser" "$work/plain_gl"; then
  echo "SKIP: no GL here ($(sed -n 's/^quillfen: -gpu=gl: \(.*\): frames drawn.*/\1/p' "$work/plain_gl"))"
  exit $fail
fi
need "^quillfen: -gpu=gl: frames drawn by OpenGL [34]\." "$work/plain_gl" "the GL device did not start"
grep "^quillfen: -gpu=gl" "$work/plain_gl"
play lens "Render.FSFX.Activate sample lens
"
play bokeh "Render.FSFX.Activate sample bokeh
"
play filters "Render.FSFX.Activate sample filters
"
for device in software gl; do
  settings="$QUILLFEN_USER_ROOT/LocalAppData/instance_$QUILLFEN_INSTANCE-$device/Quillfen"
  mkdir -p "$settings"
  printf '[Display Settings]\r\nStereo3D = 1\r\nStereo3DStrength = 1.0\r\n' >"$settings/Settings_DAZ.ini"
done
play stereo "" -stereocapable

# Each run's last frame drew its passes, both ways.
passes() {
  local name="$1" device
  shift
  for device in software gl; do
    for pass; do
      grep '^FSFX: frame 539 ' "$work/${name}_$device" | grep -q " $pass$" ||
        { echo "FAIL: the $device $name frame has no $pass"; grep '^FSFX: frame 539 ' "$work/${name}_$device"; fail=1; }
    done
  done
}
passes lens fish-eye "radial blur" "double vision"
passes bokeh "colour map" "bokeh depth of field"
passes filters noise "custom filter" "texture blend"
for device in software gl; do
  need "^stereo: eyes drawn" "$work/stereo_$device" "the $device stereo run drew no eyes"
done
# The programs a run left to the rasteriser, as "vertex/pixel" pairs: none
# of the effects' (vertex programs 0x83, 0x85, 0xF1 and 13; pixel programs
# 0x84, 0x86 to 0x89, 0xF5, 0xF4, 0xFB to 0xFE, 0xEA, 0x96 to 0x9E and 14).
left() { sed -n 's/^quillfen: GL: left to the software rasteriser (vertex\/pixel program)://p' "$1" | tr ' ' '\n' | grep /; }
for name in lens bokeh filters stereo; do
  left "$work/${name}_gl" | grep -E '^(131|133|241|13)/|/(132|13[4-7]|245|244|25[1-4]|234|15[0-8]|14)$' &&
    { echo "FAIL: the $name run left an effect's program to the rasteriser"; fail=1; }
done
# compare_frames SOFTWARE GL WHAT MOST-PIXELS-PAST-8 MOST-MEAN: no colour
# channel more than 8 of 255 apart, bar a few pixels (the crosshair's and
# the triangles' edges: the card's rasterisation rules are its own).
compare_frames() {
  read -r w h over worst mean < <("$compare" "$1" "$2" 8) || { echo "FAIL: $3: the frames could not be compared"; fail=1; }
  echo "GL against software, $3: ${w:-?} x ${h:-?}, ${over:-?} pixels past 8, largest difference ${worst:-?}, mean ${mean:-?}"
  [ "${w:-0}x${h:-0}" = 320x180 ] || { echo "FAIL: $3: the frames are not 320x180"; fail=1; }
  awk -v o="${over:-999999}" -v m="${mean:-999}" -v mo="$4" -v mm="$5" 'BEGIN { exit !(o <= mo && m <= mm) }' ||
    { echo "FAIL: $3: the GL frame differs from the software one"; fail=1; }
}
compare_frames "$work/lens_software.png" "$work/lens_gl.png" "the lens preset" 64 0.4
compare_frames "$work/bokeh_software.png" "$work/bokeh_gl.png" "the bokeh preset" 64 0.4
compare_frames "$work/filters_software.png" "$work/filters_gl.png" "the filters preset" 64 0.4
compare_frames "$work/stereo_software.png" "$work/stereo_gl.png" "the stereo pair's left eye" 64 0.4
# The window shows each preset: the lens bends and blurs much of the
# picture, the filters fringe its edges, and the colour map turns the wall
# right of the view from grey to violet.
changed() {
  read -r _ _ over _ _ < <("$compare" "$work/plain_gl.png" "$work/$1_gl.png" 8)
  echo "the $1 preset on the card: ${over:-?} pixels past 8 from the plain frame"
  [ "${over:-0}" -ge "$2" ] || { echo "FAIL: the $1 preset does not show in the GL frame"; fail=1; }
}
changed lens 5000
changed filters 1000
read -r _ _ r g b < <("$probe" "$work/bokeh_gl.png" 200 60 300 160 mean)
read -r _ _ pr pg pb < <("$probe" "$work/plain_gl.png" 200 60 300 160 mean)
echo "the wall: plain $pr $pg $pb, colour-mapped $r $g $b"
[ "$((b - g))" -ge 40 ] && [ "$((pb - pg))" -le 16 ] || { echo "FAIL: the colour map does not show in the GL frame"; fail=1; }
# Every program the presets ran compiled and linked on the card, the
# copies for their draws' views and samplers among them.
if grep -hI "^quillfen: GL: the .*\(does not compile\|does not link\|do not link\)" "$work"/* 2>/dev/null | sort -u | head -5 | grep .; then
  echo "FAIL: programs did not compile or link on the card"
  fail=1
fi
exit $fail
