#!/usr/bin/env bash
# End-to-end run of the GUI's screen metrics and page placement: the program
# ($1) on the sample game root made by the sample-data generator ($2) opens
# the sample page (flags 0x80: fill the screen up to 16:9, 0x200: bars
# beyond) under the GUI trace at several -winsize sizes. The trace gives the
# virtual screen, its scale, the bars and the page's rectangle in design
# units and pixels. In the sample level the frames (-shot, read by the
# probe $3) show the bars black where the trace puts them and the level
# between; the level without the page has no bars. Two runs give the same
# lines and the same picture.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" guilayout
{
  echo "GUIMenu.Trace 1"
  wait_lines 3 "start-up frames"
  echo "GUIMenu.OpenPage sample"
} >"$work/menu.txt"
{
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the level plays"
  echo "GUIMenu.Trace 1"
  echo "GUIMenu.OpenPage sample"
} >"$work/level.txt"
{
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/bare.txt"
# run NAME W,H EXEC FRAMES [SHOT]: the GUI screen lines of one run in NAME.gui.
run() {
  local shot=()
  [ $# -ge 5 ] && shot=(-shot="$work/$5")
  (cd "$work" && "$exe" -novid -fixedstep -frames="$4" -winsize="$2" -exec="$work/$3" "${shot[@]}") \
    >"$work/$1.out" 2>&1 || { echo "FAIL: exit code of run $1"; tail -5 "$work/$1.out"; fail=1; }
  grep -E "^GUIScreen" "$work/$1.out" >"$work/$1.gui"
}
expect() {
  cmp -s "$work/$1.gui" - || { echo "FAIL: the screen lines of $1 differ"; cat "$work/$1.out"; fail=1; }
}
run wide 2560,1080 menu.txt 5
expect wide <<'LINES'
GUIScreen: virtual 1706.67 x 720.00, scale 1.500 x 1.500, bars left and right 320.0
GUIScreen: page c9c775aa x 213.3 to 1493.3, y 0.0 to 720.0 (pixels 320 to 2240, 0 to 1080)
LINES
run full 1920,1080 menu.txt 5
expect full <<'LINES'
GUIScreen: virtual 1280.00 x 720.00, scale 1.500 x 1.500, bars none 0.0
GUIScreen: page c9c775aa x 0.0 to 1280.0, y 0.0 to 720.0 (pixels 0 to 1920, 0 to 1080)
LINES
run small 640,360 menu.txt 5
expect small <<'LINES'
GUIScreen: virtual 1280.00 x 720.00, scale 0.500 x 0.500, bars none 0.0
GUIScreen: page c9c775aa x 0.0 to 1280.0, y 0.0 to 720.0 (pixels 0 to 640, 0 to 360)
LINES

# In the level: 4:3 gets 45-pixel bars at the top and bottom, 1280 x 540
# 160-pixel bars at the sides, 16:9 none.
run square 480,360 level.txt 700 square.png
expect square <<'LINES'
GUIScreen: virtual 1280.00 x 960.00, scale 0.375 x 0.375, bars top and bottom 45.0
GUIScreen: page c9c775aa x 0.0 to 1280.0, y 0.0 to 960.0 (pixels 0 to 480, 0 to 360)
LINES
run again 480,360 level.txt 700 again.png
run broad 1280,540 level.txt 700 broad.png
expect broad <<'LINES'
GUIScreen: virtual 1706.67 x 720.00, scale 0.750 x 0.750, bars left and right 160.0
GUIScreen: page c9c775aa x 213.3 to 1493.3, y 0.0 to 720.0 (pixels 160 to 1120, 0 to 540)
LINES
run sixteen 640,360 level.txt 700 sixteen.png
run bare 480,360 bare.txt 700 bare.png
# mean NAME X0 Y0 X1 Y1: the summed mean colour of the rectangle.
mean() { "$probe" "$work/$1" "$2" "$3" "$4" "$5" mean | awk '{ print $3 + $4 + $5 }'; }
black() {
  [ "$(mean "$@")" = "0" ] || { echo "FAIL: $1 ($2,$3)-($4,$5) is not black: $(mean "$@")"; fail=1; }
}
lit() {
  [ "$(mean "$@")" -gt 60 ] || { echo "FAIL: $1 ($2,$3)-($4,$5) shows no level: $(mean "$@")"; fail=1; }
}
black square.png 0 0 480 45
black square.png 0 315 480 360
lit square.png 0 46 480 314
lit square.png 0 46 480 60
black broad.png 0 0 160 540
black broad.png 1120 0 1280 540
lit broad.png 161 0 1119 540
lit broad.png 161 0 200 100
lit sixteen.png 0 0 640 20
lit sixteen.png 0 0 20 360
lit bare.png 0 0 480 45
cmp -s "$work/square.png" "$work/again.png" || { echo "FAIL: the same run drew different frames"; fail=1; }
for run in square again; do
  grep -v "^Run summary\|^Stage times\|^Task system\|^Render: frame written" "$work/$run.out" >"$work/same_$run"
done
cmp -s "$work/same_square" "$work/same_again" || { echo "FAIL: two runs printed different lines"; diff "$work/same_square" "$work/same_again"; fail=1; }
[ $fail -eq 0 ] && echo "gui layout: virtual screens, page rectangles and bars at five sizes"
exit $fail
