#!/usr/bin/env bash
# End-to-end run of the in-game pause page on the sample level: the program
# ($1) on the sample game root made by the sample-data generator ($2), its
# frames probed by the PNG probe ($3).
# - Escape (and the pad's Start) pauses: the page shows its dark panel with
#   RESUME, RESTART, CHECKPOINT, MAP, QUIT and OPTIONS lit on it, RESUME
#   marked; Down moves the mark to RESTART.
# - Each item acts: RESUME plays on; RESTART asks and restarts the level;
#   CHECKPOINT asks on its page and goes back to the checkpoint; QUIT asks
#   and returns to the front end, whose AGAIN starts the level anew;
#   OPTIONS opens the flat options pages in the paused game (their backs
#   only go back: a level has no front-end scene), a change left by Escape
#   asks, the answer and Escape lead back to the pause page and Escape
#   again plays on (MAP: tests/map_pages_test.sh).
# - After the restart and after the quit the level opens its HUD page
#   again, its colour table is drawn again and Escape pauses again.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" pausepage
{
  echo "GUIMenu.Trace 1"
  echo "Core.TraceGameFlow 1"
  wait_lines 397 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the level loads and plays"
  echo "Corvane.Checkpoint.Save"
} >"$work/play.txt"
# keys FRAME KEY ...: each key pressed at its frame, released two later.
keys() {
  while [ $# -ge 2 ]; do
    printf '%s key down %s\n%s key up %s\n' "$1" "$2" $(($1 + 2)) "$2"
    shift 2
  done
}
run() {
  local name="$1" frames="$2" exec="$3"
  shift 3
  (cd "$work" && "$exe" -novid -fixedstep -frames="$frames" -exec="$exec" -input="$work/$name.txt" "$@") \
    >"$work/$name" 2>&1 || { echo "FAIL: exit code of the $name run"; cat "$work/$name"; fail=1; }
}
esc=0x1B down=0x28 up=0x26 left=0x25 enter=0x0D
# The page in its frames (design units x 1.5): the panel right of the items,
# each item's text, and the mark left of RESUME and of RESTART.
keys 640 $esc >"$work/shown.txt"
keys 640 $esc 690 $down >"$work/moved.txt"
run shown 680 "$work/play.txt" -shot="$work/shown.png"
run moved 710 "$work/play.txt" -shot="$work/moved.png"
mean() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | cut -d' ' -f3-5; }
lum() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | awk '{ print $3 + $4 + $5 }'; }
read -r r g b <<<"$(mean "$work/shown.png" 1100 300 1350 900)"
[ "${b:-0}" -gt $((${r:-0} + 40)) ] && [ "${r:-255}" -lt 160 ] ||
  { echo "FAIL: the panel is not its dark blue ($r $g $b)"; fail=1; }
panel=$((r + g + b))
for i in 0 1 2 3 4 5; do
  top=$(((190 + 70 * i + 5) * 3 / 2))
  text=$(lum "$work/shown.png" 664 $((top + 8)) 712 $((top + 32)))
  [ "$text" -gt $((panel + 60)) ] || { echo "FAIL: item $i's text is not lit on the panel ($text against $panel)"; fail=1; }
done
mark() { mean "$1" 603 $((($2 + 5) * 3 / 2)) 621 $((($2 + 45) * 3 / 2)); }
amber() { read -r r g b <<<"$1"; [ "${r:-0}" -gt 200 ] && [ "${g:-0}" -gt 120 ] && [ "${b:-255}" -lt 80 ]; }
amber "$(mark "$work/shown.png" 190)" || { echo "FAIL: RESUME is not marked ($(mark "$work/shown.png" 190))"; fail=1; }
amber "$(mark "$work/shown.png" 260)" && { echo "FAIL: RESTART is marked before Down"; fail=1; }
amber "$(mark "$work/moved.png" 260)" || { echo "FAIL: Down did not mark RESTART"; fail=1; }
amber "$(mark "$work/moved.png" 190)" && { echo "FAIL: RESUME is still marked after Down"; fail=1; }
need "^HUD screen: page fa612831 shown" "$work/shown" "Escape did not show the pause page"
# RESUME: Return plays on; the pad's Start pauses too.
keys 640 $esc 660 $enter >"$work/resume.txt"
run resume 700 "$work/play.txt"
need "^HUD screen: page fa612831 closed, play resumes" "$work/resume" "RESUME did not resume"
printf '%s\n' "630 pad 0 connect" "640 pad 0 button 0x0010 down" "642 pad 0 button 0x0010 up" >"$work/pad.txt"
run pad 680 "$work/play.txt"
need "^HUD screen: page fa612831 shown" "$work/pad" "the pad's Start did not pause"
# The level as it starts again: its HUD page opens after the given line,
# its colour table is drawn, and Escape pauses.
again() {
  local name="$1" from="$2"
  sed -n "/$from/,\$p" "$work/$name" >"$work/${name}_after"
  need "^GUIMenu: page 194f7 opened" "$work/${name}_after" "the level after the $name has no HUD page"
  need "^FSFX: frame [0-9]* colour table" "$work/${name}_after" "the level after the $name draws no colour table"
  need "^HUD screen: page fa612831 shown" "$work/${name}_after" "Escape does not pause the level after the $name"
  grep -A1 "^> Frontend.InGame.Pause.IsOpen" "$work/$name" | tail -1 | grep -qx 1 ||
    { echo "FAIL: the pause after the $name is not open"; fail=1; }
}
# RESTART (Down, Return) asks on the message-box page; Yes restarts.
{ cat "$work/play.txt"; echo "Render.FSFX.Trace 1"; wait_lines 497 "the restart plays"; echo "Frontend.InGame.Pause.IsOpen"; } \
  >"$work/restart_exec.txt"
