#!/usr/bin/env bash
# End-to-end walk of every item of the sample's front-end pages: the program
# ($1) on the sample game root made by the sample-data generator ($2),
# walked by keys (and once by pad) from the title page. Every item of the
# main menu, the scene's screen, the campaign, difficulty and options pages
# and the options' sub-pages is pressed: it opens its page (or does its
# action and keeps its page), and Escape (pad B) leads back, page by page,
# to the main menu, where Escape leaves the menu open. Without a store to
# connect to, MULTIPLAYER's LOCAL NETWORK and LEADERBOARDS fail their
# connect: the notice says so on the dialog page, and its OK (Return, or
# Escape: the back input) leads back to the page the item is on. A walk with the store stand-in signed in (in-process
# lobbies) has the basic link up from the boot checks' exit on and follows
# the network items: LOCAL NETWORK takes the link up to full multiplayer
# and the game browser, LOCAL CO-OP to the co-op root, whose CREATE GAME hosts
# a lobby and shows its session page (the host's row drawn), LEAVE asks and
# leaves it (the link back to basic); LEADERBOARDS opens the extras page, its
# career statistics and leaderboards; every back leads to the main menu. The focused page is
# printed after every key ("GUIMenu.FocusedPage") and must be the one
# expected: no key leaves the front end without a page that takes input.
# Frames (-shot, read by the probe $3) show the focused item marked: the
# main menu with PLAY focused and with CAMPAIGN focused differ in the marks
# left of the two items. The walks end on PLAY, which starts the sample
# level. Two walks print the same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" walk
# The signed 32-bit name hash of a page's name, as "GUIMenu.FocusedPage"
# prints it.
page_id() {
  local name="${1,,}" h=0 i c
  for ((i = 0; i < ${#name}; i++)); do
    printf -v c '%d' "'${name:i:1}"
    h=$(((h * 31 + c) & 0xFFFFFFFF))
  done
  echo $((h >= 0x80000000 ? h - 0x100000000 : h))
}
declare -A id=(
  [main]=1173039574 [screen]=$(page_id frontend_screen) [campaign]=$((0x3EE3104F))
  [difficulty]=$((0xDD627DF8 - 0x100000000)) [options]=$(page_id frontend_options) [display]=$((0x247865E3))
  [audio]=$((0x1849F878)) [game]=$((0xE49B21D2 - 0x100000000)) [controls]=$((0x205E7FF3))
  [layout]=$(page_id frontend_options_layout) [question]=$((0x9B39AC64 - 0x100000000))
  [connection]=$(page_id frontend_connection) [browser]=$((0x81D2B677 - 0x100000000))
  [coop]=$((0xC0D6DF5A - 0x100000000)) [session]=$((0xE214AF19 - 0x100000000)) [extras]=$((0xA024A773 - 0x100000000))
  [career]=$(page_id frontend_careerstats) [boards]=$(page_id frontend_leaderboards)
)
# The walk: a key, then the page that must hold the focus. Down moves on
# the main menu from PLAY to VIEW, CAMPAIGN, OPTIONS and LEADERBOARDS. On
# the Audio page Left lowers the effects volume: Escape then asks whether
# to keep the change, as BACK does, and the answer leads back.
walk=(
  up main  enter connection  enter question  escape connection  escape main  down main
  down main  enter screen  enter screen  down screen  enter screen  escape main
  down main  enter campaign  enter difficulty  down difficulty  escape campaign  escape main
  down main  enter options
    enter display  escape options
    down options  enter audio  escape options
    enter audio  left audio  escape question  enter options
    down options  enter game  escape options
    down options  enter controls  enter layout  escape controls  down controls  down controls  escape options
    down options  enter main
  down main  enter question  enter main  escape main  escape main
  up main  up main  up main  up main  enter none
)
# Keys: virtual keys, or the pad's buttons.
declare -A vk=([down]=0x28 [up]=0x26 [left]=0x25 [enter]=0x0D [escape]=0x1B)
declare -A pad=([down]=0x0002 [up]=0x0001 [left]=0x0004 [enter]=0x1000 [escape]=0x2000)
start=490 step=24
script() {
  local how="$1" frame=$start k
  if [ "$how" = pad ]; then
    printf '%s\n' "380 pad 0 connect" "390 pad 0 button 0x1000 down" "392 pad 0 button 0x1000 up" \
      "420 pad 0 button 0x1000 down" "422 pad 0 button 0x1000 up"
  else
    printf '%s\n' "390 key down 0x0D" "392 key up 0x0D" "420 key down 0x0D" "422 key up 0x0D"
  fi
  for ((k = 0; k < ${#walk[@]}; k += 2)); do
    if [ "$how" = pad ]; then
      printf '%s pad 0 button %s down\n%s pad 0 button %s up\n' $frame "${pad[${walk[k]}]}" $((frame + 2)) "${pad[${walk[k]}]}"
    else
      printf '%s key down %s\n%s key up %s\n' $frame "${vk[${walk[k]}]}" $((frame + 2)) "${vk[${walk[k]}]}"
    fi
    frame=$((frame + step))
  done
}
# The console lines: the focused page asked 20 frames after each key.
{
  echo "GUIMenu.Trace 1"
  echo "Core.TraceGameFlow 1"
  frame=3
  for ((k = 0; k < ${#walk[@]}; k += 2)); do
    at=$((start + step * k / 2 + 20))
    wait_lines $((at - frame)) "the key's page"
    echo "GUIMenu.FocusedPage"
    frame=$((at + 1))
  done
} >"$work/walk.txt"
frames=$((start + step * ${#walk[@]} / 2 + 120))
want() {
  for ((k = 1; k < ${#walk[@]}; k += 2)); do
    case "${walk[k]}" in
      none) echo "GUIMenu.FocusedPage: 0" ;;
      *) echo "GUIMenu.FocusedPage: ${id[${walk[k]}]}" ;;
    esac
  done
}
want >"$work/want"
for how in keys keys_again pad; do
  script "${how%_again}" >"$work/input_$how.txt"
  rm -rf "$QUILLFEN_USER_ROOT" && mkdir -p "$QUILLFEN_USER_ROOT"
  (cd "$work" && "$exe" -novid -fixedstep -frames=$frames -exec="$work/walk.txt" -input="$work/input_$how.txt") \
    >"$work/out_$how" 2>&1
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of the $how walk"; cat "$work/out_$how"; fail=1; }
  grep "^GUIMenu.FocusedPage:" "$work/out_$how" >"$work/got_$how"
  cmp -s "$work/want" "$work/got_$how" || {
    echo "FAIL: the $how walk's pages differ (want, got)"
    diff <(paste -d' ' <(printf '%s\n' "${walk[@]}" | paste - -) "$work/want") "$work/got_$how"
    fail=1
  }
  need "^Game flow: loading Envs/Sample.Sample.pc" "$work/out_$how" "the $how walk's PLAY did not start the level"
done
for run in keys keys_again; do grep -v "^Run summary\|^Stage times\|^Task system" "$work/out_$run" >"$work/same_$run"; done
cmp -s "$work/same_keys" "$work/same_keys_again" || { echo "FAIL: two walks printed different lines"; fail=1; }
grep -q "^Store: signed in" "$work/out_keys" && { echo "FAIL: the walk without a store signed in"; fail=1; }
grep -q "^Network.NetLink.Status: [125]" "$work/out_keys" && { echo "FAIL: a link went up without a store"; fail=1; }

# The network walk, with the store stand-in signed in: a key, the page that
# must hold the focus, the frames to the next key (the link's popup shows
# for a second before the page it leads to). The link's status is asked
# with the focus.
net=(
  up main 24  enter connection 24  enter browser 120  escape main 120
  up main 24  enter connection 24  down connection 24  enter coop 120  down coop 24  enter session 150
    escape question 60  enter coop 300  escape main 120
  down main 24  down main 24  down main 24  down main 24  enter extras 150  enter career 60  escape extras 60
    down extras 24  enter boards 60  escape extras 60  escape main 60
)
printf 'client_id=10000000000000017\nclient_secret=%s\npersona=Wren\nuser_id=4200\n' \
  "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef" >"$work/store.txt"
{
  printf '%s\n' "390 key down 0x0D" "392 key up 0x0D" "420 key down 0x0D" "422 key up 0x0D"
  frame=$start
  for ((k = 0; k < ${#net[@]}; k += 3)); do
    printf '%s key down %s\n%s key up %s\n' $frame "${vk[${net[k]}]}" $((frame + 2)) "${vk[${net[k]}]}"
    frame=$((frame + net[k + 2]))
  done
} >"$work/input_net.txt"
{
  echo "Frontend.TraceStates 1"
  line=2 frame=$start
  for ((k = 0; k < ${#net[@]}; k += 3)); do
    at=$((frame + net[k + 2] - 4))
    wait_lines $((at - line)) "the key's page"
    echo "GUIMenu.FocusedPage"
    echo "Network.NetLink.Status"
    echo "Network.NetLink.Level"
    line=$((at + 3)) frame=$((frame + net[k + 2]))
  done
} >"$work/net.txt"
net_frames=$((frame + 60))
for ((k = 0; k < ${#net[@]}; k += 3)); do echo "GUIMenu.FocusedPage: ${id[${net[k + 1]}]}"; done >"$work/want_net"
netrun() {
  local out="$1"
  shift
  rm -rf "$QUILLFEN_USER_ROOT" && mkdir -p "$QUILLFEN_USER_ROOT"
  (cd "$work" && QUILLFEN_STORE_SETTINGS="$work/store.txt" "$exe" -novid -fixedstep -exec="$work/net.txt" \
    -input="$work/input_net.txt" "$@") >"$out" 2>&1
}
for run in net net_again; do
  netrun "$work/out_$run" -frames=$net_frames
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of the $run walk"; cat "$work/out_$run"; fail=1; }
  grep "^GUIMenu.FocusedPage:" "$work/out_$run" >"$work/got_$run"
  cmp -s "$work/want_net" "$work/got_$run" || {
    echo "FAIL: the network walk's pages differ (want, got)"
    paste -d' ' <(for ((k = 0; k < ${#net[@]}; k += 3)); do echo "${net[k]} ${net[k + 1]}"; done) "$work/want_net" \
      "$work/got_$run"
    fail=1
  }
done
need "^Store: signed in as Wren-" "$work/out_net" "the store's sign-in"
# The link: the boot checks' exit brings the basic link up (2 at level
# 0) before any network item; the browser and the co-op pages take it to
# full multiplayer (level 1), their back leaves the basic link up, on
# which the extras' pages stay.
grep "^Network.NetLink.Status:" "$work/out_net" | cut -d' ' -f2 | tr -d '\n' >"$work/links"
grep "^Network.NetLink.Level:" "$work/out_net" | cut -d' ' -f2 | tr -d '\n' >"$work/levels"
[ "$(cat "$work/links")" = "222222222222222222222222" ] || { echo "FAIL: the link's statuses '$(cat "$work/links")'"; fail=1; }
[ "$(cat "$work/levels")" = "001000011111000000000000" ] || { echo "FAIL: the link's levels '$(cat "$work/levels")'"; fail=1; }
need "^FrontEnd: state 8$" "$work/out_net" "the online menus' state"
for run in net net_again; do grep -v "^Run summary\|^Stage times\|^Task system" "$work/out_$run" >"$work/same_$run"; done
cmp -s "$work/same_net" "$work/same_net_again" || { echo "FAIL: two network walks printed different lines"; fail=1; }
# The frames: the browser with its "NO GAMES" (the search found none;
# design x 860.., y 360..) and the session page with the host's row (y
# 280..), both lit against the main menu's frame at the walk's end.
sum=0
for ((k = 0; k < ${#net[@]}; k += 3)); do
  sum=$((sum + net[k + 2]))
  [ "${net[k + 1]}" = browser ] && at_browser=$((start + sum - 4))
  [ "${net[k + 1]}" = session ] && at_session=$((start + sum - 4))
done
netrun "$work/out_browser" -frames=$at_browser -shot="$work/browser.png"
netrun "$work/out_session" -frames=$at_session -shot="$work/session.png"
netrun "$work/out_end" -frames=$net_frames -shot="$work/net_end.png"
lum() { "$probe" "$1" 1290 "$2" 1440 $(($2 + 30)) mean | awk '{ print $3 + $4 + $5 }'; }
for item in "browser 540 NO_GAMES" "session 420 the_host's_row"; do
  read -r shot y what <<<"$item"
  lit=$(lum "$work/$shot.png" $y)
  dark=$(lum "$work/net_end.png" $y)
  [ "${lit:-0}" -gt $((${dark:-0} + 60)) ] || { echo "FAIL: the $shot page's ${what//_/ } is not drawn ($lit against $dark)"; fail=1; }
done
# The marks: PLAY focused (the walk's start) and CAMPAIGN focused (two
# Downs later). The mark is 16 design units left of the item, 40 before it
# (1.5 pixels a unit): lit amber on the focused item, dark on the other.
printf '%s\n' "390 key down 0x0D" "392 key up 0x0D" "420 key down 0x0D" "422 key up 0x0D" >"$work/to_main.txt"
{ cat "$work/to_main.txt"; printf '%s\n' "490 key down 0x28" "492 key up 0x28" "500 key down 0x28" "502 key up 0x28"; } \
  >"$work/to_campaign.txt"
for shot in main campaign; do
  rm -rf "$QUILLFEN_USER_ROOT" && mkdir -p "$QUILLFEN_USER_ROOT"
  input="$work/to_main.txt"
  [ $shot = campaign ] && input="$work/to_campaign.txt"
  (cd "$work" && "$exe" -novid -fixedstep -frames=520 -input="$input" -shot="$work/$shot.png") >"$work/shot_$shot" 2>&1 ||
    { echo "FAIL: the run to the $shot frame"; cat "$work/shot_$shot"; fail=1; }
done
mark() { "$probe" "$1" 603 $((($2 + 5) * 3 / 2)) 621 $((($2 + 55) * 3 / 2)) mean | cut -d' ' -f3-5; }
amber() { read -r r g b <<<"$1"; [ "${r:-0}" -gt 200 ] && [ "${g:-0}" -gt 120 ] && [ "${b:-255}" -lt 80 ]; }
for item in "main 300 campaign 500" "campaign 500 main 300"; do
  read -r shot lit other dark <<<"$item"
  amber "$(mark "$work/$shot.png" $lit)" || { echo "FAIL: the focused item's mark at $lit is not lit ($(mark "$work/$shot.png" $lit))"; fail=1; }
  amber "$(mark "$work/$shot.png" $dark)" && { echo "FAIL: the unfocused item's mark at $dark is lit in the $shot frame"; fail=1; }
done
cmp -s "$work/main.png" "$work/campaign.png" && { echo "FAIL: PLAY focused and CAMPAIGN focused draw the same frame"; fail=1; }
[ $fail -eq 0 ] && echo "front-end walk: every item of the sample's pages leads to its page and back to the main menu, by keys and by pad, the network items over the store stand-in too; the focused item is marked"
exit $fail
