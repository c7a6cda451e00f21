#!/usr/bin/env bash
# End-to-end walks of the main menu's network items where they fail or find
# nothing: the program ($1) on the sample game root made by the sample-data
# generator ($2), its frames probed by the PNG probe ($3).
# - Without a store signed in, MULTIPLAYER's LOCAL NETWORK and LEADERBOARDS
#   fail their connect: the dialog page says why (the "Network" table's
#   text lit on its plate), and its OK, by Return or by the back input
#   (Escape, the pad's B), leads back to the page the item is on, the
#   link's error cleared.
# - With the store stand-in signed in (in-process lobbies, none to find),
#   LOCAL CO-OP's QUICK MATCH opens the quick-match page and its SEARCH
#   the search, which finds nothing and asks (its two lines lit); YES
#   searches again and asks again, NO or the back input stops the search
#   and returns to the quick-match page, and the backs lead to the main
#   menu.
# The focused page is printed a few frames before each next key
# ("GUIMenu.FocusedPage") and must be the one expected: no key leaves the
# front end without a page that takes input.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" netmenus
declare -A id=(
  [main]=1173039574 [connection]=-982571221 [dialog]=$((0x9B39AC64 - 0x100000000))
  [coop]=$((0xC0D6DF5A - 0x100000000)) [quick]=$((0xBC024757 - 0x100000000))
)
declare -A vk=([down]=0x28 [up]=0x26 [right]=0x27 [enter]=0x0D [escape]=0x1B)
declare -A pad=([down]=0x0002 [up]=0x0001 [right]=0x0008 [enter]=0x1000 [escape]=0x2000)
printf 'client_id=10000000000000017\nclient_secret=%s\npersona=Wren\nuser_id=4200\n' \
  "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef" >"$work/store.txt"
