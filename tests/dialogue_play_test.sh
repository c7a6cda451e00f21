#!/usr/bin/env bash
# End-to-end runs of the sample level's dialogue: the program ($1) on the
# sample game root made by the sample-data generator ($2). 5.5 s into the
# level a timer triggers the dialogue controller, which asks the dialogue
# player for the guard's first line; when it ends, the controller chains the
# second. The guard is the yard's first soldier (6000, to the player's
# right) and speaks from where he stands. The sound trace names each line's
# voice, where it is placed and its subtitle in order, the WAV holds both
# lines one after the other (silent before them and after them), louder on
# the guard's side, the same bytes twice. Without a device the lines run
# through silently and no subtitle shows.
# The subtitle is drawn on the HUD page: a frame cut while the guard says his
# first line shows its text in the strip along the lower edge, lighter than
# the same frame of a run without sound (where no subtitle shows).
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" dialogue
{
  printf 'Sound.Trace 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/level.txt"
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=1100 -exec="$work/level.txt" -wav="$run.wav") >"$work/out_$run" 2>&1 ||
    { echo "FAIL: exit code of run $run"; tail -5 "$work/out_$run"; fail=1; }
done
grep '^Sound.Trace: \(line\|subtitle\)' "$work/out_a" >"$work/lines"
cat >"$work/expected" <<'LINES'
Sound.Trace: line 0x58FF4B50 plays 0xF2B2BA23 (voice V)
Sound.Trace: line 0x58FF4B50 placed at 4.00 0.00 10.00 (speaker 6000)
Sound.Trace: subtitle 0x58FF4B50 "Halt! Who goes there?"
Sound.Trace: line 0x59061D95 plays 0x12CCE1E8 (voice V)
Sound.Trace: line 0x59061D95 placed at 4.00 0.00 10.00 (speaker 6000)
Sound.Trace: subtitle 0x59061D95 "Stay where you are!"
LINES
sed 's/(voice [0-9]*)/(voice V)/' "$work/lines" | cmp -s - "$work/expected" ||
  { echo "FAIL: the lines and subtitles in order"; cat "$work/lines"; fail=1; }
cmp -s "$work/a.wav" "$work/b.wav" || { echo "FAIL: two runs wrote different sound"; fail=1; }
# The loudest sample in each frame (800 sample frames of 60 a second); the
# first and last loud frames of each stretch of sound after the shot test's
# window (frame 800); a dip of up to three frames does not end a stretch.
od -An -td2 -v -j 44 "$work/a.wav" |
  awk '{ for (i = 1; i <= NF; i++) { n++; v = $i < 0 ? -$i : $i; f = int((n - 1) / 1600); if (v > m[f]) m[f] = v } }
       END { for (f = 800; f <= int(n / 1600); f++) { loud = m[f] > 2000; if (loud && !on) s = f;
             if (loud) { e = f; on = 1 } else if (on && f - e > 3) { print s, e; on = 0 } } if (on) print s, e }' >"$work/stretches"
[ "$(wc -l <"$work/stretches")" = 2 ] || { echo "FAIL: not two stretches of speech"; cat "$work/stretches"; fail=1; }
read -r a1 a2 < <(sed -n 1p "$work/stretches")
read -r b1 b2 < <(sed -n 2p "$work/stretches")
# 1.2 s and 1.0 s of voice, the louder middle of each above the threshold.
[ $((a2 - a1)) -gt 40 ] && [ $((a2 - a1)) -le 72 ] || { echo "FAIL: first line's length $a1..$a2"; fail=1; }
[ $((b2 - b1)) -gt 30 ] && [ $((b2 - b1)) -le 60 ] || { echo "FAIL: second line's length $b1..$b2"; fail=1; }
[ $((b1 - a2)) -lt 30 ] || { echo "FAIL: the second line does not follow the first ($a2, $b1)"; fail=1; }
# The guard's side: the right channel carries more of the first line.
od -An -td2 -v -j $((44 + (a1 + 10) * 3200)) -N $((20 * 3200)) "$work/a.wav" |
  awk '{ for (i = 1; i <= NF; i++) { n++; v = $i < 0 ? -$i : $i; if (n % 2) l += v; else r += v } }
       END { exit !(r > l * 1.15) }' || { echo "FAIL: the line is not heard from the guard's side"; fail=1; }
(cd "$work" && "$exe" -novid -nosound -fixedstep -frames=1100 -exec="$work/level.txt") >"$work/out_n" 2>&1 ||
  { echo "FAIL: exit code of the -nosound run"; fail=1; }
[ "$(grep -c '^Sound.Trace: line .* plays' "$work/out_n")" = 2 ] || { echo "FAIL: -nosound did not run both lines"; fail=1; }
grep -q '^Sound.Trace: subtitle' "$work/out_n" && { echo "FAIL: a subtitle without a voice"; fail=1; }
for run in s n; do
  flag=""; [ $run = n ] && flag=-nosound
  (cd "$work" && "$exe" -novid $flag -fixedstep -frames=880 -exec="$work/level.txt" -shot="$work/sub_$run.png") \
    >"$work/out_sub_$run" 2>&1 || { echo "FAIL: exit code of the subtitle shot run $run"; fail=1; }
done
# The strip's mean blue (the white text on the yard's sand) in the 1920 x 1080
# shot (the page's 1280 x 720 at 1.5).
strip() { "$probe" "$1" 116 940 680 960 mean | cut -d' ' -f5; }
with=$(strip "$work/sub_s.png")
without=$(strip "$work/sub_n.png")
[ -n "$with" ] && [ -n "$without" ] && [ "$with" -gt $((without + 20)) ] ||
  { echo "FAIL: the subtitle is not drawn on the HUD (strip blue $with, without sound $without)"; fail=1; }
grep -q '^Sound.Trace: subtitle 0x58FF4B50' "$work/out_sub_s" || { echo "FAIL: no subtitle in the shot run"; fail=1; }
[ $fail -eq 0 ] && echo "dialogue: both lines with their subtitles, heard from the guard and drawn on the HUD"
exit $fail
