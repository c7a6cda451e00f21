#!/usr/bin/env bash
# End-to-end runs of the sound in the yard's space: the program ($1) on the
# sample game root made by the sample-data generator ($2) plays the sample
# level and writes what the sound device played as a WAV (-wav). At frame
# 621 one rifle shot is played at a point of the yard ("Corvane.Test.PlaySound"):
# behind the wall at the player's right (x 0.8 to 1, z -3 to 3), in the open
# at his left, and behind the far wall west of the soldiers' yard; a fourth
# run plays none. What the shot adds to the mix is each run's sound minus
# that of the run without it (the rest of the yard, wind and music, is the
# same sound to the sample). A wall muffles the shot: the obstruction test
# of its voice counts the wall, and its low-pass filter leaves less of the
# high band (the sample-to-sample change) than in the open, the level lower.
# The yard's reverb rings on after the shot's 0.4 s have ended and dies
# away. The sample mixer's master effect (a limiter at 0.6 of full scale)
# holds every run's mix under its ceiling, the crate's landing loud against
# it. Every run twice gives the same bytes.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" space
# diffstat A B FIRST COUNT: the mono (left + right) difference A - B over
# game frames [FIRST, FIRST + COUNT) of two WAVs (800 sample frames of 4
# bytes a game frame): its RMS and the RMS of its sample-to-sample change.
diffstat() {
  paste <(od -An -td2 -v -w4 -j $((44 + $3 * 3200)) -N $(($4 * 3200)) "$1") \
    <(od -An -td2 -v -w4 -j $((44 + $3 * 3200)) -N $(($4 * 3200)) "$2") |
    awk '{ d = ($1 + $2) - ($3 + $4); e += d * d; if (NR > 1) h += (d - p) * (d - p); p = d; n++ }
         END { printf "%d %d\n", sqrt(e / n), sqrt(h / n) }'
}
# The loudest sample of frames [first, first + count) of a WAV.
peak() {
  od -An -td2 -v -j $((44 + $2 * 3200)) -N $(($3 * 3200)) "$1" |
    awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } } END { print m + 0 }'
}
script() {  # the -exec file with its line at frame 621
  printf 'Sound.Trace 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 220 "the level loads and the spawn's block runs out"
  printf '%s\n' "$1"
}
# name, point, muffled (1) or open (0)
points='wall 4 -1.6 2 1
open -4 -1.6 2 0
far -15 -1.6 20 1'
script '\\ no shot' >"$work/none.txt"
while read -r name x y z _; do
  script "Corvane.Test.PlaySound $x $y $z sample gunshot" >"$work/$name.txt"
done <<<"$points"
run() {  # name, exec file
  (cd "$work" && QUILLFEN_INSTANCE="space-$1-$$" "$exe" -novid -fixedstep -frames=760 -exec="$work/$2" -wav="$1.wav") \
    >"$work/out_$1" 2>&1 || { echo "FAIL: exit code of the run $1"; tail -5 "$work/out_$1"; fail=1; }
}
# Three runs at a time.
run none none.txt &
run none2 none.txt &
run wall wall.txt &
wait
run open open.txt &
run far far.txt &
wait
cmp -s "$work/none.wav" "$work/none2.wav" || { echo "FAIL: two runs wrote different sound"; fail=1; }
read -r open_rms open_hf <<<"$(diffstat "$work/open.wav" "$work/none.wav" 620 30)"
[ "$open_rms" -gt 1000 ] || { echo "FAIL: the shot in the open is not heard (RMS $open_rms)"; fail=1; }
while read -r name x y z muffled; do
  need "^Corvane.Test.PlaySound: \"sample gunshot\" at ($x" "$work/out_$name" "the shot of $name did not play"
  obstruction=$(sed -n "s/^Sound.Trace: obstruction \([0-9.]*\) at ($x.*/\1/p" "$work/out_$name")
  read -r rms hf <<<"$(diffstat "$work/$name.wav" "$work/none.wav" 620 30)"
  [ "$rms" -gt 100 ] || { echo "FAIL: the shot of $name is not heard (RMS $rms)"; fail=1; continue; }
  if [ "$muffled" = 1 ]; then
    # Wall and listener in the one reverb zone: 0.75 x 0.6.
    [ "$obstruction" = 0.45 ] || { echo "FAIL: the wall before $name obstructs ${obstruction:-nothing}"; fail=1; }
    # The high band's share at most 70% of the open shot's.
    [ $((hf * open_rms * 10)) -lt $((open_hf * rms * 7)) ] ||
      { echo "FAIL: the shot of $name is not muffled (high band $hf of $rms, open $open_hf of $open_rms)"; fail=1; }
  else
    [ "$obstruction" = 0.00 ] || { echo "FAIL: the open shot is obstructed (${obstruction:-no test})"; fail=1; }
  fi
done <<<"$points"
read -r wall_rms _ <<<"$(diffstat "$work/wall.wav" "$work/none.wav" 620 30)"
[ "$wall_rms" -lt "$open_rms" ] || { echo "FAIL: the wall does not lower the shot ($wall_rms, open $open_rms)"; fail=1; }
# The reverb's tail: the shot's sound has ended by frame 647; the room
# still rings after it, falling away, and is silent a second later.
read -r tail1 _ <<<"$(diffstat "$work/open.wav" "$work/none.wav" 650 15)"
read -r tail2 _ <<<"$(diffstat "$work/open.wav" "$work/none.wav" 665 15)"
read -r tail3 _ <<<"$(diffstat "$work/open.wav" "$work/none.wav" 720 30)"
[ "$tail1" -gt 20 ] || { echo "FAIL: no reverb after the shot (RMS $tail1)"; fail=1; }
[ $((tail2 * 2)) -lt "$tail1" ] || { echo "FAIL: the reverb does not die away ($tail1, then $tail2)"; fail=1; }
[ "$tail3" -eq 0 ] || { echo "FAIL: the reverb rings a second on (RMS $tail3)"; fail=1; }
# The master effect: its settings reach the limiter, which holds every run
# under 0.6 of full scale (19661); the crate's landing (about frame 528)
# is held loud against it.
need "^Sound.Trace: master effect threshold 0.60, look-ahead 1.00 ms, release 100.0 ms, gain 1.00" "$work/out_none" \
  "the mixer's master effect did not reach the limiter"
for name in none wall open far; do
  p=$(peak "$work/$name.wav" 0 760)
  [ "$p" -le 19661 ] || { echo "FAIL: the $name run passes the limiter's ceiling (peak $p)"; fail=1; }
done
p=$(peak "$work/none.wav" 520 30)
[ "$p" -gt 12000 ] || { echo "FAIL: the crate's landing is not loud (peak $p)"; fail=1; }
exit $fail
