#!/usr/bin/env bash
# End-to-end walk of every item of the sample's front-end pages: the program
# ($1) on the sample game root made by the sample-data generator ($2),
# walked by keys (and once by pad) from the title page. Every item of the
# main menu, the scene's screen, the campaign, difficulty and options pages
# and the options' sub-pages is pressed: it opens its page (or does its
# action and keeps its page), and Escape (pad B) leads back, page by page,
# to the main menu, where Escape leaves the menu open. The focused page is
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
)
# The walk: a key, then the page that must hold the focus. Down moves on
# the main menu from PLAY to VIEW, CAMPAIGN, OPTIONS and LEADERBOARDS. On
# the Audio page Left lowers the effects volume: Escape then asks whether
# to keep the change, as BACK does, and the answer leads back.
walk=(
  down main  enter screen  enter screen  down screen  enter screen  escape main
  down main  enter campaign  enter difficulty  down difficulty  escape campaign  escape main
  down main  enter options
    enter display  escape options
    down options  enter audio  escape options
    enter audio  left audio  escape question  enter options
    down options  enter game  escape options
    down options  enter controls  enter layout  escape controls  down controls  down controls  escape options
    down options  enter main
  down main  enter main  escape main  escape main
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
[ $fail -eq 0 ] && echo "front-end walk: every item of the sample's pages leads to its page and back to the main menu, by keys and by pad; the focused item is marked"
exit $fail
