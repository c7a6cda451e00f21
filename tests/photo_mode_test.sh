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
# mix and comes out again when P leaves. The turn and pad runs drive the
# camera's turn, roll, zoom and leaving through the photo-mode key and pad
# maps, and the right mouse button or the pad hides the cursor.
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

# The turn run drives the camera through the photo-mode key map alone: P
# enters, the mouse pitches it up, C rolls it, I zooms in to the 30-degree
# end of the range, the right mouse button hides the cursor while it is
# down, L levels the roll and P (the photo-mode map's own) leaves.
{
  start
  wait_lines 85 "turn, roll, zoom"
  printf 'Wendrak.PhotoMode.Roll\nWendrak.PhotoMode.FOV\n'
  wait_lines 10 "L levels the roll"
  printf 'Wendrak.PhotoMode.Roll\n'
  wait_lines 25 "P leaves"
  printf 'Wendrak.PhotoMode.IsActive\n'
} >"$work/turn_exec.txt"
cat >"$work/turn.txt" <<'EOF2'
660 key down 0x50
661 key up 0x50
670 mouse move 0 -40
671 mouse move 0 -40
672 mouse move 0 -40
680 key down 0x43
700 key up 0x43
705 key down 0x49
725 key up 0x49
730 mouse button right down
740 mouse button right up
750 key down 0x4C
751 key up 0x4C
770 key down 0x50
771 key up 0x50
EOF2
"$exe" -novid -fixedstep -frames=790 -winsize=640,360 -exec="$work/turn_exec.txt" -input="$work/turn.txt" \
  >"$work/turn.out" 2>&1 || { echo "FAIL: turn run exit code"; tail -20 "$work/turn.out"; fail=1; }
# last_view FIELD FILE: the field's value in the last traced view line.
last_view() { grep '^PhotoMode: view pitch' "$2" | tail -1 | awk -v f="$1" '{ for (i = 3; i < NF; i++) if ($i == f) print $(i + 1) }'; }
awk -v p="$(grep -m1 -- '^PhotoMode: view pitch -0.1' "$work/turn.out" | awk '{ print $4 }')" \
  'BEGIN { exit !(p + 0 < -0.1) }' || { echo "FAIL: the mouse did not pitch the photo camera"; cat "$work/turn.out"; fail=1; }
need "^Wendrak.PhotoMode.Roll: 0.6" "$work/turn.out" "C did not roll the photo camera"
need "^Wendrak.PhotoMode.FOV: 0.523599" "$work/turn.out" "I did not zoom in to the range's end"
need "^PhotoMode: cursor hidden" "$work/turn.out" "the right mouse button did not hide the cursor"
[ "$(grep '^PhotoMode: cursor' "$work/turn.out" | tail -1)" = "PhotoMode: cursor shown" ] ||
  { echo "FAIL: the cursor stayed hidden after the button went up"; fail=1; }
[ "$(grep '^Wendrak.PhotoMode.Roll' "$work/turn.out" | tail -1)" = "Wendrak.PhotoMode.Roll: 0.000000" ] &&
  [ "$(last_view roll "$work/turn.out")" = "0.000" ] || { echo "FAIL: L did not level the roll"; fail=1; }
need "^Wendrak.PhotoMode.IsActive: false" "$work/turn.out" "the photo-mode map's P did not leave"

# The picture rolls with the camera: after C has rolled it for 20 frames the
# left edge of the frame at mid-height shows the sky where the level frame
# of the capture run shows the ground.
printf '660 key down 0x50\n661 key up 0x50\n680 key down 0x43\n700 key up 0x43\n' >"$work/roll.txt"
"$exe" -novid -fixedstep -frames=702 -winsize=640,360 -exec="$work/turn_exec.txt" -input="$work/roll.txt" \
  -shot="$work/rolled.png" >"$work/roll.out" 2>&1 || { echo "FAIL: roll run exit code"; fail=1; }
read -r lr lg lb < <("$probe" "$work/shot.png" 20 190 60 230 mean | cut -d' ' -f3-)
read -r rr rg rb < <("$probe" "$work/rolled.png" 20 190 60 230 mean | cut -d' ' -f3-)
echo "left edge at mid-height: level $lr $lg $lb, rolled $rr $rg $rb"
[ "$lr" -gt "$lb" ] && [ "$rb" -gt $((rr + 20)) ] || { echo "FAIL: the picture did not roll with the camera"; fail=1; }

# The pad run: the right stick turns the camera through the photo-mode pad
# map, the pad in use hides the cursor and B leaves.
{
  start
  wait_lines 100 "the pad turns and leaves"
  printf 'Wendrak.PhotoMode.IsActive\n'
} >"$work/pad_exec.txt"
printf '660 key down 0x50\n661 key up 0x50\n670 pad 0 stick right 1.0 0.0\n690 pad 0 stick right 0.0 0.0\n700 pad 0 button 0x2000 down\n701 pad 0 button 0x2000 up\n' \
  >"$work/pad.txt"
"$exe" -novid -fixedstep -frames=770 -winsize=640,360 -exec="$work/pad_exec.txt" -input="$work/pad.txt" \
  >"$work/pad.out" 2>&1 || { echo "FAIL: pad run exit code"; tail -20 "$work/pad.out"; fail=1; }
awk -v y="$(last_view yaw "$work/pad.out")" 'BEGIN { exit !(y + 0 > 0.5) }' ||
  { echo "FAIL: the pad's stick did not turn the photo camera"; cat "$work/pad.out"; fail=1; }
need "^PhotoMode: cursor hidden" "$work/pad.out" "the pad did not hide the cursor"
need "^Wendrak.PhotoMode.IsActive: false" "$work/pad.out" "the pad's B did not leave"

# The profile's inverted look turns the same mouse move the other way (the
# turn run pitched it below 0). Last: the profile may keep the option.
{
  start
  printf 'Player.ChangeInvertedLook\n'
  wait_lines 20 "the mouse pitches the photo camera"
} >"$work/invert_exec.txt"
printf '661 key down 0x50\n662 key up 0x50\n670 mouse move 0 -40\n' >"$work/invert.txt"
"$exe" -novid -fixedstep -frames=685 -winsize=640,360 -exec="$work/invert_exec.txt" -input="$work/invert.txt" \
  >"$work/invert.out" 2>&1 || { echo "FAIL: inverted run exit code"; fail=1; }
[ "$(last_view pitch "$work/invert.out")" = "0.040" ] ||
  { echo "FAIL: the inverted look did not pitch the photo camera the other way"; cat "$work/invert.out"; fail=1; }
exit $fail
