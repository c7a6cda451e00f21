#!/usr/bin/env bash
# The render device on the graphics card: the program ($1) on the sample game
# root made by the sample-data generator ($2) plays the sample level in a
# window on an X server (Xvfb, Mesa's software GL) twice, its frames drawn
# once by the software rasteriser (-gpu=software) and once through OpenGL
# (a window's default), and the two PNGs of the same frame are compared
# pixel by pixel (by $3): the GL frame is the software one within a small
# tolerance (and by $4 the window's frame with the sample's full-screen
# preset on is probed for it). So are the level with that preset and the
# finest shadow filtering, a soldier's soft shadow under the effects level's
# slide projector, the binoculars' depth of field, the front end's menu, a
# menu's model view, a scoped kill's bullet camera (the X-ray window over
# the soldier, the wound on his model) and the player's ghost image
# dissolving (the skin effect's lit and refraction programs) and the glass
# levels' ghosts (the skinned and the skin effect's forward programs, the
# refraction of a fully transformed model), whose programs all run on the card. It skips, saying why, where no X server or no GL can be had.
set -u
exe="$1"
gen="$2"
compare="$3"
probe="$4"
# $5 names the one case to run (level, soft, focus, menu, xray, ghost,
# glass_SampleGlass_shown, glass_SampleGlass_dissolving or
# glass_SampleGlassGhost_shown), so that the cases run side by side; none runs
# them all.
only="${5:-}"
want() { [ -z "$only" ] || [ "$only" = "$1" ]; }
source "$(dirname "$0")/sample_run_support.sh" "gldevice${only:+-$only}"
if want level; then
# -gpu takes two values; GL without a window stays with the rasteriser.
"$exe" -gpu=vulkan -novid -fixedstep -frames=3 >"$work/badvalue" 2>&1
[ $? -ne 0 ] || { echo "FAIL: -gpu=vulkan was taken"; fail=1; }
need "quillfen: -gpu takes gl or software" "$work/badvalue" "an unknown device was not refused"
"$exe" -gpu=gl -novid -fixedstep -frames=3 >"$work/nowindow" 2>&1 || { echo "FAIL: -gpu=gl without -window failed"; fail=1; }
need "quillfen: -gpu=gl draws in a window only" "$work/nowindow" "-gpu=gl without a window did not say so"
fi
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIP: xvfb-run is not installed, so no X server can be had for the window"
  exit $fail
fi
export SDL_AUDIODRIVER=dummy
# Mesa's software GL, the same pixels on any machine.
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
# No leak check (the desktop's libraries keep blocks to the end) and no
# lock-order check (the driver's shader compiler holds more locks at once than
# the thread checker's table takes) in the windowed runs.
windowed() {
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}detect_deadlocks=0" \
    xvfb-run -a -s "-screen 0 1024x768x24" "$exe" -window -winsize=320,180 "$@"
}
# Pixel by pixel: no colour channel more than 8 of 255 apart, bar a few
# pixels on the edges of triangles (the card's rasterisation rules are its
# own), and a small mean difference.
# compare_frames SOFTWARE GL WHAT SIZE MOST-PIXELS-PAST-8 MOST-MEAN [LARGEST]
compare_frames() {
  read -r w h over worst mean < <("$compare" "$1" "$2" 8) || { echo "FAIL: $3: the frames could not be compared"; fail=1; }
  echo "GL against software, $3: ${w:-?} x ${h:-?}, ${over:-?} pixels past 8, largest difference ${worst:-?}, mean ${mean:-?}"
  [ "${w:-0}x${h:-0}" = "$4" ] || { echo "FAIL: $3: the frames are not $4"; fail=1; }
  awk -v o="${over:-999999}" -v m="${mean:-999}" -v mo="$5" -v mm="$6" -v wo="${worst:-999}" -v mw="${7:-255}" \
    'BEGIN { exit !(o <= mo && m <= mm && wo <= mw) }' ||
    { echo "FAIL: $3: the GL frame differs from the software one"; fail=1; }
}
# The programs a run left to the rasteriser, as "vertex/pixel" pairs.
left() { sed -n 's/^quillfen: GL: left to the software rasteriser (vertex\/pixel program)://p' "$1" | tr ' ' '\n' | grep /; }
# A windowed run that could have no window or no GL skips the case, saying why.
skip_without_card() {
  if grep -q "has no desktop window" "$1"; then
    echo "SKIP: this build has no desktop window (SDL2's development files were not installed)"
    exit $fail
  fi
  if grep -q "^quillfen: -gpu=gl: .*: frames drawn by the software rasteriser" "$1"; then
    echo "SKIP: no GL here ($(sed -n 's/^quillfen: -gpu=gl: \(.*\): frames drawn.*/\1/p' "$1"))"
    exit $fail
  fi
}
if want level; then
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
windowed -novid -fixedstep -frames=540 -exec="$work/level.txt" \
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
compare_frames "$work/software.png" "$work/gl.png" "the level" 320x180 64 0.25
# The level's passes on the card: the point lights with their projection
# cubes (programs 42 to 45), the screen-space shadowing (pixel program 164)
# and the projectors (192 to 201) among them.
left "$work/gl_run" | grep -E '^(4[2-5]|164|19[2-9]|20[01])/|/(4[2-5]|164|19[2-9]|20[01])$' &&
  { echo "FAIL: the level's light, shadowing or projector programs were left to the rasteriser"; fail=1; }
