#!/usr/bin/env bash
# End-to-end run of the HUD on LAN clients: the program ($1) on the sample
# game root made by the sample-data generator ($2), its frames probed by the
# PNG probe ($3). Three processes on a loopback net of this run's own: a
# host (.11) and two clients play a team match of "SampleTeam\SampleTeam";
# the players take the sides in turn by join, so the host and the client
# with the even player id play team 0, the other client team 1. The host
# puts its soldier at (5, 0, -20) looking up the yard; each client puts its
# own soldier 7 m behind him (x 4 and 6), looking the same way, and its
# last frame (640 x 360), taken while the host still plays, is its shot.
# Each client's frame shows its "hud" page: the panel and the health gauge
# full (the red bar at the top right); the team mate's frame marks the
# host's soldier with one lime square over him, the enemy's marks nobody.
# The run is paced by gates: each step waits on what the outputs show.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hudclient
source "$(dirname "$0")/hud_mates_support.sh"
base="$QUILLFEN_INSTANCE"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 3 ))"
every() {  # every PATTERN FILE...: PATTERN in each FILE
  local p="$1" f
  shift
  for f; do grep -q -- "$p" "$f" 2>/dev/null || return 1; done
}
{ printf 'Corvane.TraceRules 1\n'; hold front 200
  printf 'Network.Lan.WaitForPlayers 3\nCorvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n'
  hold joined; wait_lines 30 "the soldiers spawn"
  # The level's soldiers shoot the players: a loaded run's long frames give
  # them time to wound a client's soldier before his last frame, and his
  # gauge would not be full. The yard is quieter without them (the spawn
  # controller's soldier is left: on a slow machine his id may be a
  # client's soldier's).
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6001 6003
  printf 'Corvane.Test.PlaceCharacter 6002 5 0 -20 0\n'
  wait_lines 30 "the host's soldier stands"; printf 'Corvane.Test.LocalPlayer\n'
  hold done 240; wait_lines 5 "the clients are gone"; } >"$work/host.txt"
for k in 2 3; do
  { hold front 200; printf 'Core.TraceGameFlow 1\nGUIMenu.Trace 1\n'
    hold hosting; printf 'Corvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"
    # Put in two steps, round the host's soldier: the host's copy of a
    # client's body crosses the straight way from the far side's row (z 6)
    # to its place, which runs by the host's soldier at (5, 0, -20), and
    # it once died there.
    hold placed; printf 'Core.TraceGameFlow 0\n'; printf 'Corvane.Test.PlaceCharacter local 20 0 0 0\n'
    wait_lines 10 "the host's copy follows"
    printf 'Corvane.Test.PlaceCharacter local %s 0 -27 0\n' $((2 * k))
    wait_lines 90 "the client stands behind the host"; printf 'Corvane.Test.LocalPlayer\n'
    wait_lines 20 "the HUD draws"; } >"$work/client$k.txt"
done
pids=()
names=()
for n in host client2 client3; do
  ip=11; [ "$n" = client2 ] && ip=12; [ "$n" = client3 ] && ip=13
  QUILLFEN_INSTANCE="$base-$n" timeout -k 10 400 "$exe" -novid -ip="$net.$ip" -winsize=640,360 -shot="$work/$n.png" \
    -frames=$(wc -l <"$work/$n.txt") -exec="$work/$n.txt" >"$work/$n" 2>&1 &
  pids+=($!)
  names+=("$n")
done
await front 200 "a machine did not reach the front end" fronts "$work/host" "$work/client2" "$work/client3"
await hosting 200 "the host does not host" every '^Network: hosting on ' "$work/host"
await joined 200 "the clients did not join" every '^Corvane.TraceRules: player 1000 spawns character 6002 ' "$work/host"
# The host's soldier stands and the clients play (their frames of play
# have begun) before they move.
placed() {
  every '^Corvane.Test.LocalPlayer: body 6002 at 5.00 0.00 -20.00' "$work/host" &&
    every '^Game flow: playing frame 1$' "$work/client2" "$work/client3"
}
await placed 120 "the host's soldier was not placed or the clients do not play" placed
await done 200 "the clients did not end" every '^Quillfen: shutting down after ' "$work/client2" "$work/client3"
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || { echo "FAIL: ${names[$i]} exit code"; tail -20 "$work/${names[$i]}"; fail=1; }
done
mates=0
for k in 2 3; do
  c="$work/client$k"
  id=$(sed -n 's/^Network: the host gave this machine player \([0-9]*\)$/\1/p' "$c" | head -1)
  # Its soldier near where it was put (a loaded machine may still settle it).
  awk -v x=$((2 * k)) '/^Corvane.Test.LocalPlayer: body [0-9]* at / { px = $5; pz = $7 + 0; seen = 1 }
    END { exit !(seen && px - x < 1 && x - px < 1 && pz + 27 < 1 && -27 - pz < 1) }' "$c" ||
    { echo "FAIL: client $k does not play its soldier where it was put"; grep '^Corvane.Test' "$c"; fail=1; continue; }
  need '^GUIMenu: page 194f7 opened$' "$c" "client $k does not open its \"hud\" page"
  # The health gauge: its red bar full across the top right (x 550 to 620,
  # y 90 to 95), the panel's green block above it.
  read -r r g b <<<"$("$probe" "$c.png" 552 90 618 95 mean | awk '{ print $3, $4, $5 }')"
  [ "$r" -gt 180 ] && [ "$g" -lt 120 ] && [ "$b" -lt 120 ] ||
    { echo "FAIL: client $k (player $id) shows no full health gauge (mean $r $g $b)"; fail=1; }
  read -r r g b <<<"$("$probe" "$c.png" 555 20 615 40 mean | awk '{ print $3, $4, $5 }')"
  [ "$g" -gt 180 ] && [ "$r" -lt "$((g - 60))" ] || { echo "FAIL: client $k shows no HUD panel (mean $r $g $b)"; fail=1; }
  lime_cells "$c.png" >"$c.lime"
  echo "client $k (player $id): lime cells $(tr '\n' ' ' <"$c.lime")"
  if [ $((id % 2)) -eq 0 ]; then
    mates=$((mates + 1))
    # One marker, a few cells together, over the host's soldier near the
    # frame's middle.
    one_marker "$c.lime" 200 440 250 ||
      { echo "FAIL: the team mate's HUD (client $k) does not mark the host's soldier"; fail=1; }
  else
    [ -s "$c.lime" ] && { echo "FAIL: the enemy's HUD (client $k) marks a player"; fail=1; }
  fi
done
[ "$mates" -eq 1 ] || { echo "FAIL: $mates clients of the host's team (one expected)"; fail=1; }
[ -n "${HUD_CLIENT_KEEP:-}" ] && cp -r "$work" "$HUD_CLIENT_KEEP"
[ $fail -eq 0 ] && echo "hud on LAN clients: each client's HUD shows its gauge; the team mate's marks the host's soldier"
exit $fail
