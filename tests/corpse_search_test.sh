#!/usr/bin/env bash
# End-to-end run of a kill and a corpse search: the program ($1) on the
# sample game root made by the sample-data generator ($2) starts the sample
# level, one of its soldiers is killed through the test hook, and the
# player's body searches the corpse once; a second search is not offered.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" corpse
{
  printf 'Core.TraceGameFlow 1\n'
  for i in $(seq 1 400); do printf '\\\\ start-up waits\n'; done
  printf 'Core.StartGame Sample\\Sample\n'
  for i in $(seq 1 60); do printf '\\\\ the level loads\n'; done
  printf 'Corvane.Test.KillCharacter 6000\n'
  printf 'Corvane.Test.SearchCorpse 6002 6000\n'
  printf 'Corvane.Test.SearchCorpse 6002 6000\n'
  printf 'Corvane.Test.SearchCorpse 6002 6001\n'
} >"$work/kill.txt"
"$exe" -novid -fixedstep -frames=520 -exec="$work/kill.txt" >"$work/kill" 2>&1
[ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$work/kill"; fail=1; }
need "Game flow: playing frame 10" "$work/kill" "the level was not played"
need "Corvane.Test.KillCharacter: character 6000 health 0.0, body dead" "$work/kill" "soldier 6000 not killed"
[ "$(grep -c 'Corvane.Test.SearchCorpse: corpse 6000 searched by 6002 (marked)' "$work/kill")" -eq 1 ] ||
  { echo "FAIL: the corpse was not searched exactly once"; grep 'Corvane.Test' "$work/kill"; fail=1; }
need "Corvane.Test.SearchCorpse: corpse 6000 not offered (searched)" "$work/kill" "a searched corpse was offered again"
need "Corvane.Test.SearchCorpse: corpse 6001 not offered (alive)" "$work/kill" "a living soldier was offered"
exit $fail
