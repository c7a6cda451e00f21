#!/usr/bin/env bash
# The host's own soldier walking, seen on a LAN client, over loopback UDP:
# the program ($1) on the sample game root made by the sample-data
# generator ($2). A host and a client play the team level, each step gated
# on the outputs. The host sets its soldier down in the yard and walks him
# by the pad's stick: forward, back, forward again and to the side, each
# leg until the host's trace shows him past its mark. The
# client prints where its copy of him stands every frame, with the clock
# its copy is drawn at (the host's, as the client follows it) and the
# newest and oldest states its copy holds: no frame is drawn before the
# oldest, none throws him past what his history allows, and the copy walks
# the host's path to where the host's soldier stopped.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" lanhostwalk
base="$QUILLFEN_INSTANCE"
probe=""
source "$(dirname "$0")/lan_view_support.sh"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"
# The host's soldier (the team level's first body of a match) and the
# client's (the first a match makes after the level's spawned soldier).
mine=6002 theirs=10000002
from_x=3 from_z=-2
traces='Core.TraceGameFlow 1\nCorvane.TraceRules 1\n'
# The host traces where its players' soldiers stand as they move: the walk's
# legs end on it. Both soldiers are kept alive through the run (the
# level's soldiers shoot players).
{ printf "${traces}Network.TraceReplication 1\n"; hold front
  printf 'Network.Lan.WaitForPlayers 2\nCorvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n'
  hold all; printf 'Corvane.Test.KeepAlive %s 900\nCorvane.Test.KeepAlive %s 900\n' $mine $theirs
  printf 'Corvane.Test.PlaceCharacter %s %s 0 %s 0\n' $mine $from_x $from_z
  hold shown; } >"$work/host.txt"
# The stick, once the client shows the host's soldier where he was set
# down: forward, back, forward again, left; then he stands. Each leg's
# stick is held while the host's feed waits at the leg's gate, which opens
# once the host's soldier is past the leg's mark (held frames count for no
# -input frame; the events of the frame after a wait's line come at its
# first held frame, so a leg's event is on the line before its gate's).
# Legs of so many frames walk as far as those frames last: on a slow host
# twice as far up the yard, over the crates the level's spawn point makes
# at 3 0 6, whose gathering opens the yard's exit he then stands in, and
# leaving by it ends the level on the host alone (the win script is the
# host's own system message): the host leaves the match and sends no more
# of his states.
legs="forward back again left"
at=$(($(wc -l <"$work/host.txt") + 1))
{ for leg in $legs; do wait_lines 2 "the walk"; hold "$leg"; done
  wait_lines 60 "he stands"; printf 'Corvane.Test.LocalPlayer\n'; hold done; printf 'Core.Quit\n'; } >>"$work/host.txt"
printf '%d pad 0 stick left 0 1\n%d pad 0 stick left 0 -1\n%d pad 0 stick left 0 1\n%d pad 0 stick left -1 0\n%d pad 0 stick left 0 0\n' \
  $((at + 1)) $((at + 4)) $((at + 7)) $((at + 10)) $((at + 13)) >"$work/host.keys"
{ printf "$traces"; hold hosting; printf 'Corvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"
  hold all; printf 'Corvane.Test.PlaceCharacter %s 9 0 5 90\n' $theirs
  poll placed 'Corvane.Test.PlayerBody 1000'
  for i in $(seq 1 900); do printf 'Corvane.Test.PlayerBody 1000\n'; done
  poll done 'Corvane.Test.PlayerBody 1000'; printf 'Core.Quit\n'; } >"$work/client.txt"
