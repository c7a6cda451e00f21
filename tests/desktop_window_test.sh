#!/usr/bin/env bash
# The desktop window (-window): the program ($1) on the sample game root made
# by the sample-data generator ($2) opens a real window on an X server
# (Xvfb), and the player's fight plays there as it plays headless: the
# scripted pad stick, mouse motion and buttons (and in a second run the
# grenade's keys) go onto the window's own event queue and come back as the
# desktop's input, so the combat trace of the windowed run is the headless
# run's line for line. What the window shows is the frame the render
# device drew (through OpenGL, a window's default, or by the software
# rasteriser where no GL can be had): its pixels (-windowshot) are the
# -shot PNG's, byte for byte (read by the probe $3). A message box over the
# window waits for its answer. A drag of the window resizes the back buffer
# and is written back to the settings file. Without a display -window stops
# the run with exit code 2.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" desktop
env -u DISPLAY -u WAYLAND_DISPLAY "$exe" -window -novid -fixedstep -frames=3 >"$work/nodisplay" 2>&1
code=$?
[ $code -eq 2 ] || { echo "FAIL: -window without a display exits $code, not 2"; cat "$work/nodisplay"; fail=1; }
if grep -q "has no desktop window" "$work/nodisplay"; then
  echo "SKIP: this build has no desktop window (SDL2's development files were not installed)"
  exit $fail
fi
need "quillfen: -window: no display" "$work/nodisplay" "the run without a display did not say why it stopped"
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIP: xvfb-run is not installed, so no X server can be had for the window"
  exit $fail
fi
# The window's sound goes to SDL's silent driver: the machine may have no
# sound device.
export SDL_AUDIODRIVER=dummy
# The desktop's own libraries (D-Bus under the window layer) keep a few
# blocks to the end of the process; a sanitized build does not count them
# as the program's leaks in the windowed runs (the headless runs still do).
# The software GL driver's shader compiler holds more locks at once than the
# thread checker's lock-order table takes: no lock-order check there either.
windowed() {
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}detect_deadlocks=0" \
    xvfb-run -a -s "-screen 0 1024x768x24" "$exe" -window -winsize=320,180 "$@"
}
{
  printf 'Corvane.TraceCombat 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 61 "the level loads"
  wait_lines 150 "the block of the spawn runs out"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 80 "walk forward"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 40 "turn"
  printf 'Corvane.Test.LocalPlayer\n'
} >"$work/fight.txt"
cat >"$work/fight_input.txt" <<'KEYS'
# walk forward with the pad's left stick, turn the view with the mouse
# towards soldier 6001's head and fire the rifle three times
615 pad 0 stick left 0 1
675 pad 0 stick left 0 0
700 mouse move -300 0
702 mouse move -300 0
720 mouse button left down
722 mouse button left up
790 mouse button left down
792 mouse button left up
860 mouse button left down
862 mouse button left up
KEYS
"$exe" -winsize=320,180 -novid -fixedstep -frames=900 -exec="$work/fight.txt" -input="$work/fight_input.txt" \
  >"$work/fight_headless" 2>&1 || { echo "FAIL: the headless fight's exit code"; fail=1; }
windowed -novid -fixedstep -frames=900 -exec="$work/fight.txt" -input="$work/fight_input.txt" \
  -shot="$work/fight.png" -windowshot="$work/window.png" >"$work/fight_window" 2>&1 ||
  { echo "FAIL: the windowed fight's exit code"; cat "$work/fight_window"; fail=1; }
need "quillfen: window open (320 x 180" "$work/fight_window" "the window did not open"
presented=$(sed -n 's/^Render: \([0-9]*\) frames presented$/\1/p' "$work/fight_window")
need "quillfen: window closed after ${presented:-none} frames shown" "$work/fight_window" "the window did not show every frame"
# The run's sound went to the sound device (a part of it: the fixed step
# runs faster than the device plays, and what runs more than half a second
# ahead is dropped).
sound="$(sed -n 's/.*frames shown, \([0-9.]*\) s of sound played/\1/p' "$work/fight_window")"
awk -v s="${sound:-0}" 'BEGIN { exit !(s > 1.0) }' || { echo "FAIL: ${sound:-no} seconds of sound reached the device"; fail=1; }
need "^Corvane.TraceCombat: death of 6001 by 6002 weapon 06119dfb, headshot" "$work/fight_window" \
  "the windowed player did not kill soldier 6001"
lines() { grep '^Corvane\.' "$1"; }
diff <(lines "$work/fight_headless") <(lines "$work/fight_window") >/dev/null ||
  { echo "FAIL: the windowed fight differs from the headless one"; diff <(lines "$work/fight_headless") <(lines "$work/fight_window"); fail=1; }
