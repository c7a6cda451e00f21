#!/usr/bin/env bash
# End-to-end runs of the developer console's view on the sample game root:
# the program ($1) on the data made by the sample-data generator ($2), its
# frames probed by the PNG probe ($3). The console key (0xC0) opens the
# console over the top half of the frame and a second press closes it, in
# the front end, in play and on the pause page; every run ends through its
# own close path (exit 0). With the console open the panel's newest lines
# are lit and the half below is the frame without the console; closed, the
# frame is the one of the run that never opened it. In a window (Xvfb)
# the front end's console opens as headless.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" console
# In 1920 x 1080 frames: the panel's foot at the left, where its newest
# lines are drawn; its right end, where no line reaches; the half below.
# The panel lets 0x5F of 0xFF of the frame through: the right end darkens
# to that share, and the foot's lines of white text lift it well above.
text() { local v; v="$("$probe" "$1" 40 500 600 538 mean | cut -d' ' -f3)"; echo "${v:-0}"; }
right() { local v; v="$("$probe" "$1" 1300 460 1900 530 mean | cut -d' ' -f3)"; echo "${v:-0}"; }
below() { "$probe" "$1" 0 560 1920 1080 mean | cut -d' ' -f3-; }
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/play.txt"
# run NAME FRAMES EXEC KEYS: one run, its shot NAME.png.
run() {
  printf '%b' "$4" >"$work/$1.input"
  "$exe" -novid -fixedstep -frames="$2" ${3:+-exec="$3"} -input="$work/$1.input" -shot="$work/$1.png" \
    >"$work/$1.out" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: $1: exit code"; tail -5 "$work/$1.out"; fail=1; }
}
# where NAME FRAMES EXEC KEYS AT: three runs at one place: without the
# console, with it opened at frame AT, and opened then closed.
where() {
  local name="$1" frames="$2" exec="$3" keys="$4" at="$5"
  run "${name}_plain" "$frames" "$exec" "$keys"
  run "${name}_open" "$frames" "$exec" "$keys$at key down 0xC0\n$((at + 1)) key up 0xC0\n"
  run "${name}_closed" "$frames" "$exec" \
    "$keys$at key down 0xC0\n$((at + 1)) key up 0xC0\n$((at + 4)) key down 0xC0\n$((at + 5)) key up 0xC0\n"
  local open="$work/${name}_open.png" plain="$work/${name}_plain.png"
  [ $(( $(right "$open") * 100 )) -lt $(( $(right "$plain") * 45 )) ] ||
    { echo "FAIL: $name: no console panel ($(right "$open") over $(right "$plain"))"; fail=1; }
  [ $(( $(text "$open") * 100 )) -gt $(( $(text "$plain") * 38 + 1500 )) ] ||
    { echo "FAIL: $name: the console's lines are not drawn ($(text "$open") over $(text "$plain"))"; fail=1; }
  [ "$(below "$open")" = "$(below "$plain")" ] || { echo "FAIL: $name: the console changed the frame below its panel"; fail=1; }
  cmp -s "$work/${name}_closed.png" "$plain" || { echo "FAIL: $name: the closed console is still drawn"; fail=1; }
}
where front_end 430 "" "" 420
need "^Game flow: mode 4 (front end)" "$work/front_end_open.out" "the front end"
where play 640 "$work/play.txt" "" 625
need "^Game flow: mode 1 (in game)" "$work/play_open.out" "the level"
where pause 680 "$work/play.txt" "640 key down 0x1B\n642 key up 0x1B\n" 660
need "HUD screen: page fa612831 shown" "$work/pause_open.out" "the pause page"
# In a window (on an X server, where one can be had) the front end's
# console opens as it does headless.
if command -v xvfb-run >/dev/null 2>&1 && ! "$exe" -window -frames=1 2>&1 | grep -q "has no desktop window"; then
  printf '420 key down 0xC0\n421 key up 0xC0\n' >"$work/window.input"
  # The desktop's own libraries keep allocations to the end: no leak check there;
  # the software GL driver's shader compiler holds more locks at once than the
  # thread checker's lock-order table takes: no lock-order check there either.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}detect_deadlocks=0" \
    xvfb-run -a "$exe" -window -novid -fixedstep -frames=430 -input="$work/window.input" -shot="$work/window.png" \
    >"$work/window.out" 2>&1 || { echo "FAIL: window: exit code"; tail -5 "$work/window.out"; fail=1; }
  [ $(( $(text "$work/window.png") * 100 )) -gt $(( $(text "$work/front_end_plain.png") * 38 + 1500 )) ] ||
    { echo "FAIL: window: the console's lines are not drawn"; fail=1; }
fi
exit "$fail"
