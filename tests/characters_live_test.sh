#!/usr/bin/env bash
# End-to-end run of the Characters and their bodies: the program ($1) on the
# sample game root made by the sample-data generator ($2) plays the sample
# level for a fixed number of frames with "Corvane.TraceCharacters" on; every
# Character the level made and every body updates exactly once in each
# played frame, and the program exits 0.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" characters_live
{ printf 'Core.TraceGameFlow 1\nCorvane.TraceCharacters 1\n'; wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'; } >"$work/live.txt"
"$exe" -novid -fixedstep -frames=560 -exec="$work/live.txt" >"$work/live" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; tail -40 "$work/live"; fail=1; }
need "Game flow: mode 1 (in game)" "$work/live" "the level was not started"
characters="$(sed -n 's/^Corvane.TraceCharacters: character \([0-9]*\) created$/\1/p' "$work/live" | sort -u)"
bodies="$(sed -n 's/^Corvane.TraceCharacters: body \([0-9]*\) created.*$/\1/p' "$work/live" | sort -u)"
[ "$(echo "$characters" | grep -c .)" -ge 3 ] || { echo "FAIL: the level made too few Characters"; fail=1; }
[ "$characters" = "$bodies" ] || { echo "FAIL: not every Character has its body"; echo "$characters" "$bodies"; fail=1; }
# Each played frame from the second to the one before the last: one update
# of every Character and of every body, none twice.
report="$(awk -v ids="$(echo $characters)" '
  BEGIN { n = split(ids, id, " ") }
  /^Game flow: playing frame [0-9]+$/ {
    if (frame >= 2) for (i = 1; i <= n; ++i) {
      if (c[id[i]] != 1) print "frame " frame ": character " id[i] " updated " c[id[i]] + 0 " times"
      if (b[id[i]] != 1) print "frame " frame ": body " id[i] " updated " b[id[i]] + 0 " times"
    }
    frame = $4; ++frames; delete c; delete b; next
  }
  /^Corvane.TraceCharacters: character [0-9]+ update$/ { ++c[$3] }
  /^Corvane.TraceCharacters: body [0-9]+ update$/ { ++b[$3] }
  END { print "frames " frames }' "$work/live")"
frames="$(echo "$report" | sed -n 's/^frames //p')"
[ "${frames:-0}" -ge 30 ] || { echo "FAIL: only ${frames:-0} frames played"; fail=1; }
if echo "$report" | grep -q "updated"; then echo "FAIL: updates not once per frame"; echo "$report" | head -20; fail=1; fi
echo "Characters and bodies updated once in each of $frames played frames: $(echo $characters)"
exit $fail