cmp -s "$work/fight.png" "$work/window.png" || { echo "FAIL: the window does not show the frame the rasteriser drew"; fail=1; }
read -r w h lit < <("$probe" "$work/window.png" 0 0 320 180) || { echo "FAIL: window.png unreadable"; fail=1; }
[ "${w:-0}x${h:-0}" = "320x180" ] && [ "${lit:-0}" -gt 30000 ] ||
  { echo "FAIL: the window shows ${w:-?} x ${h:-?} with ${lit:-?} lit pixels, not the level"; fail=1; }
# Keys: the grenade taken with G and thrown with T.
{
  printf 'Corvane.TraceCombat 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/throw.txt"
printf '620 key down 0x47\n622 key up 0x47\n640 mouse move -300 0\n642 mouse move -300 0\n660 key down 0x54\n700 key up 0x54\n' \
  >"$work/throw_input.txt"
"$exe" -winsize=320,180 -novid -fixedstep -frames=800 -exec="$work/throw.txt" -input="$work/throw_input.txt" \
  >"$work/throw_headless" 2>&1 || { echo "FAIL: the headless throw's exit code"; fail=1; }
windowed -novid -fixedstep -frames=800 -exec="$work/throw.txt" -input="$work/throw_input.txt" >"$work/throw_window" 2>&1 ||
  { echo "FAIL: the windowed throw's exit code"; cat "$work/throw_window"; fail=1; }
need "^Corvane.TraceCombat: projectile [0-9]* thrown by 6002" "$work/throw_window" "the keys did not throw the grenade"
diff <(lines "$work/throw_headless") <(lines "$work/throw_window") >/dev/null ||
  { echo "FAIL: the windowed throw differs from the headless one"; diff <(lines "$work/throw_headless") <(lines "$work/throw_window"); fail=1; }
# A message box over the window waits for the player's OK: the start-up
# that fails (the device held to feature level 10_1) shows its box, says
# it on standard error as headless, and is still waiting seconds later,
# where headless it is answered at once and the run stops with exit code 1.
# The box may be drawn by a process the program forks, which holds the
# program's instance lock as long as it lives: the program runs in a group
# of its own, and the whole group goes.
cat >"$work/box.sh" <<'BOX'
QUILLFEN_GPU_FEATURE_LEVEL=10_1 setsid "$1" -window -winsize=320,180 -novid -fixedstep -frames=5 >"$2" 2>&1 &
pid=$!
for _ in $(seq 1 100); do grep -q "^\[Quillfen\]" "$2" && break; sleep 0.1; done
sleep 2
if kill -0 "$pid" 2>/dev/null; then echo "box waits"; kill -KILL -- "-$pid"; fi
wait "$pid"
exit 0
BOX
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}detect_deadlocks=0" \
  xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/box.sh" "$exe" "$work/box_window" >"$work/box_result" 2>/dev/null
need "^\[Quillfen\] Failed to initialise a D3D11 Device; DX10 and 10.1 devices are not supported.$" "$work/box_window" \
  "the windowed start-up's box is not on standard error"
need "^box waits$" "$work/box_result" "the windowed box did not wait for its answer"
# A drag of the window to 1000 x 600 in a windowed start of 800 x 450.
settings="$QUILLFEN_USER_ROOT/LocalAppData/instance_$QUILLFEN_INSTANCE/Quillfen"
mkdir -p "$settings"
printf '[Display Settings]\r\nResolution_Width = 800\r\nResolution_Height = 450\r\nDisplayMode = 2\r\n' \
  >"$settings/Settings_DAZ.ini"
printf '3 resize 1000 600\n' >"$work/drag.txt"
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}detect_deadlocks=0" xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" -window -novid -fixedstep -frames=8 -input="$work/drag.txt" -shot="$work/dragged.png" >"$work/drag_window" 2>&1 ||
  { echo "FAIL: the dragged window's exit code"; cat "$work/drag_window"; fail=1; }
read -r w h lit < <("$probe" "$work/dragged.png" 0 0 1 1) || { echo "FAIL: dragged.png unreadable"; fail=1; }
[ "${w:-0}x${h:-0}" = "1000x600" ] || { echo "FAIL: after the drag the frame is ${w:-?} x ${h:-?}, not 1000 x 600"; cat "$work/drag_window"; fail=1; }
need "^Resolution_Width = 1000" "$settings/Settings_DAZ.ini" "the new width was not written back"
need "^Resolution_Height = 600" "$settings/Settings_DAZ.ini" "the new height was not written back"
exit $fail
