#!/usr/bin/env bash
# End-to-end runs of the mixer: the program ($1) on the sample game root made
# by the sample-data generator ($2) plays the sample level and writes what
# the sound device played as a WAV (-wav). The sample mixer puts the rifle's
# shot in the "weapons" category and the crate's landing in "props"; the
# landing carries the timed snapshot "crate impact", which for two seconds
# halves the weapons' volume until the default snapshot brings it back. The
# player fires twice: at frame 620, inside those two seconds, and at frame
# 700, after them; the first shot is heard at about half the second's
# level. "Mute" before the level starts, or "-mute" on the command line,
# writes a silent WAV of the same length; "Mute" twice prints "Mute on"
# then "Mute off" and writes the same bytes as a run without it; "Mute"
# while a shot plays cuts it off (the yard's reverb rings out what it had
# heard). Every run twice gives the same bytes.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" mix
# The loudest sample of frames [first, first + count) of a WAV (800 sample
# frames of 4 bytes a frame at 60 frames a second), and how many pass 64.
probe() {
  od -An -td2 -v -j $((44 + $2 * 3200)) -N $(($3 * 3200)) "$1" |
    awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v; if (v > 64) n++ } } END { print m + 0, n + 0 }'
}
# The level's -exec file; the two arguments are the lines that run before
# the level starts.
level() {
  printf 'Sound.Trace 1\n'
  wait_lines 398 "start-up waits"
  printf '%s\n%s\n' "$1" "$2"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 211 "the level loads and the spawn's block runs out"
}
level '\\ no mute' '\\ no mute' >"$work/base.txt"
level Mute Mute >"$work/twice.txt"
level Mute '\\ muted' >"$work/muted.txt"
{ cat "$work/base.txt"; wait_lines 10 "the first shot plays"; printf 'Mute\n'; } >"$work/midway.txt"
printf '620 mouse button left down\n622 mouse button left up\n700 mouse button left down\n702 mouse button left up\n' \
  >"$work/keys.txt"
run() {  # name, exec file, extra options
  (cd "$work" && "$exe" -novid -fixedstep -frames=860 -exec="$work/$2" -input="$work/keys.txt" ${3:-} \
    -wav="$1.wav") >"$work/out_$1" 2>&1 || { echo "FAIL: exit code of the run $1"; tail -5 "$work/out_$1"; fail=1; }
}
run base1 base.txt
run base2 base.txt
run twice twice.txt
run muted1 muted.txt
run muted2 muted.txt
run option1 base.txt -mute
run option2 base.txt -mute
run midway midway.txt

need "^Sound.Trace: voice [0-9]* plays 0x81D7BE40" "$work/out_base1" "no voice of the crate's landing"
need "^Sound.Trace: mix snapshot 0x58601043 in entry 1" "$work/out_base1" "the landing's snapshot did not start"
need "^Sound.Trace: mix snapshot 0x58601043 left entry 1" "$work/out_base1" "the landing's snapshot did not end"
read -r land _ <<<"$(probe "$work/base1.wav" 520 30)"
[ "$land" -gt 3000 ] || { echo "FAIL: the crate's landing is not heard (peak $land)"; fail=1; }
read -r first _ <<<"$(probe "$work/base1.wav" 605 40)"
read -r second _ <<<"$(probe "$work/base1.wav" 685 40)"
[ "$second" -gt 3000 ] || { echo "FAIL: the second shot is not heard (peak $second)"; fail=1; }
# The muffled shot: about half the level of the free one (the shots'
# pitches differ a little).
[ $((first * 100)) -gt $((second * 35)) ] && [ $((first * 100)) -lt $((second * 65)) ] ||
  { echo "FAIL: the shot inside the snapshot peaks at $first against $second"; fail=1; }
cmp -s "$work/base1.wav" "$work/base2.wav" || { echo "FAIL: two runs wrote different sound"; fail=1; }

# "Mute" twice: on, then off, and the sound as without it.
grep '^Mute o' "$work/out_twice" >"$work/mute_lines"
printf 'Mute on\nMute off\n' | cmp -s - "$work/mute_lines" ||
  { echo "FAIL: Mute twice printed"; cat "$work/mute_lines"; fail=1; }
cmp -s "$work/base1.wav" "$work/twice.wav" || { echo "FAIL: Mute twice changed the sound"; fail=1; }

# Muted by "Mute" or by "-mute": the level plays, the WAV is as long and
# silent.
frames=$(sed -n 's/^Audio: sound written to .* (\([0-9]*\) frames)$/\1/p' "$work/out_base1")
need "^Mute on" "$work/out_muted1" "Mute did not print Mute on"
for run in muted1 option1; do
  need "^Sound.Trace: voice [0-9]* plays 0xE1A693C4" "$work/out_$run" "no shot under the mute ($run)"
  need "^Audio: sound written to $work/$run.wav ($frames frames)" "$work/out_$run" "a WAV of another length ($run)"
  read -r peak _ <<<"$(probe "$work/$run.wav" 0 850)"
  [ "$peak" -eq 0 ] || { echo "FAIL: sound under the mute ($run, peak $peak)"; fail=1; }
done
# "Mute" while the first shot plays cuts it off and silences the second.
read -r peak _ <<<"$(probe "$work/midway.wav" 616 6)"
[ "$peak" -gt 3000 ] || { echo "FAIL: the shot before the mute is not heard (peak $peak)"; fail=1; }
# Only the yard's reverb rings on, quietly, with what it heard before the
# mute, and dies away within its tail (twice the decay time, 2.4 s).
read -r peak _ <<<"$(probe "$work/midway.wav" 628 150)"
[ "$peak" -lt 1500 ] || { echo "FAIL: sound after the mute (peak $peak)"; fail=1; }
read -r peak _ <<<"$(probe "$work/midway.wav" 790 68)"
[ "$peak" -eq 0 ] || { echo "FAIL: sound after the reverb's tail (peak $peak)"; fail=1; }
cmp -s "$work/muted1.wav" "$work/muted2.wav" || { echo "FAIL: two muted runs wrote different sound"; fail=1; }
cmp -s "$work/option1.wav" "$work/option2.wav" || { echo "FAIL: two -mute runs wrote different sound"; fail=1; }
exit $fail
