#!/usr/bin/env bash
# End-to-end runs of the footprints: the program ($1) on the sample game root
# made by the sample-data generator ($2) plays the sample level at 640 x 360
# (-shot frames, $3 reads the pixels) with the characters' trace on. The
# player, put at 4 0 18 facing up the yard (kept alive, so that the
# soldiers' fire does not end the run), runs up it on the W key for 3 s;
# then he is put 1.5 m behind where he set off, looking up his track. Each of his foot-falls
# after the first of each foot leaves a print on the sand (the ground takes
# prints and keeps the feet leaving them), one foot after the other, at the
# foot (0.11 m to its side of his line) and 2 m apart along it. The picture
# shows each print dark on the sand where it projects (through the
# view-projection the world-mesh trace prints), where the same frame of a
# run without the walk shows the sand, and the sand 0.4 m to the print's
# side (away from his body on the picture) is not dark. The soldiers running for cover leave prints too;
# they are killed before the picture, so that no tracer crosses it.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" footprints
{
  printf 'Corvane.TraceCharacters 1\nRender.WorldMesh.Trace 1\n'
  wait_lines 397 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  # The HUD's awareness ring lies round his feet: off, so the picture shows
  # the sand.
  wait_lines 120 "the level plays"
  printf 'Qel.HUD.DisplayAwarenessMeter 0\nCorvane.Test.PlaceCharacter 6002 4 0 18 0\n'
  for i in $(seq 1 20); do printf 'Corvane.Test.KeepAlive 6002\n'; wait_lines 29 "the walk"; done
  # The soldiers' prints are down by now; dead, they fire no more rounds
  # whose tracers would cross the picture over his prints.
  printf 'Corvane.Test.KillCharacter 6000\nCorvane.Test.KillCharacter 6001\nCorvane.Test.KillCharacter 6003\n'
  printf 'Corvane.Test.PlaceCharacter 6002 4 0 16.5 0\n'
} >"$work/play.txt"
printf '700 key down 87\n880 key up 87\n' >"$work/walk.txt"
: >"$work/still.txt"
run() {
  "$exe" -novid -fixedstep -frames=1150 -winsize=640,360 -exec="$work/play.txt" -input="$work/$1.txt" \
    -shot="$work/$1.png" >"$work/$1" 2>&1 || { echo "FAIL: $1: run exit code"; tail -20 "$work/$1"; fail=1; }
}
run walk
run still

grep '^Corvane.TraceCharacters: body 6002 foot ' "$work/walk" >"$work/prints"
sed -E 's/.* foot ([01]) print at \(([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\) (.*)$/\1 \2 \3 \4 \5/' "$work/prints" | awk '
  {
    if ($5 != "placed") { print "FAIL: a print refused: " $0; bad = 1 }
    side = $2 - 4
    if (side * side < 0.09 * 0.09 || side * side > 0.13 * 0.13 || (side < 0) != ($1 == 0)) {
      print "FAIL: a print away from its foot: " $0; bad = 1 }
    if (n > 0 && ($1 == foot || $4 - z < 1.5 || $4 - z > 2.5)) { print "FAIL: prints out of step: " $0; bad = 1 }
    foot = $1; z = $4; n++
  }
  END { if (n < 3) { print "FAIL: " n + 0 " prints of the run"; bad = 1 } exit bad }' || { cat "$work/prints"; fail=1; }
[ -s "$work/prints" ] || exit 1
grep -q '^Corvane.TraceCharacters: body 600[0-3] foot [01] print at .* placed$' "$work/walk" ||
  { echo "FAIL: the soldiers left no prints"; fail=1; }
! grep -q '^Corvane.TraceCharacters: body 6002 foot ' "$work/still" || { echo "FAIL: prints of a player who stood"; fail=1; }

view="$(grep '^WorldMesh: render 640 x 360, view-projection' "$work/walk" | tail -1 | sed 's/.*view-projection //')"
[ "$(echo "$view" | wc -w)" -eq 16 ] || { echo "FAIL: no view-projection traced"; exit 1; }
# project X Z: the pixel of the ground point.
project() {
  echo "$view $1 0 $2" | awk '{
    for (i = 1; i <= 16; i++) m[i] = $i
    for (j = 0; j < 4; j++) c[j] = $17 * m[1 + j] + $18 * m[5 + j] + $19 * m[9 + j] + m[13 + j]
    printf "%d %d\n", (c[0] / c[3] * 0.5 + 0.5) * 640, (0.5 - c[1] / c[3] * 0.5) * 360 }'
}
# darkest FILE X Y: the darkest green of the 3 x 3 pixels round the pixel.
darkest() {
  local d=255 x y g
  for ((y = $3 - 1; y <= $3 + 1; y++)); do
    for ((x = $2 - 1; x <= $2 + 1; x++)); do
      g=$("$probe" "$1" "$x" "$y" $((x + 1)) $((y + 1)) mean | cut -d' ' -f4)
      [ "$g" -lt "$d" ] && d=$g
    done
  done
  echo "$d"
}
dark=0
while read -r foot x y z result; do
  read -r px py < <(project "$x" "$z")
  read -r sx sy < <(project "$(echo "$x" | awk '{ print $1 + 0.4 }')" "$z")
  on=$(darkest "$work/walk.png" "$px" "$py") sand=$(darkest "$work/still.png" "$px" "$py")
  beside=$(darkest "$work/walk.png" "$sx" "$sy")
  echo "print of foot $foot at $x $z (pixel $px $py): green $on, $sand without the walk, $beside beside it"
  [ "$on" -lt $((sand - 30)) ] && dark=$((dark + 1))
  [ "$beside" -ge $((sand - 30)) ] || { echo "FAIL: the sand beside the print at $x $z is dark"; fail=1; }
done < <(sed -E 's/.* foot ([01]) print at \(([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\) (.*)$/\1 \2 \3 \4 \5/' "$work/prints")
[ "$dark" -ge 3 ] || { echo "FAIL: $dark prints seen dark on the sand"; fail=1; }
exit $fail
