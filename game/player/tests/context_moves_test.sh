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
#          asked for against it (the wall's normal, -x), the enter-cover move
#          started on the body.
# The sample has no animation data: the body's moves find no animation
# table and do not enter, which the trace shows too.
set -u
exe="$1"
gen="$2"
mode="$3"
source "$(dirname "$0")/../../../tests/sample_run_support.sh" "context-$mode"
need() { grep -q -- "$1" "$work/play" || { echo "FAIL: $2"; fail=1; }; }
# The level starts at frame 402; the button is tapped at frame 470 (and,
# unprompted from frame 478 on, at frame 500).
{
  printf 'Corvane.TraceCharacters 1\n'
  wait_lines 400 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 60 "the level loads"
  printf 'Corvane.Test.LocalPlayer\n'
  wait_lines 14 "the first tap"
  printf 'Player.ContextMovePrompted 0\n'
} >"$work/play.txt"
case "$mode" in
  vault) button=4096 ;;  # A
  cover) button=8192 ;;  # B
  *) echo "FAIL: unknown mode $mode"; exit 1 ;;
esac
{
  printf '470 pad 0 button %s down\n471 pad 0 button %s up\n' "$button" "$button"
  [ "$mode" = cover ] || printf '500 pad 0 button %s down\n501 pad 0 button %s up\n' "$button" "$button"
} >"$work/pad.txt"
"$exe" -novid -fixedstep -frames=520 -exec="$work/play.txt" -input="$work/pad.txt" >"$work/play" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; fail=1; }
need "Corvane.TraceCharacters: local player 1 controls body 6002" "the player's body was not bound"
grep -Eq "^Corvane.Test.LocalPlayer: body 6002 at 0.00 0.00 0.00, .*support 1$" "$work/play" ||
  { echo "FAIL: the player does not stand at its place on the floor"; fail=1; }
# Standing still facing the box, the vault is offered along the body's
# direction before any input.
need "Corvane.TraceCharacters: body 6002 is offered context action 1" "no vault offered before the box"
trace() { grep "^Corvane.TraceCharacters: body 6002 " "$work/play" | grep -v " update$"; }
if [ "$mode" = vault ]; then
  # The vault is aligned to the box's face at z = 0.8 (normal -z): half of
  # what the landing depth (0.5) leaves over the box's 0.4 before it.
  trace | grep -Eq "commits context action 1 at 0\.00 -?0\.0[0-9] 0\.75, direction 0\.00 0\.00 -1\.00$" ||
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
  # Cover against the wall at x = 0.8: the body's depth (0.56) out of it,
  # its back to the wall.
  trace | grep -Eq "commits context action 4 at 0\.2[0-9] -?0\.00 [-0-9.]+, direction -1\.00 -?0\.00 -?0\.00$" ||
    { echo "FAIL: cover was not asked for against the wall beside the player"; fail=1; }
  need 'Corvane.TraceCharacters: body 6002 starts "Corvane_Move_EnterCover"' "the enter-cover move was not started"
  need 'Corvane.TraceCharacters: body 6002 does not enter "Corvane_Move_EnterCover"' "the refusal without animation is not shown"
  ! trace | grep -q "commits context action 1" || { echo "FAIL: the cover button vaulted"; fail=1; }
fi
[ $fail -eq 0 ] || cat "$work/play"
exit $fail
