#!/usr/bin/env bash
# A co-op quick match of two processes through the store hub: the program
# ($1) on the sample game root ($2), storehub beside it. Both go online,
# open the co-op root's QUICK MATCH (Return) with its game type set to 2
# ("Frontend.QuickMatch.GameType 2") and SEARCH (Return). The first finds
# nothing, searches again (the popup's Yes) and hosts
# ("Network.Matchmaking.AcceptCreateGame"); once it hosts, the second
# searches and joins. The host sets a one-minute limit and starts the
# game ("Network.Lobby.RequestStartGame"): both unpack the same settings
# (game type 2 on the co-op level "SampleCoop"), the member's automatch
# lets its launch go at the start handshake, so it joins the host's
# network game before the host's handshake ends and is not dropped (no
# "Lobby: leaving"), and both reach the game (13 -> 14 -> 15). There the
# host waits for its partner's ready message and gets it: both begin the
# match of game type 2 and the host adds the member's join entry. The host
# makes the member's soldier as it hands his world over; the member binds
# it and both play (state 8). The member's mouse turns his view and his W
# walks him (his reports before and after). Each sets his soldier down in the yard facing
# the other (the host at (6, 0, -4) looking up it, the member at (9, 0, 4)
# looking down it), waits until his copy of the other's soldier stands
# there and grabs a screenshot: each machine's picture draws the other's
# soldier where he stands. Then the member pings the yard's floor before
# him twice with N ("Qel.HUD.Tagging.Trace" prints each ping placed,
# received, replaced and ended): the first ping's smoke rises at its spot
# on both machines (the pictures before and after), the second replaces it
# on both (its smoke at its own spot, the first's gone), with his back to
# the spot his frame's border shows the ping's arrow, and each ping ends
# with its smoke. The level's soldiers shoot at them (the host keeps both
# alive) and they count their hits; the member's copies of the soldiers
# fire there too, and it reports none of those shots to the host. Each
# exits 0. Each step waits on what the other printed. On a loaded machine
# the member's measured ping may put the host's lobby below the quality
# asked for: asked to host, he declines and searches again at once (the
# popup's Yes), his demands lowered, until he joins; the host accepts
# whenever asked until the member has joined.
set -u
exe="$1"
gen="$2"
probe="$3"
hubexe="$(dirname "$exe")/storehub"
source "$(dirname "$0")/sample_run_support.sh" lobbycoop
source "$(dirname "$0")/view_probe_support.sh"
"$hubexe" -port=0 -portfile="$work/hub.port" >"$work/hub.log" 2>&1 &
hub=$!
trap 'kill "$hub" 2>/dev/null; wait "$hub" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -s "$work/hub.port" ] && break; sleep 0.05; done
[ -s "$work/hub.port" ] || { echo "FAIL: the hub did not start"; cat "$work/hub.log"; exit 1; }
port="$(cat "$work/hub.port")"
settings="$work/store_settings.txt"
printf 'client_id=10000000000000017\nclient_secret=%s\npersona=Wren\nuser_id=4200\nhub=%s\n' \
  "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef" "$port" >"$settings"
