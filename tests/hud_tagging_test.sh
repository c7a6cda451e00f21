#!/usr/bin/env bash
# End-to-end run of tagging through the binoculars on the sample level: the
# program ($1) on the sample game root made by the sample-data generator
# ($2), its frames probed by the PNG probe ($3). No test hook tags here:
# - the player holds B (the binoculars come up, their page opens) and
#   clicks the fire button on soldier 6003, 14 m ahead under the aim: a
#   marker for 6003 appears with its sound (the sample's "hud marker
#   appears", a knock heard about the click and not in the second before),
#   and shows above him once the binoculars are down;
# - the soldier is set down 3 m to the right: the marker follows him;
# - the mouse turns the view away: the marker becomes the edge arrow on the
#   left border of the frame;
# - its 5 s lifetime out, the marker ends and the arrow goes.
# With the game settings' tagging switch off ("Corvane.Settings.Tagging 0")
# the same click tags nothing: no marker, no knock. Two runs print the same.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hud_tagging
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 300 "the level loads and plays; the binoculars come up"
  printf 'Corvane.Test.ListTagMarkers\n'
  wait_lines 100 "the tag shows"
  printf 'Corvane.Test.ListTagMarkers\nCorvane.Test.PlaceCharacter 6003 3 0 14 180\n'
  wait_lines 60 "the marker follows"
  for i in $(seq 1 12); do
    printf 'Corvane.Test.ListTagMarkers\n'
    wait_lines 20 "the view turns away; the lifetime runs out"
  done
} >"$work/play.txt"
# B held from frame 640 to 730, a click at 700; three turns right at 870.
printf '640 key down 0x42\n700 mouse button left down\n704 mouse button left up\n730 key up 0x42\n' >"$work/keys.txt"
printf '870 mouse move 900 0\n872 mouse move 900 0\n874 mouse move 900 0\n' >>"$work/keys.txt"
play() {  # play FRAMES NAME [EXEC]
  "$exe" -novid -fixedstep -frames="$1" -exec="${3:-$work/play.txt}" -input="$work/keys.txt" -shot="$work/$2.png" \
    -wav="$work/$2.wav" >"$work/$2" 2>&1 || { echo "FAIL: run $2 exit code"; cat "$work/$2"; fail=1; }
}
play 800 shown
# The loudest sample of frames [first, first + count) of a WAV (800 stereo
# 16-bit samples a frame).
loudest() {
  od -An -td2 -v -j $((44 + $2 * 3200)) -N $(($3 * 3200)) "$1" |
    awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } } END { print m + 0 }'
}
# The knock is two-dimensional and dry, so it stands well clear of the
# yard's ambience (about 1500): over 8000 and four times the second before
# (the reverb of a knock without speaker gains reached only about 2200).
before=$(loudest "$work/shown.wav" 600 60)
after=$(loudest "$work/shown.wav" 660 60)
[ "$after" -gt 8000 ] && [ "$after" -gt $((before * 4)) ] ||
  { echo "FAIL: the marker appears without its sound (loudest $before in the second before the click, $after about it)"; fail=1; }
# The switch off once the level plays, before B (in place of a wait line,
# so that every later line keeps its frame): the click tags nobody.
sed '600s/.*/Corvane.Settings.Tagging 0/' "$work/play.txt" >"$work/off.txt"
play 800 off "$work/off.txt"
grep -q '^marker ' "$work/off" && { echo "FAIL: the binoculars tag with the tagging switch off"; fail=1; }
need '^markers 0$' "$work/off" "the tag listing with the switch off"
quiet=$(loudest "$work/off.wav" 660 60)
[ "$quiet" -lt $((after / 4)) ] ||
  { echo "FAIL: the marker's sound plays with the tagging switch off (loudest $quiet about the click, $after with it on)"; fail=1; }
play 860 moved
play 960 edge
for run in a b; do
  play 1100 "$run"
  grep -E '^(marker|markers) ' "$work/$run" >"$work/list_$run"
done
cmp -s "$work/list_a" "$work/list_b" || { echo "FAIL: two runs differ"; paste "$work/list_a" "$work/list_b"; fail=1; }
# The marker's course: made by the click (state 0, not drawn yet while the
# binoculars are up, but on screen by its own update: the soldier is in
# view), shown above the soldier, off screen once the view turns, then gone.
course=$(awk '/^marker 6003/ { s = $4 " " $5 " " $6 } /^markers/ { s = $2 == 0 ? "gone" : s; if (s != last) print s; last = s }' \
  "$work/list_a" | paste -s -d'|')
[ "$course" = "0 on screen|1 on screen|1 off screen|gone" ] ||
  { echo "FAIL: the marker's course ($course)"; cat "$work/list_a"; fail=1; }
grep -q '^marker 6000' "$work/list_a" && { echo "FAIL: a soldier not under the aim was tagged"; fail=1; }
# Magenta boxes (mean red over green) in the 1920 x 1080 frames: the
# marker over the soldier's first place and over his second, the edge
# arrow at the left border.
magenta() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | awk '{ print $3 - $4 }'; }
first() { magenta "$1" 936 498 960 520; }
second() { magenta "$1" 1163 498 1190 520; }
edge() { magenta "$1" 2 518 30 544; }
[ "$(first "$work/shown.png")" -gt 200 ] && [ "$(second "$work/shown.png")" -lt 100 ] ||
  { echo "FAIL: the marker is not above the soldier ($(first "$work/shown.png"), $(second "$work/shown.png"))"; fail=1; }
[ "$(first "$work/off.png")" -lt 100 ] || { echo "FAIL: a marker above the soldier with the switch off ($(first "$work/off.png"))"; fail=1; }
[ "$(second "$work/moved.png")" -gt 200 ] && [ "$(first "$work/moved.png")" -lt 100 ] ||
  { echo "FAIL: the marker did not follow ($(second "$work/moved.png"), $(first "$work/moved.png"))"; fail=1; }
[ "$(edge "$work/edge.png")" -gt 200 ] && [ "$(edge "$work/a.png")" -lt 100 ] ||
  { echo "FAIL: no edge arrow while off screen ($(edge "$work/edge.png"), ended $(edge "$work/a.png"))"; fail=1; }
[ $fail -eq 0 ] && echo "tagging: the binoculars tag the soldier under the aim; the marker follows, turns into the edge arrow and ends"
exit $fail
