#!/usr/bin/env bash
# End-to-end run of the HUD's team-mate markers in a network match: the
# program ($1) on the sample game root made by the sample-data generator
# ($2), its frames probed by the PNG probe ($3). Three processes, paced
# (they share real time), on a loopback net of this run's own: a host
# (.11) and two clients play a team match of "SampleTeam\SampleTeam"; the
# players take the sides in turn by join, so the host and the client with
# the even player id play team 0 (on its row at z -6), the other client
# team 1 (across the yard). The host puts its soldier behind team 0's row,
# looking up the yard, and its last frame (640 x 360) is its shot: its HUD
# marks its team mate with one lime square over him, and the enemy beyond
# him with nothing. The same match hosted alone marks nobody (the level's
# soldiers are no players).
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hudmates
source "$(dirname "$0")/hud_mates_support.sh"
base="$QUILLFEN_INSTANCE"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 3 ))"
pids=()
names=()
run() {
  QUILLFEN_INSTANCE="$base-$1" timeout -k 10 300 "$exe" -novid -ip="$2" -winsize=640,360 -shot="$work/$1.png" \
    -frames=$(($(wc -l <"$3") + 30)) -exec="$3" >"$work/$1" 2>&1 &
  pids+=($!)
  names+=("$1")
}
# Each step that waits for another process waits at a gate this script
# opens once the outputs show it: the host hosts once all three show the
# front end (not after a count of start-up frames), the clients join once
# it hosts, the host puts its soldier aside once all three play, and the
# clients stay in the match until the host has taken its last frame.
{ printf 'Corvane.TraceRules 1\n'; hold front 200
  printf 'Network.Lan.WaitForPlayers 3\nCorvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n'
  hold playing 200; printf 'Corvane.Test.PlaceCharacter 6002 5 0 -20 0\n'
  wait_lines 200 "the host looks up the yard"; printf 'Corvane.Test.LocalPlayer\n'; wait_lines 30 "the HUD draws"; } >"$work/host.txt"
for k in 2 3; do
  { printf 'Corvane.TraceRules 1\n'; hold hosted
    printf 'Corvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"
    hold playing 200; printf 'Corvane.Test.LocalPlayer\n'; hold shot 300; printf 'Core.Quit\n'; } >"$work/client$k.txt"
done
: >"$work/host"
: >"$work/client2"
: >"$work/client3"
run host "$net.11" "$work/host.txt"
run client2 "$net.12" "$work/client2.txt"
run client3 "$net.13" "$work/client3.txt"
# all_play: the host spawned both clients' soldiers and each reports its
# player ready.
all_play() {
  local p k
  for p in 1001 1002; do has "^Corvane.TraceRules: player $p spawns character " "$work/host" || return 1; done
  for k in 2 3; do has '^Corvane.TraceRules: player 100[12] is ready$' "$work/client$k" || return 1; done
}
await front 200 "a machine did not reach the front end" fronts "$work/host" "$work/client2" "$work/client3"
await hosted 120 "the host did not host" has "^Network: hosting on $net.11:" "$work/host"
await playing 180 "not both clients play" all_play
await shot 300 "the host did not end" has '^Quillfen: shutting down after ' "$work/host"
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || { echo "FAIL: ${names[$i]} exit code"; tail -20 "$work/${names[$i]}"; fail=1; }
done
need '^Corvane.Test.LocalPlayer: body 6002 at 5.00 0.00 -20.00' "$work/host" "the host's soldier was not placed"
for k in 2 3; do
  grep -q '^Corvane.Test.LocalPlayer: body' "$work/client$k" || { echo "FAIL: client $k does not play"; fail=1; }
done
lime_cells "$work/host.png" >"$work/host_lime"
echo "the host's lime cells: $(tr '\n' ' ' <"$work/host_lime")"
# One marker: a few cells together.
one_marker "$work/host_lime" ||
  { echo "FAIL: the host's HUD does not mark one team mate"; fail=1; }
# Hosted alone, with the level's soldiers about.
{ wait_lines 399 "start-up"; printf 'Corvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n'; wait_lines 500 "the match plays"
  printf 'Corvane.Test.PlaceCharacter 6002 5 0 -20 0\n'; wait_lines 30 "the HUD draws"; } >"$work/alone.txt"
QUILLFEN_INSTANCE="$base-alone" timeout -k 10 300 "$exe" -novid -fixedstep -ip="$net.11" -winsize=640,360 \
  -frames=$(wc -l <"$work/alone.txt") -exec="$work/alone.txt" -shot="$work/alone.png" >"$work/alone" 2>&1 ||
  { echo "FAIL: the run alone exit code"; tail -20 "$work/alone"; fail=1; }
[ -z "$(lime_cells "$work/alone.png")" ] || { echo "FAIL: a marker in a match without team mates"; fail=1; }
[ $fail -eq 0 ] && echo "team mates: the host's HUD marks its team mate and nobody else"
exit $fail
