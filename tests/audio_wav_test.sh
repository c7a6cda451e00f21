#!/usr/bin/env bash
# End-to-end runs of -wav: the program ($1) on the sample game root made by
# the sample-data generator ($2) plays its fixed-step frames and writes what
# the sound device played as a 16-bit PCM WAV at the close. The sound
# system's start-up brings the device up (48000 Hz stereo), so every frame
# renders its step of sound; with "-nosound" no device starts and the file
# holds the header of no frames. Two runs write the same bytes; bad -wav
# names stop the run before it starts (exit 2). In the sample level the
# player's rifle shot is heard.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" wav
u16() { od -An -tu2 -j"$2" -N2 "$1" | tr -d ' '; }
u32() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=30 -wav="$run.wav") >"$work/out_$run" 2>"$work/err_$run"
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of run $run"; cat "$work/out_$run" "$work/err_$run"; fail=1; }
  need "^Audio: sound written to $work/$run.wav ([1-9][0-9]* frames)" "$work/out_$run" "no line of the written sound ($run)"
done
(cd "$work" && "$exe" -novid -nosound -fixedstep -frames=30 -wav=silent.wav) >"$work/out_n" 2>&1 ||
  { echo "FAIL: exit code of the -nosound run"; fail=1; }
need "^Audio: sound written to $work/silent.wav (0 frames)" "$work/out_n" "-nosound wrote frames"
[ "$(stat -c %s "$work/silent.wav")" = 44 ] || { echo "FAIL: -nosound file size $(stat -c %s "$work/silent.wav")"; fail=1; }
f="$work/a.wav"
[ -f "$f" ] || { echo "FAIL: no WAV written"; exit 1; }
[ "$(head -c 4 "$f")" = "RIFF" ] || { echo "FAIL: not a RIFF file"; fail=1; }
[ "$(dd if="$f" bs=1 skip=8 count=8 2>/dev/null)" = "WAVEfmt " ] || { echo "FAIL: no WAVE form or fmt chunk"; fail=1; }
frames=$(sed -n 's/^Audio: sound written to .* (\([0-9]*\) frames)$/\1/p' "$work/out_a")
data=$((${frames:-0} * 4))
[ "$data" -gt 0 ] || { echo "FAIL: no frames rendered"; fail=1; }
[ "$(u32 "$f" 4)" = $((data + 36)) ] || { echo "FAIL: RIFF size $(u32 "$f" 4)"; fail=1; }
[ "$(u16 "$f" 20)" = 1 ] || { echo "FAIL: format tag $(u16 "$f" 20)"; fail=1; }
[ "$(u16 "$f" 22)" = 2 ] || { echo "FAIL: channels $(u16 "$f" 22)"; fail=1; }
[ "$(u32 "$f" 24)" = 48000 ] || { echo "FAIL: rate $(u32 "$f" 24)"; fail=1; }
[ "$(u32 "$f" 28)" = 192000 ] || { echo "FAIL: bytes per second $(u32 "$f" 28)"; fail=1; }
[ "$(u16 "$f" 34)" = 16 ] || { echo "FAIL: bits $(u16 "$f" 34)"; fail=1; }
[ "$(dd if="$f" bs=1 skip=36 count=4 2>/dev/null)" = "data" ] || { echo "FAIL: no data chunk"; fail=1; }
[ "$(u32 "$f" 40)" = "$data" ] || { echo "FAIL: data bytes $(u32 "$f" 40)"; fail=1; }
[ "$(stat -c %s "$f")" = $((data + 44)) ] || { echo "FAIL: file size $(stat -c %s "$f")"; fail=1; }
cmp -s "$work/a.wav" "$work/b.wav" || { echo "FAIL: two runs wrote different sound"; fail=1; }
# In the sample level the frame's audio stage runs: the trace names the
# device, or its absence under -nosound.
{
  printf 'Sound.Trace 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/level.txt"
(cd "$work" && "$exe" -novid -fixedstep -frames=600 -exec="$work/level.txt" -wav=level.wav) >"$work/out_l" 2>&1 ||
  { echo "FAIL: exit code of the level run"; tail -5 "$work/out_l"; fail=1; }
need "^Sound.Trace: device 2 channels, 48000 Hz" "$work/out_l" "no trace of the device"
need "^Audio: sound written to $work/level.wav ([1-9][0-9]* frames)" "$work/out_l" "the level run wrote no frames"
(cd "$work" && "$exe" -novid -nosound -fixedstep -frames=600 -exec="$work/level.txt") >"$work/out_ln" 2>&1 ||
  { echo "FAIL: exit code of the -nosound level run"; fail=1; }
need "^Sound.Trace: no device" "$work/out_ln" "no trace of the missing device"
grep -q "^Sound.Trace: device" "$work/out_ln" && { echo "FAIL: -nosound started a device"; fail=1; }
# In the level the dropped crate lands (about frame 528) and the player
# fires the rifle once (frame 720): the trace names the voices, the WAV
# holds only the quiet wind before the landing, sounds with it, holds only
# the quiet wind and music until the shot and sounds with the shot (a frame is 800 sample frames at 60 frames a
# second), the same bytes twice; with "-nosound" no device starts and
# nothing is written.
{
  printf 'Sound.Trace 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 211 "the level loads and the spawn's block runs out"
} >"$work/shot.txt"
printf '720 mouse button left down\n722 mouse button left up\n' >"$work/shot_keys.txt"
# The loudest sample of frames [first, first + count) of a WAV, and how many
# samples pass 64.
probe() {
  od -An -td2 -v -j $((44 + $2 * 3200)) -N $(($3 * 3200)) "$1" |
    awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v; if (v > 64) n++ } } END { print m + 0, n + 0 }'
}
for run in s1 s2; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=800 -exec="$work/shot.txt" -input="$work/shot_keys.txt" \
    -wav="$run.wav") >"$work/out_$run" 2>&1 || { echo "FAIL: exit code of the shot run $run"; fail=1; }
