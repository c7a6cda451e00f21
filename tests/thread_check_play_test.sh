#!/usr/bin/env bash
# The sample played under the thread checker: the program built with
# "-fsanitize=thread" plays the start-up's intro movie with its sound, then
# the sample level, whose files load on the loader thread while the frames
# run and whose music streams on the voice-prep and stream workers, in
# fixed steps: the intro plays through, the music player starts and is
# heard in the WAV. Any report of the checker ends the program with its
# exit code (66) and fails the run.
# Arguments: the program ($1), the sample-data generator ($2), the build's
# sanitizers ($3) and the source tree ($4). In a build without the thread
# checker the program of build/tsan (./sanitize.sh tsan) is played when it
# exists; without it the test is skipped (exit 77) and says why.
set -u
exe="$1"
gen="$2"
sanitizers="$3"
tree="$4"
case ",$sanitizers," in
  *,thread,*) ;;
  *)
    exe="$tree/build/tsan/bin/quillfen"
    [ -x "$exe" ] || { echo "SKIP: no thread-checked program ($exe): ./sanitize.sh tsan builds it"; exit 77; }
    ;;
esac
source "$(dirname "$0")/sample_run_support.sh" threads
export TSAN_OPTIONS="halt_on_error=1:exitcode=66${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
cp "$QUILLFEN_GAME_ROOT/FMV/intro.ivf" "$QUILLFEN_GAME_ROOT/FMV/halvorn.ivf"
{
  printf 'Sound.Trace 1\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
} >"$work/level.txt"
# The loudest sample of frames [first, first + count) of a WAV (800 sample
# frames a frame).
peak() {
  od -An -td2 -v -j $((44 + $2 * 3200)) -N $(($3 * 3200)) "$1" |
    awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } } END { print m + 0 }'
}
checked() {  # checked CODE OUTPUT WHAT: the run's exit code and the checker's silence
  local rc="$1" out="$2"
  grep -q "ThreadSanitizer" "$out" && { echo "FAIL: $3: the thread checker reported"; grep -A30 "WARNING: ThreadSanitizer" "$out" | head -60; fail=1; return; }
  [ "$rc" -eq 0 ] || { echo "FAIL: $3: exit code $rc"; tail -20 "$out"; fail=1; }
}
(cd "$work" && "$exe" -fixedstep -frames=740 -exec="$work/level.txt" -wav=fixed.wav) >"$work/fixed" 2>&1
checked $? "$work/fixed" "the fixed-step run"
need "^FMV: playing FMV/halvorn.ivf at 25 frames per second" "$work/fixed" "the start-up did not play its intro"
need "^FMV: FMV/halvorn.ivf ended after 12 frames" "$work/fixed" "the intro did not play through"
need "^Sound.Trace: music player starts 0xDB03C599" "$work/fixed" "the level's music did not start"
need "shutting down after 740 frames, exit code 0" "$work/fixed" "the run did not end as asked"
level="$(peak "$work/fixed.wav" 600 140)"
[ "$level" -gt 300 ] || { echo "FAIL: the level's music is not heard (peak $level)"; fail=1; }
exit $fail
