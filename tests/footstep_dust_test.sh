#!/usr/bin/env bash
# End-to-end run of the footsteps' dust: the program ($1) on the sample game
# root made by the sample-data generator ($2) plays the sample level with the
# effects' frame trace on. The player looks down at his feet (the pad's
# right stick) and walks up the yard (its left stick): each foot-fall of his
# walk clip (its footstep markers, the animation controller's own event
# bits 0 and 1) plays the body's footstep effect, a puff of pale sand at his
# feet, one about every half second while he walks and none while he stands
# (a second run, the same look without the walk). The picture of frame 634
# ($3 probes it) shows the pale puff round his boots where the standing
# run's shows his dark body and the sand. The same script twice plays the
# same puffs.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" footstep-dust
{
  printf 'Render.Effects.TraceFrames 1\n'
  wait_lines 397 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  # The HUD's awareness ring lies round his feet: off, so the probe sees the
  # sand and the dust.
  wait_lines 120 "the level plays"
  printf 'Qel.HUD.DisplayAwarenessMeter 0\n'
} >"$work/play.txt"
# The level plays from frame 405 and fades in; the look goes down from 540
# and stays there; the walk starts at 600.
printf '540 pad 0 stick right 0 1.0\n600 pad 0 stick left 0 1\n610 pad 0 stick right 0 0\n' >"$work/walk.txt"
printf '540 pad 0 stick right 0 1.0\n610 pad 0 stick right 0 0\n' >"$work/stand.txt"
run() {
  "$exe" -novid -fixedstep -frames="$3" -winsize=640,360 -exec="$work/play.txt" -input="$work/$2.txt" \
    -shot="$work/$1.png" >"$work/$1" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: exit code of run $1"; tail -20 "$work/$1"; fail=1; }
}
puffs() { grep -c '^Effects: effect [0-9]* of 6002 "sample footstep dust" state 0 time 0.000 ' "$work/$1"; }
run walk walk 634
run stand stand 634
run long walk 760
run again walk 760
[ "$(puffs walk)" -ge 1 ] || { echo "FAIL: no dust at the walking player's feet"; fail=1; }
[ "$(puffs stand)" = 0 ] || { echo "FAIL: dust at the feet of the player standing still"; fail=1; }
# 160 frames of walking (2.7 s): a puff for each foot-fall.
n=$(puffs long)
[ "$n" -ge 3 ] && [ "$n" -le 10 ] || { echo "FAIL: $n puffs in 2.7 s of walking"; fail=1; }
diff <(grep "footstep dust" "$work/long") <(grep "footstep dust" "$work/again") >/dev/null ||
  { echo "FAIL: the same walk played other puffs"; fail=1; }
# What he sees: at the boot that came down last, at the foot of the
# picture, the pale sand of the puff (bright, its blue well above the
# yard's) where the standing run shows his dark body and the sand.
walk=$("$probe" "$work/walk.png" 245 300 290 330 mean | cut -d' ' -f3-)
stand=$("$probe" "$work/stand.png" 245 300 290 330 mean | cut -d' ' -f3-)
awk -v w="$walk" -v s="$stand" 'BEGIN { split(w, a, " "); split(s, b, " ")
  exit !(a[3] > 90 && a[3] - b[3] > 30 && a[1] - b[1] > 25) }' ||
  { echo "FAIL: no pale dust at the walking player's feet (walking $walk, standing $stand)"; fail=1; }
exit $fail
