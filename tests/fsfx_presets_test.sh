#!/usr/bin/env bash
# End-to-end run of the full-screen effect presets: the program ($1) on the
# sample game root made by the sample-data generator ($2) starts the sample
# level, whose "FSX2" preset chunk the post effects read (without them the
# loader refuses it) with no complaint; switched on with the pass trace on,
# the preset lists what its two game kinds read (the texture reference's
# hash, slot and extra word, the switch pair); the run ends with exit 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" fsfx
{
  printf 'Core.TraceGameFlow 1\n'
  wait_lines 400 "start-up waits 6 s"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 140 "the level loads"
  printf 'Render.FSFX.Trace 1\nRender.FSFX.Activate sample grade\n'
} >"$work/start.txt"
"$exe" -novid -fixedstep -frames=580 -exec="$work/start.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: level run exit code"; tail -20 "$work/play"; fail=1; }
need "Game flow: playing frame 10" "$work/play" "the sample level was not played"
if grep -q 'chunks refused:.*"FSX2"' "$work/play"; then echo "FAIL: the preset chunk was refused"; grep 'refused' "$work/play"; fail=1; fi
if grep -q '^FSX2:' "$work/play"; then echo "FAIL: the preset loader complained"; grep '^FSX2:' "$work/play"; fail=1; fi
need '^FSFX: preset "sample grade" texture [0-9A-F]\{8\} slot [0-9][0-9]* extra 1$' "$work/play" \
  "the preset holds no texture reference that found its streamed texture"
need '^FSFX: preset "sample grade" switches 1 0$' "$work/play" "the preset holds no switch pair"
exit $fail
