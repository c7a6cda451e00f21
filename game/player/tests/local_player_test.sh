#!/usr/bin/env bash
# End-to-end run of the local player: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level; the
# local player manager binds the player's body, and scripted pad input
# (-input) walks it back with half a stick, runs it with a full one and
# stops it, while an -exec file prints the player (whose body, like the
# soldiers', has its animation controller), "Corvane.CMD.HeartRate" and
# "Player.ContextMovePrompted". The body moves by its animation's root
# motion: the sample walk carries it 1.5 m a second, the run 4 m.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/../../../tests/sample_run_support.sh" local-player
# One -exec line runs a frame: the level starts at frame 402 and is played
# once its 1.5 s fade-in is over; the player is shown at frames 563 (still),
# 624 and 634 (half stick), 685 and 695 (full stick), 746 and 756 (stick let
# go), give or take the frames of the lines that print two things.
{
  printf 'Corvane.TraceCharacters 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 160 "the level loads and fades in"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 60 "walking"
  printf 'Corvane.Test.LocalPlayer\nCorvane.CMD.HeartRate 0\n'
  wait_lines 9 "walking on"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 50 "running"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 9 "running on"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 50 "stopped"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 9 "still stopped"
  printf 'Corvane.Test.LocalPlayer\nPlayer.ContextMovePrompted\n'
} >"$work/play.txt"
{
  printf '570 pad 0 stick left 0.0 -0.5\n'  # 0.34 past the stick's dead zone
  printf '630 pad 0 stick left 0.0 -1.0\n'
  printf '690 pad 0 stick left 0.0 0.0\n'
} >"$work/pad.txt"
"$exe" -novid -fixedstep -frames=770 -exec="$work/play.txt" -input="$work/pad.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; cat "$work/play"; fail=1; }
need "Corvane.TraceCharacters: local player 1000 controls body 6002" "$work/play" "the player's body was not bound"
need "Corvane.TraceCharacters: body 6002 animation controller ready" "$work/play" "the player's body has no animation controller"
need "Corvane.TraceCharacters: body 6002 has 65 moves" "$work/play" "the player's body has no moves"
need "Corvane.TraceCharacters: body 6000 animation controller ready" "$work/play" "the soldier's body has no animation controller"
shown() { grep "^Corvane.Test.LocalPlayer: " "$work/play" | sed -n "$1p"; }
# The body's z (the walk goes back along -z) of the nth line.
z() { shown "$1" | sed -E 's/.* at [-0-9.]+ [-0-9.]+ ([-0-9.]+),.*/\1/'; }
shown 1 | grep -Eq "body 6002 at -?0\.00 -?0\.00 -?0\.00, speed mode 0, move input 0\.00 0\.00" ||
  { echo "FAIL: the player does not stand still at its place before the input: $(shown 1)"; fail=1; }
case "$(shown 2)" in *"speed mode 1, move input 0.00 -0.34, direction 0.00 -1.00"*) ;;
  *) echo "FAIL: half a stick does not walk back: $(shown 2)"; fail=1 ;; esac
case "$(shown 4)" in *"speed mode 2, move input 0.00 -1.00, direction 0.00 -1.00"*) ;;
  *) echo "FAIL: a full stick does not run back: $(shown 4)"; fail=1 ;; esac
case "$(shown 6)" in *"speed mode 0, move input 0.00 0.00, direction 0.00 0.00"*) ;;
  *) echo "FAIL: the player does not stop: $(shown 6)"; fail=1 ;; esac
# The transforms: walking back carries the body along -z at the walk's
# 1.5 m/s (0.275 m in the 11 frames between the second and third lines),
# running faster (the speed blends from the walk into the run's 4 m/s),
# and once stopped it stays where it stands.
awk -v a="$(z 1)" -v b="$(z 2)" -v c="$(z 3)" -v d="$(z 4)" -v e="$(z 5)" -v f="$(z 6)" -v g="$(z 7)" 'BEGIN {
  walk = (b - c) / 11; run = (d - e) / 10
  ok = b < a - 0.5 && walk > 0.25 / 11 && walk < 0.3 / 11 && run > 1.5 * walk && f < e && f == g
  exit ok ? 0 : 1 }' || { echo "FAIL: the body does not walk, run and stop by its root motion: z $(z 1) $(z 2) $(z 3) $(z 4) $(z 5) $(z 6) $(z 7)"; fail=1; }
for n in 2 3 4 5 6 7; do
  shown $n | grep -Eq "^Corvane.Test.LocalPlayer: body 6002 at -?0\.00 -?0\.00 -?[0-9.]+, .*support 1$" ||
    { echo "FAIL: the body leaves its line or the floor: $(shown $n)"; fail=1; }
done
# While walking the heart rate stays at the resting rate.
[ "$(grep -A1 -- "> Corvane.CMD.HeartRate" "$work/play" | tail -1)" = "60" ] ||
  { echo "FAIL: the heart rate is not 60"; grep -A1 -- "> Corvane.CMD.HeartRate" "$work/play"; fail=1; }
need "Player.ContextMovePrompted: true" "$work/play" "Player.ContextMovePrompted not printed"
exit $fail
