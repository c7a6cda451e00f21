#!/usr/bin/env bash
# End-to-end run of the soldiers' appearance and voices: the program ($1) on
# the sample game root made by the sample-data generator ($2) starts the
# sample level under "Corvane.TraceCharacters". Each soldier shows the body
# skin of its body set "BodySet_Sample" (its squad mod 2: 0 for the yard
# soldiers of squad 7502, 1 for soldiers without a squad, 999), the head of
# "HeadSet_Sample" that its entity id picks
# (id mod 3) and the dialogue set of "SampleVoices" that its id picks
# (id mod 3); the player's Character has neither.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/../../../tests/sample_run_support.sh" appearance
{
  printf 'Corvane.TraceCharacters 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 "the level loads"
} >"$work/play.txt"
"$exe" -novid -fixedstep -frames=470 -exec="$work/play.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; cat "$work/play"; fail=1; }
# The name hashes of the sample data's texts.
body0=2c591908                                     # sample_body_0
body1=2c591909                                     # sample_body_1
heads=(360795c6 360795c7 360795c8)                 # sample_head_0 .. 2
dialogues=(c8d1a962 c8d1a963 c8d1a964)             # Dialogue_Sample_0 .. 2
for id in 6000 6001 6003 7602 7603 7604 7605 7802; do
  body=$body1
  case $id in 6000 | 6001 | 6003) body=$body0 ;; esac
  need "Corvane.TraceCharacters: character $id body skin $body head ${heads[$((id % 3))]} dialogue set ${dialogues[$((id % 3))]}$" \
    "$work/play" "soldier $id does not show its body set's parts and its dialogue set"
done
need "Corvane.TraceCharacters: character 6002 body skin 00000000 head 00000000 dialogue set 00000000$" "$work/play" \
  "the player's Character shows a soldier's parts"
exit $fail
