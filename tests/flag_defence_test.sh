#!/usr/bin/env bash
# End-to-end run of the one-flag game's defence in a LAN match: the program
# ($1) on the sample game root made by the sample-data generator ($2), the
# host's last frame (-shot, 640 x 360) probed by the PNG probe ($3). Two
# processes on a loopback net of this run's own, paced (they meet in real
# time): each step waits at a gate this script opens once the step before
# shows in the outputs.
# The host (team 0) plays game type 12 on "SampleFlag\SampleFlag" with a
# flag defence time of 60 s; the client joins (team 1). The one flag is set
# out for a side drawn at random at a base drawn at random, and both players
# stand back from the bases: nobody takes it. Once it has stood its 60 s,
# the host's rules score the flag's side a point, take the flag off the
# level and, after the respawn time, set it out again for the other side.
# Both machines show the point on the side's score; while the flag is away
# (a respawn time of 30 s) each machine's respawn display counts down to its
# return, and shows nothing once it is back; the host's frame marks the new
# flag at its base in the new side's colour (its own blue, the enemy's
# orange). The client knows the placement from the flag's state the host
# sent and tells the defence from it: its view fades to black under the HUD
# while the flag is away and comes back with it. The point marks every
# character alive then, not soldier 6001, whom the host killed before.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" flagdefence
base="$QUILLFEN_INSTANCE"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 6 ))"
hold() { printf 'Exec.WaitFor %s 300\n' "$(gate "$1")"; }
has() { grep -qs -- "$1" "$2"; }
scores() { printf 'Corvane.Multiplayer.TDM.VAR.LocalScore\nCorvane.Multiplayer.TDM.VAR.OpposingScore\n'; }
countdown() { printf 'Corvane.Player.DisplayRespawnTimer\nCorvane.Player.RespawnTimer\n'; }
h="$work/host" c="$work/client"
placed() { [ "$(grep -c '^Corvane.TraceRules: flag of team [01] placed at ' "$h")" -ge "$1" ]; }
in_play() {
  has '^Corvane.TraceRules: player 1001 spawns character ' "$h" && has '^Corvane.Test.LocalPlayer: body ' "$c" &&
    placed 1
}

{ hold front
  printf 'Corvane.TraceRules 1\nFrontend.ServerSettings.GameTypeIndex 12\nFrontend.ServerSettings.Update\n'
  printf 'Corvane.Settings.GameTypes.CTF.FlagDefenceTime 60\nCorvane.Settings.GameTypes.CTF.FlagRespawnTime 30\n'
  printf 'Network.Lan.WaitForPlayers 2\nCorvane.Multiplayer.LanHost SampleFlag\\SampleFlag\n'
  hold play
  printf 'Corvane.Test.PlaceCharacter 6002 2.5 0 -12 0\nCorvane.Test.LocalPlayer\nCorvane.Test.KillCharacter 6001\n'
  hold defended
  wait_lines 30 "the point counts"
  scores
  countdown
  hold back
  wait_lines 30 "the HUD draws the new flag"
  scores
  countdown
  # The host stays until the client's last picture: a client whose host
  # has gone is no longer in the match.
  hold client-done; } >"$work/host.txt"
{ hold front
  printf 'Corvane.TraceRules 1\nFrontend.ServerSettings.GameTypeIndex 12\nFrontend.ServerSettings.Update\n'
  printf 'Corvane.Settings.GameTypes.CTF.FlagDefenceTime 60\nCorvane.Settings.GameTypes.CTF.FlagRespawnTime 30\n'
  hold hosting
  printf 'Corvane.Multiplayer.LanJoin %s.11 SampleFlag\\SampleFlag\n' "$net"
  hold joined
  wait_lines 120 "the client plays"
  printf 'Corvane.Test.LocalPlayer\n'
  hold play
  printf 'Corvane.Test.PlaceCharacter local 0 0 -12 0\n'
  # A joiner fades into its level for 1.5 s of play, which may still run
  # here: 150 paced frames outlast it.
  wait_lines 150 "the view settles"
  printf 'Render.GrabScreenshot\n'
  # The client's own steps wait on what it printed: a slow client (under
  # the thread checker) learns the defence and the return later than the
  # host.
  hold client-defended
  wait_lines 90 "the notice shows"
  countdown
  printf 'Render.GrabScreenshot\n'
  hold client-back
  wait_lines 30 "the score table"
  scores
  # The client's own display ends by its own count, which runs behind the
  # host's on a slow client: read it again for some seconds.
  for _ in $(seq 1 12); do countdown; wait_lines 30 "the display ends"; done
  countdown
  wait_lines 60 "the view comes back from its black"
  printf 'Render.GrabScreenshot\n'
  hold quit; } >"$work/client.txt"