keys 640 $esc 660 $down 680 $enter 700 $enter 1080 $esc >"$work/restart.txt"
run restart 1120 "$work/restart_exec.txt"
need "^GUIMenu: page 9b39ac64 opened" "$work/restart" "RESTART did not ask"
need "^Game flow: state 9" "$work/restart" "RESTART did not restart"
again restart "^Game flow: state 9"
# QUIT (Up twice from RESUME), Yes, then AGAIN on the front end's return page.
keys 640 $esc 660 $up 670 $up 680 $enter 700 $enter 900 $enter 1280 $esc >"$work/quit.txt"
{ cat "$work/play.txt"; echo "Render.FSFX.Trace 1"; wait_lines 697 "the front end and the level again"
  echo "Frontend.InGame.Pause.IsOpen"; } >"$work/quit_exec.txt"
run quit 1320 "$work/quit_exec.txt"
need "^GUIMenu: page 77c8197b opened" "$work/quit" "QUIT did not return to the front end"
again quit "^GUIMenu: page 77c8197b opened"
# OPTIONS (Up from RESUME) opens the flat options root in the pause page's
# place, DISPLAY (Return) its flat page; Escape leads back to the root; AUDIO
# (Down, Return) its flat page, where Left lowers the effects and Escape asks
# whether to keep it; YES returns to the root, Escape to the pause page, the
# game paused all along, and Escape plays on. The audio page shows its dark
# panel over the level, its rows lit on it.
keys 640 $esc 660 $up 680 $enter 700 $enter 740 $esc 760 $down 780 $enter 800 $left 820 $esc 840 $enter 870 $esc \
  900 $esc >"$work/options.txt"
run options 940 "$work/play.txt"
sed -n '/HUD screen: page fa612831 shown/,$p' "$work/options" |
  grep -E "^GUIMenu: page (fa612831|67c0e4f6|e7f67f95|2dadc0ea|9b39ac64|ae648971|247865e3|1849f878) opened|^HUD screen: page fa612831 closed" \
    >"$work/options_pages"
printf 'GUIMenu: page %s opened\n' 67c0e4f6 e7f67f95 67c0e4f6 2dadc0ea 9b39ac64 67c0e4f6 fa612831 >"$work/options_want"
echo "HUD screen: page fa612831 closed, play resumes" >>"$work/options_want"
cmp -s "$work/options_want" "$work/options_pages" ||
  { echo "FAIL: OPTIONS' pages (want, got)"; paste "$work/options_want" "$work/options_pages"; fail=1; }
cp "$work/options.txt" "$work/audio.txt"
run audio 812 "$work/play.txt" -shot="$work/audio.png"
read -r r g b <<<"$(mean "$work/audio.png" 300 700 1000 900)"
[ "${b:-0}" -gt $((${r:-0} + 30)) ] && [ $((r + g + b)) -lt 330 ] ||
  { echo "FAIL: the flat audio page's panel is not drawn over the level ($r $g $b)"; fail=1; }
panel=$((r + g + b))
for row in "EFFECTS 240 200" "MUSIC 240 350" "BACK 660 940"; do
  read -r what x y <<<"$row"
  text=$(lum "$work/audio.png" $x $y $((x + 80)) $((y + 35)))
  [ "$text" -gt $((panel + 40)) ] || { echo "FAIL: the flat audio page's $what is not lit ($text against $panel)"; fail=1; }
done
# CHECKPOINT shows only while a checkpoint is kept: on the sample without
# its vehicles' riders (whose seats hold the save back) the checkpoint
# saved before the pause is taken; Down twice and Return ask on the
# question page, Up and Return on YES go back to the checkpoint.
riders="$work/riders"
mkdir -p "$riders/bin"
"$gen" --without-riders "$riders" >/dev/null || { echo "FAIL: sample data without riders"; exit 1; }
keys 640 $esc 660 $down 670 $down 690 $enter 710 $up 730 $enter >"$work/checkpoint.txt"
QUILLFEN_GAME_ROOT="$riders" run checkpoint 800 "$work/play.txt"
sed -n '/widget 472a4f71 pressed/,$p' "$work/checkpoint" >"$work/checkpoint_after"
need "^GUIMenu: page 6650ecf4 opened" "$work/checkpoint_after" "CHECKPOINT did not ask on its page"
need "^Game flow: state 9" "$work/checkpoint_after" "CHECKPOINT's YES did not go back to the checkpoint"
[ $fail -eq 0 ] && echo "pause page: its items shown and marked, each acting; restart and quit give a level with its HUD, its colour table and a pause"
exit $fail
