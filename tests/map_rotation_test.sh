#!/usr/bin/env bash
# End-to-end run of the host's map rotation: the program ($1) on the sample
# game root made by the sample-data generator ($2) hosts a team match of
# the sample team level alone ("Corvane.Multiplayer.HostAlone") and drives
# the rotation queue through its console names while the match runs: the
# available maps, adds that are refused (an unknown type, a map no list
# holds, a data path for a name), limits read or refused, the listing with
# carried limits, rotating, removing, the list boxes' rows and the read-only
# count. The first add makes its entry the next map at once and applies its
# one-minute time limit to the running match, which the host's rules then
# end after 60 s of play. The same run twice prints the same lines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" maprotation
{
  printf 'Corvane.TraceRules 1\n'
  wait_lines 399 "start-up waits"
  printf 'Corvane.Multiplayer.HostAlone SampleTeam\\SampleTeam\n'
  wait_lines 300 "the level loads and the match begins"
  printf 'MapRotation.NextMap\n'
  printf 'MapRotation.ListMaps\n'
  printf 'MapRotation.AddMap "sample team" tdm TL=1\n'
  printf 'MapRotation.AddMap "Sample Team" DOM\n'
  printf 'MapRotation.AddMap Village tdm\n'
  printf 'MapRotation.AddMap "..\\Envs\\SampleTeam\\SampleTeam" tdm\n'
  printf 'MapRotation.AddMap "Sample Team" ctf TL=-4 SL=5\n'
  printf 'MapRotation.AddMap "Sample Team" tth sl=x\n'
  printf 'MapRotation.ListMapRotation\n'
  printf 'MapRotation.NumMapsInRotation\n'
  printf 'MapRotation.NumMapsInRotation 40\n'
  printf 'MapRotation.RotateMapIndex 3\n'
  printf 'MapRotation.RotateMapIndex -1\n'
  printf 'MapRotation.NextMap\n'
  printf 'MapRotation.PopulateMapGametype 1\n'
  printf 'MapRotation.PopulateMapScoreLimit 1\n'
  printf 'MapRotation.PopulateMapName 3\n'
  printf 'MapRotation.RotateMapIndex 2\n'
  printf 'MapRotation.RemoveMap 2\n'
  printf 'MapRotation.RemoveMap 7\n'
  printf 'MapRotation.RotateMapIndex\n'
  printf 'MapRotation.CurrentMap\n'
  printf 'MapRotation.RotateMapIndex 0\n'
  wait_lines 3700 "the match runs past its minute"
  printf 'MapRotation.ListMapRotation\n'
} >"$work/lines.txt"
run() {
  "$exe" -novid -fixedstep -frames=4500 -exec="$work/lines.txt" >"$1" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$1"; fail=1; }
}
# What the console printed, without the echo of the wait lines.
printed() { grep -v '^\\\\\|^> \\\\' "$1" | sed -n '/^> MapRotation.NextMap$/,$p' | grep -v '^Corvane.TraceRules'; }
run "$work/one"
expected='> MapRotation.NextMap
> MapRotation.ListMaps
Available maps:
 Sample Flag              TDK/DK/CTF/TH/TTH
 Sample Team              TDM/TDK/DK/CTF/TH/TTH
> MapRotation.AddMap "sample team" tdm TL=1
Map Sample Team added to rotation (slot 0)
Next map will be Sample Team (TDM)
> MapRotation.AddMap "Sample Team" DOM
Must specify a valid gametype.
> MapRotation.AddMap Village tdm
Cannot add map Village with game type TDM
> MapRotation.AddMap "..\Envs\SampleTeam\SampleTeam" tdm
Cannot add map ..\Envs\SampleTeam\SampleTeam with game type TDM
> MapRotation.AddMap "Sample Team" ctf TL=-4 SL=5
Invalid timelimit.
Map Sample Team added to rotation (slot 1)
> MapRotation.AddMap "Sample Team" tth sl=x
Invalid scorelimit.
Map Sample Team added to rotation (slot 2)
> MapRotation.ListMapRotation
3 maps in rotation:
 0: Sample Team              TDM     TL=  1  (SL=  0)
 1: Sample Team              CTF    (TL=  1)  SL=  5
 2: Sample Team              TTH    (TL=  1) (SL=  5)
(Limits in brackets are using the settings from the previous map)
Current rotation index = 0.
> MapRotation.NumMapsInRotation
MapRotation.NumMapsInRotation: 3
> MapRotation.NumMapsInRotation 40'
got="$(printed "$work/one" | sed -n '1,/^> MapRotation.NumMapsInRotation 40$/p')"
[ "$got" = "$expected" ] || { echo "FAIL: the queue was filled as"; echo "$got"; fail=1; }
need '^MapRotation.NumMapsInRotation: 3$' "$work/one" "the count"
rest="$(printed "$work/one" | sed -n '/^> MapRotation.RotateMapIndex 3$/,/^Current rotation index = 0.$/p')"
expected='> MapRotation.RotateMapIndex 3
Invalid value, max is 2.
> MapRotation.RotateMapIndex -1
Invalid value, max is 2.
> MapRotation.NextMap
Next map is Sample Team (TDM)
> MapRotation.PopulateMapGametype 1
2 CTF
> MapRotation.PopulateMapScoreLimit 1
5
> MapRotation.PopulateMapName 3
> MapRotation.RotateMapIndex 2
Next map will be Sample Team (TTH)
> MapRotation.RemoveMap 2
Next map will be Sample Team (TDM)
> MapRotation.RemoveMap 7
Map rotation index out of range.
> MapRotation.RotateMapIndex
Current rotation index = 0.'
[ "$rest" = "$expected" ] || { echo "FAIL: rotating and removing printed"; echo "$rest"; fail=1; }
last="$(printed "$work/one" | sed -n '/^> MapRotation.RotateMapIndex 0$/,/^Current rotation index/p' | tail -n 6)"
expected='> MapRotation.ListMapRotation
2 maps in rotation:
 0: Sample Team              TDM     TL=  1  (SL=  0)
 1: Sample Team              CTF    (TL=  1)  SL=  5
(Limits in brackets are using the settings from the previous map)
Current rotation index = 0.'
[ "$last" = "$expected" ] || { echo "FAIL: the queue ended as"; echo "$last"; fail=1; }
# The rotation's one-minute limit (the front end's record gives none such)
# ends the running match after 60 s of play.
need '^Corvane.TraceRules: match end decided, reason 1 after 60.0 s of play$' "$work/one" \
  "the rotated time limit did not end the match"
need '^Corvane.TraceRules: match ends, reason 1$' "$work/one" "the match did not end"
run "$work/two"
lines() { grep '^Corvane\.\|^MapRotation\.\|^Map \|^Next \|^Current \|^Invalid \|^Cannot \|^ [0-9]' "$1"; }
diff <(lines "$work/one") <(lines "$work/two") >/dev/null ||
  { echo "FAIL: the same run printed other lines"; diff <(lines "$work/one") <(lines "$work/two"); fail=1; }
exit $fail