pids=()
for k in host client; do
  ip="$net.11"
  [ "$k" = client ] && ip="$net.12"
  { QUILLFEN_INSTANCE="$base-$k" timeout -k 10 540 "$exe" -novid -ip="$ip" -winsize=640,360 -shot="$work/$k.png" \
      -frames=$(($(wc -l <"$work/$k.txt") + 20)) -exec="$work/$k.txt" >"$work/$k" 2>&1; echo $? >"$work/rc-$k"; } &
  pids+=($!)
done
# The host hosts once both show the front end, and the client joins once
# it hosts (not after counts of start-up frames).
await front 120 "a machine did not reach the front end" fronts "$h" "$c"
await hosting 120 "the host did not host" has "^Network: hosting on $net.11:" "$h"
# The join takes in the client's level load, which under the thread checker
# on a loaded machine may outlast two minutes.
await joined 240 "the client did not join" has '^Corvane.TraceRules: player 1001 spawns character ' "$h"
await play 120 "not both in play with the flag out" in_play
await defended 200 "the flag was not defended" has '^Corvane.TraceRules: team [01] defended the flag for 60 s' "$h"
await client-defended 120 "the client did not tell the defence" \
  has '^Corvane.TraceRules: the flag placed at [0-9.]* s stood its 60 s$' "$c"
