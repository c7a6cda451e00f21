#!/usr/bin/env bash
# End-to-end runs of the music and the ambience: the program ($1) on the
# sample game root made by the sample-data generator ($2). The sample
# level's wind zone holds the player's start: as the level begins its
# ambience player opens and fades in at 0.33 a second. Half a second in, a
# dynamic music trigger asks for the yard's music state; the state switches
# to the streamed track, whose player opens and starts. The sound trace
# names them, the WAV holds the wind and then the quiet chord over it, the
# same bytes twice. "GUIMenu.StopMusic" stops the music and the wind plays
# on alone.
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
# The mean size of the samples of frames [first, first + count).
mean() {
  od -An -td2 -v -j $((44 + $2 * 3200)) -N $(($3 * 3200)) "$1" |
    awk '{ for (i = 1; i <= NF; i++) { s += $i < 0 ? -$i : $i; n++ } } END { print int(s / (n ? n : 1)) }'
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
grep '^Sound.Trace: \(music\|ambience\)' "$work/out_a" >"$work/players"
cat >"$work/expected" <<'LINES'
Sound.Trace: ambience player opens 0x0001 sound 0x7A9330BC (voice 0)
Sound.Trace: ambience player starts 0x0001 sound 0x7A9330BC (voice 0)
Sound.Trace: music state requested 0xDB08208B
Sound.Trace: music player opens 0xDB03C599
Sound.Trace: music player starts 0xDB03C599
LINES
cmp -s "$work/players" "$work/expected" || { echo "FAIL: the players' trace"; cat "$work/players"; fail=1; }
read -r peak loud <<<"$(probe "$work/a.wav" 0 490)"
[ "$peak" -eq 0 ] || { echo "FAIL: sound before the level (peak $peak)"; fail=1; }
# The wind fades in before the music starts (frame 525) and the crate
# lands (frame 528).
read -r peak loud <<<"$(probe "$work/a.wav" 495 10)"
read -r later loud <<<"$(probe "$work/a.wav" 510 10)"
[ "$peak" -gt 0 ] && [ "$later" -gt "$peak" ] && [ "$later" -lt 500 ] ||
  { echo "FAIL: the wind does not fade in (peaks $peak, $later)"; fail=1; }
# After the landing (to about frame 550) the wind and the music play.
read -r peak loud <<<"$(probe "$work/a.wav" 560 140)"
level=$(mean "$work/a.wav" 640 60)
[ "$peak" -gt 300 ] && [ "$peak" -lt 2000 ] && [ "$loud" -gt 200000 ] && [ "$level" -gt 300 ] ||
  { echo "FAIL: the music is not heard (peak $peak, $loud loud, level $level)"; fail=1; }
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
level=$(mean "$work/stop.wav" 640 60)
[ "$peak" -gt 0 ] && [ "$level" -lt 250 ] || { echo "FAIL: after the stop (peak $peak, level $level)"; fail=1; }
exit $fail