# Each process on its own loopback address of this run's net.
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"
# Pads an exec file with wait lines up to a frame (the -input keys count
# the feed's frames, held ones not counted).
pad_to() { local n; n=$(wc -l <"$1"); [ "$n" -lt "$2" ] && wait_lines $(($2 - n)) "$3" >>"$1"; return 0; }
traces='Network.TraceLobby 1\nCorvane.TraceRules 1\nCorvane.TraceCombat 1\nCore.TraceGameFlow 1\nAI.TraceActors 1\nNetwork.NetLink.Connect 0\n'
# The end: held until both play; each sets his soldier down facing the
# other and lists the soldiers until his copy of the other's stands there,
# then looks and grabs the picture; once both have theirs come the pings;
# then each fires at a soldier of the yard, and quits when the match has
# ended by its time limit. The host keeps both soldiers alive meanwhile
# (KEEP: the first bodies the match makes, the member's among them).
keep="$(printf 'Corvane.Test.KeepAlive %s\n' 6002 10000000 10000001 10000002 10000003)"
# Up to the first pictures (ending_first WHO "X Z YAW" KEEP); the member's
# lines from there on are frames his -input keys count, so his polls run
# every round (a skipped line takes no frame).
ending_first() {
  hold playing 240; hold inplay 240; printf 'Qel.HUD.Tagging.Trace 1\n'
  # The member steers his soldier before he sets it down: the view and the
  # place before and after his mouse turns and his W walks (the -input
  # frames after the holds and his soldier's first second in play, when the
  # controller holds every action back).
  [ "$1" = member ] && { wait_lines 90 "the member's first second in play"; printf 'Corvane.Test.LocalPlayer\n'
    wait_lines 24 "the member turns and walks"; printf 'Corvane.Test.LocalPlayer\n'; }
  printf 'Corvane.Test.PlaceCharacter local %s 0 %s %s\n' $2
  poll "sees-$1" "${3:+$3$'\n'}Corvane.Test.ListCharacters" "$([ "$1" = member ] && echo all)"
  # The dust his setting down kicks up at his feet settles first.
  wait_lines 120 "the dust settles"; printf 'Corvane.Test.LocalPlayer\nRender.GrabScreenshot\n'
}
# The member's pings (N, the ping key; his file F so far counts the frames):
# his view lowers to the yard's floor before him and he takes a picture of
# it; N pings the spot under his aim (its smoke rises there, and the host
# receives it) and he takes a picture of the smoke; once the host has its
# own he turns a little and pings again: the second ping replaces the
# first on both machines, and his picture shows the second smoke, the first
# gone. He turns his back on the spot and takes a last picture: the ping's
# arrow on the frame's border points to it. Both wait until their pings end
# with their smoke.
member_pings() {  # member_pings F
  local n
  n=$(($(wc -l <"$1") - unframed))
  { wait_lines 30 "the view lowers"; printf 'Corvane.Test.LocalPlayer\nRender.GrabScreenshot\n'
    wait_lines 4 "N pings"; wait_lines 40 "the smoke rises"
    printf 'Corvane.Test.ListTagMarkers\nCorvane.Test.LocalPlayer\nRender.GrabScreenshot\n'; hold saw-first
    wait_lines 20 "he turns"; wait_lines 6 "N pings again"; wait_lines 40 "the smoke rises"
    printf 'Corvane.Test.ListTagMarkers\nCorvane.Test.LocalPlayer\nRender.GrabScreenshot\n'
    wait_lines 30 "he turns his back on it"; printf 'Corvane.Test.LocalPlayer\nRender.GrabScreenshot\n'
    poll pings-end 'Corvane.Test.ListTagMarkers'; } >>"$1"
  printf '%s\n' "$((n + 2)) mouse move 0 -500" "$((n + 4)) mouse move 0 -500" "$((n + 35)) key down 0x4E" \
    "$((n + 37)) key up 0x4E" "$((n + 82)) mouse move 1100 0" "$((n + 104)) key down 0x4E" "$((n + 106)) key up 0x4E" \
    "$((n + 151)) mouse move 1900 0" "$((n + 153)) mouse move 1900 0" "$((n + 155)) mouse move 1900 0" \
    "$((n + 157)) mouse move 1900 0" >>"$work/keys-member"
}
# The host's pictures of the member's pings, each once it has received it.
host_pings() {
  poll shots "$keep"
  hold ping-first; wait_lines 40 "the smoke rises"
  printf 'Corvane.Test.ListTagMarkers\nCorvane.Test.LocalPlayer\nRender.GrabScreenshot\n'
  hold ping-second; wait_lines 40 "the smoke rises"
  printf 'Corvane.Test.ListTagMarkers\nCorvane.Test.LocalPlayer\nRender.GrabScreenshot\n'
  poll pings-end "$keep"$'\n''Corvane.Test.ListTagMarkers'
}
# Under the thread checker a picture every other frame slows the member
# so far that the host's trails outrun his frames and the lobby gives him
# up: there he takes none, and the trail's picture is not checked.
# (And its frames are so slow there that a frame's step is cut short: the
# match's minute takes minutes.)
burst=150 slow=0
[ -n "${TSAN_OPTIONS:-}" ] && burst=0 slow=240
ending_last() {  # ending_last WHO KEEP TARGET
  # The soldiers hear the shot and fight back.
  printf 'Corvane.Test.ListCharacters\nCorvane.Test.FireAt %s\n' "$3"
  # Once the member draws the trails of their shots that the host relays,
  # he turns across the yard (their shots at him then cross his view's
  # right half to his soldier), reports his view and takes a picture every
  # other frame for 5 s.
  [ "$1" = member ] && { hold firing; printf 'Corvane.Test.PlaceCharacter local 9 0 4 -85\n'; wait_lines 20 "his view turns"
    for _ in $(seq 1 "$burst"); do printf 'Corvane.Test.LocalPlayer\nRender.GrabScreenshot\n'; done; }
  # The match runs to its one-minute limit.
  local _
  for _ in $(seq 1 $((2 + slow / 60))); do poll ended "${2:-Network.Lobby.GetNumPlayers}"; done
  # Back in the lobby he quits, the member first, the host once the member
  # has gone: the run's frame count would first run out the frames of the
  # poll rounds skipped (minutes where frames are slow).
  printf 'Core.Quit\n'; hold "left-$1" $((150 + slow)); printf 'Core.OnQuitApplicationConfirmed\n'
}
f="$work/host.txt"
{ wait_lines 5 "the store signs in"; printf "$traces"; } >"$f"
pad_to "$f" 430 "the quick-match page opens"; printf 'Frontend.QuickMatch.GameType 2\n' >>"$f"
pad_to "$f" 700 "the search, the retry and the second search"
poll joined $'Network.Matchmaking.ShouldPromptToCreate\nNetwork.Matchmaking.AcceptCreateGame' "" 240 >>"$f"
{ printf 'Frontend.ServerSettings.TimeLimitMins 1\nNetwork.Lobby.GetNumPlayers\nNetwork.Lobby.RequestStartGame\n'
  ending_first host "6 -4 0" "$keep"; host_pings; ending_last host "$keep" 6000; } >>"$f"