await back 90 "the flag did not come back" placed 2
client_placed() { [ "$(grep -c "^Corvane.TraceRules: the host's flag placement: " "$c")" -ge "$1" ]; }
await client-back 90 "the client did not see the flag come back" client_placed 2
client_pictures() { [ "$(ls "$QUILLFEN_USER_ROOT"/LocalAppData/*"$base-client"/sshots/*.png 2>/dev/null | wc -l)" -ge 3 ]; }
await client-done 120 "the client did not take its last picture" client_pictures
await quit 200 "the host did not end" has '^Quillfen: shutting down after ' "$h"
for k in "${pids[@]}"; do wait "$k" 2>/dev/null; done
for k in host client; do
  rc="$(cat "$work/rc-$k" 2>/dev/null)"
  [ "$rc" = 0 ] || { echo "FAIL: the $k exited ${rc:-without a code}"; last_words "$work/$k"; fail=1; }
done

need '^Corvane.TraceRules: match begins, game type 12$' "$h" "no one-flag match"
if has '^Corvane.TraceRules: body [0-9]* carries a flag$' "$h"; then echo "FAIL: somebody took the flag"; fail=1; fi
side="$(sed -n 's/^Corvane.TraceRules: flag of team \([01]\) placed at .*/\1/p' "$h" | head -1)"
again="$(sed -n 's/^Corvane.TraceRules: flag of team \([01]\) placed at .*/\1/p' "$h" | sed -n 2p)"
need "^Corvane.TraceRules: team $side defended the flag for 60 s, back in 30.0 s$" "$h" "the placed side did not score"
[ -n "$side" ] && [ "$again" = $((1 - side)) ] || { echo "FAIL: the flag came back for side '$again' after '$side'"; fail=1; }
# The scores after the defence (the host's twice: at once and after the
# flag's return; the client's once the table reached it): the host's own
# team is 0, the client's 1.
answers() { grep -A1 '^> Corvane.Multiplayer.TDM.VAR' "$1" | grep -v -E '^(--|> )' | tr '\n' ' '; }
mine=$((side == 0)) theirs=$((side == 1))
[ "$(answers "$h")" = "Corvane.Multiplayer.TDM.VAR.LocalScore: $mine Corvane.Multiplayer.TDM.VAR.OpposingScore: $theirs Corvane.Multiplayer.TDM.VAR.LocalScore: $mine Corvane.Multiplayer.TDM.VAR.OpposingScore: $theirs " ] ||
  { echo "FAIL: the host's scores after team $side's defence: $(answers "$h")"; fail=1; }
[ "$(answers "$c")" = "Corvane.Multiplayer.TDM.VAR.LocalScore: $theirs Corvane.Multiplayer.TDM.VAR.OpposingScore: $mine " ] ||
  { echo "FAIL: the client's scores after team $side's defence: $(answers "$c")"; fail=1; }

# The host's respawn display while the flag is away: shown, 1 to 30 s
# left; once it is back: not shown.
shown="$(grep -A1 -x '> Corvane.Player.DisplayRespawnTimer' "$h" | grep -v -E '^(--|> )' | tr '\n' ' ')"
left="$(grep -A1 -x '> Corvane.Player.RespawnTimer' "$h" | sed -n 's/^Corvane.Player.RespawnTimer: //p' | head -1)"
[ "$shown" = "Corvane.Player.DisplayRespawnTimer: true Corvane.Player.DisplayRespawnTimer: false " ] &&
  [ "${left:-0}" -ge 1 ] && [ "${left:-0}" -le 30 ] ||
  { echo "FAIL: the host's countdown to the flag's return: $shown, ${left:-nothing} s"; fail=1; }

# The host stands at (2.5, 0, -12) looking up the yard: the bases at
# (4.75, 0, -3) and (4.75, 0, 3) right of the middle. The flag set out again
# is marked at one of them, the host's own side's blue, the enemy's orange;
# the other base holds no mark.
colour() { "$probe" "$1" $(($2 - 3)) $(($3 - 3)) $(($2 + 3)) $(($3 + 3)) mean | cut -d' ' -f3-5; }
is_blue() { read -r r g b <<<"$(colour "$@")"; [ "$b" -gt 200 ] && [ "$r" -lt 140 ] && [ "$g" -lt 190 ]; }
is_orange() { read -r r g b <<<"$(colour "$@")"; [ "$r" -gt 220 ] && [ "$g" -gt 90 ] && [ "$g" -lt 190 ] && [ "$b" -lt 60 ]; }
marked() { is_blue "$work/host.png" "$@" || is_orange "$work/host.png" "$@"; }
want=is_blue
[ "$again" = 1 ] && want=is_orange
if "$want" "$work/host.png" 383 242; then
  ! marked 362 220 || { echo "FAIL: both bases marked"; fail=1; }
elif "$want" "$work/host.png" 362 220; then
  ! marked 383 242 || { echo "FAIL: both bases marked"; fail=1; }
else
  echo "FAIL: the returned flag of side $again is not marked ($(colour "$work/host.png" 383 242); $(colour "$work/host.png" 362 220))"
  fail=1
fi
# The client keeps the host's placement from the flag's state and tells
# the defence from it: its respawn display counts down to the flag's
# return, and shows nothing once it is back.
placement="$(sed -n "s/^Corvane.TraceRules: the host's flag placement: \(.*\) s$/\1/p" "$c" | head -1)"
[ -n "$placement" ] && has "^Corvane.TraceRules: the flag placed at $placement s stood its 60 s$" "$c" ||
  { echo "FAIL: the client did not tell the defence of the host's placement (${placement:-none})"; fail=1; }
reads="$(grep -A1 -x '> Corvane.Player.DisplayRespawnTimer' "$c" | grep -v -E '^(--|> )')"
shown="$(printf '%s\n' "$reads" | sed -n '1p;$p' | tr '\n' ' ')"
left="$(grep -A1 -x '> Corvane.Player.RespawnTimer' "$c" | sed -n 's/^Corvane.Player.RespawnTimer: //p' | head -1)"
[ "$shown" = "Corvane.Player.DisplayRespawnTimer: true Corvane.Player.DisplayRespawnTimer: false " ] &&
  [ "${left:-0}" -ge 1 ] && [ "${left:-0}" -le 30 ] ||
  { echo "FAIL: the client's countdown to the flag's return: $shown, ${left:-nothing} s"; fail=1; }
# The client's pictures: the yard's sky and ground before the defence, the
# view faded to black under the HUD while the flag is away, the yard again
# once it is back.
picture() { ls "$QUILLFEN_USER_ROOT"/LocalAppData/*"$base-client"/sshots/*.png 2>/dev/null | sed -n "${1}p"; }
lit() { read -r r g b <<<"$(colour "$@")"; [ $((r + g + b)) -gt 240 ]; }
dark() { read -r r g b <<<"$(colour "$@")"; [ $((r + g + b)) -lt 15 ]; }
for k in "1 lit before the defence" "2 dark while the flag is away" "3 lit once it is back"; do
  read -r n how what <<<"$k"
  png="$(picture "$n")"
  if [ ! -f "$png" ]; then echo "FAIL: the client's picture $n is missing"; fail=1; continue; fi
  cp "$png" "$work/client-$n.png"
  "$how" "$png" 100 60 && "$how" "$png" 470 260 ||
    { echo "FAIL: the client's view is not $how $what ($(colour "$png" 100 60); $(colour "$png" 470 260))"; fail=1; }
done

# The point marks the characters alive then (the players' among them), not
# the soldier the host killed before.
client_body="$(sed -n 's/^Corvane.TraceRules: player 1001 spawns character \([0-9]*\) .*/\1/p' "$h" | head -1)"
for id in 6002 "${client_body:-none}"; do
  need "^Corvane.TraceRules: the point marks character $id (alive)$" "$h" "the point did not mark player character $id"
done
need '^Corvane.TraceRules: the point leaves unmarked character 6001 (dead)$' "$h" "the point marked the dead soldier"
[ $fail -eq 0 ] && echo "flag defence: the flag that stood its time scored its side on both machines, the client told it from the host's placement, and it came back for the other side"
exit $fail
