#!/usr/bin/env bash
# The desktop window follows the display settings: the program ($1) on the
# sample game root made by the sample-data generator ($2) opens a real
# window on an X server (Xvfb, a monitor of 1024 x 768) with the settings
# file's display mode. The monitor's modes, as the desktop reports them,
# are the game's display list. Full screen at 1024 x 768, a mode the
# monitor offers, makes the window full screen in that mode; full screen
# at 1920 x 1080, which this monitor does not offer, is refused and the
# game settles on the monitor's own size (full screen at 1024 x 768, not
# the 1920 x 1080 of the headless monitor's list); the borderless mode
# covers the monitor; the windowed mode keeps an ordinary window of the
# setting's size. The frame (-shot, read by the probe $3) has the size each
# mode gives the back buffer. In a window, Alt+Enter on the window's own
# keys turns it borderless, and again back into a window (of 1280 x 720).
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" display
env -u DISPLAY -u WAYLAND_DISPLAY "$exe" -window -novid -fixedstep -frames=3 >"$work/nodisplay" 2>&1
if grep -q "has no desktop window" "$work/nodisplay"; then
  echo "SKIP: this build has no desktop window (SDL2's development files were not installed)"
  exit 0
fi
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIP: xvfb-run is not installed, so no X server can be had for the window"
  exit 0
fi
export SDL_AUDIODRIVER=dummy
settings="$QUILLFEN_USER_ROOT/LocalAppData/instance_$QUILLFEN_INSTANCE/Quillfen"
mkdir -p "$settings"
# name, display mode, width, height, the window's line, the frame's size
cases='full 0 1024 768 full screen (SDL window full screen) 1024x768
unoffered 0 1920 1080 full screen (SDL window full screen) 1024x768
borderless 1 800 450 borderless (SDL window full-screen desktop) 1024x768
windowed 2 800 450 windowed (SDL window bordered) 800x450'
while read -r name mode width height rest; do
  frame="${rest##* }"
  window="${rest% *}"
  printf '[Display Settings]\r\nResolution_Width = %s\r\nResolution_Height = %s\r\nDisplayMode = %s\r\n' \
    "$width" "$height" "$mode" >"$settings/Settings_DAZ.ini"
  # The desktop's own libraries keep allocations to the end: no leak check.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" xvfb-run -a -s "-screen 0 1024x768x24" \
    "$exe" -window -novid -fixedstep -frames=6 -shot="$work/$name.png" >"$work/out_$name" 2>&1 ||
    { echo "FAIL: exit code of the $name run"; tail -5 "$work/out_$name"; fail=1; continue; }
  need "^quillfen: the monitor is 1024 x 768 with [1-9][0-9]* modes, 1024 x 768 the largest" "$work/out_$name" \
    "the monitor's modes were not read ($name)"
  need "^quillfen: window $window" "$work/out_$name" "the window is not $window ($name)"
  [ "$(grep -c '^quillfen: window [fbw]' "$work/out_$name")" = 1 ] ||
    { echo "FAIL: the window changed its mode more than once ($name)"; grep '^quillfen: window' "$work/out_$name"; fail=1; }
  read -r w h _ < <("$probe" "$work/$name.png" 0 0 1 1) || { echo "FAIL: $name.png unreadable"; fail=1; continue; }
  [ "${w:-0}x${h:-0}" = "$frame" ] || { echo "FAIL: the $name frame is ${w:-?} x ${h:-?}, not $frame"; fail=1; }
done <<<"$cases"
printf '[Display Settings]\r\nResolution_Width = 800\r\nResolution_Height = 450\r\nDisplayMode = 2\r\n' \
  >"$settings/Settings_DAZ.ini"
printf '3 key down 0x12\n3 key down 0x0D\n4 key up 0x0D\n4 key up 0x12\n8 key down 0x12\n8 key down 0x0D\n9 key up 0x0D\n9 key up 0x12\n' \
  >"$work/alt_enter.txt"
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" xvfb-run -a -s "-screen 0 1024x768x24" \
  "$exe" -window -novid -fixedstep -frames=14 -input="$work/alt_enter.txt" -shot="$work/alt_enter.png" \
  >"$work/out_alt_enter" 2>&1 || { echo "FAIL: exit code of the Alt+Enter run"; tail -5 "$work/out_alt_enter"; fail=1; }
grep '^quillfen: window [bw]' "$work/out_alt_enter" >"$work/alt_enter_lines"
printf 'quillfen: window windowed (SDL window bordered)\nquillfen: window borderless (SDL window full-screen desktop)\nquillfen: window windowed (SDL window bordered)\n' |
  cmp -s - "$work/alt_enter_lines" || { echo "FAIL: Alt+Enter twice gave"; cat "$work/alt_enter_lines"; fail=1; }
read -r w h _ < <("$probe" "$work/alt_enter.png" 0 0 1 1) || { echo "FAIL: alt_enter.png unreadable"; fail=1; }
[ "${w:-0}x${h:-0}" = 1280x720 ] || { echo "FAIL: after Alt+Enter twice the frame is ${w:-?} x ${h:-?}"; fail=1; }
exit $fail
