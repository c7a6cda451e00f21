#!/usr/bin/env bash
# End-to-end run of the map's player icons in a network match: the program
# ($1) on the sample game root made by the sample-data generator ($2), its
# frames probed by the PNG probe ($3). Three processes, paced (they share
# real time), on a loopback net of this run's own (127.A.B.x by the process
# id): a host (.11) and two clients play a team match of
# "SampleTeam\SampleTeam" (no lobby); the players take the sides in turn by
# join, so the host and the client with the even player id play team 0, the
# other client team 1. The host puts its soldier 20 m west of its side's
# row; each client then opens the map page from the console
# ("Frontend.InGame.Pause.OnMapObjectivesRequest") and its last frame is
# its shot:
# - its own soldier's icon (yellow) where it stands;
# - on the team-0 client, the host's soldier (a team mate, magenta) where
#   the host put it;
# - on the team-1 client, no icon where the host's soldier or the other
#   client's stands (enemies are not shown in a team match).
# - neither client's map shows the team level's flag (a team match is no
#   flag game).
# Then a flag game (game type 8) on the same level, hosted by one process
# with its soldier (fixed steps): the map shows the flag standing in the
# yard's corner (-20, 20), orange (it belongs to no team and stands at no
# base); two runs give the same frame.
# The sample map covers 120 m a side around the origin in a 400-unit square
# of the page: a point (x, z) lies at pixel (1440 + 5x, 540 - 5z) of the
# 1920 x 1080 frame.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" mapplayers
base="$QUILLFEN_INSTANCE"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"

pids=()
names=()
run() {
  QUILLFEN_INSTANCE="$base-$1" timeout -k 10 300 "$exe" -novid -ip="$2" -shot="$work/$1.png" \
    -frames=$(($(wc -l <"$3") + 30)) -exec="$3" >"$work/$1" 2>&1 &
  pids+=($!)
  names+=("$1")
}
finish() {
  local i
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || { echo "FAIL: ${names[$i]} exit code"; tail -20 "$work/${names[$i]}"; fail=1; }
  done
  pids=()
  names=()
}

# Each step that waits for another process waits at a gate this script
# opens once the outputs show it: the host hosts once all three show the
# front end (not after a count of start-up frames), the clients join once
# it hosts, the host puts its soldier aside once all three play, each
# client opens its map once the soldier's new place has reached both, and
# the host stays in the match until both clients have taken their last
# frames.
{ printf 'Corvane.TraceRules 1\n'; hold front 200; printf 'Network.Lan.WaitForPlayers 3\nCorvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n'
  hold playing 200; printf 'Corvane.Test.PlaceCharacter 6002 -20 0 -6\nCorvane.Test.LocalPlayer\n'
  hold looked 300; printf 'Core.Quit\n'; } >"$work/host.txt"
for k in 2 3; do
  { printf 'Corvane.TraceRules 1\n'; hold hosted
    printf 'Corvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"
    hold playing 200; printf 'Network.TraceReplication 1\n'; hold placed
    printf 'Network.TraceReplication 0\nCorvane.Test.LocalPlayer\nFrontend.InGame.Pause.OnMapObjectivesRequest\n'
    wait_lines 60 "the map shows"; printf 'Frontend.MapAndObjectives.IsOpen\n'; } >"$work/client$k.txt"
done
: >"$work/host"
: >"$work/client2"
: >"$work/client3"
run host "$net.11" "$work/host.txt"
run client2 "$net.12" "$work/client2.txt"
run client3 "$net.13" "$work/client3.txt"
# all_play: the host spawned both clients' soldiers and each reports its
# player ready; placed: the host's soldier shown where the host put it
# (within the trace's 5 cm) on both clients.
all_play() {
  local p k
  for p in 1001 1002; do has "^Corvane.TraceRules: player $p spawns character " "$work/host" || return 1; done
  for k in 2 3; do has '^Corvane.TraceRules: player 100[12] is ready$' "$work/client$k" || return 1; done
}
placed() {
  local k
  for k in 2 3; do
    awk '/^Network.TraceReplication: player 1000 body 6002 at / {
           dx = $7 + 20; dz = $9 + 6; if (dx * dx < 0.0036 && dz * dz < 0.0036) found = 1 }
         END { exit !found }' "$work/client$k" || return 1
  done
}
both_ended() { has '^Quillfen: shutting down after ' "$work/client2" && has '^Quillfen: shutting down after ' "$work/client3"; }
await front 200 "a machine did not reach the front end" fronts "$work/host" "$work/client2" "$work/client3"
await hosted 120 "the host did not host" has "^Network: hosting on $net.11:" "$work/host"
await playing 180 "not both clients play" all_play
await placed 120 "the host's soldier's new place did not reach both clients" placed
await looked 300 "the clients did not end" both_ended
finish