# The level again both ways with the sample's full-screen preset on and the
# shadows' finest filtering, the view turning when the shot is taken: the
# preset's gamma curve, advanced bloom and camera motion blur (pixel
# programs 0xF3, 0x80 to 0x82, 0xEB to 0xEE) and the point lights' and
# projectors' soft-shadow programs (0x25 to 0x27, the projectors' 0xC4 and
# 0xC8) run on the card. The preset's contrast, curve and fed-back bloom
# stretch the frames' last-bit differences over the overexposed frame, so
# more pixels may differ than in the plain one, but none by much.
{
  printf 'Render.FSFX.Trace 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  printf 'Render.FSFX.Activate sample grade\nRender.GraphicsOptions.ShadowFiltering 3\n'
} >"$work/graded.txt"
for f in $(seq 600 640); do echo "$f mouse move -200 0"; done >"$work/graded-keys.txt"
for device in software gl; do
  windowed -novid -fixedstep -frames=620 -exec="$work/graded.txt" -input="$work/graded-keys.txt" -gpu=$device \
    -shot="$work/graded_$device.png" >"$work/graded_$device" 2>&1 ||
    { echo "FAIL: the $device graded run's exit code"; tail -20 "$work/graded_$device"; fail=1; }
  grep '^FSFX: frame' "$work/graded_$device" | tail -6 | grep -q ' motion blur$' ||
    { echo "FAIL: the $device graded shot is not blurred by the turn"; fail=1; }
done
left "$work/graded_gl" | grep -E '^(3[7-9]|243|12[89]|130|196|200|23[5-8])/|/(3[7-9]|243|12[89]|130|196|200|23[5-8])$' &&
  { echo "FAIL: the preset's passes or the soft-shadow programs were left to the rasteriser"; fail=1; }
compare_frames "$work/graded_software.png" "$work/graded_gl.png" "the graded level" 320x180 3000 2.5 32
# The window shows the preset: its sky is far brighter than the plain frame's.
sky() { "$probe" "$1" 120 2 260 25 mean | awk '{ print $3 + $4 + $5 }'; }
echo "sky: plain $(sky "$work/gl.png"), graded $(sky "$work/graded_gl.png")"
[ "$(sky "$work/graded_gl.png")" -gt $(($(sky "$work/gl.png") + 150)) ] ||
  { echo "FAIL: the preset does not show in the GL frame"; fail=1; }
fi
if want soft; then
# The effects level's slide projector (7834, 3 m over the floor) casts
# shadows: the soldier placed in its footprint, seen from behind the player
# at 640 x 360, throws one onto the floor. With the finest filtering it is
# drawn both ways by the soft kernel (the projectors' pixel program 0xC4 on
# the card), and on the card its edge is softer than filtering 0's: only
# the pixels along it differ.
for run in software:3 gl:3 gl:0; do
  device="${run%:*}" filtering="${run#*:}"
  {
    wait_lines 400 "start-up waits"
    printf 'Core.StartGame SampleFx\\SampleFx\n'
    wait_lines 100 "the level loads"
    printf 'Render.GraphicsOptions.ShadowFiltering %s\n' "$filtering"
    printf 'Corvane.Test.PlaceCharacter 6002 -1.2 0 6.3 0\nCorvane.Test.PlaceCharacter 10000001 -3.3 0 9.0 0\n'
    wait_lines 150 "the fade-in ends"
  } >"$work/soft_$filtering.txt"
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}detect_deadlocks=0" xvfb-run -a -s "-screen 0 1024x768x24" \
    "$exe" -window -winsize=640,360 -gpu=$device -novid -fixedstep -frames=$(($(wc -l <"$work/soft_$filtering.txt") + 1)) \
    -exec="$work/soft_$filtering.txt" -shot="$work/soft_${device}_$filtering.png" >"$work/soft_${device}_$filtering" 2>&1 ||
    { echo "FAIL: the $device soft-shadow run's exit code"; tail -20 "$work/soft_${device}_$filtering"; fail=1; }
  skip_without_card "$work/soft_${device}_$filtering"