f="$work/member.txt"
{ wait_lines 5 "the store signs in"; printf "$traces"; } >"$f"
pad_to "$f" 390 "the front end goes online"; hold hosting >>"$f"
pad_to "$f" 430 "the quick-match page opens"; printf 'Frontend.QuickMatch.GameType 2\n' >>"$f"
pad_to "$f" 480 "the search"
# Until he has joined: his keys from here on count these rounds' frames,
# the same however many ran before the gate opened (N + 2 frames a round of
# N lines, whose other N lines take none: UNFRAMED lines in all).
even joined "$decline" 60 3 >>"$f"
unframed=$((60 * $(printf '%s\n' "$decline" | wc -l)))
at=$(($(wc -l <"$f") - unframed))
# Return on QUICK MATCH, on SEARCH, then (the host) on the popup's Yes.
printf '%s\n' "400 key down 0x0D" "402 key up 0x0D" "460 key down 0x0D" "462 key up 0x0D" \
  "580 key down 0x0D" "582 key up 0x0D" >"$work/keys-host"
printf '%s\n' "400 key down 0x0D" "402 key up 0x0D" "460 key down 0x0D" "462 key up 0x0D" \
  "$((at + 96)) key down 0x57" "$((at + 97)) mouse move 200 0" "$((at + 99)) mouse move 200 0" \
  "$((at + 101)) mouse move 200 0" "$((at + 103)) mouse move 200 0" "$((at + 112)) key up 0x57" >"$work/keys-member"
ending_first member "9 4 180" "" >>"$f"; hold shots >>"$f"
member_pings "$f"; ending_last member "" 6003 >>"$f"
pids=()
k=1
for who in host member; do
  { QUILLFEN_INSTANCE=$k QUILLFEN_STORE_SETTINGS="$settings" timeout -k 10 $((400 + slow)) "$exe" -novid -ip="$net.1$k" -winsize=640,360 \
      -exec="$work/$who.txt" -input="$work/keys-$who" -frames=$(($(wc -l <"$work/$who.txt") + 30)) >"$work/$who" 2>&1
    echo $? >"$work/rc-$who"; } &
  pids+=($!)
  k=$((k + 1))
