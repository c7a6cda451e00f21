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
# start-up before the start-up goes on. The movie's sound is heard in the
# -wav output (fixed-step and real time) and on SDL's disk audio driver,
# and fourteen movies in a row leave the level after them loading whole.
# A sound file cut inside its data is named and plays what it holds.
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

# The movie's sound (the sample's intro.wav: half a second of a square wave
# at a quarter of full scale, 8192) is heard through the mix: in a
# fixed-step run the movie's frames render its time of sound, the same
# bytes twice; in real time; and in a window on SDL's disk audio driver.
# loud FILE SKIP: the 16-bit samples past 4000 after SKIP bytes.
loud() { od -An -td2 -v -j "$2" "$1" | awk '{ for (i = 1; i <= NF; i++) if ($i > 4000 || $i < -4000) n++ } END { print n + 0 }'; }
printf 'GUIMenu.FMV.PlayFullscreen intro\n' >"$work/sound.txt"
for run in a b; do
  "$exe" -fixedstep -frames=20 -exec="$work/sound.txt" -wav="$work/sound_$run.wav" >"$work/sound_$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: sound run $run exit code"; tail -20 "$work/sound_$run"; fail=1; }
done
need "^FMV: FMV/intro.ivf ended after 12 frames" "$work/sound_a" "the movie did not play through"
# 12 frames at 25 a second: 0.48 s, 46080 samples of two channels.
n=$(loud "$work/sound_a.wav" 44)
[ "$n" -ge 44000 ] || { echo "FAIL: the fixed-step movie is silent or cut ($n loud samples of 46080)"; fail=1; }
cmp -s "$work/sound_a.wav" "$work/sound_b.wav" || { echo "FAIL: two fixed-step movie runs wrote different sound"; fail=1; }
"$exe" -frames=20 -exec="$work/sound.txt" -wav="$work/sound_rt.wav" >"$work/sound_rt" 2>&1
[ $? -eq 0 ] || { echo "FAIL: real-time sound run exit code"; tail -20 "$work/sound_rt"; fail=1; }
n=$(loud "$work/sound_rt.wav" 44)
[ "$n" -ge 30000 ] || { echo "FAIL: the real-time movie is silent ($n loud samples)"; fail=1; }
if command -v xvfb-run >/dev/null 2>&1 && ! "$exe" -window -frames=1 2>&1 | grep -q "has no desktop window"; then
  # The desktop's own libraries keep allocations to the end: no leak check there;
  # the software GL driver's shader compiler holds more locks at once than the
  # thread checker's lock-order table takes: no lock-order check there either.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}detect_deadlocks=0" \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/disk.raw" xvfb-run -a "$exe" -window -frames=20 -exec="$work/sound.txt" \
    >"$work/sound_window" 2>&1 || { echo "FAIL: windowed sound run exit code"; tail -20 "$work/sound_window"; fail=1; }
  # The movie's clock starts with its sound, so the window's slow first frame
  # (its programs compiled) costs none of it: the whole movie's 46080 or
  # more, less a quantum or two of the driver's own start and end.
  n=$(loud "$work/disk.raw" 0)
  [ "$n" -ge 44000 ] || { echo "FAIL: the windowed movie is silent or cut on the disk driver ($n loud samples of 46080)"; fail=1; }
fi

# Each play, finished or skipped, gives its files back: after 14 plays the
# last one still has its sound, and the level after them loads and plays
# (its player holds the rifle's rounds).
{
  wait_lines 399 "start-up waits"
  for i in $(seq 1 14); do printf 'GUIMenu.FMV.PlayFullscreen intro\n'; done
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 200 "the level loads and plays"
  printf 'Qel.HUD.RemainingAmmoInClip 0\n'
} >"$work/many.txt"
# Escape in the third and the ninth movie.
printf '430 key down 0x1B\n431 key up 0x1B\n500 key down 0x1B\n501 key up 0x1B\n' >"$work/many.input"
"$exe" -fixedstep -frames=850 -exec="$work/many.txt" -input="$work/many.input" >"$work/many" 2>&1
[ $? -eq 0 ] || { echo "FAIL: many movies run exit code"; tail -20 "$work/many"; fail=1; }
[ "$(grep -c '^FMV: playing FMV/intro.ivf at 25 frames per second, with sound' "$work/many")" = 14 ] ||
  { echo "FAIL: not every movie had its sound"; grep -E '^(FMV|Audio)' "$work/many"; fail=1; }
[ "$(grep -c '^FMV: FMV/intro.ivf ended after [0-9]* frames (skipped)' "$work/many")" = 2 ] ||
  { echo "FAIL: the two skips"; grep '^FMV' "$work/many"; fail=1; }
if grep -q '^Audio: the stream file "Sounds/FMV/en/intro.wav" cannot be opened\|^Load: could not load' "$work/many"; then
  echo "FAIL: files could not be opened after the movies"; grep -E '^(Audio|Load|Resources):' "$work/many"; fail=1
fi
need "^Game flow: mode 1 (in game)" "$work/many" "the level after the movies"
need "^05$" "$work/many" "the level after the movies did not load its player"

# A sound file cut inside its data is named, and what it holds is played.
wav="$QUILLFEN_GAME_ROOT/Sounds/FMV/en/intro.wav"
head -c 50044 "$wav" >"$work/cut.wav" && cp "$work/cut.wav" "$wav"
"$exe" -fixedstep -frames=20 -exec="$work/sound.txt" -wav="$work/sound_cut.wav" >"$work/sound_cut" 2>&1
[ $? -eq 0 ] || { echo "FAIL: cut sound run exit code"; tail -20 "$work/sound_cut"; fail=1; }
need '^Audio: the data chunk of "Sounds/FMV/en/intro.wav" runs past the end of its file (50000 of 96000 bytes there)$' \
  "$work/sound_cut" "the cut sound file"
n=$(loud "$work/sound_cut.wav" 44)
[ "$n" -ge 24000 ] && [ "$n" -le 25000 ] || { echo "FAIL: the cut sound plays $n loud samples, not its 25000"; fail=1; }
exit $fail