done
left "$work/soft_gl_3" | grep -E '^196/|/196$' && { echo "FAIL: the projector's soft-shadow program was left to the rasteriser"; fail=1; }
compare_frames "$work/soft_software_3.png" "$work/soft_gl_3.png" "the soft projector shadow" 640x360 1152 0.6
read -r _ _ edge _ _ < <("$compare" "$work/soft_gl_0.png" "$work/soft_gl_3.png" 8)
echo "the card's filterings 0 and 3: ${edge:-?} pixels past 8"
[ "${edge:-0}" -ge 10 ] && [ "${edge:-0}" -le 200 ] ||
  { echo "FAIL: the card's soft kernel does not soften the shadow's edge alone"; fail=1; }
fi
if want focus; then
# The binoculars' focus (tests/hud_binoculars_focus_test.sh) both ways: the
# soldier 12 m ahead sharp, the far scenery blurred by the Gaussian depth of
# field, whose passes (pixel programs 0xF6 to 0xFA, vertex program 0xF0) run
# on the card.
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 205 "the level loads and plays"
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6001
  printf 'Corvane.Test.PlaceCharacter 6003 0 0 12 180\nRender.FSFX.Trace 1\n'
  wait_lines 152 "the binoculars come up and settle"
} >"$work/focus.txt"
printf '640 key down 0x42\n' >"$work/focus-keys.txt"
for device in software gl; do
  windowed -novid -fixedstep -frames=$(wc -l <"$work/focus.txt") -exec="$work/focus.txt" -input="$work/focus-keys.txt" \
    -gpu=$device -shot="$work/focus_$device.png" >"$work/focus_$device" 2>&1 ||
    { echo "FAIL: the $device binoculars run's exit code"; tail -20 "$work/focus_$device"; fail=1; }
  skip_without_card "$work/focus_$device"
  grep '^FSFX: frame' "$work/focus_$device" | tail -3 | grep -q ' gaussian depth of field$' ||
    { echo "FAIL: the $device binoculars shot has no depth of field"; fail=1; }
done
left "$work/focus_gl" | grep -E '^240/|/(24[6-9]|250)$' && { echo "FAIL: the depth of field was left to the rasteriser"; fail=1; }
compare_frames "$work/focus_software.png" "$work/focus_gl.png" "the binoculars' focus" 320x180 64 0.5
fi
if want menu; then
# The front end's menu (its text drawn from distance fields) both ways.
for device in software gl; do
  windowed -novid -fixedstep -frames=420 -gpu=$device -shot="$work/menu_$device.png" >"$work/menu_$device" 2>&1 ||
    { echo "FAIL: the $device menu run's exit code"; cat "$work/menu_$device"; fail=1; }
  skip_without_card "$work/menu_$device"
done
compare_frames "$work/menu_software.png" "$work/menu_gl.png" "the front end" 320x180 64 0.25
# A menu's model view (the page "sample_model": the sample figure over the
# quarters) both ways: the GUI pass's lit program (pixel program 61) on the card.
{
  wait_lines 2 "start-up frames"
  echo "GUIMenu.OpenPage sample_model"
} >"$work/model.txt"
for device in software gl; do
  windowed -novid -fixedstep -frames=30 -gpu=$device -exec="$work/model.txt" -shot="$work/model_$device.png" \
    >"$work/model_$device" 2>&1 || { echo "FAIL: the $device model view run's exit code"; cat "$work/model_$device"; fail=1; }
  skip_without_card "$work/model_$device"
