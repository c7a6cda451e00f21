#!/usr/bin/env bash
# End-to-end run of the full-screen movie: the program ($1) on the sample
# game root made by the sample-data generator ($2) plays the sample intro
# movie by the console's "GUIMenu.FMV.PlayFullscreen". Its frames count as
# the run's frames: a run of 6 frames closes the window in the movie, which
# stops at a frame boundary, and the shot (read by $3) shows the colour bars
# of the 16:9 movie between black bands on the 4:3 screen. An Escape press
# of the input script skips the movie after its third frame and the run
# goes on; the same script gives the same output twice. Names that leave
# the game root are refused with a console line, and "-novid" plays nothing.
# A game root whose intro movie ("FMV/halvorn.ivf") exists plays it at
# start-up before the start-up goes on.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" movie
printf 'GUIMenu.FMV.PlayFullscreen -letterbox intro\n' >"$work/play.txt"
"$exe" -fixedstep -frames=6 -winsize=1024,768 -exec="$work/play.txt" -shot="$work/movie.png" >"$work/shot" 2>&1
[ $? -eq 0 ] || { echo "FAIL: shot run exit code"; tail -20 "$work/shot"; fail=1; }
need "^FMV: playing FMV/intro.ivf at 25 frames per second, with sound" "$work/shot" "the movie did not start with its sound"
need "^FMV: FMV/intro.ivf ended after 6 frames (window closed)" "$work/shot" "the close did not end the movie"
# Bars from y = 96 to 672 at full width; black above and below.
[ "$("$probe" "$work/movie.png" 0 0 1024 94 | cut -d' ' -f3)" = 0 ] || { echo "FAIL: the band above the movie is not black"; fail=1; }
[ "$("$probe" "$work/movie.png" 0 674 1024 768 | cut -d' ' -f3)" = 0 ] || { echo "FAIL: the band below the movie is not black"; fail=1; }
bar() {
  read -r r g b < <("$probe" "$work/movie.png" "$1" 200 "$2" 500 mean | cut -d' ' -f3-)
  for c in "$r $3" "$g $4" "$b $5"; do
    set -- $c
    [ $(( $1 > $2 ? $1 - $2 : $2 - $1 )) -le 8 ] || { echo "FAIL: bar at x $1 is ($r $g $b)"; fail=1; return; }
  done
}
bar 20 100 191 191 191   # white at 75 %
bar 150 230 191 191 0    # yellow
bar 660 740 191 0 0      # red
bar 790 870 0 0 191      # blue
bar 920 1000 0 0 0       # black

# Escape, fed before the fourth movie frame, skips the movie; the run goes on.
printf '4 key down 0x1B\n5 key up 0x1B\n' >"$work/skip.input"
"$exe" -fixedstep -frames=20 -exec="$work/play.txt" -input="$work/skip.input" >"$work/skip" 2>&1
[ $? -eq 0 ] || { echo "FAIL: skip run exit code"; tail -20 "$work/skip"; fail=1; }
need "^FMV: FMV/intro.ivf ended after 3 frames (skipped)" "$work/skip" "the skip did not end the movie"
need "shutting down after 20 frames, exit code 0" "$work/skip" "the run did not go on after the movie"
"$exe" -fixedstep -frames=20 -exec="$work/play.txt" -input="$work/skip.input" >"$work/again" 2>&1
cmp -s <(grep -E "^(FMV|Quillfen):" "$work/skip") <(grep -E "^(FMV|Quillfen):" "$work/again") ||
  { echo "FAIL: the movie runs differ"; diff <(grep "^FMV" "$work/skip") <(grep "^FMV" "$work/again"); fail=1; }

# Names that would leave the game root never become paths.
printf 'GUIMenu.FMV.PlayFullscreen ..\\..\\secret\nGUIMenu.FMV.PlayFullscreen /etc/passwd\nGUIMenu.FMV.PlayFullscreen C:intro\n' >"$work/bad.txt"
"$exe" -fixedstep -frames=4 -exec="$work/bad.txt" >"$work/bad" 2>&1
[ $? -eq 0 ] || { echo "FAIL: refused names run exit code"; fail=1; }
[ "$(grep -c '^FMV: movie name .* refused: not a data path' "$work/bad")" = 3 ] || { echo "FAIL: hostile names not refused"; grep FMV "$work/bad"; fail=1; }
if grep -q "^FMV: playing" "$work/bad"; then echo "FAIL: a hostile name played"; fail=1; fi

"$exe" -novid -fixedstep -frames=3 -exec="$work/play.txt" >"$work/novid" 2>&1
[ $? -eq 0 ] || { echo "FAIL: -novid run exit code"; fail=1; }
if grep -q "^FMV:" "$work/novid"; then echo "FAIL: -novid played the movie"; fail=1; fi
# The start-up's intro, where the game root has one: played through, then
# the start-up goes on and the run ends as asked; "-novid" skips it.
cp "$QUILLFEN_GAME_ROOT/FMV/intro.ivf" "$QUILLFEN_GAME_ROOT/FMV/halvorn.ivf"
"$exe" -fixedstep -frames=40 >"$work/intro" 2>&1
[ $? -eq 0 ] || { echo "FAIL: intro run exit code"; tail -20 "$work/intro"; fail=1; }
need "^FMV: playing FMV/halvorn.ivf at 25 frames per second" "$work/intro" "the start-up did not play its intro"
need "^FMV: FMV/halvorn.ivf ended after 12 frames" "$work/intro" "the intro did not play through"
need "shutting down after 40 frames, exit code 0" "$work/intro" "the start-up did not go on after the intro"
"$exe" -novid -fixedstep -frames=5 >"$work/nointro" 2>&1
if grep -q "^FMV: playing" "$work/nointro"; then echo "FAIL: -novid played the intro"; fail=1; fi
rm -f "$QUILLFEN_GAME_ROOT/FMV/halvorn.ivf"
exit $fail