need '^Corvane.Test.PlaceCharacter: character 6002 at (-20.00 0.00 -6.00)' "$work/host" "the host's soldier was not put aside"
# A 20 x 20 px box's mean colour (R G B) about a pixel.
colour() { "$probe" "$1" $(($2 - 10)) $(($3 - 10)) $(($2 + 10)) $(($3 + 10)) mean | cut -d' ' -f3-5; }
is_yellow() { read -r r g b <<<"$(colour "$@")"; [ "$r" -gt 200 ] && [ "$g" -gt 180 ] && [ "$b" -lt 80 ]; }
is_magenta() { read -r r g b <<<"$(colour "$@")"; [ "$r" -gt 200 ] && [ "$b" -gt 200 ] && [ "$g" -lt $((r - 60)) ]; }
is_map() { read -r r g b <<<"$(colour "$@")"; [ "$g" -gt $((r + 20)) ] && [ "$g" -gt $((b + 20)) ]; }
# pixel X Z: the frame's pixel of a map point (rounded to whole metres' fifths).
pixel() { awk -v x="$1" -v z="$2" 'BEGIN { printf "%d %d\n", 1440 + 5 * x, 540 - 5 * z }'; }
teammate_seen=0 enemy_hidden=0
for k in 2 3; do
  c="$work/client$k"
  p="$(sed -n 's/^Network: the host gave this machine player \([0-9]*\)$/\1/p' "$c" | head -1)"
  [ -n "$p" ] || { echo "FAIL: client $k got no player id"; cat "$c"; fail=1; continue; }
  grep -A1 '^> Frontend.MapAndObjectives.IsOpen' "$c" | tail -1 | grep -qx 1 ||
    { echo "FAIL: client $k: the map page is not open"; fail=1; }
  own="$(sed -n 's/^Corvane.Test.LocalPlayer: body [0-9]* at \([-0-9.]*\) [-0-9.]* \([-0-9.]*\).*/\1 \2/p' "$c" | tail -1)"
  [ -n "$own" ] || { echo "FAIL: client $k does not play a soldier"; cat "$c"; fail=1; continue; }
  read -r ox oy <<<"$(pixel $own)"
  is_yellow "$work/client$k.png" "$ox" "$oy" ||
    { echo "FAIL: client $k (player $p): its own icon is not at ($own) ($(colour "$work/client$k.png" "$ox" "$oy"))"; fail=1; }
  read -r hx hy <<<"$(pixel -20 -6)"
  if [ $((p % 2)) = 0 ]; then
    is_magenta "$work/client$k.png" "$hx" "$hy" && teammate_seen=1 ||
      { echo "FAIL: client $k (team 0): the host's soldier is not shown ($(colour "$work/client$k.png" "$hx" "$hy"))"; fail=1; }
  else
    # Neither the host's soldier nor the other client's (on team 0's row).
    is_map "$work/client$k.png" "$hx" "$hy" && enemy_hidden=1 ||
      { echo "FAIL: client $k (team 1): the host's soldier is shown ($(colour "$work/client$k.png" "$hx" "$hy"))"; fail=1; }
    for x in 2 4 6 8; do
      read -r ex ey <<<"$(pixel $x -6)"
      is_map "$work/client$k.png" "$ex" "$ey" ||
        { echo "FAIL: client $k (team 1): an icon on team 0's row at x $x ($(colour "$work/client$k.png" "$ex" "$ey"))"; fail=1; }
    done
  fi
  read -r fx fy <<<"$(pixel -20 20)"
  is_map "$work/client$k.png" "$fx" "$fy" ||
    { echo "FAIL: client $k: a flag is shown outside a flag game ($(colour "$work/client$k.png" "$fx" "$fy"))"; fail=1; }
done
[ "$teammate_seen$enemy_hidden" = 11 ] || { echo "FAIL: the clients did not play one on each side"; fail=1; }

# ---- a flag game: the flag on the host's map
{ wait_lines 399 "start-up"
  printf 'Frontend.ServerSettings.GameTypeIndex 8\nFrontend.ServerSettings.Update\n'
  printf 'Corvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n'; wait_lines 500 "the match plays"
  printf 'Corvane.Settings.GameType\nFrontend.InGame.Pause.OnMapObjectivesRequest\n'; wait_lines 60 "the map shows"
} >"$work/flag.txt"
for run in a b; do
  QUILLFEN_INSTANCE="$base-flag" timeout -k 10 300 "$exe" -novid -fixedstep -ip="$net.11" -frames=1000 \
    -exec="$work/flag.txt" -shot="$work/flag_$run.png" >"$work/flag_$run" 2>&1 ||
    { echo "FAIL: flag run $run exit code"; tail -20 "$work/flag_$run"; fail=1; }
done
need '^Corvane.Settings.GameType: 8$' "$work/flag_a" "the flag game is not game type 8"
cmp -s "$work/flag_a.png" "$work/flag_b.png" || { echo "FAIL: the flag game's two frames differ"; fail=1; }
is_orange() { read -r r g b <<<"$(colour "$@")"; [ "$r" -gt 220 ] && [ "$g" -gt 100 ] && [ "$g" -lt 220 ] && [ "$b" -lt 60 ]; }
read -r fx fy <<<"$(pixel -20 20)"
is_orange "$work/flag_a.png" "$fx" "$fy" ||
  { echo "FAIL: the flag is not on the flag game's map ($(colour "$work/flag_a.png" "$fx" "$fy"))"; fail=1; }
[ $fail -eq 0 ] && echo "map players: each client's map shows its own soldier and its team mates, no enemy; a flag game's map shows its flag"
exit $fail
