#!/usr/bin/env bash
# End-to-end runs of -shot: the program ($1) on the sample game root made by
# the sample-data generator ($2) writes its last frame as a PNG that the
# probe ($3) reads. The start-up frames are the black fill; with the
# console's toggle key pressed and lines fed by -exec, the console's text
# lights pixels in the top half (its panel) and none below. Bad -shot names
# stop the run before it starts (exit 2).
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" shot
printf 'Help\nListCmds Render.\n' >"$work/exec.txt"
printf '4 key down 0xC0\n5 key up 0xC0\n' >"$work/keys.txt"
"$exe" -novid -fixedstep -frames=3 -shot="$work/plain.png" >"$work/out" 2>"$work/err"
[ $? -eq 0 ] || { echo "FAIL: exit code of the plain run"; cat "$work/out" "$work/err"; fail=1; }
need "^Render: frame written to $work/plain.png" "$work/out" "no line of the written frame"
read -r w h lit < <("$probe" "$work/plain.png" 0 0 100000 100000) || { echo "FAIL: plain.png unreadable"; fail=1; }
[ "${lit:-1}" -eq 0 ] || { echo "FAIL: the start-up frame is not the black fill ($lit lit pixels)"; fail=1; }
"$exe" -novid -fixedstep -frames=8 -exec="$work/exec.txt" -input="$work/keys.txt" -shot="$work/console.png" \
  >"$work/out2" 2>"$work/err2"
[ $? -eq 0 ] || { echo "FAIL: exit code of the console run"; cat "$work/out2" "$work/err2"; fail=1; }
read -r w h top < <("$probe" "$work/console.png" 0 0 100000 $((h / 2))) || { echo "FAIL: console.png unreadable"; fail=1; }
read -r w h below < <("$probe" "$work/console.png" 0 $((h / 2)) 100000 100000)
[ "${top:-0}" -gt 100 ] || { echo "FAIL: no console text in the top half (${top:-none} lit pixels)"; fail=1; }
[ "${below:-1}" -eq 0 ] || { echo "FAIL: pixels lit below the console's panel ($below)"; fail=1; }
for bad in "-shot=" "-shot=$work/missing/frame.png" "-shot=$work"; do
  "$exe" -novid -fixedstep -frames=1 "$bad" >"$work/out3" 2>"$work/err3"
  code=$?
  [ $code -eq 2 ] || { echo "FAIL: $bad exit code $code"; cat "$work/err3"; fail=1; }
  grep -q "start-up complete" "$work/out3" && { echo "FAIL: $bad started the run"; fail=1; }
done
exit $fail