done
h="$work/host" m="$work/member"
both() { has "$1" "$h" && has "$1" "$m"; }
await hosting 150 "the first quick match does not host" has '^Lobby: state 1 -> 2$' "$h"
await joined $((150 + slow)) "the second quick match does not join the host's lobby" has '^Lobby: state 6 -> 2$' "$m"
await playing 200 "both do not begin the co-op match" both '^Corvane.TraceRules: match begins, game type 2$'
await inplay 150 "both do not play the co-op match" both '^Game flow: state 8$'
# The member's soldier: the one the host made for player 1001.
partner="$(sed -n 's/^Corvane.TraceRules: player 1001 spawns character \([0-9]*\) at .*/\1/p' "$h" | head -1)"
# Whether FILE's last listing has soldier ID's body within 10 cm of (X, Z):
# the copy has come to rest where he was set down (the pictures probe his
# thighs there, a patch narrower than half a metre). The member has the
# host's soldier as a body alone: its Character is the host's.
stands() {  # stands FILE ID X Z
  grep -E "^Corvane.Test.ListCharacters: (character $2 body|body $2 alone) at" "$1" 2>/dev/null | tail -1 | tr -d '()' |
    awk -v x="$3" -v z="$4" '{ if (($6 - x) ^ 2 + ($8 - z) ^ 2 < 0.01) ok = 1 } END { exit !ok }'
}
await sees-host 120 "the host does not see the member's soldier where he set it down" stands "$h" "${partner:-none}" 9 4
await sees-member 120 "the member does not see the host's soldier where he set it down" stands "$m" 6002 6 -4
shots() { has '^Render: screenshot written to ' "$h" && has '^Render: screenshot written to ' "$m"; }
await shots 120 "both do not grab their pictures" shots
# The pings: what each machine's trace says of them ("Tagging: ping KIND at
# (X, Y, Z) WHAT"), and how many pictures it has taken.
pinged() { [ "$(grep -c "^Tagging: ping $1 at .* $2$" "$3" 2>/dev/null)" -ge "$4" ]; }
pictures() { [ "$(grep -c '^Render: screenshot written to ' "$1" 2>/dev/null)" -ge "$2" ]; }
await ping-first 60 "the host does not receive the member's ping" pinged 502 received "$h" 1
await saw-first 60 "the host does not take its picture of the ping" pictures "$h" 2
await ping-second 60 "the host does not receive the member's second ping" pinged 502 received "$h" 2
ends() { pinged 501 ended "$m" 1 && pinged 502 ended "$h" 1; }
await pings-end 60 "the pings do not end with their smoke" ends
relayed() { [ "$(grep -c '^Corvane.TraceCombat: trail of a shot relayed by the host' "$m" 2>/dev/null)" -ge 3 ]; }
await firing 90 "the member draws no trail of the shots the host relays" relayed
await ended $((150 + slow)) "the co-op match does not end by its time limit" both '^Corvane.TraceRules: match ends, reason 1$'
# gone: the member is back in the lobby after the match and has left it.
gone() { has '^Lobby: state 18 -> 2$' "$m" && sed -n '/^Corvane.TraceRules: match ends, reason 1$/,$p' "$h" | grep -q '^Lobby: member removed 2$'; }
await left-member $((150 + slow)) "the member does not return to the lobby after the match" has '^Lobby: state 18 -> 2$' "$m"
await left-host 60 "the host does not see the member leave after the match" gone
for i in "${pids[@]}"; do wait "$i"; done
for who in host member; do
  rc="$(cat "$work/rc-$who" 2>/dev/null)"
  [ "$rc" = 0 ] || { echo "FAIL: the $who exited ${rc:-without a code}"; last_words "$work/$who"; fail=1; }
done
grep --no-group-separator -A1 -x '> Network.Matchmaking.ShouldPromptToCreate' "$h" | grep -qx 1 ||
  { echo "FAIL: the first quick match does not offer to host"; fail=1; }
# The member joins, never hosting: each offer to host declined.
grep -q '^Lobby: state 0 -> 1$' "$m" && { echo "FAIL: the member hosts a lobby of his own"; fail=1; }
retries=$(grep -c '^Automatch: state 6 -> 1$' "$m")
[ "$retries" -gt 0 ] && echo "note: the member searched $((retries + 1)) times before he joined (pings" \
  "$(sed -n 's/^Automatch: result [0-9]* ping \([-0-9]*\) .*/\1/p' "$m" | tr '\n' ' '| sed 's/ $//'))"
for who in host member; do
  f="$work/$who"
  need '^Corvane.TraceRules: settings from the host: game type 2, level envs\\SampleCoop\\SampleCoop.pc, time limit 1 min, 2 players$' \
    "$f" "the $who does not unpack the co-op settings"
  need '^Lobby: state 13 -> 14$' "$f" "the $who does not leave the start handshake for the game"
  need '^Lobby: state 14 -> 15$' "$f" "the $who is not in the game"
  need '^Game flow: loading envs\\SampleCoop\\SampleCoop.pc$' "$f" "the $who does not load the co-op level"
  need '^Corvane.TraceRules: match begins, game type 2$' "$f" "the $who does not begin the co-op match"
  if grep -q '^Lobby: leaving' "$f"; then echo "FAIL: the $who left the lobby"; grep '^Lobby: leaving' "$f"; fail=1; fi
done
need "^Network: machine 1 joined from .* with player 1001$" "$h" "the member does not join the host's network game"
need '^Corvane.TraceRules: join entry of player 1001 added$' "$h" "the host does not count its partner in"
need "^Corvane.TraceRules: player 1001 spawns character ${partner:-none} at start point" "$h" "the host does not make the member's soldier"
need "^Corvane.Test.LocalPlayer: body ${partner:-none} at " "$m" "the member does not play the soldier the host made"
# His mouse turned his view and his W walked him (the first two reports:
# before and after).
yaws="$(sed -n 's/^Corvane.Test.LocalPlayer view: .* yaw \(-\?[0-9.]*\)$/\1/p' "$m" | head -2 | tr '\n' ' ')"
awk -v y="$yaws" 'BEGIN { n = split(y, a, " "); d = a[2] - a[1]; if (d < 0) d = -d; if (d > 180) d = 360 - d; exit !(n == 2 && d > 5) }' ||
  { echo "FAIL: the member's mouse does not turn his view (yaw $yaws)"; fail=1; }
