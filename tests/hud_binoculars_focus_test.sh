#!/usr/bin/env bash
# End-to-end run of the binoculars' focus on the sample level: the program
# ($1) on the sample game root made by the sample-data generator ($2), its
# frames probed by the PNG probe ($3). The player holds B (frame 640): the
# "Binoculars" page opens and sets the distances of its depth-of-field
# preset ("binoculars focus", named by the "Player" blueprint's binoculars
# tuning: sharp to 25 m, blurred from 45 m, plus the body's two focus
# offsets, 0 here) and switches it on. With the full-screen pass trace on,
# every frame through the binoculars draws the depth of field, and none
# before them. In a frame two seconds later the soldier 12 m ahead keeps a
# sharp edge against the sky (from one pixel column to the next it steps by
# more than a third of the way from black to the sky's grey), while the far
# scenery's edge beside him creeps over many columns (no step above 30
# hundredths: without the depth of field it would step at once). Two runs
# draw the same frame.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hud_binoculars_focus
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 100 "the level loads"
  # The soldier stands 12 m ahead with his back to the player, who is
  # behind him and out of his sight: he stays where he is, and no shot's
  # flash or tracer crosses the frame.
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6001
  printf 'Corvane.Test.PlaceCharacter 6003 0 0 12 0\n'
  wait_lines 103 "the level plays"
  printf 'Render.FSFX.Trace 1\n'
  wait_lines 150 "the binoculars come up and settle"
  printf 'Player.LookingThroughBins\n'
  wait_lines 2 "the frame"
} >"$work/play.txt"
printf '640 key down 0x42\n' >"$work/keys.txt"
n=$(wc -l <"$work/play.txt")
for r in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames="$n" -exec="$work/play.txt" -input="$work/keys.txt" \
    -shot="$work/$r.png") >"$work/$r" 2>&1 || { echo "FAIL: run $r exit code"; tail -20 "$work/$r"; fail=1; }
done
need '^Player.LookingThroughBins: true$' "$work/a" "the binoculars page is not open"
first=$(grep -m1 '^FSFX: frame [0-9]* gaussian depth of field$' "$work/a" | awk '{ print $3 }')
[ -n "$first" ] && [ "$first" -ge 640 ] && [ "$first" -le 645 ] ||
  { echo "FAIL: the depth of field starts at frame '${first}', not with the binoculars"; fail=1; }
drawn=$(grep -c '^FSFX: frame [0-9]* gaussian depth of field$' "$work/a")
[ "$drawn" -ge $((n - first - 1)) ] || { echo "FAIL: the depth of field drawn in $drawn frames only"; fail=1; }
# How hard an edge in a row band is: the largest change of brightness
# from one 1-pixel column to the next between X0 and X1, in hundredths of
# the band's whole range (a sharp edge steps by half of it at once, a
# blurred one creeps over many columns).
edge() {  # FILE X0 X1 Y0 Y1
  local x v lo hi last="" step=0 values=()
  for x in $(seq "$2" "$3"); do
    values+=("$("$probe" "$1" "$x" "$4" $((x + 1)) "$5" mean | awk '{ print $3 + $4 + $5 }')")
  done
  lo=${values[0]} hi=${values[0]}
  for v in "${values[@]}"; do
    [ "$v" -lt "$lo" ] && lo=$v
    [ "$v" -gt "$hi" ] && hi=$v
    if [ -n "$last" ]; then
      [ $((v - last)) -gt "$step" ] && step=$((v - last))
      [ $((last - v)) -gt "$step" ] && step=$((last - v))
    fi
    last=$v
  done
  [ "$hi" -gt "$lo" ] && echo $((step * 100 / (hi - lo))) || echo 0
}
# The right side of the soldier's head against the sky, and the far
# scenery's edge against the sand to the right of him.
near=$(edge "$work/a.png" 930 1040 540 560)
far=$(edge "$work/a.png" 1100 1260 750 770)
[ "$near" -ge 35 ] || { echo "FAIL: the soldier 12 m ahead is blurred (his edge steps by $near/100)"; fail=1; }
[ "$far" -le 30 ] || { echo "FAIL: the far scenery is sharp (its edge steps by $far/100)"; fail=1; }
cmp -s "$work/a.png" "$work/b.png" || { echo "FAIL: two runs draw different frames"; fail=1; }
[ $fail -eq 0 ] && echo "hud binoculars focus: sharp on the soldier, the far scenery blurred (edges stepping by $near and $far hundredths)"
exit $fail
