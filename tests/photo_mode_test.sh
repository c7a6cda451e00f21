#!/usr/bin/env bash
# End-to-end runs of photo mode: the program ($1) on the sample game root
# made by the sample-data generator ($2) starts the sample level at 640 x 360.
# Console run: after the opening fade "Wendrak.PhotoMode.OnInit" enters
# photo mode, "Wendrak.PhotoMode.IsCapturing 1" asks for a picture, which
# the frame end writes as PhotoMode/00000000.bmp below the game root, a
# 24-bit bitmap of the frame whose pixels match the -shot PNG ($3 probes it)
# of the frozen frame; "Wendrak.PhotoMode.OnDeInit" leaves and the run exits
# 0. Input runs: the player's photo-mode key (P) enters, the free camera flies
# sideways (D) and the wall beside the start stops it, where the same flight
# the other way (A) goes on for metres; time advances by single frames (X),
# a filter named by the sample's look blueprints (B&W) goes into the game
# mix and comes out again when P leaves.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" photo
start() {
  printf 'Render.PhotoMode.Trace 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 257 "the level starts and fades in"
}
{
  start
  printf 'Wendrak.PhotoMode.OnInit\n'
  wait_lines 60 "the game freezes"
  printf 'Wendrak.PhotoMode.IsCapturing 1\n'
} >"$work/capture.txt"
{
  cat "$work/capture.txt"
  wait_lines 1 "the frozen frame again"
  printf 'Wendrak.PhotoMode.OnDeInit\n'
  printf 'Wendrak.PhotoMode.IsActive\n'
} >"$work/console.txt"
# Line 660 enters, 721 captures, 723 leaves. A -shot run rasterises its last
# frame only: the picture run ends with the captured frame, which the shot
# then holds too.
"$exe" -novid -fixedstep -frames=730 -winsize=640,360 -exec="$work/console.txt" >"$work/console.out" 2>&1 ||
  { echo "FAIL: console run exit code"; tail -20 "$work/console.out"; fail=1; }
need "^PhotoMode: picture written to PhotoMode\\\\00000000.bmp (640 x 360)" "$work/console.out" "no picture saved"
need "^Wendrak.PhotoMode.IsActive: false" "$work/console.out" "OnDeInit did not leave photo mode"
rm -rf "$QUILLFEN_GAME_ROOT/PhotoMode"
"$exe" -novid -fixedstep -frames=721 -winsize=640,360 -exec="$work/capture.txt" -shot="$work/shot.png" \
  >"$work/picture.out" 2>&1 || { echo "FAIL: picture run exit code"; tail -20 "$work/picture.out"; fail=1; }
bmp="$QUILLFEN_GAME_ROOT/PhotoMode/00000000.bmp"
need "^PhotoMode: picture written to PhotoMode\\\\00000000.bmp (640 x 360)" "$work/picture.out" "no picture in the picture run"
[ -f "$bmp" ] || { echo "FAIL: no $bmp"; ls -R "$QUILLFEN_GAME_ROOT/PhotoMode" 2>&1; exit 1; }
[ ! -e "$QUILLFEN_GAME_ROOT/PhotoMode/00000001.bmp" ] || { echo "FAIL: more than one picture"; fail=1; }
# Little-endian fields of the bitmap: u16 / u32 at an offset.
u16() { od -An -tu2 -j "$1" -N 2 "$bmp" | tr -d ' '; }
u32() { od -An -tu4 -j "$1" -N 4 "$bmp" | tr -d ' '; }
[ "$(head -c 2 "$bmp")" = "BM" ] || { echo "FAIL: no BM signature"; fail=1; }
[ "$(u32 2)" = "$((1920 * 360 + 54))" ] && [ "$(stat -c %s "$bmp")" = "$((1920 * 360 + 54))" ] ||
  { echo "FAIL: file size $(u32 2) / $(stat -c %s "$bmp")"; fail=1; }
[ "$(u32 10)" = 54 ] && [ "$(u32 18)" = 640 ] && [ "$(u32 22)" = 360 ] && [ "$(u16 26)" = 1 ] &&
  [ "$(u16 28)" = 24 ] && [ "$(u32 30)" = 0 ] || { echo "FAIL: not a 640 x 360 24-bit bitmap"; fail=1; }
