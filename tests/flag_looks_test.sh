#!/usr/bin/env bash
# End-to-end run of the flags' looks by side in a LAN flag match: the
# program ($1) on the sample game root made by the sample-data generator
# ($2), both machines' last frames (-shot, 640 x 360) probed by the PNG
# probe ($3). Two processes on a loopback net of this run's own, paced
# (they meet in real time): each step waits at a gate this script opens
# once the step before shows in the outputs.
# The host (team 0) plays game type 8 on "SampleFlag\SampleFlag"; the client
# joins (team 1). Each flag stands unowned on its base, team 0's at
# (4.75, 0, -3) and team 1's at (4.75, 0, 3). Each machine shows every flag
# in the side's look its definition names for that viewer: the viewer's
# own flag with a green cloth, the other side's with a red one, and each
# glowing yellow above its pole while it stands at home. The host stands
# at (2.5, 0, -8) looking up the yard (+z), the client at (7, 0, 8) looking
# down it (-z), so both see their own flag near on the right and the other
# beyond it: the same picture of sides, with the cloths' colours swapped
# between the two flags.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" flaglooks
base="$QUILLFEN_INSTANCE"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 8 ))"
hold() { printf 'Exec.WaitFor %s 200\n' "$(gate "$1")"; }
h="$work/host" c="$work/client"
placed() { [ "$(grep -c '^Corvane.TraceRules: flag of team [01] placed at ' "$h")" -ge 2 ]; }
in_play() {
  has '^Corvane.TraceRules: player 1001 spawns character ' "$h" && has '^Corvane.Test.LocalPlayer: body ' "$c" && placed
}
placed_both() { has '^Corvane.Test.PlaceCharacter: [bc][oh][da]' "$h" && has '^Corvane.Test.PlaceCharacter: [bc][oh][da]' "$c"; }

{ hold front
  printf 'Corvane.TraceRules 1\nFrontend.ServerSettings.GameTypeIndex 8\nFrontend.ServerSettings.Update\n'
  printf 'Network.Lan.WaitForPlayers 2\nCorvane.Multiplayer.LanHost SampleFlag\\SampleFlag\n'
  hold play
  printf 'Corvane.Test.PlaceCharacter 6002 2.5 0 -8 0\n'
  hold placed
  wait_lines 300 "both views settle"
  printf 'Corvane.Settings.GameType\n'
  hold quit; } >"$work/host.txt"
{ hold front
  hold hosting
  printf 'Corvane.Multiplayer.LanJoin %s.11 SampleFlag\\SampleFlag\n' "$net"
  hold joined
  wait_lines 120 "the client plays"
  printf 'Corvane.Test.LocalPlayer\n'
  hold play
  printf 'Corvane.Test.PlaceCharacter local 7 0 8 180\n'
  hold placed
  wait_lines 300 "both views settle"
  printf 'Corvane.Settings.GameType\n'
  hold quit; } >"$work/client.txt"

pids=()
for k in host client; do
  ip="$net.11"
  [ "$k" = client ] && ip="$net.12"
  { QUILLFEN_INSTANCE="$base-$k" timeout -k 10 400 "$exe" -novid -ip="$ip" -winsize=640,360 -shot="$work/$k.png" \
      -frames=$(($(wc -l <"$work/$k.txt") + 2)) -exec="$work/$k.txt" >"$work/$k" 2>&1; echo $? >"$work/rc-$k"; } &
  pids+=($!)
done
# The host hosts once both show the front end, and the client joins once
# it hosts (not after counts of start-up frames).
await front 120 "a machine did not reach the front end" fronts "$h" "$c"
await hosting 120 "the host did not host" has "^Network: hosting on $net.11:" "$h"
await joined 120 "the client did not join" has '^Corvane.TraceRules: player 1001 spawns character ' "$h"
await play 120 "not both in play with the flags out" in_play
await placed 60 "the players were not placed" placed_both
# Both have drawn their settled views before they are let go.
at_the_end() { has '^Corvane.Settings.GameType: ' "$h" && has '^Corvane.Settings.GameType: ' "$c"; }
await quit 120 "the views did not settle" at_the_end
for k in "${pids[@]}"; do wait "$k" 2>/dev/null; done
for k in host client; do
  rc="$(cat "$work/rc-$k" 2>/dev/null)"
  [ "$rc" = 0 ] || { echo "FAIL: the $k exited ${rc:-without a code}"; last_words "$work/$k"; fail=1; }
done
need '^Corvane.Settings.GameType: 8$' "$h" "the host plays no flag game"
need '^Corvane.TraceRules: flag of team 0 placed at (4.75 0.00 -3.00)' "$h" "team 0's flag was not set out"
need '^Corvane.TraceRules: flag of team 1 placed at (4.75 0.00 3.00)' "$h" "team 1's flag was not set out"

# A 6 x 6 box's mean colour about a pixel.
colour() { "$probe" "$1" $(($2 - 3)) $(($3 - 3)) $(($2 + 3)) $(($3 + 3)) mean | cut -d' ' -f3-5; }
is_green() { read -r r g b <<<"$(colour "$@")"; [ "$g" -gt 80 ] && [ "$g" -gt $((r + 40)) ] && [ "$g" -gt $((b + 30)) ]; }
is_red() { read -r r g b <<<"$(colour "$@")"; [ "$r" -gt 80 ] && [ "$r" -gt $((g + 45)) ] && [ "$r" -gt $((b + 45)) ]; }
is_glow() { read -r r g b <<<"$(colour "$@")"; [ "$r" -gt 170 ] && [ "$g" -gt 160 ] && [ "$b" -lt $((g - 40)) ]; }
# Where each machine sees the near flag's cloth and the far one's, and the
# glow above each pole (the client's view is the host's mirrored: its cloths
# hang to the left of their poles).
check() {  # machine nearCloth farCloth nearGlow farGlow
  local png="$work/$1.png"
  is_green "$png" $2 || { echo "FAIL: $1: the own flag's cloth is not green at ($2) ($(colour "$png" $2))"; fail=1; }
  is_red "$png" $3 || { echo "FAIL: $1: the other side's cloth is not red at ($3) ($(colour "$png" $3))"; fail=1; }
  is_glow "$png" $4 || { echo "FAIL: $1: no home glow over the own flag at ($4) ($(colour "$png" $4))"; fail=1; }
  is_glow "$png" $5 || { echo "FAIL: $1: no home glow over the other flag at ($5) ($(colour "$png" $5))"; fail=1; }
}
check host "440 177" "386 178" "417 142" "374 160"
check client "394 177" "358 178" "417 142" "374 159"
[ $fail -eq 0 ] && echo "flag looks: each machine shows its own flag green and the other side's red, both glowing at home"
exit $fail