done
left "$work/model_gl" | grep -E '/61$' && { echo "FAIL: the GUI pass's lit program was left to the rasteriser"; fail=1; }
compare_frames "$work/model_software.png" "$work/model_gl.png" "the model view" 320x180 64 0.25
fi
if want xray; then
# The scoped kill of the X-ray run (tests/model_decals_test.sh) at 640 x
# 360, both ways: in the hit phase the X-ray window shows the soldier's
# bones and the wound his own body met is drawn on his model, by the
# capsule, see-through and model-decal programs (52 to 54, 68 to 70) on the
# card.
{
  printf 'Render.Skin.Trace 1\nRender.Decals.Trace 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/xray.txt"
cat >"$work/xray-keys.txt" <<'KEYS'
700 mouse move -300 0
702 mouse move -300 0
720 mouse button right down
760 mouse move 0 10
800 mouse button left down
802 mouse button left up
900 mouse button right up
KEYS
for device in software gl; do
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}detect_deadlocks=0" xvfb-run -a -s "-screen 0 1024x768x24" \
    "$exe" -window -winsize=640,360 -gpu=$device -novid -fixedstep -frames=935 -exec="$work/xray.txt" \
    -input="$work/xray-keys.txt" -shot="$work/xray_$device.png" >"$work/xray_$device" 2>&1 ||
    { echo "FAIL: the $device X-ray run's exit code"; tail -20 "$work/xray_$device"; fail=1; }
  skip_without_card "$work/xray_$device"
  [ "$(grep -c '^SkinRenderer: X-ray window over model' "$work/xray_$device")" -ge 30 ] ||
    { echo "FAIL: the $device run is not well into the X-ray"; fail=1; }
  need "^Decals: model decals drawn after model" "$work/xray_$device" "the $device run drew no wound"
done
left "$work/xray_gl" | grep -E '^(5[2-4]|6[89]|70)/|/(5[2-4]|6[89]|70)$' &&
  { echo "FAIL: the X-ray or model-decal programs were left to the rasteriser"; fail=1; }
compare_frames "$work/xray_software.png" "$work/xray_gl.png" "the X-ray" 640x360 1152 0.6
fi
# The player's ghost image halfway through its dissolve (tests/ghost_image_test.sh)
# at 640 x 360, both ways: the skin effect's lit vertex and deferred pixel
# programs lay what the noise leaves of it, and the glow stage's scene-copy
# pass draws the shape again through the refraction vertex and noisy
# refraction pixel programs (55, 57, 56 and 59), the scene rippled and
# tinted where the noise has taken it, all on the card. Its box on screen
# (its feet to 1.7 m above them, 0.3 m to its sides, by the view-projection
# the world-mesh trace prints last) has the same colours both ways: light
# and bluer than the sand round it (blue some 37 under red), where a solid
# ghost would be dark with the clothes' green and a ghost whose holes
# showed the plain scene the sand's yellow.
{
  printf 'Entities.TraceGhosts 1\nRender.WorldMesh.Trace 1\n'
  wait_lines 398 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 100 "the level plays"
  printf 'Corvane.Test.PlaceCharacter 6002 -6 0 17 0\n'
  for i in $(seq 1 34); do printf 'Corvane.Test.KeepAlive 6002\n'; wait_lines 14 "seen, then the walk"; done
  wait_lines 30 "the ghost shows"
  wait_lines 162 "the dissolve runs"
} >"$work/ghost.txt"
printf '%s\n' '720 key down 0x41' '800 key up 0x41' '801 key down 0x57' '870 key up 0x57' \
  '871 key down 0x41' '946 key down 0x53' '1000 key up 0x41' '1045 key up 0x53' >"$work/ghost-keys.txt"
if want ghost; then
for device in software gl; do
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}detect_deadlocks=0" xvfb-run -a -s "-screen 0 1024x768x24" \
    "$exe" -window -winsize=640,360 -gpu=$device -novid -fixedstep -frames=$(($(wc -l <"$work/ghost.txt") + 1)) \
    -exec="$work/ghost.txt" -input="$work/ghost-keys.txt" -shot="$work/ghost_$device.png" >"$work/ghost_$device" 2>&1 ||
    { echo "FAIL: the $device ghost run's exit code"; tail -20 "$work/ghost_$device"; fail=1; }
  skip_without_card "$work/ghost_$device"
  grep '^Entities.TraceGhosts: ' "$work/ghost_$device" | tail -1 | grep -q ' dissolving: visible 0 shown 1 .* state 2 0\.[3-6]' ||
    { echo "FAIL: the $device ghost run does not end halfway through the dissolve"; grep '^Entities.TraceGhosts: ' "$work/ghost_$device" | tail -3; fail=1; }
done
left "$work/ghost_gl" | grep -E '^(5[5-9]|60|62)/|/(5[5-9]|60|62)$' &&
  { echo "FAIL: the skin effect's programs were left to the rasteriser"; fail=1; }
