#!/usr/bin/env bash
# End-to-end runs of the render device: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts its device, prints the
# renderer's start-up line, presents each of its frames once and ends with
# an empty live-object report; with the stand-in held to feature level 10_1
# the start-up stops with the DX10 text on standard error and exit code 1.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" render
"$exe" -novid -fixedstep -frames=5 >"$work/out" 2>"$work/err"
[ $? -eq 0 ] || { echo "FAIL: exit code"; cat "$work/out" "$work/err"; fail=1; }
need "^Render: device at feature level 11_0, back buffer [0-9]* x [0-9]*, [0-9]* display modes" "$work/out" \
  "no start-up line"
need "^gpu: device released, 0 live objects" "$work/out" "the live-object report is not empty"
# Every frame of the run, intro and start-up loading alike, is presented once.
need "^Render: 5 frames presented" "$work/out" "not five frames presented in five"
grep -q "^gpu: live" "$work/out" && { echo "FAIL: objects alive at shutdown"; fail=1; }
QUILLFEN_GPU_FEATURE_LEVEL=10_1 "$exe" -novid -fixedstep -frames=5 >"$work/out2" 2>"$work/err2"
code=$?
[ $code -eq 1 ] || { echo "FAIL: level 10_1 exit code $code"; cat "$work/out2" "$work/err2"; fail=1; }
need "\[Quillfen\] Failed to initialise a D3D11 Device; DX10 and 10.1 devices are not supported." "$work/err2" \
  "no DX10 text on standard error"
grep -q "start-up complete" "$work/out2" && { echo "FAIL: the start-up went on"; fail=1; }
exit $fail
