#!/usr/bin/env bash
# End-to-end run of the local player: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level; the
# local player manager binds the player's body, and scripted pad input
# (-input) walks it with half a stick, runs it with a full one and stops
# it, while an -exec file prints the player (whose body, like the soldiers',
# has its animation controller), "Corvane.CMD.HeartRate" and
# "Player.ContextMovePrompted".
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/../../../tests/sample_run_support.sh" local-player
# One -exec line runs a frame: the level starts at frame 402; the player is
# shown at frames 463 (still), 524 (half stick), 585 (full stick) and 646
# (stick let go).
{
  printf 'Corvane.TraceCharacters 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 "the level loads"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 60 "walking"
  printf 'Corvane.Test.LocalPlayer\nCorvane.CMD.HeartRate\n'
  wait_lines 59 "running"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 60 "stopped"
  printf 'Corvane.Test.LocalPlayer\nPlayer.ContextMovePrompted\n'
} >"$work/play.txt"
{
  printf '470 pad 0 stick left 0.0 0.5\n'  # 0.34 past the stick's dead zone
  printf '530 pad 0 stick left 0.0 1.0\n'
  printf '590 pad 0 stick left 0.0 0.0\n'
} >"$work/pad.txt"
"$exe" -novid -fixedstep -frames=660 -exec="$work/play.txt" -input="$work/pad.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; cat "$work/play"; fail=1; }
need "Corvane.TraceCharacters: local player 1 controls body 6002" "$work/play" "the player's body was not bound"
need "Corvane.TraceCharacters: body 6002 animation controller ready" "$work/play" "the player's body has no animation controller"
need "Corvane.TraceCharacters: body 6000 animation controller ready" "$work/play" "the soldier's body has no animation controller"
shown() { grep "^Corvane.Test.LocalPlayer: " "$work/play" | sed -n "$1p"; }
case "$(shown 1)" in *"body 6002 "*"speed mode 0, move input 0.00 0.00"*) ;;
  *) echo "FAIL: the player does not stand still before the input: $(shown 1)"; fail=1 ;; esac
case "$(shown 2)" in *"speed mode 1, move input 0.00 0.34, direction 0.00 1.00"*) ;;
  *) echo "FAIL: half a stick does not walk forward: $(shown 2)"; fail=1 ;; esac
case "$(shown 3)" in *"speed mode 2, move input 0.00 1.00, direction 0.00 1.00"*) ;;
  *) echo "FAIL: a full stick does not run forward: $(shown 3)"; fail=1 ;; esac
case "$(shown 4)" in *"speed mode 0, move input 0.00 0.00, direction 0.00 0.00"*) ;;
  *) echo "FAIL: the player does not stop: $(shown 4)"; fail=1 ;; esac
# While walking the heart rate stays at the resting rate.
[ "$(grep -A1 -- "> Corvane.CMD.HeartRate" "$work/play" | tail -1)" = "60" ] ||
  { echo "FAIL: the heart rate is not 60"; grep -A1 -- "> Corvane.CMD.HeartRate" "$work/play"; fail=1; }
need "Player.ContextMovePrompted: true" "$work/play" "Player.ContextMovePrompted not printed"
exit $fail