places="$(sed -n "s/^Corvane.Test.LocalPlayer: body ${partner:-none} at \([-0-9.]* [-0-9.]* [-0-9.]*\),.*/\1/p" "$m" | head -2 | tr '\n' ' ')"
awk -v p="$places" 'BEGIN { n = split(p, a, " "); exit !(n == 6 && (a[4] - a[1]) ^ 2 + (a[6] - a[3]) ^ 2 > 0.09) }' ||
  { echo "FAIL: the member's W does not walk his soldier (at $places)"; fail=1; }
for who in host member; do
  need '^Game flow: state 8$' "$work/$who" "the $who does not play the co-op match"
  # A match a rule ended over the online link counts as completed.
  need '^Corvane.TraceRules: 1 unranked matches completed of ' "$work/$who" "the $who does not count the completed match"
done
need '^Corvane.TraceRules: match end decided, reason 1 after ' "$h" "the host does not end the match by its time limit"
# The yard's soldiers, on the host that runs them, shoot at the players.
grep -q -E "^AI.TraceActors: soldier [0-9]+ shoots at (6002|${partner:-none})\b" "$h" ||
  { echo "FAIL: the soldiers do not shoot at the players"; fail=1; }
# The member's copies of them fly none of those shots and send the host no
# record of them (no shot of a shooter it does not own reaches the host's
# relay, no damage of one the host's entities): the member draws what the
# host relays.
shooters="$(sed -n 's/^AI.TraceActors: soldier \([0-9]*\) shoots at .*/\1/p' "$h" | sort -u | tr '\n' '|')"
if grep -E "^Corvane.TraceCombat: shot by (${shooters%|}) weapon " "$m" | head -3 | grep .; then
  echo "FAIL: the member's copies of the soldiers (${shooters%|}) fly shots of their own"; fail=1
fi
if grep -E 'refused: a shot of a shooter the machine does not own|^Damage message [0-9]+ from machine [0-9]+ dropped' "$h"; then
  echo "FAIL: the member reported shots of the host's soldiers"; fail=1
fi
# Each shot's trail once on each machine, where its shooter's machine
# drew it: the member's relayed trails are the host's own, in order (the
# last few may not reach him before he quits), and the host's relayed ones
# the member's own (his soldier's). A point beyond what the wire carries
# (512 m across, 32 m up or down) arrives held to it, so only the first
# points are compared there.
trails() {  # trails FILE WHO: "COUNT AX AY AZ BX BY BZ" a trail, WHO "relayed" or a shooter pattern
  sed -n "s/^Corvane.TraceCombat: trail of a shot $2, \([0-9]*\) points from \(.*\) to \(.*\)$/\1 \2 \3/p" "$1"
}
same_trails() {  # same_trails WHAT SHOOTER-FILE SHOOTER-PATTERN OTHER-FILE
  trails "$2" "$3" >"$work/fired"; trails "$4" 'relayed by the host' >"$work/drawn"
  awk -v what="$1" 'function a(v) { return v < 0 ? -v : v }
    function near(i) { return a(f[i] - d[i]) <= 0.05 }
    function carried() { return a(f[5]) < 500 && a(f[6]) < 30 && a(f[7]) < 500 }
    FILENAME == ARGV[1] { fired[++n] = $0; next } { drawn[++m] = $0 }
    END {
      if (n == 0 || m == 0 || m > n || m < n - 3) { printf "FAIL: %s: %d trails fired, %d drawn\n", what, n, m; exit 1 }
      for (k = 1; k <= m; k++) {
        split(fired[k], f, " "); split(drawn[k], d, " ")
        if (f[1] != d[1]) bad = 1
        for (i = 2; i <= 7; i++) if (!near(i) && (i < 5 || carried())) bad = 1
        if (bad) { printf "FAIL: %s: trail %d fired as %s, drawn as %s\n", what, k, fired[k], drawn[k]; exit 1 }
      }
      printf "%s: %d trails fired, each drawn once\n", what, m }' "$work/fired" "$work/drawn"
}
same_trails "the host's shots on the member" "$h" 'by [0-9]*' "$m" || fail=1
same_trails "the member's shots on the host" "$m" "by ${partner:-none}" "$h" || fail=1
grep -v "trail of a shot by ${partner:-none}," "$m" | grep '^Corvane.TraceCombat: trail of a shot by ' &&
  { echo "FAIL: the member draws trails of shots of his own besides his soldier's"; fail=1; }
soldier_trails="$(grep -cE "^Corvane.TraceCombat: trail of a shot by (${shooters%|}), " "$h")"
[ "$soldier_trails" -ge 2 ] || { echo "FAIL: the host draws $soldier_trails trails of the soldiers' shots"; fail=1; }
# Each impact is played once on each machine: none on the member that the
# host did not play as often (the last few may come after he quits).
impacts() { sed -n 's/^Corvane.TraceCombat: impact of a shot by \(.*\)$/\1/p' "$1" | sort; }
impacts "$h" >"$work/impacts-host"; impacts "$m" >"$work/impacts-member"
awk 'FILENAME == ARGV[1] { h[$0]++; n++; next } { if (++m[$0] > h[$0]) extra = extra " [" $0 "]"; k++ }
  END { if (extra != "" || k < n - 3) { printf "FAIL: impacts: %d on the host, %d on the member%s\n", n, k, extra; exit 1 }
    printf "impacts: %d on the host, %d on the member\n", n, k }' "$work/impacts-host" "$work/impacts-member" || fail=1
