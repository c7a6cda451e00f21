#!/usr/bin/env bash
# End-to-end run of the idle animation: the program ($1) on the sample game
# root made by the sample-data generator ($2) plays the sample level with
# "Corvane.TraceCharacters" on. The player's body, whose blueprint names an
# idle set, starts it once it has stood idle for 3.0 s (180 played frames);
# walking stops it at once; standing again for 3.0 s starts it again. No
# other body plays one, and the program exits 0. Then a clip asked for by
# name (the body's message 32888, through "Corvane.Test.BodyClip") plays on
# the player's body and on a soldier's; a name no clip has plays nothing,
# and the hook refuses a missing name or body.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" idle_animation
{ printf 'Core.TraceGameFlow 1\nCorvane.TraceCharacters 1\n'; wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'; wait_lines 1000 "the idles"
  printf 'Corvane.Test.BodyClip 6002 sample idle\nCorvane.Test.BodyClip 6001 sample idle\n'
  printf 'Corvane.Test.BodyClip 6002 no such clip\nCorvane.Test.BodyClip 6002\nCorvane.Test.BodyClip 9999 sample idle\n'
} >"$work/idle.txt"
printf '1000 pad 0 stick left 0 1\n1030 pad 0 stick left 0 0\n' >"$work/keys.txt"
"$exe" -novid -fixedstep -frames=1500 -exec="$work/idle.txt" -input="$work/keys.txt" >"$work/idle" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; tail -40 "$work/idle"; fail=1; }
# The played frame of each idle line.
awk '/^Game flow: playing frame [0-9]+$/ { f = $NF }
     /^Corvane.TraceCharacters: body [0-9]+ idle set/ { print f, $3, $6, $7 }' "$work/idle" >"$work/lines"
cat "$work/lines"
[ "$(cut -d' ' -f2 "$work/lines" | sort -u | grep -c .)" -eq 1 ] || { echo "FAIL: not one body idles"; fail=1; }
awk 'NR == 1 { ok = $3 == 1 && $4 == "plays" && $1 >= 178 && $1 <= 182; first = $1 }
     NR == 2 { ok = ok && $3 == -1 && $4 == "stops" && $1 > first; stop = $1 }
     NR == 3 { ok = ok && $3 == 1 && $4 == "plays" && $1 >= stop + 180 && $1 <= stop + 240 }
     END { exit !(ok && NR == 3) }' "$work/lines" ||
  { echo "FAIL: the idle does not start after 3 s standing, stop on walking and start again"; fail=1; }
need 'Corvane.TraceCharacters: body 6002 idle clip 05a5b48a plays' "$work/idle" "the named clip plays on the player's body"
need 'Corvane.TraceCharacters: body 6001 idle clip 05a5b48a plays' "$work/idle" "the named clip plays on a soldier's body"
need 'Corvane.TraceCharacters: body 6002 idle clip a3c691ea not found' "$work/idle" "a name no clip has plays nothing"
need 'Corvane.Test.BodyClip: give the Character.s id and a clip name' "$work/idle" "no clip name refused"
need 'Corvane.Test.BodyClip: no clip name or no body for 9999' "$work/idle" "no such body refused"
exit $fail
