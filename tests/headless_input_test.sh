#!/usr/bin/env bash
# End-to-end runs of the program ($1) driven by -input scripts on the sample
# game root made by the sample-data generator ($2): bad scripts stop the run
# before it starts; Escape ends a fixed-step benchmark, which writes a whole
# report, the same twice; pad and key events reach the device layer in play;
# start-up on the sample data reports no missing file.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" input
# Only a guard against a hung run, never a bound on speed: a sanitizer build
# on a loaded machine takes many times a plain run's wall time.
guard=600
missing='could not load\|could not be loaded\|missing\|not found\|does not exist'

# Bad scripts: exit 2, the reason on standard error, nothing started.
printf '10 close\n' >"$work/ok.txt"
{ printf '1 close\n'; printf '2 key down 0x1B %0210d\n' 0; } >"$work/long.txt"
check_bad() {  # file, expected message
  timeout "$guard" "$exe" -fixedstep -input="$1" >"$work/outb" 2>"$work/errb"
  code=$?
  if [ "$code" -ne 2 ]; then echo "FAIL: $1 exits $code, not 2"; fail=1; fi
  grep -qF -- "$2" "$work/errb" || { echo "FAIL: no \"$2\""; cat "$work/errb"; fail=1; }
  if grep -q "start-up complete" "$work/outb"; then echo "FAIL: $1 started the run"; fail=1; fi
}
printf '20 key down 0x1B\n10 key up 0x1B\n' >"$work/order.txt"
check_bad "$work/order.txt" "-input file $work/order.txt, line 2: frame 10 comes after frame 20"
printf '# fine\n5 hop\n' >"$work/word.txt"
check_bad "$work/word.txt" "line 2: unknown event \"hop\""
printf '5 key down 0x100\n' >"$work/key.txt"
check_bad "$work/key.txt" "line 1: key codes run from 1 to 255, not \"0x100\""
printf '5 pad 0 stick left 2 0\n' >"$work/range.txt"
check_bad "$work/range.txt" "line 1: stick positions run from -1 to 1"
check_bad "$work/long.txt" "line 2: longer than 200 characters"
check_bad "$work/none.txt" "cannot read -input file $work/none.txt"
check_bad "$work" "cannot read -input file $work: it is a folder"
timeout "$guard" "$exe" -fixedstep -input="$work/ok.txt" >"$work/outok" 2>&1
[ $? -eq 0 ] || { echo "FAIL: a script that closes the window"; cat "$work/outok"; fail=1; }
# The close reaches the queue before frame 10, which ends the run: 9 frames
# ran whole.
need "shutting down after 9 frames" "$work/outok" "the close event of frame 10 did not end the run"

# Start-up on the sample data finds every file it loads.
if grep -q "$missing" "$work/outok"; then echo "FAIL: start-up reports a missing file"; cat "$work/outok"; fail=1; fi

# The benchmark ends on Escape: the report is written whole, and a second
# run gives the same report apart from its time stamps and the measured
# work of its frames.
printf '# Escape ends the benchmark\n300 key down 0x1B\n302 key up 0x1B\n' >"$work/escape.txt"
reports="$QUILLFEN_USER_ROOT/Documents/Quillfen_Benchmark"
for run in 1 2; do
  rm -rf "$reports"
  timeout "$guard" "$exe" -benchmark -fixedstep -input="$work/escape.txt" -frames=3000 >"$work/bench$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: benchmark run $run exit code"; cat "$work/bench$run"; fail=1; }
  need "Benchmark: report written to $reports/Qorb__" "$work/bench$run" "run $run does not say where the report is"
  need "shutting down after 30[0-9] frames" "$work/bench$run" "run $run did not end on Escape"
  if grep -q "$missing" "$work/bench$run"; then echo "FAIL: run $run reports a missing file"; cat "$work/bench$run"; fail=1; fi
  report="$(ls "$reports"/Qorb__*.txt 2>/dev/null | head -1)"
  [ -n "$report" ] || { echo "FAIL: run $run wrote no report"; fail=1; continue; }
  frames="$(sed -n 's/^ Number Of Frames:\t\([0-9]*\)$/\1/p' "$report")"
  listed="$(grep -c '^ *[0-9]* : [0-9.]*$' "$report")"
  if [ -z "$frames" ] || [ "$frames" -lt 100 ] || [ "$frames" != "$listed" ]; then
    echo "FAIL: report of run $run is not whole ($frames frames, $listed listed)"; cat "$report"; fail=1
  fi
  head -1 "$report" | grep -qx "Quillfen Benchmark Report" || { echo "FAIL: report of run $run has no title"; fail=1; }
  grep -q "^    Average Frame:	16.667ms$" "$report" || { echo "FAIL: run $run is not on the fixed step"; cat "$report"; fail=1; }
  need "Benchmark: envs/Benchmark_Voza/B01_Benchmark_Voza.pc, $frames frames, average frame 16.667 ms, worst frame 16.667 ms" \
    "$work/bench$run" "run $run does not name the level and its summary"
  grep -q "^  Frames Measured:	[1-9][0-9]*$" "$report" || { echo "FAIL: run $run's report measures no work"; cat "$report"; fail=1; }
  grep -Ev "^(Created|  Mean Frame Work|  99th Percentile| Worst Frame Work|      Process CPU|     Max Resident):" \
    "$report" >"$work/report$run"
done
cmp -s "$work/report1" "$work/report2" || { echo "FAIL: two runs gave different reports"; diff "$work/report1" "$work/report2"; fail=1; }

# Pad and key events reach the device layer in play (after the level's 1.5 s
# fade-in): a pad button makes the pad the device in use, then the console
# toggle key and a typed line make it the keyboard again. The typed line is not run: the console window,
# which alone runs typed lines, never opens.
{
  printf '200 pad 0 button 0x1000 down\n204 pad 0 button 0x1000 up\n'
  printf '250 key down 0xC0\n251 key up 0xC0\n'
  i=252; for c in L i s t V a r s; do printf '%d char %s\n' "$i" "$c"; i=$((i + 1)); done
  printf '260 key down 0x0D\n260 char 0x0D\n261 key up 0x0D\n'
  printf '350 key down 0x1B\n351 key up 0x1B\n'
} >"$work/keys.txt"
{ for i in $(seq 1 209); do printf '\\\\ wait\n'; done; printf 'Player.UsingGamePad\n';
  for i in $(seq 1 59); do printf '\\\\ wait\n'; done; printf 'Player.UsingGamePad\n'; } >"$work/probe.txt"
timeout "$guard" "$exe" -benchmark -fixedstep -frames=3000 -exec="$work/probe.txt" -input="$work/keys.txt" >"$work/keys" 2>&1
[ $? -eq 0 ] || { echo "FAIL: key run exit code"; cat "$work/keys"; fail=1; }
[ "$(grep '^Player.UsingGamePad: ' "$work/keys" | tr '\n' ' ')" = "Player.UsingGamePad: true Player.UsingGamePad: false " ] ||
  { echo "FAIL: the pad and the keys did not change the device in use"; cat "$work/keys"; fail=1; }
if grep -q "Rcon.Password" "$work/keys"; then echo "FAIL: a typed line ran as a command"; fail=1; fi
need "shutting down after 35[0-9] frames" "$work/keys" "Escape after the typed line did not end the run"
exit $fail
