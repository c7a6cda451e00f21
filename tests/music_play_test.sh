#!/usr/bin/env bash
# End-to-end runs of the music: the program ($1) on the sample game root
# made by the sample-data generator ($2). Half a second into the sample
# level a dynamic music trigger asks for the yard's music state; the state
# switches to the streamed track, whose player opens and starts (the sound
# trace names them), and the WAV holds the quiet chord from then on, the
# same bytes twice. "GUIMenu.StopMusic" stops it, and the WAV falls silent.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" music
# The loudest sample of frames [first, first + count) of a WAV (800 sample
# frames a frame), and how many samples pass 64.
probe() {
  od -An -td2 -v -j $((44 + $2 * 3200)) -N $(($3 * 3200)) "$1" |
    awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v; if (v > 64) n++ } } END { print m + 0, n + 0 }'
}
{
  printf 'Sound.Trace 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/level.txt"
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=700 -exec="$work/level.txt" -wav="$run.wav") >"$work/out_$run" 2>&1 ||
    { echo "FAIL: exit code of run $run"; tail -5 "$work/out_$run"; fail=1; }
done
grep '^Sound.Trace: music' "$work/out_a" >"$work/music"
cat >"$work/expected" <<'LINES'
Sound.Trace: music state requested 0xDB08208B
Sound.Trace: music player opens 0xDB03C599
Sound.Trace: music player starts 0xDB03C599
LINES
cmp -s "$work/music" "$work/expected" || { echo "FAIL: the music's trace"; cat "$work/music"; fail=1; }
read -r peak loud <<<"$(probe "$work/a.wav" 0 520)"
[ "$peak" -eq 0 ] || { echo "FAIL: sound before the music (peak $peak)"; fail=1; }
# After the crate's landing (frames 528 to about 550) only the music plays.
read -r peak loud <<<"$(probe "$work/a.wav" 560 140)"
[ "$peak" -gt 300 ] && [ "$peak" -lt 2000 ] && [ "$loud" -gt 200000 ] ||
  { echo "FAIL: the music is not heard (peak $peak, $loud loud)"; fail=1; }
cmp -s "$work/a.wav" "$work/b.wav" || { echo "FAIL: two runs wrote different sound"; fail=1; }
{
  cat "$work/level.txt"
  wait_lines 200 "the music plays"
  printf 'GUIMenu.StopMusic\n'
} >"$work/stop.txt"
(cd "$work" && "$exe" -novid -fixedstep -frames=700 -exec="$work/stop.txt" -wav=stop.wav) >"$work/out_s" 2>&1 ||
  { echo "FAIL: exit code of the stop run"; tail -5 "$work/out_s"; fail=1; }
read -r peak loud <<<"$(probe "$work/stop.wav" 560 30)"
[ "$peak" -gt 300 ] || { echo "FAIL: no music before the stop (peak $peak)"; fail=1; }
read -r peak loud <<<"$(probe "$work/stop.wav" 640 60)"
[ "$peak" -eq 0 ] || { echo "FAIL: the music plays on after the stop (peak $peak)"; fail=1; }
exit $fail