launch host "$net.11" "$work/host.txt" -input="$work/host.keys"
launch client "$net.12" "$work/client.txt"
h="$work/host" c="$work/client"
near() {  # near FILE PATTERN X Z: its last line's x and z within 0.3 m of X Z
  grep "$2" "$1" 2>/dev/null | tail -1 | sed 's/.* at \([-0-9.]*\) [-0-9.]* \([-0-9.]*\),.*/\1 \2/' |
    awk -v x="$3" -v z="$4" '{ n++; ok = ($1 - x) ^ 2 + ($2 - z) ^ 2 < 0.09 } END { exit !(n && ok) }'
}
await front 180 "a machine did not reach the front end" fronts "$h" "$c"
await hosting 60 "the host did not host" seen "^Network: hosting on $net.11:3658$" "$h"
await all 150 "the client's soldier did not spawn" seen '^Corvane.TraceRules: player 1001 spawns character' "$h"
# The walk begins once the client plays: through the fade-in of its level
# (the intro state) a joiner neither updates its world nor reads the
# network, and at its first playing frame it takes all that came meanwhile.
placed() {
  seen '^Game flow: playing frame 1$' "$c" &&
    near "$c" "^Corvane.Test.PlayerBody: player 1000 body $mine at" $from_x $from_z
}
await placed 120 "the client does not play and show the host's soldier where he was set down" placed
: >"$(gate shown)"
# past AXIS SIGN MARK: the host's soldier, where its trace last put him,
# has x (or z) beyond MARK in the direction of SIGN.
past() {
  grep "^Network.TraceReplication: player 1000 body $mine at" "$h" 2>/dev/null | tail -1 |
    awk -v axis="$1" -v sign="$2" -v mark="$3" '{ v = axis == "x" ? $7 : $9; n++; ok = sign * (v - mark) >= 0 } END { exit !(n && ok) }'
}
await forward 60 "the host's soldier did not walk forward" past z 1 1.5
await back 60 "the host's soldier did not walk back" past z -1 -1.5
await again 60 "the host's soldier did not walk forward again" past z 1 1.5
await left 60 "the host's soldier did not walk left" past x -1 1.5
walked() { seen '^Corvane.Test.LocalPlayer: body' "$h"; }
await walked 120 "the host's soldier did not walk" walked
end="$(grep "^Corvane.Test.LocalPlayer: body $mine at" "$h" | tail -1 | awk '{print $5, $7}' | tr -d ,)"
read -r end_x end_z <<<"$end"
# The client's copy comes to where the host's soldier stopped.
stopped() { near "$c" "^Corvane.Test.PlayerBody: player 1000 body $mine at" "${end_x:-0}" "${end_z:-0}"; }
await done 60 "the client does not show the host's soldier where he stopped (${end:-nowhere})" stopped
finish
need "^Corvane.TraceRules: player 1000 spawns character $mine " "$h" "the host's soldier is not character $mine"
need "^Corvane.TraceRules: player 1001 spawns character $theirs " "$h" "the client's soldier is not character $theirs"
# The walk on the client, from the frame it was shown where he was set
# down: more than 5 m, each frame drawn at or after the oldest state its
# history holds, and each frame's step at most what the history carries
# (the frame's walk and two tenths of a second's at the walk speed, the
# median of the moving frames, with 0.1 m to spare), in every frame.
# Drawn before the oldest state, the copy would be carried backwards from
# it, thrown back at his turns.
grep "^Corvane.Test.PlayerBody: player 1000 body $mine at" "$c" | awk -v limit=0 -v fx=$from_x -v fz=$from_z '{ x = $7; z = $9 + 0; t = $11 + 0; o = $17 + 0
    if (!shown && (x - fx) ^ 2 + (z - fz) ^ 2 >= 0.09) next
    shown = 1
    if (o > t + 0.002) { before++; if (o - t > most) most = o - t }
    if (n++ && t > pt) { d = sqrt((x - px) ^ 2 + (z - pz) ^ 2); path += d
      m++; dd[m] = d; dt[m] = t - pt; if (d / (t - pt) > 0.5) speed[++moving] = d / (t - pt) }
    px = x; pz = z; pt = t }
    END { for (i = 2; i <= moving; i++) { s = speed[i]; for (j = i - 1; j >= 1 && speed[j] > s; j--) speed[j + 1] = speed[j]; speed[j + 1] = s }
      v = moving ? speed[int((moving + 1) / 2)] : 0
      for (i = 1; i <= m; i++) { allowed = v * (dt[i] + 0.2) + 0.1; if (dd[i] > allowed) { jumps++; if (dd[i] - allowed > over) over = dd[i] - allowed } }
      printf "the client shows the host soldier walk %.1f m in %d frames at %.2f m/s, %d frames past what its history allows (up to %.3f m), %d drawn before its oldest state\n",
        path, n, v, jumps, over, before
      bad = 0
      if (path <= 5) { print "FAIL: the client does not show the host soldier walk"; bad = 1 }
      if (jumps > limit) { printf "FAIL: the client throws the host soldier past what its history allows in %d frames (up to %.3f m)\n", jumps, over; bad = 1 }
      if (before) { printf "FAIL: %d of the client frames draw the host soldier before the oldest state its history holds (up to %.3f s)\n", before, most; bad = 1 }
      exit bad }' || fail=1
if grep -E 'refused' "$h" "$c" >/dev/null; then
  echo "FAIL: a machine refused the other's messages"; grep -E 'refused' "$h" "$c" | sort | uniq -c | head; fail=1
fi
[ $fail -eq 0 ] && echo "LAN host walk: the client shows the host's soldier walk to $end, within his history"
exit $fail
