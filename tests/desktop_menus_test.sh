#!/usr/bin/env bash
# The desktop window's road through the menus: the program ($1) on the
# sample game root made by the sample-data generator ($2) opens a real
# window on an X server (Xvfb) at the front end's title page, and the
# player walks from there into the sample level with events pushed onto the
# window's own queue: by keys (Return on the title and brightness pages,
# Down twice and Return for CAMPAIGN, Return on NEW GAME and on the
# difficulty page), and by pad and mouse (A on the title and brightness
# pages, a click on PLAY). Each press and release of the pad and the mouse
# comes within one frame: still a press. The frame (-windowshot, read by
# the probe $3) shows the main menu with its focus mark.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" desktopmenus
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
# No leak check (the desktop's libraries keep blocks to the end) and no
# lock-order check (the software GL driver's shader compiler holds more locks
# at once than the thread checker's table takes) in the windowed runs.
windowed() {
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}detect_deadlocks=0" \
    xvfb-run -a -s "-screen 0 1024x768x24" "$exe" -window -winsize=320,180 -novid -fixedstep "$@"
}
printf 'Frontend.TraceStates 1\nCore.TraceGameFlow 1\n' >"$work/trace.txt"
# Keys, two frames down each.
printf '%s\n' "390 key down 0x0D" "392 key up 0x0D" "420 key down 0x0D" "422 key up 0x0D" \
  "490 key down 0x28" "492 key up 0x28" "496 key down 0x28" "498 key up 0x28" "502 key down 0x0D" "504 key up 0x0D" \
  "530 key down 0x0D" "532 key up 0x0D" "560 key down 0x0D" "562 key up 0x0D" >"$work/keys.txt"
windowed -frames=700 -exec="$work/trace.txt" -input="$work/keys.txt" >"$work/keys" 2>&1 ||
  { echo "FAIL: the keys' window run"; cat "$work/keys"; fail=1; }
need "quillfen: window open (320 x 180" "$work/keys" "the window did not open"
need "^FrontEnd: state 3" "$work/keys" "the window did not start at the title page"
need "^FrontEnd: transition singleplayer-difficulty" "$work/keys" "the keys did not reach the difficulty page"
need "^Game flow: loading envs.Sample.Sample.pc" "$work/keys" "the keys did not start the level"
need "^Game flow: state 8" "$work/keys" "the level the keys started does not play"
# The pad's A and the mouse, each pressed and released in the same frame.
# PLAY lies at design 440..840 x 300..360 of 1280 x 720: 160, 82 of the
# 320 x 180 window.
printf '%s\n' "380 pad 0 connect" "390 pad 0 button 0x1000 down" "390 pad 0 button 0x1000 up" \
  "420 pad 0 button 0x1000 down" "420 pad 0 button 0x1000 up" "480 mouse at 160 82" "482 mouse move 1 0" \
  "490 mouse button left down" "490 mouse button left up" >"$work/pad_mouse.txt"
windowed -frames=480 -exec="$work/trace.txt" -input="$work/pad_mouse.txt" -windowshot="$work/menu.png" >"$work/menu" 2>&1 ||
  { echo "FAIL: the main menu's window run"; cat "$work/menu"; fail=1; }
need "^FrontEnd: state 5" "$work/menu" "the pad's A did not reach the main menu"
# The focus mark left of PLAY: design 400..416 x 300..360, amber.
read -r r g b < <("$probe" "$work/menu.png" 101 77 103 88 mean | cut -d' ' -f3-5)
[ "${r:-0}" -gt 200 ] && [ "${g:-0}" -gt 120 ] && [ "${b:-255}" -lt 80 ] ||
  { echo "FAIL: the window's main menu shows no focus mark on PLAY ($r $g $b)"; fail=1; }
windowed -frames=620 -exec="$work/trace.txt" -input="$work/pad_mouse.txt" >"$work/pad_mouse" 2>&1 ||
  { echo "FAIL: the pad and mouse window run"; cat "$work/pad_mouse"; fail=1; }
need "^Game flow: loading Envs/Sample.Sample.pc" "$work/pad_mouse" "the click on PLAY did not start the level"
need "^Game flow: state 8" "$work/pad_mouse" "the level the click started does not play"
[ $fail -eq 0 ] && echo "desktop menus: the window starts at the title; keys, the pad and the mouse walk into the level"
exit $fail