done
need "^Sound.Trace: voice [0-9]* plays 0xE1A693C4" "$work/out_s1" "no voice of the shot"
need "^Sound.Trace: voice [0-9]* plays 0x81D7BE40" "$work/out_s1" "no voice of the crate's landing"
need "^Run summary: 1 shots fired" "$work/out_s1" "the player did not fire"
# From frame 496 the yard's wind fades in, a quiet bed as the music is.
read -r peak loud <<<"$(probe "$work/s1.wav" 0 490)"
[ "$peak" -eq 0 ] || { echo "FAIL: sound before the level (peak $peak)"; fail=1; }
read -r peak loud <<<"$(probe "$work/s1.wav" 490 30)"
[ "$peak" -lt 500 ] || { echo "FAIL: sound before the crate lands (peak $peak)"; fail=1; }
read -r peak loud <<<"$(probe "$work/s1.wav" 520 30)"
[ "$peak" -gt 3000 ] && [ "$loud" -gt 10000 ] || { echo "FAIL: the crate's landing is not heard (peak $peak)"; fail=1; }
# From frame 525 the yard's music plays: a quiet bed, its peak below 2000.
read -r peak loud <<<"$(probe "$work/s1.wav" 560 155)"
[ "$peak" -lt 2000 ] || { echo "FAIL: sound between the landing and the shot (peak $peak)"; fail=1; }
read -r peak loud <<<"$(probe "$work/s1.wav" 715 30)"
[ "$peak" -gt 3000 ] && [ "$loud" -gt 10000 ] || { echo "FAIL: the shot is not heard (peak $peak, $loud loud)"; fail=1; }
read -r peak loud <<<"$(probe "$work/s1.wav" 780 20)"
[ "$peak" -lt 2000 ] || { echo "FAIL: the shot does not die away (peak $peak)"; fail=1; }
cmp -s "$work/s1.wav" "$work/s2.wav" || { echo "FAIL: two shot runs wrote different sound"; fail=1; }
(cd "$work" && "$exe" -novid -nosound -fixedstep -frames=800 -exec="$work/shot.txt" -input="$work/shot_keys.txt" \
  -wav=quiet.wav) >"$work/out_sn" 2>&1 || { echo "FAIL: exit code of the -nosound shot run"; fail=1; }
need "^Run summary: 1 shots fired" "$work/out_sn" "the player did not fire without sound"
need "^Sound.Trace: no device" "$work/out_sn" "-nosound started a device in the shot run"
need "^Audio: sound written to $work/quiet.wav (0 frames)" "$work/out_sn" "-nosound wrote frames of the shot"
ls "$work" | grep -q '\.tmp' && { echo "FAIL: a temporary file was left"; ls "$work"; fail=1; }
"$exe" -help >"$work/help" 2>&1
need "^  -wav=FILE" "$work/help" "no -wav in the help text"
for bad in "-wav=" "-wav=$work/missing/sound.wav" "-wav=$work"; do
  "$exe" -novid -fixedstep -frames=1 "$bad" >"$work/out3" 2>"$work/err3"
  code=$?
  [ $code -eq 2 ] || { echo "FAIL: $bad exit code $code"; cat "$work/err3"; fail=1; }
  need "-wav" "$work/err3" "no complaint about $bad"
  grep -q "start-up complete" "$work/out3" && { echo "FAIL: $bad started the run"; fail=1; }
done
exit $fail