compare_frames "$work/ghost_software.png" "$work/ghost_gl.png" "the dissolving ghost" 640x360 1400 1.2
read -r gx gz < <(grep '^Entities.TraceGhosts: .* hidden: ' "$work/ghost_software" | tail -1 |
  sed -E 's/.* at \(([-0-9.]+) [-0-9.]+ ([-0-9.]+)\).*/\1 \2/')
view="$(grep '^WorldMesh: render 640 x 360, view-projection ' "$work/ghost_software" | tail -1 | sed 's/.*view-projection //')"
read -r x0 y0 x1 y1 < <(echo "$view ${gx:-0} ${gz:-0}" | awk '{
  for (i = 1; i <= 16; i++) m[i] = $i
  for (k = 0; k < 3; k++) {
    px = $17 + (k == 1 ? -0.3 : (k == 2 ? 0.3 : 0)); py = (k == 0 ? 0 : -1.7); pz = $18
    for (j = 0; j < 4; j++) c[j] = px * m[1 + j] + py * m[5 + j] + pz * m[9 + j] + m[13 + j]
    sx[k] = (c[0] / c[3] * 0.5 + 0.5) * 640; sy[k] = (0.5 - c[1] / c[3] * 0.5) * 360 }
  printf "%d %d %d %d\n", sx[1], sy[2], sx[2], sy[0] }')
soft="$("$probe" "$work/ghost_software.png" "$x0" "$y0" "$x1" "$y1" mean | cut -d' ' -f3-)"
card="$("$probe" "$work/ghost_gl.png" "$x0" "$y0" "$x1" "$y1" mean | cut -d' ' -f3-)"
echo "the ghost's box ($x0 $y0 to $x1 $y1): software $soft, GL $card"
echo "$soft $card" | awk '{ for (i = 1; i <= 3; i++) { d = $i - $(i + 3); if (d > 2 || d < -2) exit 1 }
  exit !($1 + $2 + $3 > 420 && $3 - $1 > -30) }' ||
  { echo "FAIL: the dissolving ghost is not drawn alike on the card, pale where the scene shows through it"; fail=1; }
