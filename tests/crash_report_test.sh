#!/usr/bin/env bash
# End-to-end crash report: the program ($1) plays the sample level in the
# game root made by the sample-data generator ($2), its working folder, and
# is then sent a fault signal. It says where the report is, ends by that signal,
# and leaves one text report: the fault's code, the stack from the
# interrupted code outwards with the function, module, source file and
# line of the program's own frames, and the registers.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" crash

{
  for i in $(seq 1 400); do printf '\\\\ start-up waits 6 s\n'; done
  printf 'Core.TraceGameFlow 1\nCore.StartGame Sample\\Sample\n'
  wait_lines 120 "load, then play a second"
  printf 'Core.TraceGameFlow 0\n'
  hold held 120
} >"$work/lines.txt"
"$exe" -novid -fixedstep -frames=100000 -exec="$work/lines.txt" >"$work/out" 2>"$work/err" &
pid=$!
end=$((SECONDS + 120))
until grep -q "^> Core.TraceGameFlow 0" "$work/out"; do
  [ "$SECONDS" -ge "$end" ] && { echo "FAIL: the run did not reach its hold"; cat "$work/out"; break; }
  sleep 0.2
done
sleep 0.5
kill -SEGV "$pid"
wait "$pid"
code=$?
[ "$code" -eq 139 ] || { echo "FAIL: the run ended with $code, not by its fault signal"; fail=1; }
need "Game flow: playing frame" "$work/out" "the level was not played before the fault"
need "^Crash report written to quillfen-[0-9]\{8\}-[0-9]\{6\}-[0-9]*-$pid-[0-9]*\.dmp$" "$work/err" "no report named"
reports=("$QUILLFEN_GAME_ROOT"/quillfen-*.dmp)
if [ "${#reports[@]}" -ne 1 ] || [ ! -f "${reports[0]}" ]; then
  echo "FAIL: not one report in the working folder"; ls -la "$QUILLFEN_GAME_ROOT"; fail=1
else
  r="${reports[0]}"
  tr -d '\r' <"$r" >"$work/report"
  need "^Please copy this error report and send it to the relevant programmer. Thanks.$" "$work/report" "no heading"
  need "^Exception code: Access violation (c0000005): " "$work/report" "no exception code"
  need "^Stack:$" "$work/report" "no stack"
  # The program's own frames: function, module, source file and line.
  need "^0x[0-9a-f]\{16\}: [^ ]* (quillfen: /.*\.cpp @ [1-9][0-9]*)$" "$work/report" "no frame with its source line"
  need "^0x[0-9a-f]\{16\}: _Z8App_MainiPPc (quillfen: /.*/app/[a-z_]*\.\(cpp\|h\) @ [1-9][0-9]*)$" "$work/report" \
    "the program's main function not named with its source line"
  grep -q "\.\./" "$work/report" && { echo "FAIL: a source path not made plain"; fail=1; }
  need "^EIP = 0x[0-9a-f]\{16\}$" "$work/report" "no registers"
  grep -q $'\r$' "$r" || { echo "FAIL: the report's lines do not end in CR LF"; fail=1; }
fi
[ "$fail" -eq 0 ] && echo "crash report: ok"
exit "$fail"