# The pictures: FILE's lines up to its Kth picture (the camera that took it)
# and the picture itself.
upto() { awk -v k="$2" '{ print } /^Render: screenshot written to / && ++n == k { exit }' "$1" >"$work/upto"; }
picture() { sed -n 's/^Render: screenshot written to \(.*\) (640 x 360)$/\1/p' "$1" | sed -n "${2}p"; }
# Each first picture draws the other's soldier (his chest and thighs, 1.2 m
# and 0.7 m up) where he stands.
for s in "host $partner 9 4" "member 6002 6 -4"; do
  read -r who id x z <<<"$s"
  f="$work/$who"
  png="$(picture "$f" 1)"
  [ -f "$png" ] || { echo "FAIL: the $who has no picture"; fail=1; continue; }
  cp "$png" "$work/$who.png"
  upto "$f" 1
  for up in 1.2 0.7; do
    p="$(pixel "$work/upto" "$x" "-$up" "$z")"
    [ -n "$p" ] || { echo "FAIL: the $who's view does not hold soldier $id ($x $z)"; grep 'LocalPlayer view' "$work/upto" | tail -1; fail=1; continue; }
    rgb="$(mean "$work/$who.png" $p)"
    soldier "$rgb" || { echo "FAIL: the $who does not draw soldier $id $up m up at $p ($rgb)"; fail=1; }
  done
done
# ---- the pings. Where each was placed, received, replaced and ended.
spots() {  # spots KIND WHAT FILE: "X Y Z" a line
  sed -n "s/^Tagging: ping $1 at (\([-0-9.]*\), \([-0-9.]*\), \([-0-9.]*\)) $2$/\1 \2 \3/p" "$3"
}
placed="$(spots 501 placed "$m")"
[ "$(grep -c . <<<"$placed")" = 2 ] || { echo "FAIL: the member's N does not place two pings ($placed)"; fail=1; }
[ "$(spots 502 received "$h")" = "$placed" ] ||
  { echo "FAIL: the host does not receive the pings where they were placed"; grep '^Tagging' "$h"; fail=1; }
grep -q '^Tagging: ping 502 ' "$m" && { echo "FAIL: the member receives his own ping back"; fail=1; }
first="$(head -1 <<<"$placed")" second="$(sed -n 2p <<<"$placed")"
for s in "501 member" "502 host"; do
  read -r kind who <<<"$s"
  f="$work/$who"
  [ "$(spots "$kind" replaced "$f")" = "$first" ] ||
    { echo "FAIL: the second ping does not replace the first on the $who"; grep '^Tagging' "$f"; fail=1; }
  [ "$(spots "$kind" ended "$f")" = "$second" ] ||
    { echo "FAIL: the $who's ping does not end with its smoke"; grep '^Tagging' "$f"; fail=1; }
  # One ping at a time: the listings show it and never a second marker.
  { grep -q "^marker $kind state [01] on screen$" "$f" && ! grep -q '^markers [2-9]' "$f"; } ||
    { echo "FAIL: the $who does not list its one ping"; grep -E '^markers? ' "$f"; fail=1; }
