#!/usr/bin/env bash
# End-to-end run of a vehicle tag's information panel on the sample level:
# the program ($1) on the sample game root made by the sample-data generator
# ($2), its frames probed by the PNG probe ($3). The player is put 24 m
# south of the tank 7801, looking at it, tags it (the test hook) and holds
# the binoculars up on it (B): the "Binoculars" page's panel shows the tank's
# fifth row, its crew's awareness, which is the alert state of its commander
# 7802 (its one rider): "UNAWARE" while all is quiet, "SEARCHING" once the
# player has made a gunfire noise that the commander hears. With the
# commander dead the tank has no crew and the row is empty. The tank's name,
# count and weapon rows print nothing (its definition keeps no texts for
# them), so the first four rows stay dark. Two quiet runs print the same.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hud_vehicle_tag
script() {  # script LINE: the play, with LINE (a console line, or none) before the tag
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the level loads and plays"
  printf 'Corvane.Test.PlaceCharacter 6002 16 0 6 0\n'
  wait_lines 20 "the player stands south of the tank"
  if [ -n "$1" ]; then printf '%s\n' "$1"; else wait_lines 1 "quiet"; fi
  printf 'Corvane.Test.TagCharacter 7801\n'
  wait_lines 80 "the binoculars come up on the tank"
  printf 'Corvane.Test.ListTagMarkers\nQel.HUD.Tagging.LookingAtTag\n'
  wait_lines 10 "the panel shows"
}
script "" >"$work/quiet.txt"
script "Corvane.Test.MakeNoise 6002 2 50" >"$work/noise.txt"
script "Corvane.Test.KillCharacter 7802" >"$work/nocrew.txt"
# B held from frame 640 (the tag is at 621), past the run's end.
printf '640 key down 0x42\n760 key up 0x42\n' >"$work/keys.txt"
play() {
  "$exe" -novid -fixedstep -frames=745 -exec="$work/$1.txt" -input="$work/keys.txt" -shot="$work/$2.png" \
    >"$work/$2" 2>&1 || { echo "FAIL: run $2 exit code"; tail -20 "$work/$2"; fail=1; }
}
play quiet quiet
play quiet again
play noise noise
play nocrew nocrew
# The panel's rows (1920 x 1080 frame, 60 pixels a row from y 60): the lit
# pixels of each.
rows() {
  local out="" i
  for i in 0 1 2 3 4; do
    out="$out $("$probe" "$1" 1560 $((60 + 60 * i)) 1905 $((120 + 60 * i)) | awk '{ print $3 }')"
  done
  echo $out
}
# The rows the tag printed (after its marker's line), joined by "|".
listed() { awk '/^> Corvane.Test.ListTagMarkers/ { on = 1; next } on && /^markers / { exit } on { print }' "$1" | paste -s -d'|'; }
for r in quiet noise; do
  need '^Qel.HUD.Tagging.LookingAtTag: true' "$work/$r" "$r: the binoculars do not look at the tank's tag"
  read -r a b c d e <<<"$(rows "$work/$r.png")"
  [ "$a" -eq 0 ] && [ "$b" -eq 0 ] && [ "$c" -eq 0 ] && [ "$d" -eq 0 ] && [ "$e" -gt 150 ] ||
    { echo "FAIL: $r: the tank's panel rows ($(rows "$work/$r.png"))"; fail=1; }
done
[ "$(listed "$work/quiet")" = "marker 7801 state 1 on screen|UNAWARE|29 M" ] ||
  { echo "FAIL: the quiet tank's rows ($(listed "$work/quiet"))"; fail=1; }
need '^Corvane.Test.MakeNoise: kind 2 ' "$work/noise" "the noise was not made"
[ "$(listed "$work/noise")" = "marker 7801 state 1 on screen|SEARCHING|29 M" ] ||
  { echo "FAIL: the crew does not search after the noise ($(listed "$work/noise"))"; fail=1; }
[ "$(rows "$work/quiet.png" | cut -d' ' -f5)" != "$(rows "$work/noise.png" | cut -d' ' -f5)" ] ||
  { echo "FAIL: the awareness row reads alike before and after the noise"; fail=1; }
need '^Corvane.Test.KillCharacter' "$work/nocrew" "the commander was not killed"
[ "$(listed "$work/nocrew")" = "marker 7801 state 1 on screen|29 M" ] ||
  { echo "FAIL: the tank without a crew ($(listed "$work/nocrew"))"; fail=1; }
[ "$(rows "$work/nocrew.png")" = "0 0 0 0 0" ] ||
  { echo "FAIL: the crewless tank's panel shows ($(rows "$work/nocrew.png"))"; fail=1; }
grep -E '^(Qel|marker|markers|UNAWARE)' "$work/quiet" >"$work/lines_a"
grep -E '^(Qel|marker|markers|UNAWARE)' "$work/again" >"$work/lines_b"
cmp -s "$work/lines_a" "$work/lines_b" || { echo "FAIL: two runs differ"; paste "$work/lines_a" "$work/lines_b"; fail=1; }
[ $fail -eq 0 ] && echo "vehicle tag: the tank's panel shows its crew's awareness, unaware, searching, none without a crew"
exit $fail
