#!/usr/bin/env bash
# The default run of ./run.sh ($1, the tree's run script) on the programs of
# the build ($2) as a new user's first run plays it: the demo of docs/demo/,
# headless, from the title page through the menus into the yard, a
# firefight and a kill, the crates, the level's end and the next level.
# Checks the exit code, the demo's lines in their order (the flow, not the
# shot counts), the run summary's counts, and the four pictures it names
# with the PNG probe ($3): the main menu's captions over its dark scene, the
# yard under its sky, the view turned onto the soldier for the kill (sand
# where the yard's first view has its wall), the mission-complete page's
# title over black; and the sound, loud where the rifle fires.
set -u
run="$1"
build="$2"
probe="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run"
fail=0
ORVEX_RUN_PREBUILT=1 ORVEX_BUILD_DIR="$build" ORVEX_SAMPLE_DIR="$work/sample" XDG_RUNTIME_DIR="$work/run" \
  bash "$run" </dev/null >"$work/out" 2>"$work/err"
code=$?
[ $code -eq 0 ] || { echo "FAIL: exit code $code"; cat "$work/out" "$work/err"; fail=1; }
# The moments of the flow, in this order (other lines between them).
cat >"$work/want" <<'LINES'
^Demo: the title page
^Demo: the main menu
^Demo: the campaign's new game: the difficulty page
^Demo: loading envs\\Sample\\Sample\.pc$
^Demo: envs\\Sample\\Sample\.pc plays$
^Demo: objective: Gather the crates \(0 / 3\)$
^Demo: you fire
^Demo: objective: Gather the crates \(1 / 3\)$
^Demo: objective: Gather the crates \(2 / 3\)$
^Demo: objective: Gather the crates \(3 / 3\)$
^Demo: you leave the yard by its exit$
^Demo: the level is won: the mission-complete page$
^Demo: the mission-complete page waits for its continue
^Demo: on to the campaign's next level$
^Demo: loading envs\\Village\\Village\.pc$
^Demo: envs\\Village\\Village\.pc plays$
^Quillfen: shutting down after [0-9]+ frames, exit code 0$
^Run summary: [1-9][0-9]* shots fired, [1-9][0-9]* hits, [1-9][0-9]* kills$
^Demo: the pictures: 
^Demo: the sound: 
LINES
at=0
while IFS= read -r pattern; do
  line=$(tail -n +$((at + 1)) "$work/out" | grep -n -E -m1 -- "$pattern" | cut -d: -f1)
  if [ -z "$line" ]; then
    echo "FAIL: no line matching \"$pattern\" after line $at"
    fail=1
  else
    at=$((at + line))
  fi
done <"$work/want"
grep -q "^Demo: you are killed" "$work/out" && { echo "FAIL: the player died"; fail=1; }
# The firefight, in the yard (between its start and the level's end, in
# any order: when each soldier hears, moves and fires is theirs): the
# player's kill, and soldiers that hear him, take cover and shoot back.
sed -n '/^Demo: envs\\Sample\\Sample\.pc plays$/,/^Demo: the level is won/p' "$work/out" >"$work/yard"
for pattern in "^Demo: you kill soldier [0-9]+" "^Demo: soldier [0-9]+ hears you$" "^Demo: soldier [0-9]+ takes cover" \
               "^Demo: soldier [0-9]+ shoots back$"; do
  grep -q -E -- "$pattern" "$work/yard" || { echo "FAIL: no line matching \"$pattern\" in the yard"; fail=1; }
done
[ $fail -eq 0 ] || cat "$work/out" "$work/err"
demo="$work/sample/user/demo"
for f in menu yard kill mission_complete; do
  grep -q "^Demo: the pictures: .*$demo/$f.png" "$work/out" || { echo "FAIL: $f.png is not named"; fail=1; }
done
grep -qx "Demo: the sound: $demo/demo.wav" "$work/out" || { echo "FAIL: the sound is not named"; fail=1; }
# Mean colour of a rectangle: "R G B".
mean() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | cut -d' ' -f3-; }
check() {  # what, condition on r g b
  local what="$1" cond="$2" r g b
  read -r r g b <<<"$3"
  if [ -z "$r" ] || ! eval "$cond"; then echo "FAIL: $what ($3)"; fail=1; fi
}
check "the menu's CAMPAIGN caption is not lit" '[ $r -ge 80 ] && [ $b -ge 80 ]' "$(mean "$demo/menu.png" 660 752 877 791)"
check "the menu's scene is not dark" '[ $r -lt 60 ] && [ $b -lt 90 ]' "$(mean "$demo/menu.png" 100 100 400 300)"
check "the yard has no sky" '[ $b -gt $r ] && [ $b -ge 150 ]' "$(mean "$demo/yard.png" 0 0 400 100)"
check "the yard's first view has no wall on its right" '[ $b -gt $r ]' "$(mean "$demo/yard.png" 1150 600 1400 800)"
check "the kill's view has not turned onto the soldier" '[ $r -gt $b ] && [ $r -ge 120 ]' \
  "$(mean "$demo/kill.png" 1150 600 1400 800)"
check "the mission-complete title is not lit" '[ $r -ge 40 ]' "$(mean "$demo/mission_complete.png" 365 305 780 345)"
check "the mission-complete page is not over black" '[ $r -lt 10 ]' "$(mean "$demo/mission_complete.png" 100 600 1800 1000)"
# The sound: a 16-bit PCM WAV at 48000 Hz stereo (1/60 s a frame, 3200
# bytes); the rifle's shots (frames 882 to 1030) are loud.
peak() {  # first frame, frames
  od -An -t d2 -v -j $((44 + $1 * 3200)) -N $(($2 * 3200)) "$demo/demo.wav" |
    awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } } END { print m + 0 }'
}
[ "$(head -c 4 "$demo/demo.wav")" = RIFF ] || { echo "FAIL: the sound is not a WAV file"; fail=1; }
loud=$(peak 880 150)
[ "$loud" -ge 1000 ] || { echo "FAIL: the firefight is not heard (peak $loud)"; fail=1; }
[ $fail -eq 0 ] && echo "demo run: the title, the menus, the yard's firefight and kill, the crates, the next level"
exit $fail