done
# The mean colour 30 cm above a spot (up is -y), where its smoke is
# thickest, in FILE's Kth picture.
above() {  # above FILE K "X Y Z"
  local x y z p
  read -r x y z <<<"$3"
  upto "$1" "$2"
  p="$(pixel "$work/upto" "$x" "$(awk -v y="$y" 'BEGIN { print y - 0.3 }')" "$z")" || return 1
  [ -n "$p" ] && mean "$(picture "$1" "$2")" $p
}
# Smoke: grey over the yard's tan floor (red over blue by about 35), the
# blue come up to the red by 20 or more.
smoke() {  # smoke WITH WITHOUT
  read -r r g b <<<"$1"; read -r R G B <<<"$2"
  awk -v r="$r" -v b="$b" -v R="$R" -v B="$B" 'BEGIN { exit !(r != "" && R != "" && (R - B) - (r - b) >= 20) }'
}
same() {  # same A B: within a few steps a channel
  read -r r g b <<<"$1"; read -r R G B <<<"$2"
  awk -v r="$r" -v g="$g" -v b="$b" -v R="$R" -v G="$G" -v B="$B" 'function a(v) { return v < 0 ? -v : v }
    BEGIN { exit !(r != "" && R != "" && a(r - R) + a(g - G) + a(b - B) <= 24) }'
}
# The member's pictures: 2 his lowered view, 3 the first smoke, 4 the
# second (the first gone), 5 his back to it; the host's: 1 before the
# pings, 2 the first smoke, 3 the second.
for c in "member 2 3 4" "host 1 2 3"; do
  read -r who none one two <<<"$c"
  f="$work/$who"
  a0="$(above "$f" "$none" "$first")" a1="$(above "$f" "$one" "$first")" a2="$(above "$f" "$two" "$first")"
  b0="$(above "$f" "$none" "$second")" b2="$(above "$f" "$two" "$second")"
  smoke "$a1" "$a0" || { echo "FAIL: the $who does not draw the first ping's smoke ($a1; without it $a0)"; fail=1; }
  same "$a2" "$a0" || { echo "FAIL: the first ping's smoke stays on the $who ($a2; without it $a0)"; fail=1; }
  smoke "$b2" "$b0" || { echo "FAIL: the $who does not draw the second ping's smoke ($b2; without it $b0)"; fail=1; }
  for k in $none $one $two; do cp "$(picture "$f" "$k")" "$work/$who-$k.png"; done
done
# With his back to the spot the ping's arrow (blue, 12 x 12 here, turned)
# stands on the frame's border: the blue (over red and green) of the bluest
# 6 x 6 block along the four borders.
edge="$(picture "$m" 5)"
[ -f "$edge" ] && cp "$edge" "$work/member-5.png"
arrow="$(for i in $(seq 0 4 634); do echo "$i 0"; echo "$i 354"; done; for j in $(seq 0 4 354); do echo "0 $j"; echo "634 $j"; done)"
best="$(while read -r x y; do "$probe" "$edge" "$x" "$y" $((x + 6)) $((y + 6)) mean; done <<<"$arrow" |
  awk '{ v = $5 - ($3 > $4 ? $3 : $4); if (v > m) m = v } END { print m + 0 }')"
[ "$best" -gt 120 ] || { echo "FAIL: no ping arrow on the border with the spot behind the member (blue $best)"; fail=1; }
# While the spot is on screen its smoke shows, not the arrow above it.
upto "$m" 3
read -r x y <<<"$(pixel "$work/upto" $first)"
over="$("$probe" "$(picture "$m" 3)" $((${x:-0} - 6)) $((${y:-0} - 12)) $((${x:-0} + 6)) "${y:-0}" mean |
  awk '{ print $5 - ($3 > $4 ? $3 : $4) }')"