start=490
# walk NAME HOW STORE FRAMES KEY PAGE WAIT ...: from the title page to the
# main menu, then each key, the page that must hold the focus and the
# frames to the next key; STORE "store" signs the stand-in in. Leaves the
# run's output in $work/out_NAME; with FRAMES 0 the run goes to the end.
walk() {
  local name="$1" how="$2" store="$3" frames="$4"
  shift 4
  local steps=("$@") frame=$start line=2 k at
  {
    if [ "$how" = pad ]; then
      printf '%s\n' "380 pad 0 connect" "390 pad 0 button 0x1000 down" "392 pad 0 button 0x1000 up" \
        "420 pad 0 button 0x1000 down" "422 pad 0 button 0x1000 up"
    else
      printf '%s\n' "390 key down 0x0D" "392 key up 0x0D" "420 key down 0x0D" "422 key up 0x0D"
    fi
    for ((k = 0; k < ${#steps[@]}; k += 3)); do
      if [ "$how" = pad ]; then
        printf '%s pad 0 button %s down\n%s pad 0 button %s up\n' $frame "${pad[${steps[k]}]}" $((frame + 2)) \
          "${pad[${steps[k]}]}"
      else
        printf '%s key down %s\n%s key up %s\n' $frame "${vk[${steps[k]}]}" $((frame + 2)) "${vk[${steps[k]}]}"
      fi
      frame=$((frame + steps[k + 2]))
    done
  } >"$work/input_$name.txt"
  frame=$start
  {
    echo "Frontend.TraceStates 1"
    for ((k = 0; k < ${#steps[@]}; k += 3)); do
      at=$((frame + steps[k + 2] - 4))
      wait_lines $((at - line)) "the key's page"
      echo "GUIMenu.FocusedPage"
      echo "Network.NetLink.Error"
      line=$((at + 2)) frame=$((frame + steps[k + 2]))
    done
  } >"$work/exec_$name.txt"
  [ "$frames" -eq 0 ] && frames=$((frame + 30))
  for ((k = 0; k < ${#steps[@]}; k += 3)); do echo "GUIMenu.FocusedPage: ${id[${steps[k + 1]}]}"; done >"$work/want_$name"
  rm -rf "$QUILLFEN_USER_ROOT" && mkdir -p "$QUILLFEN_USER_ROOT"
  local env=(env -u QUILLFEN_STORE_SETTINGS)
  [ "$store" = store ] && env=(env QUILLFEN_STORE_SETTINGS="$work/store.txt")
  (cd "$work" && "${env[@]}" "$exe" -novid -fixedstep -frames=$frames -exec="$work/exec_$name.txt" \
    -input="$work/input_$name.txt" ${shot:+-shot="$shot"}) >"$work/out_$name" 2>&1 ||
    { echo "FAIL: exit code of the $name run"; tail -20 "$work/out_$name"; fail=1; }
}
# check NAME: the pages held the focus as the walk wants.
check() {
  grep "^GUIMenu.FocusedPage:" "$work/out_$1" >"$work/got_$1"
  cmp -s "$work/want_$1" "$work/got_$1" || {
    echo "FAIL: the $1 walk's pages differ (want, got)"
    paste "$work/want_$1" "$work/got_$1"
    fail=1
  }
}
# The frame's luminance in a rectangle of design units (x 1.5).
lum() {
  "$probe" "$1" $(($2 * 3 / 2)) $(($3 * 3 / 2)) $(($4 * 3 / 2)) $(($5 * 3 / 2)) mean | awk '{ print $3 + $4 + $5 }'
}
# lit FILE WHAT X0 Y0 X1 Y1: the rectangle's text is lit against the
# dialog's plate where it is empty (right of its buttons).
lit() {
  local text plate
  text=$(lum "$1" "$3" "$4" "$5" "$6")
  plate=$(lum "$1" 860 400 1060 470)
  [ "${text:-0}" -gt $((${plate:-0} + 40)) ] || { echo "FAIL: $2 is not drawn on the dialog ($text against $plate)"; fail=1; }
}

# Without a store: LOCAL NETWORK (Up to MULTIPLAYER, Return, Return on the
# MULTIPLAYER page's first item) and LEADERBOARDS (five Downs from
# MULTIPLAYER, where the back returns the focus) tell their failure.
fails=(
  up main 24  enter connection 24  enter dialog 40  escape connection 30  escape main 60
  down main 24  down main 24  down main 24  down main 24  down main 24  enter dialog 40  enter main 40
)
for how in keys pad; do
  shot="" walk "fail_$how" $how none 0 "${fails[@]}"
  check "fail_$how"
  grep -q "^Network.NetLink.Error: 1024" "$work/out_fail_$how" || { echo "FAIL: no failed connect in the $how walk"; fail=1; }
  tail -1 <(grep "^Network.NetLink.Error:" "$work/out_fail_$how") | grep -q ": 0$" ||
    { echo "FAIL: the link's error stays after the $how walk's OK"; fail=1; }
done
# The notice in its frame: its text (design y 300..) and OK lit on the
# plate; after its OK the dialog is gone.
at_notice=$((start + 24 + 24 + 36))
shot="$work/notice.png" walk notice keys none $at_notice "${fails[@]}"
lit "$work/notice.png" "the failure's text" 240 302 700 322
lit "$work/notice.png" "its OK" 500 405 530 422
shot="$work/answered.png" walk answered keys none $((at_notice + 40)) "${fails[@]}"
notice=$(lum "$work/notice.png" 240 302 700 322)
answered=$(lum "$work/answered.png" 240 302 700 322)
[ "${notice:-0}" -gt $((${answered:-0} + 40)) ] ||
  { echo "FAIL: the notice's text stays after its OK ($notice against $answered)"; fail=1; }

# With the store: LOCAL CO-OP (Up, Return, Down, Return) reaches the co-op
# root once its link is up; QUICK MATCH, SEARCH; the search asks; YES
# searches again and asks again; NO (Right, Return) returns to the
# quick-match page; the backs to the main menu. The pad's B cancels the
# search as NO does.
quick=(
  up main 24  enter connection 24  down connection 24  enter coop 120  enter quick 40  enter dialog 60
  enter dialog 60  right dialog 20  enter quick 60  escape coop 60  escape main 120
)
shot="" walk quick_keys keys store 0 "${quick[@]}"
check quick_keys
need "^Store: signed in as Wren-" "$work/out_quick_keys" "the store's sign-in"
pad_quick=(
  up main 24  enter connection 24  down connection 24  enter coop 120  enter quick 40  enter dialog 60
  escape quick 60  escape coop 60  escape main 120
)
shot="" walk quick_pad pad store 0 "${pad_quick[@]}"
check quick_pad
# The question in its frame: "NO GAMES FOUND." and "SEARCH AGAIN?" on two
# lines (design y 302.. and 328..), YES and NO lit.
at_question=$((start + 24 + 24 + 24 + 120 + 40 + 56))
shot="$work/question.png" walk question keys store $at_question "${quick[@]}"
lit "$work/question.png" "the search's first line" 240 302 506 322
lit "$work/question.png" "the search's second line" 240 328 506 347
lit "$work/question.png" "its YES" 443 401 480 414
lit "$work/question.png" "its NO" 725 405 760 422
[ $fail -eq 0 ] && echo "network menus: a failed connect tells why and its OK leads back; the quick match's search asks when it finds nothing, searches again on YES and stops on NO or the back input, by keys and by pad"
exit $fail
