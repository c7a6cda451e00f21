#!/usr/bin/env bash
# End-to-end run of the drawn GUI elements: the program ($1) on the sample
# game root made by the sample-data generator ($2) opens the sample page at
# 2560 x 1080. The page fills 16:9 (x 320 to 2240) with its picture, an
# image of four coloured quarters (red, green from the top left; yellow,
# blue below), and a caption line near its bottom carried by a path at
# its start (drawn through the path, in place); the bars beyond are
# black. The frame (-shot, read by the probe $3) shows each quarter's
# colour, the caption's white glyphs inside its rectangle and black bars,
# once the page's fade-in binding (0.5 s) has run; four frames after the
# page opened the picture is still fading in. Two runs give the same
# picture.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" guidrawn
{
  wait_lines 3 "start-up frames"
  echo "GUIMenu.OpenPage sample"
} >"$work/menu.txt"
run() {
  (cd "$work" && "$exe" -novid -fixedstep -frames="${2:-60}" -winsize=2560,1080 -exec="$work/menu.txt" -shot="$work/$1") \
    >"$work/$1.out" 2>&1 || { echo "FAIL: exit code of run $1"; tail -5 "$work/$1.out"; fail=1; }
}
run page.png
run again.png
run fading.png 8
# rgb NAME X0 Y0 X1 Y1: the mean red, green and blue of the rectangle.
rgb() { "$probe" "$work/$1" "$2" "$3" "$4" "$5" mean | awk '{ printf "%d %d %d", $3, $4, $5 }'; }
colour() {
  local got
  got="$(rgb page.png "$1" "$2" "$3" "$4")"
  [ "$got" = "$5" ] || { echo "FAIL: ($1,$2)-($3,$4) is $got, not $5 ($6)"; fail=1; }
}
colour 0 0 320 1080 "0 0 0" "the left bar"
colour 2240 0 2560 1080 "0 0 0" "the right bar"
# The quarters away from their edges (the 64-texel image is filtered
# across them, 30 pixels a texel).
colour 360 40 1240 500 "255 0 0" "the top-left quarter"
colour 1320 40 2200 500 "0 255 0" "the top-right quarter"
colour 360 580 1240 880 "255 255 0" "the bottom-left quarter"
colour 1320 580 2200 1040 "0 0 255" "the bottom-right quarter"
# The caption's rectangle (design 80..1200 x 600..660, 1.5 pixels a unit
# from x 320: 440..2120 x 900..990) starts over the yellow quarter: its
# white glyphs add blue there, and the yellow around it stays untouched.
blue="$(rgb page.png 440 900 1270 990 | awk '{ print $3 }')"
[ "${blue:-0}" -gt 0 ] || { echo "FAIL: no caption glyphs inside its rectangle"; fail=1; }
colour 360 995 1240 1040 "255 255 0" "below the caption"
colour 360 900 438 990 "255 255 0" "left of the caption"
cmp -s "$work/page.png" "$work/again.png" || { echo "FAIL: the same run drew different frames"; fail=1; }
# Fading in: the red quarter is dimmer than red and brighter than black.
red="$(rgb fading.png 360 40 1240 500 | awk '{ print $1 }')"
[ "${red:-0}" -gt 0 ] && [ "${red:-255}" -lt 255 ] || { echo "FAIL: the page does not fade in (red ${red:-?})"; fail=1; }
[ $fail -eq 0 ] && echo "gui drawn: the picture's quarters, the caption and the bars"
exit $fail
