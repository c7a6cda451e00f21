#!/usr/bin/env bash
# End-to-end run of the player's weapons from a pad on the sample level:
# the program ($1) on the sample game root made by the sample-data generator
# ($2), its frames probed by the PNG probe ($3). The right trigger fires the
# rifle; X tops its magazine up from the reserve and the trigger fires
# again; Y, held for a few frames, steps once to the next weapon, the
# pistol, which the trigger fires. The HUD's reserve count falls with the
# reload, and its selection wheel shows the step: the pistol's place lit,
# the rifle's dark. The same run twice prints
# the same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" padweapons
{
  printf 'Corvane.TraceCombat 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 61 "the level loads"
  wait_lines 150 "the block of the spawn runs out"
  # The soldiers (and the one spawned) stand far off, beyond the reach of
  # the shots' noise: this run is the player's weapons alone.
  for who in 6000 6001 6003 10000001; do printf 'Corvane.Test.PlaceCharacter %s 0 0 300 0\n' "$who"; done
  wait_lines 360 "a shot, the reload, a shot, the next weapon, a shot"
} >"$work/run.txt"
cat >"$work/pad.txt" <<'PAD'
# turn right towards the wall beside the body; a trigger pull, X, a pull,
# Y held for six frames, a pull
600 pad 0 connect
600 mouse move 300 0
602 mouse move 300 0
620 pad 0 trigger right 1
624 pad 0 trigger right 0
730 pad 0 button 0x4000 down
734 pad 0 button 0x4000 up
830 pad 0 trigger right 1
834 pad 0 trigger right 0
900 pad 0 button 0x8000 down
906 pad 0 button 0x8000 up
960 pad 0 trigger right 1
964 pad 0 trigger right 0
PAD
run() {  # output, frames, [shot]
  "$exe" -novid -fixedstep -frames="$2" -exec="$work/run.txt" -input="$work/pad.txt" ${3:+-shot="$3"} >"$1" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$1"; fail=1; }
}
# The player's weapon events in their order: each shot (weapon and rounds
# left), each empty click, each reload (rounds and reserve).
events() {
  sed -n 's/^Corvane.TraceCombat: shot by 6002 weapon \([0-9a-f]*\) .*, \([0-9]*\) rounds left$/shot \1 \2/p
          s/^Corvane.TraceCombat: empty click by 6002 weapon \([0-9a-f]*\)$/click \1/p
          s/^Corvane.TraceCombat: reload by 6002 weapon \([0-9a-f]*\), \(.*\)$/reload \1 \2/p' "$1" | tr '\n' ';'
}
rifle=06119dfb pistol=0001aad5
want="shot $rifle 4;reload $rifle 5 rounds, 29 in reserve;shot $rifle 4;shot $pistol 7;"
run "$work/one" 1000
need "Game flow: mode 1 (in game)" "$work/one" "the level was not started"
got="$(events "$work/one")"
[ "$got" = "$want" ] || { echo "FAIL: the weapon events"; echo " want: $want"; echo " got:  $got"; fail=1; }
run "$work/two" 1000
lines() { grep '^Corvane\.' "$1"; }
diff <(lines "$work/one") <(lines "$work/two") >/dev/null ||
  { echo "FAIL: the same run printed other lines"; diff <(lines "$work/one") <(lines "$work/two"); fail=1; }
# The HUD's ammunition at the top right (1920 x 1080): the magazine's
# rounds over the reserve. X turns the reserve's last digit from the 0 of
# 030 into the 9 of 029 (a white glyph of fewer pixels over the sky: the
# cell's mean darker); later frames that show 029 read the same.
run "$work/shot" 720 "$work/shot.png"
run "$work/reloaded" 800 "$work/reloaded.png"
run "$work/step" 915 "$work/step.png"
digit() { "$probe" "$1" 1704 200 1724 228 mean | cut -d' ' -f3; }
[ $(($(digit "$work/shot.png") - $(digit "$work/reloaded.png"))) -ge 3 ] ||
  { echo "FAIL: the HUD's reserve did not fall with the reload ($(digit "$work/shot.png") then $(digit "$work/reloaded.png"))"; fail=1; }
[ "$(digit "$work/reloaded.png")" = "$(digit "$work/step.png")" ] ||
  { echo "FAIL: the HUD's reserve changed without a reload"; fail=1; }
# The wheel just after Y (the page's 1280 x 720 at 1.5): the mean of each
# place's square; a lit place is yellow (0xFFFFD000). Before Y, no place is
# lit.
place() { "$probe" "$1" 66 $((453 + 75 * $2)) 114 $((507 + 75 * $2)) mean | cut -d' ' -f3-; }
lit() { read -r r g b <<<"$1"; [ "$r" -ge 240 ] && [ "$g" -ge 200 ] && [ "$b" -le 60 ]; }
lit "$(place "$work/step.png" 1)" || { echo "FAIL: the pistol's place is not lit: $(place "$work/step.png" 1)"; fail=1; }
for k in 0 2; do
  ! lit "$(place "$work/step.png" $k)" || { echo "FAIL: the wheel's place $k is lit after Y"; fail=1; }
done
for k in 0 1 2; do
  ! lit "$(place "$work/reloaded.png" $k)" || { echo "FAIL: the wheel's place $k is lit before Y"; fail=1; }
done
[ $fail -eq 0 ] && echo "pad weapons: the trigger fires, X reloads (the HUD's reserve falls), Y steps to the pistol and the wheel lights its place"
exit $fail