[ -n "$x" ] && [ "$over" -lt 60 ] || { echo "FAIL: the ping's arrow is drawn over its spot on screen (blue $over at $x $y)"; fail=1; }
# ---- a soldier's trail in the member's pictures, taken every other frame
# while the soldiers fought back (from his sixth on): the first or second
# picture after a trail the host relayed (a frame or two on; a trail lasts 0.2 s)
# draws one streak along the path the host sent, glowing (the tracer's
# yellow-white, or the green of the embers riding it, which outlast it) at
# points 1.5 to 20 m along it where the last picture before it did not,
# and no streak newly glows 8 to 14 pixels beside it (where a second
# trail of the same shot, flown apart, would lie; the beacon's flame over
# the yard glows in both; the embers spread wider).
streaked() {  # streaked PNG X Y: the tracer's thin streak (yellow-white)
  local r g b
  read -r r g b < <("$probe" "$1" "$2" "$3" $(($2 + 1)) $(($3 + 1)) mean | cut -d' ' -f3-)
  [ "${r:-0}" -ge 225 ] && [ "${g:-0}" -ge 205 ] && [ "${b:-255}" -lt $((${g:-0} - 20)) ]
}
glows() {  # glows PNG X Y: the streak, or the embers riding it (green)
  local r g b
  streaked "$@" && return 0
  read -r r g b < <("$probe" "$1" "$2" "$3" $(($2 + 1)) $(($3 + 1)) mean | cut -d' ' -f3-)
  [ "${g:-0}" -ge 170 ] && [ "${g:-0}" -ge $((${r:-255} + 60)) ] && [ "${g:-0}" -ge $((${b:-255} + 60)) ]
}
column() {  # column PNG X Y: a pixel from 3 above to 3 below glows
  local y
  for ((y = $3 - 3; y <= $3 + 3; y++)); do glows "$1" "$2" "$y" && return 0; done
  return 1
}
along() {  # along "AX AY AZ BX BY BZ" S: the point S m from A toward B, and the one 0.5 m on (nothing past B)
  awk -v l="$1" -v s="$2" 'BEGIN { split(l, v, " "); dx = v[4] - v[1]; dy = v[5] - v[2]; dz = v[6] - v[3]
    L = sqrt(dx * dx + dy * dy + dz * dz); if (L < s + 0.5) exit 1
    for (t = s; t <= s + 0.5; t += 0.5) printf "%.3f %.3f %.3f ", v[1] + dx * t / L, v[2] + dy * t / L, v[3] + dz * t / L }'
}
far() {  # far FILE X Y Z: the point lies 4 m or more from the camera of FILE's last view
  grep '^Corvane.Test.LocalPlayer view: camera at' "$1" | tail -1 | sed 's/.*camera at \([^,]*\),.*/\1/' |
    awk -v x="$2" -v y="$3" -v z="$4" '{ exit !(($1 - x) ^ 2 + ($2 - y) ^ 2 + ($3 - z) ^ 2 >= 16) }'
}
streak() {  # streak K N PATH: prints the points of PATH that glow in picture K, not in N; fails on a glow beside one
  local png old d a b x y x2 y2 o
  png="$(picture "$m" "$1")" old="$(picture "$m" "$2")"
  [ -f "$png" ] && [ -f "$old" ] || return 0
  upto "$m" "$1"
  for d in $(seq 1.5 1 20.5); do
    a="$(along "$3" "$d")" || break
    read -r x y <<<"$(pixel "$work/upto" $(cut -d' ' -f1-3 <<<"$a"))"
    read -r x2 y2 <<<"$(pixel "$work/upto" $(cut -d' ' -f4-6 <<<"$a"))"
    [ -n "$x" ] && [ -n "$x2" ] && column "$png" "$x" "$y" && ! column "$old" "$x" "$y" || continue
    echo "$x $y"
    # Across the path on the picture (the unit normal of its screen line),
    # where it is 4 m or more from the camera (narrower than 6 pixels).
    far "$work/upto" $(cut -d' ' -f1-3 <<<"$a") || continue
    read -r nx ny <<<"$(awk -v a="$((x2 - x))" -v b="$((y2 - y))" 'BEGIN { n = sqrt(a * a + b * b); if (n == 0) n = 1
      printf "%.3f %.3f\n", -b / n, a / n }')"
    for o in 8 11 14 -8 -11 -14; do
      b="$(awk -v x="$x" -v y="$y" -v nx="$nx" -v ny="$ny" -v o="$o" 'BEGIN { printf "%d %d\n", x + nx * o, y + ny * o }')"
      streaked "$png" $b && ! streaked "$old" $b && { echo "beside $b"; return 1; }
    done
  done
  return 0
}
# The trails alone on the picture (no other started within 0.2 s of it).
candidates="$(awk '/^Render: screenshot written to / { n++ }
  /^Corvane.TraceCombat: trail of a shot / { at[++t] = n; line[t] = ($6 == "relayed") ? $13 " " $14 " " $15 " " $17 " " $18 " " $19 : "" }
  END { for (i = 1; i <= t; i++) { if (line[i] == "" || at[i] < 6) continue; alone = 1
      for (j = 1; j <= t; j++) if (j != i && at[j] >= at[i] - 6 && at[j] <= at[i] + 2) alone = 0
      if (alone) { print at[i] + 1, at[i], line[i]; print at[i] + 2, at[i], line[i] } } }' "$m")"
shown="" tried=""
while read -r k n ax ay az bx by bz; do
  [ -n "${k:-}" ] || continue
  out="$(streak "$k" "$n" "$ax $ay $az $bx $by $bz")" || { echo "FAIL: a second streak beside the trail in the member's picture $k ($(tail -1 <<<"$out"))"; fail=1; continue; }
  tried="$tried $k:$(grep -c . <<<"$out")"
  if [ "$(grep -c . <<<"$out")" -ge 3 ]; then shown="$k"; cp "$(picture "$m" "$k")" "$work/member-trail.png"
    echo "the member's picture $k draws the relayed trail from ($ax $ay $az) at $(tr '\n' ' ' <<<"$out")"; break; fi
done <<<"$candidates"
if [ "$burst" = 0 ]; then
  echo "note: under the thread checker the member's trail pictures are not taken"
elif [ -z "$shown" ] && [ "$(wc -w <<<"$tried")" -lt 4 ]; then
  # A loaded member's frames are long (the run is paced by real time): few
  # trails stand alone, and the next picture may come after a trail ended.
  echo "note: too few lone trails in the member's pictures to judge (picture:points glowing${tried:- none})"
elif [ -z "$shown" ]; then
  echo "FAIL: no picture of the member draws a trail the host relayed (picture:points glowing${tried:- none})"; fail=1
fi
[ $fail -eq 0 ] && echo "Co-op lobby: a quick match of game type 2 launches on both machines, both play it and each draws the other's soldier; the member's pings smoke on both machines, the second replacing the first, and end with their smoke"
exit $fail
