#!/usr/bin/env bash
# End-to-end run of the context movement: the program ($1) on the sample
# game root made by the sample-data generator ($2) starts the sample level,
# whose collision has a floor, a waist-high box 0.8 m before the player and
# a wall 0.8 m to its side. Scripted pad input ($3):
#   vault  taps A (context_move) before the box: the vault is offered,
#          committed towards the box and its move is started on the body;
#          then, with "Player.ContextMovePrompted" off, a second tap finds
#          and commits the vault in the same frame;
#   cover  taps B (cover): the wall beside the player is found and cover is
#          asked for against it (the wall's normal, -x); the enter-cover move
#          carries the body there and takes cover in posture 11; then, with
#          the stick held back (the view looks along the wall, and the
#          stick moves the body as the view sees it), the body slides
#          along the wall.
# The sample's move table has the cover moves' animations only: the vault
# finds none and does not enter, which the trace shows too.
set -u
exe="$1"
gen="$2"
mode="$3"
source "$(dirname "$0")/../../../tests/sample_run_support.sh" "context-$mode"
need() { grep -q -- "$1" "$work/play" || { echo "FAIL: $2"; fail=1; }; }
# The level starts at frame 402 and is played once its 1.5 s fade-in is
# over; the button is tapped at frame 570 (and, unprompted from frame 578 on,
# at frame 600). The player is shown at frames 563, 625 (in cover), 660 and
# 690 (the stick held to the side from frame 630 on).
{
  printf 'Corvane.TraceCharacters 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 160 "the level loads and fades in"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 14 "the first tap"
  printf 'Player.ContextMovePrompted 0\n'
  wait_lines 47 "into cover"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 34 "sliding"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 29 "sliding on"
  printf 'Corvane.Test.LocalPlayer\n'
} >"$work/play.txt"
case "$mode" in
  vault) button=4096 ;;  # A
  cover) button=8192 ;;  # B
  *) echo "FAIL: unknown mode $mode"; exit 1 ;;
esac
{
  printf '570 pad 0 button %s down\n571 pad 0 button %s up\n' "$button" "$button"
  [ "$mode" = cover ] || printf '600 pad 0 button %s down\n601 pad 0 button %s up\n' "$button" "$button"
  [ "$mode" != cover ] || printf '630 pad 0 stick left 0.0 -1.0\n'
} >"$work/pad.txt"
"$exe" -novid -fixedstep -frames=700 -exec="$work/play.txt" -input="$work/pad.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; fail=1; }
need "Corvane.TraceCharacters: local player 1000 controls body 6002" "the player's body was not bound"
grep -Eq "^Corvane.Test.LocalPlayer: body 6002 at -?0\.00 -?0\.00 -?0\.00, .*support 1$" "$work/play" ||
  { echo "FAIL: the player does not stand at its place on the floor"; fail=1; }
# Standing still facing the box, the vault is offered along the body's
# direction before any input.
need "Corvane.TraceCharacters: body 6002 is offered context action 1" "no vault offered before the box"
trace() { grep "^Corvane.TraceCharacters: body 6002 " "$work/play" | grep -v " update$"; }
if [ "$mode" = vault ]; then
  # The vault is aligned to the box's face at z = 0.8 (normal -z): half of
  # what the landing depth (0.5) leaves over the box's 0.4 before it.
  trace | grep -Eq "commits context action 1 at -?0\.00 -?0\.0[0-9] 0\.75, direction 0\.00 0\.00 -1\.00$" ||
    { echo "FAIL: the vault was not committed towards the box"; fail=1; }
  need 'Corvane.TraceCharacters: body 6002 starts "Corvane_Move_Vault"' "the vault's move was not started"
  need 'Corvane.TraceCharacters: body 6002 does not enter "Corvane_Move_Vault"' "the vault's refusal without animation is not shown"
  [ "$(trace | grep -c 'commits context action')" -eq 2 ] || { echo "FAIL: each tap commits once"; fail=1; }
  # Unprompted the tests run only while A is held: the tap's frame finds
  # the vault and commits it.
  grep "^Corvane.TraceCharacters: body 6002 \|^> Player.ContextMovePrompted 0" "$work/play" | grep -v " update$" |
    sed -n '/^> Player.ContextMovePrompted 0/,$p' | sed -n '2,3p' | tr '\n' '|' |
    grep -q "is offered context action 1|.*commits context action 1 " ||
    { echo "FAIL: unprompted, the tap does not find and commit the vault at once"; fail=1; }
  ! trace | grep -q "commits context action 4" || { echo "FAIL: the context button took cover"; fail=1; }
else
  # Cover against the wall at x = 0.8: the body's depth (0.31, the player's
  # crouching box) out of it, its back to the wall.
  trace | grep -Eq "commits context action 4 at 0\.4[0-9] -?0\.0[0-9] [-0-9.]+, direction -1\.00 -?0\.00 -?0\.00$" ||
    { echo "FAIL: cover was not asked for against the wall beside the player"; fail=1; }
  need 'Corvane.TraceCharacters: body 6002 starts "Corvane_Move_EnterCover"' "the enter-cover move was not started"
  need 'Corvane.TraceCharacters: body 6002 enters move "Corvane_Move_EnterCover"' "the enter-cover move did not enter"
  # Halfway through the entry the body is in cover (posture 9 while it
  # enters, then 11); the stick along the wall slides it (posture 12 or 13).
  need "Corvane.TraceCharacters: body 6002 posture 9 -> 11" "cover was not taken in posture 11"
  trace | grep -Eq "posture 11 -> 1[23]$" || { echo "FAIL: the side input took no sliding posture"; fail=1; }
  trace | grep -Eq "slides along the cover in posture 1[23]$" || { echo "FAIL: the body does not slide along the wall"; fail=1; }
  ! trace | grep -q "commits context action 1" || { echo "FAIL: the cover button vaulted"; fail=1; }
  ! trace | grep -q "commits context action 5" || { echo "FAIL: the body left cover"; fail=1; }
  # The transforms: in cover the body stands against the wall (x 0.48,
  # on the floor); sliding keeps it there and carries it along the wall (z).
  shown() { grep "^Corvane.Test.LocalPlayer: " "$work/play" | sed -n "$1p"; }
  at() { shown "$1" | sed -E 's/.* at ([-0-9.]+) ([-0-9.]+) ([-0-9.]+),.*/\1 \2 \3/'; }
  for n in 2 3 4; do
    shown $n | grep -Eq "^Corvane.Test.LocalPlayer: body 6002 at 0\.(4[5-9]|5[0-2]) -?0\.00 [-0-9.]+, .*support 1$" ||
      { echo "FAIL: the body is not in cover against the wall: $(shown $n)"; fail=1; }
  done
  awk -v a="$(at 2)" -v b="$(at 3)" -v c="$(at 4)" 'BEGIN {
    split(a, p, " "); split(b, q, " "); split(c, r, " ")
    d1 = q[3] - p[3]; d2 = r[3] - q[3]; if (d1 < 0) d1 = -d1; if (d2 < 0) d2 = -d2
    exit (d1 > 0.1 && d2 > 0.3 && (r[3] - q[3]) * (q[3] - p[3]) > 0) ? 0 : 1 }' ||
    { echo "FAIL: the body does not slide along the wall: $(at 2) / $(at 3) / $(at 4)"; fail=1; }
fi
[ $fail -eq 0 ] || cat "$work/play"
exit $fail
