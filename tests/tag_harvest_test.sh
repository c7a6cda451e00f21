#!/usr/bin/env bash
# A tag harvest (game type 9) between two processes on the local network:
# the program ($1) on the sample game root made by the sample-data
# generator ($2), its pictures probed by the PNG probe ($3). The host (.11,
# player 1000) and a client (.12, player 1001) play the team level
# "SampleTeam\SampleTeam". The client stands its soldier at (-19, 0, -18);
# the host sets it down there too, stands its own 8 m south of it and 2 m
# west, looking north, and hits the client's soldier dead: the client's
# tag falls where he died (the host's trace tells it: player 1001's,
# holding one tag), and the host's HUD labels it "1" in red, another
# player's tag (a screenshot of that frame, probed where the label shows). With the session's tag-value
# display off the next screenshot shows no label there, and on again the
# label is back; the tag the level places (its "25" to the right) shows
# and hides with it. The host's soldier is put 3 m south of the tag and
# walks north (W) over it: the tag is collected, the host's HUD shows the
# hand "1/3" where it showed "0/3", both machines' standings hold player
# 1000's tag, and back where he looked from, the last screenshot labels
# only the level's tag. The run is paced: each step waits at a gate this
# script opens once the step before shows in the outputs. Played twice:
# the checked lines agree.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" tagharvest
base="$QUILLFEN_INSTANCE"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 5 ))"
every() {  # every PATTERN FILE...: PATTERN in each FILE
  local p="$1" f
  shift
  for f; do grep -q -- "$p" "$f" 2>/dev/null || return 1; done
}
# The answers of a console line, one a line.
answers() { grep --no-group-separator -A1 -x -- "> $1" "$2" | sed -n '2~2p'; }
# The screenshots a run's host wrote, in order (its user folder's "sshots").
shots() { ls "$QUILLFEN_USER_ROOT"/LocalAppData/*"-$1-host"/sshots/*.png 2>/dev/null | sort; }
# How much redder than green the place of a label is (1920 x 1080): the
# dropped tag's "1", or the "25" of the tag the level places.
redness() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | awk '{ print $3 - $4 }'; }
dropped() { redness "$1" 1094 696 1112 721; }
placed() { redness "$1" 1570 694 1626 724; }

# The character a match makes for the first client's soldier (the host's
# spawn line names it): the host sets it down where the client stands.
client_body=10000002
# A host drawing and writing its 1920 x 1080 pictures under a checker may
# send nothing for longer than the 20 s a connection waits by default.
patient='Network.TimeoutMilliseconds 120000'
host_lines() {
  printf 'Corvane.TraceRules 1\nCorvane.TraceObjects 1\n%s\n' "$patient"
  hold front 200
  printf 'Frontend.ServerSettings.GameTypeIndex 9\nFrontend.ServerSettings.Update\n'
  printf 'Network.Lan.WaitForPlayers 2\nCorvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n'
  hold placed 200
  printf 'Corvane.Test.PlaceCharacter 6002 -21 0 -26 0 view\nCorvane.Test.PlaceCharacter %s -19 0 -18 0\n' "$client_body"
  wait_lines 30 "the host's soldier stands"
  printf 'Qel.HUD.RenderTagHarvestHandScore\nCorvane.Test.HitPlayer 1001 200\n'
  wait_lines 90 "the tag falls and its body reaches the HUD"
  printf 'Render.GrabScreenshot\nCorvane.Test.MultiTagDisplay 0\n'
  wait_lines 3 "the labels go"
  printf 'Render.GrabScreenshot\nCorvane.Test.MultiTagDisplay 1\n'
  wait_lines 3 "the labels come back"
  printf 'Render.GrabScreenshot\n'
  printf 'Corvane.Test.PlaceCharacter 6002 -19 0 -21 0 view\n'
  wait_lines 20 "the host's soldier stands south of the tag"
  printf '\\\\ walk\n'
  wait_lines 150 "he walks north over the tag"
  printf 'Qel.HUD.RenderTagHarvestHandScore\nQel.HUD.RenderTagHarvestBankedScore\nCorvane.Test.LocalPlayer\n'
  printf 'Corvane.Test.PlaceCharacter 6002 -21 0 -26 0 view\n'
  wait_lines 30 "back where he looked from"
  printf 'Render.GrabScreenshot\n'
  hold done 60
  wait_lines 5 "the client is gone"
}
client_lines() {
  printf 'Corvane.TraceRules 1\n%s\n' "$patient"
  hold front 200
  # A LAN join plays its own front end's settings: the same type.
  printf 'Frontend.ServerSettings.GameTypeIndex 9\nFrontend.ServerSettings.Update\n'
  hold hosting 200
  printf 'Corvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"
  poll mine 'Corvane.Test.LocalPlayer'
  printf 'Corvane.Test.PlaceCharacter local -19 0 -18 0\n'
  wait_lines 30 "the client's soldier stands"
  printf 'Corvane.Test.LocalPlayer\n'
  hold collected 200
  # The host's standings come in its records: the client ends once it
  # prints them (a loaded host's records may come many frames later).
  hold standings 200
  wait_lines 5 "the standings shown"
}

play() {  # play NAME: a host and a client; their outputs NAME-host, NAME-client
  local n="$1" pids=() k
  rm -f "$work"/gate-*
  host_lines >"$work/$n-host.txt"
  client_lines >"$work/$n-client.txt"
  walk="$(grep -n '^\\\\ walk$' "$work/$n-host.txt" | cut -d: -f1)"
  printf '%d key down 0x57\n%d key up 0x57\n' "$walk" $((walk + 120)) >"$work/$n-host.keys"
  for k in host client; do
    ip=11; [ "$k" = client ] && ip=12
    input=(); [ "$k" = host ] && input=(-input="$work/$n-host.keys")
    QUILLFEN_INSTANCE="$base-$n-$k" timeout -k 10 400 "$exe" -novid -ip="$net.$ip" -exec="$work/$n-$k.txt" \
      -frames=$(wc -l <"$work/$n-$k.txt") "${input[@]}" >"$work/$n-$k" 2>&1 &
    pids+=($!)
  done
  local h="$work/$n-host" c="$work/$n-client"
  await front 200 "$n: a machine did not reach the front end" fronts "$h" "$c"
  await hosting 200 "$n: the host does not host" every '^Network: hosting on ' "$h"
  await mine 200 "$n: the client does not play its soldier" every '^Corvane.Test.LocalPlayer: body [0-9]* at' "$c"
  await placed 120 "$n: the client's soldier was not placed" \
    every "^Corvane.Test.LocalPlayer: body $client_body at -19.00 0.00 -18.00" "$c"
  await collected 150 "$n: the host did not collect the tag" \
    every '^Corvane.TraceRules: player 1000 holds 1 tags, 1 collected, score 0$' "$h"
  await standings 150 "$n: the client's standings do not arrive" \
    every '^Corvane.TraceRules: player 1000 holds 1 tags, 1 collected, score 0$' "$c"
  await done 60 "$n: the client did not end" every '^Quillfen: shutting down after ' "$c"
  for k in "${pids[@]}"; do wait "$k" || { echo "FAIL: $n: a process exit code"; fail=1; }; done
  [ "$fail" -eq 0 ] || { tail -40 "$h"; tail -20 "$c"; }
  [ -n "${TAG_HARVEST_KEEP:-}" ] && cp -r "$work" "$TAG_HARVEST_KEEP-$n"
}

check() {  # check NAME
  local n="$1" h="$work/$1-host" c="$work/$1-client"
  need '^Corvane.TraceRules: match begins, game type 9$' "$h" "$n: not a tag harvest"
  need '^Corvane.TraceRules: match begins, game type 9$' "$c" "$n: not a tag harvest on the client"
  need '^Corvane.TraceObjects: tag [0-9]* of player 1001 dropped at -19\.[0-9]* [-0-9.]* -18\.[0-9]*, holding 1, team ' "$h" \
    "$n: no tag of player 1001 where he died"
  [ "$(grep -c '^Corvane.TraceObjects: tag [0-9]* of player' "$h")" = 1 ] || { echo "FAIL: $n: not one tag dropped"; fail=1; }
  [ "$(answers Qel.HUD.RenderTagHarvestHandScore "$h" | tr '\n' ' ')" = "0/3 1/3 " ] ||
    { echo "FAIL: $n: the host's hand ($(answers Qel.HUD.RenderTagHarvestHandScore "$h" | tr '\n' ' '))"; fail=1; }
  [ "$(answers Qel.HUD.RenderTagHarvestBankedScore "$h")" = "0" ] || { echo "FAIL: $n: the host's banked score"; fail=1; }
  need '^Corvane.TraceRules: player 1000 holds 1 tags, 1 collected, score 0$' "$c" "$n: the client's standings miss the tag"
  need '^Corvane.Test.MultiTagDisplay: off$' "$h" "$n: the switch did not go off"
  mapfile -t pics < <(shots "$n")
  [ "${#pics[@]}" = 4 ] || { echo "FAIL: $n: ${#pics[@]} screenshots"; fail=1; return; }
  # Both tags labelled red; none with the display off; both again with it
  # on; once collected, only the level's.
  local want=(11 00 11 01) k d p
  for k in 0 1 2 3; do
    d="$(dropped "${pics[$k]}")" p="$(placed "${pics[$k]}")"
    [ "$(( d > 25 ))$(( p > 25 ))" = "${want[$k]}" ] ||
      { echo "FAIL: $n: screenshot $k labels (dropped tag's redness $d, the level's $p; want ${want[$k]})"; fail=1; }
  done
}

play one
check one
play two
check two
lines() { grep -E '^Corvane.TraceObjects: tag |^Corvane.TraceRules: player 1000 holds ' "$1" | sed 's/ [0-9]* of player/ of player/; s/ at [-0-9. ]*,/,/'; }
diff <(lines "$work/one-host") <(lines "$work/two-host") >/dev/null ||
  { echo "FAIL: the two runs differ"; diff <(lines "$work/one-host") <(lines "$work/two-host"); fail=1; }
[ $fail -eq 0 ] && echo "tag harvest: a kill drops the dead player's tag, labelled while the display is on; walked over, it counts in the hand"
exit $fail
