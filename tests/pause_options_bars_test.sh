#!/usr/bin/env bash
# The options' bars in a level: the program ($1) on the sample game root
# made by the sample-data generator ($2), its frames probed by the PNG
# probe ($3). In the yard Escape pauses, Up and Return open the pause
# page's OPTIONS (the flat options root over the game), Down and Return its
# AUDIO page: under the EFFECTS and MUSIC sliders their bars show the
# volumes' share of their range (both full), cut from the bars' picture,
# which the level loads with the options pages. Left lowers the effects by
# a tenth: the effects bar loses its last tenth, its first nine stay, and
# the music bar is as it was. Two runs, cut before and after the Left.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" pausebars
{
  echo "GUIMenu.Trace 1"
  wait_lines 396 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the level loads and plays"
} >"$work/play.txt"
keys() {
  while [ $# -ge 2 ]; do
    printf '%s key down %s\n%s key up %s\n' "$1" "$2" $(($1 + 2)) "$2"
    shift 2
  done
}
esc=0x1B down=0x28 up=0x26 left=0x25 enter=0x0D
keys 640 $esc 660 $up 680 $enter 700 $down 720 $enter >"$work/before.txt"
keys 640 $esc 660 $up 680 $enter 700 $down 720 $enter 760 $left >"$work/after.txt"
for run in "before 755" "after 790"; do
  read -r name frames <<<"$run"
  (cd "$work" && "$exe" -novid -fixedstep -frames="$frames" -exec="$work/play.txt" -input="$work/$name.txt" \
    -shot="$work/$name.png") >"$work/$name" 2>&1 || { echo "FAIL: exit code of the $name run"; cat "$work/$name"; fail=1; }
done
need "^GUIMenu: page 2dadc0ea opened" "$work/before" "the flat audio page did not open"
# The bars span 720 to 1120 design units (x 1.5: pixels 1080 to 1680) at 150
# to 170 (effects) and 250 to 270 (music); their fill's right half is green
# over blue. A spot is lit with it, or shows the panel.
spot() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | cut -d' ' -f3-5; }
lit() {
  read -r r g b <<<"$1"
  [ "${r:-255}" -lt 40 ] && [ "${g:-0}" -gt 100 ] && [ "${b:-0}" -gt 100 ]
}
fill() { spot "$1" 1100 230 1600 250; }
last() { spot "$1" 1625 $2 1675 $(($2 + 20)); }
lit "$(last "$work/before.png" 230)" || { echo "FAIL: the full effects bar is not drawn ($(last "$work/before.png" 230))"; fail=1; }
lit "$(last "$work/before.png" 380)" || { echo "FAIL: the full music bar is not drawn ($(last "$work/before.png" 380))"; fail=1; }
lit "$(last "$work/after.png" 230)" && { echo "FAIL: Left did not shorten the effects bar"; fail=1; }
lit "$(last "$work/after.png" 380)" || { echo "FAIL: the music bar changed with the effects"; fail=1; }
[ "$(fill "$work/before.png")" = "$(fill "$work/after.png")" ] ||
  { echo "FAIL: the effects bar's first nine tenths changed ($(fill "$work/before.png"), $(fill "$work/after.png"))"; fail=1; }
read -r r g b <<<"$(fill "$work/after.png")"
[ "${r:-0}" -gt 100 ] && [ "${g:-0}" -gt 100 ] ||
  { echo "FAIL: the effects bar's start is not its picture's red and yellow ($r $g $b)"; fail=1; }
[ $fail -eq 0 ] && echo "pause options bars: both bars drawn in the level, the effects bar shortened by Left"
exit $fail
