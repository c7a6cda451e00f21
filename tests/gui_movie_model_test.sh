#!/usr/bin/env bash
# End-to-end run of the movie element and the model view element: the
# program ($1) on the sample game root made by the sample-data generator
# ($2). The page "sample_movie" holds a movie element over the quarters
# image: opening it plays the sample intro once (blocking, through the
# shared movie cache), and a run that ends inside the movie shows its
# colour bars (-shot, read by the probe $3) in the 16:9 band of the 4:3
# frame. An Escape press skips the movie; the page then shows the
# element's own image, the quarters, and never plays the movie again. The
# page "sample_model" shows the sample character in a model view over the
# quarters image: the model is built once, at the page's first update,
# and the page draws on around it. The figure is drawn in the GUI's pass:
# lit grey boxes where the quarters would show, the backdrop around them,
# and it turns (its spin): half a second in it shows its broad side, a
# second later its narrow one, so the yellow comes back beside it. Two
# runs print the same lines.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" guimovie
{
  wait_lines 3 "start-up frames"
  echo "GUIMenu.OpenPage sample_movie"
} >"$work/movie.txt"
run() {
  local name="$1" frames="$2" exec="$3"
  shift 3
  (cd "$work" && "$exe" -fixedstep -frames="$frames" -winsize=1024,768 -exec="$exec" -shot="$work/$name.png" "$@") \
    >"$work/$name" 2>&1 || { echo "FAIL: exit code of run $name"; tail -20 "$work/$name"; fail=1; }
}
rgb() { "$probe" "$work/$1" "$2" "$3" "$4" "$5" mean | awk '{ printf "%d %d %d", $3, $4, $5 }'; }
near() {  # NAME X0 Y0 X1 Y1 R G B WHAT: each channel within 8
  local got
  got="$(rgb "$1" "$2" "$3" "$4" "$5")"
  read -r r g b <<<"$got"
  for c in "$r $6" "$g $7" "$b $8"; do
    set -- $c
    [ $(( $1 > $2 ? $1 - $2 : $2 - $1 )) -le 8 ] || { echo "FAIL: $9 is ($got)"; fail=1; return; }
  done
}

# Inside the movie: the run ends in it, the shot holds its bars.
run inside 10 "$work/movie.txt"
need "^FMV: playing FMV/intro.ivf at 25 frames per second, with sound" "$work/inside" "the page did not start its movie"
need "^FMV: FMV/intro.ivf ended after 5 frames (window closed)" "$work/inside" "the run did not end inside the movie"
near inside.png 0 0 1024 90 0 0 0 "the band above the movie"
near inside.png 0 680 1024 768 0 0 0 "the band below the movie"
near inside.png 20 200 100 500 191 191 191 "the white bar"
near inside.png 150 200 230 500 191 191 0 "the yellow bar"
near inside.png 660 200 740 500 191 0 0 "the red bar"
near inside.png 790 200 870 500 0 0 191 "the blue bar"

# Escape skips it; the element then draws its image and the movie stays done.
printf '8 key down 0x1B\n9 key up 0x1B\n' >"$work/skip.input"
for r in skip again; do run "$r" 30 "$work/movie.txt" -input="$work/skip.input"; done
need "^FMV: FMV/intro.ivf ended after 2 frames (skipped)" "$work/skip" "the skip did not end the movie"
[ "$(grep -c '^FMV: playing' "$work/skip")" = 1 ] || { echo "FAIL: the movie did not play exactly once"; grep FMV "$work/skip"; fail=1; }
need "shutting down after 30 frames, exit code 0" "$work/skip" "the run did not go on after the movie"
near skip.png 40 110 480 270 255 0 0 "the red quarter after the movie"
near skip.png 540 110 1000 270 0 255 0 "the green quarter after the movie"
near skip.png 40 300 480 560 255 255 0 "the yellow quarter after the movie"
near skip.png 540 300 1000 560 0 0 255 "the blue quarter after the movie"
cmp -s <(grep -E "^(FMV|Quillfen):" "$work/skip") <(grep -E "^(FMV|Quillfen):" "$work/again") ||
  { echo "FAIL: the movie runs differ"; fail=1; }

# The model view page: the model is built once and the page draws on.
{
  echo "GUIMenu.Trace 1"
  wait_lines 2 "start-up frames"
  echo "GUIMenu.OpenPage sample_model"
} >"$work/model.txt"
run model 30 "$work/model.txt" -novid
[ "$(grep -c '^GUIMenu: element 3ec model built (2e30aa1a)' "$work/model")" = 1 ] ||
  { echo "FAIL: the model view did not build its model once"; grep "^GUIMenu" "$work/model" | grep -v "updated$\|drawn$"; fail=1; }
need "shutting down after 30 frames, exit code 0" "$work/model" "the model view run did not end as asked"
near model.png 40 110 200 200 255 0 0 "the backdrop's red quarter beside the model view"
near model.png 860 480 1000 560 0 0 255 "the backdrop's blue quarter beside the model view"
grey() {  # NAME X0 Y0 X1 Y1 WHAT: a lit grey (no quarter's colour, not black)
  local got
  got="$(rgb "$1" "$2" "$3" "$4" "$5")"
  read -r r g b <<<"$got"
  lo=$r hi=$r
  for c in $g $b; do [ "$c" -lt "$lo" ] && lo=$c; [ "$c" -gt "$hi" ] && hi=$c; done
  [ "$lo" -ge 120 ] && [ "$hi" -le 235 ] && [ $((hi - lo)) -le 30 ] || { echo "FAIL: $6 is ($got)"; fail=1; }
}
grey model.png 492 250 532 420 "the figure's middle, over the quarters' meeting"
grey model.png 462 300 478 400 "the figure's broad side half a second in"
run turned 94 "$work/model.txt" -novid
grey turned.png 492 250 532 420 "the turned figure's middle"
near turned.png 462 300 478 400 255 255 0 "the yellow quarter beside the turned figure's narrow side"
[ $fail -eq 0 ] && echo "gui movie and model view: the movie's bars, the skip, the image after it, the model built, drawn and turning"
exit $fail
