#!/usr/bin/env bash
# End-to-end run of the map screen on the sample level: the program ($1) on
# the sample game root made by the sample-data generator ($2), its frames
# probed by the PNG probe ($3). The sample level's map covers 120 m a side
# around the origin, shown in a 400-unit square of the map page.
# - Through the binoculars (B held, a click) the player tags soldier 6003,
#   14 m ahead; Escape pauses, Return on the pause page's map button opens
#   the map: the picture is lit, the player's icon (yellow) in its centre,
#   the tagged soldier's (red) 14 m north of it, the running objective's
#   marker (cyan) north-west of it.
# - Page Up twice zooms in to 80 m, Right and Up pan 10 m each way: both
#   icons move where the narrower view puts them (the player's 75 px left
#   and down, the soldier's likewise), and the map stays open.
# Two runs give the same frame.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" mapscreen
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 300 "the level loads and plays; the tag"
  printf 'Corvane.Test.ListTagMarkers\n'
  wait_lines 180 "the pause and the map"
  printf 'Frontend.MapAndObjectives.IsOpen\n'
  wait_lines 60 "the map stays"
} >"$work/play.txt"
{
  printf '640 key down 0x42\n700 mouse button left down\n704 mouse button left up\n730 key up 0x42\n'
  # Escape, Down past RESTART to MAP, Return.
  printf '780 key down 0x1B\n782 key up 0x1B\n788 key down 0x28\n790 key up 0x28\n792 key down 0x28\n794 key up 0x28\n'
  printf '802 key down 0x0D\n804 key up 0x0D\n'
  # Page Up (zoom in) twice, Right, Up.
  for k in '840 0x21' '850 0x21' '860 0x27' '870 0x26'; do
    set -- $k
    printf '%s key down %s\n%s key up %s\n' "$1" "$2" $(($1 + 2)) "$2"
  done
} >"$work/keys.txt"
play() {
  "$exe" -novid -fixedstep -frames="$1" -exec="$work/play.txt" -input="$work/keys.txt" -shot="$work/$2.png" \
    >"$work/$2" 2>&1 || { echo "FAIL: run $2 exit code"; cat "$work/$2"; fail=1; }
}
play 830 opened
play 900 a
play 900 b
cmp -s "$work/a.png" "$work/b.png" || { echo "FAIL: two runs' frames differ"; fail=1; }
need "^marker 6003 state" "$work/a" "soldier 6003 not tagged"
grep -A1 '^> Frontend.MapAndObjectives.IsOpen' "$work/a" | tail -1 | grep -qx 1 ||
  { echo "FAIL: the map page did not stay open"; cat "$work/a"; fail=1; }
# A 20 x 20 px box's mean colour (R G B) in the 1920 x 1080 frame.
colour() { "$probe" "$1" "$2" "$3" $(($2 + 20)) $(($3 + 20)) mean | cut -d' ' -f3-5; }
is_yellow() { read -r r g b <<<"$(colour "$@")"; [ "$r" -gt 220 ] && [ "$g" -gt 200 ] && [ "$b" -lt 60 ]; }
is_red() { read -r r g b <<<"$(colour "$@")"; [ "$r" -gt 220 ] && [ "$g" -lt 140 ] && [ "$b" -lt 140 ]; }
is_cyan() { read -r r g b <<<"$(colour "$@")"; [ "$r" -lt 60 ] && [ "$g" -gt 200 ] && [ "$b" -gt 220 ]; }
is_map() { read -r r g b <<<"$(colour "$@")"; [ "$g" -gt "$r" ] && [ "$g" -gt "$b" ]; }
is_map "$work/opened.png" 1200 300 || { echo "FAIL: the map picture is not lit ($(colour "$work/opened.png" 1200 300))"; fail=1; }
is_yellow "$work/opened.png" 1430 530 || { echo "FAIL: the player's icon is not in the map's centre"; fail=1; }
is_red "$work/opened.png" 1430 460 || { echo "FAIL: the tagged soldier's icon is not north of the player"; fail=1; }
# The running objective's marker (3 m west and 20 m north of the origin).
is_cyan "$work/opened.png" 1415 430 || { echo "FAIL: the objective's marker is not on the map ($(colour "$work/opened.png" 1415 430))"; fail=1; }
is_yellow "$work/a.png" 1355 605 || { echo "FAIL: the player's icon did not follow the zoom and pan"; fail=1; }
is_red "$work/a.png" 1355 500 || { echo "FAIL: the soldier's icon did not follow the zoom and pan"; fail=1; }
is_map "$work/a.png" 1430 530 || { echo "FAIL: the player's icon stayed in the centre"; fail=1; }
[ $fail -eq 0 ] && echo "map screen: the map shows the player and the tagged soldier; Page Up zooms, the arrows pan"
exit $fail
