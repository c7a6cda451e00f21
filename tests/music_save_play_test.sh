#!/usr/bin/env bash
# End-to-end runs of the sample level's music graph, its snapshot, a saved
# game's music and the generator's hum: the program ($1) on the sample game
# root made by the sample-data generator ($2, soldiers beside the vehicles,
# since an occupied seat forbids a checkpoint). The yard's theme plays;
# 8 s in a dynamic music trigger selects zone 1, whose music graph asks for
# the alert; on the next bar line the theme falls to 40% and the mix
# snapshot "music alert" comes in. A checkpoint taken then and loaded
# brings the music back: the same player, track and request, the snapshot
# in place, the theme started again where it was. 12 s in the hum's sound
# controller switches its phonon on and the hum is heard from the left,
# where it stands. The yard's reverb zone sets its preset. The same bytes
# twice.
set -u
exe="$1"
generator="$2"
gen_without_riders() { "$generator" --without-riders "$1"; }
gen=gen_without_riders
source "$(dirname "$0")/sample_run_support.sh" musicsave
# Mean sizes of the left and right samples of frames [first, first + count).
means() {
  od -An -td2 -v -j $((44 + $2 * 3200)) -N $(($3 * 3200)) "$1" |
    awk '{ for (i = 1; i <= NF; i++) { n++; v = $i < 0 ? -$i : $i; if (n % 2) l += v; else r += v } }
         END { print int(2 * l / (n ? n : 1)), int(2 * r / (n ? n : 1)) }'
}
{
  printf 'Sound.Trace 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 760 "the alert has begun"
  printf 'Corvane.Checkpoint.Save\n'
  wait_lines 30 "the checkpoint is taken"
  printf 'Corvane.Checkpoint.Load\n'
} >"$work/level.txt"
for run in a b; do
  (cd "$work" && "$exe" -novid -fixedstep -frames=1700 -exec="$work/level.txt" -wav="$run.wav") >"$work/out_$run" 2>&1 ||
    { echo "FAIL: exit code of run $run"; tail -5 "$work/out_$run"; fail=1; }
done
grep '^Sound.Trace: \(music\|phonon\|mix snapshot 0xF2379BA1\|voice [0-9]* plays 0x79EB1A33\)\|^> Corvane' "$work/out_a" >"$work/trace"
cat >"$work/expected" <<'LINES'
Sound.Trace: phonon 7980 placed, sound 0x79EB1A33
Sound.Trace: music state requested 0xDB08208B
Sound.Trace: music player opens 0xDB03C599
Sound.Trace: music player starts 0xDB03C599
Sound.Trace: music zone graph selected 0x00000001
Sound.Trace: music state requested 0x84AE8E2B
Sound.Trace: music state begins 0x84AE8E2B
Sound.Trace: music state snapshot 0xF2379BA1
Sound.Trace: mix snapshot 0xF2379BA1 in entry 1
> Corvane.Checkpoint.Save
> Corvane.Checkpoint.Load
Sound.Trace: music restored: 1 players, request 0x84AE8E2B, 0 queued, zone 0x00000001
Sound.Trace: mix snapshot 0xF2379BA1 in entry 1
Sound.Trace: music player starts 0xDB03C599
Sound.Trace: music player restarts 0xDB03C599
Sound.Trace: voice 0 plays 0x79EB1A33 for phonon 7980
LINES
cmp -s "$work/trace" "$work/expected" || { echo "FAIL: the music, snapshot and phonon trace"; diff "$work/expected" "$work/trace"; fail=1; }
cmp -s "$work/a.wav" "$work/b.wav" || { echo "FAIL: two runs wrote different sound"; fail=1; }
# The yard's reverb zone holds the listener: its preset at a wet level of 0.3.
need '^Sound.Trace: reverb 0x81E89402 wet 0.30$' "$work/out_a" "the yard's reverb zone"
# Sound goes on after the load, both sides alike until the hum starts.
read -r l r <<<"$(means "$work/a.wav" 1240 60)"
[ "$l" -gt 100 ] && [ "$l" = "$r" ] || { echo "FAIL: after the load (left $l, right $r)"; fail=1; }
# The hum stands 6 m to the left.
read -r l r <<<"$(means "$work/a.wav" 1500 100)"
[ "$l" -gt $((r * 2)) ] || { echo "FAIL: the hum is not heard from the left (left $l, right $r)"; fail=1; }
exit $fail
