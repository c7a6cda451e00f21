#!/usr/bin/env bash
# End-to-end run of the game flow: the program ($1) on the sample game root
# made by the sample-data generator ($2). A run without a level sits in the
# front end (after the legal screen's file has loaded on its own thread)
# and quits through mode 3; a run whose -exec file starts the
# sample level passes the loading states into play; hostile level names are
# refused.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" flow

"$exe" -novid -fixedstep -frames=420 >"$work/idle" 2>&1
[ $? -eq 0 ] || { echo "FAIL: idle run exit code"; fail=1; }
need "Game flow: mode 0 (start-up loading)" "$work/idle" "no mode 0"
need "Game flow: mode 4 (front end)" "$work/idle" "no front end"
need "Game flow: mode 3 (quitting)" "$work/idle" "no quit through mode 3"
if grep -q "Legal.gui could not be loaded" "$work/idle"; then echo "FAIL: the legal screen did not load"; cat "$work/idle"; fail=1; fi

{ printf 'Core.TraceGameFlow 1\nCorvane.TraceCharacters 1\n'; for i in $(seq 1 400); do printf '\\\\ start-up waits 6 s\n'; done; printf 'Core.StartGame Sample\\Sample\n'; } >"$work/start.txt"
"$exe" -novid -fixedstep -frames=560 -exec="$work/start.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: level run exit code"; fail=1; }
need "Game flow: mode 1 (in game)" "$work/play" "the level was not started"
for s in 0 1 3 4 6 7 8; do need "Game flow: state $s\$" "$work/play" "state $s not reached"; done
need "Game flow: playing frame 10" "$work/play" "no frames of play"
# The sample level's two soldiers and the player, each with its body.
for g in 6000 6001 6002; do
  need "Corvane.TraceCharacters: character $g created" "$work/play" "character $g not created"
  need "Corvane.TraceCharacters: body $g created" "$work/play" "body of $g not created"
  need "Corvane.TraceCharacters: body $g has 65 moves" "$work/play" "body of $g without its 65 moves"
done
# Each Character and each body runs its update once per frame.
for g in 6000 6001 6002; do
  [ "$(grep -c "Corvane.TraceCharacters: character $g update" "$work/play")" -ge 10 ] || { echo "FAIL: character $g not updated each frame"; fail=1; }
  [ "$(grep -c "Corvane.TraceCharacters: body $g update" "$work/play")" -ge 10 ] || { echo "FAIL: body $g not updated each frame"; fail=1; }
done
if grep -q "could not load Envs" "$work/play"; then echo "FAIL: the sample level did not load"; cat "$work/play"; fail=1; fi
# The level's waypoints and the navigation service's records load whole (a
# refusal or an unread block would name the chunk).
if grep -q "NAV1" "$work/play"; then echo "FAIL: the sample level's \"NAV1\" was not read whole"; grep NAV1 "$work/play"; fail=1; fi
# Entities of the level are refused only for classes whose subsystem is not
# built yet; those are named once per class, and counted here.
if grep -q 'Entities: "ENTI" GUID .* refused:' "$work/play"; then
  echo "FAIL: the sample level refused entities for another reason"; grep 'Entities: "ENTI"' "$work/play"; fail=1
fi
waiting="$(grep -c 'waits for a later subsystem' "$work/play")"
echo "Entity classes of the sample level that wait for a later subsystem: $waiting"
grep 'waits for a later subsystem' "$work/play" | sed 's/^/  /'

{ for i in $(seq 1 400); do printf '\\\\ wait\n'; done; } >"$work/bad.txt"
printf 'Core.StartGame ..\\..\\etc\\passwd\nCore.StartGame \\abs\\level\nCore.StartGame %0100d\n' 0 >>"$work/bad.txt"
# A level that is not there is refused: the game stays in the front end.
printf 'Core.StartGame Sample\\Missing\n' >>"$work/bad.txt"
"$exe" -novid -fixedstep -frames=420 -exec="$work/bad.txt" >"$work/bad" 2>&1
[ $? -eq 0 ] || { echo "FAIL: hostile names run exit code"; fail=1; }
[ "$(grep -c 'Core.StartGame: the level name' "$work/bad")" -eq 2 ] || { echo "FAIL: hostile paths not refused"; cat "$work/bad"; fail=1; }
need "Core.StartGame: the level path would be longer than 95 characters" "$work/bad" "long name not refused"
need 'Core.StartGame: "Sample\\Missing" not started: Envs/Sample\\Missing.pc is absent' "$work/bad" "a missing level not refused"
if grep -q "Game flow: mode 1" "$work/bad"; then echo "FAIL: a hostile name started a game"; fail=1; fi
printf 'Core.TraceGameFlow 1\n' >"$work/bench.txt"
"$exe" -benchmark -fixedstep -frames=160 -exec="$work/bench.txt" >"$work/bench" 2>&1
[ $? -eq 0 ] || { echo "FAIL: benchmark run exit code"; cat "$work/bench"; fail=1; }
need "Game flow: mode 1 (in game)" "$work/bench" "the benchmark level was not started"
need "Game flow: state 8\$" "$work/bench" "the benchmark level was not played"
need "Game flow: mode 3 (quitting)" "$work/bench" "the benchmark run did not quit through mode 3"
if grep -q "could not load Envs" "$work/bench"; then echo "FAIL: the benchmark level did not load"; cat "$work/bench"; fail=1; fi
# The Characters' tree (the player and the infantry squad's three
# soldiers): built once when the level's Characters appear, then
# The Characters' tree: built once when the level's nine Characters appear (the
# three soldiers and the player, the car's driver and the truck's three, the
# tank's commander), then refitted every frame, with the spawn controller's
# soldier as the tenth once play begins after the level's fade-in.
{ printf 'Corvane.TraceCharacters 1\n'; for i in $(seq 1 400); do printf '\\\\ wait\n'; done; printf 'Core.StartGame Sample\\Sample\n'; } >"$work/tree.txt"
"$exe" -novid -fixedstep -frames=540 -exec="$work/tree.txt" >"$work/tree" 2>&1
[ $? -eq 0 ] || { echo "FAIL: tree run exit code"; fail=1; }
[ "$(grep -c 'Corvane.TraceCharacters: character tree built (10 characters' "$work/tree")" -eq 1 ] || { echo "FAIL: the tree was not built once"; grep TraceCharacters "$work/tree"; fail=1; }
[ "$(grep -Ec 'Corvane.TraceCharacters: character tree refitted \((10|11) characters' "$work/tree")" -ge 10 ] || { echo "FAIL: the tree was not refitted each frame"; grep TraceCharacters "$work/tree"; fail=1; }
exit $fail
