#!/usr/bin/env bash
# End-to-end run of the tag's information panel on the sample level: the
# program ($1) on the sample game root made by the sample-data generator
# ($2), its frames probed by the PNG probe ($3). The player holds B (the
# binoculars come up, the "Binoculars" page opens) and clicks the fire
# button on soldier 6003, 14 m ahead under the aim, which tags him. While
# the binoculars stay on the tagged soldier the panel at the page's top
# right fills in: the distance row at once, the other rows one by one in
# the second after it; then the rows read the soldier's class ("RIFLEMAN"),
# the name of the rifle he holds ("KAR98 RIFLE", its "VisibleName"), no
# state text (the body keeps no row code), his awareness and the distance.
# Before the tag the panel is empty, and once the view turns away from him
# (the binoculars still up) it empties again while his marker lives on.
# Two runs print the same.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hud_tag_panel
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 290 "the level loads and plays; the binoculars come up"
  # About the click, the distance row's flag and the weapon row's, a frame each.
  for i in $(seq 1 60); do printf 'Qel.HUD.Tagging.DisplyingRow5\nQel.HUD.Tagging.DisplyingRow2\n'; done
  printf 'Corvane.Test.ListTagMarkers\nQel.HUD.Tagging.LookingAtTag\n'
  wait_lines 70 "the view turns away"
  printf 'Corvane.Test.ListTagMarkers\nQel.HUD.Tagging.LookingAtTag\n'
} >"$work/play.txt"
# B held from frame 640 to 950, a click at 700; a turn right at 850.
printf '640 key down 0x42\n700 mouse button left down\n704 mouse button left up\n850 mouse move 900 0\n950 key up 0x42\n' \
  >"$work/keys.txt"
play() {
  "$exe" -novid -fixedstep -frames="$1" -exec="$work/play.txt" -input="$work/keys.txt" -shot="$work/$2.png" \
    >"$work/$2" 2>&1 || { echo "FAIL: run $2 exit code"; cat "$work/$2"; fail=1; }
}
play 690 before
play 830 shown
play 900 away
play 900 again
# The panel's rows (1920 x 1080 frame, 60 pixels a row from y 60): the lit
# pixels of each, "class weapon state awareness distance".
rows() {
  local out=""
  for i in 0 1 2 3 4; do
    out="$out $("$probe" "$1" 1560 $((60 + 60 * i)) 1905 $((120 + 60 * i)) | awk '{ print $3 }')"
  done
  echo $out
}
read -r class weapon state awareness distance <<<"$(rows "$work/shown.png")"
[ "$class" -gt 300 ] && [ "$weapon" -gt 300 ] && [ "$awareness" -gt 300 ] && [ "$distance" -gt 150 ] &&
  [ "$state" -eq 0 ] || { echo "FAIL: the panel's rows on the tagged soldier ($(rows "$work/shown.png"))"; fail=1; }
[ "$(rows "$work/before.png")" = "0 0 0 0 0" ] ||
  { echo "FAIL: the panel shows before the tag ($(rows "$work/before.png"))"; fail=1; }
[ "$(rows "$work/away.png")" = "0 0 0 0 0" ] ||
  { echo "FAIL: the panel stays once the view turns away ($(rows "$work/away.png"))"; fail=1; }
# The rows the panel printed, and the reveal: the distance row first.
listed=$(awk '/^> Corvane.Test.ListTagMarkers/ { on = 1; n = 0; next } on && n < 6 { print; n++ }' "$work/shown" | paste -s -d'|')
[ "$listed" = "marker 6003 state 1 off screen|RIFLEMAN|KAR98 RIFLE||UNAWARE|16 M" ] ||
  [ "$listed" = "marker 6003 state 1 on screen|RIFLEMAN|KAR98 RIFLE||UNAWARE|16 M" ] ||
  { echo "FAIL: the tag's rows ($listed)"; fail=1; }
first5=$(grep -n '^Qel.HUD.Tagging.DisplyingRow5: true' "$work/shown" | head -1 | cut -d: -f1)
first2=$(grep -n '^Qel.HUD.Tagging.DisplyingRow2: true' "$work/shown" | head -1 | cut -d: -f1)
[ -n "$first5" ] && [ -n "$first2" ] && [ "$first5" -lt "$first2" ] ||
  { echo "FAIL: the distance row is not revealed first (lines ${first5:-none}, ${first2:-none})"; fail=1; }
need '^Qel.HUD.Tagging.LookingAtTag: true' "$work/shown" "the binoculars do not look at the tag"
grep '^Qel.HUD.Tagging.LookingAtTag' "$work/away" | tail -1 | grep -q 'false$' ||
  { echo "FAIL: still looking at the tag once the view turned away"; fail=1; }
grep '^markers ' "$work/away" | tail -1 | grep -q '^markers 1$' || { echo "FAIL: the marker ended with the look"; fail=1; }
grep -E '^(Qel|marker|markers|RIFLEMAN|KAR98)' "$work/away" >"$work/lines_a"
grep -E '^(Qel|marker|markers|RIFLEMAN|KAR98)' "$work/again" >"$work/lines_b"
cmp -s "$work/lines_a" "$work/lines_b" || { echo "FAIL: two runs differ"; paste "$work/lines_a" "$work/lines_b"; fail=1; }
[ $fail -eq 0 ] && echo "tag panel: the binoculars on a tagged soldier fill in his rows, the distance first; looking away empties it"
exit $fail