fi
# The glass levels (tests/ghost_image_test.sh) at 640 x 360, both ways: the
# helmeted ghost shown, its glass helmet drawn by the skinned models'
# translucent pass (pixel program 62, the skinned forward program); then
# a third of the way through its dissolve, the helmet drawn by the skin
# effect's translucent draw (the lit vertex and forward pixel programs, 55
# and 58; the noise has not holed it yet: tests/ghost_image_test.sh sees it
# holed later); and the glass ghost shown fully transformed, drawn
# whole by the scene-copy pass's refraction vertex and pixel programs (56
# and 60). All on the card, the frames the rasteriser's, and what each
# frame shows where the ghost stands (its box on screen by the
# view-projection the world-mesh trace prints last) alike both ways: the
# sky above its head turned amber through the helmet (lit by the probe
# light at the ghost: redder against blue than the sky beside by 10 or
# more; shown, red over blue outright, where the sky beside has blue over
# red; dissolving, the fading glass lets more of the sky's blue through),
# the glass ghost's body bluer than the sand beside it and none of the
# clothes' green.
# glass_region FILE VIEW X Z X0 X1 H0 H1: the mean colour of the screen box of
# the ghost's space from X0 to X1 across and H0 to H1 m up, the ghost at X Z.
glass_region() {
  local b
  b="$(echo "$2 $3 $4 $5 $6 $7 $8" | awk '{ for (i = 1; i <= 16; i++) m[i] = $i
    for (k = 0; k < 2; k++) { px = $17 + (k ? $20 : $19); py = -(k ? $21 : $22); pz = $18
      for (j = 0; j < 4; j++) c[j] = px * m[1 + j] + py * m[5 + j] + pz * m[9 + j] + m[13 + j]
      sx[k] = (c[0] / c[3] * 0.5 + 0.5) * 640; sy[k] = (0.5 - c[1] / c[3] * 0.5) * 360 }
    printf "%d %d %d %d\n", sx[0], sy[0], sx[1], sy[1] }')"
  "$probe" "$1" $b mean | cut -d' ' -f3-
}
for level in SampleGlass:shown SampleGlass:dissolving SampleGlassGhost:shown; do
  name="${level%:*}" stage="${level#*:}" run="glass_${level/:/_}"
  want "$run" || continue
  # The shown ghost: the play up to the end of the walk, once the ghost
  # shows; the dissolving one: 110 frames more, a third of the way through
  # its dissolve, before its noise holes the helmet.
  sed -e "s/^Core.StartGame Sample\\\\Sample$/Core.StartGame SampleGlass\\\\$name/" "$work/ghost.txt" |
    awk -v s="$stage" '/^\\\\ the ghost shows$/ { w++ } /^\\\\ the dissolve runs$/ { d++ } { print }
      s == "shown" && w == 30 { exit } d == 110 { exit }' >"$work/$run.txt"
  grep -q "^Core.StartGame SampleGlass" "$work/$run.txt" || { echo "FAIL: no $name play made"; exit 1; }
  for device in software gl; do
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}detect_deadlocks=0" xvfb-run -a -s "-screen 0 1024x768x24" \
      "$exe" -window -winsize=640,360 -gpu=$device -novid -fixedstep -frames=$(($(wc -l <"$work/$run.txt") + 1)) \
      -exec="$work/$run.txt" -input="$work/ghost-keys.txt" -shot="$work/${run}_$device.png" >"$work/${run}_$device" 2>&1 ||
      { echo "FAIL: the $device $name run's exit code"; tail -20 "$work/${run}_$device"; fail=1; }
    skip_without_card "$work/${run}_$device"
  done
  left "$work/${run}_gl" | grep -E '^(5[5-9]|60|62)/|/(5[5-9]|60|62)$' &&
    { echo "FAIL: $name: the skinned forward or skin effect programs were left to the rasteriser"; fail=1; }
  compare_frames "$work/${run}_software.png" "$work/${run}_gl.png" "the glass level $name, the ghost $stage" 640x360 1400 1.2
  read -r gx gz < <(grep '^Entities.TraceGhosts: .* shown: ' "$work/${run}_software" | tail -1 |
    sed -E 's/.* at \(([-0-9.]+) [-0-9.]+ ([-0-9.]+)\).*/\1 \2/')
  view="$(grep '^WorldMesh: render 640 x 360, view-projection ' "$work/${run}_software" | tail -1 | sed 's/.*view-projection //')"
  both=""
  for device in software gl; do
    if [ "$name" = SampleGlassGhost ]; then
      both="$both $(glass_region "$work/${run}_$device.png" "$view" "${gx:-0}" "${gz:-0}" -0.2 0.2 0.3 1.3)"
      both="$both $(glass_region "$work/${run}_$device.png" "$view" "${gx:-0}" "${gz:-0}" 0.5 0.9 0.3 1.3)"
    else
      both="$both $(glass_region "$work/${run}_$device.png" "$view" "${gx:-0}" "${gz:-0}" -0.15 0.15 1.9 2.12)"
      both="$both $(glass_region "$work/${run}_$device.png" "$view" "${gx:-0}" "${gz:-0}" -0.9 -0.6 1.9 2.12)"
    fi
  done
  echo "the glass level $name, the ghost $stage, its box and beside it: software and GL$both"
  if [ "$stage" = dissolving ]; then
    grep '^Entities.TraceGhosts: ' "$work/${run}_software" | tail -1 | grep -q ' dissolving: visible 0 shown 1 .* state 2 0\.[2-4]' ||
      { echo "FAIL: the $name run does not end a third of the way through the dissolve"; fail=1; }
  fi
  echo "$both $name $stage" | awk '{ for (i = 1; i <= 6; i++) { d = $i - $(i + 6); if (d > 3 || d < -3) exit 1 }
    if ($13 == "SampleGlassGhost") exit !(!($2 > $1 + 5 && $2 > $3 + 10) && $3 - $1 >= $6 - $4 + 4)
    amber = ($1 - $3) - ($4 - $6)
    if ($14 == "shown") exit !($1 >= $3 + 10 && $6 >= $4 + 10 && amber >= 10)
    exit !(amber >= 10) }' ||
    { echo "FAIL: the glass level $name: the ghost $stage is not drawn alike on the card, as the rasteriser draws it"; fail=1; }
done
# Every program the runs met compiled and linked on the card, its copies
# for the draws' views and samplers among them (a copy that failed would
# leave its draws to the slower general program, the pixels the same).
if grep -hI "^quillfen: GL: the .*\(does not compile\|does not link\|do not link\)" "$work"/* 2>/dev/null | sort -u | head -5 | grep .; then
  echo "FAIL: programs did not compile or link on the card"
  fail=1
fi
exit $fail