# bmp_mean X0 Y0 X1 Y1: the mean "R G B" of the rectangle (y down, as in the PNG).
bmp_mean() {
  for ((y = $2; y < $4; y++)); do
    od -An -tu1 -v -j $((54 + (359 - y) * 1920 + $1 * 3)) -N $((($3 - $1) * 3)) "$bmp"
  done | awk '{ for (i = 1; i <= NF; i++) { s[c % 3] += $i; c++ } }
              END { n = c / 3; printf "%d %d %d\n", s[2] / n, s[1] / n, s[0] / n }'
}
close() {  # "R G B" "R G B": every channel within 1 (the means' rounding)
  echo "$1 $2" | awk '{ for (i = 1; i <= 3; i++) { d = $i - $(i + 3); if (d < -1 || d > 1) exit 1 } }'
}
shown=0
for rect in "300 20 340 40" "20 300 60 330" "300 170 340 190" "560 200 600 240" "100 120 140 160"; do
  read -r x0 y0 x1 y1 <<<"$rect"
  b="$(bmp_mean $x0 $y0 $x1 $y1)"
  p="$("$probe" "$work/shot.png" $x0 $y0 $x1 $y1 mean | cut -d' ' -f3-)"
  echo "rect $rect: bitmap $b, shot $p"
  close "$b" "$p" || { echo "FAIL: the picture differs from the frame at $rect"; fail=1; }
  [ "$b" != "0 0 0" ] && shown=$((shown + 1))
done
[ "$shown" -ge 4 ] || { echo "FAIL: the picture is black"; fail=1; }
read -r sr sg sb < <(bmp_mean 300 10 340 30)
[ "$sb" -gt $((sr + 20)) ] || { echo "FAIL: no blue sky at the picture's top ($sr $sg $sb)"; fail=1; }
need "^PhotoMode: camera at" "$work/picture.out" "photo mode did not take the camera"

# The input run: P at frame 660 enters; D flies sideways for 2 s; X steps
# single frames; B&W goes on through the console; P leaves.
{
  start
  wait_lines 120 "photo mode by the key"
  printf 'Wendrak.PhotoMode.Filter 15\n'
  wait_lines 39 "the filter shows, time steps"
  printf 'Wendrak.PhotoMode.TimeAdvanced\n'
  wait_lines 15 "P leaves"
  printf 'Wendrak.PhotoMode.IsActive\n'
} >"$work/keys_exec.txt"
printf '660 key down 0x50\n661 key up 0x50\n680 key down 0x44\n800 key up 0x44\n810 key down 0x58\n811 key up 0x58\n813 key down 0x58\n814 key up 0x58\n830 key down 0x50\n831 key up 0x50\n' \
  >"$work/keys.txt"
"$exe" -novid -fixedstep -frames=850 -winsize=640,360 -exec="$work/keys_exec.txt" -input="$work/keys.txt" \
  >"$work/keys.out" 2>&1 || { echo "FAIL: input run exit code"; tail -20 "$work/keys.out"; fail=1; }
# travel FILE: how far the camera went between its first and last traced place.
travel() {
  first="$(grep -m1 '^PhotoMode: camera at' "$1" | sed 's/.* at //')"
  last="$(grep '^PhotoMode: camera at' "$1" | tail -1 | sed 's/.* at //')"
  [ -n "$first" ] || { echo 0; return; }
  echo "$first $last" | awk '{ dx = $4 - $1; dz = $6 - $3; print sqrt(dx * dx + dz * dz) }'
}
right="$(travel "$work/keys.out")"
[ "$right" != 0 ] || { echo "FAIL: the photo-mode key did not enter photo mode"; tail -20 "$work/keys.out"; exit 1; }
# The same flight to the left (A), away from the wall, goes on for metres.
sed 's/ 0x44$/ 0x41/' "$work/keys.txt" >"$work/keys_left.txt"
"$exe" -novid -fixedstep -frames=850 -winsize=640,360 -exec="$work/keys_exec.txt" -input="$work/keys_left.txt" \
  >"$work/left.out" 2>&1 || { echo "FAIL: left run exit code"; fail=1; }
left="$(travel "$work/left.out")"
echo "the camera flew $right m towards the wall and $left m away from it"
awk -v r="$right" -v l="$left" 'BEGIN { exit !(r > 0.05 && r < 0.3 && l > 1.0) }' ||
  { echo "FAIL: the wall did not stop the camera"; fail=1; }
need "^Wendrak.PhotoMode.TimeAdvanced.*0.01" "$work/keys.out" "two frame steps did not advance time by 0.01"
need "^PhotoMode: preset 0x[0-9A-F]* weight 1.00" "$work/keys.out" "the B&W filter did not go into the game mix"
need "^PhotoMode: preset 0x[0-9A-F]* weight 0.00" "$work/keys.out" "the filter did not come out when photo mode was left"
need "^Wendrak.PhotoMode.IsActive: false" "$work/keys.out" "the photo-mode key did not leave photo mode"
exit $fail
